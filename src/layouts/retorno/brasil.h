#pragma once
// The Banco do Brasil CNAB 400 return layout (Banco do Brasil and FIDCS Exodus) and its
// motive table.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// The Banco do Brasil motive texts, with the rows of a group of occurrences under its
// first one: 2; 3; 5 for 5, 6, 7, 8 and 15; 9 for 9, 10 and 20; 72.
const TabelaDeMotivos& MotivosBrasil();
// The code's text under the row's occurrence; empty when it has none.
QString DescreveMotivoBrasil(int ocorrencia, const QString& codigo);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaBrasil(TContextoRetorno*& form);
void ImportaRetornoCobrancaFIDCSEXODUS(TContextoRetorno*& form);
