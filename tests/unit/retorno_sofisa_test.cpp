// The Sofisa (both versions), Voiter and Prosper readers on Itaú's return layout: the
// fields each reads from one hand-built file, the record types, the motive decoding of
// each, and the Sofisa and Voiter motive tables.
#include "layouts/retorno/sofisa.h"

#include "leitores_retorno_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// One row per reader: the routine to run and what it must produce from the shared detail line. The
// tests loop over these rows, so a new reader needs a row here and its initial in the motive
// cases.
struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int banco;
    bool registros78;               // records 7 and 8 are read as details
    const char* identificacaoEmpresa;   // IDENTIFICACAO_EMPRESA; null: not set
    double codigoEmpresaBanco;      // CODIGO_EMPRESA_BANCO; -1: not set
    const char* identificacao;      // identificacaoEmpresaBanco given to the account lookup
    int numeroConta;
    int carteira;                   // CARTEIRA_BANCO and carteirabanco; 0: not read
    const char* seuNumero;
    const char* nossoNumero;
    const char* correspondente;     // NOSSO_NUMERO_CORRESPONDENTE; null: not set
    // True when DATA_OPERACAO repeats the occurrence date, 10/01/2025; false when it stays without
    // a date.
    bool copiaOperacao;
    double desconto, pago;
    QDate credito;
};

// Holds two keys: 42, the account's sequence, and 12345, the title's. Its 25 characters fill
// columns 38 to 62, right up to the title number at 63.
const char* const kControle = "0000000042000000000012345";
// The 20-character identification and its first 12 characters, for the readers that take the
// shorter field. Without its six leading zeros the long one gives 12345600000007; the short one
// read as a number gives 123456.
const char* const kId20 = "00000012345600000007";
const char* const kId12 = "000000123456";

const std::vector<Leitor>& Leitores()
{
    // All four rows describe the same line, so they differ only by what each reader takes. From
    // 123456789012 at 63, the Sofisa readers keep 8 and 11 characters, Voiter 8 and Prosper all
    // 12. Voiter's 102.5 is the 100.00 paid plus the 2.50 fee. The credit date is the one at 386
    // for Sofisa, the one at 296 for Voiter and the occurrence date at 111 for Prosper.
    static const std::vector<Leitor> l = {
        {"sofisa", ImportaRetornoCobrancaSofisa, 637, true, "12345600000007", -1, kId20, 0, 4, kControle,
         "SOFISA0000095", "12345678", true, 0, 100, QDate(2025, 1, 25)},
        {"sofisa_v2", ImportaRetornoCobrancaSofisaV2, 637, true, "12345600000007", -1, kId20, 0, 4, kControle,
         "SOFISA0000095", "12345678901", true, 0, 100, QDate(2025, 1, 25)},
        {"voiter", ImportaRetornoCobrancaVoiter, 653, false, nullptr, -1, kId12, 12345, 0, "DOC0000117", "12345678",
         nullptr, true, 1, 102.5, QDate(2025, 1, 20)},
        {"prosper", ImportaRetornoCobrancaProsper, 638, false, nullptr, 123456, kId12, 0, 0, kControle,
         "123456789012", nullptr, false, 0, 100, QDate(2025, 1, 10)},
    };
    return l;
}

// A detail line holding every reader's fields: the company's identification at 18
// (account number 12345 at 24), control field 42 / 12345 at 38, title numbers at 63 (12
// characters) and 95 (13), portfolio 4 at 108, occurrence at 109 dated 100125, document
// at 117, fee 2.50, discount 1.00, paid 100.00, credit dates 200125 at 296 and 250125 at
// 386, motive codes at 378.
LinhaTeste Detalhe(const char* tipo, const char* ocorrencia, const char* motivos, int sequencia)
{
    LinhaTeste l;
    // Columns count from 1, so account number 12345 starts at 18 + 6 = 24. Amounts are 13 digits
    // with two implied decimals: 0000000000250 is 2.50. The motives have columns 378 to 385, room
    // for four two-character codes before the credit date at 386.
    l.Em(1, QString::fromLatin1(tipo))
        .Em(18, QString::fromLatin1(kId20))
        .Em(38, QString::fromLatin1(kControle))
        .Em(63, QStringLiteral("123456789012"))
        .Em(95, QStringLiteral("SOFISA0000095"))
        .Em(108, QStringLiteral("4"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(117, QStringLiteral("DOC0000117"))
        .Em(176, QStringLiteral("0000000000250"))
        .Em(241, QStringLiteral("0000000000100"))
        .Em(254, QStringLiteral("0000000010000"))
        .Em(296, QStringLiteral("200125"))
        .Em(378, QString::fromLatin1(motivos))
        .Em(386, QStringLiteral("250125"))
        .Em(395, QStringLiteral("%1").arg(sequencia, 6, 10, QChar(u'0')));
    return l;
}

// Gives each test its own folder and return file. The folder is deleted with the fixture, so the
// path is good only while the test runs.
class LeitoresSofisa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(pasta.isValid());
        // Header, one detail each of types 1, 7 and 8, and the trailer. The three details differ
        // only in type and sequence, so they must give equal records apart from LINHA.
        arquivo = EscreveArquivoRetorno(
            pasta.path(), QStringLiteral("SOF15010.RET"),
            {LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Texto(), Detalhe("1", "06", "", 2).Texto(),
             Detalhe("7", "06", "", 3).Texto(), Detalhe("8", "06", "", 4).Texto(),
             LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QStringLiteral("000005")).Texto()});
    }

    QTemporaryDir pasta;
    QString arquivo;
};

TEST_F(LeitoresSofisa, CadaLeitorLeOsSeusCampos)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        // A new context for each reader keeps its calls and records apart from the previous
        // reader's.
        ContextoRetornoMemoria ctx;
        ctx.DefineArquivoImportado(arquivo);
        // Answers 1 for occurrence 6 at this reader's bank, which is where the 1 expected in
        // EXECUTA_MOV_BANCARIO comes from.
        ctx.liquida[{6, e.banco}] = 1;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        // Fatal, because the checks below rely on the number of records.
        ASSERT_EQ(ctx.gravadas.size(), e.registros78 ? 3u : 1u);
        // Progress counts the file's five lines, even for a reader that records only one of them.
        EXPECT_EQ(ctx.progressao, 5);

        const QString nosso = QString::fromLatin1(e.nossoNumero);
        // The order of the arg calls matters, as 12345 has two sources. For Voiter the key lookup
        // reads (653, 12345, 000000123456, 12345, 42, 0): the first 12345 is the account number at
        // 24, the second the title's sequence from the control field.
        const QStringList esperadas{
            QStringLiteral("NomeArquivoPadraoBanco(%1, SOF15010.RET)").arg(e.banco),
            QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)").arg(e.banco).arg(nosso),
            QStringLiteral("LocalizaChaveConta(%1, %2, %3, 12345, 42, %4)")
                .arg(e.banco)
                .arg(e.numeroConta)
                .arg(QString::fromLatin1(e.identificacao))
                .arg(e.carteira),
            QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)"),
            QStringLiteral("BuscaInstrucaoBancoLiquida(6, %1)").arg(e.banco),
        };
        // Only the first detail's calls are compared; the Sofisa readers go on to log those of
        // records 7 and 8.
        EXPECT_EQ(ctx.chamadas.mid(0, esperadas.size()), esperadas);

        for (size_t i = 0; i < ctx.gravadas.size(); ++i) {
            SCOPED_TRACE(i);
            const QVariantMap& g = ctx.gravadas[i];
            // A missing value also converts to an empty text or to zero, so fields a reader does
            // not set are checked with isNull. The same goes for the optional fields below.
            if (e.identificacaoEmpresa)
                EXPECT_EQ(g.value("IDENTIFICACAO_EMPRESA").toString(), QString::fromLatin1(e.identificacaoEmpresa));
            else
                EXPECT_TRUE(g.value("IDENTIFICACAO_EMPRESA").isNull());
            if (e.codigoEmpresaBanco >= 0)
                EXPECT_EQ(g.value("CODIGO_EMPRESA_BANCO").toDouble(), e.codigoEmpresaBanco);
            else
                EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
            EXPECT_EQ(g.value("SEU_NUMERO").toString(), QString::fromLatin1(e.seuNumero));
            EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), nosso);
            if (e.correspondente)
                EXPECT_EQ(g.value("NOSSO_NUMERO_CORRESPONDENTE").toString(), QString::fromLatin1(e.correspondente));
            else
                EXPECT_TRUE(g.value("NOSSO_NUMERO_CORRESPONDENTE").isNull());
            if (e.carteira)
                EXPECT_EQ(g.value("CARTEIRA_BANCO").toDouble(), e.carteira);
            else
                EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
            EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
            EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
            EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
            EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
            EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
            EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.copiaOperacao ? Dia(2025, 1, 10) : QDateTime());
            EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 2.5);
            EXPECT_DOUBLE_EQ(g.value("VALOR_DESCONTO").toDouble(), e.desconto);
            EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), e.pago);
            EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), QDateTime(e.credito, QTime(0, 0)));
            EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());
            EXPECT_EQ(g.value("LINHA").toDouble(), 2 + static_cast<double>(i));
            EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
            EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
        }
        EXPECT_TRUE(Linhas(ctx.erros).empty());
    }
}

// Puts every case in one file as a type 1 detail, the type all four readers record, then compares
// for each reader only the cases marked with its initial.
TEST_F(LeitoresSofisa, MotivosDeCadaLeitor)
{
    struct Caso {
        const char* leitores;    // initials: s Sofisa (both), v Voiter, p Prosper
        const char* ocorrencia;
        const char* campo;
        const char* motivo;
    };
    // The same code depends on its occurrence: 06 has one text under 03, another under 15 and none
    // under 16. In Sofisa's 3601 the unknown 01 still leaves the separator after the first text,
    // while Voiter's 0155 starts directly with the text of 55. Prosper gives a dash for each
    // filled pair and skips a blank one, so "  01" gives a single dash.
    const Caso casos[] = {
        {"s", "03", "06", "Código do Banco inválido"},
        {"s", "15", "06", "Solicitação de baixa para título não registrado no sistema"},
        {"s", "16", "06", ""},
        {"s", "03", "AGCH", "Movimento não permitido - Título à vista ou contra apresentação, Título em espera - em "
                            "análise pelo banco"},
        {"s", "16", "2199", "Título não registrado no sistema, Ocorrência desconhecida na remessa"},
        {"s", "03", "3601", "Valor de permanência não numérico , "},
        {"s", "02", "03", ""},
        {"v", "03", "5571", "CEP irregular, Instrução inválida"},
        {"v", "03", "0155", "CEP irregular"},
        {"v", "16", "55", ""},
        {"p", "03", "0102", "-, -"},
        {"p", "03", "  01", "-"},
        {"p", "02", "0102", ""},
    };
    QStringList linhas;
    for (size_t i = 0; i < std::size(casos); ++i)
        linhas << Detalhe("1", casos[i].ocorrencia, casos[i].campo, 10 + static_cast<int>(i)).Texto();
    const QString motivos = EscreveArquivoRetorno(pasta.path(), QStringLiteral("MOTIVOS.RET"), linhas);

    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineArquivoImportado(motivos);
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        // One record per case, in file order, is what lets index i pair a record with its case
        // below.
        ASSERT_EQ(ctx.gravadas.size(), std::size(casos));
        for (size_t i = 0; i < std::size(casos); ++i) {
            // Both Sofisa names start with s, so one mark covers the two versions.
            if (!std::strchr(casos[i].leitores, e.nome[0]))
                continue;
            EXPECT_EQ(ctx.gravadas[i].value("MOTIVO_REJEICAO").toString().toStdString(), std::string(casos[i].motivo))
                << casos[i].ocorrencia << " " << casos[i].campo;
        }
    }
}

TEST(MotivosSofisa, TabelasCompletas)
{
    // Sofisa: 66 rows, 49 under 3, 3 under 15 and 14 under 16. Voiter: 14, under 3.
    const TabelaDeMotivos& s = MotivosSofisa();
    EXPECT_EQ(ContaMotivos(s, 3), 49);
    EXPECT_EQ(ContaMotivos(s, 15), 3);
    EXPECT_EQ(ContaMotivos(s, 16), 14);
    const TabelaDeMotivos& v = MotivosVoiter();
    EXPECT_EQ(ContaMotivos(v, 3), 14);
    for (int ocorrencia : {0, 2, 6, 9, 17}) {
        EXPECT_EQ(ContaMotivos(s, ocorrencia), 0) << ocorrencia;
        EXPECT_EQ(ContaMotivos(v, ocorrencia), 0) << ocorrencia;
    }
    // Counts cannot be negative, so a zero sum means neither occurrence has rows.
    EXPECT_EQ(ContaMotivos(v, 15) + ContaMotivos(v, 16), 0);

    // Samples looked up directly in the tables, without a reader. Texts are compared character by
    // character, so the space at the end of Sofisa's 42 and the unaccented "invalido" of Voiter's
    // 62 must stay as they are.
    const struct {
        const TabelaDeMotivos& tabela;
        int ocorrencia;
        const char* codigo;
        const char* texto;
    } amostras[] = {
        {s, 3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
        {s, 3, "42", "Título já existente em nossos registros. Nosso número não aceito "},
        {s, 3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo "
                     "para protesto inválido."},
        {s, 3, "BC", "Análise gerencial-sacado inválido p/operação crédito"},
        {s, 15, "08", "Solicitação de baixa para título em float"},
        {s, 16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
        {v, 3, "62", "Valor do título invalido"},
        {v, 3, "71", "Instrução inválida"},
    };
    for (const auto& a : amostras)
        EXPECT_EQ(a.tabela.Texto(a.ocorrencia, QString::fromLatin1(a.codigo)).toStdString(), std::string(a.texto))
            << a.codigo;
}

} // namespace
