#include "layouts/texto_registro.h"

#include "core/texto_banco.h"
#include "layouts/regras_registro.h"

namespace kt::layouts {

bool TemControle(QStringView t)
{
    const char16_t* p = t.utf16();
    const qsizetype n = t.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i limite = _mm_set1_epi16(0x1F);
    const __m128i del = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    __m128i achados = zero;
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // c - 31 saturates at 0 exactly for the codes 0 to 31.
        achados = _mm_or_si128(achados, _mm_cmpeq_epi16(_mm_subs_epu16(c, limite), zero));
        achados = _mm_or_si128(achados, _mm_cmpeq_epi16(c, del));
    }
    if (_mm_movemask_epi8(achados))
        return true;
#endif
    for (; i < n; ++i)
        if (p[i] < 0x20 || p[i] == 0x7F)
            return true;
    return false;
}

bool TrocaForaDoAnsi(QStringView valor, Regra regra, const char16_t* acentos, QString& destino)
{
    // Most values fit as they are: told by one pass, without a look at the rule.
    if (CabeNoAnsi(valor))
        return false;
    const char16_t* s = valor.utf16();
    const qsizetype n = valor.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    const bool semAcentos = regra == Regra::UAR || regra == Regra::URA;
    const auto cabe = [&](char16_t c) { return CabeNoAnsi(c) || (semAcentos && CabeNoAnsi(acentos[c])); };
    // Accented letters fit the code page: a copy is made only from the first character that
    // does not.
    while (i < n && cabe(s[i]))
        ++i;
    if (i == n)
        return false;
    bool trocou = false;
    QString r;
    r.reserve(n);
    r.append(QStringView(s, i));
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (cabe(c)) {
            r.append(QChar(c));
            continue;
        }
        trocou = true;
        r.append(u' ');
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
    }
    if (!trocou)
        return false;
    if (regra == Regra::Texto)
        r.append(QString(n - r.size(), u' '));
    destino = std::move(r);
    return true;
}

} // namespace kt::layouts
