#pragma once
// Returns of the factoring companies TrendBank, Factoring NA and Credit Partners, and
// their motive tables.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Credit Partners: occurrences 03, 05, 39, 42 and 75.
const TabelaDeMotivos& MotivosCreditPartners();
// Factoring NA: the Credit Partners rows of occurrences 03 and 39, less the codes its
// files never carry.
const TabelaDeMotivos& MotivosFactoringNa();
// TrendBank: one 4-character code, the same list under the occurrences "03", "27" and
// "32" (the trimmed occurrence text, compared exactly); empty otherwise.
QString DescreveMotivoTrendBank(const QString& ocorrencia, const QString& codigo);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaTrendBank(TContextoRetorno*& form);
void ImportaRetornoCobrancaFactoringNa(TContextoRetorno*& form);
void ImportaRetornoCobrancaCreditPartners(TContextoRetorno*& form);
