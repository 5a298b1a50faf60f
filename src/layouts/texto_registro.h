#pragma once
// The texts of a record in UTF-16, as the record toolkit (registro.h) handles them on every
// row: a row's Latin-1 text widened into a room of its own, with what the copy found of its
// characters; what Windows-1252 cannot hold narrowed to blanks; the control characters
// found; runs of characters copied and filled. The hot ones are inline, sixteen or eight
// characters at a time where the processor allows it.

#include <QString>
#include <QStringView>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt::layouts {

enum class Regra;

// What the copy of a text into a row's room (Linha) found of its characters.
struct FeitioDoTexto {
    bool soAnsi = false;     // every one is a character Windows-1252 holds
    bool soDigitos = false;  // every one is a digit 0-9 (nothing to trim either)
};

inline bool EhDigito(char16_t c) { return static_cast<char16_t>(c - u'0') <= 9; }

inline bool SoDigitos(QStringView t)
{
    const char16_t* p = t.utf16();
    for (qsizetype i = 0, n = t.size(); i < n; ++i)
        if (!EhDigito(p[i]))
            return false;
    return true;
}

inline bool VazioOuZeros(QStringView t)
{
    const char16_t* p = t.utf16();
    for (qsizetype i = 0, n = t.size(); i < n; ++i)
        if (p[i] != u'0')
            return false;
    return true;
}

inline bool EhControle(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// Whether the text holds a control character (code below 32, or 127). Every record is
// scanned: eight characters at a time where the processor allows it.
bool TemControle(QStringView t);

// A text value with each character that Windows-1252 cannot hold (an emoji, a CJK
// character, a C1 control) as one blank, so that what follows keeps its place; false, with
// destino untouched, when there is none. Under the rules that remove accents (acentos:
// TabelaAcentos), a character they map into the code page stays. A fixed-width value
// (Regra::Texto) keeps its length with blanks at the end.
bool TrocaForaDoAnsi(QStringView valor, Regra regra, const char16_t* acentos, QString& destino);

// ---- runs of characters into a field's positions

// Eight characters at a time, the last eight ending at n over the ones before; four at a
// time below eight. A field's value is never in the record it is written to: d and s do not
// overlap.
[[gnu::always_inline]] inline void Copia(char16_t* d, const char16_t* s, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i ultimos = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), ultimos);
        return;
    }
#endif
    if (n >= 4) {
        quint64 primeiros, ultimos;
        std::memcpy(&primeiros, s, sizeof primeiros);
        std::memcpy(&ultimos, s + n - 4, sizeof ultimos);
        std::memcpy(d, &primeiros, sizeof primeiros);
        std::memcpy(d + n - 4, &ultimos, sizeof ultimos);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        d[i] = s[i];
}

[[gnu::always_inline]] inline void Enche(char16_t* d, char16_t c, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(c));
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), v);
        return;
    }
#endif
    if (n >= 4) {
        const quint64 quatro = 0x0001000100010001ull * c;
        std::memcpy(d, &quatro, sizeof quatro);
        std::memcpy(d + n - 4, &quatro, sizeof quatro);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        d[i] = c;
}

// ---- Latin-1 widened into UTF-16

#if defined(__SSE2__)
// What the bytes of b that mascara marks hold: bits of C1 controls (c1), of characters that
// are no digit (outro).
struct MarcasLatin1 {
    int c1 = 0;
    int outro = 0;
};

[[gnu::always_inline]] inline void ExaminaLatin1(__m128i b, int mascara, MarcasLatin1& m)
{
    const __m128i distancia = _mm_sub_epi8(b, _mm_set1_epi8('0'));
    m.c1 |= _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xE0))),
                                             _mm_set1_epi8(static_cast<char>(0x80)))) & mascara;
    // A digit is one whose distance from "0" is 9 or less.
    m.outro |= ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(distancia, _mm_set1_epi8(9)), distancia)) & mascara;
}

// The characters at o into UTF-16 at d, and their marks into m: 16, 8 or 4 of them.
[[gnu::always_inline]] inline void Alarga16(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(b, _mm_setzero_si128()));
    ExaminaLatin1(b, 0xFFFF, m);
}

[[gnu::always_inline]] inline void Alarga8(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(o));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    ExaminaLatin1(b, 0xFF, m);
}

[[gnu::always_inline]] inline void Alarga4(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    quint32 quatro;
    std::memcpy(&quatro, o, sizeof quatro);
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(quatro));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    ExaminaLatin1(b, 0xF, m);
}
#endif

// Latin-1 into UTF-16 at d, sixteen characters at a time where the processor allows it.
// A Latin-1 character is one of Windows-1252 but for the C1 controls, 0x80-0x9F.
[[gnu::always_inline]] inline FeitioDoTexto AlargaLatin1(const unsigned char* o, qsizetype n, char16_t* d)
{
#if defined(__SSE2__)
    if (n >= 4) {
        MarcasLatin1 m;
        // Blocks of 16, 8 or 4 characters; the last one ends at n, over what the one before
        // did when n is no multiple of its size (the same characters written again).
        if (n >= 16) {
            for (qsizetype i = 0; i + 16 <= n; i += 16)
                Alarga16(o + i, d + i, m);
            if (n % 16)
                Alarga16(o + n - 16, d + n - 16, m);
        } else if (n >= 8) {
            Alarga8(o, d, m);
            Alarga8(o + n - 8, d + n - 8, m);
        } else {
            Alarga4(o, d, m);
            Alarga4(o + n - 4, d + n - 4, m);
        }
        return {m.c1 == 0, m.outro == 0};
    }
#endif
    bool c1 = false, outro = false;   // a C1 control; a character that is no digit
    for (qsizetype i = 0; i < n; ++i) {
        d[i] = o[i];
        c1 |= (o[i] & 0xE0) == 0x80;
        outro |= static_cast<unsigned char>(o[i] - '0') > 9;
    }
    return {!c1, !outro};
}

} // namespace kt::layouts
