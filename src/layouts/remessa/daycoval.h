#pragma once
// Banco Daycoval (707) CNAB 400 remittance writers in four versions, on the Sofisa family's
// header, invoice record and trailer, and the correspondent-bank writer on the AutBank
// layout, whose detail is Daycoval's with its own bank-number block.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaDaycoval(TContextoRemessa*& form);
void GeraRemessaCobrancaDaycovalv1(TContextoRemessa*& form);
void GeraRemessaCobrancaDaycovalv102018(TContextoRemessa*& form);
void GeraRemessaCobrancaDaycovalV2(TContextoRemessa*& form);
void GeraRemessaCobrancaCorrespondenteAutBank(TContextoRemessa*& form);   // autbank.cpp

namespace kt::layouts::daycoval {

// The template's detail: the title's bank number and the account's bank text in 071-107
// for portfolio "4", the guarantor in 352-381 when the account prints one.
const Tabela& Detalhe();

} // namespace kt::layouts::daycoval
