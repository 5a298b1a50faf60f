// The Rural and Indusval return readers: their layouts and lookups over hand-built
// return files, the Rural error flags and the Indusval motive codes.
#include "layouts/retorno/rural.h"

#include "leitores_retorno_teste.h"

#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// Both layouts' fields on one line: the Rural identification at 18 (14) inside the
// Indusval one (20), the Rural title number at 63 (7) inside the Indusval one (20), the
// Rural credit date at 296 and the Indusval one at 315. The control field holds the
// account key 5 and no title key (48-62 zeros).
LinhaTeste Detalhe(const char* ocorrencia, const QString& motivo, const char* sequencia = "000002")
{
    LinhaTeste l;
    l.Em(1, "1")
        .Em(18, "00000000123456ABCDEF")
        .Em(38, "0000000005000000000000000")
        .Em(63, "12345678901234567890")
        .Em(109, ocorrencia)
        .Em(111, "100125")
        .Em(176, "0000000000150")
        .Em(254, "0000000012345")
        .Em(296, "200125")
        .Em(315, "210125")
        .Em(334, motivo)
        .Em(395, sequencia);
    return l;
}

QString Flags(std::initializer_list<int> ligadas)
{
    QString f(61, u'0');
    for (int p : ligadas)
        f[p - 1] = u'1';
    return f;
}

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int bancoLiquidacao;
    QStringList chamadas;          // of one line with occurrence 6
    const char* nossoNumero;
    const char* identificacao;     // IDENTIFICACAO_EMPRESA; null: not touched
    QDateTime credito;
    QString motivo;                // motive field of the line
    const char* textoMotivo;
};

const std::vector<Leitor>& Leitores()
{
    static const std::vector<Leitor> l = {
        {"rural",
         ImportaRetornoCobrancaRural,
         453,
         {"NomeArquivoPadraoBanco(453, RURAL.RET)", "LocalizaSequencialTitulo(453, 0, 1234567, 0)",
          "LocalizaChaveConta(453, 0, 00000000123456, 777, 5, 0)", "BuscaDadosTitulo(5, 5, 777, 11111)",
          "BuscaInstrucaoBancoLiquida(6, 453)"},
         "1234567",
         nullptr,
         Dia(2025, 1, 20),
         Flags({1, 61}),
         "CÓDIGO MOEDA INVÁLIDO, DEPOSITÁRIA NÃO CADASTRADA"},
        // No account key and no account number: the account comes by the company's
        // identification; the title is looked up under the bank's own 653, as its writer
        // registers it.
        {"indusval",
         ImportaRetornoCobrancaIndusval,
         653,
         {"NomeArquivoPadraoBanco(653, RURAL.RET)", "LocalizaSequencialTitulo(653, 0, 12345678901234567890, 0)",
          "LocalizaChaveConta(653, 0, 00000000123456ABCDEF, 777, 0, 0)", "BuscaDadosTitulo(9, 9, 777, 11111)",
          "BuscaInstrucaoBancoLiquida(6, 653)"},
         "12345678901234567890",
         "00000000123456ABCDEF",
         Dia(2025, 1, 21),
         QStringLiteral("51"),
         "Ocorrencia Aceita"},
    };
    return l;
}

class LeitoresRural : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    QString Escreve(const QStringList& linhas)
    {
        return EscreveArquivoRetorno(pasta.path(), QStringLiteral("RURAL.RET"), linhas);
    }

    // The title is not found by its key but by its bank number (either length); an
    // account without a key is found by the number 0 (the Indusval line).
    void Prepara(ContextoRetornoMemoria& ctx, const QString& caminho, int item = 1)
    {
        ctx.DefineArquivoImportado(caminho);
        ctx.itemLayout = item;
        ctx.titulosInexistentes = {5e15};
        ctx.titulosPorNossoNumero[QStringLiteral("1234567")] = 777;
        ctx.titulosPorNossoNumero[QStringLiteral("12345678901234567890")] = 777;
        ctx.contasPorNumero[0] = 9;
        ctx.contaCredito[9] = 9;
    }

    QTemporaryDir pasta;
};

TEST_F(LeitoresRural, CadaLeitorLeOSeuLayout)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        Prepara(ctx, Escreve({LinhaTeste().Em(1, "02RETORNO").Texto(), Detalhe("06", e.motivo).Texto(),
                              LinhaTeste().Em(1, "9").Em(395, "000003").Texto()}));
        ctx.liquida[{6, e.bancoLiquidacao}] = 1;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_TRUE(ctx.mensagens.empty());
        EXPECT_EQ(ctx.progressao, 3);
        ASSERT_EQ(ctx.gravadas.size(), 1u);   // header and trailer give no rows
        EXPECT_EQ(ctx.chamadas, e.chamadas);

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        EXPECT_EQ(g.value("IDENTIFICACAO_EMPRESA"), e.identificacao ? QVariant(QString(e.identificacao)) : QVariant());
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000005000000000000000"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString(e.nossoNumero));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 777);
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), e.credito);
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.50);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.textoMotivo));
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    }
}

// The motive text of one line read by a reader.
QString Motivo(RotinaRetorno rotina, const QString& caminho)
{
    ContextoRetornoMemoria ctx;
    ctx.DefineArquivoImportado(caminho);
    EXPECT_TRUE(ExecutaRetorno(rotina, ctx).concluiu);
    return ctx.gravadas.size() == 1 ? ctx.gravadas[0].value("MOTIVO_REJEICAO").toString() : QStringLiteral("?");
}

TEST_F(LeitoresRural, FlagsDeErroDoRural)
{
    struct Caso {
        const char* ocorrencia;
        QString flags;
        const char* esperado;
    } casos[] = {
        {"03", Flags({}), ""},
        {"03", Flags({1, 61}), "CÓDIGO MOEDA INVÁLIDO, DEPOSITÁRIA NÃO CADASTRADA"},
        {"99", Flags({1, 61}), "CÓDIGO MOEDA INVÁLIDO, DEPOSITÁRIA NÃO CADASTRADA"},
        {"03", Flags({21}), "FALTA VENCIMENTO DESCONTO, DATA VENCIMENTO DESCONTO INVÁLIDA"},
        {"03", Flags({20}), ""},
        {"03", Flags({28, 8}), "TIPO DE OPERAÇÃO INV. P/ SEGUROS C/ IOS, FALTA CEP, BANCO E AGÊNCIA COBRADOR"},
        {"03", Flags({40, 49}), "DÍGITO DO CLIENTE /CONTRATO COM ERRO, CPF/CNPJ DO SACADOR IGUAL CPF/CNPJ DO CEDENTE"},
        // Only "1" sets a flag.
        {"03", QString(61, u'2'), ""},
        // A short line: the positions past its end are not set.
        {"03", Flags({1, 43, 61}).left(43), "CÓDIGO MOEDA INVÁLIDO, TÍTULO LIQUIDADO"},
        // Positions count from the first character of the trimmed field.
        {"03", u' ' + Flags({1}).left(60), "CÓDIGO MOEDA INVÁLIDO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flags.toStdString());
        const QString linha = c.flags.size() < 61 ? Detalhe(c.ocorrencia, QString()).Texto().left(333) + c.flags
                                                  : Detalhe(c.ocorrencia, c.flags).Texto();
        EXPECT_EQ(Motivo(ImportaRetornoCobrancaRural, Escreve({linha})), QString::fromUtf8(c.esperado));
    }
}

TEST_F(LeitoresRural, TabelaDeFlagsDoRural)
{
    // 51 positions with 52 texts; position 21 gives two.
    const auto& flags = FlagsRural();
    EXPECT_EQ(flags.size(), 52u);
    std::set<int> posicoes;
    for (const FlagRural& f : flags)
        posicoes.insert(f.posicao);
    EXPECT_EQ(posicoes.size(), 51u);
    for (int p : {20, 24, 26, 41, 46, 51, 53, 54, 57, 58}) {
        EXPECT_FALSE(posicoes.count(p)) << p;
        EXPECT_EQ(Motivo(ImportaRetornoCobrancaRural, Escreve({Detalhe("03", Flags({p})).Texto()})), QString()) << p;
    }
    EXPECT_EQ(*posicoes.rbegin(), 61);
    EXPECT_EQ(Motivo(ImportaRetornoCobrancaRural, Escreve({Detalhe("03", Flags({39, 59})).Texto()})),
              QString::fromUtf8("REGISTRO 2 - MENSAGEM INVÁLIDO OU INEXIST., ACEITE INVÁLIDO PARA ESPÉCIE DOCUMENTO"));
}

TEST_F(LeitoresRural, MotivosDoIndusval)
{
    // The code alone decides, whatever the occurrence.
    struct Caso {
        const char* ocorrencia;
        const char* codigo;
        const char* esperado;
    } casos[] = {
        {"02", "51", "Ocorrencia Aceita"},      {"17", "51", "Ocorrencia Aceita"},
        {"02", "00", ""},                       {"02", "50", ""},
        {"02", "84", ""},                       {"02", "", ""},
        {"03", "63", "Data de Emiss?o Invalida"},
        {"03", "74", "Banco Destinac?o Automatica Invalida"},
        {"03", "83", "Cep sem local cobrador"},
        {"03", "70", "CPF/CGC Sacado = Cedente"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(Motivo(ImportaRetornoCobrancaIndusval, Escreve({Detalhe(c.ocorrencia, c.codigo).Texto()})),
                  QString::fromUtf8(c.esperado));
    }
    // 33 rows, codes 51 to 83.
    EXPECT_EQ(ContaMotivos(MotivosIndusval(), 0), 33);
    for (int codigo = 51; codigo <= 83; ++codigo)
        EXPECT_FALSE(MotivosIndusval().Texto(0, QString::number(codigo)).isEmpty()) << codigo;
}

} // namespace
