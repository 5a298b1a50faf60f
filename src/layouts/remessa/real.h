#pragma once
// Banco Real's CNAB 400 writer (bank 356): a detail and a message record per title, from
// the rows of Q_ArquivoReal, which arrive formatted to their widths.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaReal(TContextoRemessa*& form);
