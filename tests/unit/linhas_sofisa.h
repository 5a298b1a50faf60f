#pragma once
// The remittance rows the golden files of the Sofisa family (Sofisa, Rendimento, Bocom
// BBM 107) are written from: three titles that between them reach a printed guarantor
// and none, a fine and none, the nosso número forms, the title's bank as Bradesco,
// Sofisa and Santander, an invoice with its key, one without a key and none, accents,
// quotes and punctuation in names and addresses.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Fills ctx's rows; layoutRemessa is the account's LAYOUT_REMESSA on every row.
void LinhasSofisa(ContextoMemoria& ctx, int layoutRemessa);

} // namespace kt::teste
