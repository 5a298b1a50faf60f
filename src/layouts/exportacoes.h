#pragma once
// The module's layout exports: each writer's and reader's C function of the export list
// (host/exports.list), which passes its reference on to the entry routine, the names of the
// list, and the lookup of a layout export by name.

#include <QString>
#include <QStringList>

class TContextoRemessa;
class TContextoRetorno;

#define KT_API extern "C" __attribute__((visibility("default")))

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

// Both sides find their layouts among the module's own exports (core/layouts_exportados.h).
void InstalaLayoutsExportados();
