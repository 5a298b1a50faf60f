// The Cruzeiro do Sul, Rendimento, TrendBank, Factoring NA and Credit Partners readers
// over hand-built return files, and the Rendimento and factoring motive tables.
#include "casos_retorno.h"
#include "retorno_cnab400_comum.h"

#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/cruzeirodosul.h"
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/rendimento.h"

#include <QTemporaryDir>

#include "support/qt_gtest.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// For accented texts: the literals are UTF-8, and fromLatin1 would turn each accented letter into
// two characters. L is for the plain ASCII of the layout fields.
QString U(const char* texto) { return QString::fromUtf8(texto); }
QString L(const char* texto) { return QString::fromLatin1(texto); }

// A header whose Bradesco credit date (380) and Factoring NA header date (296) differ.
QString Cabecalho()
{
    // Factoring NA's row with a blank credit date must show 16 January, which proves that the date
    // came from 296 and not from 380.
    return LinhaTeste()
        .Em(1, QStringLiteral("02RETORNO"))
        .Em(296, QStringLiteral("160125"))
        .Em(380, QStringLiteral("150125"))
        .Texto();
}

// The trailer's sequence is its line number, the file's count of records.
QString Trailer(qsizetype linha)
{
    // Padded with zeros to six digits, so it fills 395 to 400.
    return LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QString::number(linha).rightJustified(6, u'0')).Texto();
}

// Takes builders, so each test passes details it may have altered, and wraps them in a header and
// a trailer.
QStringList Arquivo(std::initializer_list<LinhaTeste> detalhes)
{
    QStringList l{Cabecalho()};
    for (const LinhaTeste& d : detalhes)
        l << d.Texto();
    // The size is taken before the trailer is appended: with three details the list holds four
    // lines and the trailer gets 000005.
    l << Trailer(l.size() + 1);
    return l;
}

// ---- Cruzeiro do Sul ----------------------------------------------------------------

LinhaTeste DetalheCruzeiro(const char* ocorrencia, const char* data)
{
    // The control field at 38 holds the account key 42 in ten digits and the title key 777 in
    // fifteen. The document number names another title, 12345, so that the result shows which of
    // the two the row takes. Of the amounts at 176 and 189 only the first, 1.50, is the expense
    // here. The 13 January at 296 must not become the credit date.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("00090123401234567"))          // account number 23456 at 32 (5)
        .Em(38, QStringLiteral("0000000042000000000000777"))  // title key 777 in the control field
        .Em(63, QStringLiteral("123456789012"))
        .Em(109, L(ocorrencia))
        .Em(111, L(data))
        .Em(117, QStringLiteral("0000012345"))                // the document number: title 12345
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("130125"))
        .Em(319, QStringLiteral("0017"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

QStringList ChamadasCruzeiro()
{
    // Two title lookups surround the account lookup. The first uses the control field's key 777
    // and the bank number, and its result goes into LocalizaChaveConta. The second uses the
    // document number and no bank number, and its result goes into BuscaDadosTitulo.
    QStringList c{"NomeArquivoPadraoBanco(229, CB150101.RET)"};
    // The occurrences of the three details in file order; keep them in step with the lines given
    // to Arquivo in kCruzeiro.
    for (int oc : {6, 2, 6})
        c << "LocalizaSequencialTitulo(229, 777, 123456789012, 0)"
          << "LocalizaChaveConta(229, 23456, 00090123401234567, 777, 42, 0)"
          << "LocalizaSequencialTitulo(229, 12345, , 0)"
          << "BuscaDadosTitulo(42, 42, 12345, 11111)"
          << QStringLiteral("BuscaInstrucaoBancoLiquida(%1, 229)").arg(oc);
    return c;
}

// A case holds the reader, its file, the preparation of the context, the expected calls and the
// expected columns of each row. The first row is checked widely, the later ones only where they
// differ. Occurrence 02 gets no credit date although its occurrence date is valid. In the third
// line the date 000000 leaves the movement date null, and the credit date with it.
const CasoRetorno kCruzeiro{
    "Cruzeiro do Sul",
    ImportaRetornoCobrancaCruzeiroDoSul,
    Arquivo({DetalheCruzeiro("06", "150125"), DetalheCruzeiro("02", "150125"), DetalheCruzeiro("06", "000000")}),
    [](ContextoRetornoMemoria& ctx) { ctx.liquida[{6, 229}] = 1; },
    ChamadasCruzeiro(),
    {
        {
            {"CODIGO_EMPRESA_BANCO", kNulo},
            {"SEU_NUMERO", "0000012345"},
            {"NOSSO_NUMERO", "123456789012"},
            {"SEQUENCIAL_TITULO_RECEBER", 12345},   // the document's title, whose data the row takes
            {"SEQUENCIAL_CONTA_CORRENTE", 42},
            {"SEQUENCIAL_CONTA_ORIGINAL", 42},
            {"CARTEIRA_BANCO", kNulo},
            {"CODIGO_OCORRENCIA", 6},
            {"DATA_MOVIMENTO", Dia(2025, 1, 15)},
            {"DATA_OPERACAO", kNulo},
            {"DATA_CREDITO", Dia(2025, 1, 15)},   // occurrence 06: the occurrence date
            {"VALOR_DESPESA", 1.5},
            {"VALOR_PAGO", 123.45},
            {"MOTIVO_REJEICAO", QString()},
            {"LINHA", 2},
            {"EXECUTA_RET_INSTRUCAO", 1},
            {"EXECUTA_MOV_BANCARIO", 1},
        },
        {{"DATA_MOVIMENTO", Dia(2025, 1, 15)}, {"DATA_CREDITO", kNulo}, {"EXECUTA_MOV_BANCARIO", 0}},
        {{"DATA_MOVIMENTO", kNulo}, {"DATA_CREDITO", kNulo}},
    },
};

// ---- Rendimento -------------------------------------------------------------------

LinhaTeste DetalheRendimento(const char* ocorrencia, const char* motivos, const char* credito)
{
    // The bank number is read at 95, and the nines at 63 would show a wrong position. Account
    // number 123456 stands at 31 to 36, inside the identification that starts at 18. The expense
    // adds 176 and 189: 1.50 + 0.75 = 2.25. The 1.50 at 267 must not reach VALOR_ENCARGOS, which
    // is expected to be 0.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("ABC00090123401234567"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("99999999999"))
        .Em(95, QStringLiteral("1234567890123"))
        .Em(109, L(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(267, QStringLiteral("0000000000150"))
        .Em(296, QStringLiteral("130125"))
        .Em(378, L(motivos))
        .Em(386, L(credito))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// One title lookup for each line, and its key serves both the account and the data lookup. The
// settlement query comes last and carries the line's occurrence.
QStringList ChamadasRendimento()
{
    QStringList c{"NomeArquivoPadraoBanco(633, CB150101.RET)"};
    for (int oc : {3, 16, 2})
        c << "LocalizaSequencialTitulo(633, 12345, 1234567890123, 0)"
          << "LocalizaChaveConta(633, 123456, ABC00090123401234567, 12345, 42, 0)"
          << "BuscaDadosTitulo(42, 42, 12345, 11111)"
          << QStringLiteral("BuscaInstrucaoBancoLiquida(%1, 633)").arg(oc);
    return c;
}

// AG26 is two codes under occurrence 03, whose texts are joined by a comma. The same field under
// occurrence 02 gives nothing, as that occurrence has no motives. A blank credit date stays null;
// the 13 January at 296 does not replace it. Settlement is granted to occurrence 2 alone, so only
// the third row has a bank movement.
const CasoRetorno kRendimento{
    "Rendimento",
    ImportaRetornoCobrancaRendimento,
    Arquivo({DetalheRendimento("03", "AG26", "200125"), DetalheRendimento("16", "14", "      "),
             DetalheRendimento("02", "0017", "200125")}),
    [](ContextoRetornoMemoria& ctx) { ctx.liquida[{2, 633}] = 1; },
    ChamadasRendimento(),
    {
        {
            {"CODIGO_EMPRESA_BANCO", kNulo},
            {"IDENTIFICACAO_EMPRESA", kNulo},
            {"SEU_NUMERO", "0000000042000000000012345"},
            {"NOSSO_NUMERO", "1234567890123"},
            {"SEQUENCIAL_TITULO_RECEBER", 12345},
            {"SEQUENCIAL_CONTA_CORRENTE", 42},
            {"CARTEIRA_BANCO", kNulo},
            {"CODIGO_OCORRENCIA", 3},
            {"DATA_MOVIMENTO", Dia(2025, 1, 10)},
            {"DATA_OPERACAO", kNulo},
            {"VALOR_DESPESA", 2.25},
            {"VALOR_PAGO", 123.45},
            {"VALOR_ENCARGOS", 0},
            {"DATA_CREDITO", Dia(2025, 1, 20)},
            {"MOTIVO_REJEICAO", U("Movimento não permitido - Título à vista ou contra apresentação, Espécies de "
                                  "documento inválida (difere de 01...10,13 e 99)")},
            {"LINHA", 2},
            {"EXECUTA_RET_INSTRUCAO", 1},
            {"EXECUTA_MOV_BANCARIO", 0},
        },
        {{"DATA_CREDITO", kNulo}, {"MOTIVO_REJEICAO", U("Registro em duplicidade")}},
        {{"MOTIVO_REJEICAO", QString()}, {"EXECUTA_MOV_BANCARIO", 1}},
    },
};

// ---- TrendBank ----------------------------------------------------------------------

LinhaTeste DetalheTrendBank(const char* conta, const char* ocorrencia, const char* motivo)
{
    // The order of the writes matters: the 17 characters at 21 reach position 37, and the account
    // key written at 31 afterwards replaces their tail. Account at 31 to 40 and title at 41 to 55
    // together form the SEU_NUMERO of 25 characters. The paid value starts at 254, just after the
    // 9, and reads 123.45.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("00090123401234567"))
        .Em(31, L(conta))
        .Em(41, QStringLiteral("000000000000345"))
        .Em(63, QStringLiteral("1234567890"))
        .Em(109, L(ocorrencia))
        .Em(111, QStringLiteral("110125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(253, QStringLiteral("90000000012345"))   // 253 would read 9,000,000,001,234.50
        .Em(296, QStringLiteral("130125"))
        .Em(302, L(motivo))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// The title key comes straight from the line, with no lookup of the title. The account lookup gets
// zeros for bank, account number and identification, so only the two keys from the line count. The
// 1.50 at 176 is not taken: VALOR_DESPESA must be 0.
const CasoRetorno kTrendBank{
    "TrendBank",
    ImportaRetornoCobrancaTrendBank,
    Arquivo({DetalheTrendBank("0000000012", "03", "0101"), DetalheTrendBank("0000000013", "06", "0101"),
             DetalheTrendBank("0000000012", " 3", "0016")}),
    [](ContextoRetornoMemoria& ctx) {
        // Pledging goes by account, so only the second line, which has account 13, is affected:
        // its credit date becomes 11 January and not the 13 January at 296.
        ctx.caucionada[13] = 1;
        // If the reader asked, the rows with occurrence 3 would settle, and the first one expects
        // EXECUTA_MOV_BANCARIO 0.
        ctx.liquida[{3, 237}] = 1;   // the fixed list decides, not the bank instructions
    },
    {
        "NomeArquivoPadraoBanco(237, CB150101.RET)",
        "LocalizaChaveConta(0, 0, 0, 345, 12, 0)",
        "BuscaDadosTitulo(12, 12, 345, 11111)",
        "LocalizaChaveConta(0, 0, 0, 345, 13, 0)",
        "BuscaDadosTitulo(13, 13, 345, 11111)",
        "LocalizaChaveConta(0, 0, 0, 345, 12, 0)",
        "BuscaDadosTitulo(12, 12, 345, 11111)",
    },
    {
        {
            {"CODIGO_EMPRESA_BANCO", kNulo},
            {"SEU_NUMERO", "0000000012000000000000345"},
            {"SEQUENCIAL_TITULO_RECEBER", 345},
            {"NOSSO_NUMERO", "1234567890"},
            {"SEQUENCIAL_CONTA_CORRENTE", 12},
            {"SEQUENCIAL_CONTA_ORIGINAL", 12},
            {"CODIGO_OCORRENCIA", 3},
            {"DATA_MOVIMENTO", Dia(2025, 1, 11)},
            {"DATA_OPERACAO", kNulo},
            {"VALOR_DESPESA", 0},
            {"VALOR_PAGO", 123.45},
            {"DATA_CREDITO", Dia(2025, 1, 13)},
            {"MOTIVO_REJEICAO", U("CGC ou CPF inválido")},
            {"LINHA", 2},
            {"EXECUTA_RET_INSTRUCAO", 1},
            {"EXECUTA_MOV_BANCARIO", 0},
        },
        // Pledged collection: the occurrence date; occurrence 06 has no motives and settles.
        {{"DATA_CREDITO", Dia(2025, 1, 11)}, {"MOTIVO_REJEICAO", QString()}, {"EXECUTA_MOV_BANCARIO", 1}},
        // " 3" is occurrence 3 as a number, but not "03" as the motive's text.
        {{"CODIGO_OCORRENCIA", 3}, {"MOTIVO_REJEICAO", QString()}},
    },
};

// ---- Factoring NA -------------------------------------------------------------------

LinhaTeste DetalheFactoringNa(const char* conta, const char* ocorrencia, const char* credito, const char* motivos)
{
    // Account key at 38 and title key at 48 make up the SEU_NUMERO of 25 characters. The field at
    // 21 serves only for the account number 123456 at 31 to 36. The expense is the 1.50 at 176
    // alone; the 0.75 at 189 is not added.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("00090123401234567"))
        .Em(38, L(conta))
        .Em(48, QStringLiteral("000000000012345"))
        .Em(63, QStringLiteral("12345678901234567"))
        .Em(109, L(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, L(credito))
        .Em(319, L(motivos))
        .Em(395, QStringLiteral("000002"));
    return l;
}

QStringList ChamadasFactoringNa()
{
    // Each line makes three lookups and no settlement query, so the bank movement expected for
    // occurrence 53 does not depend on ctx.liquida.
    QStringList c{"NomeArquivoPadraoBanco(237, CB150101.RET)"};
    // The account keys of the three details in file order; arg fills both %1 places of
    // BuscaDadosTitulo at once.
    for (int conta : {42, 42, 43})
        c << "LocalizaSequencialTitulo(237, 12345, 12345678901234567, 0)"
          // No company identification is read.
          << QStringLiteral("LocalizaChaveConta(237, 123456, , 12345, %1, 0)").arg(conta)
          << QStringLiteral("BuscaDadosTitulo(%1, %1, 12345, 11111)").arg(conta);
    return c;
}

// The three lines cover the sources of the credit date: zeros give the occurrence date, blanks the
// header's date, and the pledged account 43 the occurrence date in spite of the 13 January on its
// line. Motive 12 has one text under occurrence 39 and another under 03. In 1236 the second code
// has no text but still leaves its separator, hence the trailing comma and blank.
const CasoRetorno kFactoringNa{
    "Factoring NA",
    ImportaRetornoCobrancaFactoringNa,
    Arquivo({DetalheFactoringNa("0000000042", "39", "000000", "12"),
             DetalheFactoringNa("0000000042", "03", "      ", "1236"),
             DetalheFactoringNa("0000000043", "53", "130125", "54")}),
    [](ContextoRetornoMemoria& ctx) { ctx.caucionada[43] = 1; },
    ChamadasFactoringNa(),
    {
        {
            {"CODIGO_EMPRESA_BANCO", kNulo},
            {"SEU_NUMERO", "0000000042000000000012345"},
            {"NOSSO_NUMERO", "12345678901234567"},
            {"SEQUENCIAL_TITULO_RECEBER", 12345},
            {"SEQUENCIAL_CONTA_CORRENTE", 42},
            {"CARTEIRA_BANCO", kNulo},
            {"CODIGO_OCORRENCIA", 39},
            {"DATA_MOVIMENTO", Dia(2025, 1, 10)},
            {"DATA_OPERACAO", kNulo},
            {"VALOR_DESPESA", 1.5},
            {"VALOR_PAGO", 123.45},
            {"DATA_CREDITO", Dia(2025, 1, 10)},   // 000000: the occurrence date
            {"MOTIVO_REJEICAO", U("Código da Instrução/Ocorrência Inválido")},
            {"LINHA", 2},
            {"EXECUTA_RET_INSTRUCAO", 1},
            {"EXECUTA_MOV_BANCARIO", 0},
        },
        // Blank: the header's date at 296. Code 36 has no row in this copy.
        {{"DATA_CREDITO", Dia(2025, 1, 16)}, {"MOTIVO_REJEICAO", U("Código de Ocorrência Inválido, ")}},
        {{"DATA_CREDITO", Dia(2025, 1, 10)}, {"MOTIVO_REJEICAO", QString()}, {"EXECUTA_MOV_BANCARIO", 1}},
    },
};

// ---- Credit Partners ----------------------------------------------------------------

LinhaTeste DetalheCreditPartners(const char* ocorrencia, const char* identificador, const char* motivos)
{
    // The identifier at 189 is a parameter because it decides how the title is found. The discount
    // at 241 reads 5.00 and the due date at 147 is 28 February. VALOR_DESPESA stays 0 although 176
    // holds 1.50.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("000001234"))   // CODIGO_EMPRESA_BANCO 1234 at 24 (6)
        .Em(38, QStringLiteral("SEUNUMERO-CREDITPARTNERS1"))
        .Em(63, QStringLiteral("00000000000098765"))
        .Em(109, L(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(117, QStringLiteral("DOC0001234"))
        .Em(147, QStringLiteral("280225"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, L(identificador))
        .Em(241, QStringLiteral("0000000000500"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("130125"))
        .Em(378, L(motivos))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// Two bank codes are in play: the file name is checked under 237, while titles and accounts are
// looked up under 341. A line whose identifier finds a title makes three calls; the others make
// four, as the lookup by bank number follows. No settlement query is made: occurrences 05 and 72
// have a bank movement, 75 and 02 have none.
const CasoRetorno kCreditPartners{
    "Credit Partners",
    ImportaRetornoCobrancaCreditPartners,
    Arquivo({DetalheCreditPartners("75", "000012345", "54"), DetalheCreditPartners("05", "000000000", "62"),
             DetalheCreditPartners("72", "ABC123", ""), DetalheCreditPartners("02", "", "")}),
    [](ContextoRetornoMemoria& ctx) {
        // The two routes lead to different titles, so the key in the row tells which one was
        // taken: 900 by the identifier, 901 by the bank number.
        ctx.titulosPorIdentificador[12345] = 900;
        ctx.titulosPorNossoNumero[QStringLiteral("00000000000098765")] = 901;
        // The lines are the return's account's.
        ctx.DefineContaDoRetorno(7);
    },
    {
        "NomeArquivoPadraoBanco(237, CB150101.RET)",
        "LocalizaTituloFactoring(341, 12345)",
        "LocalizaChaveConta(341, 0, , 900, 7, 0)",
        "BuscaDadosTitulo(7, 7, 900, 11111)",
        "LocalizaTituloFactoring(341, 0)",
        "LocalizaSequencialTitulo(341, 0, 00000000000098765, 0)",
        "LocalizaChaveConta(341, 0, , 901, 7, 0)",
        "BuscaDadosTitulo(7, 7, 901, 11111)",
        "LocalizaTituloFactoring(341, 0)",
        "LocalizaSequencialTitulo(341, 0, 00000000000098765, 0)",
        "LocalizaChaveConta(341, 0, , 901, 7, 0)",
        "BuscaDadosTitulo(7, 7, 901, 11111)",
        "LocalizaTituloFactoring(341, 0)",
        "LocalizaSequencialTitulo(341, 0, 00000000000098765, 0)",
        "LocalizaChaveConta(341, 0, , 901, 7, 0)",
        "BuscaDadosTitulo(7, 7, 901, 11111)",
    },
    {
        {
            {"CODIGO_EMPRESA_BANCO", 1234},
            {"SEU_NUMERO", "SEUNUMERO-CREDITPARTNERS1"},
            {"NOSSO_NUMERO", "00000000000098765"},
            {"CODIGO_OCORRENCIA", 75},
            {"DATA_MOVIMENTO", Dia(2025, 1, 10)},
            {"NUMERO_TITULO", "DOC0001234"},
            {"DATA_VENCIMENTO", Dia(2025, 2, 28)},
            {"IDENTIFICADOR_TITULO_BANCO", 12345},
            {"SEQUENCIAL_TITULO_RECEBER", 900},
            {"SEQUENCIAL_CONTA_CORRENTE", 7},
            {"SEQUENCIAL_CONTA_ORIGINAL", 7},
            {"CARTEIRA_BANCO", kNulo},
            {"DATA_OPERACAO", kNulo},
            {"VALOR_DESPESA", 0},
            {"VALOR_DESCONTO", 5},
            {"VALOR_PAGO", 123.45},
            {"DATA_CREDITO", Dia(2025, 1, 13)},
            {"MOTIVO_REJEICAO", U("Título Faturizado")},
            {"LINHA", 2},
            {"EXECUTA_RET_INSTRUCAO", 1},
            {"EXECUTA_MOV_BANCARIO", 0},
        },
        {
            {"IDENTIFICADOR_TITULO_BANCO", 0},
            {"SEQUENCIAL_TITULO_RECEBER", 901},
            {"MOTIVO_REJEICAO", U("Baixa por ter sido Recomprado")},
            {"EXECUTA_MOV_BANCARIO", 1},
        },
        // An identifier that is not a number, or none, keeps the line: the title is found
        // by its bank number and the column stays empty.
        {{"IDENTIFICADOR_TITULO_BANCO", kNulo}, {"SEQUENCIAL_TITULO_RECEBER", 901}, {"EXECUTA_MOV_BANCARIO", 1}},
        {{"IDENTIFICADOR_TITULO_BANCO", kNulo}, {"SEQUENCIAL_TITULO_RECEBER", 901}, {"EXECUTA_MOV_BANCARIO", 0}},
    },
};

TEST(RetornoRendimentoFactoring, CadaLeitorLeOSeuLayout)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The list holds pointers so that the cases are not copied.
    for (const CasoRetorno* c : {&kCruzeiro, &kRendimento, &kTrendBank, &kFactoringNa, &kCreditPartners})
        ConfereCaso(*c, pasta.path());
}

// A Cruzeiro do Sul row names one title: the one whose data (open value, account,
// parameters) it takes is the one processing settles.
TEST(RetornoRendimentoFactoring, CruzeiroDoSulUmSoTitulo)
{
    // One detail line with both title numbers, varied by the document and by which keys exist. The
    // line's control field names 777 throughout.
    struct Caso {
        const char* nome;
        std::vector<double> inexistentes;   // keys that name no title of the company
        const char* documento;              // positions 117-126
        double titulo;                      // SEQUENCIAL_TITULO_RECEBER and BuscaDadosTitulo's key
    };
    // The document's title comes first, then the one found through the control field, and 0 if
    // neither exists. With 12345 declared missing the row falls back to 777; a document number of
    // zeros has the same effect.
    for (const Caso& c : {Caso{"the document names a title", {}, "0000012345", 12345},
                          Caso{"the document names no title: the title found", {12345}, "0000012345", 777},
                          Caso{"no document number", {}, "0000000000", 777},
                          Caso{"both agree", {}, "0000000777", 777},
                          Caso{"neither names a title", {777, 12345}, "0000012345", 0}}) {
        SCOPED_TRACE(c.nome);
        // A fresh context for each case, so neither calls nor rows of the previous one are
        // counted.
        ContextoRetornoMemoria ctx;
        ctx.titulosInexistentes = c.inexistentes;
        // Em(117) replaces the document number that DetalheCruzeiro wrote; all ten digits are
        // given, so nothing of the old number remains.
        const QStringList linhas = Arquivo({DetalheCruzeiro("06", "150125").Em(117, L(c.documento))});
        const std::vector<QVariantMap> g = cnab400::Le(ImportaRetornoCobrancaCruzeiroDoSul, linhas, ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), c.titulo);
        // The whole filtered list is compared, so a second BuscaDadosTitulo would fail as well.
        // Its key must be the one stored in the row, or the data would belong to another title.
        EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("BuscaDadosTitulo")),
                  QStringList{QStringLiteral("BuscaDadosTitulo(42, 42, %1, 11111)").arg(c.titulo)});
    }
}

// ---- motive tables ----------------------------------------------------------------

TEST(MotivosRendimentoFactoring, ContagemDosGrupos)
{
    // Occurrence to number of rows. Comparing whole maps also catches a group that should not
    // exist, and the total repeats the sum: 70 + 3 + 14 = 87.
    const std::map<int, int> rendimento{{3, 70}, {15, 3}, {16, 14}};
    EXPECT_EQ(GruposDeMotivos(MotivosRendimento()), rendimento);
    EXPECT_EQ(TotalDeMotivos(rendimento), 87);
    const std::map<int, int> credit{{3, 43}, {5, 1}, {39, 31}, {42, 4}, {75, 2}};
    EXPECT_EQ(GruposDeMotivos(MotivosCreditPartners()), credit);
    EXPECT_EQ(TotalDeMotivos(credit), 81);
    // Factoring NA has rows under two occurrences only, fewer in each than Credit Partners: 28
    // against 43 under 3, and 29 against 31 under 39.
    const std::map<int, int> na{{3, 28}, {39, 29}};
    EXPECT_EQ(GruposDeMotivos(MotivosFactoringNa()), na);
    EXPECT_EQ(TotalDeMotivos(na), 57);

    // TrendBank: the same 52 codes under "03", "27" and "32", nothing elsewhere.
    for (const char* oc : {"03", "27", "32", "02", "3", "06"}) {
        // DescreveMotivoTrendBank takes the occurrence as text, while ContaMotivos calls its table
        // with a number. The lambda drops that number and uses the captured text, so the 0 passed
        // below has no effect.
        const auto trend = [oc](int, const QString& codigo) { return DescreveMotivoTrendBank(L(oc), codigo); };
        const int n = ContaMotivos(trend, 0, 4);
        // "3" must count 0 although "03" counts 52: the occurrence is compared as text, not as a
        // number.
        const bool tem = std::string(oc) == "03" || std::string(oc) == "27" || std::string(oc) == "32";
        EXPECT_EQ(n, tem ? 52 : 0) << oc;
    }
}

TEST(MotivosRendimentoFactoring, CopiasDeOutrasTabelas)
{
    for (const QString& c : CodigosDeMotivo()) {
        // Compared for each code including those without text, so under occurrence 15 neither
        // table may have a row that the other lacks.
        EXPECT_EQ(MotivosRendimento()(15, c), MotivosBocomBBM107()(15, c));
        for (int oc : {3, 39}) {
            const QString na = MotivosFactoringNa()(oc, c);
            // Only the codes Factoring NA has are compared, because Credit Partners has more. A
            // text changed in one table must therefore be changed in the other where both have the
            // code.
            if (!na.isEmpty()) {
                EXPECT_EQ(na, MotivosCreditPartners().Texto(oc, c));
            }
        }
    }
}

TEST(MotivosRendimentoFactoring, TextosAmostrados)
{
    // Each entry is occurrence, code and expected text, and an empty text means no row. Codes may
    // be letters, such as AG, so they must stay text and cannot be turned into numbers.
    ConfereTextos("Rendimento", MotivosRendimento(), {
        {3, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
        {16, "14", "Registro em duplicidade"},
        {2, "00", ""},
        {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
        {3, "CJ", "Análise gerencial-vencto do titulo abaixo przcurto"},
        {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres"},
        {15, "06", "Solicitação de baixa para título não registrado no sistema"},
        {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    });
    // Code 12 is sampled under both 3 and 39, because its text depends on the occurrence.
    ConfereTextos("Credit Partners", MotivosCreditPartners(), {
        {75, "54", "Título Faturizado"},
        {3, "12", "Código de Ocorrência Inválido"},
        {39, "12", "Código da Instrução/Ocorrência Inválido"},
        {3, "33", "Homologação de Pré-Impresso não Realizada"},
        {42, "59", "Problemas na Entrega do Boleto"},
    });
    // The empty results mark where this table stops: 54 under 75 and 62 under 5 have texts in
    // Credit Partners but none here.
    ConfereTextos("Factoring NA", MotivosFactoringNa(), {
        {75, "54", ""},
        {39, "12", "Código da Instrução/Ocorrência Inválido"},
        {3, "12", "Código de Ocorrência Inválido"},
        {3, "61", ""},
        {39, "44", ""},
        {5, "62", ""},
    });

    // Different codes may share a text: 0016 under 27 and 0106 under 32 both give the invalid due
    // date. The entry with "3" repeats a code that has a text under "03", so only the form of the
    // occurrence makes it empty.
    struct CasoTrend {
        const char* ocorrencia;
        const char* codigo;
        const char* texto;
    } trend[] = {
        {"03", "0101", "CGC ou CPF inválido"},
        {"06", "0101", ""},
        {"3", "0101", ""},
        {"27", "0016", "Data de vencimento inválida"},
        {"32", "0106", "Data de vencimento inválida"},
        {"03", "0001", ""},
        {"03", "0109", "Códido do registro de detalhe inválido"},
        {"32", "9013", "Título já existente com o código informado"},
    };
    // EXPECT lets the loop go on after a mismatch, and the occurrence and code are printed with
    // it.
    for (const CasoTrend& c : trend)
        EXPECT_EQ(DescreveMotivoTrendBank(L(c.ocorrencia), L(c.codigo)), U(c.texto)) << c.ocorrencia << c.codigo;
}

// TrendBank's titles come back on the Bradesco layout its writer sends them on: the credit
// date at 296-301, right of the interest (267-279); at 279 a line with interest had no
// date, and its settlement was refused.
TEST(RetornoTrendBank, DataDeCreditoDoLayoutDoBradescoComJuros)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoRetornoMemoria ctx;
    // A single detail without header or trailer is enough for this reader. The interest of 2.75
    // fills 267 to 279, so its last digit lies on position 279.
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(
        pasta.path(), QStringLiteral("CB150101.RET"),
        {DetalheTrendBank("0000000012", "06", "0000").Em(267, QStringLiteral("0000000000275")).Texto()}));
    ASSERT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaTrendBank, ctx).concluiu);
    // Fatal, since the checks below read the first row.
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_EQ(ctx.gravadas[0].value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
    // Nothing was put in ctx.liquida: occurrence 06 settles by the reader's own list.
    EXPECT_EQ(ctx.gravadas[0].value("EXECUTA_MOV_BANCARIO").toInt(), 1);
    // The interest is not added to the paid value, which stays at the 123.45 read from 254.
    EXPECT_DOUBLE_EQ(ctx.gravadas[0].value("VALOR_PAGO").toDouble(), 123.45);
    EXPECT_TRUE(ctx.mensagens.empty());
}

} // namespace
