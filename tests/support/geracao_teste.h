#pragma once
// The remittances of tests/fixtures/remessa/geracao.sql and what the generation tests build
// on them: a detail form whose datasets are the real row queries, the list's row of one
// remittance, and its instruction rows.

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "remessa/geracao.h"
#include "support/contexto_teste.h"

#include <QString>

namespace kt::teste {

// The generation's two closing messages.
inline const QString kGeracaoConcluida = QStringLiteral("Processo de Geração do Arquivo concluído!");
inline const QString kGeracaoNaoGerada = QStringLiteral("Não foi possível gerar o arquivo de remessa!");

inline constexpr double kEmpresaGeracao = 78;
inline constexpr double kBancoGeracao = 998;
inline constexpr double kContaGeracao = 9801, kContaCobreBemX = 9803, kContaPlugBoleto = 9804, kContaEmail = 9805;
inline constexpr double kRemessaPares = 98401, kRemessaSemHomologacao = 98402, kRemessaCobreBemX = 98403,
                        kRemessaPlugBoleto = 98404, kRemessaEmail = 98405, kRemessaTerceiraDoDia = 98406,
                        kRemessaDiaSeguinte = 98407, kRemessaSemConta = 98408, kRemessaSemNotas = 98409;

// Connects (company 1), loads the fixture once per program and puts back what the tests
// change: the remittances' file, user and send date, the titles' remittance type, the
// accounts' and company's directories and layout names, the e-mail settings of account
// 9805, homologation rows and history, and this connection's divergences.
void PreparaGeracao();

// The remittance detail form as the writers see it: a generation session on the module's
// connection, its queries under the names of the test stand-ins, its format by layout item.
class ContextoBanco : public remessa::SessaoGeracao {
public:
    ContextoBanco();

    FormatoRemessa Formato() const override { return FormatoDoCodigo(itemLayout); }
    // Opens Q_Parametros, Q_Banco, the bank's row query and its copy Q_Remessa, as the
    // generation does for the remittance.
    void Abre(double remessa, double codigoBanco, double conta, double empresa);

    int itemLayout = 1;
    Query& linhas;
    Query& arquivoItau;
    Query& arquivoReal;
    Query& registro7;
    Query& banco;
    Query& parametros;
};

// The list's row of one remittance (KEVRA_FIN.REMESSA), saved by its key.
class RemessaDaLista {
public:
    explicit RemessaDaLista(double remessa);
    Query qry;
    Provider dsp;
    ClientDataSet cds;
};

// The remittance's instruction rows, as the detail window's CDS_InstrucaoTitulo has them.
class InstrucoesDaRemessa : public Query {
public:
    explicit InstrucoesDaRemessa(double remessa);
};

// One value of a statement's first row, as text (empty for NULL or no row).
QString ValorSql(const QString& sql);

} // namespace kt::teste
