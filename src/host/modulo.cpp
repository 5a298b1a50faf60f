// Load and unload of the shared library.
#include "host/inicializacao.h"

void DescarregaModulo();

namespace {
__attribute__((constructor)) void aoCarregar() { InicializaBiblioteca(); }
__attribute__((destructor)) void aoDescarregar() { DescarregaModulo(); }
} // namespace
