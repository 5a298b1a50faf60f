#pragma once
// The BMP Money Plus return: the Bradesco CNAB 400 layout with the title key alone in
// the control field, and BMP's own motive table.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Motive texts of the BMP return, by occurrence (02, 03, 06, 09, 10, 17, 24, 27, 28, 30,
// 32, 35) and code.
const TabelaDeMotivos& MotivosBMP();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaBMP(TContextoRetorno*& form);
