// The Caixa and Caixa V2 readers over hand-built return files: the account number the
// header pass takes for every line's account lookup, the fields, settlement, layout
// items and messages, and the motive group with its table.
#include "layouts/retorno/caixa.h"

#include "leitores_teste.h"

namespace {

using namespace kt::teste;
using namespace kt::teste::familias;
using namespace kt::layouts::retorno;

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    double conta;               // the header's beneficiary code, as the account lookup gets it
    const char* identificacao;
    bool copiaOperacao;
};

const std::vector<Leitor>& Leitores()
{
    static const std::vector<Leitor> l = {
        {"caixa", ImportaRetornoCobrancaCaixa, 123456, "654321", false},
        {"caixav2", ImportaRetornoCobrancaCaixaV2, 1234567, "7654321", true},
    };
    return l;
}

// The beneficiary's code at 31: 6 digits for Caixa, 7 for Caixa V2.
QString Cabecalho(const char* codigo = "1234567")
{
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(27, QStringLiteral("0123")).Em(31, QString::fromLatin1(codigo)).Texto();
}

QString Trailer() { return LinhaTeste().Em(1, QStringLiteral("9")).Texto(); }

// The detail line: the beneficiary's code at 21-27 (Caixa reads 22-27); a Bradesco-like
// account key at 38 that no Caixa reader may take.
LinhaTeste Detalhe(const char* ocorrencia, const char* data, const char* motivo)
{
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("7654321"))
        .Em(38, QStringLiteral("0000000042"))
        .Em(57, QStringLiteral("24000000000012345"))
        .Em(80, QString::fromLatin1(motivo))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QString::fromLatin1(data))
        .Em(117, QStringLiteral("0000012345"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(241, QStringLiteral("0000000000200"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(294, QStringLiteral("200125"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

QString ContaChamada(const Leitor& e, double conta)
{
    return QStringLiteral("LocalizaChaveConta(104, %1, %2, 12345, 0, 0)")
        .arg(TextoCurtoNumero(conta), QString::fromLatin1(e.identificacao));
}

using LeitoresCaixa = LeitorFamilia;

TEST_F(LeitoresCaixa, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    const QStringList arquivo{Cabecalho(), Detalhe("06", "100125", "001").Texto(), Detalhe("02", "000000", "  1").Texto(),
                              Trailer()};
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoComPadroes ctx;
        ctx.contasPorNumero[e.conta] = 77;
        ctx.titulosPorNossoNumero[QStringLiteral("24000000000012345")] = 12345;
        ctx.liquida[{6, 104}] = 1;
        const ResultadoRetorno r = Le(e.rotina, ctx, arquivo);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        // The header pass does not move the progress bar.
        EXPECT_EQ(ctx.progressaoMaximo, 4);
        EXPECT_EQ(ctx.progressao, 4);

        // The account found for the first line is not given in to the second.
        const QStringList linha{
            QStringLiteral("LocalizaSequencialTitulo(104, 0, 24000000000012345, 0)"),
            ContaChamada(e, e.conta),
            QStringLiteral("BuscaDadosTitulo(77, 77, 12345, 11111)"),
        };
        EXPECT_EQ(ctx.chamadas, QStringList{QStringLiteral("NomeArquivoPadraoBanco(104, RETORNO.RET)")} + linha
                                    + QStringList{QStringLiteral("BuscaInstrucaoBancoLiquida(6, 104)")} + linha
                                    + QStringList{QStringLiteral("BuscaInstrucaoBancoLiquida(2, 104)")});

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_EQ(g.value("CODIGO_EMPRESA_BANCO").toDouble(), 7);   // left as the new row has it
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000012345"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("24000000000012345"));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 77);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 77);
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.copiaOperacao ? Dia(2025, 1, 10) : Dia(2000, 1, 1));
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.50);
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESCONTO").toDouble(), 2.00);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 20));
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8("Movimento sem Beneficiário Correspondente"));
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);

        // Date 000000: DATA_MOVIMENTO null, and so its copy; a lone 1 is no code.
        const QVariantMap& s = ctx.gravadas[1];
        EXPECT_TRUE(s.value("DATA_MOVIMENTO").isNull());
        EXPECT_EQ(s.value("DATA_OPERACAO").isNull(), e.copiaOperacao);
        EXPECT_EQ(s.value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(s.value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
    }
}

TEST_F(LeitoresCaixa, ContaDoCabecalhoParaTodasAsLinhas)
{
    // Two lines of one title, one day apart: a line repeated whole would be read once.
    const QString detalhe = Detalhe("06", "100125", "001").Texto();
    const QString seguinte = Detalhe("06", "110125", "001").Texto();
    struct Caso {
        const char* nome;
        QStringList arquivo;
        double caixa, caixaV2;   // the number every line's account lookup gets
    } casos[] = {
        {"sem cabeçalho", {detalhe, seguinte}, 0, 0},
        {"o último cabeçalho vale", {Cabecalho("1111111"), detalhe, Cabecalho("2222222"), seguinte}, 222222, 2222222},
        {"código em branco", {Cabecalho("       "), detalhe, seguinte}, 0, 0},
    };
    for (const Caso& c : casos) {
        for (const Leitor& e : Leitores()) {
            SCOPED_TRACE(std::string(c.nome) + " " + e.nome);
            ContextoRetornoMemoria ctx;
            ctx.titulosPorNossoNumero[QStringLiteral("24000000000012345")] = 12345;
            ASSERT_TRUE(Le(e.rotina, ctx, c.arquivo).concluiu);
            const QString esperado = ContaChamada(e, e.copiaOperacao ? c.caixaV2 : c.caixa);
            EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("LocalizaChaveConta")), QStringList({esperado, esperado}));
        }
    }
}

// The document number at 117 is the title's NUMERO_TITULO as the remittance wrote it at
// 111-120: taken as a key, document 12345 would settle title key 12345, another title.
// Each line finds its title by the bank's number, or none; no line passes on its title.
TEST_F(LeitoresCaixa, NumeroDoDocumentoNaoEhChaveDoTitulo)
{
    const QString outro = Detalhe("06", "100125", "001").Em(57, QStringLiteral("24000000000099999")).Texto();
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.titulosPorNossoNumero[QStringLiteral("24000000000012345")] = 555;
        ctx.liquida[{6, 104}] = 1;
        ASSERT_TRUE(Le(e.rotina, ctx, {Cabecalho(), Detalhe("06", "100125", "001").Texto(), outro}).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        EXPECT_EQ(ctx.gravadas[0].value("SEU_NUMERO").toString(), QStringLiteral("0000012345"));
        EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 555);
        EXPECT_EQ(ctx.gravadas[1].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 0);
        EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("LocalizaSequencialTitulo")),
                  QStringList({QStringLiteral("LocalizaSequencialTitulo(104, 0, 24000000000012345, 0)"),
                               QStringLiteral("LocalizaSequencialTitulo(104, 0, 24000000000099999, 0)")}));
    }
}

TEST_F(LeitoresCaixa, ItensDoLayoutEMensagens)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ConfereItensEMensagens(e.rotina, {Cabecalho(), Detalhe("06", "100125", "001").Texto()},
                               QStringLiteral("Banco Caixa"),
                               QStringLiteral("Layout \"CNAB240\" não disponível para o banco Caixa."));
    }
}

TEST_F(LeitoresCaixa, GrupoDeMotivoComUmCodigo)
{
    const auto caso = [](const char* ocorrencia, const char* grupo, const char* esperado) {
        return CasoMotivo{Detalhe(ocorrencia, "100125", grupo).Texto(), QString::fromUtf8(esperado)};
    };
    const std::vector<CasoMotivo> casos = {
        caso("06", "001", "Movimento sem Beneficiário Correspondente"),
        caso("30", "013", "Entrada Inválida para Cobrança Caucionada (Beneficiário não possui conta Caução)"),
        caso("02", "A84", "Protesto inválido para título sem Número do documento (seu número)"),
        caso("06", "  1", ""),
        caso("06", "1", ""),
        caso("06", "099", ""),
        caso("06", "   ", ""),
    };
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ConfereMotivos(e.rotina, casos);
    }
}

TEST(TabelaCaixa, LinhasETextos)
{
    EXPECT_EQ(ContaMotivosPorOcorrencia(MotivosCaixa(), 2, Ocorrencias0a99()), (std::map<int, int>{{0, 25}}));
    const auto t = [](const char* c) { return MotivosCaixa().Texto(0, QString::fromLatin1(c)); };
    EXPECT_EQ(t("02"), QString::fromUtf8("Movimento sem Título Correspondente"));
    EXPECT_EQ(t("20"), QString::fromUtf8("CEP do Pagador não encontrado (não foi possível a determinação da Agência "
                                         "Cobradora para o título)"));
    EXPECT_EQ(t("59"), QString::fromUtf8("Novo prazo p/ Protesto/Devolução inválido"));
    EXPECT_EQ(t("82"), QString::fromUtf8("CNPJ/CPF do Pagador inválido (dígito não confere)"));
}

} // namespace
