// The three readers of the Industrial do Brasil return layout (Industrial do Brasil,
// Banestes, Banco Paulista) over one hand-built line holding every member's fields,
// and their motive tables.
#include "layouts/retorno/industrial_brasil.h"

#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// Midnight, so that a date read from a six-digit field compares equal with no time part.
QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

// The detail line. Control field at 38: "00000420" "77" "00000001234" "5678", read as
// account key 42077 and title key 12345678 (38/10, 48/15) or as account key 420 and
// title key 7700000001234 (Paulista: 38/8, 46/13).
LinhaTeste Detalhe(const char* ocorrencia = "03")
{
    // Each date in the line is different: the movement is on the 10th, 296 holds the 13th and 386
    // the 14th. The expected credit date therefore tells which column a member read. The amounts
    // at 176, 189 and 254 differ for the same reason.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("EMPRESA0001234567890"))
        .Em(38, QStringLiteral("0000042077000000012345678"))
        .Em(63, QStringLiteral("NN63000072"))
        .Em(87, QStringLiteral("AK"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(127, QStringLiteral("NOSSO127"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("130125"))
        .Em(386, QStringLiteral("140125"))
        .Em(395, QStringLiteral("000007"));
    return l;
}

// Expected of the second and third members for occurrence 03, although the line has AK at 87:
// their text follows the occurrence and not that field.
const char* const kCep = "CEP inválido - Não temos cobrador - Cobrador não Localizado";

// Expected values of one member for the line built by Detalhe. The test bodies loop over these
// rows, so a difference between the members belongs here and not in a branch of a test.
struct Membro {
    const char* nome;
    RotinaRetorno rotina;
    int banco;                  // name check and settlement; lookups always 604
    const char* banco_mensagem;
    const char* seuNumero;
    // A double holds whole numbers exactly up to 2^53, about 9 x 10^15, so the 13-digit key
    // 7700000001234 loses nothing.
    double chaveTitulo;
    const char* nossoNumero;
    const char* identificacao;
    double chaveConta;
    // True when a title that is not found by key is searched again by the number at 63.
    bool segundaTentativa;
    // An invalid operacao means that DATA_OPERACAO must be null.
    QDateTime operacao, credito;
    const char* motivo;         // of the line above (occurrence 03, "AK" at 87)
};

const std::vector<Membro>& Membros()
{
    // The third member cuts the same characters elsewhere. Its own number is 21 characters from
    // 38, so its title number starts at 59 and takes 5678 from the control field plus NN63000 from
    // 63-69. Its identification stops after 14 characters. The credit dates come from 386, from
    // the movement date at 111 and from 296, in table order.
    static const std::vector<Membro> m = {
        {"industrial_brasil", ImportaRetornoCobrancaIndustrialBrasil, 604, "Banco Industrial do Brasil",
         "0000042077000000012345678", 12345678, "NOSSO127", "EMPRESA0001234567890", 42077, true, QDateTime(),
         Dia(2025, 1, 14), "Título pertence a outro cliente"},
        {"banestes", ImportaRetornoCobrancaBanestes, 21, "Banco Banestes", "0000042077000000012345678", 12345678,
         "NOSSO127", "EMPRESA0001234567890", 42077, false, QDateTime(), Dia(2025, 1, 10), kCep},
        {"paulista", ImportaRetornoCobrancaPaulista, 611, "Banco Paulista", "000004207700000001234", 7700000001234,
         "5678NN63000", "EMPRESA0001234", 420, false, Dia(2025, 1, 10), Dia(2025, 1, 13), kCep},
    };
    return m;
}

QString U8(const char* s) { return QString::fromUtf8(s); }

class LeitoresIndustrialBrasil : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no reader is started without a
    // folder to hold its file.
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // Writes the lines to a real file, points the context at it and runs the reader. The file has
    // to be set before the run, because the reader gets nothing but the context. Rows, calls and
    // messages stay in ctx for the caller to check, so each case needs a fresh one.
    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, RotinaRetorno rotina, const QStringList& linhas)
    {
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("IB150101.RET"), linhas));
        return ExecutaRetorno(rotina, ctx);
    }

    // Lives as long as one test; the folder and the files in it are removed when the fixture is
    // destroyed.
    QTemporaryDir pasta;
};

TEST_F(LeitoresIndustrialBrasil, CadaMembroLeAsSuasPosicoes)
{
    for (const Membro& e : Membros()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        // Keyed by the member's own bank, not by the 604 of the lookups: for the second member the
        // pair is 3 and 21. Asking with the wrong bank would leave EXECUTA_MOV_BANCARIO at 0.
        ctx.liquida[{3, e.banco}] = 1;
        // The 15 January at 380 appears nowhere else in the input, so a credit date taken from the
        // header would be noticed.
        const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(380, QStringLiteral("150125")).Texto();
        const ResultadoRetorno r = Le(ctx, e.rotina, {cabecalho, Detalhe().Texto(), Detalhe("02").Texto()});
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        const QVariantMap& g = ctx.gravadas[0];

        // The precision must be given. With the default of six digits 12345678 would be written as
        // 1.23457e+07 and match no recorded call; 15 digits cover the full width of the title
        // field.
        const QString titulo = QString::number(e.chaveTitulo, 'g', 15);
        const QString conta = QString::number(e.chaveConta, 'g', 15);
        EXPECT_EQ(ctx.chamadas.mid(0, 5),
                  (QStringList{
                      QStringLiteral("NomeArquivoPadraoBanco(%1, IB150101.RET)").arg(e.banco),
                      QStringLiteral("LocalizaSequencialTitulo(604, %1, %2, 0)").arg(titulo, QString::fromLatin1(e.nossoNumero)),
                      // No account number: the lookup has the key, the identification and the title.
                      QStringLiteral("LocalizaChaveConta(604, 0, %1, %2, %3, 0)")
                          .arg(QString::fromLatin1(e.identificacao), titulo, conta),
                      QStringLiteral("BuscaDadosTitulo(%1, %1, %2, 11111)").arg(conta, titulo),
                      QStringLiteral("BuscaInstrucaoBancoLiquida(3, %1)").arg(e.banco),
                  }));
        // The settlement question is the last call of a row, and it is asked for occurrence 02 as
        // well, even though the answer there is no.
        EXPECT_EQ(ctx.chamadas.last(), QStringLiteral("BuscaInstrucaoBancoLiquida(2, %1)").arg(e.banco));

        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QString::fromLatin1(e.seuNumero));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), e.chaveTitulo);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), e.chaveConta);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), e.chaveConta);
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 3);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.operacao);
        // Needed beside the line above because toDateTime gives the same invalid date for a null
        // as for a value that does not convert; this one tells whether the field was left null.
        EXPECT_EQ(g.value("DATA_OPERACAO").isNull(), !e.operacao.isValid());
        // No header value: the header line is neither a row nor a fallback.
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), e.credito);
        // 150 cents; with the 75 at 189 it would be 2.25.
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.5);   // 176 only, no sum with 189
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), U8(e.motivo));
        // Comes from the field at 395, which holds 000007, and not from the position in the file,
        // where this detail is the second line.
        EXPECT_EQ(g.value("LINHA").toDouble(), 7);
        EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        // The identification is passed to the account lookup but not stored in the row.
        EXPECT_TRUE(g.value("IDENTIFICACAO_EMPRESA").isNull());
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);

        // Occurrence 02: no settlement, no motive text in any member.
        EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
        EXPECT_EQ(ctx.gravadas[1].value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(ctx.progressao, 4);   // header, two details and the trailer the file ends with
    }
}

TEST_F(LeitoresIndustrialBrasil, SegundaTentativaDoTituloSoNoIndustrialDoBrasil)
{
    // Both outcomes of the second search are tried on every member, so the members without one are
    // also shown to ignore a title that could be found by number.
    struct Caso {
        bool achaPeloNumero;    // (63, 10) finds title 999
    } casos[] = {{true}, {false}};
    for (const Membro& e : Membros()) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(e.nome) + (c.achaPeloNumero ? " achado" : " nenhum"));
            ContextoRetornoMemoria ctx;
            // Makes the search by key fail for this member, which is the condition for a second
            // one.
            ctx.titulosInexistentes = {e.chaveTitulo};
            if (c.achaPeloNumero)
                ctx.titulosPorNossoNumero[QStringLiteral("NN63000072")] = 999;
            ASSERT_TRUE(Le(ctx, e.rotina, {Detalhe().Texto()}).concluiu);
            ASSERT_EQ(ctx.gravadas.size(), 1u);
            const QVariantMap& g = ctx.gravadas[0];
            QStringList buscas = ctx.chamadas.filter(QStringLiteral("LocalizaSequencialTitulo"));
            if (e.segundaTentativa) {
                // The second call passes 0 as the key, so only the number at 63 can find the
                // title.
                EXPECT_EQ(buscas, (QStringList{"LocalizaSequencialTitulo(604, 12345678, NOSSO127, 0)",
                                               "LocalizaSequencialTitulo(604, 0, NN63000072, 0)"}));
                // The number of the second try replaces NOSSO127 even when it finds nothing, while
                // the key is then 0.
                EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("NN63000072"));
                EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), c.achaPeloNumero ? 999 : 0);
            } else {
                // One search only: the key becomes 0 and the title number stays as first read.
                EXPECT_EQ(buscas.size(), 1);
                EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
                EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 0);
            }
        }
    }
    // The title the second try found goes on to the account lookup.
    ContextoRetornoMemoria ctx;
    ctx.titulosInexistentes = {12345678};
    ctx.titulosPorNossoNumero[QStringLiteral("NN63000072")] = 999;
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaIndustrialBrasil, {Detalhe().Texto()}).concluiu);
    // 999 takes the place of 12345678 in the later calls, while account 42077, read from the line
    // itself, does not change.
    EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("LocalizaChaveConta(604, 0, EMPRESA0001234567890, 999, 42077, 0)")));
    EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("BuscaDadosTitulo(42077, 42077, 999, 11111)")));
}

TEST_F(LeitoresIndustrialBrasil, MovimentoSemDataDeixaAsCopiasNulas)
{
    for (const Membro& e : Membros()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        // The second Em writes over the 100125 that Detalhe put at 111; the rest of the line is
        // unchanged.
        ASSERT_TRUE(Le(ctx, e.rotina, {Detalhe().Em(111, QStringLiteral("000000")).Texto()}).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_TRUE(g.value("DATA_MOVIMENTO").isNull());
        // Null for all members: the third copies the movement date, which is missing here, and the
        // other two leave the field null even when there is a movement date.
        EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
        // Banestes' credit date is the movement's; the others read their own field.
        EXPECT_EQ(g.value("DATA_CREDITO").isNull(), e.banco == 21);
    }
}

TEST_F(LeitoresIndustrialBrasil, MotivosDeCadaMembro)
{
    // For the first member the text depends on the pair of occurrence and code: AK has a text
    // under 03 but none under 16. For the other two the field at 87 does not decide: with AK
    // throughout, the third member gives a different text for 55, 03 and 90, and the second gives
    // none for 15 with 05, a pair the first member's table does answer.
    struct Caso {
        RotinaRetorno rotina;
        const char* ocorrencia;
        const char* motivo87;
        const char* esperado;
    } casos[] = {
        {ImportaRetornoCobrancaIndustrialBrasil, "03", "AK", "Título pertence a outro cliente"},
        {ImportaRetornoCobrancaIndustrialBrasil, "16", "99", "Ocorrência desconhecida na remessa"},
        {ImportaRetornoCobrancaIndustrialBrasil, "15", "08", "Solicitação de baixa para título em float"},
        {ImportaRetornoCobrancaIndustrialBrasil, "02", "AK", ""},
        {ImportaRetornoCobrancaIndustrialBrasil, "16", "AK", ""},
        {ImportaRetornoCobrancaIndustrialBrasil, "03", "  ", ""},
        // Banestes decodes its occurrence code itself.
        {ImportaRetornoCobrancaBanestes, "03", "AK", kCep},
        {ImportaRetornoCobrancaBanestes, "15", "05", ""},
        {ImportaRetornoCobrancaBanestes, "16", "04", ""},
        {ImportaRetornoCobrancaPaulista, "55", "AK", "Moeda não Cadastrada"},
        {ImportaRetornoCobrancaPaulista, "03", "AK", kCep},
        {ImportaRetornoCobrancaPaulista, "90", "AK", "Abatimento Maior que Valor do Título"},
        {ImportaRetornoCobrancaPaulista, "51", "AK", ""},
        {ImportaRetornoCobrancaPaulista, "52", "AK", ""},
        {ImportaRetornoCobrancaPaulista, "99", "AK", ""},
        {ImportaRetornoCobrancaPaulista, "06", "AK", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ocorrencia) + " " + c.motivo87);
        ContextoRetornoMemoria ctx;
        ASSERT_TRUE(Le(ctx, c.rotina,
                       {Detalhe(c.ocorrencia).Em(87, QString::fromLatin1(c.motivo87)).Texto()})
                        .concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), U8(c.esperado));
    }
}

// Codes of one or two digits or capital letters, as the tables are keyed.
QStringList CodigosDeDoisCaracteres()
{
    // 36 signs taken in pairs make 1296 codes, from 00 to ZZ. Single characters are not formed, so
    // the counts below are of two-character codes only.
    static const QString sinais = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QStringList c;
    for (QChar a : sinais)
        for (QChar b : sinais)
            c << QString(a) + b;
    return c;
}

// How many codes have a text, per occurrence 0 to 99.
std::map<int, int> ContaLinhas(const TabelaMotivos& tabela)
{
    // An occurrence enters the map with its first text, so those without any are absent and not
    // zero. Comparing whole maps then also catches texts under an occurrence where none are
    // expected.
    std::map<int, int> n;
    const QStringList codigos = CodigosDeDoisCaracteres();
    for (int oc = 0; oc < 100; ++oc)
        for (const QString& c : codigos)
            if (!tabela(oc, c).isEmpty())
                ++n[oc];
    return n;
}

TEST(MotivosIndustrialBrasil, LinhasPorOcorrenciaETextosExatos)
{
    // Only 3, 15 and 16 have texts, 80 in all. The count guards against lost or added entries, and
    // the cases below check the wording of a sample.
    EXPECT_EQ(ContaLinhas(DescreveMotivoIndustrialBrasil), (std::map<int, int>{{3, 63}, {15, 3}, {16, 14}}));
    struct Caso {
        int ocorrencia;
        const char* codigo;
        const char* texto;
    } casos[] = {
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito "},   // final blank
        {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
        {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
        {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para "
                  "protesto inválido."},
        {3, "DJ", "Estado do sacador/avalista inválido ou n informado"},
        {3, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
        {16, "14", "Registro em duplicidade"},
        {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
        {15, "05", "Solicitação de baixa para título já baixado ou liquidado"},
        {15, "14", ""},
        {3, "3", ""},   // codes are compared exactly
    };
    // The case is streamed on failure because all of them share this one line.
    for (const Caso& c : casos)
        EXPECT_EQ(DescreveMotivoIndustrialBrasil(c.ocorrencia, QString::fromLatin1(c.codigo)), U8(c.texto))
            << c.ocorrencia << " " << c.codigo;
}

TEST(MotivosPaulista, CadaTextoRespondeAoCodigoEAoCodigoMais50)
{
    // 30 texts, each under two codes, under occurrence 3 and every occurrence from 50.
    std::map<int, int> esperado{{3, 60}};
    // 50 to 99 behave alike, so the expected map has 51 keys with 60 codes each.
    for (int oc = 50; oc < 100; ++oc)
        esperado[oc] = 60;
    // The count does not show that a code and the code plus 50 share a text; the cases do. 03 and
    // 53 give one text, as do 33 and 83. 31 has none, so 81 has none either, and 49 next to 50
    // marks where the range of occurrences starts.
    EXPECT_EQ(ContaLinhas(DescreveMotivoPaulista), esperado);
    struct Caso {
        int ocorrencia;
        const char* codigo;
        const char* texto;
    } casos[] = {
        {3, "03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {3, "53", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {50, "33", "Unidade da Federação Inválida"},
        {83, "83", "Unidade da Federação Inválida"},
        {90, "40", "Abatimento Maior que Valor do Título"},
        {76, "76", "Agencia Cobradora não Cadastrada"},
        {59, "09", "Moeda invalida para esta Carteira"},
        {3, "31", ""},
        {3, "81", ""},
        {49, "03", ""},
        {2, "53", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DescreveMotivoPaulista(c.ocorrencia, QString::fromLatin1(c.codigo)), U8(c.texto))
            << c.ocorrencia << " " << c.codigo;
}

TEST_F(LeitoresIndustrialBrasil, ItensDoLayoutEMensagens)
{
    for (const Membro& e : Membros()) {
        SCOPED_TRACE(e.nome);
        // Item 0 ends with a warning, 2 and 3 with no message at all. None of them stores a row,
        // yet each run counts as concluded.
        for (int item : {0, 2, 3}) {
            ContextoRetornoMemoria ctx;
            ctx.itemLayout = item;
            ASSERT_TRUE(Le(ctx, e.rotina, {Detalhe().Texto()}).concluiu) << item;
            EXPECT_TRUE(ctx.gravadas.empty()) << item;
            // Has to be a fatal check, because the lines below read the first message and would
            // run past an empty list.
            ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
            if (item == 0) {
                EXPECT_EQ(ctx.mensagens[0].first,
                          U8("Layout \"CNAB240\" não disponível para o %1.").arg(U8(e.banco_mensagem)));
                EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
            }
        }
        ContextoRetornoMemoria recusado;
        // A refused file name aborts the run, unlike an unavailable layout, which concludes. The
        // single message and the empty rows show that the reader stops before the detail line.
        recusado.nomeAceito = false;
        EXPECT_TRUE(Le(recusado, e.rotina, {Detalhe().Texto()}).abortou);
        EXPECT_TRUE(recusado.gravadas.empty());
        ASSERT_EQ(recusado.mensagens.size(), 1u);
        // The line break inside the message is a lone carriage return, and it must match exactly.
        EXPECT_EQ(recusado.mensagens[0].first,
                  U8("Nome do arquivo fora do padrão para o %1.\rVerifique os prefixos e extensões de retorno, "
                     "cadastrados no Banco.")
                      .arg(U8(e.banco_mensagem)));
        EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
    }
}

} // namespace
