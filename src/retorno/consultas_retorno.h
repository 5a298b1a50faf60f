#pragma once
// The row queries of a return (KEVRA_FIN.ARQUIVO_RETORNO): the rows a bank reader wrote
// and the rows fetched from the boleto service, as the return detail window shows them.
// Shared so that a context of the engines built without the window reads the very same
// columns.

#include "core/dataset.h"

#include <QString>

namespace retorno {

// The rows of the return given in :sequencial_retorno, with the account's layout and
// settlement columns, the title's settlement date and whether it was paid by PIX.
QString SqlLinhasRetorno();
// The service rows of the return given in :SEQUENCIAL_RETORNO, with the customer.
QString SqlLinhasServico();

// The returns of the company (:EMPRESA) and bank (:BANCO) dated in the period
// (:DATA_INICIAL, :DATA_FINAL), with their log rows' counters and processed flag, newest
// first; and the company's pending returns.
QString SqlListaRetornos();
QString SqlRetornosPendentes();
// The key of the list's rows, and the columns that are not the return's own.
void ChavesListaRetornos(kt::DataSet& ds);

} // namespace retorno
