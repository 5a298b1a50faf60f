// Where the tests find the tree, its fixtures and what the build made. The paths are
// compiled into caminhos.cpp alone, so that no other file's compilation names the tree.
#pragma once

#include <QString>

namespace kt::teste {

QString PastaFonte();             // the root of the source tree
QString PastaFixtures();          // tests/fixtures
QString CaminhoBiblioteca();      // the module's shared library
QString CaminhoHost();            // the host stand-in program
QString PastaHospedes();          // the small test hosts (tests/hospedes)
QString ArquivoNomesExportados(); // the names of the export list, one a line

} // namespace kt::teste
