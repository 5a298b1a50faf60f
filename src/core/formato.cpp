/*
 * Converts numbers, dates and variants to text and back under one shared set of separators and
 * date patterns. Formato() holds that set and the conversions that need it read it at each call,
 * so a change takes effect at once. The TryStrTo functions report bad text by returning false, and
 * their StrTo counterparts turn that into ErroConversao. The VariantTo functions choose a
 * conversion by the stored type. FormatFloat goes its own way: it splits a mask into sections,
 * picks one by the value and fills in the digits.
 */
#include "core/formato.h"

#include "core/erros.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kt {

// Built on the first call, with the defaults of FormatoModulo. The reference is writable, and a
// caller that changes it changes the format for the whole module.
FormatoModulo& Formato()
{
    static FormatoModulo formato;
    return formato;
}

QLocale LocaleDoModulo() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

QString FloatToStr(double valor)
{
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (valor == 0)
        return QStringLiteral("0");
    // 15 significant digits, trailing zeros dropped.
    char buf[64];
    // One digit before the point and 14 after make the 15. For 1234.5 the text is
    // "1.23450000000000e+03", from which come digits "12345", exponent 3 and the result "1234,5".
    std::snprintf(buf, sizeof buf, "%.14e", valor);
    // buf: [-]d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    int ePos = s.indexOf(u'e');
    QString mant = s.left(ePos);
    int expoente = s.mid(ePos + 1).toInt();
    bool negativo = mant.startsWith(u'-');
    if (negativo)
        mant.remove(0, 1);
    // The point is skipped by its place and not by its character, so a C locale that prints a
    // comma gives the same digits.
    QString digitos = mant.left(1) + mant.mid(2);
    while (digitos.size() > 1 && digitos.endsWith(u'0'))
        digitos.chop(1);
    const QChar sep = Formato().separadorDecimal;
    QString r;
    // 1e15 becomes "1E15" and 0.00001 becomes "1E-5", while 0.0001 still reads "0,0001".
    if (expoente >= 15 || expoente < -4) {
        r = digitos.left(1);
        if (digitos.size() > 1)
            r += sep + digitos.mid(1);
        r += u'E';
        r += expoente < 0 ? QStringLiteral("-") : QString();
        r += QString::number(std::abs(expoente));
    } else if (expoente >= 0) {
        // The dropped zeros return when the whole part needs them: 1200 has digits "12" and
        // exponent 3, so two zeros are added.
        if (digitos.size() <= expoente + 1) {
            r = digitos + QString(expoente + 1 - digitos.size(), u'0');
        } else {
            r = digitos.left(expoente + 1) + sep + digitos.mid(expoente + 1);
        }
    } else {
        // 0.05 has exponent -2, which puts one zero between the separator and the 5: "0,05".
        r = QStringLiteral("0") + sep + QString(-expoente - 1, u'0') + digitos;
    }
    return negativo ? u'-' + r : r;
}

QString IntToStr(qint64 valor) { return QString::number(valor); }

QString DateToStr(const QDate& data)
{
    return data.isValid() ? data.toString(Formato().formatoData) : QString();
}

QString DateTimeToStr(const QDateTime& dataHora)
{
    if (!dataHora.isValid())
        return QString();
    if (dataHora.time() == QTime(0, 0))
        return DateToStr(dataHora.date());
    return dataHora.toString(Formato().formatoData + u' ' + Formato().formatoHora);
}

namespace {

// Strips plain spaces only; a tab stays in the text and makes the number conversions refuse it.
QString semBrancos(const QString& texto)
{
    int i = 0, f = texto.size();
    while (i < f && texto[i] == u' ')
        ++i;
    while (f > i && texto[f - 1] == u' ')
        --f;
    return texto.mid(i, f - i);
}

} // namespace

bool TryStrToInt64(const QString& texto, qint64& valor)
{
    const QString t = semBrancos(texto);
    if (t.isEmpty())
        return false;
    const QByteArray a = t.toLatin1();
    const char* p = a.constData();
    const char* fim = p + a.size();
    // from_chars takes a minus but not a plus, so the plus is stepped over here; a plus alone is
    // refused next.
    if (*p == '+')
        ++p;
    if (p == fim)
        return false;
    auto [ptr, ec] = std::from_chars(p, fim, valor);
    // The whole text must be used up. For "12a" the answer is false although valor already holds
    // 12, so callers may read valor only after true.
    return ec == std::errc() && ptr == fim;
}

qint64 StrToInt64(const QString& texto)
{
    qint64 v = 0;
    if (!TryStrToInt64(texto, v))
        throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return v;
}

int StrToInt(const QString& texto)
{
    qint64 v = 0;
    // The 64-bit parse comes first so that 3000000000 is refused for its range instead of being
    // cut to 32 bits.
    if (!TryStrToInt64(texto, v) || v < INT32_MIN || v > INT32_MAX)
        throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return static_cast<int>(v);
}

bool TryStrToFloat(const QString& texto, double& valor)
{
    const QString t = semBrancos(texto);
    if (t.isEmpty())
        return false;
    // sign, digits with one decimal separator, optional exponent; nothing else.
    const QChar sep = Formato().separadorDecimal;
    // The text is rewritten with a point for strtod: "-1,5e3" becomes "-1.5e3". Thousands
    // separators are not accepted, so "1.234,5" stops at its point and fails.
    QByteArray c;
    c.reserve(t.size());
    int i = 0;
    if (t[i] == u'+' || t[i] == u'-')
        c.append(static_cast<char>(t[i++].unicode()));
    int digitos = 0;
    bool viuSep = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch >= u'0' && ch <= u'9') {
            c.append(static_cast<char>(ch.unicode()));
            ++digitos;
        } else if (ch == sep && !viuSep) {
            c.append('.');
            viuSep = true;
        } else {
            break;
        }
    }
    // A sign or separator alone is no number, but ",5" and "5," both pass, as one digit on either
    // side is enough.
    if (digitos == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        c.append('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            c.append(static_cast<char>(t[i++].unicode()));
        int expDig = 0;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDig)
            c.append(static_cast<char>(t[i].unicode()));
        if (expDig == 0)
            return false;
    }
    if (i != t.size())
        return false;
    char* fim = nullptr;
    const double v = std::strtod(c.constData(), &fim);
    // A value too large for a double, such as "1e999", comes back infinite and is refused. valor
    // is written only on success.
    if (fim != c.constData() + c.size() || !std::isfinite(v))
        return false;
    valor = v;
    return true;
}

double StrToFloat(const QString& texto)
{
    double v = 0;
    if (!TryStrToFloat(texto, v))
        throw ErroConversao(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(texto));
    return v;
}

QDateTime StrToDateTime(const QString& texto)
{
    const QString t = semBrancos(texto);
    // Three patterns are tried from the fullest to the shortest; a date alone becomes midnight of
    // that day.
    QDateTime dt = QDateTime::fromString(t, Formato().formatoData + u' ' + Formato().formatoHora);
    if (!dt.isValid()) {
        // A time typed without its seconds, as "15/01/2027 10:30".
        dt = QDateTime::fromString(t, Formato().formatoData + QStringLiteral(" HH:mm"));
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Formato().formatoData);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        throw ErroConversao(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
    return dt;
}

namespace {

// The placeholders (# 0 , .) of a mask for a magnitude, with the module's separators.
QString FormataDigitos(const QString& mascara, double magnitude)
{
    const qsizetype ponto = mascara.indexOf(u'.');
    const QString inteira = ponto < 0 ? mascara : mascara.left(ponto);
    const QString decimal = ponto < 0 ? QString() : mascara.mid(ponto + 1);
    const int casas = static_cast<int>(decimal.count(u'0') + decimal.count(u'#'));
    const int casasMinimas = static_cast<int>(decimal.count(u'0'));
    const int inteirosMinimos = static_cast<int>(inteira.count(u'0'));
    const bool milhar = inteira.contains(u',');

    QString s = QString::number(magnitude, 'f', casas);
    QString ip = s, dp;
    if (const qsizetype p = s.indexOf(u'.'); p >= 0) {
        ip = s.left(p);
        dp = s.mid(p + 1);
    }
    // Zeros beyond the '0' placeholders are optional: under "0.0#" the value 2.5 is first "2.50"
    // and then "2,5".
    while (dp.size() > casasMinimas && dp.endsWith(u'0'))
        dp.chop(1);
    // A mask with no '0' before the point shows no leading zero: "#.00" gives ",50" for 0.5.
    if (ip == QLatin1String("0") && inteirosMinimos == 0)
        ip.clear();
    while (ip.size() < inteirosMinimos)
        ip.prepend(u'0');
    if (milhar && ip.size() > 3) {
        QString g;
        int n = 0;
        for (qsizetype i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            if (++n % 3 == 0 && i > 0)
                g.prepend(Formato().separadorMilhar);
        }
        ip = g;
    }
    QString r = ip;
    if (!dp.isEmpty())
        r += Formato().separadorDecimal + dp;
    // "#" with 0 has lost all its digits by now, and a lone zero stands in for them.
    return r.isEmpty() ? QStringLiteral("0") : r;
}

// Looks at the formatted text and not at the number, so a value that rounds to zero counts as
// zero.
bool SoZeros(const QString& digitos)
{
    return digitos.count(u'0') + digitos.count(Formato().separadorDecimal) + digitos.count(Formato().separadorMilhar) ==
           digitos.size();
}

// A section of a mask: the text before its placeholders, the placeholders, the text after.
struct Secao {
    QString antes, marcas, depois;
    QString monta(double magnitude) const
    {
        // A section without placeholders shows its text alone, without the value.
        return marcas.isEmpty() ? antes + depois : antes + FormataDigitos(marcas, magnitude) + depois;
    }
};

Secao PartesDaSecao(const QString& secao)
{
    // The placeholders run from the first of these characters to the last. "R$ ,0.00" splits into
    // "R$ " and ",0.00"; other text caught between placeholders is not shown.
    static const QString marcas = QStringLiteral("#0,.");
    qsizetype inicio = 0, fim = secao.size();
    while (inicio < fim && !marcas.contains(secao[inicio]))
        ++inicio;
    while (fim > inicio && !marcas.contains(secao[fim - 1]))
        --fim;
    return {secao.left(inicio), secao.mid(inicio, fim - inicio), secao.mid(fim)};
}

} // namespace

QString FormatFloat(const QString& mascara, double valor)
{
    // Sections "positive;negative;zero": the negative one shows the value without a sign;
    // an empty or missing one leaves the value to the positive one.
    const QStringList secoes = mascara.split(u';');
    const auto secao = [&secoes](int i) { return i < secoes.size() && !secoes[i].isEmpty(); };
    const Secao positiva = PartesDaSecao(secoes[0]);
    // Zero is judged as the positive section rounds it, before the sign is looked at. Under "0.00"
    // the value -0.004 therefore shows "0,00" and not "-0,00".
    if (SoZeros(FormataDigitos(positiva.marcas, std::fabs(valor))))
        return secao(2) ? PartesDaSecao(secoes[2]).monta(0) : positiva.monta(0);
    // Without a negative section the minus goes before the section's text as well: "R$ 0.00" with
    // -5 gives "-R$ 5,00".
    if (valor < 0)
        return secao(1) ? PartesDaSecao(secoes[1]).monta(-valor) : u'-' + positiva.monta(-valor);
    return positiva.monta(valor);
}

// Null counts as 0, but an empty text does not: StrToFloat raises on it.
double VariantToFloat(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return 0;
    switch (valor.typeId()) {
    case QMetaType::QString:
        return StrToFloat(valor.toString());
    case QMetaType::QDateTime:
        return ParaDiaFracao(valor.toDateTime());
    default:
        break;
    }
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok)
        return StrToFloat(VariantToStr(valor));
    return d;
}

QString VariantToStr(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(valor.toDouble());
    case QMetaType::QDateTime:
        return DateTimeToStr(valor.toDateTime());
    case QMetaType::QDate:
        return DateToStr(valor.toDate());
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(valor.toLongLong());
    // Unsigned types have their own branch because the largest 64-bit values would turn negative
    // in toLongLong.
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(valor.toULongLong());
    case QMetaType::QByteArray:
        return QString::fromLatin1(valor.toByteArray());
    default:
        return valor.toString();
    }
}

double ParaDiaFracao(const QDateTime& dataHora)
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Rebuilt from the date and clock reading alone, so the zone of the argument plays no part. A
    // day is 86400000 ms: 129600000 ms after the base gives 1.5.
    const QDateTime local(dataHora.date(), dataHora.time());
    const qint64 ms = base.msecsTo(local);
    return static_cast<double>(ms) / 86400000.0;
}

QDateTime DeDiaFracao(double dias)
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Rounds to the nearest millisecond, since a day fraction is seldom exact in binary and
    // cutting it off could lose one.
    return base.addMSecs(static_cast<qint64>(std::llround(dias * 86400000.0)));
}

} // namespace kt
