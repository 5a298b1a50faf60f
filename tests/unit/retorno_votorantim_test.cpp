// Banco Votorantim's return reader over hand-built lines: its positions, bank code 655
// in every lookup, the credit date rule and the two-pass motive decoding.
#include "layouts/retorno/votorantim.h"

#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// Midnight of the day: the tests compare whole QDateTime values, so any other time of day would
// make equal dates differ.
QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }
// For the accented literals: fromLatin1 would turn each accented letter of their UTF-8 bytes into
// two characters.
QString U8(const char* s) { return QString::fromUtf8(s); }

// Occurrence 03 at 101 and a decoy 17 at 109; an identification and an account number
// where other CNAB 400 layouts keep them (21 and 31), which this one does not read.
LinhaTeste Detalhe(const char* ocorrencia = "03", const char* motivo = "")
{
    LinhaTeste l;
    // Dates are day, month and year in two digits each, and amounts have two implied decimals:
    // 0000000000150 is 1.50. The 25 digits at 38 carry two keys, account 42 and title 12345. Keep
    // `motivo` within 8 characters, since leftJustified pads a shorter text with blanks but does
    // not cut a longer one.
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("00090123401234567"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("VOTO000063"))
        .Em(101, QString::fromLatin1(ocorrencia))
        .Em(109, QStringLiteral("17"))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("130125"))
        .Em(367, U8(motivo).leftJustified(8, u' '))
        .Em(395, QStringLiteral("000004"));
    return l;
}

// Runs the reader over a real file in a temporary folder, with an in-memory context standing for
// the host. One context serves every read of a test, so a test that reads more than once clears
// the rows or messages it is about to count.
class LeitorVotorantim : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no file is written to a folder
    // that could not be created.
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // Writes the lines to a file, points the context at it and runs the reader. The name is the
    // same on every call and is what the name check is expected to receive.
    ResultadoRetorno Le(const QStringList& linhas)
    {
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("VT150101.RET"), linhas));
        return ExecutaRetorno(ImportaRetornoCobrancaVotorantim, ctx);
    }

    QTemporaryDir pasta;
    ContextoRetornoMemoria ctx;
};

TEST_F(LeitorVotorantim, PreencheCadaColunaDaTabela)
{
    // Occurrence 3 settles at bank 655 and occurrence 6 has no entry, which is why the first row
    // ends with EXECUTA_MOV_BANCARIO 1 and the second with 0.
    ctx.liquida[{3, 655}] = 1;
    // The header's own date, 15 January 2025, differs from every date in the details, so a credit
    // date taken from it would be noticed.
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(380, QStringLiteral("150125")).Texto();
    const ResultadoRetorno r = Le({cabecalho, Detalhe().Texto(), Detalhe("06").Em(296, QStringLiteral("      ")).Texto()});
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    // One row for each detail: the header and the trailer are counted as progress but store
    // nothing.
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    const QVariantMap& g = ctx.gravadas[0];
    EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
    EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("VOTO000063"));
    // Both keys come out of the text that SEU_NUMERO keeps whole, zeros included.
    EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
    EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 3);   // from 101, not 109
    EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
    EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
    // The sum of the two amounts at 176 and 189: 1.50 + 0.75.
    EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
    EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
    EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());
    // Read from 395 of the line itself: this detail is the second line of the file, not the
    // fourth.
    EXPECT_EQ(g.value("LINHA").toDouble(), 4);
    EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
    EXPECT_TRUE(g.value("IDENTIFICACAO_EMPRESA").isNull());
    EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
    EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
    EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    // A blank credit date has no header to fall back on.
    EXPECT_TRUE(ctx.gravadas[1].value("DATA_CREDITO").isNull());
    EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);

    // The order matters as much as the arguments: the name is checked once, before any lookup, and
    // then the first detail finds its title, its account and the title's data before asking
    // whether its occurrence settles.
    EXPECT_EQ(ctx.chamadas.mid(0, 5), (QStringList{
                                          "NomeArquivoPadraoBanco(655, VT150101.RET)",
                                          "LocalizaSequencialTitulo(655, 12345, VOTO000063, 0)",
                                          "LocalizaChaveConta(655, 0, , 12345, 42, 0)",
                                          "BuscaDadosTitulo(42, 42, 12345, 11111)",
                                          "BuscaInstrucaoBancoLiquida(3, 655)",
                                      }));
    // The second detail's settlement question closes the list, so the trailer looks nothing up.
    EXPECT_EQ(ctx.chamadas.last(), QStringLiteral("BuscaInstrucaoBancoLiquida(6, 655)"));
    EXPECT_EQ(ctx.progressao, 4);   // header, two details and the trailer the file ends with
}

TEST_F(LeitorVotorantim, CobrancaCaucionadaTomaOCreditoDoMovimento)
{
    // The entry is keyed by account 42, the one in the line's control field. With 1 the credit
    // date becomes the movement date, 10 January; with 2 the line's own 13 January stays.
    for (auto [caucionada, esperado] : {std::pair{1.0, Dia(2025, 1, 10)}, std::pair{2.0, Dia(2025, 1, 13)}}) {
        ctx.gravadas.clear();
        ctx.caucionada[42] = caucionada;
        ASSERT_TRUE(Le({Detalhe().Texto()}).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("DATA_CREDITO").toDateTime(), esperado) << caucionada;
    }
}

// Rejection codes have two digits and notice codes four, and one field is read both ways.
// "31113160" gives the texts of 3111 and 3160 with a separator between them, while "0304" gives
// those of 03 and 04 and then one more separator, for the single four-digit piece that has no
// text. Where nothing was found before, as in "17" of occurrence 18, no separator appears.
TEST_F(LeitorVotorantim, MotivosEmDuasPassagens)
{
    const char* const cep = "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO";
    const char* const bloqueados = "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADOS";
    struct Caso {
        const char* ocorrencia;
        const char* campo;
        QString esperado;
    } casos[] = {
        // The second pass reads "03" as a code of its own, with no text: only its separator.
        {"03", "03", U8(cep) + ", "},
        {"03", "0304", U8(cep) + ", " + U8("ESTADO SIGLA DO ESTADO INVÁLIDA") + ", "},
        {"25", "1313", U8("SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:")},
        {"24", "31113160", U8("SUSTAÇÃO SOLICITADA AG. CEDENTE, NOME DO SACADO INCOMPLETO/INCORRETO")},
        {"57", "11562261", U8("NÃO PROTESTAR, DISPENSAR JUROS/COMISSÃO DE PERMANÊNCIA")},
        {"18", "16", U8(bloqueados) + ", "},
        {"18", "17", ""},
        {"18", "01", ""},
        {"16", "25", U8("INSTRUÇÃO INCOMPATÍVEL – NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO") + ", "},
        {"02", "00", ""},
        {"03", "", ""},
        // Trimmed as a whole before it is cut.
        {"03", " 0304", U8(cep) + ", " + U8("ESTADO SIGLA DO ESTADO INVÁLIDA") + ", "},
    };
    for (const Caso& c : casos) {
        // Without this the row of the previous case would still be there and the count of one
        // would fail.
        ctx.gravadas.clear();
        ASSERT_TRUE(Le({Detalhe(c.ocorrencia, c.campo).Texto()}).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), c.esperado) << c.ocorrencia << " " << c.campo;
    }
}

// How many codes of the given list have a text, per occurrence 0 to 99.
std::map<int, int> ContaLinhas(const TabelaDeMotivos& tabela, const QStringList& codigos)
{
    // An occurrence enters the map only when one of its codes has a text, so comparing whole maps
    // also proves that no other occurrence from 0 to 99 has any.
    std::map<int, int> n;
    for (int oc = 0; oc < 100; ++oc)
        for (const QString& c : codigos)
            if (!tabela.Texto(oc, c).isEmpty())
                ++n[oc];
    return n;
}

// Every number of `largura` digits with its leading zeros: 2 gives "00" to "99", 4 gives "0000" to
// "9999".
QStringList Codigos(int largura)
{
    QStringList c;
    // Ten to the power of `largura`, in integers; a 32-bit int holds it up to a width of 9.
    int limite = 1;
    for (int i = 0; i < largura; ++i)
        limite *= 10;
    for (int i = 0; i < limite; ++i)
        c << QStringLiteral("%1").arg(i, largura, 10, QChar(u'0'));
    return c;
}

TEST(MotivosVotorantim, LinhasPorOcorrenciaETextosExatos)
{
    // Each table is probed only with codes of its own width: 100 occurrences by 100 codes here,
    // and by 10,000 codes for the notices.
    EXPECT_EQ(ContaLinhas(MotivosRejeicaoVotorantim(), Codigos(2)),
              (std::map<int, int>{{3, 36}, {15, 7}, {16, 23}, {17, 22}, {18, 1}}));
    EXPECT_EQ(ContaLinhas(MotivosAvisoVotorantim(), Codigos(4)), (std::map<int, int>{{24, 31}, {25, 31}, {57, 2}}));
    // The same code can differ by occurrence: 16 ends in BLOQUEADA under 17 but in BLOQUEADOS
    // under 18, so those texts cannot be merged. The cases with an empty text are codes the table
    // must not know.
    struct Caso {
        const TabelaDeMotivos& tabela;
        int ocorrencia;
        const char* codigo;
        const char* texto;
    } casos[] = {
        {MotivosRejeicaoVotorantim(), 3, "21",
         "• CARTEIRA NÃO ACEITA DEPOSITÁRIA CORRESPONDENTE • ESTADO DA AGÊNCIA DIFERENTE DO ESTADO DO SACADO • AG. "
         "COBRADORA NÃO CONSTA NO CADASTRO OU ENCERRANDO"},
        {MotivosRejeicaoVotorantim(), 3, "07", "VALOR DO TÍTULO MAIOR QUE 10.000.000,00"},
        {MotivosRejeicaoVotorantim(), 16, "29",
         "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DOABATIMENTO MAIOR QUE "
         "90% DO VALOR DO TÍTULO."},
        {MotivosRejeicaoVotorantim(), 17, "16",
         "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
        {MotivosRejeicaoVotorantim(), 15, "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"},
        {MotivosRejeicaoVotorantim(), 18, "01", ""},
        {MotivosAvisoVotorantim(), 24, "3822", "SACADO IRÁ NEGOCIAR DIRETAMENTE COM O CEDENTE"},
        {MotivosAvisoVotorantim(), 24, "1313", "SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:"},
        {MotivosAvisoVotorantim(), 24, "3442", "TÍTULO ACEITO DOCUMENTO NÃO PROSTESTÁVEL"},
        {MotivosAvisoVotorantim(), 25, "1719", "SACADO NÃO FOI LOCALIZADO; CONFIRMAR ENDEREÇO"},
        {MotivosAvisoVotorantim(), 25, "1826", "ENDEREÇO DE E-MAIL INVÁLIDO. BLOQUETO ENVIADO PELO CORREIO"},
        {MotivosAvisoVotorantim(), 57, "2261", "DISPENSAR JUROS/COMISSÃO DE PERMANÊNCIA"},
        {MotivosAvisoVotorantim(), 25, "1610", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.tabela.Texto(c.ocorrencia, QString::fromLatin1(c.codigo)), U8(c.texto))
            << c.ocorrencia << " " << c.codigo;
}

// A layout item other than 1 still concludes, without rows, and only item 0 explains itself; a
// refused file name aborts instead.
TEST_F(LeitorVotorantim, ItensDoLayoutEMensagens)
{
    for (int item : {0, 2, 3}) {
        // Item 0 leaves a message that would otherwise be counted against item 2.
        ctx.mensagens.clear();
        ctx.itemLayout = item;
        ASSERT_TRUE(Le({Detalhe().Texto()}).concluiu) << item;
        EXPECT_TRUE(ctx.gravadas.empty()) << item;
        ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
        if (item == 0) {
            EXPECT_EQ(ctx.mensagens[0].first, U8("Layout \"CNAB240\" não disponível para o Votorantim."));
            EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
        }
    }
    ctx.mensagens.clear();
    // Back to the item that is read, so that the refused name is the only reason left to stop.
    ctx.itemLayout = 1;
    ctx.nomeAceito = false;
    EXPECT_TRUE(Le({Detalhe().Texto()}).abortou);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_EQ(ctx.mensagens[0].first, U8("Nome do arquivo fora do padrão para o Banco Votorantim.\rVerifique os "
                                         "prefixos e extensões de retorno, cadastrados no Banco."));
    EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
}

} // namespace
