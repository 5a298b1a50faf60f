#pragma once
// The remittance rows the Santander and Banespa writers' golden files are written from.

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasSantander(ContextoMemoria& ctx);

} // namespace kt::teste
