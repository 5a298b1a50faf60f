#pragma once
// The remittance rows the Banco Paulista writer's golden file is written from: three
// titles, a discount, an abatement, a printed guarantor and none, a Bradesco number and
// none, accents and quotes in names.

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasPaulista(ContextoMemoria& c);

} // namespace kt::teste
