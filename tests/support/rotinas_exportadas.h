#pragma once
// The entry routines of the module's layouts by their exports' names, as the export list
// (host/exports.list) pairs them: a test table names a writer or a reader by its export and
// reaches the routine through the list the library is built from.

#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"

#include <vector>

namespace kt::teste {

// The writer's or the reader's entry routine; nullptr when the list has no such export.
RotinaRemessa RotinaDoEscritor(const char* exportacao);
RotinaRetorno RotinaDoLeitor(const char* exportacao);
// The routine's name as the list gives it; nullptr when it has no such export.
const char* NomeDaRotina(const char* exportacao);

// The writers' and the readers' exports as the banks' descriptions name them, each once, in
// their order: the writers of each family's places, then its writers no reader meets; the
// readers of its places.
const std::vector<const char*>& EscritoresDasDescricoes();
const std::vector<const char*>& LeitoresDasDescricoes();

} // namespace kt::teste
