#pragma once
// The Sicredi CNAB 400 return readers (bank 748): the Sicredi reader and Sicredi V2,
// alike but for the position and form of the credit date.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// The Sicredi motive texts: the tariffs of occurrence 28 (stored under 28) and the
// motives of every other occurrence (stored under 0).
const TabelaDeMotivos& MotivosSicredi();
// The text of a code under a row's occurrence; empty when the group has none.
QString DescreveMotivoSicredi(int ocorrencia, const QString& codigo);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaSicredi(TContextoRetorno*& form);
void ImportaRetornoCobrancaSicrediV2(TContextoRetorno*& form);
