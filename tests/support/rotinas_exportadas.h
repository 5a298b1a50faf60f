#pragma once
// The entry routines of the module's layouts by their exports' names, as the export list
// (host/exports.list) pairs them: a test table names a writer or a reader by its export and
// reaches the routine through the list the library is built from.

#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"

namespace kt::teste {

// The writer's or the reader's entry routine; nullptr when the list has no such export.
RotinaRemessa RotinaDoEscritor(const char* exportacao);
RotinaRetorno RotinaDoLeitor(const char* exportacao);
// The routine's name as the list gives it; nullptr when it has no such export.
const char* NomeDaRotina(const char* exportacao);

} // namespace kt::teste
