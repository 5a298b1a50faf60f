#pragma once
// The Rural and Indusval CNAB 400 return readers: the ABC Brasil frame with a row of
// error flags (Rural) or one motive code read whatever the occurrence (Indusval).

#include "layouts/retorno/leitor_retorno.h"

#include <vector>

namespace kt::layouts::retorno {

// A Rural error flag: its position within the 61-character flag field and its text.
// Position 21 has two rows, in this order.
struct FlagRural {
    int posicao;
    const char* texto;   // UTF-8
};
const std::vector<FlagRural>& FlagsRural();

// The Indusval motive texts by code alone (stored under occurrence 0).
const TabelaDeMotivos& MotivosIndusval();

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaRural(TContextoRetorno*& form);
void ImportaRetornoCobrancaIndusval(TContextoRetorno*& form);
