/*
 * Holds one replaceable function pointer for remittance layouts and one for return layouts, and
 * resolves names through them. The public functions only choose which of the two the shared
 * templates work on.
 */
#include "core/layouts_exportados.h"

#include "core/erros.h"

namespace kt {

namespace {

// One installed lookup per side, told apart by its type.
template <class Busca>
Busca& buscaAtual()
{
    static Busca busca = nullptr;
    return busca;
}

template <class Busca>
Busca instala(Busca busca)
{
    Busca anterior = buscaAtual<Busca>();
    buscaAtual<Busca>() = busca;
    return anterior;
}

template <class Busca>
auto localiza(const QString& nome)
{
    // A missing lookup and an unknown name raise the same error, so a caller never has to test the
    // result for null.
    if (!buscaAtual<Busca>())
        throw ErroCarregandoDll();
    auto f = buscaAtual<Busca>()(nome);
    if (!f)
        throw ErroCarregandoDll();
    return f;
}

} // namespace

BuscaLayoutRemessaFn InstalaBuscaLayoutRemessa(BuscaLayoutRemessaFn busca) { return instala(busca); }

BuscaLayoutRetornoFn InstalaBuscaLayoutRetorno(BuscaLayoutRetornoFn busca) { return instala(busca); }

TLayoutRemessa LocalizaLayoutRemessa(const QString& nome) { return localiza<BuscaLayoutRemessaFn>(nome); }

TLayoutRetorno LocalizaLayoutRetorno(const QString& nome) { return localiza<BuscaLayoutRetornoFn>(nome); }

} // namespace kt
