#pragma once
// Record toolkit of the bank remittance writers.
//
// A record is a Tabela: fields placed by start position (1-based) and width, exactly as
// a layout's field table gives them (their geometry and its checks are geometria.h's), each filled by one fitting rule from one source
// (a constant, a column of the current row, a working value of the call, the record's
// ordinal in the file, or a hook for what a table cannot express). The table checks, when
// it is built, that its fields are contiguous from position 1 and end at its length
// (400, 444, 240...). A variant is its base table plus the fields it changes (Altera).
//
//   const Tabela trailer(400, {
//       Literal(1, 1, "9"),
//       Brancos(2, 393),
//       NumeroDoRegistro(395, 6),
//   });
//   const Tabela detalhe = base.Altera({
//       DaColuna(275, 40, Regra::UAR, "ENDERECO_CLIENTE"),   // replaces 275-299, 300-312, 313-314
//       Calculado(66, 5, Regra::Texto, "multa", [](Linha& l) { return ...; }),
//   });
//
// A hook's value goes through its field's rule like any other; under Regra::Texto it must
// already have the field's width. Hooks read the row through Linha (Texto, Vista, Numero,
// Inteiro, Nulo); those that run on every row name their columns with Coluna constants.
// Hooks and conditions of a row's records only read: they neither move nor change the rows
// (a layout's preparation, which runs before the header, may go through them).
//
// MontaRegistro fills one record for the current row. Every field comes out with exactly
// its width; a value that does not fit its K, S or Texto field, or a number longer than
// its N field, is refused with a message naming the title and the field, so that no record
// of the wrong length is ever written and no number loses digits. A field of digits (N, Z,
// K, or an amount, date, CPF/CNPJ, CEP, agency or account by its name: see Conteudo)
// takes digits only, a nosso número too (but for a check digit the layout lets be a
// letter); a due date must be a real one. An amount is checked as a hook reads it, before
// the hook sums or cuts it; a value a hook cannot read as a number is refused naming the
// field. A control character (code below 32, or 127) or a character that Windows-1252
// cannot hold becomes one blank in a text field; a control character is refused in a field
// of digits; a record number that its field cannot hold is refused too. In the writer
// skeleton refusals are gathered (Linha::ColetaRecusas): the refused field is left blank,
// the records go on, and the writer keeps no file.
//
// Tables and hooks are built once (function-local statics) on the UI thread; none of
// this is meant for use from several threads.

#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/contexto_remessa.h"
#include "layouts/geometria.h"
#include "layouts/recusas_remessa.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

namespace kt::layouts {

// Field rules of the bank files. Trimming removes characters of code 32 or less at both
// ends; upper case changes only the letters a to z (accented letters keep their case).
enum class Regra {
    N,      // FormataCampo "N" with cutting: trimmed, zeros on the left, first w characters
    A,      // FormataCampo "A" with cutting: trimmed, blanks on the right, first w characters
    UA,     // upper case, then A
    UAR,    // upper case, then A, then RetiraAcentos over the w characters
    URA,    // upper case, then RetiraAcentos, then A
    Z,      // w zeros
    B,      // w blanks
    K,      // RetZero: the value whole, zeros on the left; a longer value stops the file
    S,      // RetSpace: the value whole, blanks on the right; a longer value stops the file
    Texto,  // the value as it is; it must have exactly w characters
};

class Linha;
// Computes a field's value (before its rule) from the current row and the call's state.
using Gancho = std::function<QString(Linha&)>;
using Condicao = std::function<bool(Linha&)>;

// What a field's value stands for, told by its name (the column, or the name a hook's
// field is given), whatever the rule that fits it; MontaRegistro checks it accordingly.
enum class Conteudo {
    Comum,         // what its rule writes: under N and K digits only, never longer than its field
                   // (refused, not cut); text under the other rules
    Titulo,        // NUMERO_TITULO: text, also where the rule fills it with zeros
    Valor,         // an amount in cents: digits only, never negative, never cut; read so by hooks too
    Data,          // DDMMYY or DDMMYYYY, a real date; empty or zeros where none is given
    Vencimento,    // the due date: a real date, never empty, not before DATA_EMISSAO
    Inscricao,     // a CPF or CNPJ: written as its digits, 11 or 14 of them
    Cep,           // digits only
    NossoNumero,   // the bank's number: digits only, but for a last check digit that the layout
                   // lets be a letter (Linha::DefineLetrasDoDigito); never cut
    Conta,         // an agency or an account: digits whatever its rule; an agreement or the
                   // company's code at the bank: digits where its rule writes digits; never cut
                   // by its rule, or the bank reads another account
    Codigo,        // a check digit: letters kept (digit "X" or "P"), a control character refused;
                   // never cut by its rule
    Alfanumerico,  // a code of letters and digits whatever its rule (a species "DM", a PIX
                   // location): letters kept, a control character refused, cut as its rule cuts
    Sequencia,     // the remittance's number, a line's or the lines' count (NUMERO_REMESSA,
                   // SEQUENCIAL_LINHA, TOTAL_LINHAS): digits, never cut, or the bank reads another
};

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

// The kind of content a rule writes: N, Z and K write digits, the others text.
Natureza NaturezaDaRegra(Regra regra);

Conteudo ConteudoDoNome(QStringView nome);
// Whether a value of this content is refused, not cut, when it is longer than its field.
bool NaoSeCorta(Conteudo conteudo);
// For a hook that fits a value it must not cut (a nosso número, an account) itself: the value cut to
// largura characters when only blanks or control characters lie past them; a longer one
// stops the file with the message of the field the hook fills, as a value too long for
// its rule does.
QString SemCorte(QString valor, int largura);

// A field of a record: its geometry (nome: the column, working value or description), its
// rule and its source.
struct Campo : Trecho {
    enum class Fonte { Nada, Constante, Coluna, Valor, Calculo, NumeroRegistro };

    Regra regra = Regra::B;
    Conteudo conteudo = Conteudo::Comum;
    Fonte fonte = Fonte::Nada;
    QString texto;     // the constant
    Gancho calculo;
    Coluna coluna;     // the column of a Fonte::Coluna field
    int valor = -1;    // the working value's slot of a Fonte::Valor field
};

// Field builders, in the order of a layout table's columns: from, width, rule, content.
Campo Literal(int inicio, int largura, const QString& texto);   // exact text of that width
Campo Brancos(int inicio, int largura);                          // B
Campo Zeros(int inicio, int largura);                            // Z
Campo Fixo(int inicio, int largura, Regra regra, const QString& valor);   // a constant under a rule
Campo DaColuna(int inicio, int largura, Regra regra, const QString& coluna);
Campo DoValor(int inicio, int largura, Regra regra, const QString& nome);  // Linha::Valor
Campo Calculado(int inicio, int largura, Regra regra, const QString& nome, Gancho calculo);
// The record's ordinal in the file (1 for the first record written).
Campo NumeroDoRegistro(int inicio, int largura, Regra regra = Regra::N);

class Tabela {
public:
    Tabela() = default;
    // Raises Erro when the fields leave a gap, overlap, or do not end at tamanho.
    Tabela(int tamanho, std::vector<Campo> campos);

    // Each change replaces every field of this table that its positions touch; the
    // result is checked like a new table (a change must cover whole fields).
    Tabela Altera(std::vector<Campo> mudancas) const;
    // The same, for a variant of another length (a layout whose CNAB 444 form moves the
    // sequence number to the end of a 444-character record); a shorter variant drops the
    // fields that start past its end.
    Tabela Altera(int tamanho, std::vector<Campo> mudancas) const;
    // Fields appended after the last position (the NF-e key of the CNAB 444 detail).
    Tabela Estende(std::vector<Campo> campos) const;

    int Tamanho() const { return tamanho_; }
    const std::vector<Campo>& Campos() const { return campos_; }
    // The record type: the literal at position 1 ("0", "1", "7"...), at position 8 in a
    // CNAB 240 record, or empty.
    QString Tipo() const;

private:
    void planeja();

    // How MontaRegistro may write a field's usual value without the general path: a
    // column's digits (Digitos; SoDigitos where nothing but their number is asked of them,
    // no date, no CPF/CNPJ) or a working value's (DigitosDoValor) with zeros before them, a
    // column's rule over a text Windows-1252 holds (Texto). Anything else goes the general
    // way.
    enum class Atalho : unsigned char { Nenhum, Digitos, SoDigitos, DigitosDoValor, Texto };
    static Atalho atalhoDe(const Campo& c);

    int tamanho_ = 0;
    std::vector<Campo> campos_;
    std::vector<Campo> plano_;        // the same fields, runs of constant ones joined into one
    std::vector<Atalho> atalhos_;     // of each field of plano_

    friend void MontaRegistro(const Tabela&, Linha&, QString&);
};

// The text a text column keeps on the current row, read where the row keeps it; null when
// the value is not kept as text (a null, another type), as Field::TextoGuardado.
const QString* TextoDaColuna(const kt::Field& campo);

// The text without the characters of code 32 or less at both ends (what the rules trim).
inline QStringView Aparado(QStringView texto) { return SemControlesNasPontas(texto); }

// Appends valor fitted by the rule; false when the value does not fit (K, S or Texto).
bool AplicaRegra(QString& destino, Regra regra, QStringView valor, int largura);
// The value fitted by the rule; raises Erro when it does not fit.
QString Formata(Regra regra, const QString& valor, int largura);

// What the copy of a text into a row's room (Linha) found of its characters.
struct FeitioDoTexto {
    bool soAnsi = false;     // every one is a character Windows-1252 holds
    bool soDigitos = false;  // every one is a digit 0-9 (nothing to trim either)
};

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

private:
    friend void MontaRegistro(const Tabela&, Linha&, QString&);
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

public:
    // The row's DATA_EMISSAO column, or null when the rows have none.
    kt::Field* Emissao();
};

// A record number taken from a row's column (SEQUENCIAL_LINHA) into largura positions: the
// number's last digits when only zeros lie before them; a number the positions cannot hold
// is refused as a record number past its field is, instead of wrapping.
QString NumeroNoCampo(Linha& linha, const QString& numero, int largura);

// How a gathered refusal leaves the field (or the hook, the condition) it stopped: the
// record toolkit and the writer skeleton catch it and go on. Anything else that catches it
// takes it for the silent abort.
class CampoRecusado : public EAbort {};

// Builds the record of the table for the current row into registro. A value that does
// not fit its field, a control character in a field of digits or a record number past
// its field is refused (Linha::Recusa): gathered, the field left blank, or shown and the
// silent abort.
void MontaRegistro(const Tabela& tabela, Linha& linha, QString& registro);

} // namespace kt::layouts
