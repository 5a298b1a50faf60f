#pragma once
// Banco Fibra's CNAB 400 return readers (Fibra, version 3, version 4), on the Safra
// layout, and their two motive tables.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// The Fibra reader's motive texts, under occurrences 03, 15, 16 and 17.
const TabelaDeMotivos& MotivosFibra();
// The texts of versions 3 and 4, under occurrences 03, 15 and 16.
const TabelaDeMotivos& MotivosFibraV3();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaFibra(TContextoRetorno*& form);
void ImportaRetornoCobrancaFibraV3(TContextoRetorno*& form);
void ImportaRetornoCobrancaFibraV4(TContextoRetorno*& form);
