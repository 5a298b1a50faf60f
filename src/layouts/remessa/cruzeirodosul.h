#pragma once
// Banco Cruzeiro do Sul (bank 229), CNAB 400: the Itaú detail with the fields it changes.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaCruzeiroDoSul(TContextoRemessa*& form);
