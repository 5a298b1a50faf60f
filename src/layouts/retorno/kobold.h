#pragma once
// The Kobold factoring company's CNAB 400 return reader: its own detail layout, looked up
// under Itaú's code 341, with 4-character motive codes.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Kobold's motive texts by code alone, whatever the occurrence (held under occurrence 0).
const TabelaDeMotivos& MotivosKobold();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaKobold(TContextoRetorno*& form);
