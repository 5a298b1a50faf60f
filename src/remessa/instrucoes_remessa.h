#pragma once
// The instructions of one remittance, apart from the detail window: the statements of
// its lists and state box, the detach of selected instructions (keeping a title's
// instructions together), of all of them, the undo check of a sent remittance and the
// two checks the generation runs first.
//
// Key lists go to SQL through CLAUSULA_IN: key 0 the instructions to detach, key 99 the
// ones that must stay.

#include "core/db/connection.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace remessa {

// Q_InstrucaoTitulo: :SEQUENCIAL_REMESSA, :ENVIADO (1 when the remittance was sent).
// The grid's columns come first, in its order.
QString SqlInstrucoesRemessa();
// Q_Resumo: per instruction code of :SEQUENCIAL_REMESSA.
QString SqlResumoRemessa();
// Q_SituacaoRemessa: :SEQUENCIAL_REMESSA.
QString SqlSituacaoRemessa();
// Q_ErrosRemessa and Q_CountErrors: :SEQUENCIAL_REMESSA.
QString SqlErrosRemessa();
QString SqlQuantidadeErros();

// PERMITE_DESFAZER_REMESSA_BANC of the connected login is 1; false when it has no row.
bool PermiteDesfazerRemessa(kt::Connection& c);

// The bank's layout name and its accounts that use CobreBemX: without either, the bank's
// remittances cannot be generated.
bool RemessaConfiguradaNoBanco(kt::Connection& c, double banco);

// The instruction belongs to the remittance, whose DATA_ENVIO is set.
bool InstrucaoDeRemessaEnviada(kt::Connection& c, double instrucao, double remessa);

// An instruction selected for detaching.
struct InstrucaoSelecionada {
    double sequencialInstrucao = 0;
    double codigoInstrucao = 0;
    QString numeroTitulo;
};

// Of the instructions listed under key 0, those whose title keeps other instructions in
// the remittance, which must stay (listed under key 99, which is cleared first).
std::vector<InstrucaoSelecionada> InstrucoesRelacionadas(kt::Connection& c, double remessa);
// The warning of InstrucoesRelacionadas.
QString MensagemInstrucoesRelacionadas(const std::vector<InstrucaoSelecionada>& relacionadas);
// Removes from key 0 the keys under key 99.
void MantemRelacionadas(kt::Connection& c);
// The host's detach: of the instructions under key 0, or of every instruction of the
// remittance.
void RemoveInstrucoesListadas(kt::Connection& c);
void RemoveTodasInstrucoes(kt::Connection& c, double remessa);

// The instructions of the remittance without a mapping in INSTRUCAO_BANCO for the bank:
// their key and "code-description".
struct InstrucaoSemDePara {
    double sequencialInstrucao = 0;
    QString descricao;
};
std::vector<InstrucaoSemDePara> InstrucoesSemDePara(kt::Connection& c, double remessa, double banco);
QString MensagemSemDePara(double banco, const std::vector<InstrucaoSemDePara>& sem);

// For titles of the remittance in homologation (HOMOLOGACAO 0): the (account, collection
// species, instruction) triples whose pair has no homologation row.
struct EspecieNaoHomologada {
    double sequencialInstrucao = 0;
    double especie = 0;
    QString descricao;
};
std::vector<EspecieNaoHomologada> EspeciesNaoHomologadas(kt::Connection& c, double remessa);
// The species lines, once per run of the same species; empty when all are homologated.
QString MensagemEspeciesNaoHomologadas(const std::vector<EspecieNaoHomologada>& especies);

} // namespace remessa
