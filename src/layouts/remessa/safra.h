#pragma once
// Banco Safra (422) CNAB 400 remittance writers: the template and versions 1 to 3. The
// versions share the template's header and trailer and change how interest, discount and
// rebate are placed; versions 2 and 3 move the rebate of a registration to a record 6.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaSafra(TContextoRemessa*& form);
void GeraRemessaCobrancaSafrav1(TContextoRemessa*& form);
void GeraRemessaCobrancaSafrav2(TContextoRemessa*& form);
void GeraRemessaCobrancaSafrav3(TContextoRemessa*& form);
