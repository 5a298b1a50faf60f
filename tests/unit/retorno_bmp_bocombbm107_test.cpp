// The BMP Money Plus and Bocom BBM 107 readers over hand-built return files, and their
// motive tables.
#include "casos_retorno.h"

#include "layouts/retorno/bmp.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/bradesco.h"

#include <QTemporaryDir>

#include "support/qt_gtest.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// Accented text sits in the source as UTF-8 bytes, so the expected motives go through here. Read
// as Latin-1, the two bytes of "é" would become two characters and no comparison would match.
QString U(const char* texto) { return QString::fromUtf8(texto); }

// The date at 380 is the credit date for a BMP detail that leaves 296 blank: 150125 becomes 15
// January 2025. The Bocom reader has no such fallback, so the same header must leave its blank
// credit date null.
QString Cabecalho(int tamanho = 400)
{
    return LinhaTeste(tamanho).Em(1, QStringLiteral("02RETORNO")).Em(380, QStringLiteral("150125")).Texto();
}

// The trailer's sequence is its line number, the file's count of records.
QString Trailer(int linhas)
{
    // Padding to six digits fills positions 395 to 400, so Trailer(4) ends in 000004. The caller
    // passes the count by hand and must change it when lines are added: ArquivoBMP has a header,
    // two details and this line, hence 4.
    return LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QString::number(linhas).rightJustified(6, u'0')).Texto();
}

// ---- BMP: the Bradesco layout, bank 274 ---------------------------------------------

// The company identification holds the wallet 09 at 23 and the account number at 31.
LinhaTeste DetalheBMP(int tamanho, const char* identificacao, const char* controle, const char* ocorrencia,
                      const char* credito, const char* motivos)
{
    // Amounts are thirteen digits with the last two as cents. The 150 at 176 and the 75 at 189 add
    // up to the expected expense, 1.50 + 0.75 = 2.25, and 12345 at 254 is 123.45 paid. The
    // 12345678901 at 71 comes back as NOSSO_NUMERO.
    LinhaTeste l(tamanho);
    l.Em(1, QStringLiteral("1"))
        .Em(21, QString::fromLatin1(identificacao))
        .Em(38, QString::fromLatin1(controle))
        .Em(71, QStringLiteral("12345678901"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QString::fromLatin1(credito))
        .Em(319, QString::fromLatin1(motivos))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// The two details take opposite branches: the first has a blank credit date and an occurrence that
// settles, the second has its own credit date but belongs to a pledged account and does not
// settle.
QStringList ArquivoBMP(int tamanho)
{
    // "1500" is read as the codes 15 and 00. Under occurrence 06 only 15 has a text, which is what
    // tests the separator left behind by an unmatched code.
    QString a = DetalheBMP(tamanho, "00090123401234567", "123456789012345", "06", "      ", "1500").Texto();
    QString b = DetalheBMP(tamanho, "00090123406543217", "000000000000123", "02", "130125", "99").Texto();
    if (tamanho > 400) {
        // What lies past position 400 is never read.
        a.replace(400, 44, QString(44, u'7'));
        // QString counts from 0, so index 400 is position 401. Replacing 44 characters with 44
        // keeps the line at 444, and a reader that strayed past 400 would pick up sevens instead
        // of blanks.
        b.replace(400, 44, QString(44, u'7'));
    }
    // Only the header and the details follow the requested width; the trailer is built without it.
    return {Cabecalho(tamanho), a, b, Trailer(4)};
}

void PreparaBMP(ContextoRetornoMemoria& ctx)
{
    // BMP's control field carries no account key, so the account has to be found by number. From
    // position 31 the identification holds 1234567: 123456 is the number looked up and the last
    // digit is left out of it.
    ctx.contasPorNumero[123456] = 42;
    ctx.contasPorNumero[654321] = 43;
    // Pledging account 43 makes the second detail take its occurrence date, 10 January, although
    // the line itself says 130125 at 296.
    ctx.caucionada[43] = 1;
    // The key is the pair of occurrence and bank. With only 06 registered, the detail with
    // occurrence 02 must be saved with EXECUTA_MOV_BANCARIO at 0.
    ctx.liquida[{6, 274}] = 1;
}

// The file name is checked once, then each detail makes four calls in a fixed order: title,
// account, title data, settlement. The fifth argument of LocalizaChaveConta is 0 here, where the
// Bocom reader passes the account key 42 taken from its control field.
const QStringList kChamadasBMP{
    "NomeArquivoPadraoBanco(274, CB150101.RET)",
    // The whole control field is the title key; the account is found by its number,
    // never by the first ten digits of the title key.
    "LocalizaSequencialTitulo(274, 123456789012345, 12345678901, 0)",
    "LocalizaChaveConta(274, 123456, 00090123401234567, 123456789012345, 0, 0)",
    "BuscaDadosTitulo(42, 42, 123456789012345, 11111)",
    "BuscaInstrucaoBancoLiquida(6, 274)",
    "LocalizaSequencialTitulo(274, 123, 12345678901, 0)",
    "LocalizaChaveConta(274, 654321, 00090123406543217, 123, 0, 0)",
    "BuscaDadosTitulo(43, 43, 123, 11111)",
    "BuscaInstrucaoBancoLiquida(2, 274)",
};

// The first title key has fifteen digits, too many for a 32-bit int. It is written as a double,
// which still holds it exactly because it is below 2 to the power 53.
const std::vector<QVariantMap> kGravadasBMP{
    {
        {"CODIGO_EMPRESA_BANCO", kNulo},
        {"SEU_NUMERO", "123456789012345"},
        {"NOSSO_NUMERO", "12345678901"},
        {"SEQUENCIAL_TITULO_RECEBER", 123456789012345.0},
        {"SEQUENCIAL_CONTA_CORRENTE", 42},
        {"SEQUENCIAL_CONTA_ORIGINAL", 42},
        {"CARTEIRA_BANCO", kNulo},
        {"CODIGO_OCORRENCIA", 6},
        {"DATA_MOVIMENTO", Dia(2025, 1, 10)},
        {"DATA_OPERACAO", Dia(2025, 1, 10)},
        {"VALOR_DESPESA", 2.25},
        {"VALOR_PAGO", 123.45},
        {"DATA_CREDITO", Dia(2025, 1, 15)},   // blank: the header's credit date
        // The second code has no row, but the text is no longer empty: the separator stays.
        {"MOTIVO_REJEICAO", U("Crédito Indisponível, ")},
        {"LINHA", 2},
        {"EXECUTA_RET_INSTRUCAO", 1},
        {"EXECUTA_MOV_BANCARIO", 1},
    },
    {
        {"SEU_NUMERO", "000000000000123"},
        {"SEQUENCIAL_TITULO_RECEBER", 123},
        {"SEQUENCIAL_CONTA_CORRENTE", 43},
        {"DATA_CREDITO", Dia(2025, 1, 10)},   // pledged collection: the occurrence date
        {"MOTIVO_REJEICAO", QString()},       // 99 alone has no row under 02
        {"EXECUTA_MOV_BANCARIO", 0},
    },
};

// ---- Bocom BBM 107: its own layout, the bank from the return ------------------------

LinhaTeste DetalheBocom107(int tamanho, const char* ocorrencia, const char* motivos, const char* credito)
{
    // The control field at 38 joins two keys: the first ten digits give account 42 and the other
    // fifteen give title 12345. Position 296 holds a valid date, 130125, on purpose: this reader
    // takes the credit date from 386, so 13 January must not turn up in any record.
    LinhaTeste l(tamanho);
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("ABC00090123401234567"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("12345678901"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(267, QStringLiteral("0000000000150"))
        .Em(296, QStringLiteral("130125"))
        .Em(378, QString::fromLatin1(motivos))
        .Em(386, QString::fromLatin1(credito))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// Only the header and the first detail follow the requested width. That is why the 444 case keeps
// just the first two lines of this list.
QStringList ArquivoBocom107(int tamanho)
{
    // The motive field holds four codes of two characters: AB, 03 and two blank pairs. The two
    // texts are joined by a comma, and the blank pairs add neither text nor a trailing separator.
    QString a = DetalheBocom107(tamanho, "03", "AB03    ", "      ").Texto();
    if (tamanho > 400)
        a.replace(400, 44, QString(44, u'7'));
    // The last details cover the remaining credit dates: 000000 gives null and 200125 gives 20
    // January. "1419" holds two codes with the same text, which must appear twice because repeated
    // texts are not merged.
    return {
        Cabecalho(tamanho),
        a,
        // The credit date's place holds "07": it is not a date, and never a motive.
        DetalheBocom107(400, "32", "07", "07    ").Texto(),
        DetalheBocom107(400, "16", "1419", "000000").Texto(),
        DetalheBocom107(400, "06", "", "200125").Texto(),
        Trailer(6),
    };
}

// The bank row of the return: its NOME goes into the messages as stored.
void PreparaBocom107(ContextoRetornoMemoria& ctx)
{
    // The fields are set between Append and Post, which stores the row. No account is registered
    // by number, unlike for BMP, since key 42 already comes from the control field.
    ctx.banco.Append();
    ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(107);
    ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("BOCOM BBM"));
    ctx.banco.Post();
    ctx.liquida[{6, 107}] = 1;
}

QStringList ChamadasBocom107()
{
    QStringList c{"NomeArquivoPadraoBanco(107, CB150101.RET)"};
    // The occurrences follow the order of the details in ArquivoBocom107, so the two lists must
    // change together. Only the settlement question differs from one detail to the next, because
    // all four lines share title and account.
    for (int oc : {3, 32, 16, 6}) {
        c << "LocalizaSequencialTitulo(107, 12345, 12345678901, 0)"
          << "LocalizaChaveConta(107, 123456, 00090123401234567, 12345, 42, 0)"
          << "BuscaDadosTitulo(42, 42, 12345, 11111)"
          << QStringLiteral("BuscaInstrucaoBancoLiquida(%1, 107)").arg(oc);
    }
    return c;
}

// The maps stand in the order of the file's details. The first one is also the whole expectation
// of the 444 case, so a change to it affects both widths.
const std::vector<QVariantMap> kGravadasBocom107{
    {
        {"CODIGO_EMPRESA_BANCO", kNulo},
        {"IDENTIFICACAO_EMPRESA", "ABC00090123401234567"},
        {"SEU_NUMERO", "0000000042000000000012345"},
        {"NOSSO_NUMERO", "12345678901"},
        {"SEQUENCIAL_TITULO_RECEBER", 12345},
        {"SEQUENCIAL_CONTA_CORRENTE", 42},
        {"SEQUENCIAL_CONTA_ORIGINAL", 42},
        {"CARTEIRA_BANCO", kNulo},
        {"CODIGO_OCORRENCIA", 3},
        {"DATA_MOVIMENTO", Dia(2025, 1, 10)},
        {"DATA_OPERACAO", Dia(2025, 1, 10)},
        {"VALOR_DESPESA", 1.5},                // 189 is not added
        {"VALOR_PAGO", 123.45},
        {"VALOR_ENCARGOS", 1.5},
        {"DATA_CREDITO", kNulo},               // blank at 386: no header fallback
        {"MOTIVO_REJEICAO", U("Serviço de \"0\" ou \"5\" e banco cobrador <> zeros, CEP inválido - Não temos "
                              "cobrador - Cobrador não Localizado")},
        {"LINHA", 2},
        {"EXECUTA_RET_INSTRUCAO", 1},
        {"EXECUTA_MOV_BANCARIO", 0},
    },
    {
        {"DATA_CREDITO", kNulo},
        {"MOTIVO_REJEICAO", U("Agência/Conta/dígito inválidos")},   // the Bradesco row of group 32
    },
    {
        {"DATA_CREDITO", kNulo},               // 000000
        {"MOTIVO_REJEICAO", U("Data de desconto inválida ou maior que a data de vencimento, Data de desconto "
                              "inválida ou maior que a data de vencimento")},
    },
    {
        {"DATA_CREDITO", Dia(2025, 1, 20)},
        {"MOTIVO_REJEICAO", QString()},
        {"EXECUTA_MOV_BANCARIO", 1},
    },
};

std::vector<QVariantMap> Primeiras(const std::vector<QVariantMap>& linhas, std::size_t n)
{
    // The caller must keep n within the size of the list, as nothing checks it and a larger value
    // would move the iterator past the end. The cast is there because iterator arithmetic is
    // signed.
    return {linhas.begin(), linhas.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(RetornoBMPBocom107, CadaLeitorLeOSeuLayout)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The first five calls are the name check plus the four lookups of one detail, which is all
    // that the shortened 444 file can cause.
    const QStringList bocomCnab444 = ChamadasBocom107().mid(0, 5);
    const CasoRetorno casos[] = {
        {"BMP", ImportaRetornoCobrancaBMP, ArquivoBMP(400), PreparaBMP, kChamadasBMP, kGravadasBMP},
        // CNAB 444: the same positions of the longer lines.
        {"BMP 444", ImportaRetornoCobrancaBMP, ArquivoBMP(444), PreparaBMP, kChamadasBMP, kGravadasBMP, 2},
        {"Bocom BBM 107", ImportaRetornoCobrancaBocomBBM107, ArquivoBocom107(400), PreparaBocom107,
         ChamadasBocom107(), kGravadasBocom107},
        {"Bocom BBM 107 444", ImportaRetornoCobrancaBocomBBM107, ArquivoBocom107(444).mid(0, 2), PreparaBocom107,
         bocomCnab444, Primeiras(kGravadasBocom107, 1), 2},
    };
    for (const CasoRetorno& c : casos)
        ConfereCaso(c, pasta.path());
}

TEST(RetornoBMPBocom107, BocomUsaOBancoDoRetorno)
{
    // Another bank row, another code for the name check, both lookups and the settlement.
    QTemporaryDir pasta;
    // No settling instruction is registered, so the question about occurrence 06 is only checked
    // for the bank code it carries, not for its answer.
    ContextoRetornoMemoria ctx;
    ctx.banco.Append();
    ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(300);
    ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("Outro"));
    ctx.banco.Post();
    // A lone detail without header or trailer is enough for the reader to finish.
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("r.ret"), {DetalheBocom107(400, "06", "", "").Texto()}));
    ASSERT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaBocomBBM107, ctx).concluiu);
    // Code 300 must appear in four of the five calls. BuscaDadosTitulo works on account and title
    // keys and carries no bank.
    EXPECT_EQ(ctx.chamadas, (QStringList{
                                "NomeArquivoPadraoBanco(300, r.ret)",
                                "LocalizaSequencialTitulo(300, 12345, 12345678901, 0)",
                                "LocalizaChaveConta(300, 123456, 00090123401234567, 12345, 42, 0)",
                                "BuscaDadosTitulo(42, 42, 12345, 11111)",
                                "BuscaInstrucaoBancoLiquida(6, 300)",
                            }));
}

// ---- motive tables ----------------------------------------------------------------

TEST(MotivosBMPBocom107, ContagemDosGrupos)
{
    // Whole maps are compared, so a group that is missing, or one that should not exist, fails as
    // well as a wrong count. The total is summed over the expected map and thus guards the numbers
    // typed here: 169 for BMP and 251 for Bocom.
    const std::map<int, int> bmp{{2, 20}, {3, 50}, {6, 1},   {9, 1},   {10, 4}, {17, 1},
                                 {24, 2}, {27, 18}, {28, 14}, {30, 20}, {32, 36}, {35, 2}};
    EXPECT_EQ(GruposDeMotivos(MotivosBMP()), bmp);
    EXPECT_EQ(TotalDeMotivos(bmp), 169);

    const std::map<int, int> bocom{{2, 23}, {3, 109}, {9, 1},  {10, 3}, {15, 3},  {16, 40},
                                   {24, 1}, {27, 10}, {28, 3}, {30, 20}, {32, 36}, {35, 2}};
    EXPECT_EQ(GruposDeMotivos(MotivosBocomBBM107()), bocom);
    EXPECT_EQ(TotalDeMotivos(bocom), 251);
}

TEST(MotivosBMPBocom107, BocomRepeteOsGruposDoBradescoMenosO03)
{
    // Groups 3, 15 and 16 stay out of the comparison. A code with no row gives an empty text, so a
    // row present in only one of the two tables also fails.
    for (int oc : {2, 9, 10, 24, 27, 28, 30, 32, 35})
        for (const QString& c : CodigosDeMotivo())
            EXPECT_EQ(MotivosBocomBBM107()(oc, c), MotivosBradesco().Texto(oc, c)) << oc << c.toStdString();
}

TEST(MotivosBMPBocom107, TextosAmostrados)
{
    // An empty text means that the pair has no row. The same code can mean different things by
    // occurrence: 99 has none under 02 but has a text under 28.
    ConfereTextos("BMP", MotivosBMP(), {
        {28, "12", "Tarifa de registro"},
        {28, "13", "Tarifa de registro"},
        {6, "15", "Crédito Indisponível"},
        {17, "00", "Crédito Indisponível"},
        {27, "07", "Agência/Conta/dígito inválidos"},
        {27, "85", "Título com pagamento vinculado"},
        {2, "99", ""},
        {2, "03", "Pendente de Ação do Pagador (autorização Débito Automática – DATA VENCIMENTO)"},
        {3, "07", "Agência/conta/Digito - |Inválido"},
        {3, "91", "Para registrar um boleto híbrido, a conta atrelada ao cedente deve ter pelo menos uma chave "
                  "PIX registrada"},
        {28, "99", "Tr.Tít. Baixado por decurso prazo"},
        {30, "15", "Característica da cobrança imcopátivel"},
        {32, "66", "Numero Autorização Inexistente"},
        {4, "00", ""},
    });
    // Codes are case-sensitive: AB has a text under 03 and ab has none. Code 07 exists under 32
    // but not under 03, so the group must be part of every lookup.
    ConfereTextos("Bocom BBM 107", MotivosBocomBBM107(), {
        {3, "AB", "Serviço de \"0\" ou \"5\" e banco cobrador <> zeros"},
        {3, "ab", ""},
        {3, "07", ""},
        {3, "02", ""},
        {32, "07", "Agência/Conta/dígito inválidos"},
        {16, "14", "Data de desconto inválida ou maior que a data de vencimento"},
        {16, "19", "Data de desconto inválida ou maior que a data de vencimento"},
        {3, "G1", "Endereço do sacador incompleto ( lei 12.039)"},
        {3, "DN", "Título Descontado com Prazo ZERO – Recusado"},
        {3, "ZU", "Chave de Acesso NF inválida"},
        {15, "08", "Solicitação de baixa para título em float"},
        {16, "57", "Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo "
                   "para protesto inválido."},
        {16, "JT", "Título possui Agenda de Protesto/Devolução"},
        {2, "73", "Débito não agendado -  Data de vencimento inválida"},
    });
}

} // namespace
