// The Safra, Safra version 1 and HSBC readers over one hand-built return file: fields,
// bank codes of the lookups, settlement, layout items and messages, and both motive
// tables.
#include "layouts/retorno/safra.h"

#include "leitores_teste.h"

namespace {

using namespace kt::teste;
using namespace kt::teste::familias;
using namespace kt::layouts::retorno;

// One row per reader. The two loops below run each row's rotina over the same input and take from
// the row just the values in which the readers differ; values asserted as literals hold for all
// three. Rows are filled by position, so a new or moved field must be matched in every row of
// Leitores().
struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    // Serves both as the bank half of the settlement key in ctx.liquida and as the first argument
    // expected in the lookups. The two Safra readers share 422.
    int banco;
    bool empresaVazia;          // CODIGO_EMPRESA_BANCO emptied (else the new row's 7)
    const char* nossoNumero;
    // Two arguments already joined as they appear in the recorded call, so the comma and space
    // between them matter.
    const char* conta;          // numeroConta and identification given to the account lookup
    // True: DATA_OPERACAO follows the movement date, null included. False: it keeps the 2000-01-01
    // it had before the line was read.
    bool copiaOperacao;
    // The amounts are in cents: 150 at 176 and 250 at 189 give 1.50 + 2.50 = 4.00 for Safra, while
    // HSBC expects the 1.50 alone.
    double despesa;
    // Safra expects the 200125 at 296; HSBC expects 10 January, which on this line is the movement
    // date at 111.
    QDateTime credito;
    const char* motivo;         // of the first detail line
    const char* nomeMensagem;
    const char* layoutMensagem;
};

const std::vector<Leitor>& Leitores()
{
    // Built once, on the first call, so the references held by the loops stay valid.
    static const std::vector<Leitor> l = {
        {"safra", ImportaRetornoCobrancaSafra, 422, true, "12345678", "0, 00010000000012", false, 4.00,
         Dia(2025, 1, 20), "NÃO CONSTA NA TABELA SAFRA", "Banco Safra", "Layout \"CNAB240\" não disponível para o Safra."},
        {"safrav1", ImportaRetornoCobrancaSafrav1, 422, true, "12345678", "0, 00010000000012", true, 4.00,
         Dia(2025, 1, 20), "NÃO CONSTA NA TABELA SAFRA", "Banco Safra", "Layout \"CNAB240\" não disponível para o Safra."},
        {"hsbc", ImportaRetornoCobrancaHSBC, 399, false, "12345678ABC", "123456, 0", false, 1.50, Dia(2025, 1, 10),
         "Liquidação Boca de Caixa.", "Banco HSBC", "Layout \"CNAB240\" não disponível para o HSBC."},
    };
    return l;
}

// A header holding, at 380, the credit date a Bradesco layout would fall back on.
QString Cabecalho()
{
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(380, QStringLiteral("150125")).Em(395, QStringLiteral("000001")).Texto();
}

QString Trailer() { return LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QStringLiteral("000004")).Texto(); }

// One detail line with the fields of all three readers: Safra's identification at 18-31
// overlaps HSBC's account number at 25-35; Safra's title number is 63-70 of HSBC's 63-73;
// Safra's motive at 105, HSBC's at 302.
LinhaTeste Detalhe(const char* ocorrencia, const char* data, const char* credito, const char* motivoSafra,
                   const char* motivoHsbc)
{
    LinhaTeste l;
    // The pieces at 18 and 25 join without a gap: 0001000 plus the first seven digits of
    // 00000123456 give Safra's identification 00010000000012, while HSBC takes all eleven digits
    // as account 123456. The control field at 38 is ten digits of account key (42) followed by
    // fifteen of title key (12345). Changing one of these pieces changes the expected lookup calls
    // too.
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("0001000"))
        .Em(25, QStringLiteral("00000123456"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("12345678ABC"))
        .Em(105, QString::fromUtf8(motivoSafra))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QString::fromLatin1(data))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000250"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QString::fromLatin1(credito))
        .Em(302, QString::fromUtf8(motivoHsbc))
        .Em(395, QStringLiteral("000002"));
    return l;
}

using LeitoresSafra = LeitorFamilia;

TEST_F(LeitoresSafra, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    // The first detail line settles and has every field filled; the second has no dates and an
    // occurrence that does not settle. Each carries a Safra and an HSBC motive code, so a reader
    // looking at the other bank's position would miss its expected text.
    const QStringList arquivo{Cabecalho(), Detalhe("06", "100125", "200125", "016", "93").Texto(),
                              Detalhe("02", "000000", "      ", "000", "93").Texto(), Trailer()};
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        // A fresh context for each reader, because the recorded calls and rows are compared whole
        // and must not carry over from the reader before.
        ContextoComPadroes ctx;
        // Only occurrence 6 is registered as settling for this bank, which is why
        // EXECUTA_MOV_BANCARIO is expected to be 1 on the first row and 0 on the second.
        ctx.liquida[{6, e.banco}] = 1;
        const ResultadoRetorno r = Le(e.rotina, ctx, arquivo);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        // An ASSERT and not an EXPECT: rows 0 and 1 are indexed below, so the test has to stop if
        // they are not there.
        ASSERT_EQ(ctx.gravadas.size(), 2u);   // header and trailer give no rows
        EXPECT_EQ(ctx.progressaoMaximo, 4);
        EXPECT_EQ(ctx.progressao, 4);

        // The same three lookups are expected for both detail lines, since these share the control
        // field, title number and account data.
        const QStringList linha = {
            QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)").arg(e.banco).arg(QString::fromLatin1(e.nossoNumero)),
            QStringLiteral("LocalizaChaveConta(%1, %2, 12345, 42, 0)").arg(e.banco).arg(QString::fromLatin1(e.conta)),
            QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)"),
        };
        // Comparing the whole list fixes the order as well as the content: the file name lookup
        // once at the start, then for each detail line title, account, title data and settlement
        // query. A missing, extra or swapped call fails here.
        EXPECT_EQ(ctx.chamadas, QStringList{QStringLiteral("NomeArquivoPadraoBanco(%1, RETORNO.RET)").arg(e.banco)}
                                    + linha + QStringList{QStringLiteral("BuscaInstrucaoBancoLiquida(6, %1)").arg(e.banco)}
                                    + linha + QStringList{QStringLiteral("BuscaInstrucaoBancoLiquida(2, %1)").arg(e.banco)});

        const QVariantMap& g = ctx.gravadas[0];
        if (e.empresaVazia) {
            EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        } else {
            EXPECT_EQ(g.value("CODIGO_EMPRESA_BANCO").toDouble(), 7);
        }
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.copiaOperacao ? Dia(2025, 1, 10) : Dia(2000, 1, 1));
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), e.despesa);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), e.credito);
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo));
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);

        // Occurrence 02, date 000000, blank credit date, Safra code 000: the header's
        // date is no fallback, HSBC's code 93 has no text outside occurrence 06.
        const QVariantMap& s = ctx.gravadas[1];
        EXPECT_TRUE(s.value("DATA_MOVIMENTO").isNull());
        // With no movement date, a reader that copies it leaves the operation date null; the
        // others still hold their earlier value, so it is not null.
        EXPECT_EQ(s.value("DATA_OPERACAO").isNull(), e.copiaOperacao);
        EXPECT_TRUE(s.value("DATA_CREDITO").isNull());
        // toString() gives an empty string for a null value too, so this accepts either form of no
        // motive.
        EXPECT_EQ(s.value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(s.value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
    }
}

TEST_F(LeitoresSafra, ItensDoLayoutEMensagens)
{
    const QStringList arquivo{Detalhe("06", "100125", "200125", "016", "93").Texto()};
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ConfereItensEMensagens(e.rotina, arquivo, QString::fromUtf8(e.nomeMensagem), QString::fromUtf8(e.layoutMensagem));
    }
}

TEST_F(LeitoresSafra, MotivosPeloCodigoDeCadaLeitor)
{
    // Varies the code at 105 and keeps HSBC's fixed at 302; the hsbc helper below does the
    // reverse. The expected text therefore depends on one code at a time.
    const auto safra = [](const char* ocorrencia, const char* codigo, const char* esperado) {
        return CasoMotivo{Detalhe(ocorrencia, "100125", "200125", codigo, "93").Texto(), QString::fromUtf8(esperado)};
    };
    const auto hsbc = [](const char* ocorrencia, const char* codigo, const char* esperado) {
        return CasoMotivo{Detalhe(ocorrencia, "100125", "200125", "016", codigo).Texto(), QString::fromUtf8(esperado)};
    };
    // Safra: the code alone decides, 000 and blanks give nothing, the code is compared
    // exactly after the trim.
    const std::vector<CasoMotivo> casosSafra = {
        safra("06", "016", "NÃO CONSTA NA TABELA SAFRA"),
        safra("02", "016", "NÃO CONSTA NA TABELA SAFRA"),
        safra("17", "050", "COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)"),
        safra("03", "000", ""),
        safra("03", "   ", ""),
        safra("03", " 16", ""),
        safra("03", "100", ""),
    };
    ConfereMotivos(ImportaRetornoCobrancaSafra, casosSafra);
    ConfereMotivos(ImportaRetornoCobrancaSafrav1, casosSafra);
    // Unlike Safra's, these codes need occurrence 06: 93 gives its text there and nothing under
    // 02. A code of " 5" is not taken for 05, and the leading blank in the text of 45 is part of
    // the stored text.
    ConfereMotivos(ImportaRetornoCobrancaHSBC, {
                                                   hsbc("06", "93", "Liquidação Boca de Caixa."),
                                                   hsbc("02", "93", ""),
                                                   hsbc("06", "45", " Título não aceito para compor a carteira de garantias"),
                                                   hsbc("06", "00", ""),
                                                   hsbc("06", " 5", ""),
                                                   hsbc("06", "  ", ""),
                                               });
}

TEST(TabelasSafraHSBC, LinhasETextos)
{
    // Safra: 99 codes, 001 to 099, under no occurrence of their own.
    EXPECT_EQ(ContaMotivosPorOcorrencia(MotivosSafra(), 3, {0}), (std::map<int, int>{{0, 99}}));
    // Pads to three digits, so 7 is looked up as 007. The count above gives the number of rows,
    // and this loop shows that each code in the range has a text.
    for (int i = 1; i <= 99; ++i)
        EXPECT_FALSE(MotivosSafra().Texto(0, QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'))).isEmpty()) << i;
    const auto safra = [](const char* c) { return MotivosSafra().Texto(0, QString::fromLatin1(c)); };
    EXPECT_EQ(safra("001"), QString::fromUtf8("MOEDA INVÁLIDA"));
    // Texts are compared character by character, so double blanks, as here and in 066, must stay
    // in the table.
    EXPECT_EQ(safra("024"), QString::fromUtf8("VERIFICADOR  C1 INVÁLIDO"));
    EXPECT_EQ(safra("066"), QString::fromUtf8("JÁ EXISTE       (TFC)"));
    EXPECT_EQ(safra("074"), QString::fromUtf8("FORA DE SEQÜÊNCIA"));
    EXPECT_EQ(safra("085"), QString::fromUtf8("OPERAÇÃO COM PCB INVÁLIDO  ( OPERAÇÃO INVÁLIDA P/ CARTEIRA )"));
    EXPECT_EQ(safra("099"), QString::fromUtf8("DE TERCEIRA  MOEDA INVÁLIDA"));
    // 020 and 021 differ only in the accent of the last word, so they cannot be merged into one
    // text.
    EXPECT_EQ(safra("020"), QString::fromUtf8("INSTRUÇÃO DE COBRANÇA INVALIDA"));
    EXPECT_EQ(safra("021"), QString::fromUtf8("INSTRUÇÃO DE COBRANÇA INVÁLIDA"));
    // Some codes repeat another's text but remain rows of their own. These comparisons only show
    // that the texts are equal; that they are not empty comes from the loop above.
    EXPECT_EQ(safra("023"), safra("021"));
    EXPECT_EQ(safra("082"), safra("063"));
    EXPECT_EQ(safra("088"), safra("063"));

    // HSBC: 99 codes, 01 to 99, only under occurrence 6.
    EXPECT_EQ(ContaMotivosPorOcorrencia(MotivosHSBC(), 2, Ocorrencias0a99()), (std::map<int, int>{{6, 99}}));
    const auto hsbc = [](const char* c) { return MotivosHSBC().Texto(6, QString::fromLatin1(c)); };
    EXPECT_EQ(hsbc("01"), QString::fromUtf8("Valor do desconto não informado/inválido"));
    EXPECT_EQ(hsbc("06"), QString::fromUtf8("Prazo de protesto indefinido (não informado)/inválido ou prazo de protesto "
                                            "inferior ao tempo decorrido da data de vencimento em relação ao envio da "
                                            "instrução de alteração de prazo."));
    EXPECT_EQ(hsbc("09"), QString::fromUtf8("Taxa mensal de mora acima do permitido (170%)."));
    EXPECT_EQ(hsbc("37"), QString::fromUtf8("Valor do título acima de R$ 5.000.000,00 (Cinco milhões de reais)."));
    // The dots are literal text, not places filled in with a date. Code 64 has its own dot pattern
    // and no final full stop.
    EXPECT_EQ(hsbc("50"), QString::fromUtf8("Título liquidado em..../..../... .(Vide data nas posições 111 a 116)."));
    EXPECT_EQ(hsbc("64"), QString::fromUtf8("Título baixado em...../...../.....(Vide data nas posições 111 a 116)"));
    EXPECT_EQ(hsbc("99"), QString::fromUtf8("Bancos Correspondentes"));
    EXPECT_EQ(hsbc("56"), hsbc("16"));
    EXPECT_EQ(hsbc("68"), hsbc("35"));
}

TEST(TabelasSafraHSBC, TextoVazioNumaColunaDeNumeroENulo)
{
    ContextoRetornoMemoria ctx;
    const LeitorRetorno leitor;
    Leitura l(ctx, leitor);
    ctx.retorno.Append();
    // Both columns start with a value, so the null and the empty string checked below can only
    // come from TextoVazio.
    l.Define(QStringLiteral("CODIGO_EMPRESA_BANCO"), 5);
    l.Define(QStringLiteral("IDENTIFICACAO_EMPRESA"), QStringLiteral("x"));
    // TextoVazio takes a column name and returns a step that is then applied to the reading. The
    // same step has a different result by column type: null in a number column, an empty string in
    // a text one.
    TextoVazio(QStringLiteral("CODIGO_EMPRESA_BANCO"))(l);
    TextoVazio(QStringLiteral("IDENTIFICACAO_EMPRESA"))(l);
    EXPECT_TRUE(l.Coluna(QStringLiteral("CODIGO_EMPRESA_BANCO")).isNull());
    const QVariant texto = l.Coluna(QStringLiteral("IDENTIFICACAO_EMPRESA"));
    // Needed beside the next check, because a null value would also convert to an empty string.
    EXPECT_FALSE(texto.isNull());
    EXPECT_EQ(texto.toString(), QString());
}

} // namespace
