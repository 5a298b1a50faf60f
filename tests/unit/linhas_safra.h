#pragma once
// The remittance rows the Safra writers' golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Row 1: a registration with protest, fine, interest, an undated discount and a rebate;
// row 2: a change with a rebate and nothing else; row 3: a registration of TIPO_COBRANCA 1
// with a dated discount, a fine and interest, no rebate.
void LinhasSafra(ContextoMemoria& c);

} // namespace kt::teste
