#pragma once
// Attaching pending collection instructions to a remittance, apart from its dialog: one
// UPDATE per scope that writes the remittance key into every eligible instruction, the
// account check of a single title, and the statements of the dialog's three lookups.
//
//   remessa::PedidoAnexacao p;
//   p.escopo = remessa::EscopoAnexacao::Todas;
//   p.sequencialRemessa = 1000; p.contaCorrente = 1; p.codigoBanco = 237; p.codigoEmpresa = 1;
//   p.dataRemessa = QDate(2026, 12, 15);
//   remessa::AnexaInstrucoes(conexao, p);
//
// The lookups read the bank under CLAUSULA_IN key 1 and the company under key 2.

#include "core/db/connection.h"

#include <QDate>
#include <QString>

#include <optional>

namespace remessa {

enum class EscopoAnexacao {
    Todas = 1,            // every unsent instruction
    GeradasEm = 2,        // instructions generated between two dates
    TituloAvulso = 3,     // the instructions of one title
    PastasFechadas = 4,   // titles of closed shipping lists, and titles outside any list
    Bordero = 5,          // the titles of one bordero
};

struct PedidoAnexacao {
    EscopoAnexacao escopo = EscopoAnexacao::Todas;
    double sequencialRemessa = 0;
    double contaCorrente = 0;   // the remittance's account
    double codigoBanco = 0;
    double codigoEmpresa = 0;
    QDate dataRemessa;
    std::optional<QString> especie;          // only titles of this species
    std::optional<QString> instrucaoServico; // boleto-service remittances carry one instruction code
    QDate dataInicial, dataFinal;            // GeradasEm
    QString numeroTitulo;                    // TituloAvulso
    double bordero = 0;                      // Bordero
};

// The UPDATE of the request's scope.
QString SqlAnexacao(const PedidoAnexacao& p);
// Runs it; the number of instructions attached.
qint64 AnexaInstrucoes(kt::Connection& c, const PedidoAnexacao& p);

// The distinct accounts of the instructions a single title would bring and of those the
// remittance holds (instrucaoServico empty: any code).
int ContasDaAnexacaoAvulsa(kt::Connection& c, const PedidoAnexacao& p);

// The species code exists in ESPECIE_TITULO.
bool EspecieExiste(kt::Connection& c, const QString& especie);

// The dialog's lookups: titles ("Número Título", "Chave", "Valor"), species ("Descrição",
// "Código") and borderos ("Borderô", "Data Borderô").
QString SqlPesquisaTituloAvulso();
QString SqlPesquisaEspecie();
QString SqlPesquisaBordero();

// The pieces of the attachment statements that the boleto service's wizard shares
// (remessa/instrucoes_plugboleto.h). Aliases: i the instruction, t its title, ic its code,
// e the title's species, pr the company's parameters, b the title's bank, ec and ca its
// collection species and wallet, s the configuration.
namespace condicoes {
// FROM and the joins of i.
QString Origem();
// The title's effective bank, and its account (its own, else the bank's).
QString BancoDoTitulo();
QString ContaDoTitulo();
// :SQ_CONTA_CORRENTE is the title's account, or the title has none.
QString ContaDaRemessa();
// The title is open at :DATA_REMESSA, or the instruction still has to go.
QString TituloEmAberto();
// The title has no sale note, or one with an authorized or non-electronic invoice.
QString NotaFiscal();
// No mapping of the code for :CODIGO_BANCO is flagged not to be sent.
QString NaoEnviar();
// The code has a mapping for :CODIGO_BANCO that does not wait for the entry
// confirmation, or whose confirming instruction the title has.
QString ConfirmacaoEntrada();
// No later instruction ia of the title changes its rebate (meeting the extra condition,
// which starts with AND).
QString SemAlteracaoPosterior(const QString& extra = QString());
// One of the title's orders is in a shipping list (a closed one).
QString EmRomaneio(bool fechado);
// FROM of the lookups' titles t with e, ec, ca and s.
QString TitulosDaPesquisa();
} // namespace condicoes

} // namespace remessa
