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

} // namespace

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
    bool valida = chave.size() == kTamanhoChaveCifra;
    for (QChar c : chave)
        valida = valida && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!valida)
        throw Erro(QStringLiteral("A chave de embaralhamento de textos (configuração \"%1\") deve ter %2 caracteres ASCII "
                                  "imprimíveis; a configurada tem %3. Corrija a configuração do módulo.")
                       .arg(QString::fromLatin1(kt::chave::ChaveCifra))
                       .arg(kTamanhoChaveCifra)
                       .arg(chave.size()));
    return CifraTextoComChave(Modo, Texto, Chave, chave);
}
