// The Sicredi return readers: the account check against the file's trailer, the two
// title lookups, the amounts and credit dates, and the motive table with its tariff
// group, over hand-built return files.
#include "layouts/retorno/sicredi.h"

#include "core/erros.h"
#include "leitores_retorno_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

constexpr double kContaDoRetorno = 30;

// A detail line, position by position: the bank's title number at 48 (15), the
// document number at 117, expenses at 176, discount at 241, amount paid at 254, the
// Sicredi V2 credit date at 296, motives at 319 and the Sicredi credit date at 329.
LinhaTeste Detalhe(const char* ocorrencia, const char* motivos, const char* nossoNumero = "123456789012345",
                   const char* despesa = "0000000000250")
{
    LinhaTeste l;
    l.Em(1, "1")
        .Em(48, nossoNumero)
        .Em(109, ocorrencia)
        .Em(111, "100125")
        .Em(117, "0000012345")
        .Em(176, despesa)
        .Em(241, "0000000000100")
        .Em(254, "0000000010000")
        .Em(296, "150125")
        .Em(319, motivos)
        .Em(329, "20250115")
        .Em(395, "000002");
    return l;
}

QString Cabecalho() { return LinhaTeste().Em(1, "02RETORNO01COBRANCA").Em(395, "000001").Texto(); }
// The trailer's sequence, its line number, is set when the file is written.
QString Trailer(const char* conta) { return LinhaTeste().Em(1, "9").Em(6, conta).Texto(); }

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
};
const Leitor kLeitores[] = {
    {"sicredi", ImportaRetornoCobrancaSicredi},
    {"sicredi_v2", ImportaRetornoCobrancaSicrediV2},
};

class LeitoresSicredi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    QString Escreve(QStringList linhas)
    {
        if (linhas.last().startsWith(u'9'))
            linhas.last().replace(394, 6, QString::number(linhas.size()).rightJustified(6, u'0'));
        return EscreveArquivoRetorno(pasta.path(), QStringLiteral("SICREDI.CRT"), linhas);
    }

    // The return's account is 30; the file's account code 1234 is an account of its
    // own (contaDoArquivo), the return's when it is 30.
    void Prepara(ContextoRetornoMemoria& ctx, const QString& caminho, double contaDoArquivo = kContaDoRetorno,
                 int item = 1)
    {
        ctx.DefineArquivoImportado(caminho);
        ctx.itemLayout = item;
        ctx.DefineSeqConta(kContaDoRetorno);
        ctx.contasPorNumero[1234] = contaDoArquivo;
        ctx.titulosPorNossoNumero[QStringLiteral("123456789012345")] = 900;
        ctx.titulosPorNossoNumero[QStringLiteral("87654321")] = 901;
    }

    QTemporaryDir pasta;
};

TEST_F(LeitoresSicredi, LinhasDoArquivoDaContaDoRetorno)
{
    const QString caminho =
        Escreve({Cabecalho(), Detalhe("06", "").Texto(), Detalhe("02", "", "876543210000000", "").Texto(),
                 Trailer("01234")});
    for (const Leitor& e : kLeitores) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        Prepara(ctx, caminho);
        ctx.liquida[{6, 748}] = 1;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_TRUE(ctx.mensagens.empty());   // the trailer names the return's account
        EXPECT_EQ(ctx.progressaoMaximo, 4);
        EXPECT_EQ(ctx.progressao, 4);         // the account check pass does not count
        ASSERT_EQ(ctx.gravadas.size(), 2u);

        // The document number at 117 is no title key: both title searches go by the
        // bank's number within the file's account, the second by its first eight
        // characters.
        const QStringList chamadas{
            "NomeArquivoPadraoBanco(748, SICREDI.CRT)",
            "BuscaRetornoCobrancaConta(748, 1234)",
            "LocalizaSequencialTitulo(748, 0, 123456789012345, 30)",
            "LocalizaChaveConta(748, 1234, 0, 900, 0, 0)",
            "BuscaDadosTitulo(30, 30, 900, 11111)",
            "BuscaInstrucaoBancoLiquida(6, 748)",
            "LocalizaSequencialTitulo(748, 0, 876543210000000, 30)",
            "LocalizaSequencialTitulo(748, 0, 87654321, 30)",
            "LocalizaChaveConta(748, 1234, 0, 901, 0, 0)",
            "BuscaDadosTitulo(30, 30, 901, 11111)",
            "BuscaInstrucaoBancoLiquida(2, 748)",
        };
        EXPECT_EQ(ctx.chamadas, chamadas);

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000012345"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("123456789012345"));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 900);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 30);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 30);
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 2.50);
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESCONTO").toDouble(), 1.00);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 102.50);   // the expenses added
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 15));
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);

        // The title found by the first eight characters; no expenses: paid as read.
        const QVariantMap& s = ctx.gravadas[1];
        EXPECT_EQ(s.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 901);
        EXPECT_DOUBLE_EQ(s.value("VALOR_PAGO").toDouble(), 100.00);
        EXPECT_EQ(s.value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
    }
}

TEST_F(LeitoresSicredi, ContaDoArquivoDiferenteDaDoRetorno)
{
    const QString pergunta = QString::fromUtf8(
        "Conta Corrente Selecionada na Tela diferente de Conta Corrente do Arquivo que esta: 1234! Deseja Continuar?");
    struct Caso {
        const char* nome;
        double contaDoArquivo;
        double contaCreditada;   // the account lookup's answer for it; 0: itself
        int resposta;
        bool pergunta;
        size_t linhas;
    } casos[] = {
        {"outra conta, sim", 31, 0, kt::mrYes, true, 1},
        {"outra conta, não", 31, 0, kt::mrNo, true, 0},
        {"conta resolvida pela busca da conta", 31, kContaDoRetorno, kt::mrNo, false, 1},
        {"conta desconhecida, não", 0, 0, kt::mrNo, true, 0},
    };
    const QString caminho = Escreve({Cabecalho(), Detalhe("06", "").Texto(), Trailer("01234")});
    for (const Leitor& e : kLeitores) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(e.nome) + ": " + c.nome);
            ContextoRetornoMemoria ctx;
            Prepara(ctx, caminho, c.contaDoArquivo);
            if (c.contaCreditada > 0)
                ctx.contaCredito[c.contaDoArquivo] = c.contaCreditada;
            ctx.resposta = c.resposta;
            ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
            EXPECT_EQ(ctx.chamadas.value(1), QStringLiteral("BuscaRetornoCobrancaConta(748, 1234)"));
            EXPECT_EQ(ctx.chamadas.value(2), QStringLiteral("LocalizaChaveConta(748, 1234, 1234, 0, 0, 0)"));
            ASSERT_EQ(ctx.mensagens.size(), c.pergunta ? 1u : 0u);
            if (c.pergunta) {
                EXPECT_EQ(ctx.mensagens[0].first, pergunta);
                EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::confirmacao);
            }
            ASSERT_EQ(ctx.gravadas.size(), c.linhas);
            if (c.linhas) {
                EXPECT_EQ(ctx.chamadas.value(3),
                          QStringLiteral("LocalizaSequencialTitulo(748, 0, 123456789012345, %1)")
                              .arg(c.contaCreditada > 0 ? c.contaCreditada : c.contaDoArquivo));
            }
        }
    }
}

TEST_F(LeitoresSicredi, ArquivoSemTrailerOuComLinhasDepoisDoTrailer)
{
    // Without a trailer the file is cut short, and names no account: refused, nothing read.
    for (const Leitor& e : kLeitores) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.trailerDoArquivo = false;
        Prepara(ctx, Escreve({Cabecalho(), Detalhe("06", "").Texto()}));
        ctx.contasPorNumero[0] = kContaDoRetorno;
        EXPECT_TRUE(ExecutaRetorno(e.rotina, ctx).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.contains(u"não tem o registro final (trailer)"))
            << ctx.mensagens[0].first.toStdString();
    }
    // Lines after a trailer are another return's: the file is refused and nothing is read.
    ContextoRetornoMemoria ctx;
    Prepara(ctx, Escreve({Trailer("00077"), Detalhe("06", "").Texto(), Trailer("01234")}));
    ctx.contasPorNumero[0] = kContaDoRetorno;
    EXPECT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaSicredi, ctx).abortou);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_TRUE(ctx.mensagens[0].first.startsWith(u"O arquivo contém mais de um retorno: a linha 3 vem depois do fim do retorno"))
        << ctx.mensagens[0].first.toStdString();
}

TEST_F(LeitoresSicredi, ContaSoConferidaNoLayoutLido)
{
    const QString caminho = Escreve({Detalhe("06", "").Texto(), Trailer("01234")});
    for (const Leitor& e : kLeitores) {
        SCOPED_TRACE(e.nome);
        // The account check runs only for the layout read: a file of another account
        // asks nothing when CNAB 240 is chosen.
        ContextoRetornoMemoria ctx;
        Prepara(ctx, caminho, 31, 0);
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        EXPECT_EQ(ctx.chamadas.size(), 1);
        EXPECT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.gravadas.empty());
    }
}

// The account lookup of the account check fails in the database.
class ContextoContaComErro : public ContextoRetornoMemoria {
public:
    QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) override
    {
        ContextoRetornoMemoria::BuscaRetornoCobrancaConta(codigo_banco, conta, seqConta);
        throw Erro(QStringLiteral("erro do banco de dados"));
    }
};

TEST_F(LeitoresSicredi, ErroNaConferenciaDaContaSaiDoLeitor)
{
    ContextoContaComErro ctx;
    Prepara(ctx, Escreve({Detalhe("06", "").Texto(), Trailer("01234")}));
    const ResultadoRetorno r = ExecutaRetorno(ImportaRetornoCobrancaSicredi, ctx);
    EXPECT_FALSE(r.concluiu);
    EXPECT_EQ(r.erro, QStringLiteral("erro do banco de dados"));
    EXPECT_TRUE(ctx.gravadas.empty());
}

TEST_F(LeitoresSicredi, DatasDeCredito)
{
    struct Caso {
        RotinaRetorno rotina;
        int posicao;
        const char* texto;
        QDateTime esperado;   // invalid: null
    } casos[] = {
        {ImportaRetornoCobrancaSicredi, 329, "20250115", Dia(2025, 1, 15)},
        {ImportaRetornoCobrancaSicredi, 329, "00000000", QDateTime()},
        {ImportaRetornoCobrancaSicredi, 329, "20251315", QDateTime()},
        {ImportaRetornoCobrancaSicredi, 329, "        ", QDateTime()},
        {ImportaRetornoCobrancaSicrediV2, 296, "150125", Dia(2025, 1, 15)},
        {ImportaRetornoCobrancaSicrediV2, 296, "000000", QDateTime()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        ContextoRetornoMemoria ctx;
        // The other reader's credit date field holds another date, never read.
        Prepara(ctx, Escreve({Detalhe("06", "").Em(296, "010224").Em(329, "20240201").Em(c.posicao, c.texto).Texto(),
                              Trailer("01234")}));
        ASSERT_TRUE(ExecutaRetorno(c.rotina, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        const QVariant credito = ctx.gravadas[0].value("DATA_CREDITO");
        if (c.esperado.isValid())
            EXPECT_EQ(credito.toDateTime(), c.esperado);
        else
            EXPECT_TRUE(credito.isNull());
    }
}

TEST_F(LeitoresSicredi, MotivosETarifas)
{
    struct Caso {
        const char* ocorrencia;
        const char* campo;
        const char* esperado;
    } casos[] = {
        {"28", "03", "Tarifa de protesto"},
        {"02", "03", "Código da ocorrência inválido"},
        {"28", "F5B1", "Tarifa de entrada na rede Sicredi, Tarifa de baixa da carteira"},
        {"28", "01", ""},
        // A code without a text still takes its separator.
        {"02", "0199", "Código do banco inválido, "},
        {"02", "9901", "Código do banco inválido"},
        {"06", "A D ", "Aceito, Desprezado"},
        {"06", "C3", "Campo alterado na instrução “31 – alteração de outros dados” inválido"},
        {"06", "J5XB", "Data da emissão rasurada , Pago com cheque – bloqueado 144 horas"},
        {"06", "D5", "Quantidade inválida no pedido de bloquetospré-impressos da cobrança sem registro"},
        {"06", "0102030405", "Código do banco inválido, Código do registro detalhe inválido, Código da ocorrência "
                             "inválido, Código de ocorrência não permitida para a carteira, Código de ocorrência não "
                             "numérico"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ocorrencia) + " " + c.campo);
        ContextoRetornoMemoria ctx;
        Prepara(ctx, Escreve({Detalhe(c.ocorrencia, c.campo).Texto(), Trailer("01234")}));
        ASSERT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaSicrediV2, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(c.esperado));
    }
    // 7 tariffs under occurrence 28; 150 motives under every other occurrence, the
    // one-letter codes A and D among them.
    EXPECT_EQ(ContaMotivos(MotivosSicredi(), 28), 7);
    EXPECT_EQ(ContaMotivos(MotivosSicredi(), 0), 148);
    for (int oc : {0, 27, 29, 99}) {
        EXPECT_EQ(DescreveMotivoSicredi(oc, QStringLiteral("A")), QStringLiteral("Aceito")) << oc;
        EXPECT_EQ(DescreveMotivoSicredi(oc, QStringLiteral("XB")),
                  QString::fromUtf8("Pago com cheque – bloqueado 144 horas")) << oc;
    }
    EXPECT_EQ(DescreveMotivoSicredi(28, QStringLiteral("A")), QString());
}

} // namespace
