#pragma once
// The datasets of one return as the import and the processing work on them: its rows
// (KEVRA_FIN.ARQUIVO_RETORNO), its error rows, its log row and log items, its bank row,
// its accounts and the boleto service's rows, with what happens on their events: a row
// appended takes its defaults and, before its post, the return's company; every posted
// row and log row is stored at once (while a file is read, the rows are stored together
// when the reading ends: GravacaoEmLote); a log row stored puts its counters on the return.
// A row the database refuses is reported once and stays in the dataset, pending, so
// that nothing is lost unseen.
//
// The return detail window and the engines' test context both hold one; the window adds
// only the grids' captions (chained after the queries' own AfterOpen).

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"

#include <QString>

#include <set>
#include <vector>

namespace retorno {

class DadosRetorno {
public:
    // What the datasets need of their owner (the detail window, a test).
    class Ligacao {
    public:
        virtual ~Ligacao() = default;
        // The return list's current row: the return these datasets belong to.
        virtual kt::ClientDataSet& Retorno() const = 0;
        virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) = 0;
    };

    // The queries run on conexao.
    DadosRetorno(kt::Connection& conexao, Ligacao& ligacao);
    DadosRetorno(const DadosRetorno&) = delete;
    DadosRetorno& operator=(const DadosRetorno&) = delete;

    // The rows, the log row with its items, and the error rows of the return, read again.
    void AbreLinhas(double sequencialRetorno);
    void RecarregaLogs(double sequencialRetorno);
    void RecarregaErros(double sequencialRetorno);
    void AbreBanco(double codigoBanco);
    kt::Connection& conexao() const { return conexao_; }
    // Next value of a sequence of the host.
    double ProximoSequencial(const QString& nome) const;
    // The return shown: the one whose rows were opened last.
    double RetornoExibido();
    // The log row was stored: its counters and processed flag go to the return row.
    void LogGravado();
    // While on (a file being read), a posted row stays pending and takes its key only
    // when GravaLinhas stores it; off, every posted row is stored at once.
    void GravacaoEmLote(bool ligada) { emLote_ = ligada; }
    // Stores the pending rows: the new rows without a key take theirs in their order, and
    // go to the table in a few statements; a refusal there sends them again one by one,
    // so that every refused row is reconciled (and said) as when stored at once. A
    // deadlock or a serialization failure refuses no row: it is raised (the caller runs
    // the whole transaction again).
    void GravaLinhas();
    // The new rows go in statements of at most this many, each sent without waiting for
    // the one before: the rows after it are bound while the server stores it.
    static constexpr size_t kLinhasPorComando = 1000;
    // The pending log items (cdsLogItem) stored, a statement a part of them (a few when
    // their empty columns differ): any refusal stores none of them, as the first refusal
    // of ApplyUpdates(0) does. The items stay in the dataset, stored.
    void GravaItensDoLog();

    kt::Query qryRetorno;
    kt::Provider dspRetorno;
    kt::ClientDataSet cdsRetorno;
    kt::Query qryErros;
    kt::Provider dspErros;
    kt::ClientDataSet cdsErros;
    kt::Query qryLog;
    kt::Provider dspLog;
    kt::ClientDataSet cdsLog;
    kt::Query qryLogItem;
    kt::Provider dspLogItem;
    kt::ClientDataSet cdsLogItem;
    kt::Query qryBanco;
    kt::Query qryContaCorrente;
    kt::Query Q_RetornoPlugBoleto;
    kt::Provider DSP_RetornoPlugBoleto;
    kt::ClientDataSet CDS_RetornoPlugBoleto;

private:
    kt::ClientDataSet& retorno() const { return ligacao_.Retorno(); }
    kt::ReconcileAction linhaRecusada(const kt::ReconcileRow& linha, const kt::ReconcileError& recusa);

    kt::Connection& conexao_;
    Ligacao& ligacao_;
    std::set<qint64> avisadas_;   // refused rows already reported
    bool emLote_ = false;
    QString recusaLog_;           // the database's refusal of the log row
};

// The next n values of a sequence of the host, in one statement, ascending (as n calls of
// ProximoSequencial would give them).
std::vector<double> ProximosSequenciais(kt::Connection& conexao, const QString& sequencia, int n);

// Stores pending inserts of a dataset as its provider would, one INSERT for each run of
// rows that write the same columns with values of the same kinds (an array per column;
// rows of values for kinds that do not go in an array). False (nothing stored, nothing changed)
// when some change is not an insert, the dataset checks rights or its provider adjusts
// changes; a refusal raises the database's error and stores none of them.
bool InsereEmLote(kt::ClientDataSet& ds, const std::vector<kt::PendingChange>& alteracoes);
// The same for the dataset's own pending changes in this order (DataSet::PendingOrder), their
// values made a statement's part at a time.
bool InsereEmLote(kt::ClientDataSet& ds, const std::vector<kt::DataSet::PendingRef>& alteracoes);

// The account number of a statement (alias c) is the text of the parameter, or the same
// number when both are digits only ("0012345" is account 12345).
QString MesmaConta(const QString& parametro);

} // namespace retorno
