#pragma once
// What every test program does around its cases, whichever libraries it links.

namespace kt::teste {

// Before the application object: Qt offscreen unless the environment names a platform,
// and GoogleTest's own options taken out of the arguments.
void PreparaPrograma(int& argc, char** argv);

// The program's exit code for RUN_ALL_TESTS' result. One CTest entry for many cases: every
// case that ran was skipped (what it needs is not here) is told by the exit code
// KT_CODIGO_PULADOS names, which the entry takes for "skipped". An entry with cases that
// passed beside skipped ones passed, and names them.
int CodigoDeSaida(int resultado);

} // namespace kt::teste
