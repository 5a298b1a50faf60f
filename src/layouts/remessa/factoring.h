#pragma once
// CNAB 400 remittance writers of factoring companies. ZFAC, TrendBank and Kobold share one
// layout (factoring.cpp): a header without bank or agency, a detail that names the company
// by its code at the factoring company, a trailer. Factoring NA and Credit Partners write
// the "FATURIZACAO" layout (faturizacao.cpp).

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaZFAC(TContextoRemessa*& form);
void GeraRemessaCobrancaTrendBank(TContextoRemessa*& form);
void GeraRemessaCobrancaKobold(TContextoRemessa*& form);
void GeraRemessaCobrancaFactoringNA(TContextoRemessa*& form);         // faturizacao.cpp
void GeraRemessaCobrancaCreditPartners(TContextoRemessa*& form);

namespace kt::layouts::factoring {

// The bank's number of a title as TrendBank and Factoring NA write it: NOSSO_NUMERO upper-
// cased and trimmed; 12 zeros when that is ".", empty or "0", else the result A-fitted to 12.
QString NumeroDoBanco12(Linha& linha);

// Kobold's check digit of a bank number: KEVRA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD on the
// generation's connection, given agency, account (5 digits), portfolio and number joined. A
// database failure raises its error; no row or a null gives an empty digit.
QString DigitoKobold(kt::Connection& conexao, const QString& numero);

} // namespace kt::layouts::factoring
