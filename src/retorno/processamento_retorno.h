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
#include "retorno/consultas_processamento.h"
#include "retorno/leituras_adiante.h"
#include "retorno/sessao_retorno.h"
#include "retorno/tentativa_processamento.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

// The run: its preconditions, its transaction and its attempts over the rows (each one a
// TentativaDeProcessamento), and its end.
class TProcessamentoRetorno {
public:
    // The session gives the return's datasets (its rows, the service's rows, error rows,
    // log row and items), its matching object, the step it is in, and the observer told
    // the run's steps and shown its bar.
    TProcessamentoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao);
    ~TProcessamentoRetorno();

    // The click of "Processar Retorno"; a refused precondition or a "No" ends it with the
    // silent abort. A second click while a run of the same session is going on does
    // nothing.
    void Executa();
    // Own-reader rows read ahead (and then posted) in one round trip.
    static constexpr int kLinhasAdiante = retorno::LeiturasAdiante::kLinhasAdiante;

private:
    struct FalhaComplemento {
        QString codigo;
    };
    // The return was processed elsewhere since it was shown.
    struct JaProcessado {};
    // The return's rows changed elsewhere since they were shown.
    struct Alterado {};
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
    void PreparaLinhasProprias();
    void GaranteLog();
    void GravaCabecalho();
    bool ExisteItemAtivo(bool& HasSettled);

    void Encerra(bool completo, std::exception_ptr falha);
    void Confirma();
    void Desfaz();
    void GravaRejeitadas();
    void RestauraTela();
    QString RenomeiaArquivo(const QString& arquivo);

    QString ArquivoDoRetorno() const;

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
    kt::Query Q_Titulo;
    kt::Query Q_ContaCorrente;
    double contaAberta_ = 0;   // the account Q_ContaCorrente holds during a run
    retorno::ContagemDoProcessamento contagem_;
    // The attempt going on, or the last one.
    std::unique_ptr<retorno::TentativaDeProcessamento> tentativa_;
    bool transacao_ = false;
    QVariant posicao_;               // the row current when the run started
    bool telaBloqueada_ = false;
};
