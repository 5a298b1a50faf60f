// The Banco do Brasil layout readers (Banco do Brasil, FIDCS Exodus): fields, lookups,
// record types, the pledged-collection credit date with the header's date, settlement
// and the motive table (the layout items and messages are in the table of every
// reader, leitores_retorno_tabela_test).
#include "layouts/retorno/brasil.h"

#include "retorno_cnab400_comum.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::teste::cnab400;
using namespace kt::layouts::retorno;

// A type "7" line on the Banco do Brasil positions.
LinhaTeste DetalheBrasil(const char* ocorrencia, const char* motivo)
{
    // The number at 64 has seventeen digits and ends at 80, right before the 23 at 81. Those two
    // digits are read separately, as TIPO_COBRANCA1 = 2 and TIPO_COBRANCA2 = 3. The control field
    // starts at 39, one position later than on the Exodus line.
    LinhaTeste l;
    l.Em(1, QStringLiteral("7"))
        .Em(23, QStringLiteral("00098765"))
        .Em(39, QStringLiteral("0000000042000000000012345"))
        .Em(64, QStringLiteral("12345670000012345"))
        .Em(81, QStringLiteral("23"))
        .Em(87, QString::fromLatin1(motivo))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("150125"))
        .Em(176, QStringLiteral("200125"))
        .Em(189, QStringLiteral("0000000000150"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// A type "1" line on the FIDCS Exodus positions.
LinhaTeste DetalheExodus(const char* ocorrencia)
{
    // Keys, amounts and sequence all differ from the Banco do Brasil line: account 43 instead of
    // 42, title 12346 instead of 12345. A reader that took the wrong line would therefore fail on
    // almost every field. The 09 at 87 must not produce a motive.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("00000054321"))
        .Em(38, QStringLiteral("0000000043000000000012346"))
        .Em(63, QStringLiteral("NOSSOEXODUS0001"))
        .Em(87, QStringLiteral("09"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("150125"))
        .Em(176, QStringLiteral("200125"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000054321"))
        .Em(395, QStringLiteral("000003"));
    return l;
}

// This layout has its header date at 95. It matters only for pledged accounts whose line has no
// movement date.
QString Cabecalho(const char* data)
{
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(95, QString::fromLatin1(data)).Texto();
}

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    // Lets the shared tests build the right kind of line for each reader. The pointer takes only
    // the occurrence, so a builder with more parameters needs a wrapper.
    LinhaTeste (*detalhe)(const char* ocorrencia);
    QStringList chamadas;          // lookups of its line, in order
    double chaveConta;
    const char* seuNumero, *nossoNumero;
    // A default QVariant here means that the reader must save null.
    QVariant tipoCobranca1, tipoCobranca2;
    bool copiaOperacao;
    double despesa, pago, linha;
    const char* motivo;
};

// Fixes the motive at 00 so that DetalheBrasil fits the one-parameter pointer. With occurrence 02
// this gives "Por meio Magnético/Teletransmissao".
LinhaTeste DetalheBrasil02(const char* ocorrencia) { return DetalheBrasil(ocorrencia, "00"); }

const std::vector<Leitor>& Leitores()
{
    // The Exodus calls end at BuscaDadosTitulo, since that reader decides settlement without
    // asking the bank. The order of the rows matters: a later test takes Exodus as index 1.
    static const std::vector<Leitor> l = {
        {"brasil", ImportaRetornoCobrancaBrasil, DetalheBrasil02,
         {"NomeArquivoPadraoBanco(1, RET.TXT)", "LocalizaSequencialTitulo(1, 12345, 12345670000012345, 0)",
          "LocalizaChaveConta(1, 98765, 0000000042000000000012345, 12345, 42, 0)",
          "BuscaDadosTitulo(42, 42, 12345, 11111)", "BuscaInstrucaoBancoLiquida(2, 1)"},
         42, "0000000042000000000012345", "12345670000012345", 2.0, 3.0, true, 1.5, 123.45, 2,
         "Por meio Magnético/Teletransmissao"},
        {"fidcs_exodus", ImportaRetornoCobrancaFIDCSEXODUS, DetalheExodus,
         {"NomeArquivoPadraoBanco(1, RET.TXT)", "LocalizaSequencialTitulo(1, 12346, NOSSOEXODUS0001, 0)",
          "LocalizaChaveConta(1, 54321, 0000000043000000000012346, 12346, 43, 0)",
          "BuscaDadosTitulo(43, 43, 12346, 11111)"},
         43, "0000000043000000000012346", "NOSSOEXODUS0001", QVariant(), QVariant(), false, 0.75, 543.21, 3, ""},
    };
    return l;
}

// Header, a Banco do Brasil line (type 7), an Exodus line (type 1), trailer: each reader
// takes only the line of its own record type.
QStringList Arquivo()
{
    return {Cabecalho("140125"), DetalheBrasil("02", "00").Texto(), DetalheExodus("02").Texto(),
            LinhaTeste().Em(1, QStringLiteral("9")).Texto()};
}

TEST(LeitoresBrasil, CadaLeitorLeOSeuTipoDeRegistro)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        // Occurrence 2 of bank 1 is made to settle for the Banco do Brasil reader. Exodus reaches
        // the same result from its own list.
        ctx.liquida[{2, 1}] = 1;
        const std::vector<QVariantMap> g = Le(e.rotina, Arquivo(), ctx);
        ASSERT_EQ(g.size(), 1u);
        // The progress maximum counts all four lines of the file, including the header, the
        // trailer and the line of the other type, although one record is saved.
        EXPECT_EQ(ctx.progressaoMaximo, 4);
        // Comparing the complete list also proves that the other reader's line caused no lookup.
        EXPECT_EQ(ctx.chamadas, e.chamadas);
        const QVariantMap& r = g[0];
        EXPECT_EQ(Repr(r.value("CODIGO_EMPRESA_BANCO")), "<nulo>");
        EXPECT_EQ(Repr(r.value("IDENTIFICACAO_EMPRESA")), "<nulo>");
        EXPECT_EQ(Repr(r.value("CARTEIRA_BANCO")), "<nulo>");
        EXPECT_EQ(r.value("SEU_NUMERO").toString(), QString::fromLatin1(e.seuNumero));
        EXPECT_EQ(r.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        // The account key tells the readers apart: 42 goes with title 12345, and 43 with 12346.
        EXPECT_EQ(r.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), e.chaveConta == 42 ? 12345 : 12346);
        EXPECT_EQ(r.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), e.chaveConta);
        EXPECT_EQ(r.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), e.chaveConta);
        EXPECT_EQ(Repr(r.value("TIPO_COBRANCA1")), Repr(e.tipoCobranca1));
        EXPECT_EQ(Repr(r.value("TIPO_COBRANCA2")), Repr(e.tipoCobranca2));
        EXPECT_EQ(r.value("CODIGO_OCORRENCIA").toDouble(), 2);
        EXPECT_EQ(r.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 15));
        // Only the Banco do Brasil reader repeats the movement date here; for Exodus the field
        // must be null.
        EXPECT_EQ(Repr(r.value("DATA_OPERACAO")), Repr(e.copiaOperacao ? QVariant(Dia(2025, 1, 15)) : QVariant()));
        EXPECT_DOUBLE_EQ(r.value("VALOR_DESPESA").toDouble(), e.despesa);
        EXPECT_DOUBLE_EQ(r.value("VALOR_PAGO").toDouble(), e.pago);
        // Not pledged: the line's credit date, whatever the header says.
        EXPECT_EQ(r.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 20));
        EXPECT_EQ(r.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo));
        EXPECT_EQ(r.value("LINHA").toDouble(), e.linha);
        EXPECT_EQ(r.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        // Banco do Brasil: occurrence 02 settles by the bank's instructions; Exodus: by
        // its fixed list, which holds 02.
        EXPECT_EQ(r.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    }
}

TEST(LeitoresBrasil, DataDeCreditoDaContaCaucionada)
{
    struct Caso {
        const char* nome;
        bool caucionada;
        // A null pointer leaves the header out of the file, which is a different case from a
        // header whose date is zeros.
        const char* cabecalho;  // null: no header line
        const char* movimento;
        const char* credito;
        QVariant esperado;
    };
    // A pledged account takes the first usable date among the line's movement date, the header's
    // date and the line's credit date. Zeros and impossible dates such as 311399, with its month
    // 13, are passed over. An account that is not pledged uses the credit date alone, so 000000
    // there gives null even when the movement date is present.
    const Caso casos[] = {
        {"movimento", true, "140125", "150125", "200125", Dia(2025, 1, 15)},
        {"cabecalho", true, "140125", "000000", "200125", Dia(2025, 1, 14)},
        {"sem cabecalho", true, nullptr, "000000", "200125", Dia(2025, 1, 20)},
        {"cabecalho zerado", true, "000000", "000000", "200125", Dia(2025, 1, 20)},
        {"cabecalho invalido", true, "311399", "000000", "200125", Dia(2025, 1, 20)},
        {"nao caucionada", false, "140125", "150125", "000000", QVariant()},
        {"nao caucionada sem movimento", false, "140125", "000000", "200125", Dia(2025, 1, 20)},
    };
    for (const Leitor& e : Leitores()) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(e.nome) + " " + c.nome);
            ContextoRetornoMemoria ctx;
            // The pledge is keyed by account, 42 or 43 depending on the reader whose line is being
            // built.
            if (c.caucionada)
                ctx.caucionada[e.chaveConta] = 1;
            QStringList linhas;
            if (c.cabecalho)
                linhas << Cabecalho(c.cabecalho);
            // The later calls to Em write over the dates that the builder put at 111 and 176, and
            // leave the rest of the line as it was.
            linhas << e.detalhe("06")
                          .Em(111, QString::fromLatin1(c.movimento))
                          .Em(176, QString::fromLatin1(c.credito))
                          .Texto();
            const std::vector<QVariantMap> g = Le(e.rotina, linhas, ctx);
            ASSERT_EQ(g.size(), 1u);
            EXPECT_EQ(Repr(g[0].value("DATA_CREDITO")), Repr(c.esperado));
            // The view compares characters; comparing the two pointers directly would not compare
            // the text. A zeroed movement date must be saved as null, and DATA_OPERACAO must then
            // be null for both readers.
            if (QByteArrayView(c.movimento) == "000000") {
                EXPECT_TRUE(g[0].value("DATA_MOVIMENTO").isNull());
                EXPECT_TRUE(g[0].value("DATA_OPERACAO").isNull());
            }
        }
    }
}

TEST(LeitoresBrasil, LiquidacaoDoExodusPorListaFixa)
{
    const Leitor& exodus = Leitores()[1];
    // These are samples from both sides of the list. 01, 06, 32, 69 and 84 settle, while 15 and
    // 17, which settle in the fixed lists of some Bradesco layout readers, do not.
    const std::vector<std::pair<const char*, double>> casos = {
        {"01", 1}, {"06", 1}, {"07", 0}, {"15", 0}, {"17", 0}, {"32", 1}, {"69", 1}, {"78", 0}, {"84", 1}, {"09", 0}};
    ContextoRetornoMemoria ctx;
    // The bank would settle occurrence 07, yet 07 is expected to give 0. A reader that consulted
    // the bank's instructions would fail on that line.
    ctx.liquida[{7, 1}] = 1;
    QStringList linhas;
    for (const auto& [oc, _] : casos)
        linhas << DetalheExodus(oc).Texto();
    const std::vector<QVariantMap> g = Le(exodus.rotina, linhas, ctx);
    // The loop below pairs records and cases by index, so the test stops here if a line was
    // skipped.
    ASSERT_EQ(g.size(), casos.size());
    for (size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(g[i].value("EXECUTA_MOV_BANCARIO").toDouble(), casos[i].second) << casos[i].first;
    // Filtering the calls by name proves that the question was not asked for any of the ten lines.
    EXPECT_TRUE(ctx.chamadas.filter(QStringLiteral("BuscaInstrucaoBancoLiquida")).isEmpty());
}

TEST(LeitoresBrasil, MotivosPorGrupoDeOcorrencias)
{
    // Occurrences 05, 06, 07, 08 and 15 share one group of texts, and 09, 10 and 20 share another.
    // Occurrences 04 and 17 belong to no group and give an empty text. The code " 0" is not taken
    // as 00: it must match character for character.
    const std::vector<std::tuple<const char*, const char*, const char*>> casos = {
        {"02", "00", "Por meio Magnético/Teletransmissao"},
        {"02", "18", "Por Alteração da Carteira"},
        {"03", "14", "Sacado interligado com o sacador/Só admissível em cobranca simples - cart. 11 e 17"},
        {"03", "72", "Pedido de Protesto Recusado - Cidade do Sacado Não Protesta Títulos. do sacado"},
        {"03", "66", ""},
        {"05", "01", "Liquidação Normal"},
        {"06", "09", "Liquidação em Cartório"},
        {"07", "04", "Liquidação com Cheque a Compensar"},
        {"08", "02", "Liquidação por Conta"},
        {"15", "07", "Liquidação na Apresentação"},
        {"06", "05", ""},
        {"09", "00", "Solicitada pelo Cliente"},
        {"10", "19", "Por débito automática"},
        {"20", "90", "Automática"},
        {"72", "00", "Transferencia de titulo de Cobrança Simples para Descontada"},
        {"72", "52", "Reembolso de titulo Vendor ou Descontado"},
        {"04", "00", ""},
        {"17", "01", ""},
        {"02", " 0", ""},
    };
    ContextoRetornoMemoria ctx;
    QStringList linhas;
    for (const auto& [oc, codigo, _] : casos)
        linhas << DetalheBrasil(oc, codigo).Texto();
    // The context registers no account, pledge or instruction, because only the motive text is
    // checked here.
    const std::vector<QVariantMap> g = Le(ImportaRetornoCobrancaBrasil, linhas, ctx);
    ASSERT_EQ(g.size(), casos.size());
    for (size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(g[i].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(std::get<2>(casos[i])))
            << std::get<0>(casos[i]) << " " << std::get<1>(casos[i]);

    // 101 rows: occurrence 2 (5), 3 (76), the settlement group (6), the write-off group
    // (12) and 72 (2).
    const TabelaDeMotivos& t = MotivosBrasil();
    // Shared groups are stored once, under 5 and 9. The table itself must therefore count 0 rows
    // for 6, 7, 8, 15, 10 and 20, and the loop up to 99 rejects rows under any other occurrence.
    const std::map<int, int> grupos{{2, 5}, {3, 76}, {5, 6}, {9, 12}, {72, 2}};
    for (int oc = 0; oc < 100; ++oc)
        EXPECT_EQ(ContaMotivos(t, oc), grupos.count(oc) ? grupos.at(oc) : 0) << oc;
    // DescreveMotivoBrasil leads these occurrences to the rows kept under 5. Code 03 has to give
    // the same text for each of them, though the table has no rows under their own numbers.
    for (int oc : {6, 7, 8, 15})
        EXPECT_EQ(DescreveMotivoBrasil(oc, QStringLiteral("03")), QString::fromUtf8("Liquidação por Saldo")) << oc;
    // The same redirection sends 10 and 20 to the rows kept under 9.
    for (int oc : {10, 20})
        EXPECT_EQ(DescreveMotivoBrasil(oc, QStringLiteral("51")), QStringLiteral("Por acerto")) << oc;
    EXPECT_EQ(t.Texto(3, QStringLiteral("10")), QString::fromUtf8("Fora do prazo /Só admissivel na carteira 11/"));
    EXPECT_EQ(t.Texto(3, QStringLiteral("35")), QStringLiteral("percentual de desconto inválido"));
    EXPECT_EQ(t.Texto(3, QStringLiteral("99")), QStringLiteral("Outros motivos"));
}

} // namespace
