#pragma once
// The remittance rows the golden files of the Fibra, Pine and ABC Brasil families are
// written from: three titles of the banks 237, 224 and 33 that between them reach the
// wallets "6", "D" and "4", a fine of 2 %, none and 2.5 %, a printed guarantor and none,
// an invoice with its key, none, and one with an empty key, accents in names.

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasFibra(ContextoMemoria& ctx);
// The same rows with a wallet of digits ("7") on the second title, for C6, which writes the
// wallet as a number.
void LinhasC6(ContextoMemoria& ctx);

} // namespace kt::teste
