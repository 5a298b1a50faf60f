#pragma once
// Banco ABC Brasil (246) and Banco Industrial do Brasil (604) versions 2 and 3: the Fibra
// detail grid with the fine, the bank numbers by remittance and title bank, and record 5
// (the company's address) and record 4 (the invoice) after the detail where they apply.

#include "layouts/remessa/fibra.h"

// Entry routines, one per export.
void GeraRemessaCobrancaAbcBrasilV2(TContextoRemessa*& form);
void GeraRemessaCobrancaAbcBrasil(TContextoRemessa*& form);
void GeraRemessaCobrancaIndustrialBrasilV2(TContextoRemessa*& form);
void GeraRemessaCobrancaIndustrialBrasilV3(TContextoRemessa*& form);
