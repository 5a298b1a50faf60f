#pragma once
// The Banco Cruzeiro do Sul CNAB 400 return, which carries no motives.

class TContextoRetorno;
void ImportaRetornoCobrancaCruzeiroDoSul(TContextoRetorno*& form);
