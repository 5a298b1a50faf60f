// Helpers the parts of the return reader frame share.

#pragma once

#include "layouts/retorno/leitor_retorno.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <type_traits>


namespace kt::layouts::retorno {

// The state of a reading, one for all the parts on each thread, and the refusal one part
// raises and another catches (one type for all of them).
namespace partes {

// Two-digit years within 50 years of the current one, as the date conversion expands
// them: with the clock in 2026, 25 is 2025 and 80 is 1980.
// The current year while a reading runs (0 outside one): the clock is asked once per
// reading, not once per date.
inline thread_local int anoDaLeitura = 0;

// The dates a reading has built, by day: a file repeats a handful of dates over all its
// lines, each built once (the same value DataHoraLocal gives).
struct DatasDaLeitura {
    static constexpr size_t kVagas = 256;
    qint64 dias[kVagas];
    QVariant datas[kVagas];
    DatasDaLeitura() { std::fill(std::begin(dias), std::end(dias), std::numeric_limits<qint64>::min()); }
};
inline thread_local DatasDaLeitura* datasDaLeitura = nullptr;

// Raised by a line that shows the whole file is not the return's: nothing is read.
struct ArquivoRecusado {
    QString mensagem;
};

} // namespace partes

using partes::anoDaLeitura;
using partes::DatasDaLeitura;
using partes::datasDaLeitura;
using partes::ArquivoRecusado;

namespace {

// The characters put in a text of the caller's, in the room it has when nothing shares it.
template <class C>
inline void copiaPara(QString& destino, const C* p, qsizetype n)
{
    destino.resize(n);
    char16_t* d = reinterpret_cast<char16_t*>(destino.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(p[i]));
}

inline QString semControles(QStringView texto)
{
    return SemControlesNasPontas(texto).toString();
}

// The field's text as CampoTexto gives it, without a copy.
inline QStringView campoVista(const QString& linha, int posicao, int tamanho)
{
    if (posicao < 1 || tamanho <= 0 || posicao > linha.size())
        return QStringView();
    const qsizetype n = std::min<qsizetype>(tamanho, linha.size() - (posicao - 1));
    return SemControlesNasPontas(QStringView(linha.constData() + (posicao - 1), n));
}

// Every unit a digit. Four units at a time: in each 16-bit lane, the top bit of the
// unit itself (0x8000 and above), of its low 15 bits plus 0x7FC6 (above '9') and of
// 0x802F less them (below '0'); no lane carries into the next.
[[gnu::always_inline]] inline bool digitosEm(const char16_t* p, qsizetype n)
{
    constexpr quint64 kAltos = 0x8000800080008000ull;
    constexpr quint64 kBaixos = 0x7FFF7FFF7FFF7FFFull;
    quint64 fora = 0;
    qsizetype i = 0;
    for (; n - i >= 4; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        const quint64 l = w & kBaixos;
        fora |= w | (l + 0x7FC67FC67FC67FC6ull) | (0x802F802F802F802Full - l);
    }
    fora &= kAltos;
    for (; i < n; ++i)
        fora |= static_cast<quint64>(static_cast<char16_t>(p[i] - u'0') > 9);
    return fora == 0;
}

// "000000", the date no date is.
inline bool seisZeros(QStringView v)
{
    if (v.size() != 6)
        return false;
    const char16_t* p = v.utf16();
    return p[0] == u'0' && p[1] == u'0' && p[2] == u'0' && p[3] == u'0' && p[4] == u'0' && p[5] == u'0';
}

inline bool soDigitos(QStringView t)
{
    return !t.isEmpty() && digitosEm(t.utf16(), t.size());
}

[[gnu::noinline, gnu::cold]] inline int anoDoRelogio() { return Relogio::atual().agora().date().year(); }

inline int expandeAno(int aa)
{
    const int atual = anoDaLeitura;
    const int base = (atual ? atual : anoDoRelogio()) - 50;
    int ano = (base / 100) * 100 + aa;
    if (ano < base)
        ano += 100;
    return ano;
}

// The date conversions' value of a day: null when it is no day.
inline QVariant dataDoDia(QDate d)
{
    if (!d.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    if (DatasDaLeitura* guardadas = datasDaLeitura) {
        const qint64 juliano = d.toJulianDay();
        const size_t vaga = static_cast<size_t>(juliano) % DatasDaLeitura::kVagas;
        if (guardadas->dias[vaga] != juliano) {
            guardadas->datas[vaga] = QVariant(kt::DataHoraLocal(d));
            guardadas->dias[vaga] = juliano;
        }
        return guardadas->datas[vaga];
    }
    return kt::DataHoraLocal(d);
}

// Two digits at i (already checked to be digits).
inline int doisDigitos(QStringView v, qsizetype i)
{
    return (v[i].unicode() - u'0') * 10 + (v[i + 1].unicode() - u'0');
}

inline int quatroDigitos(QStringView v, qsizetype i) { return doisDigitos(v, i) * 100 + doisDigitos(v, i + 2); }

// The value of up to 19 digits; false (and any value) when a unit is no digit.
inline bool valorDosDigitos(QStringView t, quint64& n)
{
    const char16_t* p = t.utf16();
    quint64 v = 0;
    unsigned fora = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const auto digito = static_cast<char16_t>(p[i] - u'0');
        fora |= static_cast<unsigned>(digito > 9);
        v = v * 10 + digito;
    }
    n = v;
    return fora == 0;
}

inline double numeroDaVista(QStringView texto)
{
    // Bank files hold numbers as digits alone; anything else would read a sign, a
    // decimal comma or an exponent into an amount or a key.
    const QStringView t = SemControlesNasPontas(texto);
    if (t.isEmpty())
        return 0;
    if (t.size() <= 19) {
        // Exact in 64 bits, and converted to the nearest double as toDouble rounds it.
        quint64 n = 0;
        return valorDosDigitos(t, n) ? static_cast<double>(n) : 0;
    }
    if (!soDigitos(t))
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The same number as an integer, when it has at most 18 digits (false otherwise: the
// double's path reads it).
inline bool inteiroDaVista(QStringView texto, qint64& n)
{
    const QStringView t = SemControlesNasPontas(texto);
    if (t.size() > 18)
        return false;
    quint64 v = 0;
    n = valorDosDigitos(t, v) ? static_cast<qint64>(v) : 0;
    return true;
}

// ---- The same routines over the units of a line: the UTF-16 units of its text, or the
// bytes of a file of the single-byte code page, a byte a character at the same positions.
// The fields they read are numbers, dates and keys (ASCII digits and blanks), which both
// forms hold alike: a byte of 0x80-0x9F decodes to no digit and no blank, as it is neither.

using Byte = unsigned char;

template <class C>
struct Unidades {
    const C* p = nullptr;
    qsizetype n = 0;
    bool nula = true;                    // past the line's end (campoVista's null view)
    qsizetype size() const { return n; }
    bool isEmpty() const { return n == 0; }
};

// The line's bytes of the current line when they are its characters (a single-byte file).
inline bool porBytes(const Leitura& l) { return !l.bytes.isNull() && l.bytes.size() == l.linha.size(); }
inline Unidades<Byte> unidades(QByteArrayView b) { return {reinterpret_cast<const Byte*>(b.data()), b.size(), false}; }
inline Unidades<char16_t> unidades(QStringView t) { return {t.utf16(), t.size(), false}; }

// The field at (posicao, tamanho), cut by the line's end and trimmed, as campoVista gives it.
template <class C>
inline Unidades<C> campoUnidades(Unidades<C> linha, int posicao, int tamanho)
{
    if (posicao < 1 || tamanho <= 0 || posicao > linha.n)
        return {};
    const C* p = linha.p + (posicao - 1);
    qsizetype i = 0, f = std::min<qsizetype>(tamanho, linha.n - (posicao - 1));
    while (i < f && p[i] <= 32)
        ++i;
    while (f > i && p[f - 1] <= 32)
        --f;
    return {p + i, f - i, false};
}

// Eight bytes, the first in the lowest, all digits.
inline bool oitoDigitos(quint64 w)
{
    return ((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull;
}

// Their value, the first the most significant.
inline quint64 valorDeOito(quint64 w)
{
    w -= 0x3030303030303030ull;
    w = ((w * 2561) >> 8) & 0x00FF00FF00FF00FFull;
    w = ((w * 6553601) >> 16) & 0x0000FFFF0000FFFFull;
    return (w * 42949672960001ull) >> 32;
}

inline bool digitosEm(const Byte* p, qsizetype n)
{
    qsizetype i = 0;
    for (; n - i >= 8; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (!oitoDigitos(w))
            return false;
    }
    if (i > 0 && i < n) {
        // The last eight, over some already seen.
        quint64 w;
        std::memcpy(&w, p + n - 8, 8);
        return oitoDigitos(w);
    }
    unsigned fora = 0;
    for (; i < n; ++i)
        fora |= static_cast<unsigned>(static_cast<Byte>(p[i] - '0') > 9);
    return fora == 0;
}

// The same for a few bytes of a line that starts at `base`: the eight bytes that end them,
// when the line has them, those before read as zeros.
inline bool digitosEm(const Byte* p, qsizetype n, const Byte* base)
{
    if (n >= 8 || n <= 0 || p + n - 8 < base)
        return digitosEm(p, n);
    quint64 w;
    std::memcpy(&w, p + n - 8, 8);
    const quint64 antes = (quint64{1} << (8 * (8 - n))) - 1;
    return oitoDigitos((w & ~antes) | (0x3030303030303030ull & antes));
}
inline bool digitosEm(const char16_t* p, qsizetype n, const char16_t*) { return digitosEm(p, n); }

template <class C>
inline bool soDigitos(Unidades<C> t)
{
    return !t.isEmpty() && digitosEm(t.p, t.n);
}

// The value of up to 19 digits; false (and any value) when a unit is no digit.
inline bool valorDosDigitos(Unidades<char16_t> t, quint64& n) { return valorDosDigitos(QStringView(t.p, t.n), n); }

// The same for bytes of a line that starts at `base`: eight at a time, the last ones
// with the eight bytes that end them when the line has them (those before the field read
// as zeros).
inline bool valorDosDigitos(Unidades<Byte> t, const Byte* base, quint64& n)
{
    static constexpr quint64 kPotencias[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    const Byte* p = t.p;
    quint64 v = 0;
    qsizetype i = 0;
    for (; t.n - i >= 8; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (!oitoDigitos(w))
            return false;
        v = v * 100000000u + valorDeOito(w);
    }
    const qsizetype resto = t.n - i;
    if (resto > 0 && p + t.n - 8 >= base) {
        quint64 w;
        std::memcpy(&w, p + t.n - 8, 8);
        const quint64 antes = (quint64{1} << (8 * (8 - resto))) - 1;
        w = (w & ~antes) | (0x3030303030303030ull & antes);
        if (!oitoDigitos(w))
            return false;
        n = v * kPotencias[resto] + valorDeOito(w);
        return true;
    }
    unsigned fora = 0;
    for (; i < t.n; ++i) {
        const auto digito = static_cast<Byte>(p[i] - '0');
        fora |= static_cast<unsigned>(digito > 9);
        v = v * 10 + digito;
    }
    n = v;
    return fora == 0;
}

// The same where nothing before the field may be read: its own first bytes stand for them.
inline bool valorDosDigitos(Unidades<Byte> t, quint64& n) { return valorDosDigitos(t, t.p, n); }

// inteiroDaVista over the field's units (already trimmed).
inline bool inteiroDasUnidades(Unidades<char16_t> t, qint64& n)
{
    if (t.n > 18)
        return false;
    quint64 v = 0;
    n = valorDosDigitos(t, v) ? static_cast<qint64>(v) : 0;
    return true;
}

inline bool inteiroDasUnidades(Unidades<Byte> t, const Byte* base, qint64& n)
{
    if (t.n > 18)
        return false;
    quint64 v = 0;
    n = valorDosDigitos(t, base, v) ? static_cast<qint64>(v) : 0;
    return true;
}

// A byte of 0x80-0x9F, where Windows-1252 is not Latin-1, among these.
inline bool temAlto1252(const Byte* p, qsizetype n)
{
    qsizetype i = 0;
    for (; n - i >= 8; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (!(w & 0x8080808080808080ull))
            continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if (static_cast<Byte>(p[k] - 0x80) < 0x20)
                return true;
    }
    for (; i < n; ++i)
        if (static_cast<Byte>(p[i] - 0x80) < 0x20)
            return true;
    return false;
}

// A Gregorian date's Julian day, for a year from 1 on (as QDate counts it), and whether it
// is a day of the calendar.
inline bool diaDoCalendario(int ano, int mes, int dia)
{
    static constexpr unsigned char kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (ano < 1 || mes < 1 || mes > 12 || dia < 1)
        return false;
    const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    return dia <= kDias[mes - 1] + (mes == 2 && bissexto ? 1 : 0);
}

// The days the date conversions give, as QDate (invalid where they give null).
inline QDate diaValido(int ano, int mes, int dia)
{
    if (!diaDoCalendario(ano, mes, dia))
        return QDate();
    const int a = (14 - mes) / 12;
    const qint64 y = ano + 4800 - a;
    const int m = mes + 12 * a - 3;
    return QDate::fromJulianDay(dia + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

template <class C>
inline int doisDigitos(const C* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// diaDaVista over the field's units (already trimmed): DDMMYY, two-digit years by the window.
template <class C>
inline QDate diaDasUnidades(Unidades<C> v)
{
    if (v.n < 6 || !digitosEm(v.p, 6))
        return QDate();
    const int dd = doisDigitos(v.p), mm = doisDigitos(v.p + 2), aa = doisDigitos(v.p + 4);
    if (dd == 0 && mm == 0 && aa == 0 && v.n == 6)
        return QDate();
    return diaValido(expandeAno(aa), mm, dd);
}

inline QDate diaDaVista(QStringView texto) { return diaDasUnidades(unidades(SemControlesNasPontas(texto))); }

template <class C>
inline int quatroDigitos(const C* p) { return doisDigitos(p) * 100 + doisDigitos(p + 2); }

// CampoConfere over the line's units.
template <class C>
inline bool confereUnidades(Unidades<C> linha, const CampoLido& campo)
{
    if (campo.inicio < 1 || campo.largura <= 0)
        return true;
    const bool chave = campo.chave != Chave::Nenhuma;
    if (!chave && !campo.Numerico())
        return true;
    if (linha.n < campo.inicio) {
        // Wholly past a right-trimmed line's end: a blank number, account key or nosso
        // número (the title is then found by its key); an amount, a date or a title key
        // the line does not reach is cut.
        if (chave)
            return campo.chave != Chave::Titulo;
        return campo.natureza == Natureza::Numero && campo.branco;
    }
    if (linha.n < campo.Fim())
        return false;                    // the line ends inside the field
    if (chave)
        return true;
    // Wholly inside the line (checked above).
    const C* p = linha.p + (campo.inicio - 1);
    const qsizetype n = campo.largura;
    if (campo.natureza == Natureza::Valor) {
        // Zero-filled to its width: blanks may stand on its left (a number aligned
        // right), never inside, nor on the right of digits that trimming would move
        // (5.00 read as 0.05); no control character anywhere. Zeros with blanks on their
        // right are zero wherever they stand.
        qsizetype i = 0;
        while (i < n && p[i] == ' ')
            ++i;
        if (i == n)
            return campo.branco;
        qsizetype f = n;
        while (p[f - 1] == ' ')
            --f;
        if (f < n)
            return std::all_of(p + i, p + f, [](C c) { return c == '0'; });
        return digitosEm(p + i, n - i, linha.p);
    }
    const Unidades<C> t = campoUnidades(Unidades<C>{p, n, false}, 1, static_cast<int>(n));
    if (t.isEmpty())
        return campo.branco;
    if (t.isEmpty() || !digitosEm(t.p, t.n, linha.p))
        return false;
    if (campo.natureza != Natureza::Data || std::all_of(t.p, t.p + t.n, [](C c) { return c == '0'; }))
        return true;
    switch (campo.forma) {
    case TipoCampo::Numero:
        return true;
    case TipoCampo::DataDDMMAA:
        return t.n == 6 && diaDoCalendario(expandeAno(doisDigitos(t.p + 4)), doisDigitos(t.p + 2), doisDigitos(t.p));
    // Digits alone and not all zeros here: a date when it has eight and a real day.
    case TipoCampo::DataDDMMAAAA:
        return t.n == 8 && diaDoCalendario(quatroDigitos(t.p + 4), doisDigitos(t.p + 2), doisDigitos(t.p));
    case TipoCampo::DataAAAAMMDD:
        return t.n == 8 && diaDoCalendario(quatroDigitos(t.p), doisDigitos(t.p + 4), doisDigitos(t.p + 6));
    }
    return true;
}

} // namespace

} // namespace kt::layouts::retorno
