// The host stand-in's remittance routines and demo data, as kevra/db/README.md lists them.
#include "core/db/query.h"
#include "core/global_library.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

QVariant valorDe(const QString& expressao)
{
    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT CAST(") + expressao + QStringLiteral(" AS text) AS v"));
    q.Open();
    return q.Fields(0).Value();
}

// Check digits worked out by hand: Bradesco weights 2-7 over wallet and number (remainder
// 0 gives "0", 1 gives "P"), Itaú modulo 10 over agency, account, wallet and number,
// modulo 11 weights 2-9 for the banks that check the number alone.
TEST(KevraRemessa, NumerosDosBancos)
{
    teste::ConectaTeste();
    struct Caso {
        const char* expressao;
        const char* esperado;   // nullptr: NULL
    };
    const Caso casos[] = {
        {"pkg_remessa.numero_titulo_bradesco('09', '12345')", "000000123458"},
        {"pkg_remessa.numero_titulo_bradesco('9', '12.345')", "000000123458"},
        {"pkg_remessa.numero_titulo_bradesco('09', '2')", "00000000002P"},
        {"pkg_remessa.numero_titulo_bradesco('09', '7')", "000000000070"},
        {"pkg_remessa.numero_titulo_bradesco('09', '1')", "000000000011"},
        {"pkg_remessa.numero_titulo_bradesco('09', NULL)", nullptr},
        {"pkg_remessa.numero_titulo_qi_quata('09', '12345')", "000000123458"},
        {"pkg_remessa.numero_titulo_itau(57, '12345', '175', '777')", "000007772"},
        {"pkg_remessa.numero_titulo_santander('12345')", "0000000123455"},
        {"pkg_remessa.numero_titulo_brasil('12345', 7)", "0000012345"},
        {"pkg_remessa.numero_titulo_banco_cef('14', '12345', 0)", "14000000000012345"},
        {"substr(pkg_remessa.numero_titulo_banco_cef('14', '12345', 0), 3, 15)", "000000000012345"},
        {"kevra.so_numero('CPF 123.456.789-09')", "12345678909"},
        {"kevra.so_numero('.-/')", nullptr},
        {"pkg_remessa.formata_codigo_cedente(237, '12345678')", "00000000000012345678"},
        {"pkg_remessa.formata_codigo_cedente(341, '1234-5')", "12345"},
        {"pkg_remessa.formata_data_remessa(237, TIMESTAMP '2025-03-10 14:35:07')", "100325"},
        {"pkg_remessa.formata_data_remessa(748, TIMESTAMP '2025-03-10 14:35:07')", "20250310"},
        {"kevra_fin.numero_complemento('1.234,56')", "1234.56"},
        {"kevra_fin.numero_complemento('15/03/2025')", nullptr},
    };
    for (const Caso& c : casos) {
        const QVariant v = valorDe(QString::fromLatin1(c.expressao));
        if (!c.esperado)
            EXPECT_TRUE(v.isNull()) << c.expressao << " = " << v.toString().toStdString();
        else
            EXPECT_EQ(v.toString().toStdString(), c.esperado) << c.expressao;
    }
}

// The instruction routines on the demo's mappings (bank 237: code 6 is "06", and "06" on
// return is the settlement 50, which generates no remittance).
TEST(KevraRemessa, InstrucoesETitulos)
{
    teste::ConectaTeste();
    struct Caso {
        const char* expressao;
        const char* esperado;
    };
    const Caso casos[] = {
        {"pkg_instrucao_cobranca.troca_instrucao_cobranca(237, 6, 'REM')", "06"},
        {"pkg_instrucao_cobranca.troca_instrucao_cobranca(237, 6, 'RET')", "50"},
        {"pkg_instrucao_cobranca.troca_instrucao_cobranca(237, 2, 'RET')", "51"},
        {"kevra_fin.parcela(1002)", " 02"},
        {"kevra_fin.parcela(1011)", " 01"},
        {"pkg_titulo_receber.valor_aberto(1001)", "1500.00"},
        {"pkg_remessa.valor_estorno_parcial(1001)", "0"},
        {"kevra_fin.valor_abatimento_remessa(NULL, 1004, 202, 4)", "50.00"},
        {"kevra_fin.apenas_instrucao_abatimento(NULL, 1004, 4)", "1"},
        {"kevra_fin.apenas_instrucao_abatimento(1, 1001, 1)", "0"},
        {"kevra_fin.possue_instrucao_remessa(1, 1001, 1)", "0"},
        {"kevra_fin.possue_instrucao_remessa(1, 1001, 6, '06')", "1"},
        {"kevra_fin.possue_instrucao_remessa(1, 1003, 9)", "0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(valorDe(QString::fromLatin1(c.expressao)).toString().toStdString(), c.esperado) << c.expressao;
}

// Every demo remittance gives rows to its writer: the titles registered in it, the pending
// instructions left out.
TEST(KevraRemessa, RemessasDeDemonstracao)
{
    teste::ConectaTeste();
    struct Caso {
        double remessa;
        double banco;
        double conta;
        int linhas;
    };
    const Caso casos[] = {{1, 237, 1, 3}, {2, 341, 2, 2}, {3, 637, 3, 2}, {4, 633, 4, 2}, {5, 107, 5, 2}};
    for (const Caso& c : casos) {
        Query q(&Conexao());
        PreparaRemessaCNAB400(q, c.remessa, c.banco);
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.linhas) << c.banco;
        Query b(&Conexao());
        PreparaBanco(b, c.banco, c.conta);
        b.Open();
        ASSERT_EQ(b.RecordCount(), 1);
        EXPECT_FALSE(b.FieldByName(QStringLiteral("REMESSA_COBRANCA_ELETRONICA")).AsString().isEmpty());
    }
    // The Bocom BBM account's guarantor is a registered entity.
    Query a(&Conexao());
    PreparaBradescoRegistro7(a, QStringLiteral("45678901000175"));
    a.Open();
    EXPECT_EQ(a.RecordCount(), 1);
}

} // namespace
