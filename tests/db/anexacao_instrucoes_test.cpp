// Attaching pending instructions to a remittance, on the real database: for one title and
// its instruction in many situations, which of the five scopes attach it; the species and
// service-code filters, the dates of scope 2, the bordero written by scope 5, the account
// check of a single title and the dialog's lookups.
#include "core/db/query.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "remessa/anexacao_instrucoes.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kt;
using namespace kt::teste;
using remessa::EscopoAnexacao;
using remessa::PedidoAnexacao;

namespace {

// The same number is written out in the SQL of CriaBase and in the comparisons with 9000, so they
// have to change together.
constexpr double kRemessa = 9000;
constexpr double kTitulo = 50001;
constexpr double kInstrucao = 50001;
// Lies between the two write-off dates of the scenarios, 10 and 20 December, which is what makes
// one fall before the remittance and the other after it.
const QDate kDataRemessa(2026, 12, 15);

// A title of company 1 at Bradesco (account 1, wallet 9, which prints the boleto and so
// needs the bank's number), approved, without invoices, and its pending registration made
// at midnight of 14 December; remittance 9000 of account 1 dated the 15th.
void CriaBase()
{
    Executa(QStringLiteral(
        "INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data, numero_remessa)"
        " VALUES (9000, 1, 237, 1, TIMESTAMP '2026-12-15 09:00:00', 2)"));
    // Number T-9001, bordero 3099, bank 237 and account 1 repeat the values of PedidoBase. If they
    // drift apart, the scopes that search by title or by bordero stop finding the row and
    // scenarios fail for the wrong reason.
    Executa(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
        " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco,"
        " data_emissao, data_vencimento, valor, situacao_aprovacao, sequencial_bordero)"
        " VALUES (50001, 1, 1, 'T-9001', 101, 'DM', 1, 237, 1, '00000050001', TIMESTAMP '2026-12-01 00:00:00',"
        "         TIMESTAMP '2027-01-10 00:00:00', 100, 'A', 3099)"));
    // sequencial_remessa is left out, so it is null, which is what makes the instruction pending.
    // The bordero is left out too, which lets a later test prove that attaching writes it.
    Executa(QStringLiteral(
        "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
        " data, usuario, situacao_aprovacao) VALUES (50001, 50001, 1, TIMESTAMP '2026-12-14 00:00:00', 'kevra', 'A')"));
}

// A sale note of the title and its electronic invoice.
QString notaDoTitulo(const char* situacaoNfe, int formaEmissao, const char* pedido = "NULL", const char* situacaoNota = "N")
{
    // Returns three statements joined by semicolons with none at the end, so callers that add more
    // start their text with ";". The order number %3 is used twice and goes in without quotes,
    // which lets the default NULL be a real SQL null. The last arg call fills %3 and %4 together.
    return QStringLiteral("INSERT INTO kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, situacao, sequencial_pedido)"
                          " VALUES (50001, 1, 990001, '1', '%4', %3);"
                          "INSERT INTO kevra_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, situacao, forma_emissao)"
                          " VALUES (50001, 50001, '%1', %2);"
                          "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber,"
                          " sequencial_nota_saida, sequencial_pedido) VALUES (50001, 50001, 50001, %3)")
        .arg(QString::fromLatin1(situacaoNfe))
        .arg(formaEmissao)
        .arg(QString::fromLatin1(pedido), QString::fromLatin1(situacaoNota));
}

// The title was written off before the remittance, went to a bank already, and goods of
// its sale came back (an entry note of origin 'D' whose invoice is authorized).
const char* kBaixadoEmRemessa =
    "UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-10 00:00:00' WHERE sequencial_titulo_receber = 50001;"
    "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
    " sequencial_remessa, data, situacao_aprovacao) VALUES (50002, 50001, 1, 1, TIMESTAMP '2026-11-01 00:00:00', 'A');"
    "INSERT INTO kevra_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, origem, situacao) VALUES (50001, 1, 'D', 'A');";

// One situation and its expected result. The same scenario is run once per scope, from fresh base
// rows each time.
struct Cenario {
    // Shown in the failure trace, so it should tell the scenario apart from the others.
    const char* nome;
    // Statements are separated by semicolons and the text is split on that character, so none may
    // appear inside an SQL literal. Empty means the base rows are used as they are.
    QString preparo;                              // statements run after the base rows
    // One digit per scope in ascending order, since the test collects them from 1 to 5: "145"
    // means that scopes 2 and 3 must leave the instruction alone, and "" that nothing attaches it.
    const char* escopos;                          // the scopes that attach the instruction
    // May be empty; otherwise it is called after PedidoBase and can override what that filled in.
    std::function<void(PedidoAnexacao&)> pedido;  // changes of the request
};

// Scenario texts are UTF-8.
QString s(const char* t) { return QString::fromUtf8(t); }

// Mostly changes one thing from a base that all five scopes accept, so a wrong digit points at a
// single rule. Where a rule has an exception there is a pair of scenarios, one on each side:
// awaiting the entry confirmation gives "", and once an instruction with code 51 exists the result
// is "12345" again. A new rule needs both sides as well, because a scenario expecting "" alone
// would also pass if the statements broke the row in some other way.
std::vector<Cenario> Cenarios()
{
    // The write-off of 10 December precedes the remittance of the 15th and blocks every scope,
    // while that of the 20th blocks none; code 2 goes through in spite of the earlier date. An
    // invoice in situation D passes with issue form 2, but with form 1 only scope 4 takes the
    // title. A shipping list without data_baixa removes scope 4, and closing it on 2 December
    // brings the scope back. A written-off title that already went to a bank and had goods
    // returned is left to scope 1, unless the return is still in situation P, when nothing
    // attaches it.
    return {
        {"pendente", {}, "12345", {}},
        {"já em uma remessa", s("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = 1 WHERE sequencial_instrucao_receber = 50001"), "", {}},
        {"título não aprovado", s("UPDATE kevra_fin.titulo_receber SET situacao_aprovacao = 'N' WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"título sem aprovação informada", s("UPDATE kevra_fin.titulo_receber SET situacao_aprovacao = NULL WHERE sequencial_titulo_receber = 50001"),
         "12345", {}},
        {"baixado antes da remessa",
         s("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-10 00:00:00' WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"baixado depois da remessa",
         s("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-20 00:00:00' WHERE sequencial_titulo_receber = 50001"), "12345", {}},
        {"baixado, mas é a baixa pelo banco",
         s("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-10 00:00:00' WHERE sequencial_titulo_receber = 50001;"
           "UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 2 WHERE sequencial_instrucao_receber = 50001"),
         "12345", {}},
        {"código que não gera remessa",
         s("UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 50 WHERE sequencial_instrucao_receber = 50001"), "", {}},
        {"espécie sem remessa bancária",
         s("UPDATE kevra_fin.titulo_receber SET codigo_especie = 'CH' WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"outro banco",
         s("UPDATE kevra_fin.titulo_receber SET codigo_banco = 341, sequencial_conta_corrente = 2 WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"banco correspondente",
         s("UPDATE kevra_fin.titulo_receber SET codigo_banco = 341, banco_correspondente = 237, seq_conta_correspondente = 1,"
           " sequencial_conta_corrente = 2 WHERE sequencial_titulo_receber = 50001"),
         "12345", {}},
        {"outro índice", s("UPDATE kevra_fin.titulo_receber SET codigo_indice = 2 WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"outra empresa local", s("UPDATE kevra_fin.titulo_receber SET codigo_empresa_local = 12 WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"aprovação exigida e instrução não aprovada",
         s("UPDATE kevra.config_kevra SET aprovacao_pagamento = 1;"
           "UPDATE kevra_fin.instrucao_titulo SET situacao_aprovacao = NULL WHERE sequencial_instrucao_receber = 50001"),
         "", {}},
        {"aprovação exigida e instrução aprovada", s("UPDATE kevra.config_kevra SET aprovacao_pagamento = 1"), "12345", {}},
        {"título de outra conta",
         s("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, nome)"
           " VALUES (61, 1, 1, '7777', 'Segunda Bradesco');"
           "UPDATE kevra_fin.titulo_receber SET sequencial_conta_corrente = 61 WHERE sequencial_titulo_receber = 50001"),
         "", {}},
        {"sem conta no título: a conta padrão do banco",
         s("UPDATE kevra_fin.titulo_receber SET sequencial_conta_corrente = NULL WHERE sequencial_titulo_receber = 50001"), "12345", {}},
        {"boleto impresso sem número do banco",
         s("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = '' WHERE sequencial_titulo_receber = 50001"), "", {}},
        {"nota fiscal autorizada", notaDoTitulo("A", 1), "12345", {}},
        {"nota fiscal em contingência", notaDoTitulo("D", 2), "12345", {}},
        // Scope 4 asks no invoice of a title outside every shipping list.
        {"nota fiscal denegada", notaDoTitulo("D", 1), "4", {}},
        {"não enviar ao banco",
         s("UPDATE kevra_fin.instrucao_banco SET nao_enviar = 1 WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1"), "", {}},
        {"código sem de/para no banco",
         s("INSERT INTO kevra_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, gera_remessa) VALUES (77, 'Sem mapa', 1);"
           "UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 77 WHERE sequencial_instrucao_receber = 50001"),
         "145", {}},
        {"aguarda confirmação de entrada",
         s("UPDATE kevra_fin.instrucao_banco SET aguarda_confirmacao_entrada = 1, instrucao_confirmacao_entrada = 51"
           " WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1"),
         "", {}},
        {"entrada já confirmada",
         s("UPDATE kevra_fin.instrucao_banco SET aguarda_confirmacao_entrada = 1, instrucao_confirmacao_entrada = 51"
           " WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1;"
           "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
           " data, situacao_aprovacao) VALUES (50003, 50001, 51, TIMESTAMP '2026-12-01 00:00:00', 'A')"),
         "12345", {}},
        {"abatimento posterior",
         s("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
           " sequencial_remessa, data, situacao_aprovacao) VALUES (50003, 50001, 5, 1, TIMESTAMP '2026-12-14 08:00:00', 'A')"),
         "235", {}},
        {"espécie filtrada: outra", {}, "", [](PedidoAnexacao& p) { p.especie = QStringLiteral("DS"); }},
        {"espécie filtrada: a do título", {}, "12345", [](PedidoAnexacao& p) { p.especie = QStringLiteral("DM"); }},
        {"remessa do serviço com outro código", {}, "", [](PedidoAnexacao& p) { p.instrucaoServico = QStringLiteral("6"); }},
        {"remessa do serviço com o mesmo código", {}, "12345", [](PedidoAnexacao& p) { p.instrucaoServico = QStringLiteral("1"); }},
        // Both dates on the 14th: from midnight to midnight of that day.
        {"gerada durante o dia",
         s("UPDATE kevra_fin.instrucao_titulo SET data = TIMESTAMP '2026-12-14 10:00:00' WHERE sequencial_instrucao_receber = 50001"), "1345", {}},
        {"romaneio aberto",
         s("INSERT INTO kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data) VALUES (50001, 1, TIMESTAMP '2026-12-01 00:00:00');"
           "INSERT INTO kevra_ven.item_romaneio (sequencial_item_romaneio, sequencial_romaneio, sequencial_pedido) VALUES (50001, 50001, 8001);"
           "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, sequencial_pedido)"
           " VALUES (50001, 50001, 8001)"),
         "1235", {}},
        {"romaneio fechado",
         s("INSERT INTO kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, data_baixa)"
           " VALUES (50001, 1, TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2026-12-02 00:00:00');"
           "INSERT INTO kevra_ven.item_romaneio (sequencial_item_romaneio, sequencial_romaneio, sequencial_pedido) VALUES (50001, 50001, 8001);"
           "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, sequencial_pedido)"
           " VALUES (50001, 50001, 8001)"),
         "12345", {}},
        {"baixado e devolvido por boletim do pedido",
         s(kBaixadoEmRemessa) + notaDoTitulo("A", 1, "8100") +
             s(";INSERT INTO kevra_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia_dev, sequencial_pedido, sequencial_nota_entrada)"
               " VALUES (50001, 8100, 50001)"),
         "1", {}},
        {"baixado e devolvido por boletim de nota cancelada",
         s(kBaixadoEmRemessa) + notaDoTitulo("A", 1, "8100", "C") +
             s(";INSERT INTO kevra_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia_dev, sequencial_pedido, sequencial_nota_entrada)"
               " VALUES (50001, 8100, 50001)"),
         // a cancelled sale note lets a written-off title go in every scope by itself
         "12345", {}},
        {"baixado e devolvido pelos documentos da nota de entrada",
         s(kBaixadoEmRemessa) + notaDoTitulo("A", 1) +
             s(";INSERT INTO kevra_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada) VALUES (50001, 50001)"),
         "1", {}},
        {"baixado e destino de conversão de título devolvido",
         s(kBaixadoEmRemessa) +
             s("INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, valor)"
               " VALUES (50002, 1, 'T-ORIGEM', 101, 100);"
               "INSERT INTO kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida) VALUES (50002, 1, 990002);"
               "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, sequencial_nota_saida)"
               " VALUES (50002, 50002, 50002);"
               "INSERT INTO kevra_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada) VALUES (50001, 50002);"
               "INSERT INTO kevra_fin.conversao_titulo_receber (sequencial_conversao, sequencial_titulo_receber) VALUES (50001, 50001);"
               "INSERT INTO kevra_fin.item_conversao_receber (sequencial_item_conversao, sequencial_conversao, sequencial_titulo_receber)"
               " VALUES (50001, 50001, 50002)"),
         "1", {}},
        {"baixado, em remessa, devolução ainda não autorizada",
         s(kBaixadoEmRemessa) + s("UPDATE kevra_mat.nota_entrada SET situacao = 'P';") + notaDoTitulo("A", 1) +
             s(";INSERT INTO kevra_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada) VALUES (50001, 50001)"),
         "", {}},
    };
}

// Fills in the criteria of every scope at once (period, title number, bordero), so the same
// request serves all five and only escopo varies. Species and service code are left at their
// defaults, which do not filter; the tests that need those filters set them afterwards.
PedidoAnexacao PedidoBase(EscopoAnexacao escopo)
{
    PedidoAnexacao p;
    p.escopo = escopo;
    p.sequencialRemessa = kRemessa;
    p.contaCorrente = 1;
    p.codigoBanco = 237;
    p.codigoEmpresa = 1;
    p.dataRemessa = kDataRemessa;
    // Start and end on the same day make the narrowest period. The base instruction, dated
    // midnight of the 14th, is inside it; the scenario that moves it to 10:00 loses scope 2.
    p.dataInicial = p.dataFinal = QDate(2026, 12, 14);
    p.numeroTitulo = QStringLiteral("T-9001");
    p.bordero = 3099;
    return p;
}

QString RemessaDaInstrucao()
{
    // Read as text so that a null remittance simply differs from "9000". An instruction that
    // already belongs to remittance 1 differs as well and is not mistaken for a newly attached
    // one.
    return Valor(QStringLiteral("SELECT sequencial_remessa FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = 50001")).toString();
}

struct Anexacao : ::testing::Test {
    // Runs before each test, so every one starts from the same remittance data whatever ran
    // earlier.
    void SetUp() override { RecomecaRemessas(); }
    // Runs the scenario for one scope and undoes everything afterwards.
    template <class F>
    void emTransacao(F&& f)
    {
        // The code under test is given Conexao() as well, so it works inside this transaction and
        // sees rows that were never committed.
        Connection& c = Conexao();
        c.StartTransaction();
        try {
            f();
        } catch (...) {
            // Without this rollback an exception would leave the transaction open, and the rows of
            // the failed scenario would reach the next one. The error is then passed on so that
            // the test still fails.
            c.Rollback();
            throw;
        }
        // Success is undone too. That is what allows CriaBase to insert the same keys, such as
        // 50001, again on the next run.
        c.Rollback();
    }
};

// Runs every scenario under every scope, collects the scopes that attached the instruction and
// compares the list as one text, so a failure shows at once which scopes are missing or in excess.
TEST_F(Anexacao, EachScopeAttachesExactlyTheEligibleInstructions)
{
    for (const Cenario& cenario : Cenarios()) {
        SCOPED_TRACE(cenario.nome);
        // Declared outside the transactions because it gathers the result of all five runs, each
        // of which is rolled back.
        QString anexaram;
        // The numbers are cast to EscopoAnexacao, so its values must stay 1 to 5 in the order that
        // the expected digits assume.
        for (int e = 1; e <= 5; ++e) {
            emTransacao([&] {
                // Rebuilt for each scope: a successful attachment fills in the remittance, and the
                // next scope would find nothing pending.
                CriaBase();
                // Empty parts are skipped because some texts end in a semicolon and some scenarios
                // have no statements at all.
                for (const QString& comando : cenario.preparo.split(u';', Qt::SkipEmptyParts))
                    Executa(comando);
                PedidoAnexacao p = PedidoBase(static_cast<EscopoAnexacao>(e));
                // Most scenarios leave this function empty, and calling an empty std::function
                // throws.
                if (cenario.pedido)
                    cenario.pedido(p);
                remessa::AnexaInstrucoes(Conexao(), p);
                // Checks the row itself and not the returned count, since a scope may attach other
                // instructions too and the count would not say which.
                if (RemessaDaInstrucao() == QLatin1String("9000"))
                    anexaram += QString::number(e);
            });
        }
        EXPECT_EQ(anexaram, QString::fromLatin1(cenario.escopos));
    }
}

TEST_F(Anexacao, BorderoScopeWritesTheBorderoAndTheCountIsReported)
{
    emTransacao([&] {
        CriaBase();
        // The return value is the number of instructions attached; bordero 3099 holds just the
        // base title.
        EXPECT_EQ(remessa::AnexaInstrucoes(Conexao(), PedidoBase(EscopoAnexacao::Bordero)), 1);
        // CriaBase left this column null, so 3099 can only have been written by the attachment.
        EXPECT_EQ(Valor(QStringLiteral("SELECT sequencial_bordero FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = 50001"))
                      .toString(),
                  QStringLiteral("3099"));
        // Attached once: a second run finds nothing pending.
        EXPECT_EQ(remessa::AnexaInstrucoes(Conexao(), PedidoBase(EscopoAnexacao::Bordero)), 0);
    });
    // Scope 1 takes the demo's pending Bradesco instructions too (titles 1002, 1003 and 1004).
    emTransacao([&] {
        CriaBase();
        // Three demo instructions (102, 201 and 202) plus 50001 make 4. Adding pending
        // instructions for this bank and account to the demo data changes both this count and the
        // list below.
        EXPECT_EQ(remessa::AnexaInstrucoes(Conexao(), PedidoBase(EscopoAnexacao::Todas)), 4);
        // Ordered inside string_agg, because without it the database may join the numbers in any
        // order.
        EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(sequencial_instrucao_receber::text, ',' ORDER BY sequencial_instrucao_receber)"
                                       "  FROM kevra_fin.instrucao_titulo WHERE sequencial_remessa = 9000"))
                      .toString(),
                  QStringLiteral("102,201,202,50001"));
    });
}

// ContasDaAnexacaoAvulsa counts the distinct accounts among what the remittance already holds and
// what the request would add. More than one means that the single title belongs to another
// account.
TEST_F(Anexacao, SingleTitleAccountCheckCountsTheAccountsOfBothSides)
{
    emTransacao([&] {
        CriaBase();
        Executa(QStringLiteral(
            "INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, nome)"
            " VALUES (61, 1, 1, '7777', 'Segunda Bradesco');"));
        // T-9002 differs from the base title in the point that matters, account 61 instead of 1.
        // Its approval is left null, which does not prevent attaching.
        Executa(QStringLiteral(
            "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
            " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco, valor)"
            " VALUES (50002, 1, 1, 'T-9002', 101, 'DM', 1, 237, 61, '1', 50)"));
        Executa(QStringLiteral(
            "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
            " data, situacao_aprovacao) VALUES (50002, 50002, 1, TIMESTAMP '2026-12-14 00:00:00', 'A')"));
        // Puts T-9001 into remittance 9000 first, so the remittance side of the count has account
        // 1. With an empty remittance the 2 expected below could not be reached.
        remessa::AnexaInstrucoes(Conexao(), PedidoBase(EscopoAnexacao::TituloAvulso));
        PedidoAnexacao p = PedidoBase(EscopoAnexacao::TituloAvulso);
        p.numeroTitulo = QStringLiteral("T-9002");
        // Account 1 from the attached T-9001 and account 61 from the candidate T-9002.
        EXPECT_EQ(remessa::ContasDaAnexacaoAvulsa(Conexao(), p), 2);
        p.instrucaoServico = QStringLiteral("6");   // the service's code filter: nothing of T-9002 would come
        // With the candidate filtered out, account 1 of the remittance is the one left.
        EXPECT_EQ(remessa::ContasDaAnexacaoAvulsa(Conexao(), p), 1);
        // Starting again from PedidoBase restores the title number and also clears the service
        // code. T-9001 is on account 1, the same as the remittance, so the count stays at 1.
        p = PedidoBase(EscopoAnexacao::TituloAvulso);
        EXPECT_EQ(remessa::ContasDaAnexacaoAvulsa(Conexao(), p), 1);
    });
}

TEST_F(Anexacao, LookupsOfTheDialogFollowTheKeysOfBankAndCompany)
{
    // The lookups take no parameters and read their keys from these lists: list 1 holds the bank
    // and list 2 the company. Each is cleared before its insert, since a key left from earlier use
    // would widen the result.
    LimpaClausulaIn(Conexao(), 1);
    InsereClausulaIn(Conexao(), 1, 637.0);
    LimpaClausulaIn(Conexao(), 2);
    InsereClausulaIn(Conexao(), 2, 1.0);
    // Returns the first column of every row, sorted, so the comparisons do not depend on the order
    // in which the query delivers them.
    const auto colunas = [](const QString& sql) {
        Query q(&Conexao());
        q.SetSQL(sql);
        q.Open();
        QStringList linhas;
        for (q.First(); !q.Eof(); q.Next())
            linhas << q.Fields(0).AsString();
        linhas.sort();
        return linhas;
    };
    // Sofisa: the pending registration of S-2026-0817 (bordero 3001) and the protest of S-2026-0816.
    EXPECT_EQ(colunas(remessa::SqlPesquisaTituloAvulso()), (QStringList{QStringLiteral("S-2026-0816"), QStringLiteral("S-2026-0817")}));
    EXPECT_EQ(colunas(remessa::SqlPesquisaBordero()), QStringList{QStringLiteral("3001")});
    // Changes the company alone. The bank list still holds 637, so the empty results that follow
    // come from the company key.
    LimpaClausulaIn(Conexao(), 2);
    InsereClausulaIn(Conexao(), 2, 12.0);
    EXPECT_TRUE(colunas(remessa::SqlPesquisaTituloAvulso()).isEmpty());
    EXPECT_TRUE(colunas(remessa::SqlPesquisaBordero()).isEmpty());
    // Run with company 12 still in list 2, the same key that empties the two lookups above, and it
    // finds three species nonetheless.
    EXPECT_EQ(colunas(remessa::SqlPesquisaEspecie()).size(), 3);
    EXPECT_TRUE(remessa::EspecieExiste(Conexao(), QStringLiteral("DM")));
    EXPECT_FALSE(remessa::EspecieExiste(Conexao(), QStringLiteral("XX")));
}

} // namespace
