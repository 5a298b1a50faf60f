// The Pine, Unibanco and Citibank readers: fields, lookups and their bank codes, record
// types, credit dates, settlement and the three motive tables (the layout items and
// messages are in the table of every reader, leitores_retorno_tabela_test).
#include "layouts/retorno/pine_unibanco_citibank.h"

#include "retorno_cnab400_comum.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::teste::cnab400;
using namespace kt::layouts::retorno;

// Twenty characters, written at 18 to 37. Pine passes them on whole, Unibanco passes the first
// eleven, 00000643000, and Citibank also stores them as a number, 643000000012345.
const char* const kIdent = "00000643000000012345";

// What one reader is expected to make of the shared detail line. The differences between the three
// readers are data here, so a single test body serves them all.
struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int banco;
    // Whether the reader looks the title up by its bank number before it looks for the account.
    bool localizaTitulo;
    // Whether records of type 7 and 8 are read as details besides type 1.
    bool leTipos78;
    const char* identificacao;  // given to LocalizaChaveConta
    const char* seuNumero, *nossoNumero;
    double empresaBanco;        // CODIGO_EMPRESA_BANCO, -1 for null
    double despesa;
    // The credit date expected in ordinary collection and the one expected when the account is
    // pledged.
    QDateTime credito, creditoCaucionada;
    const char* motivo;         // of the motive field below, under occurrence 06
    std::pair<int, const char*> campoMotivo;
};

// Other tests pick readers by index: 0 is Pine, 1 Unibanco, 2 Citibank, so a new reader belongs at
// the end.
const std::vector<Leitor>& Leitores()
{
    // Each reader cuts its own piece from the 14 digits at 63, 11222222222777: Pine takes all of
    // them, Unibanco the first ten and Citibank the last twelve. Credit dates differ likewise:
    // Pine's 20 January stands at 386 and Citibank's 19 January at 296, while Unibanco uses
    // neither.
    static const std::vector<Leitor> l = {
        {"pine", ImportaRetornoCobrancaPine, 643, true, false, kIdent, "DOC0000001", "11222222222777", -1, 0.25,
         Dia(2025, 1, 20), Dia(2025, 1, 10), "LIQUIDAÇÃO NORMAL, BAIXA AUTOMÁTICA", {302, "0609"}},
        {"unibanco", ImportaRetornoCobrancaUnibanco, 409, true, false, "00000643000", kControle, "1122222222", -1,
         1.75, Dia(2025, 1, 10), Dia(2025, 1, 10),
         "Tipo de transação / código do movimento inválido, Nosso número inválido, Outros Motivos", {380, "050899"}},
        {"citibank", ImportaRetornoCobrancaCitiBank, 745, false, true, kIdent, kControle, "222222222777",
         643000000012345.0, 1.75, Dia(2025, 1, 19), Dia(2025, 1, 10), "Por saldo, Por conta", {302, "0102"}},
    };
    return l;
}

// The fields of all three layouts on one line (they do not overlap), but the motive
// field, which is the reader's own.
LinhaTeste Detalhe(const Leitor& e, const char* tipo, const char* ocorrencia)
{
    // Returned as a builder and not as text, so that a test can still overwrite a field with
    // another Em. The two dates differ so that the result shows which position was read.
    // Unibanco's motives fill 380 to 385 and end just before the date at 386.
    return DetalheComum(tipo, ocorrencia)
        .Em(18, QString::fromLatin1(kIdent))
        .Em(63, QStringLiteral("11222222222777"))
        .Em(117, QStringLiteral("DOC0000001"))
        .Em(296, QStringLiteral("190125"))
        .Em(386, QStringLiteral("200125"))
        .Em(e.campoMotivo.first, QString::fromLatin1(e.campoMotivo.second));
}

// Six lines: header, details of types 1, 7, 8 and 2, trailer. Type 2 is there to be skipped by all
// three readers.
QStringList Arquivo(const Leitor& e)
{
    return {LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(), Detalhe(e, "1", "06").Texto(),
            Detalhe(e, "7", "06").Texto(), Detalhe(e, "8", "06").Texto(), Detalhe(e, "2", "06").Texto(),
            LinhaTeste().Em(1, QStringLiteral("9")).Texto()};
}

TEST(LeitoresPineUnibancoCitibank, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    // The lambda receives a reader, whether its collection is pledged, and the context to fill
    // before the file is read.
    ComESemCaucao(Leitores(), [](const Leitor& e, bool caucionada, ContextoRetornoMemoria& ctx) {
        // Settlement is granted for occurrence 6 under the reader's own bank code, so a lookup
        // with another code would leave EXECUTA_MOV_BANCARIO at 0.
        ctx.liquida[{6, e.banco}] = 1;
        const std::vector<QVariantMap> g = Le(e.rotina, Arquivo(e), ctx);
        // Citibank keeps types 1, 7 and 8, the others type 1 alone. ASSERT leaves only the lambda,
        // which is enough to protect g[0] below.
        ASSERT_EQ(g.size(), e.leTipos78 ? 3u : 1u);
        // Skipped lines advance the progress as well, so the count is six whichever types the
        // reader keeps.
        EXPECT_EQ(ctx.progressao, 6);

        const QString b = QString::number(e.banco);
        // The expected calls up to the end of the first detail: five for Pine and Unibanco, four
        // for Citibank, which has no title lookup.
        QStringList esperadas{QStringLiteral("NomeArquivoPadraoBanco(%1, RET.TXT)").arg(b)};
        if (e.localizaTitulo)
            esperadas << QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)")
                             .arg(b, QString::fromLatin1(e.nossoNumero));
        esperadas << QStringLiteral("LocalizaChaveConta(%1, 0, %2, 12345, 42, 0)")
                         .arg(b, QString::fromLatin1(e.identificacao))
                  << QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)")
                  << QStringLiteral("BuscaInstrucaoBancoLiquida(6, %1)").arg(b);
        // Cut to the expected length, because Citibank's type 7 and 8 lines add calls of their
        // own.
        EXPECT_EQ(ctx.chamadas.mid(0, esperadas.size()), esperadas);

        const QVariantMap& r = g[0];
        VerificaCamposComuns(r);
        // -1 stands for a null column, which is a different result from a zero.
        if (e.empresaBanco < 0)
            EXPECT_TRUE(r.value("CODIGO_EMPRESA_BANCO").isNull());
        else
            EXPECT_EQ(r.value("CODIGO_EMPRESA_BANCO").toDouble(), e.empresaBanco);
        EXPECT_TRUE(r.value("IDENTIFICACAO_EMPRESA").isNull());
        EXPECT_TRUE(r.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(r.value("SEU_NUMERO").toString(), QString::fromLatin1(e.seuNumero));
        EXPECT_EQ(r.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_TRUE(r.value("DATA_OPERACAO").isNull());
        EXPECT_DOUBLE_EQ(r.value("VALOR_DESPESA").toDouble(), e.despesa);
        // Pledged collection gives 10 January with each reader, though the line has later dates at
        // 296 and 386.
        EXPECT_EQ(r.value("DATA_CREDITO").toDateTime(), caucionada ? e.creditoCaucionada : e.credito);
        EXPECT_EQ(r.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo));
        EXPECT_EQ(r.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    });
}

TEST(LeitoresPineUnibancoCitibank, SemInstrucaoQueLiquideNaoHaMovimento)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        // Occurrence 6 is registered under 237, which is the code of none of the three readers.
        // The row must still be written, only without a bank movement.
        ctx.liquida[{6, 237}] = 1;
        const std::vector<QVariantMap> g = Le(e.rotina, {Detalhe(e, "1", "06").Texto()}, ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
    }
}

TEST(LeitoresPineUnibancoCitibank, CitibankTomaAChaveDoTituloSemProcurar)
{
    const Leitor& citi = Leitores()[2];
    ContextoRetornoMemoria ctx;
    // The key 12345 is declared to name no title, yet Citibank must return it: it takes the number
    // from the control field unchecked.
    ctx.titulosInexistentes = {12345};
    const std::vector<QVariantMap> g =
        Le(citi.rotina,
           {Detalhe(citi, "1", "06").Texto(), Detalhe(citi, "8", "06").Em(48, QStringLiteral("ABC000000012345")).Texto()},
           ctx);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(g[1].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 0);
    EXPECT_TRUE(ctx.chamadas.filter(QStringLiteral("LocalizaSequencialTitulo")).isEmpty());
    // A control field with letters in it is not the module's: it names no account either.
    EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("LocalizaChaveConta")).value(1),
              QStringLiteral("LocalizaChaveConta(745, 0, %1, 0, 0, 0)").arg(QString::fromLatin1(kIdent)));
}

TEST(LeitoresPineUnibancoCitibank, Motivos)
{
    const Leitor& pine = Leitores()[0];
    const Leitor& unibanco = Leitores()[1];
    const Leitor& citi = Leitores()[2];
    struct Caso {
        // The reference stays valid because Leitores() returns a static vector.
        const Leitor& leitor;
        const char* ocorrencia;
        const char* campo;
        const char* texto;
    };
    // Codes are read in pairs. Zeros or blanks ahead of the first text add nothing, but a code
    // without text after one still brings its separator: 0600 ends in ", ". Pine and Unibanco give
    // the same text under different occurrences, whereas Citibank's 01 is "Por saldo" under 06 and
    // empty under 09 and 10.
    const Caso casos[] = {
        {pine, "02", "06", "LIQUIDAÇÃO NORMAL"},
        {pine, "17", "06", "LIQUIDAÇÃO NORMAL"},
        {pine, "06", "0600", "LIQUIDAÇÃO NORMAL, "},
        {pine, "06", "0000000000", ""},
        {pine, "06", "  2499", "CONFIRM. RECEBE INSTR NÃO PROTESTAR, OUTROS"},
        {pine, "06", "00000000000000000000000000000000000000000000000088", "PAGAMENTO APÓS A BAIXA"},
        {unibanco, "03", "050899", "Tipo de transação / código do movimento inválido, Nosso número inválido, Outros Motivos"},
        {unibanco, "17", "60", "Movimento pata título não cadastrado"},
        {unibanco, "03", "0801", "Nosso número inválido, "},
        {citi, "06", "0102", "Por saldo, Por conta"},
        {citi, "17", "24", "Código de carteira inválido (pos. 108)"},
        {citi, "17", "1548", "Caracter stica da cobrança incompleta, Falta Sigla da UF do sacado ( os.350)"},
        {citi, "10", "14", "Protestado"},
        {citi, "15", "08", "Em cartório"},
        {citi, "09", "01", ""},
        {citi, "10", "01", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.leitor.nome) + " " + c.ocorrencia + " " + c.campo);
        ContextoRetornoMemoria ctx;
        // The fifty blanks first clear the default motives that Detalhe wrote; without them,
        // putting 06 over Pine's 0609 would leave 09 behind as a second code.
        const std::vector<QVariantMap> g =
            Le(c.leitor.rotina,
               {Detalhe(c.leitor, "1", c.ocorrencia).Em(c.leitor.campoMotivo.first, QString(50, u' '))
                    .Em(c.leitor.campoMotivo.first, QString::fromLatin1(c.campo))
                    .Texto()},
               ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(c.texto));
    }

    // Pine and Unibanco keep their rows in group 0, whatever the occurrence.
    EXPECT_EQ(ContaMotivos(MotivosPine(), 0), 41);
    EXPECT_EQ(ContaMotivos(MotivosUnibanco(), 0), 38);
    // 47 rows: 6, 6, 1 and 34 under occurrences 06, 10, 15 and 17.
    const std::map<int, int> citibank{{6, 6}, {10, 6}, {15, 1}, {17, 34}};
    // Going through all occurrences from 0 to 99 also catches a row filed under an occurrence that
    // should have none.
    for (int oc = 0; oc < 100; ++oc)
        EXPECT_EQ(ContaMotivos(MotivosCitiBank(), oc), citibank.count(oc) ? citibank.at(oc) : 0) << oc;
    EXPECT_EQ(MotivosPine().Texto(0, QStringLiteral("29")), QString::fromUtf8("DÉBITO DE CUSTOS CARTORIAIS"));
    EXPECT_EQ(MotivosUnibanco().Texto(0, QStringLiteral("61")),
              QString::fromUtf8("Agência encarregada da cobrança inválida / Banco depositário é banco correspondente"));
    EXPECT_EQ(MotivosCitiBank().Texto(17, QStringLiteral("38")),
              QString::fromUtf8("Prazo para protesto inválido (t tulo à vencer)"));
}

} // namespace
