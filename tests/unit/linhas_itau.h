#pragma once
// The remittance rows every golden file of the Itaú family is written from: three titles
// that between them reach the guarantor and its absence, accents and quotes, long and short
// title numbers, a fine by amount, by percentage and none, a PIX location on a
// registration and on another occurrence, an invoice key, a null one and an empty one.
// And the legacy rows (Q_ArquivoItau) of two titles, with the sign blanks of their query.

#include "support/contexto_memoria.h"

namespace kt::teste {

// Fills ctx's rows (qryRemessaCNAB400) and registers the guarantor 11222333000181.
void LinhasItau(ContextoMemoria& ctx);

// Defines and fills ctx's Q_ArquivoItau; Q_Banco gets one row of the given bank.
void LinhasItauLegado(ContextoMemoria& ctx, int banco = 341);
// Defines Q_ArquivoItau's columns (no rows) and Q_Banco with the given bank.
void DefineLegado(ContextoMemoria& ctx, int banco);

} // namespace kt::teste
