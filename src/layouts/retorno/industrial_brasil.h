#pragma once
// The CNAB 400 return layout of Banco Industrial do Brasil, which Banestes and Banco
// Paulista share, and the motive tables of its readers.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Sofisa's motive table with the rows Industrial do Brasil adds (Rendimento builds on it).
const TabelaDeMotivos& MotivosIndustrialBrasil();

// Text of a motive code under the row's occurrence (3, 15 and 16); Banestes decodes its
// occurrence code with it.
QString DescreveMotivoIndustrialBrasil(int ocorrencia, const QString& codigo);
// Banco Paulista: only under occurrence 3 or 50 and above; each text answers to its
// code and to the code 50 above it.
QString DescreveMotivoPaulista(int ocorrencia, const QString& codigo);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaIndustrialBrasil(TContextoRetorno*& form);
void ImportaRetornoCobrancaBanestes(TContextoRetorno*& form);
void ImportaRetornoCobrancaPaulista(TContextoRetorno*& form);
