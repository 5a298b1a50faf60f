#pragma once
// The CitiBank family of CNAB 400 remittance writers: CitiBank, HSBC, Unibanco, Banco
// Rural and BIC write the CitiBank records with their own identification of the company
// (agency and account, or its code at the bank). Prosper (votorantim.cpp) takes the
// CitiBank detail too.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaCitiBank(TContextoRemessa*& form);
void GeraRemessaCobrancaHSBC(TContextoRemessa*& form);
void GeraRemessaCobrancaUnibanco(TContextoRemessa*& form);
void GeraRemessaCobrancaRural(TContextoRemessa*& form);
void GeraRemessaCobrancaBic(TContextoRemessa*& form);

namespace kt::layouts::citibank {

const Tabela& Cabecalho();
const Tabela& Detalhe();

} // namespace kt::layouts::citibank
