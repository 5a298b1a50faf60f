// The Kobold factoring reader: its own layout under Itaú's code, the amounts, the fixed
// settling occurrences and the 4-character motive codes, over hand-built lines.
#include "layouts/retorno/kobold.h"

#include "leitores_retorno_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// A Kobold detail line: identification KOB00123 at 23, account key 42 at 31, title key
// 12345 at 41, title number at 63, occurrence at 109 dated 100125, document at 139,
// discounts 1.00 and 2.50, paid 100.00, credit date 150125 at 279, motive at 302. An
// Itaú fee at 176 and an Itaú credit date at 296 are there to be ignored.
QString Detalhe(const char* ocorrencia, const char* motivo, int sequencia)
{
    // Em takes a position counted from 1 and the text to write there. Amounts are 13 digits with
    // two implied decimals, so 0000000010000 is 100.00. The sequence is padded to six digits and
    // fills 395 to 400.
    return LinhaTeste()
        .Em(1, QStringLiteral("1"))
        .Em(23, QStringLiteral("KOB00123"))
        .Em(31, QStringLiteral("0000000042"))
        .Em(41, QStringLiteral("000000000012345"))
        .Em(63, QStringLiteral("NN00000063"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(139, QStringLiteral("DOC0000139"))
        .Em(176, QStringLiteral("0000000000999"))
        .Em(227, QStringLiteral("0000000000100"))
        .Em(240, QStringLiteral("0000000000250"))
        .Em(253, QStringLiteral("0000000010000"))
        .Em(279, QStringLiteral("150125"))
        .Em(296, QStringLiteral("200125"))
        .Em(302, QString::fromLatin1(motivo))
        .Em(395, QStringLiteral("%1").arg(sequencia, 6, 10, QChar(u'0')))
        .Texto();
}

// One detail line and what must come of it: texto is the expected MOTIVO_REJEICAO, and liquida
// tells whether EXECUTA_MOV_BANCARIO must be 1.
struct Caso {
    const char* ocorrencia;
    const char* motivo;
    const char* texto;
    bool liquida;
};

// Tabs, blanks and asterisks belong to the texts, which are compared exactly: those of 0002 and
// 0109 differ in nothing else. The code counts with all four characters, so "60  " gives no text
// although 0060 has one.
const Caso kCasos[] = {
    {"06", "0060", "\tMovimento para título não cadastrado", true},
    {"10", "0000", "", true},
    {"66", "    ", "", true},
    {"09", "0039", " \tPedido de protesto não permitido para o título", false},
    {"02", "9011", "\tRegistro inválido * ", false},
    {"03", "0002", "Código do registro de detalhe inválido", false},
    {"03", "0109", "\tCódigo do registro de detalhe inválido *", false},
    {"28", "0060", "\tMovimento para título não cadastrado", false},   // the occurrence plays no part
    {"17", "60  ", "", false},
};

class LeitorKobold : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the reader is not started
        // without a file.
        ASSERT_TRUE(pasta.isValid());
        // The header carries 31 December 2024 at 279, the column of the details' credit date. A
        // row showing it would have taken the wrong line's date.
        QStringList linhas{LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(279, QStringLiteral("311224")).Texto()};
        for (size_t i = 0; i < std::size(kCasos); ++i)
            linhas << Detalhe(kCasos[i].ocorrencia, kCasos[i].motivo, 2 + static_cast<int>(i));
        linhas << LinhaTeste().Em(1, QStringLiteral("9")).Texto();
        arquivo = EscreveArquivoRetorno(pasta.path(), QStringLiteral("KOB15010.RET"), linhas);
    }

    // QTemporaryDir deletes its folder when destroyed; as a member of the fixture it outlives the
    // test body that reads the file.
    QTemporaryDir pasta;
    QString arquivo;
};

TEST_F(LeitorKobold, LeOLayoutDaFactoring)
{
    ContextoRetornoMemoria ctx;
    ctx.DefineArquivoImportado(arquivo);
    // The key is occurrence and bank. The case with occurrence 09 expects no settlement, so a
    // reader that consulted this entry would fail there.
    ctx.liquida[{9, 341}] = 1;   // the bank's instructions are never asked
    const ResultadoRetorno r = ExecutaRetorno(ImportaRetornoCobrancaKobold, ctx);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    // Fatal, because the loop below indexes gravadas once for each case.
    ASSERT_EQ(ctx.gravadas.size(), std::size(kCasos));
    // Progress counts the header and trailer too: 9 + 2 = 11.
    EXPECT_EQ(ctx.progressao, static_cast<int>(std::size(kCasos)) + 2);

    // Only the first detail's lookups are compared, and their order counts: the title is found
    // first, its key 12345 goes into the account lookup, and both keys go into the data lookup.
    EXPECT_EQ(ctx.chamadas.mid(0, 4), (QStringList{
                                          QStringLiteral("NomeArquivoPadraoBanco(341, KOB15010.RET)"),
                                          QStringLiteral("LocalizaSequencialTitulo(341, 12345, NN00000063, 0)"),
                                          QStringLiteral("LocalizaChaveConta(341, 0, KOB00123, 12345, 42, 0)"),
                                          QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)"),
                                      }));
    EXPECT_TRUE(ctx.chamadas.filter(QStringLiteral("BuscaInstrucaoBancoLiquida")).isEmpty());

    for (size_t i = 0; i < std::size(kCasos); ++i) {
        SCOPED_TRACE(kCasos[i].motivo);
        const QVariantMap& g = ctx.gravadas[i];
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("DOC0000139"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("NN00000063"));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
        // A missing key gives an invalid QVariant, which is also null, so an absent column passes
        // as well as an empty one.
        EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), QString::fromLatin1(kCasos[i].ocorrencia).toDouble());
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
        // The 9.99 at 176 must not arrive here.
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 0);
        // The two discounts are added: 1.00 at 227 and 2.50 at 240.
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESCONTO").toDouble(), 3.5);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 100);
        // Taken from 279; the date at 296 would give 20 January.
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 15));
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString().toStdString(), std::string(kCasos[i].texto));
        EXPECT_EQ(g.value("LINHA").toDouble(), 2 + static_cast<double>(i));
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), kCasos[i].liquida ? 1 : 0);
    }
    EXPECT_TRUE(Linhas(ctx.erros).empty());
}

TEST(MotivosKobold, TabelaCompleta)
{
    const TabelaDeMotivos& t = MotivosKobold();
    // All rows are in group 0, since this table does not depend on the occurrence; the 4 goes with
    // the four-character codes.
    EXPECT_EQ(ContaMotivos(t, 0, 4), 53);
    const struct {
        const char* codigo;
        const char* texto;
    } amostras[] = {
        {"0041", "\tPedido de cancelamento/sustação para título sem instrução de protesto"},
        {"0103", "\tNúmero do título não inválido *"},
        {"0150", "\tTitulo recusado na operação *"},
        {"9015", "\tNome do Empregado Não Confere *"},
    };
    // toStdString gives UTF-8, so accents are compared byte for byte with the literals.
    for (const auto& a : amostras)
        EXPECT_EQ(t.Texto(0, QString::fromLatin1(a.codigo)).toStdString(), std::string(a.texto)) << a.codigo;
}

} // namespace
