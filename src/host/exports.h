#pragma once
// The module's exported C functions and the lookup of a layout export by name.

#include <QString>
#include <QStringList>

class TContextoRemessa;
class TContextoRetorno;

#define KT_API extern "C" __attribute__((visibility("default")))

KT_API void DBSyncXE(void* reservado1, void* reservado2, const char* textoConexao);
KT_API void SetEmpresa(double empresa);
KT_API void LibExit();
// Opens the remittance list: modally (after the clock check) or modelessly.
KT_API void Ex_F_ArquivoRemessa(void* reservado, bool modal);
// Opens the return list: modally (after the clock check) or modelessly.
KT_API void Ex_F_ArquivoRetorno(void* reservado, bool modal);

using TLayoutRemessa = void (*)(TContextoRemessa** form);
using TLayoutRetorno = void (*)(TContextoRetorno** form);

// Every exported name, and the layout names by side, as the export list gives them.
const QStringList& NomesExportados();
const QStringList& NomesLayoutRemessa();
const QStringList& NomesLayoutRetorno();

// The export of that exact name among the module's own exported functions; only layout
// names are looked up. A missing name raises ErroCarregandoDll ("erro tratado").
TLayoutRemessa BuscaLayoutRemessa(const QString& nome);
TLayoutRetorno BuscaLayoutRetorno(const QString& nome);
