#pragma once
// The module's own format settings (short date "dd/mm/yyyy", decimal comma) and the
// conversions between values and text that every dataset field and routine uses.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace kt {

struct FormatoModulo {
    QChar separadorDecimal = u',';
    QChar separadorMilhar = u'.';
    QString formatoData = QStringLiteral("dd/MM/yyyy");      // Qt's pattern for the host's "dd/mm/yyyy"
    QString formatoHora = QStringLiteral("HH:mm:ss");
};

// The settings the module runs under; set once at load.
FormatoModulo& Formato();

// Brazilian Portuguese: the locale the module's windows and Qt's dialogs over them write
// in. The process's default locale is the host's, and the module leaves it alone.
QLocale LocaleDoModulo();

// Shortest text of a floating-point number, at most 15 significant digits, decimal comma;
// scientific form only for very large or very small values (as the platform's general format).
QString FloatToStr(double valor);
// Whole-number text without separators.
QString IntToStr(qint64 valor);
QString DateToStr(const QDate& data);
// Date, and the time only when it is not midnight.
QString DateTimeToStr(const QDateTime& dataHora);

// Strict conversions: blanks around the number are allowed, nothing else; raise ErroConversao.
qint64 StrToInt64(const QString& texto);
int StrToInt(const QString& texto);
double StrToFloat(const QString& texto);
bool TryStrToFloat(const QString& texto, double& valor);
bool TryStrToInt64(const QString& texto, qint64& valor);
QDateTime StrToDateTime(const QString& texto);

// Number by a display mask of '#', '0', ',' (thousands) and '.' (decimals), written with
// the module's separators: FormatFloat("###,###,##0.00", 1234.5) is "1.234,50". Text
// around the placeholders is kept, and "positive;negative;zero" sections choose by the
// value: FormatFloat("R$ ,0.00;R$ - ,0.00", -5) is "R$ - 5,00".
QString FormatFloat(const QString& mascara, double valor);

// A value as a number: numbers as they are, texts by StrToFloat (raises ErroConversao).
double VariantToFloat(const QVariant& valor);

// A value as the text a field shows of it (null is empty).
QString VariantToStr(const QVariant& valor);

// Day number with the time as fraction (days since 1899-12-30): the host's numeric date-time.
double ParaDiaFracao(const QDateTime& dataHora);
QDateTime DeDiaFracao(double dias);

} // namespace kt
