#pragma once
// The row cache of the record toolkit (registro.h): the current row of the rows being
// written, each column read once a row into a room of its own, the working values of the
// call, and the refusals of its fields. Hooks and conditions read the row through Linha;
// MontaRegistro reads it through AcessoDaMontagem, the one class that sees its cells.

#include "core/erros.h"
#include "layouts/contexto_remessa.h"
#include "layouts/recusas_remessa.h"
#include "layouts/regras_registro.h"
#include "layouts/texto_registro.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kt::layouts {

struct Campo;
class Tabela;

// A column name with its slot in the row cache, resolved once. Hooks that run on every
// row keep theirs in constants (`const Coluna kValor("VALOR");`); a plain name converts
// too, at the cost of a lookup per call.
class Coluna {
public:
    Coluna() = default;
    Coluna(const QString& nome);
    Coluna(const char* nome) : Coluna(QString::fromLatin1(nome)) {}
    const QString& Nome() const { return nome_; }
    int Slot() const { return slot_; }
    // What its values stand for, by its name (ConteudoDoNome).
    Conteudo ConteudoDaColuna() const { return conteudo_; }

private:
    QString nome_;
    int slot_ = -1;
    Conteudo conteudo_ = Conteudo::Comum;
};

// Every column name a Coluna has been made of so far, in the order first named: each
// writer's tables name theirs when they are built, its hooks when they first run.
QStringList ColunasNomeadas();

// The text a text column keeps on the current row, read where the row keeps it; null when
// the value is not kept as text (a null, another type), as Field::TextoGuardado.
const QString* TextoDaColuna(const kt::Field& campo);

// The current row of the rows being written and the state of one call: what hooks and
// conditions read. Columns are read by name from the current row.
class Linha {
public:
    Linha(TContextoRemessa& form, kt::DataSet& linhas);

    TContextoRemessa& Form() const { return form_; }
    kt::DataSet& Linhas() const { return linhas_; }

    // The column's field on the current row; a missing column raises the dataset's error.
    kt::Field& Dado(const Coluna& coluna);
    QString Texto(const Coluna& coluna);
    // The same text without a copy, where the row keeps it (a value not kept as text is
    // kept here, one per column): valid until the row changes or the column is read again.
    QStringView Vista(const Coluna& coluna)
    {
        // A text the row's records took already is at hand.
        if (const Celula* c = jaLida(coluna); c && c->naSala && c->carregada == leitura_)
            return c->sala;
        return vista(coluna);
    }
    // A text column that is empty or not a number raises ErroConversao; a null numeric
    // column reads 0.
    double Numero(const Coluna& coluna)
    {
        if (const Celula* c = jaLida(coluna); c && !c->texto && c->numeroLido == leitura_)
            return c->numero;
        return numero(coluna);
    }
    int Inteiro(const Coluna& coluna);
    bool Nulo(const Coluna& coluna) { return Dado(coluna).IsNull(); }

    // Working values of the call, kept until the writer returns (empty when not set).
    const QString& Valor(const QString& nome) const { return ValorNoSlot(SlotValor(nome)); }
    void DefineValor(const QString& nome, const QString& valor);
    // The slot of a working value's name (DoValor fields keep theirs).
    static int SlotValor(const QString& nome);
    const QString& ValorNoSlot(int slot) const;

    // The row's LAYOUT_REMESSA read as an integer (2 is "CNAB 444"), read once per row.
    int LayoutDaLinha();

    // Ordinal in the file of the record being built: 1 for the first one.
    int NumeroRegistro() const { return escritos_ + 1; }
    // The last record written (without its line end).
    const QString& RegistroAnterior() const { return anterior_; }

    // How messages name the row's title: its NUMERO_TITULO, else its key.
    QString IdentificaTitulo();

    // For the writer skeleton: whether the record being built belongs to a row, and the
    // record just written (taken over; registro gets a buffer to reuse).
    void DefineEmLinha(bool emLinha)
    {
        emLinha_ = emLinha;
        layoutLido_ = false;
        naLinhaValida_ = false;
        ++leitura_;
        recusadosNaLinha_.clear();
        tabelasDaLinha_.clear();
    }
    bool EmLinha() const { return emLinha_; }
    void Escrito(QString& registro);
    // From here until the next DefineEmLinha, each column is taken from the current row once,
    // on its first read (a text into a room of its own, reused row after row), and read
    // there after: the rows must not change while the row's records are built (hooks and
    // conditions only read them). A column the row's records never read costs nothing.
    void Antecipa() { naLinhaValida_ = true; }

    // ---- refusals
    // Whether refusals are gathered (the writer skeleton does so: each refused field is
    // left blank, the records go on, and the writer ends with all of them) or shown at once
    // in the message box, ending with the silent abort (a record built on its own).
    void ColetaRecusas(bool coleta) { coleta_ = coleta; }
    bool Coleta() const { return coleta_; }
    const std::vector<RecusaRemessa>& Recusas() const { return recusas_; }
    // Refuses the field being built (a hook's own rule), naming it, its positions and the
    // title (or its record): gathered, or shown at once (ColetaRecusas).
    [[noreturn]] void RecusaCampo(const QString& problema, const QString& motivoBanco = QString());
    // Refuses whatever RecusaRemessa says, the same way; its title or record is filled in
    // when empty.
    [[noreturn]] void Recusa(RecusaRemessa recusa);
    // Adds a refusal and goes on (the checks of a title by meaning, which gather only); a
    // second one of the same field for the same title (or record) is left out.
    void AnotaRecusa(RecusaRemessa recusa);
    // Whether the current row has a refusal of that column or field already; of any.
    bool RecusadoNaLinha(const QString& campo) const;
    bool TemRecusaNaLinha() const { return !recusadosNaLinha_.empty(); }

    // What the current row's records read, for the checks of the title by meaning: whether
    // the column was read while they were built, and the field that writes it as it is, or
    // else the one that read it first (null when a condition or a preparation read it): a
    // hook that reads the column for something else (a code saying whether there is a
    // discount) is not where its value goes.
    bool LidaNaLinha(const Coluna& coluna) const
    {
        const auto slot = static_cast<size_t>(coluna.Slot());
        return slot < celulas_.size() && celulas_[slot].lida == leitura_;
    }
    const Campo* CampoQueLeu(const Coluna& coluna) const;
    // The field being built (MontaRegistro), null between fields.
    const Campo* CampoAtual() const { return campoAtual_; }

    // The letters the last character of a nosso número may be (a check digit "P" or "X"),
    // in this layout; none by default.
    void DefineLetrasDoDigito(const QString& letras) { letrasDoDigito_ = letras; }
    const QString& LetrasDoDigito() const { return letrasDoDigito_; }
    // The bank's return motives, which the refusals quote; none by default.
    void DefineMotivos(const MotivosBanco* motivos) { motivos_ = motivos; }
    const MotivosBanco* Motivos() const { return motivos_; }
    // The motive of the bank for a check, as a refusal quotes it; empty without one.
    QString MotivoDoBanco(Conferencia conferencia) const;

    // The row's DATA_EMISSAO column, or null when the rows have none.
    kt::Field* Emissao();

private:
    friend class AcessoDaMontagem;

    // What the current row's records know of one column (by its slot): its field, the value
    // taken from the row and whether the row's records read it.
    struct Celula {
        kt::Field* campo = nullptr;   // resolved on the column's first read
        bool texto = false;           // a text field (String, Memo)
        unsigned carregada = 0;       // the mark of the row its text was taken from (Antecipa)
        unsigned lida = 0;            // the mark of the row that last read it
        const Campo* lidaPor = nullptr;   // the field that read it first on that row
        // A text column's value: the row's text copied into sala, the same room row after row
        // (naSala; feitio: what the copy found of its characters), or the store's own value.
        bool naSala = false;
        FeitioDoTexto feitio;
        QString sala;
        const QVariant* variante = nullptr;
        QString vista;                // Vista's text of a value not kept as text
        double numero = 0;            // a number column's value, read on the row of numeroLido
        unsigned numeroLido = 0;
    };
    // The column's cell with its field, its text taken from the current row and its read
    // marked (an amount checked on its first read). Valid until another column is read.
    Celula& celula(const Coluna& coluna);
    Celula& resolve(const Coluna& coluna);
    // The column's cell when the current row read it already, after Antecipa; null otherwise.
    const Celula* jaLida(const Coluna& coluna) const
    {
        const auto slot = static_cast<size_t>(coluna.Slot());
        if (!naLinhaValida_ || slot >= celulas_.size() || celulas_[slot].lida != leitura_)
            return nullptr;
        return &celulas_[slot];
    }
    QStringView vista(const Coluna& coluna);
    double numero(const Coluna& coluna);
    void carrega(Celula& c);
    // Marks the column read on the current row; on its first read there an amount is
    // checked before any hook combines or cuts it.
    void lida(const Coluna& coluna, Celula& c);
    void confereValorLido(const Coluna& coluna, const Celula& c);
    // The cell's text as a text rule reads it: in the room, in the store's value, or as the
    // field converts it (into copia).
    QStringView textoDaCelula(const Celula& c, QString& copia) const;
    // A field's text on the current row as AsString gives it, read where the row keeps it
    // (valid until the next call), without marking it read.
    QStringView textoDaEmissao(const kt::Field& f);
    // Fills in the title or record a refusal names and the field being built.
    void completa(RecusaRemessa& r);

    bool coleta_ = false;
    std::vector<RecusaRemessa> recusas_;
    std::vector<QString> recusadosNaLinha_;   // fields refused on the current row
    std::vector<QString> recusadosFora_;      // "tipo campo" refused in the records of the file
    std::vector<const Tabela*> tabelasDaLinha_;   // the records built for the current row
    unsigned leitura_ = 1;                    // the rows' count so far: a read's mark
    const Campo* campoAtual_ = nullptr;
    const Tabela* tabelaAtual_ = nullptr;
    QString letrasDoDigito_;
    const MotivosBanco* motivos_ = nullptr;

    TContextoRemessa& form_;
    kt::DataSet& linhas_;
    // By slot. A vector: a column first read in the middle of a row may move the cells, but
    // not the texts of their rooms, which the row's views point into.
    std::vector<Celula> celulas_;
    bool naLinhaValida_ = false;
    std::vector<QString> valores_;
    QString anterior_;
    int escritos_ = 0;
    bool emLinha_ = false;
    bool layoutLido_ = false;
    int layout_ = 0;
    bool emissaoProcurada_ = false;
    kt::Field* emissao_ = nullptr;   // DATA_EMISSAO, where the rows have it
    QString textoEmissao_;           // its text on the current row, read without a copy
};

// Every read of a column goes through these, MontaRegistro's on every field: inline.
[[gnu::always_inline]] inline Linha::Celula& Linha::celula(const Coluna& coluna)
{
    const auto slot = static_cast<size_t>(coluna.Slot());
    Celula& c = slot < celulas_.size() && celulas_[slot].campo ? celulas_[slot] : resolve(coluna);
    // Before Antecipa a text is read where the store's value holds it, on every read.
    if (c.texto && (c.carregada != leitura_ || !naLinhaValida_))
        carrega(c);
    if (c.lida != leitura_)
        lida(coluna, c);
    return c;
}

inline void Linha::lida(const Coluna& coluna, Celula& c)
{
    c.lida = leitura_;
    c.lidaPor = campoAtual_;
    // An amount of a title is checked as it is read, before a hook sums, subtracts or cuts
    // it: a sign or a letter would otherwise be lost in the result.
    if (emLinha_ && coluna.ConteudoDaColuna() == Conteudo::Valor)
        confereValorLido(coluna, c);
}

// A record number taken from a row's column (SEQUENCIAL_LINHA) into largura positions: the
// number's last digits when only zeros lie before them; a number the positions cannot hold
// is refused as a record number past its field is, instead of wrapping.
QString NumeroNoCampo(Linha& linha, const QString& numero, int largura);

// How a gathered refusal leaves the field (or the hook, the condition) it stopped: the
// record toolkit and the writer skeleton catch it and go on. Anything else that catches it
// takes it for the silent abort.
class CampoRecusado : public EAbort {};

} // namespace kt::layouts
