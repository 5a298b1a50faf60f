#pragma once
// Banco do Brasil's CBR641 CNAB 400 writers for seven-digit agreements: the collection
// writer (detail "7" and a fine record "5" after each registration), its 7POS form
// (district and a 40-character address) and the FIDCS Exodus fund's form (detail "1",
// no fine record, discount and rebate merged for discounted collection).

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaBrasil(TContextoRemessa*& form);
void GeraRemessaCobrancaBrasil_CBR641_7POS(TContextoRemessa*& form);
void GeraRemessaCobrancaFIDCSEXODUS(TContextoRemessa*& form);
