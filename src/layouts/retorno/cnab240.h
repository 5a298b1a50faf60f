#pragma once
// Readers of FEBRABAN CNAB 240 return files: the generic reader, which takes its bank
// from the return, and Sicoob's, which also reads Sicoob's CNAB 400 file.

class TContextoRetorno;
void ImportaRetornoCobrancaCNAB240(TContextoRetorno*& form);
void ImportaRetornoCobrancaSicoob(TContextoRetorno*& form);
