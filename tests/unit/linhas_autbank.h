#pragma once
// The remittance rows the AutBank correspondent writer's golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Remittance bank 623. Row 1: a Bradesco title in portfolio 6 with a fine and the
// guarantor printed; row 2: a title of bank 33 in portfolio 1, no fine, no guarantor.
void LinhasAutBank(ContextoMemoria& c);

} // namespace kt::teste
