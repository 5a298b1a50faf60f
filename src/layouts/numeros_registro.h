#pragma once
// Numbers and dates as the record toolkit (registro.h) reads them from a row's texts: an
// amount's digit string, a date of six or eight digits.

#include "core/formato.h"

#include <QString>
#include <QStringView>

namespace kt::layouts {

// A day of the Gregorian calendar, as QDate takes it (there is no year 0); compared as
// QDate compares days. Read once a record for each date it writes: QDate costs more.
struct Dia {
    int ano = 0, mes = 0, dia = 0;
    bool valido = false;

    Dia() = default;
    Dia(int a, int m, int d) : ano(a), mes(m), dia(d)
    {
        static constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (ano <= 0 || mes < 1 || mes > 12 || dia < 1)
            return;
        // 29 February only in a leap year.
        const bool bissexto = mes == 2 && ((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0);
        valido = dia <= kDias[mes - 1] + (bissexto ? 1 : 0);
    }
    bool operator<(const Dia& o) const
    {
        return ano != o.ano ? ano < o.ano : mes != o.mes ? mes < o.mes : dia < o.dia;
    }
};

// DDMMYY (years 00-49 are 20xx), DDMMYYYY or YYYYMMDD; invalid when it is none of these
// or no such day.
Dia LeData(QStringView t);

// A text column's number: amounts come as digit strings, read directly; anything else as
// the field would read it (StrToFloat, which raises ErroConversao).
inline double NumeroDoTexto(const QString& t)
{
    if (t.isEmpty() || t.size() > 15)
        return kt::StrToFloat(t);
    qint64 n = 0;
    for (QChar ch : t) {
        if (ch < u'0' || ch > u'9')
            return kt::StrToFloat(t);
        n = n * 10 + (ch.unicode() - u'0');
    }
    return static_cast<double>(n);
}

} // namespace kt::layouts
