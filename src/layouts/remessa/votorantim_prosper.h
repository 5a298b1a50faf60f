#pragma once
// Banco Votorantim (655) and Banco Prosper CNAB 400 remittance writers: one detail per row,
// numbered by the rows' SEQUENCIAL_LINHA, and the trailer by the first row's TOTAL_LINHAS.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaVotorantim(TContextoRemessa*& form);
void GeraRemessaCobrancaProsper(TContextoRemessa*& form);
