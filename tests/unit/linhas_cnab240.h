#pragma once
// The remittance rows the golden files of the generic CNAB 240 and Sicoob writers are
// written from: two titles, the first reaching every "yes" branch of the writers (collection
// type 1, printed by the bank, interest, discount, protest, fine, acceptance, guarantor,
// correspondent bank), the second every "no" branch; `banco` is the remittance's bank.

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasCnab240(ContextoMemoria& c, int banco);

} // namespace kt::teste
