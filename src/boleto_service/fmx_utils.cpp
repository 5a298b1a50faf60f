/*
 * Stateless text conversions for the boleto integration, each returning a new string. Only the
 * escape replacement leans on another routine, handing the digits of each escape to HexToString.
 */
#include "boleto_service/fmx_utils.h"

#include "core/erros.h"

#include <QList>

QString TFMXUtils::ReplaceHexToString(const QString& texto)
{
    QString r = texto;
    // The search restarts at the beginning after each replacement; it ends because every
    // replacement is shorter than its escape.
    for (qsizetype i = r.indexOf(QLatin1String("\\u")); i >= 0; i = r.indexOf(QLatin1String("\\u"))) {
        const QString escape = r.mid(i, 6);
        r.replace(escape, HexToString(escape.mid(2)));
    }
    return r;
}

namespace {

int ValorHexa(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString TFMXUtils::HexToString(const QString& hexa)
{
    QString r;
    for (qsizetype i = 0; i + 1 < hexa.size(); i += 2) {
        const int alto = ValorHexa(hexa[i]);
        const int baixo = ValorHexa(hexa[i + 1]);
        if (alto < 0 || baixo < 0)
            throw ErroConversao(QStringLiteral("'%1' não é um valor hexadecimal válido").arg(hexa.mid(i, 2)));
        r.append(QChar(static_cast<char16_t>(alto * 16 + baixo)));
    }
    // For "00e9" the pairs give the characters 0x00 and 0xE9; dropping the first leaves "é".
    return r.mid(1, 100);
}

QString TFMXUtils::ReplaceCommaText(const QString& texto)
{
    QString r = texto;
    r.remove(u'"');
    return r;
}

QString TFMXUtils::RemoveAcento(const QString& texto)
{
    // Decomposed, a letter with accents is its ASCII base followed by combining marks.
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(texto.size());
    // Going by code points makes a character outside the basic plane one "?", not two.
    for (const char32_t c : decomposto.toUcs4()) {
        // "ç" arrives as "c" and a combining cedilla: the first is kept, the second dropped.
        if (c < 0x80)
            r.append(QChar(static_cast<char16_t>(c)));
        else if (!(c >= 0x0300 && c <= 0x036F))
            r.append(u'?');
    }
    return r;
}
