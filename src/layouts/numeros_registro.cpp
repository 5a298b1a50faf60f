#include "layouts/numeros_registro.h"

#include "layouts/texto_registro.h"

namespace kt::layouts {

Dia LeData(QStringView t)
{
    if ((t.size() != 6 && t.size() != 8) || !SoDigitos(t))
        return Dia();
    // Digits only, checked above: each part read straight from them.
    const char16_t* p = t.utf16();
    const auto numero = [&](qsizetype de, qsizetype quantos) {
        int n = 0;
        for (qsizetype i = de; i < de + quantos; ++i)
            n = n * 10 + (p[i] - u'0');
        return n;
    };
    const int dia = (p[0] - u'0') * 10 + (p[1] - u'0'), mes = (p[2] - u'0') * 10 + (p[3] - u'0');
    int ano;
    if (t.size() == 6) {
        ano = (p[4] - u'0') * 10 + (p[5] - u'0');
        ano += ano < 50 ? 2000 : 1900;
    } else {
        ano = numero(4, 4);
    }
    const Dia data(ano, mes, dia);
    if (data.valido || t.size() == 6)
        return data;
    // The CNAB 240 instruction dates come as YYYYMMDD.
    return Dia(numero(0, 4), numero(4, 2), numero(6, 2));
}

} // namespace kt::layouts
