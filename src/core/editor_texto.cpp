/*
 * Builds the editor's command line from the setting and starts it detached, behind a service
 * object that ServicoInstalavel holds and can exchange.
 */
#include "core/editor_texto.h"

#include "core/servico_instalavel.h"

#include <QProcess>

namespace kt {

QStringList ComandoEditor(const QString& arquivo)
{
    QStringList comando = QProcess::splitCommand(Configuracao::valor(chave::Editor));
    if (comando.isEmpty())
        comando << QStringLiteral("xdg-open");
    comando << arquivo;
    return comando;
}

bool EditorTexto::abre(const QString& arquivo)
{
    QStringList argumentos = ComandoEditor(arquivo);
    // The list holds at least a program and the file, so there is a first word to take.
    const QString programa = argumentos.takeFirst();
    return QProcess::startDetached(programa, argumentos);
}

EditorTexto& EditorTexto::atual() { return ServicoInstalavel<EditorTexto>::atual(); }

std::unique_ptr<EditorTexto> EditorTexto::instala(std::unique_ptr<EditorTexto> servico)
{
    return ServicoInstalavel<EditorTexto>::instala(std::move(servico));
}

} // namespace kt
