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
#include "retorno/bloco_liquidacao.h"

#include <QString>
#include <QList>

#include <exception>

class QProgressBar;
class TF_ArquivoRetornoDetalhe;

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
// Posts the list row of the window's return and stores it at once.
void GravaRetorno(TF_ArquivoRetornoDetalhe& form);

} // namespace retorno

class TProcessamentoRetorno {
public:
    explicit TProcessamentoRetorno(TF_ArquivoRetornoDetalhe& form);

    // The click of "Processar Retorno"; a refused precondition or a "No" ends it with the
    // silent abort. A second click while a run is going on does nothing.
    void Executa();

private:
    struct FalhaComplemento {
        QString codigo;
    };

    kt::DataSet& Linhas() const;
    kt::ClientDataSet& Retorno() const;
    double Banco() const;
    void RecarregaErros();

    void Processa();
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
    void RegrasBordero(double titulo, double& insereFatura, double& tipoBaixa);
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

    TF_ArquivoRetornoDetalhe& form_;
    bool servico_ = false;
    QProgressBar* progresso_ = nullptr;

    TBlocoLiquidacao qryProcessaRetorno;
    TValidaInstrucao Q_ValidaInstrucao;
    kt::Query qryParametros;
    kt::Query Q_Titulo;
    kt::Query Q_ContaCorrente;
    kt::Query Q_BorderoDados;

    int processadas_ = 0;
    int inconsistencias_ = 0;
    int ignoradas_ = 0;
    QList<qint64> rejeitadas_;   // ID_ARQUIVO_RETORNO of the failed rows
    bool transacao_ = false;
    bool pelaDataCredito_ = false;   // the row's account settles on the credit date
    QVariant posicao_;               // the row current when the run started
    bool telaBloqueada_ = false;
};
