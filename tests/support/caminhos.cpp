/*
 * Returns paths fixed at compile time: the build must define each macro as a string literal,
 * because QStringLiteral accepts nothing else.
 */
#include "support/caminhos.h"

namespace kt::teste {

QString PastaFonte() { return QStringLiteral(KT_SOURCE_DIR); }
QString PastaFixtures() { return QStringLiteral(KT_FIXTURES_DIR); }
QString CaminhoBiblioteca() { return QStringLiteral(KT_LIBRARY_PATH); }
QString CaminhoHost() { return QStringLiteral(KT_HOST_PATH); }
QString PastaHospedes() { return QStringLiteral(KT_HOSPEDES_DIR); }
QString ArquivoNomesExportados() { return QStringLiteral(KT_EXPORT_NAMES_FILE); }

} // namespace kt::teste
