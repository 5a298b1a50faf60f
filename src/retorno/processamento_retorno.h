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

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"
#include "retorno/bloco_liquidacao.h"
#include "retorno/casamento_retorno.h"

#include <QString>
#include <QList>

#include <exception>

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

// The name a processed return file takes: its extension replaced by ".BAK".
QString NomeArquivoProcessado(const QString& caminho);
// The whole text of a return file, read as Windows-1252 (the bank files' code page).
QString TextoArquivoRetorno(const QString& caminho);
} // namespace retorno

class TProcessamentoRetorno {
public:
    // What a run needs of the return detail window: its datasets, its matching object,
    // and the callbacks for messages, progress and the run's start and end.
    class Contexto {
    public:
        virtual ~Contexto() = default;

        // The return list's current row: the return being processed.
        virtual kt::ClientDataSet& Retorno() const = 0;
        // Posts that row and stores it at once.
        virtual void GravaRetorno() = 0;
        // The company selected in the return list.
        virtual double EmpresaSelecionada() const = 0;
        // The rows a bank reader wrote (own-reader accounts) and the rows fetched from the
        // boleto service (service accounts).
        virtual kt::ClientDataSet& LinhasRetorno() = 0;
        virtual kt::ClientDataSet& LinhasServico() = 0;
        // The error rows of the return, read again from the database.
        virtual kt::ClientDataSet& Erros() = 0;
        virtual void RecarregaErros() = 0;
        // The return's log row and its items; LogGravado keeps the return row in step with
        // a log row stored outside its own post.
        virtual kt::ClientDataSet& Log() = 0;
        virtual void LogGravado() = 0;
        virtual kt::ClientDataSet& LogItens() = 0;
        // The log row whose items LogItens reads from now on.
        virtual void LogItensDe(double idLogRetorno) = 0;
        // The return's bank row (CODIGO_BANCO).
        virtual kt::DataSet& Banco() = 0;
        virtual TCasamentoRetorno& Casamento() = 0;

        virtual double ProximoSequencial(const QString& nome) = 0;
        virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) = 0;

        // Progress: the bar of the rows page or of the service page.
        virtual void ProgressoInicia(bool servico, int maximo) = 0;
        virtual void ProgressoAvanca() = 0;
        virtual void ProgressoEncerra() = 0;

        // A click of "Processar Retorno" was accepted (the rows are painted as processed).
        virtual void ProcessamentoSolicitado() = 0;
        // The rows are being settled, in the transaction: no other command meanwhile.
        virtual void ExecucaoIniciada() = 0;
        virtual void ExecucaoEncerrada() = 0;
        // The list row was stored at the end of a run.
        virtual void RetornoGravado() = 0;
        // The run was committed: nothing more to process or exclude.
        virtual void RetornoProcessado(bool servico) = 0;
        // A service return was committed and its state says "Processado".
        virtual void ServicoProcessado() = 0;
    };

    explicit TProcessamentoRetorno(Contexto& form);

    // The click of "Processar Retorno"; a refused precondition or a "No" ends it with the
    // silent abort. A second click while a run is going on does nothing.
    void Executa();

private:
    struct FalhaComplemento {
        QString codigo;
    };
    // The return was processed elsewhere since it was shown.
    struct JaProcessado {};

    kt::DataSet& Linhas() const;
    kt::ClientDataSet& Retorno() const;
    double Banco() const;
    void RecarregaErros();

    void Processa();
    // Locks the return's row for the run; true when it is processed already.
    bool TravaRetorno();
    void EncerraJaProcessado();
    // A row that would post a payment: the title's open value must be the one its amounts
    // were worked out from, and the payment must not have been posted by another return.
    void ConfereLancamento();
    void PreparaPagamentoLancado(kt::Query& q) const;
    // Opens Q_TituloTravado, its parameter set; for an own-reader row the reads that come
    // after it go in the same round trip (previa_).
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
    void DefineParametros(bool instrucaoExiste);
    void RegrasBordero(double titulo, double bordero, double& insereFatura, double& tipoBaixa);
    void ValidaComplemento();
    void FalhaLinha(const QString& erro);

    void Encerra(bool completo, std::exception_ptr falha);
    void Confirma();
    void Desfaz();
    void GravaRejeitadas();
    void RestauraTela();
    QString RenomeiaArquivo(const QString& arquivo);

    QString ArquivoDoRetorno() const;
    bool PelaLinha() const;
    QString TipoDesconto() const;

    Contexto& form_;
    bool servico_ = false;
    bool progresso_ = false;   // a progress bar was chosen for the run

    TBlocoLiquidacao qryProcessaRetorno;
    TValidaInstrucao Q_ValidaInstrucao;
    kt::Query qryParametros;
    kt::Query Q_Titulo;
    kt::Query Q_ContaCorrente;
    double contaAberta_ = 0;   // the account Q_ContaCorrente holds during a run
    kt::Query Q_BorderoDados;
    kt::Query Q_TituloTravado;
    // The reads of the current row sent with its title's lock: their results by index.
    struct Previa {
        kt::Connection::Lote lote;
        int bordero = -1;
        int pagamento = -1;
    };
    Previa previa_;

    int processadas_ = 0;
    int inconsistencias_ = 0;
    int ignoradas_ = 0;
    QList<qint64> rejeitadas_;   // ID_ARQUIVO_RETORNO of the failed rows
    bool transacao_ = false;
    bool pelaDataCredito_ = false;   // the row's account settles on the credit date
    QVariant posicao_;               // the row current when the run started
    bool telaBloqueada_ = false;
};
