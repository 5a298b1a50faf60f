#pragma once
// The generation of a remittance file ("Gerar Arquivo" / "Enviar Arquivo" of the detail
// window) from its start: the checks of the instructions, one generation of a remittance at
// a time, then either the hand-over of a service account's instructions to the boleto
// service or the rows of the bank, the file name and target and the file by the account's
// writer or component (remessa/geracao.h). It works on the generation (TGeracaoRemessa)
// that the window fills with a generation session (remessa::SessaoGeracao), whose
// connection it runs on and which the writer reads; the dialogs and what the window shows
// meanwhile are handed in (TJanelasGeracao).

#include "remessa/geracao.h"
#include "remessa/sessao_geracao.h"

// The generation's checks over the remittance's instructions; each marks the offending
// instruction rows "Advertência" and shows its message. True when every instruction has a
// bank mapping.
bool VerificaInstrucoesDePara(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa,
                              double codigoBanco);
// True (it stops the generation) when a title in homologation uses a species without it.
bool VerificaEspecieHomologada(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa);

// One generation of the remittance of c.remessa's current row: the checks (a failing one
// aborts), the generation's lock and, under it, the remittance read again: one generated
// (or deleted) since the window read it, or whose instructions are no longer the ones the
// window shows, is refused with a message, and the window shows it as stored; the notice; for a boleto service account ("PM", "PA") its
// instructions read again and sent (EnviaRemessaPlugBoleto), the remittance's state and row
// read again and its titles stamped with the account's type; for any other account every
// writer's query opened (AbreConsultasRemessa), the target chosen (EscolheDestinoRemessa)
// and, once confirmed, the file produced (ProduzArquivoRemessa) and the window told
// (ArquivoEncerrado). A normal end tells the window whether the remittance is now sent.
void GeraRemessa(TGeracaoRemessa c);
