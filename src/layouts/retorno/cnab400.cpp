/*
 * Supplies a settlement test and a detail record that reader descriptions plug in.
 */
#include "layouts/retorno/cnab400.h"

#include <algorithm>

namespace kt::layouts::retorno {

std::function<bool(Leitura&)> LiquidaNasOcorrencias(std::vector<int> ocorrencias)
{
    // The closure owns the list, so it outlives this call; an empty list settles nothing.
    return [lista = std::move(ocorrencias)](Leitura& l) {
        return std::find(lista.begin(), lista.end(), l.Ocorrencia()) != lista.end();
    };
}

LeitorRetorno ComDetalhe(LeitorRetorno leitor, std::vector<Passo> passos)
{
    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = std::move(passos);
    // Appended, so records already in the reader stay ahead.
    leitor.registros.push_back(std::move(detalhe));
    return leitor;
}

} // namespace kt::layouts::retorno
