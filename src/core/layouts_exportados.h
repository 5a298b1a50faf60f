#pragma once
// The lookup of a layout writer by its exported name, as a seam: the remittance side calls
// it without knowing the exports, and the library's start-up installs the module's own
// lookup (host/), which finds only layout names among the module's exports.

#include <QString>

class TContextoRemessa;

// The same type as the writer exports (host/exports.h).
using TLayoutRemessa = void (*)(TContextoRemessa** form);

namespace kt {

using BuscaLayoutRemessaFn = TLayoutRemessa (*)(const QString& nome);

// Installs the lookup (nullptr removes it); returns the one it replaces.
BuscaLayoutRemessaFn InstalaBuscaLayoutRemessa(BuscaLayoutRemessaFn busca);

// The writer of that exact name; raises ErroCarregandoDll ("erro tratado") when the name is
// not a layout export or no lookup is installed.
TLayoutRemessa LocalizaLayoutRemessa(const QString& nome);

} // namespace kt
