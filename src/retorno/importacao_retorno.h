#pragma once
// The import of a bank return file into the current return: "&Importar Arquivo" of the
// return detail window.
//
// Own-reader accounts: the user picks the file (its directory becomes the company's
// return directory), the rows of an earlier import are deleted, and the file goes to the
// CobreBemX component (accounts flagged for it) or to the bank reader whose exported
// name the bank or the account names. After a reader that returns normally the return's
// one log row is written (created on the first import, reused by later ones) and the
// settlement dates shown are refreshed; whatever happened, the buttons follow the rows,
// a failure is shown, and processing is offered while the return has rows and is not
// processed. Service accounts ("PM", "PA") upload the file to the boleto service instead;
// their rows come later from "Consultar".
//
// Used by the detail window only; one instance per click.

#include "core/db/query.h"

#include <QString>

#include <exception>

class TF_ArquivoRetornoDetalhe;

class TImportacaoRetorno {
public:
    explicit TImportacaoRetorno(TF_ArquivoRetornoDetalhe& form);

    void B_ImportarArquivoClick();

    // TIPO_REMESSA of the return's account: its key, or the first account with the
    // return's number of the selected company and the return's bank; empty without one.
    QString TipoRemessaContaRetorno();
    // The reader named by the bank, or by the return's account when some account of the
    // bank has a reader of its own; then the log row, the refresh and the end message.
    // A name that is empty or not a reader export: "Não foi possível Importar os títulos
    // do arquivo retorno!". Any other failure of the reader passes on.
    void ExecutaLayoutRetorno();
    // The reading by the CobreBemX component, then the log row and the end message.
    void ImportaRetornoCobreBemX();
    // DATA_BAIXA and pago_pix of the settled titles of the rows that are not excluded.
    void AtualizaBaixaTitulos();

    // Every row of the return given in sequencial_retorno.
    kt::Query Q_ExcluiArquivoRetorno;
    // DATA_BAIXA and pago_pix of the title given in sequencial_titulo_receber.
    kt::Query Q_Titulo;

private:
    void importaArquivo();
    void leArquivo();
    void encerraImportacao(const std::exception_ptr& falha);
    void enviaAoServico();
    // The file picked in the open dialog, which then is ArquivoImportado and gives the
    // company's return directory; empty when the user cancels.
    QString escolheArquivo();
    void excluiLinhas();
    void aposLeitura(bool atualizaBaixas);
    void habilitaProcessamento();
    void gravaLog();
    bool pendente() const;

    TF_ArquivoRetornoDetalhe& form_;
};
