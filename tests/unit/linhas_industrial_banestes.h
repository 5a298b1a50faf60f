#pragma once
// The remittance rows the Industrial do Brasil and Banestes writers' golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasIndustrial(ContextoMemoria& ctx);

} // namespace kt::teste
