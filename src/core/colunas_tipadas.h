#pragma once
// The values of a dataset's rows, one typed column per field: no QVariant per value.
//
// A row is a slot (Vaga) of every column. Each kind of column keeps its values in its own
// form, in blocks of slots:
//   - integers (Boolean, Int8...Int64, Bcd) in 1, 2, 4 or 8 bytes, the column widened the
//     first time a value needs it;
//   - Float as an integer when every value so far is one, as cents when every value has
//     two decimals at most, else as the double itself (the column changes form once, the
//     values keep theirs exactly);
//   - DateTime (local time) as days while every value is a midnight, else as days and
//     milliseconds;
//   - texts as 4 bytes a value: up to three Latin-1 characters in those bytes, a longer
//     text once in the store's text blocks (one byte a character when it is Latin-1),
//     shared by the rows that hold the same text (a copy of a row, or a text that a
//     recent row of the column holds already); a text may also be kept as a key that a
//     TextoPorChave turns into the text when it is read;
//   - anything else (Unknown, Blob) as a QVariant.
// A value that a column does not keep in its form (a null of a type, a text in a number
// column, a time that is not local) is kept apart as the QVariant it is: what is read is
// always what was written.
//
// Reading a value gives a QVariant built from the column (Valor), or a reference to a
// copy the column keeps of the last value read (Ref: valid until that cell is written,
// its slot freed or another slot's value of the same column is read). Typed reads and
// writes skip the QVariant.
//
// Not thread-safe, as the dataset itself.

#include "core/regioes_grandes.h"
#include "core/tipos_campo.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kt {

// A text kept in a row as a short key and turned into its text only when it is read:
// the rows keep the key, the source its texts. A source outlives the rows that use it.
class TextoPorChave {
public:
    virtual ~TextoPorChave() = default;
    virtual QString Texto(QByteArrayView chave) const = 0;
};

class ColunasTipadas {
public:
    using Vaga = quint32;
    static constexpr Vaga kNenhuma = 0xFFFFFFFFu;

    ColunasTipadas();
    ~ColunasTipadas();
    ColunasTipadas(const ColunasTipadas&) = delete;
    ColunasTipadas& operator=(const ColunasTipadas&) = delete;

    // Structure: a column appended holds nulls in every slot; Limpa drops every column
    // and every slot.
    void AcrescentaColuna(FieldType tipo);
    void Limpa();
    int Colunas() const { return static_cast<int>(colunas_.size()); }

    // Slots. A new slot holds nulls; a copy shares the texts of its origin.
    Vaga Nova();
    Vaga Copia(Vaga origem);
    // The same for these columns only: the others of the new slot hold nulls.
    Vaga Copia(Vaga origem, const std::vector<int>& colunas);
    void Libera(Vaga vaga);
    // Every slot freed and the memory of the values given back.
    void LiberaTodas();
    // Room for this many slots, made at once.
    void Reserva(size_t vagas);
    size_t VagasEmUso() const { return total_ - livres_.size(); }
    // Bytes the columns and the texts hold.
    size_t Bytes() const;

    // Cells.
    bool Nulo(Vaga vaga, int coluna) const;
    QVariant Valor(Vaga vaga, int coluna) const;
    const QVariant& Ref(Vaga vaga, int coluna) const;
    // Any value: kept in the column's form when it is of the column's type, apart
    // otherwise; an invalid QVariant is a null.
    void Poe(Vaga vaga, int coluna, const QVariant& valor);
    void Anula(Vaga vaga, int coluna);

    // Typed writes, for a column of that kind (false, nothing written, for another).
    bool PoeReal(Vaga vaga, int coluna, double valor);       // Float
    // The same as PoeReal of n (centavos false) or of n / 100 (true), from the integer.
    bool PoeDecimal(Vaga vaga, int coluna, qint64 n, bool centavos);
    bool PoeInteiro(Vaga vaga, int coluna, qint64 valor);    // integer columns, within their type's range
    bool PoeTexto(Vaga vaga, int coluna, QStringView texto); // String, Memo (a null view: a null QString)
    bool PoeLatin1(Vaga vaga, int coluna, QLatin1StringView texto);
    bool PoeDia(Vaga vaga, int coluna, QDate dia);           // DateTime: the day at midnight, local time
    bool PoePorChave(Vaga vaga, int coluna, const TextoPorChave& fonte, QByteArrayView chave);
    // The common cases of PoeDecimal, PoeReal and PoeDia, inline: the value goes to its
    // cell when the column is of its kind, holds it in its present form and width and keeps
    // nothing of it apart; false (nothing written) otherwise, and the full routine decides.
    bool PoeDecimalDireto(Vaga vaga, int coluna, qint64 n, bool centavos);
    bool PoeRealDireto(Vaga vaga, int coluna, double valor);
    bool PoeDiaDireto(Vaga vaga, int coluna, QDate dia);
    // LeReal, inline.
    bool LeRealDireto(Vaga vaga, int coluna, double& valor) const;
    // The value of one cell put in another of the same slot (null included), kept as it
    // is when both columns are of one kind.
    void CopiaCelula(Vaga vaga, int de, int para);
    // The value of a column in one slot put in the same column of another (null included),
    // as it is kept.
    void CopiaCelulaEntre(Vaga de, Vaga para, int coluna);

    // Typed reads: false when the cell is null, kept apart or of another kind.
    bool LeReal(Vaga vaga, int coluna, double& valor) const;     // numbers of any kind
    bool LeInteiro(Vaga vaga, int coluna, qint64& valor) const;  // integer columns
    bool LeTexto(Vaga vaga, int coluna, QString& texto) const;   // text columns
    // The characters where the store keeps them (valid until the next write of the
    // store); false for a text kept as a key.
    bool LeVista(Vaga vaga, int coluna, QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const;

    // Slots of a block of a column.
    static constexpr int kBitsBloco = 12;
    static constexpr size_t kPorBloco = size_t{1} << kBitsBloco;
    // The Julian day the date cells count from (2000-01-01).
    static constexpr qint64 kDiaBase = 2451545;

private:
    enum class Especie : quint8 { Inteiro, Real, Data, Texto, Variante };
    // A block of memory of the store: from the heap, or from the regions the row stores
    // share (regioes_grandes.h), which it goes back to.
    struct Devolucao {
        Devolucao() noexcept = default;
        Devolucao(size_t b, bool r) noexcept : bytes(b), daRegiao(r) {}
        void operator()(void* p) const;
        size_t bytes = 0;
        bool daRegiao = false;
    };
    template <class T>
    using Bloco = std::unique_ptr<T[], Devolucao>;
    // A zero-filled block of `n` values: from the regions when it is of a size they carve,
    // else from the heap.
    template <class T>
    static Bloco<T> reservaBloco(size_t n);
    struct BlocoTexto {
        Bloco<quint32> palavras;
        quint32 capacidade = 0;   // words
        quint32 usadas = 0;
        quint32 vivas = 0;        // words of entries still referenced
    };

    // A bit a slot, in the regions once it grows past a few thousand slots (regrown as the
    // store grows, without faulting its pages in again at every import).
    using Bits = std::vector<quint64, AlocadorGrande<quint64>>;

    // The cells of a column: blocks of kPorBloco slots, each value in `largura` bytes
    // (numbers and dates) or a text's reference (texts), a QVariant for the other kinds.
    struct Coluna {
        Especie especie = Especie::Variante;
        int tipo = QMetaType::UnknownType;   // the type its values are kept as
        quint8 largura = 1;
        // Real: 0 integers, 1 cents, 2 the doubles; Data: 0 days, 1 milliseconds.
        quint8 modo = 0;
        std::vector<Bloco<unsigned char>> blocos;
        std::vector<std::unique_ptr<QVariant[]>> variantes;
        Bits presentes;                   // numbers: a value is there
        Bits excecoes;                    // a value kept apart; empty until the first
        size_t comExcecao = 0;
        std::array<quint32, 64> recentes{};   // texts stored lately, by their hash
        mutable QVariant lido;
        mutable Vaga vagaLida = kNenhuma;

        bool numerica() const { return especie == Especie::Inteiro || especie == Especie::Real || especie == Especie::Data; }
        unsigned char* celula(Vaga v) const
        {
            return blocos[v >> kBitsBloco].get() + static_cast<size_t>(v & (kPorBloco - 1)) * largura;
        }
        QVariant& variante(Vaga v) const { return variantes[v >> kBitsBloco][v & (kPorBloco - 1)]; }
    };

    // A number's cell width, and its write in a cell of a column's width.
    static quint8 LarguraDe(qint64 n)
    {
        if (n == static_cast<qint8>(n))
            return 1;
        if (n == static_cast<qint16>(n))
            return 2;
        if (n == static_cast<qint32>(n))
            return 4;
        return 8;
    }
    static void EscreveCelula(unsigned char* p, quint8 largura, qint64 n)
    {
        switch (largura) {
        case 1: *p = static_cast<unsigned char>(static_cast<qint8>(n)); break;
        case 2: { const auto v = static_cast<qint16>(n); std::memcpy(p, &v, 2); break; }
        case 4: { const auto v = static_cast<qint32>(n); std::memcpy(p, &v, 4); break; }
        default: std::memcpy(p, &n, 8); break;
        }
    }
    static void Liga(Bits& bits, quint32 v) { bits[v >> 6] |= quint64{1} << (v & 63); }
    // A number put in its cell when the column takes it as it is: its form and width
    // hold it, nothing of the column is kept apart; false (nothing written) otherwise.
    bool poeNumeroDireto(Coluna& col, Vaga vaga, qint64 n)
    {
        if (col.comExcecao != 0 || LarguraDe(n) > col.largura)
            return false;
        if (col.vagaLida == vaga) [[unlikely]]
            esqueceLido(col);
        EscreveCelula(col.celula(vaga), col.largura, n);
        Liga(col.presentes, vaga);
        return true;
    }
    [[gnu::noinline, gnu::cold]] static void esqueceLido(const Coluna& col);

    Coluna& coluna(int c) const { return *colunas_[static_cast<size_t>(c)]; }
    void cresce(size_t vagas);
    void limpaCelula(Coluna& col, Vaga vaga, int c);
    void esquece(Coluna& col, Vaga vaga) const;
    void copiaParaNova(Coluna& col, int c, Vaga origem, Vaga destino);

    // Numbers.
    qint64 leNumero(const Coluna& col, Vaga vaga) const;
    void poeNumero(Coluna& col, Vaga vaga, qint64 n);
    void alarga(Coluna& col, quint8 largura);
    void mudaModo(Coluna& col, quint8 modo);
    bool poeRealTipado(Coluna& col, Vaga vaga, double valor);
    double realDe(const Coluna& col, qint64 n) const;
    QDateTime dataDe(const Coluna& col, qint64 n) const;
    bool poeDataHora(Coluna& col, Vaga vaga, const QDateTime& valor);

    // Texts.
    quint32& refDe(const Coluna& col, Vaga vaga) const;
    void poeRef(Coluna& col, Vaga vaga, quint32 ref);
    quint32 guardaTexto(Coluna& col, QByteArrayView bytes, bool utf16, const TextoPorChave* fonte);
    quint32* entrada(quint32 ref) const;
    void retem(quint32 ref);
    void solta(quint32 ref);
    QString textoDe(quint32 ref) const;
    void esqueceRecentes();

    // Values kept apart.
    bool excecao(const Coluna& col, Vaga vaga) const;
    void marcaExcecao(Coluna& col, Vaga vaga, int c, const QVariant& valor);
    void tiraExcecao(Coluna& col, Vaga vaga, int c);
    static quint64 chaveExcecao(Vaga vaga, int c) { return (static_cast<quint64>(vaga) << 20) | static_cast<quint64>(c); }

    std::vector<std::unique_ptr<Coluna>> colunas_;
    size_t total_ = 0;          // slots handed out at some time (the free ones among them)
    size_t capacidade_ = 0;     // slots the columns have room for
    std::vector<Vaga> livres_;
    std::vector<BlocoTexto> blocosTexto_;
    std::vector<quint32> blocosTextoLivres_;
    quint32 blocoAtual_ = 0xFFFFFFFFu;
    std::vector<const TextoPorChave*> fontes_;
    std::unordered_map<quint64, QVariant> excecoes_;
    std::vector<char> rascunho_;
};

inline bool ColunasTipadas::PoeDecimalDireto(Vaga vaga, int c, qint64 n, bool centavos)
{
    constexpr qint64 kLimiteCentavos = 90071992547409;   // 2^53 / 100, as PoeDecimal
    Coluna& col = coluna(c);
    if (col.especie != Especie::Real || n <= -kLimiteCentavos || n >= kLimiteCentavos)
        return false;
    switch (col.modo) {
    case 0:
        if (!centavos)
            return poeNumeroDireto(col, vaga, n);
        return n % 100 == 0 && poeNumeroDireto(col, vaga, n / 100);
    case 1:
        return poeNumeroDireto(col, vaga, centavos ? n : n * 100);
    default:
        return poeNumeroDireto(col, vaga, std::bit_cast<qint64>(centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n)));
    }
}

inline bool ColunasTipadas::PoeRealDireto(Vaga vaga, int c, double valor)
{
    constexpr double kLimiteExato = 9007199254740992.0;   // 2^53
    Coluna& col = coluna(c);
    // A NaN, an infinity, -0.0 and a value with decimals go the full way.
    if (col.especie != Especie::Real || !(valor > -kLimiteExato && valor < kLimiteExato) || (valor == 0 && std::signbit(valor)))
        return false;
    if (col.modo == 2)
        return poeNumeroDireto(col, vaga, std::bit_cast<qint64>(valor));
    const auto n = static_cast<qint64>(valor);
    if (static_cast<double>(n) != valor) {
        // Cents, in a column that keeps cents: as poeRealTipado keeps them.
        if (col.modo != 1)
            return false;
        const double centavos = std::nearbyint(valor * 100);
        return std::fabs(centavos) < kLimiteExato && centavos / 100.0 == valor
               && poeNumeroDireto(col, vaga, static_cast<qint64>(centavos));
    }
    if (col.modo == 0)
        return poeNumeroDireto(col, vaga, n);
    return valor * 100 > -kLimiteExato && valor * 100 < kLimiteExato && poeNumeroDireto(col, vaga, n * 100);
}

inline bool ColunasTipadas::LeRealDireto(Vaga vaga, int c, double& valor) const
{
    const Coluna& col = coluna(c);
    if ((col.especie != Especie::Real && col.especie != Especie::Inteiro) || !((col.presentes[vaga >> 6] >> (vaga & 63)) & 1u))
        return false;
    qint64 n;
    switch (col.largura) {
    case 1: n = static_cast<qint8>(*col.celula(vaga)); break;
    case 2: { qint16 v; std::memcpy(&v, col.celula(vaga), 2); n = v; break; }
    case 4: { qint32 v; std::memcpy(&v, col.celula(vaga), 4); n = v; break; }
    default: std::memcpy(&n, col.celula(vaga), 8); break;
    }
    if (col.especie == Especie::Inteiro || col.modo == 0)
        valor = static_cast<double>(n);
    else if (col.modo == 1)
        valor = static_cast<double>(n) / 100.0;
    else
        valor = std::bit_cast<double>(n);
    return true;
}

inline bool ColunasTipadas::PoeDiaDireto(Vaga vaga, int c, QDate dia)
{
    constexpr qint64 kMsDia = 86400000;
    Coluna& col = coluna(c);
    if (col.especie != Especie::Data || !dia.isValid())
        return false;
    const qint64 dias = dia.toJulianDay() - kDiaBase;
    return poeNumeroDireto(col, vaga, col.modo == 0 ? dias : dias * kMsDia);
}

} // namespace kt
