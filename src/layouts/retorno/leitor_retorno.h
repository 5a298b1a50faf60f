#pragma once
// The frame every bank return reader follows, and its field conversions.
//
// A reader describes its layout once (LeitorRetorno: the bank codes of its lookups, its
// two messages, the layout items it reads, the header value it keeps, its detail records
// as tables of steps, the settlement rule) and its entry routine hands it to
// LeRetorno:
//
//   void ImportaRetornoCobrancaBradesco(TContextoRetorno*& form)
//   {
//       kt::layouts::retorno::LeRetorno(*form, LeitorBradesco());
//   }
//
// LeRetorno, in this order: the file name check (NomeArquivoPadraoBanco; refused: the
// name message as alerta and the silent abort, nothing read); the line count for the
// progress bar; the layout check (item 0 shows the layout message, the items the reader
// reads go on, any other reads nothing; both return normally); the check before the
// loop when the reader has one; then, line by line: one progress step and the line's
// start said to the context (LinhaEmLeitura, before any lookup of the line); a header line
// ("02" in positions 1-2) keeps its header value; a line that one of the detail records
// recognises appends a row (or edits the current one), runs the record's steps in
// order, sets the flags, posts the row and runs the record's after-post hook. Any
// exception inside one line, the silent abort included, cancels that line's row and
// the loop goes on: rows posted before stay stored. Every detail line that gave no row
// is noted, with why, in the context's linhasNaoLidas (the import gives each its error
// row and counts them).
//
// A detail record is a list of steps: reads of a field into a column or into a working
// value (1-based position and length, as the layout tables give them), the lookups of
// the detail form in the order the reader calls them, and steps of the reader's own
// (PassoProprio) for what a table cannot express:
//
//   RegistroDetalhe detalhe{DetalheTipo("1"), {
//       Nulo("CODIGO_EMPRESA_BANCO"),
//       Texto(38, 25, "SEU_NUMERO"),
//       LeChaveTitulo(48, 15),
//       Texto(71, 11, "NOSSO_NUMERO"),
//       LocalizaTitulo(237),
//       ...
//   }};
//
// Each step that reads a field carries it (a CampoLido: position, width, kind, the column
// it fills), so the steps' fields are the record's table: before any line, LeRetorno
// checks every record's table against the layout's record length (TabelaDoRegistro: no
// overlap except the same field read again or a field declared inside another, as the
// keys inside the 25-character control field are, with Passo::Dentro; a field may be
// inside one that is itself inside a third), and a reader
// whose table does not fit raises Erro and reads nothing. On every line a record
// recognises, the frame checks every field of the table before the first step runs
// (CampoConfere).
//
// Conversions (every field): the text at (position, length), cut short where the line
// is shorter, trimmed of blanks and control characters. Text as it is; Number only when
// the field holds digits alone (a sign, a comma, a point, an exponent or a letter give
// 0); Amount the number / 100; Date DDMMYY read as "DD/MM/YY" (two-digit years by a
// 50-year sliding window around the current year), null for "000000", a blank or
// anything that is not a date.
//
// Before any row, the first record must be a return header of the reader's layout
// (CNAB 400/444: "0", "2" at 2 and "RETORNO" at 3-9; CNAB 240: "0" at 8 and "2" at 143)
// whose bank code is one that the reader's family writes there (BancosDoCabecalho) or
// one of the reader's own (outrosBancosCabecalho), and no later line may be another
// file's header or, in CNAB 240, a record of another bank (1-3); a file that is no
// collection return (a statement or payment file of the same layout: another service in
// the header or the batch headers, or CNAB 240 details without segments T and U) is
// refused so; nothing but blank lines may follow the trailer ("O arquivo contém mais de um
// retorno"); another file is refused with one message and the silent abort, and nothing
// is read. A file is one account's, CNAB 400 and CNAB 240 alike: a line that carries its
// account (a key, a number or the company's identification) and is not the return's account
// (TContextoRetorno::contaDoRetorno, when known) refuses the whole file the same way.
//
// Keys and bank numbers are read where the bank's layout has them (layouts/numero_banco.h);
// the control field names its keys only in the module's form (ControleDoModulo), a key of a
// field of its own only in a form the writers write (ChaveDoCampo). A CNAB 240 T and its U
// settle as one record: a field of the T that fails its check refuses the pair's
// settlement as a field of the U would.
//
// A line whose occurrence settles a title and one of whose number, amount or date fields
// is not a number, is not a date or is cut by the end of the line (an amount blank-padded
// on its right, a blank paid amount or movement date count as such), or whose paid amount is
// out of bounds (more than 1,000 times the title's value, or than 100,000,000.00 with no
// title), is not read as a settlement: its row is dropped (a CNAB 240 row keeps its
// segment T but loses its flags), an error row names the line and the field, and the
// end of the reading says how many lines were refused. A title key or a nosso número cut
// by the end of the line finds no title. A CNAB 400 detail line (type "1" or "7") that no record of the
// reader recognises is noted in linhasNaoLidas.

#include "layouts/contexto_retorno.h"
#include "layouts/geometria.h"
#include "layouts/numero_banco.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace kt::layouts::retorno {

// Field conversions of the return lines.
QString CampoTexto(const QString& linha, int posicao, int tamanho);
// The same text as a view of the line (valid while the line is), for comparisons.
QStringView CampoVista(const QString& linha, int posicao, int tamanho);
double TextoNumero(const QString& texto);
double CampoNumero(const QString& linha, int posicao, int tamanho);
double CampoValor(const QString& linha, int posicao, int tamanho);
// DDMMYY (after the trim); null when it is not a date.
QVariant TextoData(const QString& texto);
QVariant CampoData(const QString& linha, int posicao, int tamanho);
// YYYYMMDD and DDMMYYYY forms some banks use; null when not a date.
QVariant TextoDataAAAAMMDD(const QString& texto);
QVariant TextoDataDDMMAAAA(const QString& texto);
// Shortest decimal text of a number (1234, 12.5), as keys and numbers are written in
// messages.
QString TextoCurtoNumero(double numero);

// Splits a return file into its lines (CR LF, LF or a lone CR end a line).
QStringList LinhasDoArquivo(const QString& conteudo);
// The text of a return file: a UTF-8 byte order mark is skipped and the rest read as
// UTF-8; bytes that are valid UTF-8 and hold multi-byte sequences are UTF-8 too (a
// converter's output), so that positions count characters; anything else is the
// Windows-1252 banks send.
QString DecodificaRetorno(const QByteArray& bytes);

// The lines of a return file as LinhasDoArquivo(DecodificaRetorno(bytes)) gives them,
// read from the file again on every pass instead of held whole: one pass on opening
// counts the lines, keeps the first one and settles the encoding; iterating reads the
// file in blocks and decodes one line at a time. Lines may also be given in memory.
// The file is opened once, and only a regular file is (AbreArquivoComum); every pass reads
// it from that descriptor, each byte looked at once, and a later pass that finds other
// bytes than the first one read (the file changed meanwhile) raises Erro. So does a line of
// more than 32768 characters: a file without line ends is no return, and is not held whole.
class LinhasRetorno {
    struct Arquivo;
    class Cursor;

public:
    LinhasRetorno() = default;
    // Raises Erro when the file cannot be opened or read. `bloco`: bytes read at a time.
    // `cadaLinha`, when given, sees every line's bytes in that first pass, before the
    // encoding is settled (they are its characters only when UmByteACaractere).
    explicit LinhasRetorno(const QString& caminho, qsizetype bloco = 1 << 16,
                           const std::function<void(QByteArrayView linha)>& cadaLinha = {});
    explicit LinhasRetorno(QStringList linhas);

    qsizetype size() const { return total_; }
    bool isEmpty() const { return total_ == 0; }
    const QString& first() const { return primeira_; }

    class const_iterator {
    public:
        const QString& operator*() const;
        // The same line's bytes when the file is of the single-byte code page (a character
        // a byte); a null view otherwise. Valid until the iterator moves.
        QByteArrayView bytes() const;
        const_iterator& operator++();
        bool operator!=(const const_iterator& outro) const { return !(*this == outro); }
        bool operator==(const const_iterator& outro) const;

    private:
        friend class LinhasRetorno;
        std::shared_ptr<Cursor> cursor_;
    };
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(); }

    // The file is of the single-byte code page: a character a byte, its lines' bytes at
    // the same positions as their text. False for UTF-8 and for lines in memory.
    bool UmByteACaractere() const;

private:
    std::shared_ptr<const Arquivo> arquivo_;   // null for lines in memory
    QStringList memoria_;
    qsizetype total_ = 0;
    QString primeira_;
};

// The kinds of number fields, for the check that a field holds what it should: digits
// alone (blanks for none), and for dates a calendar day or zeros.
enum class TipoCampo { Numero, DataDDMMAA, DataDDMMAAAA, DataAAAAMMDD };

// What a key field failing its check costs: a title key or a nosso número cut by the end
// of the line would find another title (12345 read as 1234), so it finds none.
enum class Chave { Nenhuma, Titulo, Conta, NossoNumero };

// A field a detail record reads: where it is and what it holds (the Trecho, named by the
// column it fills, as refusals name it), and how it is checked.
//   - Numero, Valor and Data hold digits alone; the line never ends inside them (nor
//     before them). Numero and Data may have blanks around the digits; Valor is
//     zero-filled to its width, so blanks only on its left and nothing after the digits
//     (but after zeros alone: "0000000000000  " is zero).
//     A Data holds zeros or a real day of `forma`.
//   - `branco`: the field may be blank (declared by the factories: false for the paid
//     amount and the movement date, a settlement's own values).
//   - Keys are not digit-checked (a key another system wrote, left-aligned or with
//     letters, is no key of ours and reads as none); a key cut by the end of the line is
//     refused and finds no title.
//   - Texto fields are not checked, except the nosso número, a key.
//   - `dentroDe`: the start of the field that holds this one (the 25-character control
//     field with both keys inside it); 0 when it is a field of its own.
struct CampoLido : Trecho {
    TipoCampo forma = TipoCampo::Numero;
    bool branco = true;
    Chave chave = Chave::Nenhuma;
    int dentroDe = 0;

    CampoLido() = default;
    CampoLido(int inicio_, int largura_, Natureza natureza_, const QString& nome_) : Trecho(inicio_, largura_, natureza_, nome_) {}
    CampoLido& Forma(TipoCampo f) { forma = f; return *this; }
    CampoLido& SemBranco() { branco = false; return *this; }
    CampoLido& DeChave(Chave c) { chave = c; return *this; }
    CampoLido& Dentro(int inicio_) { dentroDe = inicio_; return *this; }
};

// True when the line holds a value of the field's kind there (see CampoLido).
bool CampoConfere(QStringView linha, const CampoLido& campo);

// The one check of the number fields hooks read by position (Leitura::Quantia, Data,
// Confere): the same rules as a declared field of that kind.
bool CampoValido(const QString& linha, int posicao, int tamanho, TipoCampo tipo);

// The two layouts of a return file, for the check of its header.
enum class LeiauteRetorno { Cnab400, Cnab240 };

// Which bank codes a reader accepts in the header besides its own (the code it gives
// the file name check): see BancosDoCabecalho.
enum class FamiliaCabecalho { Propria, Bradesco, Correspondente };

struct LeitorRetorno;

// A column of the return row named once, when a step is built: a reading finds its field
// the first time a step uses it and keeps it for the rest of the file, instead of
// looking the name up on every line.
class ColunaLida {
public:
    explicit ColunaLida(const QString& nome);
    int id() const { return id_; }
    const QString& nome() const { return nome_; }

private:
    int id_;
    QString nome_;
};

// A field of the current line that did not hold a value of its kind.
struct CampoRecusado {
    QString coluna;                      // the column it was read for; empty in a hook
    int posicao = 0;
    int tamanho = 0;
    QString registro;                    // the record of another line it belongs to ("segmento T da linha 2")
};

// The working values of one reader call; they live for the whole call and are not
// reset between lines.
struct Leitura {
    Leitura(TContextoRetorno& contexto, const LeitorRetorno& leitor);

    TContextoRetorno& ctx;
    const LeitorRetorno& leitor;
    kt::DataSet& retorno;                // cdsRetorno
    QString linha;                       // the current line
    QByteArrayView bytes;                // its bytes in a single-byte file, else null
    int numeroLinha = 0;                 // its number in the file (1 for the header)
    std::vector<CampoRecusado> recusados;  // fields of this line that are invalid
    LinhasRetorno linhas;                // the file's lines, for readers with a first pass
    QString dataCabecalho;               // header value, replaced by every header line
    double chaveTitulo = 0;
    bool chaveRecusada = false;          // the current line's title key or nosso número was cut: it finds no title
    double chaveConta = 0;
    bool contaNaLinha = false;           // the current line gave an account key, number or company identification
    double numeroConta = 0;
    QString identificacaoEmpresaBanco;
    double chaveContaOriginal = 0;
    double cobrancaCaucionada = 0;
    double carteiraBanco = 0;            // passed to LocalizaChaveConta
    QString motivo;                      // motive text of the current line

    // Fields of the current line by position, for hooks. Quantia and the dates note a
    // field that does not hold a value of its kind in `recusados` (under `coluna`); a
    // declared field (Le) is checked by the frame before the steps run.
    QString Texto(int posicao, int tamanho) const { return CampoTexto(linha, posicao, tamanho); }
    double Numero(int posicao, int tamanho) const { return CampoNumero(linha, posicao, tamanho); }
    double Quantia(int posicao, int tamanho, const QString& coluna = {});
    QVariant Data(int posicao, int tamanho, const QString& coluna = {});
    QVariant DataDDMMAAAA(int posicao, const QString& coluna = {});
    QVariant DataAAAAMMDD(int posicao, const QString& coluna = {});
    // Notes the field when it does not hold a value of its kind; true when it does.
    bool Confere(int posicao, int tamanho, TipoCampo tipo, const QString& coluna = {});
    // A declared field's value, already checked: text, number, amount or date by its kind.
    QVariant Le(const CampoLido& campo) const;
    QString Texto(const CampoLido& campo) const { return CampoTexto(linha, campo.inicio, campo.largura); }
    double Numero(const CampoLido& campo) const;

    // Columns of the current return row.
    void Define(const QString& coluna, const QVariant& valor);
    QVariant Coluna(const QString& coluna) const;
    double ColunaNumero(const QString& coluna) const;
    int Ocorrencia() const;              // CODIGO_OCORRENCIA read back as an integer

    // The same by a column named once (the field found on first use in this reading).
    Field& Campo(const ColunaLida& coluna) const
    {
        const auto i = static_cast<size_t>(coluna.id());
        if (camposDoRetorno_ == retorno.FieldCount() && i < campos_.size() && campos_[i])
            return *campos_[i];
        return procuraCampo(coluna);
    }
    void Define(const ColunaLida& coluna, const QVariant& valor) { Campo(coluna).SetValue(valor); }
    void Define(const ColunaLida& coluna, QVariant&& valor) { Campo(coluna).SetValue(std::move(valor)); }
    // The same as Define of the number, the text or null.
    void DefineNumero(const ColunaLida& coluna, double valor) { Campo(coluna).SetAsFloat(valor); }
    // The column set to the declared field's number or amount (Numero).
    void DefineNumero(const ColunaLida& coluna, const CampoLido& campo);
    void DefineTexto(const ColunaLida& coluna, const QString& valor) { Campo(coluna).SetAsString(valor); }
    void DefineTexto(const ColunaLida& coluna, QStringView valor) { Campo(coluna).SetAsTexto(valor); }
    // The column set to the declared field's text (Texto), from the line's bytes when it can.
    void DefineTexto(const ColunaLida& coluna, const CampoLido& campo);
    // A date field's day (invalid when the field holds no date), and the column set to it
    // (null for an invalid one).
    QDate Dia(const CampoLido& campo) const;
    void DefineDia(const ColunaLida& coluna, QDate dia);
    // The column, when cdsRetorno has it (null otherwise), found once.
    Field* CampoSeHouver(const ColunaLida& coluna) const;
    void Anula(const ColunaLida& coluna) { Campo(coluna).Clear(); }
    QVariant Coluna(const ColunaLida& coluna) const { return Campo(coluna).Value(); }
    // The column's AsString, in a text of the reading's own that the next call reuses
    // (valid until then): a line's text handed to a lookup costs no allocation.
    const QString& TextoDaColuna(const ColunaLida& coluna) const;

private:
    Field& procuraCampo(const ColunaLida& coluna) const;
    // The lists below start over when cdsRetorno's fields changed.
    void alinhaCampos() const;
    mutable std::vector<Field*> campos_;  // by ColunaLida::id, null until first used
    mutable std::vector<bool> ausentes_;  // by ColunaLida::id: cdsRetorno has no such field
    mutable int camposDoRetorno_ = -1;    // FieldCount of cdsRetorno when they were found
    mutable QString textoDaColuna_;
};

// A step of a detail record, and the fields it reads: the record's table of fields is
// the union of its steps' fields, so the positions are written once, in the factory.
class Passo {
public:
    Passo() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Passo>
                                                && std::is_invocable_v<F&, Leitura&>>>
    Passo(F f) : faz_(std::move(f))
    {
    }
    Passo(std::function<void(Leitura&)> f, std::vector<CampoLido> campos) : faz_(std::move(f)), campos_(std::move(campos)) {}

    void operator()(Leitura& l) const { faz_(l); }
    explicit operator bool() const { return static_cast<bool>(faz_); }
    const std::vector<CampoLido>& Campos() const { return campos_; }
    // The step's fields lie inside the field that starts at `inicio`.
    Passo Dentro(int inicio) const;
    // The same for those of its fields that lie wholly inside (inicio, tamanho), for
    // variants whose fields move.
    Passo DentroSeCouber(int inicio, int tamanho) const;

private:
    std::function<void(Leitura&)> faz_;
    std::vector<CampoLido> campos_;
};

// One detail record type: how it is recognised, the steps that fill its row, and what
// follows the post.
struct RegistroDetalhe {
    std::function<bool(const QString& linha)> reconhece;
    std::vector<Passo> passos;
    // Fields the record reads besides its steps' (a recogniser's, a hook's).
    std::vector<CampoLido> outrosCampos;
    // False: the line completes the row of the record before it (edit and post again)
    // instead of appending one; without a current row it is skipped.
    bool novaLinha = true;
    // Sets EXECUTA_RET_INSTRUCAO and EXECUTA_MOV_BANCARIO before the post.
    bool defineFlags = true;
    // Runs after the post (error rows of some families).
    Passo aposPost;
};

struct LeitorRetorno {
    double bancoArquivo = 0;             // code given to NomeArquivoPadraoBanco
    QString mensagemNome;                // shown when the file name is refused
    QString mensagemLayout;              // shown for the items in itensComMensagem
    std::vector<int> itensLidos{1};      // rgLayout items that run the line loop
    std::vector<int> itensComMensagem{0};
    // The header value kept as dataCabecalho (position and length), 0 for none.
    int cabecalhoPosicao = 0;
    int cabecalhoTamanho = 0;
    std::vector<RegistroDetalhe> registros;
    // Bank code for BuscaInstrucaoBancoLiquida; liquida, when set, decides instead.
    int bancoLiquidacao = 0;
    std::function<bool(Leitura&)> liquida;
    // Runs after the layout check, before the line loop: false ends the reader normally
    // without reading (an account check the user declined).
    std::function<bool(Leitura&)> antesDoLaco;
    // The header check: the layout of the file and the codes accepted besides the
    // reader's own.
    LeiauteRetorno leiaute = LeiauteRetorno::Cnab400;
    FamiliaCabecalho familia = FamiliaCabecalho::Propria;
    // Codes of the reader's own that its header may carry besides those of its family
    // (a bank whose file names are checked under another bank's code).
    std::vector<int> outrosBancosCabecalho;
    // Run for every line before the records look at it, and once after the last line
    // (records that pair lines check what the line before left).
    Passo antesDaLinha;
    Passo aoTerminar;
};

// The record length of the reader's layout: 240, 444 for a reader of item 2, else 400.
int TamanhoDoRegistro(const LeitorRetorno& leitor);
// The record's fields in the order its steps read them: every field once per step that
// reads it. Raises Erro, naming the field, when the table does not fit a record of
// `tamanho` (OrdenaEVerifica with Cobertura::Parcial): two fields that overlap, unless
// one is the same field read again or declared inside the other (CampoLido::dentroDe).
std::vector<CampoLido> TabelaDoRegistro(const RegistroDetalhe& registro, int tamanho);
// The same check over a table of fields.
void VerificaTabela(const std::vector<CampoLido>& campos, int tamanho);

// The bank codes a return header may carry for a reader of the family, besides the
// reader's own; `daConta` when the header may also hold the correspondent bank of the
// account's titles (TContextoRetorno::BancosCorrespondentes).
struct BancosCabecalho {
    std::vector<int> codigos;
    bool daConta = false;
};
const BancosCabecalho& BancosDoCabecalho(FamiliaCabecalho familia);

// The error row of a line, beside or instead of its return row (KEVRA_FIN.SQ_LOG_RETORNO_ERRO
// for its key, the import log row's key); kept only when complete.
void AcrescentaErro(Leitura& l, const QVariant& linha, const QString& mensagem);
void AcrescentaErro(TContextoRetorno& ctx, const QVariant& linha, const QString& mensagem);

// Bank codes a reader may give instead of a constant (generic readers): the return's
// bank of the detail form (codigo_banco), or CODIGO_BANCO of qryBanco. In the messages,
// "%1" becomes qryBanco's NOME.
constexpr int kBancoDoRetorno = -1;
constexpr int kBancoDaConsulta = -2;
int ResolveBanco(const Leitura& l, double codigo);

// The whole frame.
void LeRetorno(TContextoRetorno& ctx, const LeitorRetorno& leitor);

// The two messages of a reader (LeitorRetorno::mensagemNome and mensagemLayout), from the
// bank name as the messages write it.
QString MensagemNomeArquivo(const QString& banco);
QString MensagemLayoutCnab240(const QString& banco);

// Recognisers.
// Character 1 (trimmed) is one of the given record types.
std::function<bool(const QString&)> DetalheTipo(std::initializer_list<const char*> tipos);
// CNAB 240: record type "3" at position 8 and the segment at position 14.
std::function<bool(const QString&)> Segmento240(QChar segmento);

// Steps of a detail record.
Passo Nulo(const QString& coluna);
Passo Texto(int posicao, int tamanho, const QString& coluna);
Passo Numero(int posicao, int tamanho, const QString& coluna);
Passo Quantia(int posicao, int tamanho, const QString& coluna);
// Adds the amount to the column's stored value.
Passo SomaQuantia(int posicao, int tamanho, const QString& coluna);
Passo Data(int posicao, int tamanho, const QString& coluna);
// The value of one column copied to another (null included).
Passo Copia(const QString& origem, const QString& destino);
// A key as the writers write it: digits to the field's end (zero-filled, or with blanks on
// their left), or a number of its own that starts the field followed by blanks alone (a
// left-aligned key). Anything else is no key, 0: a zero-filled key with a blank, a tab or
// a NUL inside or after its digits (12345 whose last digits were lost would be 123).
double ChaveDoCampo(QStringView campo);
// The title key of a field of its own (not the control field) in that form.
Passo LeChaveTitulo(int posicao, int tamanho);
// The keys of the module's control field at `controle` (its form: layouts/numero_banco.h):
// chaveTitulo and chaveConta as the field names them, 0 when it is not in the module's form
// (another system's content names no account and no title: the line is matched by its
// bank number). The identification a reader takes from the control field is empty then.
Passo LeChaveTituloDoControle(int controle, const kt::layouts::ControleDoModulo& forma = kt::layouts::kControleDoModulo);
Passo LeChaveContaDoControle(int controle, const kt::layouts::ControleDoModulo& forma = kt::layouts::kControleDoModulo);
Passo LeIdentificacaoDoControle(int controle, const kt::layouts::ControleDoModulo& forma = kt::layouts::kControleDoModulo);
// The bank number of a field whose layout adds to it what the bank's other layouts do not
// give (a portfolio, zeros, a check digit): NOSSO_NUMERO := the number as they give it.
Passo NumeroNaForma(int posicao, int tamanho, const kt::layouts::FormaNumero& forma);
Passo LeNumeroConta(int posicao, int tamanho);
Passo LeIdentificacaoEmpresa(int posicao, int tamanho);
// LocalizaSequencialTitulo with the row's NOSSO_NUMERO and SeqConta 0; the key found
// goes to SEQUENCIAL_TITULO_RECEBER and replaces chaveTitulo.
Passo LocalizaTitulo(int codigoBanco);
// LocalizaChaveConta; SEQUENCIAL_CONTA_CORRENTE and SEQUENCIAL_CONTA_ORIGINAL from it.
Passo LocalizaConta(int codigoBanco);
// A date with the header fallback: the text at (posicao, tamanho), or, when the account
// is pledged collection (cobrancaCaucionada 1) and posicaoCaucionada is given, the text
// there; an empty text takes the header value when there is one.
Passo DataComCabecalho(int posicao, int tamanho, const QString& coluna, int posicaoCaucionada = 0);
// Motive decoding: the field trimmed as a whole, cut into codes of `largura`
// characters; each non-empty code adds ", " when the text is not empty and then its
// text under the row's occurrence (tabela gives an empty text when it has none).
using TabelaMotivos = std::function<QString(int ocorrencia, const QString& codigo)>;
Passo Motivos(int posicao, int tamanho, TabelaMotivos tabela, int largura = 2);
// Adds one motive code's text to Leitura::motivo by the rule above (for readers that
// decode motives their own way).
void AdicionaMotivo(Leitura& l, const TabelaMotivos& tabela, const QString& codigo);

// A reader's motive table as data: rows of occurrence, code and text (UTF-8), looked
// up by the row's occurrence and the code compared exactly; the first row of a pair
// wins. A variant is its base plus the rows it changes (Altera), less the rows it does
// not have (Retira), its groups kept (SoGrupos) or taken from another table (ComGrupos);
// an occurrence that repeats another's rows takes them from it (Completa).
//
// A row's motive text is kept as its codes: the occurrence, the code width and the motive
// field (Motivos of a table), turned into the text by the table when the row is read
// (shown, compared, stored). The tables are static: the rows read from a file outlive
// the reading.
struct Motivo {
    int ocorrencia;
    const char* codigo;
    const char* texto;
};
class TabelaDeMotivos : public kt::TextoPorChave {
public:
    TabelaDeMotivos(std::initializer_list<Motivo> linhas);
    TabelaDeMotivos Altera(std::initializer_list<Motivo> linhas) const;
    struct Chave {
        int ocorrencia;
        const char* codigo;
    };
    TabelaDeMotivos Retira(std::initializer_list<Chave> chaves) const;
    // Only the groups of these occurrences.
    TabelaDeMotivos SoGrupos(std::initializer_list<int> ocorrencias) const;
    // The groups of these occurrences as another table has them (a group it has not is
    // left out).
    TabelaDeMotivos ComGrupos(const TabelaDeMotivos& outra, std::initializer_list<int> ocorrencias) const;
    // The group of `ocorrencia` with the rows of the group of `com` whose codes it has not
    // (its own rows win).
    TabelaDeMotivos Completa(int ocorrencia, int com) const;
    // The code's text under the occurrence; empty when the table has none.
    QString Texto(int ocorrencia, const QString& codigo) const;
    QString operator()(int ocorrencia, const QString& codigo) const { return Texto(ocorrencia, codigo); }
    operator TabelaMotivos() const;
    // The motive text of a motive field (already trimmed) under the occurrence, by the
    // rule of Motivos.
    QString TextoDoCampo(int ocorrencia, QStringView campo, int largura) const;
    // The same kept as a key (ChaveDoCampo); false when the field has a character a key
    // does not hold (beyond Latin-1).
    static bool ChaveDoCampo(int ocorrencia, QStringView campo, int largura, QVarLengthArray<char, 64>& chave);
    QString Texto(QByteArrayView chave) const override;

private:
    TabelaDeMotivos() = default;
    void acrescenta(const Motivo& m, bool substitui);
    QHash<QString, QString> textos_;
    // Texts made from keys, shared by the copies of one table.
    struct Lidos;
    std::shared_ptr<Lidos> lidos_;
};
// Motive decoding by a static table: the rows keep the codes (see TabelaDeMotivos).
Passo Motivos(int posicao, int tamanho, const TabelaDeMotivos& tabela, int largura = 2);
Passo Motivos(int posicao, int tamanho, const TabelaDeMotivos&& tabela, int largura = 2) = delete;
// BuscaDadosTitulo with every flag set.
Passo BuscaDados();
// A step of the reader's own, for what the steps above cannot express (the writers'
// Gancho computes a field's value; this one acts on the whole reading). The fields it
// reads, when declared, join the record's table and are checked by the frame; it reads
// them with Leitura::Le.
Passo PassoProprio(std::function<void(Leitura&)> f, std::vector<CampoLido> campos = {});

// Declared fields for hooks, named by the column they fill.
CampoLido CampoTextoDe(int posicao, int tamanho, const QString& coluna);
CampoLido CampoNumeroDe(int posicao, int tamanho, const QString& coluna);
CampoLido CampoQuantiaDe(int posicao, int tamanho, const QString& coluna);
CampoLido CampoDataDe(int posicao, int tamanho, const QString& coluna, TipoCampo forma = TipoCampo::DataDDMMAA);

} // namespace kt::layouts::retorno
