// The twelve readers of the Bradesco return layout: what each sets apart (bank codes of
// its lookups, layouts read, fields, credit date and settlement rules, messages), over
// one hand-built return file, and the motive table with the Finaxis copy.
#include "layouts/retorno/bradesco.h"

#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// The time is fixed at midnight because QDateTime equality includes the time of day; any other
// hour would make an equal date fail.
QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

// Rows are filled by position, so the order of these members is part of the table's meaning.
// Moving one of the neighbouring int, bool or text members would still compile and silently swap
// expectations.
struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    // The codes go, in order, to the file name check, the title lookup and the account lookup.
    // They are kept apart because they can differ within one reader: bocombbm uses 107, 33 and 33,
    // and qi_quata uses 329, 237 and 329.
    int bancoArquivo, bancoTitulo, bancoConta;
    int bancoLiquidacao;            // 0: a fixed list of occurrences decides
    // Filled only when bancoLiquidacao is 0; every row that names a settling bank leaves it empty.
    std::vector<int> liquidam;      // that list
    // In order: layout item 2 is read, the wallet is saved, the movement date is copied to
    // DATA_OPERACAO, the expense is saved, and the credit date is the occurrence date instead of
    // the header's.
    bool le444, carteira, copiaOperacao, despesa, creditoPelaOcorrencia;
    const char* nossoNumero;        // as read from the file below
    const char* identificacao;
    const char* nomeMensagem;       // bank name in the name message
    const char* layoutMensagem;     // the whole layout message
};

// The file's two occurrences tell the rules apart. Under F1 only 17 settles, under F2 both 17 and
// 90 do, and a reader that asks the bank settles neither until an instruction is registered.
const std::vector<int> F1{6, 15, 17};
const std::vector<int> F2{6, 15, 17, 90, 92};

// The detail has twelve digits from position 71. Most readers take eleven of them; bocombbm also
// takes the one at 82 and so expects 123456789012.
const char* const kNosso11 = "12345678901";
// Written at 21, after three zeros at 18. The sifra_opiniao reader starts at 18 and takes eleven
// characters, so from 000 followed by 00090123 it expects 00000090123.
const char* const kIdent = "00090123401234567";

const std::vector<Leitor>& Leitores()
{
    // The static list is built once and returned by reference, so it outlives the loops over it.
    // In the last row the code 999 and the name "Banco Exemplo S/A" repeat the bank row that
    // Prepara adds; the two places must change together.
    static const std::vector<Leitor> l = {
        {"bradesco", ImportaRetornoCobrancaBradesco, 237, 237, 237, 237, {}, true, true, true, true, false, kNosso11,
         kIdent, "Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        {"athena", ImportaRetornoCobrancaAthena, 237, 237, 237, 0, F1, true, false, true, true, false, kNosso11, kIdent,
         "Banco Athena", "Layout \"CNAB240\" não disponível para o Athena."},
        {"bocombbm", ImportaRetornoCobrancaBocomBBM, 107, 33, 33, 107, {}, true, false, true, true, false,
         "123456789012", kIdent, "Banco Bocom BBM", "Layout \"CNAB240\" não disponível para o Bocom BBM."},
        {"sulinvest", ImportaRetornoCobrancaSulInvest, 237, 237, 237, 0, F2, false, false, false, true, false, kNosso11,
         kIdent, "Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        {"vale_cred", ImportaRetornoCobrancaValeCred, 237, 237, 237, 0, F1, false, false, false, true, false, kNosso11,
         kIdent, "Factoring ValeCred", "Layout \"CNAB240\" não disponível para a ValeCred."},
        {"sifra_opiniao", ImportaRetornoCobrancaSifraOpiniao, 348, 348, 348, 348, {}, false, false, false, false, true,
         "SIFRANOSSO00015", "00000090123", "Banco Sifra/Opinião",
         "Layout \"CNAB240\" não disponível para o Sifra/Opinião."},
        {"RedFactoring", ImportaRetornoCobrancaRedFactoring, 237, 237, 237, 0, F1, false, false, false, true, true,
         kNosso11, kIdent, "Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        {"qi_quata", ImportaRetornoCobrancaQIQuata, 329, 237, 329, 329, {}, true, false, true, true, false, kNosso11,
         kIdent, "Banco QI SCD", "Layout \"CNAB240\" não disponível para o QI SCD."},
        {"uy3", ImportaRetornoCobrancaUY3, 457, 457, 457, 457, {}, true, false, true, true, false, kNosso11, kIdent,
         "Banco UY3", "Layout \"CNAB240\" não disponível para o UY3."},
        {"finaxis", ImportaRetornoCobrancaFinaxis, 94, 94, 94, 94, {}, true, false, true, true, false, kNosso11, kIdent,
         "Banco Finaxis", "Layout \"CNAB240\" não disponível para o Finaxis."},
        {"ouribank", ImportaRetornoCobrancaOuribank, 712, 712, 712, 712, {}, true, false, true, true, false, kNosso11,
         kIdent, "Banco Ouribank", "Layout \"CNAB240\" não disponível para o Ouribank."},
        {"bradesco_generica", ImportaRetornoCobrancaBradescoGenerica, 999, 999, 999, 999, {}, true, true, true, true,
         false, kNosso11, kIdent, "Banco Exemplo S/A", "Layout \"CNAB240\" não disponível para o Banco Exemplo S/A."},
    };
    return l;
}

// Header: credit date 150125 at 380 and, for the Sifra/Opinião layout, 200125 at 126.
QString Cabecalho()
{
    // Every date has its own day, so the saved one reveals where it came from: 15 or 20 January
    // from the header, 10 January from the detail's occurrence date.
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(126, QStringLiteral("200125")).Em(380, QStringLiteral("150125")).Texto();
}

// One detail line holding the fields of every variant: the 12th digit of the bank
// number at 82 (Bocom BBM), the Sifra/Opinião bank number at 127 and its company
// identification at 18 and its control field at 352; the credit date at 296 left blank.
LinhaTeste Detalhe(const char* ocorrencia)
{
    // One line serves all readers because their fields do not overlap, except where they share a
    // position. The control field is repeated at 352 with the same value as at 38, so every reader
    // finds account 42 and title 12345.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("000"))
        .Em(21, QString::fromLatin1(kIdent))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(71, QStringLiteral("123456789012"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(127, QStringLiteral("SIFRANOSSO00015"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(319, QStringLiteral("00"))
        .Em(352, QStringLiteral("0000000042000000000012345"))   // Sifra/Opinião's control field
        .Em(395, QStringLiteral("000002"));
    return l;
}

// Turning the code into text lets both values go to the two-string form of arg, which fills %1 and
// %2 in a single pass.
QString Num(int v) { return QString::number(v); }

class LeitoresBradesco : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no test goes on without
    // its folder and file.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        // The file has a header and two details and no trailer, so two records are expected from
        // each reader that accepts the layout item.
        arquivo = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"),
                                        {Cabecalho(), Detalhe("17").Texto(), Detalhe("90").Texto()});
    }

    // Item 1 is the layout that all twelve readers read. The tests for other items pass 0, 2 or 3.
    void Prepara(ContextoRetornoMemoria& ctx, int item = 1)
    {
        ctx.DefineArquivoImportado(arquivo);
        ctx.itemLayout = item;
        kt::teste::ContextoRetornoMemoria* c = &ctx;
        // The bank row is given to every reader, not only to the generic one that takes its code
        // and name from it. The others must still show their own codes, which proves that they
        // ignore the row.
        c->banco.Append();
        c->banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(999);
        c->banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("Banco Exemplo S/A"));
        c->banco.Post();
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, so the path in arquivo is
    // good only during one test.
    QTemporaryDir pasta;
    QString arquivo;
};

TEST_F(LeitoresBradesco, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        // A new context for each reader starts with no calls, records or messages, so the
        // positions 0, 1 and 2 checked below belong to this reader alone.
        ContextoRetornoMemoria ctx;
        Prepara(ctx);
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        // A fatal failure leaves the whole test, and the readers after this one in the table are
        // then not checked.
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        const QVariantMap& g = ctx.gravadas[0];

        // value() returns an empty string when the call is absent, so a short list fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(ctx.chamadas.value(0), QStringLiteral("NomeArquivoPadraoBanco(%1, CB150101.RET)").arg(e.bancoArquivo));
        EXPECT_EQ(ctx.chamadas.value(1), QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)")
                                             .arg(Num(e.bancoTitulo), QString::fromLatin1(e.nossoNumero)));
        EXPECT_EQ(ctx.chamadas.value(2), QStringLiteral("LocalizaChaveConta(%1, 123456, %2, 12345, 42, 0)")
                                             .arg(Num(e.bancoConta), QString::fromLatin1(e.identificacao)));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
        // The wallet is the 09 inside the identification at 23, compared as the number 9. Readers
        // without it must save a null, not a zero.
        EXPECT_EQ(g.value("CARTEIRA_BANCO").isNull(), !e.carteira);
        if (e.carteira) {
            EXPECT_EQ(g.value("CARTEIRA_BANCO").toDouble(), 9);
        }
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").isNull(), !e.copiaOperacao);
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), e.despesa ? 2.25 : 0);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        // The blank credit date falls back on the header's; the occurrence-date rule
        // reads 111 instead.
        const QDateTime credito = e.creditoPelaOcorrencia ? Dia(2025, 1, 10) : Dia(2025, 1, 15);
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), credito);
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);

        // Occurrences 17 and 90 with no settling bank instruction: only the fixed lists
        // settle them.
        const auto liquida = [&](int oc) {
            return std::find(e.liquidam.begin(), e.liquidam.end(), oc) != e.liquidam.end() ? 1.0 : 0.0;
        };
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), liquida(17));
        EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), liquida(90));
        const QString pergunta = QStringLiteral("BuscaInstrucaoBancoLiquida(17, %1)").arg(e.bancoLiquidacao);
        EXPECT_EQ(ctx.chamadas.contains(pergunta), e.bancoLiquidacao != 0);
    }
}

TEST_F(LeitoresBradesco, LiquidacaoPelasInstrucoesDoBanco)
{
    for (const Leitor& e : Leitores()) {
        if (e.bancoLiquidacao == 0)
            continue;
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        Prepara(ctx);
        // The instruction is registered for occurrence 90 alone, under the reader's own settlement
        // bank. The record of occurrence 17 must stay at 0, so a reader that ignored the
        // occurrence or asked with another bank's code would fail.
        ctx.liquida[{90, e.bancoLiquidacao}] = 1;
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        EXPECT_EQ(ctx.gravadas[0].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
        EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    }
}

TEST_F(LeitoresBradesco, ItensDoLayoutEMensagens)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        // Item 0 gives one warning and no records, and item 3 gives neither. Item 2 gives both
        // records, but only for readers with le444; the rest stay silent. In each case the routine
        // still ends normally.
        for (int item : {0, 2, 3}) {
            ContextoRetornoMemoria ctx;
            Prepara(ctx, item);
            ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu) << item;
            const bool le = item == 2 && e.le444;
            EXPECT_EQ(ctx.gravadas.size(), le ? 2u : 0u) << item;
            ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
            if (item == 0) {
                EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8(e.layoutMensagem));
                EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
            }
        }
        ContextoRetornoMemoria recusado;
        Prepara(recusado);
        // A refused file name is different from an unsupported layout: the routine aborts, saves
        // nothing and leaves exactly one message. The \r in that message is part of the compared
        // text.
        recusado.nomeAceito = false;
        EXPECT_TRUE(ExecutaRetorno(e.rotina, recusado).abortou);
        EXPECT_TRUE(recusado.gravadas.empty());
        ASSERT_EQ(recusado.mensagens.size(), 1u);
        EXPECT_EQ(recusado.mensagens[0].first,
                  QString::fromUtf8("Nome do arquivo fora do padrão para o %1.\rVerifique os prefixos e extensões de "
                                    "retorno, cadastrados no Banco.")
                      .arg(QString::fromUtf8(e.nomeMensagem)));
    }
}

TEST(MotivosBradesco, TabelaCompletaEFinaxis)
{
    // 125 rows in ten occurrence groups; a few texts checked character by character.
    const TabelaDeMotivos& t = MotivosBradesco();
    EXPECT_EQ(t.Texto(2, QStringLiteral("53")),
              QString::fromUtf8("Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)"));
    // Code 21 ends in "inválido" under 02 and "inválida" under 03, so the two rows cannot be
    // merged.
    EXPECT_EQ(t.Texto(2, QStringLiteral("21")), QString::fromUtf8("Espécie do Título inválido"));
    EXPECT_EQ(t.Texto(3, QStringLiteral("21")), QString::fromUtf8("Espécie do Título inválida"));
    EXPECT_EQ(t.Texto(30, QStringLiteral("15")), QString::fromUtf8("Característica da cobrança imcopátivel"));
    EXPECT_EQ(t.Texto(35, QStringLiteral("82")), QString::fromUtf8("Tentativas esgotadas, pendente"));
    EXPECT_EQ(t.Texto(6, QStringLiteral("00")), QString());
    EXPECT_EQ(t.Texto(27, QStringLiteral("42")), QString::fromUtf8("Código para baixa/devolução via Telebradesco inválido"));

    // The Finaxis copy differs in two texts.
    QTemporaryDir pasta;
    // The first two rows hold the texts that differ. The third, 32 with 01, is a control where
    // both readers must give the same text.
    for (auto [ocorrencia, codigo, bradesco, finaxis] :
         {std::tuple{"27", "42", "Código para baixa/devolução via Telebradesco inválido",
                     "Código para baixa/devolução via Telefinaxis inválido"},
          std::tuple{"32", "28", "Código de desconto via Telebradesco inválido",
                     "Código de desconto via TeleFinaxis inválido"},
          std::tuple{"32", "01", "Código do Banco inválido", "Código do Banco inválido"}}) {
        // Em writes over the 00 that Detalhe left at 319, so each pass tests exactly one code.
        const QString linha = Detalhe(ocorrencia).Em(319, QString::fromLatin1(codigo)).Texto();
        for (auto [rotina, esperado] : {std::pair{&ImportaRetornoCobrancaBradesco, bradesco},
                                        std::pair{&ImportaRetornoCobrancaFinaxis, finaxis}}) {
            ContextoRetornoMemoria ctx;
            // The file is written again for each run and holds a single detail, so the only record
            // saved carries the motive under test.
            ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("r.ret"), {linha}));
            ASSERT_TRUE(ExecutaRetorno(rotina, ctx).concluiu);
            ASSERT_EQ(ctx.gravadas.size(), 1u);
            EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(esperado)) << codigo;
        }
    }
}

} // namespace
