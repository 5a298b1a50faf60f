#pragma once
// The row queries of a return (KEVRA_FIN.ARQUIVO_RETORNO): the rows a bank reader wrote
// and the rows fetched from the boleto service, as the return detail window shows them.
// Shared so that a context of the engines built without the window reads the very same
// columns.

#include "core/dataset.h"

#include <QString>

#include <span>

namespace retorno {

// A column of a grid of the return detail window, as its row query selects it: the name
// the query gives it, its caption, and the expression it is selected from when it is not
// the return row's own column of that name.
struct ColunaDaGrade {
    const char* coluna;
    const char* legenda;
    const char* expressao = nullptr;
};
// The columns the reader rows' grid and the service rows' grid show, in their order: their
// row queries select them first, the window gives them their captions.
std::span<const ColunaDaGrade> GradeLinhasRetorno();
std::span<const ColunaDaGrade> GradeLinhasServico();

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
