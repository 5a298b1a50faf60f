#pragma once
// The lookup of a layout writer or reader by its exported name, as a seam: the remittance
// and return sides call it without knowing the exports, and the library's start-up
// installs the module's own lookups (layouts/exportacoes.h), which find only layout names
// among the module's exports.

#include <QString>

class TContextoRemessa;
class TContextoRetorno;

// The same types as the layout exports (layouts/exportacoes.h).
using TLayoutRemessa = void (*)(TContextoRemessa** form);
using TLayoutRetorno = void (*)(TContextoRetorno** form);

namespace kt {

using BuscaLayoutRemessaFn = TLayoutRemessa (*)(const QString& nome);
using BuscaLayoutRetornoFn = TLayoutRetorno (*)(const QString& nome);

// Install a lookup (nullptr removes it); each returns the one it replaces.
BuscaLayoutRemessaFn InstalaBuscaLayoutRemessa(BuscaLayoutRemessaFn busca);
BuscaLayoutRetornoFn InstalaBuscaLayoutRetorno(BuscaLayoutRetornoFn busca);

// The writer or reader of that exact name; raise ErroCarregandoDll ("erro tratado") when
// the name is not a layout export of that side or no lookup is installed.
TLayoutRemessa LocalizaLayoutRemessa(const QString& nome);
TLayoutRetorno LocalizaLayoutRetorno(const QString& nome);

} // namespace kt
