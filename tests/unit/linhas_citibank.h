#pragma once
// The remittance rows the expected files of the CitiBank family (CitiBank, HSBC, Unibanco,
// Banco Rural, BIC) are written from: the three shared titles (linhas_titulos.h) with a
// bank number of 12, 2 and 5 characters, the species DM, NP and "01", a boleto printed on
// titles 1 and 3, a fine on titles 1 and 3, an observation; Q_Banco and Q_Parametros on
// their one row (bank 453, the company "Conceição Ltda").

#include "support/contexto_memoria.h"

namespace kt::teste {

void LinhasCitiBank(ContextoMemoria& ctx);

} // namespace kt::teste
