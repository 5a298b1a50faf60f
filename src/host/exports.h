#pragma once
// The module's exported C functions: its lifecycle and its two windows here, the layout
// exports and their lookup by name in layouts/exportacoes.h.

#include "forms/lado_janelas.h"

#include "layouts/exportacoes.h"

KT_API void DBSyncXE(void* reservado1, void* reservado2, const char* textoConexao);
KT_API void SetEmpresa(double empresa);
KT_API void LibExit();
// Opens the remittance list: modally (after the clock check) or modelessly.
KT_API void Ex_F_ArquivoRemessa(void* reservado, bool modal);
// Opens the return list: modally (after the clock check) or modelessly.
KT_API void Ex_F_ArquivoRetorno(void* reservado, bool modal);
