#pragma once
// The Banco Real rows (Q_ArquivoReal) of its golden file: two titles, a company and a
// person, each with its detail and its message record.

#include "support/contexto_memoria.h"

#include <vector>

namespace kt::teste {

// The columns of Q_ArquivoReal, all text as the writer reads them.
const std::vector<ColunaTeste>& ColunasArquivoReal();
// Defines Q_ArquivoReal's columns on ctx and fills its two rows.
void LinhasReal(ContextoMemoria& ctx);

} // namespace kt::teste
