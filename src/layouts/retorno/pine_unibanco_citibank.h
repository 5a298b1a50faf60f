#pragma once
// The Pine, Unibanco and Citibank CNAB 400 return readers and their motive tables.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Pine and Unibanco texts by motive code (occurrence 0), whatever the occurrence;
// Citibank texts by occurrence (06, 10, 15, 17) and code.
const TabelaDeMotivos& MotivosPine();
const TabelaDeMotivos& MotivosUnibanco();
const TabelaDeMotivos& MotivosCitiBank();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaPine(TContextoRetorno*& form);
void ImportaRetornoCobrancaUnibanco(TContextoRetorno*& form);
void ImportaRetornoCobrancaCitiBank(TContextoRetorno*& form);
