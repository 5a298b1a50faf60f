#pragma once
// The remittance rows the Banco do Brasil CBR641 writers' golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Three titles: a registration with a fine and protest under instruction 06, a write-off,
// and a registration ("1") of discounted collection without protest days.
void LinhasBrasil(ContextoMemoria& ctx);

} // namespace kt::teste
