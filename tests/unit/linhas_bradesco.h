#pragma once
// The remittance rows every golden file of the Bradesco family is written from: three
// titles that between them reach the fine and its absence, the nosso número forms, both
// discount rules, the guarantor and its absence, accents and quotes, an invoice with a
// key, none, and one with an empty key.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Fills ctx's rows; layoutRemessa is the account's LAYOUT_REMESSA on every row.
void LinhasBradesco(ContextoMemoria& ctx, int layoutRemessa);

// The guarantor 11222333000181 registered with its address (Q_BradescoRegistro7).
void CadastraAvalista(ContextoMemoria& ctx);

} // namespace kt::teste
