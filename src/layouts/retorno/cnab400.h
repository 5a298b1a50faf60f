#pragma once
// Small pieces the CNAB 400 readers of several families build their descriptions from.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Settles the title when CODIGO_OCORRENCIA is one of the given codes.
std::function<bool(Leitura&)> LiquidaNasOcorrencias(std::vector<int> ocorrencias);

// The reader with one detail record, type "1", of these steps.
LeitorRetorno ComDetalhe(LeitorRetorno leitor, std::vector<Passo> passos);

// Reads with the description that `monta` builds once, on first use.
template <LeitorRetorno (*monta)()>
void LeRetornoCom(TContextoRetorno& ctx)
{
    static const LeitorRetorno leitor = monta();
    LeRetorno(ctx, leitor);
}

} // namespace kt::layouts::retorno
