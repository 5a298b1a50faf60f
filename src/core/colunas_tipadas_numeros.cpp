// The numbers and dates of ColunasTipadas: each column's form (integers, cents or the
// doubles; days or milliseconds), changed for every value there when a new one needs it,
// and the cell widths grown as the values do.

#include "core/colunas_tipadas.h"

#include "core/colunas_tipadas_partes.h"
#include "core/data_hora.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cmath>

namespace kt {

namespace {

constexpr double kLimiteExato = 9007199254740992.0;   // 2^53: integers a double holds exactly
constexpr qint64 kDiaBase = ColunasTipadas::kDiaBase;
constexpr qint64 kMsDia = 86400000;

} // namespace

// The cell's earlier state goes first: the copy of the last value read, then a value kept apart.
// Only then is the new value offered to the column's form. A double that poeRealTipado refuses is
// kept apart as a QVariant, so a Float column accepts every double and false means only a column
// of another kind.
bool ColunasTipadas::PoeReal(Vaga vaga, int c, double valor)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Real)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (!poeRealTipado(col, vaga, valor))
        marcaExcecao(col, vaga, c, QVariant(valor));
    return true;
}

bool ColunasTipadas::PoeDecimal(Vaga vaga, int c, qint64 n, bool centavos)
{
    // Past what the cents hold exactly, the double's own path decides.
    constexpr qint64 kLimiteCentavos = 90071992547409;   // 2^53 / 100
    // PoeReal checks the column's kind itself, so this way out before the check below still
    // refuses other columns. Inside the limit, n * 100 stays under 2^53 and needs no further test
    // below.
    if (n <= -kLimiteCentavos || n >= kLimiteCentavos)
        return PoeReal(vaga, c, centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n));
    Coluna& col = coluna(c);
    if (col.especie != Especie::Real)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    // The cells hold bit patterns of doubles here, so even a whole number goes in as the bits of
    // its double.
    if (col.modo == 2) {
        const double d = centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n);
        poeNumero(col, vaga, std::bit_cast<qint64>(d));
        return true;
    }
    // What poeRealTipado keeps for the same value: integers as they are while the column
    // holds integers, cents once it holds them or the value has any.
    if (!centavos) {
        poeNumero(col, vaga, col.modo == 0 ? n : n * 100);
        return true;
    }
    if (col.modo == 0) {
        // Whole amounts do not force the column into cents: 1200 cents go in as 12, while 1250
        // make every value there change form first.
        if (n % 100 == 0) {
            poeNumero(col, vaga, n / 100);
            return true;
        }
        mudaModo(col, 1);
        // The change to cents can end in doubles when an integer already there is too large for
        // cents, so the form is looked at again before writing.
        if (col.modo != 1) {
            poeNumero(col, vaga, std::bit_cast<qint64>(static_cast<double>(n) / 100.0));
            return true;
        }
    }
    poeNumero(col, vaga, n);
    return true;
}

bool ColunasTipadas::PoeInteiro(Vaga vaga, int c, qint64 valor)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Inteiro)
        return false;
    // The range is checked before the cell is touched, so a refused value leaves what was there, a
    // value kept apart included.
    switch (col.tipo) {
    case QMetaType::Bool:
        if (valor != 0 && valor != 1)
            return false;
        break;
    case QMetaType::SChar:
        if (valor != static_cast<qint8>(valor))
            return false;
        break;
    case QMetaType::Short:
        if (valor != static_cast<qint16>(valor))
            return false;
        break;
    case QMetaType::Int:
        if (valor != static_cast<qint32>(valor))
            return false;
        break;
    default:
        break;
    }
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    poeNumero(col, vaga, valor);
    return true;
}

bool ColunasTipadas::PoeDia(Vaga vaga, int c, QDate dia)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Data)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (!dia.isValid()) {
        marcaExcecao(col, vaga, c, QVariant(DataHoraLocal(dia)));
        return true;
    }
    // Days count from kDiaBase and may be negative: 2000-01-02 is 1, or 86400000 in a column of
    // milliseconds, and 1999-12-31 is -1.
    const qint64 dias = dia.toJulianDay() - kDiaBase;
    poeNumero(col, vaga, col.modo == 0 ? dias : dias * kMsDia);
    return true;
}

void ColunasTipadas::alarga(Coluna& col, quint8 largura)
{
    for (size_t b = 0; b < col.blocos.size(); ++b) {
        // The first block may be shorter than the others while the store has room for fewer than
        // kPorBloco slots; reading a full block there would run past its end.
        const size_t n = b == 0 ? std::min(capacidade_, kPorBloco) : kPorBloco;
        auto novo = reservaBloco<unsigned char>(n * largura);
        const unsigned char* velho = col.blocos[b].get();
        for (size_t i = 0; i < n; ++i)
            EscreveCelula(novo.get() + i * largura, largura, leCelula(velho + i * col.largura, col.largura));
        col.blocos[b] = std::move(novo);
    }
    // Set last, since the loop reads the old cells by the old width.
    col.largura = largura;
}

void ColunasTipadas::mudaModo(Coluna& col, quint8 modo)
{
    // Every value there, in the new form: cents from integers, doubles from either,
    // milliseconds from days.
    const auto paraCada = [&](auto&& f) {
        for (size_t v = 0; v < total_; ++v)
            if (bit(col.presentes, static_cast<Vaga>(v)))
                f(static_cast<Vaga>(v));
    };
    // To be asked only of a column still in integers: the values are multiplied by 100 with no
    // look at the present form. This first pass only measures, so nothing has changed if one value
    // does not fit. A 5 in a one-byte column becomes 500 and asks for two bytes.
    if (col.especie == Especie::Real && modo == 1) {
        bool cabe = true;
        quint8 largura = col.largura;
        paraCada([&](Vaga v) {
            const qint64 n = leNumero(col, v);
            if (std::fabs(static_cast<double>(n)) * 100 >= kLimiteExato)
                cabe = false;
            else
                largura = std::max(largura, LarguraDe(n * 100));
        });
        // One integer too large for exact cents, such as 10^14, sends the whole column to doubles.
        // The cells and col.modo are still those of integers, which the conversion relies on.
        if (!cabe) {
            mudaModo(col, 2);
            return;
        }
        if (largura > col.largura)
            alarga(col, largura);
        paraCada([&](Vaga v) { EscreveCelula(col.celula(v), col.largura, leNumero(col, v) * 100); });
    } else if (col.especie == Especie::Real && modo == 2) {
        const quint8 antes = col.modo;
        // A double's bits need all 8 bytes, whatever the size of the number.
        if (col.largura < 8)
            alarga(col, 8);
        paraCada([&](Vaga v) {
            const qint64 n = leNumero(col, v);
            const double d = antes == 0 ? static_cast<double>(n) : static_cast<double>(n) / 100.0;
            EscreveCelula(col.celula(v), 8, std::bit_cast<qint64>(d));
        });
    } else if (col.especie == Especie::Data && modo == 1) {
        // Milliseconds outgrow 4 bytes quickly: day 25 is already 2160000000, past the largest
        // qint32.
        if (col.largura < 8)
            alarga(col, 8);
        paraCada([&](Vaga v) { EscreveCelula(col.celula(v), 8, leNumero(col, v) * kMsDia); });
    }
    // The form changes only after every cell is converted; the values themselves stay equal, only
    // their encoding differs.
    col.modo = modo;
}

// Turns a cell's raw integer into its number, so n must have been written in the column's present
// form: 1250 is 1250.0 among integers, 12.5 among cents, and a bit pattern among doubles.
double ColunasTipadas::realDe(const Coluna& col, qint64 n) const
{
    switch (col.modo) {
    case 0: return static_cast<double>(n);
    case 1: return static_cast<double>(n) / 100.0;
    default: return std::bit_cast<double>(n);
    }
}

bool ColunasTipadas::poeRealTipado(Coluna& col, Vaga vaga, double valor)
{
    // A NaN, an infinity and -0.0 have no integer form: kept apart.
    if (!std::isfinite(valor) || (valor == 0 && std::signbit(valor)))
        return false;
    if (col.modo == 2) {
        poeNumero(col, vaga, std::bit_cast<qint64>(valor));
        return true;
    }
    // In a column of cents, a whole number whose hundredfold reaches 2^53 falls through to the
    // change to doubles at the end.
    if (std::fabs(valor) < kLimiteExato && valor == std::trunc(valor)) {
        const auto n = static_cast<qint64>(valor);
        if (col.modo == 0) {
            poeNumero(col, vaga, n);
            return true;
        }
        if (std::fabs(valor) * 100 < kLimiteExato) {
            poeNumero(col, vaga, n * 100);
            return true;
        }
    } else {
        // The product may be slightly off, so it is rounded and then proved by dividing back: 0.29
        // * 100 gives 28.999999999999996, rounds to 29, and 29 / 100.0 is 0.29 again. 0.125 does
        // not come back and needs doubles.
        const double centavos = std::nearbyint(valor * 100);
        if (std::fabs(centavos) < kLimiteExato && centavos / 100.0 == valor) {
            if (col.modo == 0)
                mudaModo(col, 1);
            if (col.modo == 1) {
                poeNumero(col, vaga, static_cast<qint64>(centavos));
                return true;
            }
        }
    }
    if (col.modo != 2)
        mudaModo(col, 2);
    poeNumero(col, vaga, std::bit_cast<qint64>(valor));
    return true;
}

QDateTime ColunasTipadas::dataDe(const Coluna& col, qint64 n) const
{
    if (col.modo == 0)
        return DataHoraLocal(QDate::fromJulianDay(n + kDiaBase));
    qint64 dias = n / kMsDia;
    qint64 ms = n % kMsDia;
    // Division truncates toward zero, so a time before the base day leaves a negative rest. For n
    // = -1 the day goes from 0 to -1 and the rest becomes 86399999: 1999-12-31 at 23:59:59.999.
    if (ms < 0) {
        ms += kMsDia;
        --dias;
    }
    return DataHoraLocal(QDate::fromJulianDay(dias + kDiaBase), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Every refusal comes before the change of form, so a value that is not kept here never turns a
// column of days into milliseconds.
bool ColunasTipadas::poeDataHora(Coluna& col, Vaga vaga, const QDateTime& valor)
{
    if (!valor.isValid() || valor.timeSpec() != Qt::LocalTime)
        return false;
    const QDate dia = valor.date();
    const QTime hora = valor.time();
    // What is read back is the same local date and time: anything else is kept apart.
    if (DataHoraLocal(dia, hora) != valor)
        return false;
    const qint64 dias = dia.toJulianDay() - kDiaBase;
    const int ms = hora.msecsSinceStartOfDay();
    // The first time other than midnight converts the whole column; later midnights are then
    // stored in milliseconds too.
    if (ms != 0 && col.modo == 0)
        mudaModo(col, 1);
    poeNumero(col, vaga, col.modo == 0 ? dias : dias * kMsDia + ms);
    return true;
}

bool ColunasTipadas::LeReal(Vaga vaga, int c, double& valor) const
{
    const Coluna& col = coluna(c);
    // Dates are numbers in their cells as well, but are refused here.
    if ((col.especie != Especie::Real && col.especie != Especie::Inteiro) || !bit(col.presentes, vaga))
        return false;
    const qint64 n = leNumero(col, vaga);
    valor = col.especie == Especie::Real ? realDe(col, n) : static_cast<double>(n);
    return true;
}

bool ColunasTipadas::LeInteiro(Vaga vaga, int c, qint64& valor) const
{
    const Coluna& col = coluna(c);
    // A Float column is refused even while it holds integers, since its cells may turn into cents
    // or bit patterns at a later write.
    if (col.especie != Especie::Inteiro || !bit(col.presentes, vaga))
        return false;
    valor = leNumero(col, vaga);
    return true;
}

} // namespace kt
