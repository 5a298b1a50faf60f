#pragma once
// The Banco Rendimento CNAB 400 return and its motive table.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Motive texts of the Rendimento return: occurrences 03 and 16 of its own, 15 as the
// Bocom BBM 107 table has it.
const TabelaDeMotivos& MotivosRendimento();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaRendimento(TContextoRetorno*& form);
