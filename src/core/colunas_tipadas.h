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

private:
    enum class Especie : quint8 { Inteiro, Real, Data, Texto, Variante };
    struct Coluna;
    // A block of memory of the store: from the heap, or from the regions of a store of
    // many rows (grandes_), which it goes back to.
    struct Devolucao {
        Devolucao() noexcept : regioes(nullptr), bytes(0) {}
        Devolucao(RegioesGrandes* r, size_t b) noexcept : regioes(r), bytes(b) {}
        void operator()(void* p) const;
        RegioesGrandes* regioes;
        size_t bytes;
    };
    template <class T>
    using Bloco = std::unique_ptr<T[], Devolucao>;
    // A zero-filled block of `n` values: from the regions when the store holds more rows
    // than one block (`grande`) and the block is of a size they carve, else from the heap.
    template <class T>
    Bloco<T> reservaBloco(size_t n, bool grande);
    struct BlocoTexto {
        Bloco<quint32> palavras;
        quint32 capacidade = 0;   // words
        quint32 usadas = 0;
        quint32 vivas = 0;        // words of entries still referenced
    };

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

    // Declared first, so that it goes last: the blocks of the columns and texts go back to it.
    RegioesGrandes grandes_;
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

} // namespace kt
