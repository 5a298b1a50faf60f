#pragma once
// Attaching pending collection instructions to a remittance, apart from its dialog: one
// UPDATE per scope that writes the remittance key into every eligible instruction, the
// account check of a single title, and the statements of the dialog's three lookups.
//
//   remessa::PedidoAnexacao p;
//   p.escopo = remessa::EscopoAnexacao::Todas;
//   p.sequencialRemessa = 1000; p.contaCorrente = 1; p.codigoBanco = 237; p.codigoEmpresa = 1;
//   p.dataRemessa = QDate(2026, 12, 15);
//   remessa::AnexaInstrucoes(Conexao(), p);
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

} // namespace remessa
