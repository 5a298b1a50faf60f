#pragma once
// Three remittance rows with every column that the Votorantim, Prosper and factoring
// writers (ZFAC, TrendBank, Kobold, Factoring NA, Credit Partners) read, so that each of
// their expected files is worked out from the same titles:
//   row 1: a registration by a company, with discount, rebate, interest, protest, a
//          guarantor, an invoice and a fine;
//   row 2: a change of a person's title with bank number "0", no boleto and nothing else;
//   row 3: a registration with only a rebate, accents and quotes in the payer, a
//          twelve-digit phone and a fine without an invoice.

#include "support/contexto_memoria.h"

namespace kt::teste {

void AdicionaLinhasFactoring(DataSet& linhas);

} // namespace kt::teste
