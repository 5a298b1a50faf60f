#pragma once
// Caixa's CNAB 400 return readers (bank 104) and their motive table.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Caixa's motive texts, keyed by the motive code alone (rows under occurrence 0).
const TabelaDeMotivos& MotivosCaixa();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaCaixa(TContextoRetorno*& form);
void ImportaRetornoCobrancaCaixaV2(TContextoRetorno*& form);
