#pragma once
// Banco Votorantim's CNAB 400 return reader and its two motive tables.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// One motive field read twice: as 2-character rejection codes (occurrences 3, 15, 16,
// 17 and 18) and as 4-character codes of the payer's allegations and the protest and
// instruction notices (occurrences 24, 25 and 57).
const TabelaDeMotivos& MotivosRejeicaoVotorantim();
const TabelaDeMotivos& MotivosAvisoVotorantim();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaVotorantim(TContextoRetorno*& form);
