#pragma once
// Santander's CNAB 400 writers (bank 033): the Santander layout, its version 2.0 and the
// Banespa layout, one set of records whose variants change how the agreement, the account
// and the bank number are placed, the collecting agency and the header and trailer fillers.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaSantander(TContextoRemessa*& form);
void GeraRemessaCobrancaSantanderV2_0(TContextoRemessa*& form);
void GeraRemessaCobrancaBanespa(TContextoRemessa*& form);
