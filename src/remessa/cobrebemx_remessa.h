#pragma once
// The remittance file of an account flagged UTILIZA_COBREBEMX, written by the CobreBemX
// component (contas_cobranca/cobrebemx.h) instead of a bank writer.

#include "core/dataset.h"
#include "layouts/contexto_remessa.h"

// Hands the rows of Q_Remessa (the copy of the chosen row query) to the component with the
// file chosen in form.nome_arquivo() and the bank settings of form.Q_Banco(); codigoBanco is
// the remittance's bank. True after "Processo de Geração do Arquivo concluído!"; any failure
// (component, a missing column, the write) shows "Não foi possível gerar o arquivo de
// remessa!" and gives false.
bool GeraRemessaCobreBemX(TContextoRemessa& form, kt::DataSet& Q_Remessa, double codigoBanco);
