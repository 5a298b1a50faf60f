#pragma once
// The import of a bank return file into the current return: "&Importar Arquivo" of the
// return detail window.
//
// Own-reader accounts: the user picks the file (its directory becomes the company's
// return directory), the rows of an earlier import are deleted, and the file goes to the
// CobreBemX component (accounts flagged for it) or to the bank reader whose exported
// name the bank or the account names. After a reader that returns normally the return's
// one log row is written (created on the first import, reused by later ones) and the
// settlement dates shown are refreshed; whatever happened, the buttons follow the rows and
// a failure is shown; an import that ends well tells its context so, and whether the
// return may be processed (it has rows and is not processed). The rows are replaced under the return's lock, which processing takes too,
// and only while the database keeps the return pending: a return processed (or ignored)
// since the window showed it refuses the file, and nothing is offered. Service accounts ("PM", "PA") upload the file to the boleto service instead;
// their rows come later from "Consultar".
//
// One instance per click, over the context the detail window gives it (the list's row
// and directory, the open dialog) and the return's session.

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"
#include "layouts/contexto_retorno.h"
#include "retorno/sessao_retorno.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <set>

class TImportacaoRetorno {
public:
    // The session gives the return's datasets, its matching object and the reading every
    // bank reader and the CobreBemX reading work on (its ArquivoImportado and SeqConta are
    // set here); its observer is told the import's steps and shown the reading's bar.
    TImportacaoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao);

    void B_ImportarArquivoClick();

    // TIPO_REMESSA of the return's account: its key, or the first account with the
    // return's number of the selected company and the return's bank; empty without one.
    QString TipoRemessaContaRetorno();
    // The reader named by the bank, or by the return's account when some account of the
    // bank has a reader of its own; then the log row, the refresh and the end message.
    // A name that is empty or not a reader export: "Não foi possível Importar os títulos
    // do arquivo retorno!" and false. Any other failure of the reader passes on.
    bool ExecutaLayoutRetorno();
    // The reading by the CobreBemX component, then the log row and the end message.
    void ImportaRetornoCobreBemX();
    // DATA_BAIXA and pago_pix of the settled titles of the rows that are not excluded.
    void AtualizaBaixaTitulos();

    // Every row of the return given in sequencial_retorno.
    kt::Query Q_ExcluiArquivoRetorno;
    // Key, DATA_BAIXA and pago_pix of the titles whose keys are given in
    // sequencial_titulo_receber (a numeric array, as text).
    kt::Query Q_Titulo;

private:
    // The rows the database refused while the reader stored them: their line numbers and
    // the first refusal's text.
    struct RecusasDoBanco {
        QStringList linhas;
        QString primeira;
        std::set<qint64> vistas;
        bool conflito = false;   // a refusal was a deadlock or a serialization failure
        void anota(const kt::ClientDataSet& ds, const kt::ReconcileRow& linha, const kt::ReconcileError& e);
        QString mensagem() const;
    };

    void importaArquivo();
    // An error row for every detail line the reader could not read (unless it gave one),
    // and the reading's error rows stored, inside the import's transaction.
    void gravaErrosDaLeitura();
    // The end of a reading: how many rows were read and which lines were refused.
    QString mensagemDeConclusao() const;
    void leArquivo();
    void encerraImportacao(const std::exception_ptr& falha);
    void enviaAoServico();
    // The file the window's user picks, which then is ArquivoImportado and gives the
    // company's return directory; empty when the user cancels.
    QString escolheArquivo();
    void excluiLinhas();
    // The rows and the log row as the database keeps them, after a failed reading.
    void desfazLeitura();
    // A discount that asks for a rebate instruction the company has not configured.
    void confereParametros();
    // Asks before a file of the same name and content as one another return of the account
    // was processed from is imported again (an unprocessed one is caught at processing,
    // where a payment already posted becomes an error row).
    void confereArquivoNovo(const QString& arquivo, double conta);
    // Locks the return (as processing does) and says whether the database keeps it
    // pending; when it does not, recusa_ says why.
    bool retornoPendente();
    void aposLeitura(bool atualizaBaixas);
    void habilitaProcessamento();
    void gravaLog();
    bool pendente() const;
    bool temLinhas() const;
    void avisa(const retorno::Aviso& aviso) { sessao_.observador.Notifica(aviso); }

    retorno::ContextoComando& form_;
    retorno::SessaoRetorno& sessao_;
    QString recusa_;   // why the database's state of the return refused the import
    // The stored rows the replacement of a file read here was asked about (none asked when
    // there were none); an upload to the boleto service replaces them without a question.
    std::optional<QList<qint64>> linhasPerguntadas_;
};
