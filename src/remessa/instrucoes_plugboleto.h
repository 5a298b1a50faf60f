#pragma once
// The boleto service's instruction wizard apart from its windows: one new remittance per
// service instruction code (a code with an OCORRENCIA_PLUGBOLETO), each taking with one
// UPDATE the pending instructions of its code that the chosen filter option selects and
// that are fit to be sent; a remittance that takes none is deleted again. The remittances
// are made through the remittance list that opened the wizard, so they are numbered and
// stored as the list numbers and stores every remittance.
//
//   remessa::TInstrucoesPlugBoleto assistente(lista);   // a ListaPlugBoleto
//   remessa::FiltroPlugBoleto f;                          // every unsent instruction
//   assistente.AdicionaInstrucoesRemessa(f);
//
// CLAUSULA_IN: key 99 holds the SEQUENCIAL_REMESSA and key 77 the NUMERO_REMESSA of every
// remittance made since the wizard opened (deleted ones too); key 0 the instructions to
// detach; keys 1 and 2 the bank and the company of the lookups. Every value is bound.

#include "core/client_dataset.h"
#include "core/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace remessa {

enum class OpcaoFiltro {
    Todas,          // "Todas instruções não enviadas"
    GeradasEm,      // "Instruções geradas em"
    TituloAvulso,   // "Título Avulso"
    Bordero,        // "Borderô"
    PastaFechada,   // "Todos os Títulos de Pastas Fechadas"
};

struct FiltroPlugBoleto {
    OpcaoFiltro opcao = OpcaoFiltro::Todas;
    std::optional<QString> especie;   // only titles of this species
    QDate dataInicial, dataFinal;     // GeradasEm, both days whole
    QString numeroTitulo;             // TituloAvulso, as typed
    double bordero = 0;               // Bordero
};

// ---------------------------------------------------------------- statements

// Q_VerificaInstrucao: the service instruction codes, ascending.
QString SqlCodigosServico();
// The UPDATE of an option: :SEQUENCIAL_REMESSA, :INSTRUCAO_COBRANCA_PB, :CODIGO_BANCO,
// :CODIGO_EMPRESA, :SQ_CONTA_CORRENTE, :DATA_REMESSA and the option's own values.
QString SqlAnexaInstrucoesServico(OpcaoFiltro opcao, bool comEspecie);
// Q_RB3: the distinct accounts of a single title's pending instructions of one code and
// of the instructions the remittance holds (column CONTAS).
QString SqlContasTituloAvulso();
// Q_InstrucaoTitulo of the wizard: the instructions of the remittances under key 99.
QString SqlInstrucoesDoAssistente();
// Q_Geradas: :SEQUENCIAL_CT_CORRENTE, :EMPRESA, :DATA_REMESSA and the numbers under key 77.
QString SqlRemessasGeradas();
// The lookups of the bordero ("Borderô", "Data Borderô") and of the single title
// ("Número Título", "Chave", "Valor"): bank under key 1, company under key 2.
QString SqlPesquisaBorderoServico();
QString SqlPesquisaTituloServico();

// A bordero as typed: a whole number, or nothing.
std::optional<double> NumeroBordero(const QString& texto);

// ---------------------------------------------------------------- the wizard's work

// What the wizard reads and writes of the remittance list that opened it.
struct ListaPlugBoleto {
    // The connection the wizard works on (the list's).
    kt::Connection* conexao = nullptr;
    // The list's rows (Main_CDS): new remittances are inserted, posted and applied there,
    // and its handlers fill them.
    kt::ClientDataSet* remessas = nullptr;
    // The company selected in the list, and the account chosen there.
    std::function<double()> empresa;
    std::function<double()> contaCorrente;
    // The bank of that account.
    std::function<double()> codigoBanco;
    // The account as the list describes it (number, " - ", name).
    std::function<QString()> descricaoConta;
    // The list's clean-up of today's empty remittances of the account.
    std::function<void()> removeRemessasZeradas;
};

enum class ResultadoAdiciona {
    Concluido,            // the remittances were made (possibly none)
    EspecieInexistente,   // "Espécie inexistente !": the species edit takes the focus
    ContaDiferente,       // the single title's account differs from the remittance's
    SemCodigoServico,     // "Título Avulso" without any service code
};

class TInstrucoesPlugBoleto {
public:
    explicit TInstrucoesPlugBoleto(ListaPlugBoleto lista);

    const ListaPlugBoleto& Lista() const { return lista_; }

    // The service instruction codes as text, ascending (Q_VerificaInstrucao).
    QStringList CodigosServico();
    // One remittance per service code with the instructions the filter selects; the
    // refusals show their message and make nothing. Database errors are raised where
    // they occur: what was made stays, and stays recorded under keys 99 and 77.
    ResultadoAdiciona AdicionaInstrucoesRemessa(const FiltroPlugBoleto& filtro);
    // Whether any instruction is attached to the remittance (Q_ValidaRemessa).
    bool RemessaPossuiInstrucoes(double remessa);
    void ExcluiRemessa(double remessa);

    // The instruction is in that remittance and its file was made: the message, true.
    bool VerificaInstrucaoEnviada(double remessa, double instrucao);
    // Detaches the instructions (remittance, instruction) through the host's procedure,
    // refreshes the list and removes today's empty remittances; nothing when one of them
    // was already sent (false, after its message).
    bool RemoveInstrucoes(const std::vector<std::pair<double, double>>& selecionadas);
    // Every remittance under key 99 loses its instructions and goes.
    void DesfazRemessasGeradas();
    // The list read again, its pending row dropped.
    void ReabreLista();
    // The list's pending updates dropped and a new, unsaved row begun (numbered by the list).
    void NovaLinhaNaLista();
    // The keys of the remittances made (77 and 99) emptied.
    static void LimpaRemessasGeradas(kt::Connection& conexao);

private:
    double criaRemessa();

    ListaPlugBoleto lista_;
};

} // namespace remessa
