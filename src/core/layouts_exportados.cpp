#include "core/layouts_exportados.h"

#include "core/erros.h"

namespace kt {

namespace {
BuscaLayoutRemessaFn& buscaAtual()
{
    static BuscaLayoutRemessaFn busca = nullptr;
    return busca;
}
} // namespace

BuscaLayoutRemessaFn InstalaBuscaLayoutRemessa(BuscaLayoutRemessaFn busca)
{
    BuscaLayoutRemessaFn anterior = buscaAtual();
    buscaAtual() = busca;
    return anterior;
}

TLayoutRemessa LocalizaLayoutRemessa(const QString& nome)
{
    if (!buscaAtual())
        throw ErroCarregandoDll();
    TLayoutRemessa f = buscaAtual()(nome);
    if (!f)
        throw ErroCarregandoDll();
    return f;
}

} // namespace kt
