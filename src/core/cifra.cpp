#include "core/cifra.h"

#include "core/configuracao.h"
#include "core/erros.h"

#include <QRandomGenerator>

namespace {

int hexParaInt(const QString& grupo)
{
    bool ok = false;
    const int v = grupo.isEmpty() ? 0 : grupo.toInt(&ok, 16);
    if (!ok || grupo.startsWith(u'-') || grupo.startsWith(u'+'))
        throw ErroConversao(QStringLiteral("'$%1' não é um valor inteiro válido").arg(grupo));
    return v;
}

QString hex2(int v) { return QString::number(v, 16).toUpper().rightJustified(2, u'0'); }

// What a character of the key is, as a message names it without showing it: the key is a
// secret, and a mistyped one may be close to the right one.
QString NomeDoCaractere(uint c)
{
    if (c == u'\t')
        return QStringLiteral("uma tabulação");
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return QStringLiteral("um caractere de controle");
    return QStringLiteral("um caractere fora do ASCII (uma letra acentuada, um símbolo)");
}

} // namespace

// Why the key read (lida) is not one of kTamanhoChaveCifra printable ASCII characters, in
// the words of the setting as written (escrita): the characters counted as the user sees
// them, the first one that is not allowed, and what the file's format did to it (an
// unquoted ";" starts a comment, an unquoted "," makes a list); empty when it is valid.
QString MotivoChaveInvalida(const QString& lida, const QString& escrita)
{
    bool valida = lida.size() == kTamanhoChaveCifra;
    for (QChar c : lida)
        valida = valida && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (valida)
        return QString();
    // The characters as written, without the quotes around them.
    QString texto = escrita.isNull() ? lida : escrita;
    if (texto.size() >= 2 && texto.startsWith(u'"') && texto.endsWith(u'"'))
        texto = texto.mid(1, texto.size() - 2);
    const QList<uint> caracteres = texto.toUcs4();
    QString motivo = QStringLiteral("a configurada tem %1 %2")
                         .arg(caracteres.size())
                         .arg(caracteres.size() == 1 ? QStringLiteral("caractere") : QStringLiteral("caracteres"));
    for (qsizetype i = 0; i < caracteres.size(); ++i) {
        const uint c = caracteres[i];
        if (c < 0x20 || c >= 0x7F) {
            motivo += QStringLiteral(", e o %1º é %2").arg(i + 1).arg(NomeDoCaractere(c));
            break;
        }
    }
    motivo += u'.';
    if (texto != lida && (texto.contains(u';') || texto.contains(u',')))
        motivo += QStringLiteral(" No arquivo de configurações, \";\" e \",\" só fazem parte do valor entre aspas: escreva a chave "
                                 "entre aspas.");
    return motivo;
}

QString CifraTextoComChave(const QString& Modo, const QString& Texto, const QString& Chave,
                           const QString& chaveInterna, int valorInicial)
{
    if (Modo != QLatin1String("E") && Modo != QLatin1String("D"))
        return QString();
    const QString k = Chave + chaveInterna;
    const int l = k.size();
    if (l == 0)
        throw Erro(QStringLiteral("A chave de embaralhamento de textos não está configurada."));
    int p = 0;
    auto proximaChave = [&]() -> int {
        p = p % l + 1;
        return k[p - 1].unicode();
    };

    QString r;
    if (Modo == QLatin1String("E")) {
        int b = valorInicial >= 0 ? valorInicial % 256 : static_cast<int>(QRandomGenerator::global()->bounded(256));
        r.reserve(2 + 2 * Texto.size());
        r += hex2(b);
        for (QChar c : Texto) {
            b = ((b + c.unicode()) % 255) ^ proximaChave();
            r += hex2(b);
        }
        return r;
    }

    int anterior = hexParaInt(Texto.mid(0, 2));
    // Groups at 1-based positions 3, 5, 7...: the first always, the later ones while they
    // start before the text's end (a last single digit is ignored).
    for (int pos = 3; pos == 3 || pos < Texto.size(); pos += 2) {
        const int v = hexParaInt(Texto.mid(pos - 1, 2));
        const int d = v ^ proximaChave();
        const int codigo = d > anterior ? d - anterior : d - anterior + 255;
        r += QChar(static_cast<char16_t>(codigo));
        anterior = v;
    }
    return r;
}

QString CifraTexto(const QString& Modo, const QString& Texto, const QString& Chave)
{
    if (Modo != QLatin1String("E") && Modo != QLatin1String("D"))
        return QString();
    const QString chave = kt::Configuracao::valor(kt::chave::ChaveCifra);
    // A seal written with another key is refused by every machine that has the right one:
    // a key of the wrong size or with other characters is a mistyped setting, never used.
    if (const QString motivo = MotivoChaveInvalida(chave, kt::Configuracao::comoEscrito(kt::chave::ChaveCifra)); !motivo.isEmpty())
        throw Erro(QStringLiteral("A chave de embaralhamento de textos (configuração \"%1\") deve ter %2 caracteres ASCII "
                                  "imprimíveis; %3 Corrija a configuração do módulo.")
                       .arg(QString::fromLatin1(kt::chave::ChaveCifra))
                       .arg(kTamanhoChaveCifra)
                       .arg(motivo));
    return CifraTextoComChave(Modo, Texto, Chave, chave);
}
