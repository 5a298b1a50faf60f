#pragma once
// Processing of a return ("Processar Retorno" of the return detail window): the rows of
// the return become the host's settlements, returned instructions and title updates, one
// run of the settlement block (TBlocoLiquidacao) per row, all in one transaction.
//
// Own-reader accounts ("MM") settle the rows a bank reader wrote (cdsRetorno); boleto
// service accounts ("PM", "PA") the rows fetched from the service (CDS_RetornoPlugBoleto),
// whose amounts are first worked out from the title. Excluded rows and rows whose title
// was paid by PIX are skipped (own-reader rows only).
//
// The run keeps its promise: one failed row, or any error before the end, rolls the whole
// run back, the settlements included. Only then are the failed rows flagged rejected,
// their error rows stored and the log row's counters written, outside the transaction.
// When every row succeeds, the log row (processed, with its counts), its items, the
// file's text on the return and, for service returns, the service state are written in
// the same transaction as the settlements, so a settled return never looks pending; the
// file on disk is renamed to ".BAK" only after the commit, and a rename that fails is
// said to the user with the file left where it was.
//
// What is posted is what the database holds: under the return's lock (TravaRetorno,
// which an import takes too) the run reads the return's rows again, locked, and posts
// nothing when they are not the rows the window showed (count, keys, amounts, excluded
// marks): the window reads them again and the user processes again. Each payment posted
// goes in the ledger of posted payments with its receipt (TBlocoLiquidacao): the same
// payment again, in this or any other return, becomes an error row naming the return and
// line that posted it. Rows go in line order; a title's second payment in the file is
// worked out from the open value the first one left, and a payment that can no longer be
// posted (its title settled by an earlier line) becomes an error row. A row is posted only
// for a title of the return's company (or one of its branches) and, when it settles,
// into an account of the return's bank (or the settlement account configured for it). A
// deadlock or serialization failure rolls the run back and runs it once more; a second
// one ends it with a message, nothing posted.

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"
#include "retorno/bloco_liquidacao.h"
#include "retorno/casamento_retorno.h"
#include "retorno/sessao_retorno.h"

#include <QElapsedTimer>
#include <QString>
#include <QHash>
#include <QList>
#include <QMap>

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace retorno {

// TIPO_REMESSA of the return's account: the list row's SEQUENCIAL_CONTA_CORRENTE, or else
// the first account with the list row's NUMERO_CONTA (as a number) of the company (any
// when 0) and the list row's bank (any when 0); empty when there is none.
QString TipoRemessaContaRetorno(const kt::DataSet& retorno, double empresa);

// SEQUENCIAL_BORDERO of the title; 0 when none.
double BorderoTitulo(double titulo);
// RETORNADO_CARTEIRA_COBRANCA of the title (null as 0); 0 when there is no title.
int RetornadoCartCobranca(double ASequencial);
// The returned-to-portfolio flag of the first bank mapping of the instruction: a flag 1
// holds only when the mapping's collection types (when filled) are the row's.
int RetornaTitCartCobranca(double ACod, double ATipoCobranca1, double ATipoCobranca2);
// The settlement type of a title the company discounted with the factoring company: the
// factoring's own, else the company's default for discounted titles; 0 when neither.
double TipoBaixaFactoring(double factoring, double empresa);
// 1 when the settlement type is an invoice receipt (TIPO 'N'), else 0.
double TipoBaixaRecebeFatura(double tipoBaixa);
bool ExisteInstrucaoTitulo(double titulo, double instrucao);
// The first such instruction of the title takes the server's date and time.
void AtualizaDataInstrucaoTitulo(double titulo, double instrucao);
// SITUACAO_PLUGBOLETO "Processado" on the return.
void GravaSituacaoPlugBoleto(double retorno);

// An amount as a numeric(15,2) column keeps it when it is sent as the program sends it
// (its shortest decimal form), rounded half away from zero: "1.01" for 1.005.
QString TextoDuasCasas(double valor);

// The name a processed return file takes: its extension replaced by ".BAK".
QString NomeArquivoProcessado(const QString& caminho);
// The whole text of a return file, read as Windows-1252 (the bank files' code page).
QString TextoArquivoRetorno(const QString& caminho);

// How the database keeps a return, read under its lock.
enum class EstadoRetorno { Pendente, Processado, Excluido };
// Locks the return's row until the end of the transaction the caller has open (a run or
// an import of the same return elsewhere is waited for) and says how the database keeps
// it then: processed (a log row says so, or the boleto service's state), excluded
// (ignored), or pending.
EstadoRetorno TravaRetorno(double sequencialRetorno);
// The keys (ID_ARQUIVO_RETORNO) of the return's stored rows, in order: what a replacement
// of its rows asks about, and finds again under the return's lock.
QList<qint64> LinhasGravadasDoRetorno(double sequencialRetorno);
// A deadlock or a serialization failure: the transaction may succeed when run again.
bool ConflitoDeTransacoes(const std::exception& e);
} // namespace retorno

class TProcessamentoRetorno {
public:
    // The session gives the return's datasets (its rows, the service's rows, error rows,
    // log row and items), its matching object, the step it is in, and the observer told
    // the run's steps and shown its bar.
    TProcessamentoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao);

    // The click of "Processar Retorno"; a refused precondition or a "No" ends it with the
    // silent abort. A second click while a run of the same session is going on does
    // nothing.
    void Executa();
    // Own-reader rows read ahead (and then posted) in one round trip: enough to make the
    // round trips and each statement's own cost a small part of a row's time, few enough
    // to keep each answer small.
    static constexpr int kLinhasAdiante = 200;

private:
    struct FalhaComplemento {
        QString codigo;
    };
    // The return was processed elsewhere since it was shown.
    struct JaProcessado {};
    // The return's rows changed elsewhere since they were shown.
    struct Alterado {};
    // A deadlock or serialization failure: the attempt is rolled back and may run again.
    struct Conflito {};
    // What the window showed of its rows, compared with the stored rows: a digest of every
    // row's values in the order of their ID_ARQUIVO_RETORNO (a return's rows are not held
    // twice as text for it).
    using Retrato = QByteArray;

    kt::DataSet& Linhas() const;
    retorno::DadosRetorno& dadosRetorno() const { return sessao_.dados; }
    kt::ClientDataSet& Retorno() const;
    double Banco() const;
    void RecarregaErros();

    void Processa();
    // One attempt of the run in its transaction, from the return's lock to the last row;
    // true when every row was run.
    bool ExecutaTransacao(const Retrato& mostrado);
    // Locks the return's row for the run; true when it is processed already.
    bool TravaRetorno();
    void EncerraJaProcessado();
    // The rows of the return locked, and read again into the window's list.
    void RecarregaLinhasTravadas();
    static Retrato RetratoDasLinhas(kt::DataSet& linhas);
    void EncerraAlterado();
    // An attempt that met a conflict: rolled back, and what it left in the window undone.
    void DesfazTentativa();
    // The run's transaction rolled back; a connection already lost has nothing to undo.
    void DesfazTransacao();
    // The log row, its items and the error rows as the database keeps them.
    void RecarregaLogGravado();
    // The title of the row of the return's company (or a branch) and, for a row that
    // settles, its accounts of the return's bank.
    void ConfereEmpresaEConta(double titulo, bool liquida);
    // A payment the ledger has already: an error row naming who posted it.
    void ConfereJaLancado();
    TBlocoLiquidacao::Pagamento PagamentoDaLinha() const;
    // A row that would post a payment: a title's later payment in the file is worked out
    // from the open value the earlier ones left (or refused when they settled it); a
    // title's first one must find the open value its amounts were worked out from.
    void ConfereLancamento(double titulo, bool baixado);
    // The row's amounts worked out again from the title's open value now, or from what
    // the earlier lines of the title left when that is less (a rebate the host does not
    // take off the open value).
    void RecalculaValores();
    // Locks the row's title and reads it (Q_TituloTravado); for an own-reader row the
    // reads that come after it go in the same round trip (previa_).
    void LeTituloTravado();
    // The result of a read of previa_, or its error raised.
    const kt::Result& ResultadoPrevio(int indice) const;
    double BorderoPrevio(double titulo) const;
    void PreparaLinhasProprias();
    void GaranteLog();
    void GravaCabecalho();
    bool ExisteItemAtivo(bool& HasSettled);
    bool PercorreLinhas();
    void IgnoraLinha();
    void ProcessaLinha();
    void CalculaValoresServico(double titulo);
    void IniciaItem();
    // The block's parameters and the log item's outcome; restanteDaLinha_ gets what the row
    // leaves open of its title.
    void DefineParametros(bool instrucaoExiste, bool baixado);
    void DefinePagamento();
    void RegrasBordero(double titulo, double bordero, double& insereFatura, double& tipoBaixa);
    void ValidaComplemento();
    // The failed row's error row; the key is the block's title key when it was set.
    void FalhaLinha(const QString& erro, const QVariant& chave);
    // The reads of the next rows, up to a title (or a payment) one of them has already.
    void LeAdiante();
    // Those reads with the titles locked and read together (juntas) or each row's alone;
    // false when together they failed, and nothing of them is kept.
    bool LeLinhasAdiante(bool juntas);
    // The settlements of the rows read ahead, each row all-or-nothing, in one round trip
    // (after those sent before, ConcluiEnvio); a row that fails there fails as it would
    // have failed alone.
    void EnviaPendentes();

    void Encerra(bool completo, std::exception_ptr falha);
    void Confirma();
    // The run's log items stored, all or none.
    void GravaItens();
    void Desfaz();
    void GravaRejeitadas();
    void RestauraTela();
    QString RenomeiaArquivo(const QString& arquivo);

    QString ArquivoDoRetorno() const;
    bool PelaLinha() const;
    QString TipoDesconto() const;

    void avisa(const retorno::Aviso& aviso) { sessao_.observador.Notifica(aviso); }
    // The bar of the run: the service page's for a service return.
    void progresso(retorno::Passo passo, int maximo = 0)
    {
        sessao_.observador.Progresso(servico_ ? retorno::Barra::Servico : retorno::Barra::Processamento, passo, maximo);
    }

    retorno::ContextoComando& form_;
    retorno::SessaoRetorno& sessao_;
    bool servico_ = false;
    bool progresso_ = false;   // a progress bar was chosen for the run

    TBlocoLiquidacao qryProcessaRetorno;
    TValidaInstrucao Q_ValidaInstrucao;
    kt::Query qryParametros;
    kt::Query Q_Titulo;
    kt::Query Q_ContaCorrente;
    double contaAberta_ = 0;   // the account Q_ContaCorrente holds during a run
    kt::Query Q_BorderoDados;
    kt::Query Q_TituloTravado;   // the row's title, read after its lock
    kt::Query Q_ContaDaLinha;    // whether the accounts of a settling row are the bank's
    // The reads of the current row sent with its title's lock: their results by index.
    struct Previa {
        kt::Connection::Lote lote;
        int titulo = -1;
        int bordero = -1;
        int conta = -1;
        // A settling row asks the ledger whether its payment was posted (confereLivro):
        // with the reads (livroLido), giving who posted it; livro is the question's index
        // in lote when the row's reads sent it themselves.
        bool confereLivro = false;
        bool livroLido = false;
        int livro = -1;
        std::optional<TBlocoLiquidacao::Lancamento> lancadoPor;
        // The accounts the row settles into (line's, original, bank): a key the run asks
        // about once; conta is its statement only in the first row that asks.
        bool confereConta = false;
        std::tuple<double, double, double> chaveConta;
    };
    Previa previa_;
    // Own-reader rows go to the server several at a time: the reads of rows of distinct
    // titles ahead in one round trip (by RecNo), then the settlements of those rows in one
    // more, sent after the next rows' reads and posted while those rows are worked out.
    bool adiante_ = false;
    std::map<int, Previa> previas_;
    // A title's payment this attempt posted: the line that posted it and what of the
    // title's open value it left (its gross and, for a rebate, the rebate taken off).
    struct LancadoNoTitulo {
        QVariant linha;
        double restante = 0;
    };
    struct Pendente {
        int recNo = 0;
        double titulo = 0;
        QVariant chave;                       // the block's title key
        TBlocoLiquidacao::Montado bloco;
        bool lancadoAntes = false;            // lancadosNoTitulo_ had the title before the row
        LancadoNoTitulo antes;                // what it held of the title then
        QString pagamento;                    // the payment it settles (numeroDoPagamento), or empty
    };
    std::vector<Pendente> pendentes_;
    // A group of a round trip of settlements: a row alone or a run written together.
    struct Grupo {
        size_t inicio = 0, fim = 0;   // in the rows sent
        TBlocoLiquidacao::Conjunto conjunto;
    };
    // The settlements of rows sent and not answered yet: the rows computed after them (the
    // next batch of reads, of other titles and payments) are computed while the server
    // posts these (DespachaPendentes), and their answer is taken before anything that
    // must come after it (ConcluiEnvio: the next reads, a row's error, the end of the run).
    struct Envio {
        std::vector<Pendente> linhas;
        std::vector<Grupo> grupos;
    };
    Envio emVoo_;
    bool enviado_ = false;
    QElapsedTimer eventosTratados_;   // when the window last handled its events in a run
    void EnviaLinhas(std::vector<Pendente>& linhas, size_t sozinhas);
    void DespachaPendentes();
    void ConcluiEnvio();
    // The groups of the rows (the first `sozinhas` alone) and their statements, the keys
    // of the runs written together drawn; false when the draw failed.
    bool MontaEnvio(std::vector<Pendente>& linhas, size_t sozinhas, std::vector<Grupo>& grupos,
                    std::vector<std::vector<kt::Connection::Comando>>& comandos);
    // What the server did with them: true when every row posted; else the rows done and the
    // failed one (its error row made) leave `linhas`, and `sozinhas` says how many of the
    // rest go alone.
    bool ApuraEnvio(std::vector<Pendente>& linhas, std::vector<Grupo>& grupos, const kt::Connection::Grupos& g,
                    size_t& sozinhas);
    // The account check's answer (of the line's account, of the account credited) by its
    // key, for the run: no row of it changes the accounts.
    std::map<std::tuple<double, double, double>, std::pair<bool, bool>> contasConferidas_;
    // The rows of this batch of reads that ask about an account key already sent.
    std::set<std::tuple<double, double, double>> contasPedidas_;
    void LembraConta(const Previa& p);
    void LembraConta(const std::tuple<double, double, double>& chave, const kt::Result& r);
    // Keys of log items drawn ahead with the reads, taken in row order.
    std::deque<double> itensReservados_;
    double ProximoItem();
    // The reads of the current row, their indices in p: alone, its title's lock and read
    // first; else only what the batch's read of the titles leaves out.
    std::vector<kt::Connection::Comando> ComandosDaLeitura(Previa& p, bool sozinha);
    // The titles this attempt posted a payment on: the last line that did it, and what it left.
    QHash<double, LancadoNoTitulo> lancadosNoTitulo_;
    // What the current row leaves open of its title once posted (DefineParametros), and
    // what the title's earlier lines in this attempt left (negative: none did).
    double restanteDaLinha_ = 0;
    double deixadoAntes_ = -1;
    // The error rows this attempt appended (ID_LOG_RETORNO_ERRO).
    QList<double> errosDaTentativa_;

    int processadas_ = 0;
    int inconsistencias_ = 0;
    int ignoradas_ = 0;
    QList<qint64> rejeitadas_;   // ID_ARQUIVO_RETORNO of the failed rows
    bool transacao_ = false;
    bool pelaDataCredito_ = false;   // the row's account settles on the credit date
    QVariant posicao_;               // the row current when the run started
    bool telaBloqueada_ = false;
};
