/*
 * Starts a child process so that a sanitizer stopping it can be told apart by its exit code, and
 * recognises the one such exit that is no finding.
 */
#include "support/processo_filho.h"

namespace kt::teste {

QProcessEnvironment AmbienteDoFilho()
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    const QString codigo = QStringLiteral("exitcode=%1").arg(kCodigoSanitizador);
    // The last setting of a flag wins, so the code goes after whatever the run set.
    for (const QString& nome : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")}) {
        // A run that set detect_leaks=1 yields "detect_leaks=1:exitcode=86"; an unset variable
        // yields the code alone, with no leading colon.
        const QString atual = ambiente.value(nome);
        ambiente.insert(nome, atual.isEmpty() ? codigo : atual + u':' + codigo);
    }
    return ambiente;
}

bool FalhaDoRastreadorDeVazamentos(int codigo, const QString& saida)
{
    // A real leak, address or undefined-behaviour report in the same output overrules the tracer's
    // crash.
    return codigo == kCodigoSanitizador && saida.contains(QStringLiteral("Tracer caught signal")) &&
           saida.contains(QStringLiteral("LeakSanitizer has encountered a fatal error")) &&
           !saida.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks")) &&
           !saida.contains(QStringLiteral("ERROR: AddressSanitizer")) && !saida.contains(QStringLiteral("runtime error:"));
}

void IniciaFilho(QProcess& p, const QString& programa, const QStringList& argumentos)
{
    p.setProcessEnvironment(AmbienteDoFilho());
    p.start(programa, argumentos);
}

} // namespace kt::teste
