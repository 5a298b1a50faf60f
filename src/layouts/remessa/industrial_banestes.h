#pragma once
// The CNAB 400 writers of Banco Industrial do Brasil's first layout (bank 604, a guarantor
// record 5 after the detail) and of Banestes (bank 021, a second detail carrying the
// guarantor): one header and trailer, each bank its own detail records.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaIndustrialBrasil(TContextoRemessa*& form);
void GeraRemessaCobrancaBanestes(TContextoRemessa*& form);
