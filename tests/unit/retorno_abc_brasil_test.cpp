// The four readers of the ABC Brasil return layout (ABC Brasil, the AutBank
// correspondent, Daycoval and Daycoval 10/2018): what each sets apart, over one
// hand-built return file, and their two motive tables.
#include "layouts/retorno/abc_brasil.h"

#include "leitores_retorno_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

const char* const kIdent = "00000000000000987654";
const char* const kControle = "0000000042000000000012345";   // account 42, title 12345
constexpr int kBancoDaLista = 218;                            // the correspondent's return

// A detail line, position by position: the correspondent's and the bank's title
// numbers at 63 and 95, the portfolio at 108, charges at 267, credit date at 386.
LinhaTeste Detalhe(const char* ocorrencia, const char* motivos, const char* data, const char* sequencia)
{
    LinhaTeste l;
    l.Em(1, "1")
        .Em(18, kIdent)
        .Em(38, kControle)
        .Em(63, "CORR0001")
        .Em(95, "1234567890123")
        .Em(108, "3")
        .Em(109, ocorrencia)
        .Em(111, data)
        .Em(176, "0000000000150")
        .Em(254, "0000000012345")
        .Em(267, "0000000000075")
        .Em(378, motivos)
        .Em(386, "200125")
        .Em(395, sequencia);
    return l;
}

QStringList Arquivo()
{
    return {LinhaTeste().Em(1, "02RETORNO01COBRANCA").Em(395, "000001").Texto(),
            Detalhe("03", "0304", "100125", "000002").Texto(), Detalhe("06", "0000", "000000", "000003").Texto(),
            Detalhe("08", "", "100125", "000004").Texto(), LinhaTeste().Em(1, "9").Em(395, "000005").Texto()};
}

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int banco;                    // name check and both lookups
    bool porLista;                // occurrences 6 and 8 settle, no BuscaInstrucaoBancoLiquida
    bool daycoval;                // CODIGO_EMPRESA_BANCO, credit date from the occurrence, Daycoval table
    const char* nossoNumero;
    const char* nossoNumeroCorrespondente;   // null: not set
    bool carteira;                // CARTEIRA_BANCO 3, given to the account lookup
    bool dataOperacao;            // DATA_OPERACAO gets the occurrence date
    const char* motivo0304;       // occurrence 03, codes 03 and 04
};

const std::vector<Leitor>& Leitores()
{
    static const std::vector<Leitor> l = {
        {"abc_brasil", ImportaRetornoCobrancaAbcBrasil, 246, false, false, "1234567890123", "CORR0001", true, true,
         "CEP inválido - Não temos cobrador - Cobrador não Localizado, Sigla do Estado inválida"},
        {"correspondente_autbank", ImportaRetornoCobrancaCorrespondenteAutBank, kBancoDaLista, true, false, "CORR0001",
         nullptr, false, false, "CEP inválido - Não temos cobrador - Cobrador não Localizado, Sigla do Estado inválida"},
        {"daycoval", ImportaRetornoCobrancaDaycoval, 707, false, true, "CORR0001", nullptr, false, false,
         "CEP inválido - não temos cobrador - Cobrador não Localizado, Sigla de estado inválida"},
        {"daycoval_102018", ImportaRetornoCobrancaDaycovalv102018, 707, false, true, "1234567890123", "CORR0001",
         false, true, "CEP inválido - não temos cobrador - Cobrador não Localizado, Sigla de estado inválida"},
    };
    return l;
}

class LeitoresAbcBrasil : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        arquivo = EscreveArquivoRetorno(pasta.path(), QStringLiteral("ABC0101.RET"), Arquivo());
    }

    void Prepara(ContextoRetornoMemoria& ctx, int item = 1, const QString& caminho = QString())
    {
        ctx.DefineArquivoImportado(caminho.isEmpty() ? arquivo : caminho);
        ctx.itemLayout = item;
        ctx.DefineCodigoBanco(kBancoDaLista);
    }

    QTemporaryDir pasta;
    QString arquivo;
};

TEST_F(LeitoresAbcBrasil, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        Prepara(ctx);
        // Occurrences 3 and 6 settle by the bank's instructions; 8 does not.
        ctx.liquida[{3, e.banco}] = 1;
        ctx.liquida[{6, e.banco}] = 1;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(ctx.progressaoMaximo, 5);
        EXPECT_EQ(ctx.progressao, 5);
        EXPECT_TRUE(ctx.mensagens.empty());
        ASSERT_EQ(ctx.gravadas.size(), 3u);   // header and trailer give no rows

        const QString b = QString::number(e.banco);
        QStringList chamadas{QStringLiteral("NomeArquivoPadraoBanco(%1, ABC0101.RET)").arg(b)};
        for (const char* oc : {"3", "6", "8"}) {
            chamadas << QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)").arg(b, e.nossoNumero)
                     << QStringLiteral("LocalizaChaveConta(%1, 0, %2, 12345, 42, %3)")
                            .arg(b, kIdent, e.carteira ? "3" : "0")
                     << QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)");
            if (!e.porLista)
                chamadas << QStringLiteral("BuscaInstrucaoBancoLiquida(%1, %2)").arg(oc, b);
        }
        EXPECT_EQ(ctx.chamadas, chamadas);

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_EQ(g.value("CODIGO_EMPRESA_BANCO"), e.daycoval ? QVariant(987654.0) : QVariant());
        EXPECT_EQ(g.value("IDENTIFICACAO_EMPRESA"), e.daycoval ? QVariant() : QVariant(QString(kIdent)));
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QString(kControle));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString(e.nossoNumero));
        EXPECT_EQ(g.value("NOSSO_NUMERO_CORRESPONDENTE"),
                  e.nossoNumeroCorrespondente ? QVariant(QString(e.nossoNumeroCorrespondente)) : QVariant());
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
        EXPECT_EQ(g.value("CARTEIRA_BANCO"), e.carteira ? QVariant(3.0) : QVariant());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 3);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO"), e.dataOperacao ? QVariant(Dia(2025, 1, 10)) : QVariant());
        // Daycoval credits on the occurrence date and never reads 386.
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), e.daycoval ? Dia(2025, 1, 10) : Dia(2025, 1, 20));
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.50);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_DOUBLE_EQ(g.value("VALOR_ENCARGOS").toDouble(), e.daycoval ? 0 : 0.75);
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo0304));
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);

        // The occurrence date 000000 leaves the movement, the operation date and the
        // Daycoval credit date null.
        const QVariantMap& s = ctx.gravadas[1];
        EXPECT_TRUE(s.value("DATA_MOVIMENTO").isNull());
        EXPECT_TRUE(s.value("DATA_OPERACAO").isNull());
        EXPECT_EQ(s.value("DATA_CREDITO"), e.daycoval ? QVariant() : QVariant(Dia(2025, 1, 20)));
        EXPECT_EQ(s.value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(s.value("LINHA").toDouble(), 3);

        // The correspondent settles occurrences 6 and 8 whatever the bank's instructions
        // say; the others ask them.
        const std::vector<double> liquida = e.porLista ? std::vector<double>{0, 1, 1} : std::vector<double>{1, 1, 0};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ctx.gravadas[i].value("EXECUTA_RET_INSTRUCAO").toDouble(), 1) << i;
            EXPECT_EQ(ctx.gravadas[i].value("EXECUTA_MOV_BANCARIO").toDouble(), liquida[i]) << i;
        }
    }
}

TEST_F(LeitoresAbcBrasil, DataDeCreditoDaycovalNaoEhLimpaAntes)
{
    // A new row that came with a credit date keeps it when the occurrence date is no
    // date; ABC Brasil reads its own field at 386.
    struct Caso {
        RotinaRetorno rotina;
        const char* data;
        QDateTime credito;
    } casos[] = {
        {ImportaRetornoCobrancaDaycoval, "000000", Dia(2000, 1, 1)},
        {ImportaRetornoCobrancaDaycoval, "311399", Dia(2000, 1, 1)},
        {ImportaRetornoCobrancaDaycoval, "150125", Dia(2025, 1, 15)},
        {ImportaRetornoCobrancaDaycovalv102018, "000000", Dia(2000, 1, 1)},
        {ImportaRetornoCobrancaAbcBrasil, "000000", Dia(2025, 1, 20)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.data);
        ContextoRetornoMemoria ctx;
        Prepara(ctx, 1,
                EscreveArquivoRetorno(pasta.path(), QStringLiteral("d.ret"),
                                      {Detalhe("02", "", c.data, "000001").Texto()}));
        const auto padrao = ctx.retorno.AfterInsert;
        ctx.retorno.AfterInsert = [padrao](kt::DataSet& ds) {
            padrao(ds);
            ds.FieldByName(QStringLiteral("DATA_CREDITO")).SetValue(Dia(2000, 1, 1));
        };
        ASSERT_TRUE(ExecutaRetorno(c.rotina, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("DATA_CREDITO").toDateTime(), c.credito);
    }
}

TEST_F(LeitoresAbcBrasil, MotivosPorOcorrencia)
{
    // A code without a text adds nothing, not even the separator.
    struct Caso {
        bool daycoval;
        const char* ocorrencia;
        const char* campo;
        const char* esperado;
    } casos[] = {
        {false, "15", "05", "Solicitação de baixa para título já baixado ou liquidado"},
        {false, "16", "04", "Data de vencimento não numérica ou inválida"},
        {false, "03", "04", "Sigla do Estado inválida"},
        {false, "03", "0000", ""},
        {false, "16", "00000000", ""},
        {false, "03", "9903", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {false, "03", "0399", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {false, "02", "0304", ""},
        {false, "03", "36", "Valor de permanência não numérico "},
        {false, "03", "42", "Título já existente em nossos registros. Nosso número não aceito"},
        {false, "03", "AGCH", "Movimento não permitido - Título à vista ou contra apresentação, Título em espera - em "
                              "análise pelo banco"},
        {false, "16", "40", "Instrução recusada - Reprovado no Represamento para Análise"},
        {true, "16", "20", "Campo livre informado"},
        {true, "16", "27", "Instrução não aceita, pôr não ter sido emitida ordem de protesto ao cartório"},
        {true, "16", "40", "Instrução recusada - cobrança vinculada / caucionada"},
        {true, "03", "46", "Título enviado fora da faixa de nosso número, estipulada para cobrança expressa(de "
                           "800.000 a 999.999)"},
        {true, "03", "26", "Espécie de documento inválida (difere de 01... 10,13 e99)"},
        {true, "03", "AG", ""},
        {true, "15", "0806", "Solicitação de baixa para título em float, Solicitação de baixa para título não "
                             "registrado no sistema"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ocorrencia) + " " + c.campo);
        const QString caminho =
            EscreveArquivoRetorno(pasta.path(), QStringLiteral("m.ret"),
                                  {Detalhe(c.ocorrencia, c.campo, "100125", "000001").Texto()});
        // Each table serves two readers.
        for (const Leitor& e : Leitores()) {
            if (e.daycoval != c.daycoval)
                continue;
            ContextoRetornoMemoria ctx;
            Prepara(ctx, 1, caminho);
            ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
            ASSERT_EQ(ctx.gravadas.size(), 1u);
            EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(c.esperado)) << e.nome;
        }
    }
}

TEST(MotivosAbcBrasil, LinhasPorOcorrencia)
{
    const std::map<int, int> abc{{3, 49}, {15, 3}, {16, 14}};
    const std::map<int, int> daycoval{{3, 35}, {15, 3}, {16, 14}};
    int totalAbc = 0, totalDaycoval = 0;
    for (int oc = 0; oc < 100; ++oc) {
        const int nAbc = ContaMotivos(MotivosAbcBrasil(), oc);
        const int nDaycoval = ContaMotivos(MotivosDaycoval(), oc);
        EXPECT_EQ(nAbc, abc.count(oc) ? abc.at(oc) : 0) << oc;
        EXPECT_EQ(nDaycoval, daycoval.count(oc) ? daycoval.at(oc) : 0) << oc;
        totalAbc += nAbc;
        totalDaycoval += nDaycoval;
    }
    EXPECT_EQ(totalAbc, 66);
    EXPECT_EQ(totalDaycoval, 52);
}

} // namespace
