#pragma once
// The remittance rows the Daycoval writers' golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Row 1: portfolio 4 through Bradesco, an invoice, a printed guarantor; row 2: portfolio 1
// of bank 707, rebate instruction 04, no invoice, no guarantor; row 3: portfolio 4 through
// Itaú, the registration code unpadded, an invoice without key.
void LinhasDaycoval(ContextoMemoria& c);

} // namespace kt::teste
