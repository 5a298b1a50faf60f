#pragma once
// The windows of a generation, as the detail window hands them to the engine
// (TJanelasGeracao of remessa/geracao.h): the file-name dialog of an account with a fixed
// directory (TF_ArquivoRemessaDetalheArquivo) and the divergence report of the seal check
// (TF_Rel_DivergenciaHomologacaoRemessa).

#include "remessa/geracao.h"

class QWidget;

// The dialog and the report, owned by dono while they are shown.
TJanelasGeracao JanelasGeracao(QWidget* dono = nullptr);
