#pragma once
// Readers of Sofisa (two versions), Voiter and Prosper: Itaú's return layout with the
// fields each bank places differently, and their motive tables.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Sofisa's motive texts, by occurrence (3, 15, 16) and code; both versions decode with it.
const TabelaDeMotivos& MotivosSofisa();
// Voiter's motive texts, occurrence 3 only.
const TabelaDeMotivos& MotivosVoiter();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaSofisa(TContextoRetorno*& form);
void ImportaRetornoCobrancaSofisaV2(TContextoRetorno*& form);
void ImportaRetornoCobrancaVoiter(TContextoRetorno*& form);
void ImportaRetornoCobrancaProsper(TContextoRetorno*& form);
