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

inline int expandeAno(int aa)
{
    const int base = (anoDaLeitura ? anoDaLeitura : Relogio::atual().agora().date().year()) - 50;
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

// The days the date conversions give, as QDate (invalid where they give null).
inline QDate diaValido(int ano, int mes, int dia)
{
    const QDate d(ano, mes, dia);
    return d.isValid() ? d : QDate();
}

inline QDate diaDaVista(QStringView texto)
{
    const QStringView v = SemControlesNasPontas(texto);
    if (v.size() < 6 || seisZeros(v))
        return QDate();
    if (!digitosEm(v.utf16(), 6))
        return QDate();
    return diaValido(expandeAno(doisDigitos(v, 4)), doisDigitos(v, 2), doisDigitos(v, 0));
}

} // namespace

} // namespace kt::layouts::retorno
