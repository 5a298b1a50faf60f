// The Fibra, Fibra version 3 and version 4 readers over one hand-built return file:
// fields, bank codes of the lookups, the portfolio given to the account lookup, the
// occurrence date kept in DATA_OPERACAO, settlement, layout items and messages, and the
// two motive tables with their separator rule.
#include "layouts/retorno/fibra.h"

#include "leitores_teste.h"

namespace {

using namespace kt::teste;
using namespace kt::teste::familias;
using namespace kt::layouts::retorno;

// Pairs a reader with the values it must produce from the shared file, so every difference between
// the three is data here and the test bodies stay the same for all of them. A further reader needs
// a row in the table, plus a field in Detalhe for each column it reads that is still blank.
struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    const char* identificacao;
    const char* nossoNumero;
    // Doubles as the mark of the first reader. The value is the last argument of the account
    // lookup, and 0 also means that CARTEIRA_BANCO must stay null and that the motives come from
    // column 302 and not 378.
    int carteira;               // 0: not read
    // True when a valid movement date must also appear in DATA_OPERACAO; otherwise the field keeps
    // the 1 January 2000 of the new row.
    bool copiaOperacao;
    QDateTime credito;
};

const std::vector<Leitor>& Leitores()
{
    // Columns 63-83 hold 12345678ABCD123456789, with letters in the middle so that a wrong start
    // or length shows. From them 71-83 gives ABCD123456789 and 63-73 gives 12345678ABC.
    static const std::vector<Leitor> l = {
        // The title number as each writer registers it: 63-74, 71-83 and 63-73.
        {"fibra", ImportaRetornoCobrancaFibra, "ABC123456789", "12345678ABCD", 0, false, Dia(2025, 1, 20)},
        {"fibrav3", ImportaRetornoCobrancaFibraV3, "ABC123456789XYZ45678", "ABCD123456789", 5, true, Dia(2025, 1, 25)},
        {"fibrav4", ImportaRetornoCobrancaFibraV4, "ABC123456789XYZ45678", "12345678ABC", 5, true, Dia(2025, 1, 25)},
    };
    return l;
}

// One detail line with the fields of all three readers: the identification is 18-29 in
// the Fibra reader and 18-37 in the versions; the motives are at 302 (Fibra) and 378
// (versions), the credit dates at 296 and 386.
LinhaTeste Detalhe(const char* ocorrencia, const char* data, const char* motivoFibra, const char* motivoVersao)
{
    // The 25 characters at 38 carry two keys: the first ten, 0000000042, are account 42 and the
    // other fifteen are title 12345. Amounts are in cents and dates are DDMMYY. The amounts at 176
    // and 189 and the credit dates at 296 and 386 differ, so a value taken from the wrong column
    // cannot pass.
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("ABC123456789"))
        .Em(30, QStringLiteral("XYZ45678"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("12345678ABCD"))
        .Em(75, QStringLiteral("123456789"))
        .Em(108, QStringLiteral("5"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QString::fromLatin1(data))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000250"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("200125"))
        .Em(302, QString::fromLatin1(motivoFibra))
        .Em(378, QString::fromLatin1(motivoVersao))
        .Em(386, QStringLiteral("250125"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// For expected texts with accents, which are UTF-8 in this source; fromLatin1 would turn each
// accented letter into two characters. The fields of the lines are plain ASCII, so fromLatin1 is
// enough for them.
QString Texto(const char* t) { return QString::fromUtf8(t); }

using LeitoresFibra = LeitorFamilia;

TEST_F(LeitoresFibra, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    // Five lines must give three rows, as header and trailer are not stored. The last detail
    // carries 2326, two codes with one text, and AA99, whose first text ends in a blank.
    const QStringList arquivo{
        LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(),
        Detalhe("17", "100125", "0204", "0304").Texto(),
        Detalhe("03", "000000", "0204", "0304").Texto(),   // no date: DATA_OPERACAO as the new row has it
        Detalhe("16", "311399", "2326", "AA99").Texto(),   // not a date: the same
        LinhaTeste().Em(1, QStringLiteral("9")).Texto(),
    };
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoComPadroes ctx;
        // Only occurrence 17 settles at bank 224, so the first row must get EXECUTA_MOV_BANCARIO 1
        // and the second, with occurrence 03, must get 0.
        ctx.liquida[{17, 224}] = 1;
        const ResultadoRetorno r = Le(e.rotina, ctx, arquivo);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 3u);

        // The file name is checked once, before any row. Then the title is looked up before the
        // account, because its key 12345 is an argument of the account lookup, and both keys go on
        // to the title data.
        const QStringList primeira = ctx.chamadas.mid(0, 5);
        EXPECT_EQ(primeira, (QStringList{
                                QStringLiteral("NomeArquivoPadraoBanco(224, RETORNO.RET)"),
                                QStringLiteral("LocalizaSequencialTitulo(224, 12345, %1, 0)").arg(e.nossoNumero),
                                QStringLiteral("LocalizaChaveConta(224, 0, %1, 12345, 42, %2)").arg(e.identificacao).arg(e.carteira),
                                QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)"),
                                QStringLiteral("BuscaInstrucaoBancoLiquida(17, 224)"),
                            }));
        // One name check plus four lookups for each of the three details: 1 + 3 x 4 = 13. An extra
        // or missing lookup in the later rows shows up here.
        EXPECT_EQ(ctx.chamadas.size(), 13);

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        EXPECT_EQ(g.value("IDENTIFICACAO_EMPRESA").toString(), QString::fromLatin1(e.identificacao));
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
        if (e.carteira) {
            EXPECT_EQ(g.value("CARTEIRA_BANCO").toDouble(), e.carteira);
        } else {
            EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        }
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 17);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.copiaOperacao ? Dia(2025, 1, 10) : Dia(2000, 1, 1));
        // 0000000000150 is 150 cents. Adding the 250 cents at 189 would give 4.00.
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.50);   // 189 is not read
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), e.credito);
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
        EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);

        // Row 1 has the date 000000 and row 2 has 311399, whose month 13 does not exist. Neither
        // may overwrite DATA_OPERACAO with a null, not even in the readers that copy the movement
        // date.
        for (size_t i : {1u, 2u}) {
            EXPECT_TRUE(ctx.gravadas[i].value("DATA_MOVIMENTO").isNull()) << i;
            EXPECT_EQ(ctx.gravadas[i].value("DATA_OPERACAO").toDateTime(), Dia(2000, 1, 1)) << i;
        }

        const bool fibra = e.carteira == 0;
        // One entry per row. The versions have no texts for occurrence 17, hence the empty first
        // entry. In the last row the repeated text is kept twice, and the blank before the comma
        // belongs to the text of AA.
        const QStringList motivos = {
            fibra ? Texto("AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO, SIGLA DO ESTADO INVÁLIDA") : QString(),
            fibra ? Texto("CÓDIGO OCORRÊNCIA INVÁLIDA")
                  : Texto("CEP inválido – Não temos cobrador – Cobrador não Localizado, Sigla do Estado inválida"),
            fibra ? Texto("INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO, INSTRUÇÃO NÃO ACEITA POR "
                          "TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO")
                  : Texto("Serviço de cobrança inválido , Ocorrência desconhecida na remessa"),
        };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ctx.gravadas[i].value("MOTIVO_REJEICAO").toString(), motivos[i]) << i;
    }
}

TEST_F(LeitoresFibra, ItensDoLayoutEMensagens)
{
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        // The bank name and the layout message are passed separately because the message says only
        // "Fibra", without the "Banco" of the name.
        ConfereItensEMensagens(e.rotina, {Detalhe("17", "100125", "0204", "0304").Texto()}, QStringLiteral("Banco Fibra"),
                               QStringLiteral("Layout \"CNAB240\" não disponível para o Fibra."));
    }
}

TEST_F(LeitoresFibra, MotivosSoSeparamTextos)
{
    // The other motive field is passed empty, so the text can only come from the column under
    // test.
    const auto fibra = [](const char* ocorrencia, const char* campo, const char* esperado) {
        return CasoMotivo{Detalhe(ocorrencia, "100125", campo, "").Texto(), Texto(esperado)};
    };
    // Codes without a text leave no separator behind: 9902 and 0299 both give the text of 02
    // alone. The leading blank in " 0204" must not shift the pairs, or they would be read as " 0",
    // "20" and "4".
    ConfereMotivos(ImportaRetornoCobrancaFibra,
                   {
                       fibra("17", "0204", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO, SIGLA DO ESTADO INVÁLIDA"),
                       fibra("02", "0204", ""),
                       fibra("17", "9902", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"),
                       fibra("17", "0299", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"),
                       fibra("17", " 0204", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO, SIGLA DO ESTADO INVÁLIDA"),
                       fibra("15", "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"),
                       fibra("03", "4", ""),
                   });

    const auto versao = [](const char* ocorrencia, const char* campo, const char* esperado) {
        return CasoMotivo{Detalhe(ocorrencia, "100125", "", campo).Texto(), Texto(esperado)};
    };
    // One list serves both versions, so their motives must stay equal. It covers codes with
    // letters, three codes in one field, and a final blank that has to survive.
    const std::vector<CasoMotivo> casos = {
        versao("03", "0304", "CEP inválido – Não temos cobrador – Cobrador não Localizado, Sigla do Estado inválida"),
        versao("03", "9904", "Sigla do Estado inválida"),
        versao("03", "AB", "Serviço de \"0\" ou \"5\" e banco cobrador <> zeros"),
        versao("15", "050608", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO, SOLICITAÇÃO DE BAIXA PARA "
                               "TÍTULO NÃO REGISTRADO NO SISTEMA, SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"),
        versao("16", "DO", "Título em Prejuízo "),
        versao("17", "0304", ""),
    };
    ConfereMotivos(ImportaRetornoCobrancaFibraV3, casos);
    ConfereMotivos(ImportaRetornoCobrancaFibraV4, casos);
}

TEST(TabelasFibra, LinhasETextos)
{
    // The whole map is compared, so a text under an occurrence that is not listed fails as surely
    // as a wrong count. Here 17 has texts; in the versions' table below it has none.
    EXPECT_EQ(ContaMotivosPorOcorrencia(MotivosFibra(), 2, Ocorrencias0a99()),
              (std::map<int, int>{{3, 77}, {15, 6}, {16, 23}, {17, 19}}));
    const auto fibra = [](int oc, const char* c) { return MotivosFibra().Texto(oc, QString::fromLatin1(c)); };
    EXPECT_EQ(fibra(3, "01"), Texto("CARTEIRA INVÁLIDA"));
    // The double blanks here and in codes 60 and 09 are part of the texts, which are compared
    // character by character.
    EXPECT_EQ(fibra(3, "58"), Texto("ACEITE INVALIDO PARA ESPECIE  DOCUMENTO"));
    EXPECT_EQ(fibra(3, "60"), Texto("MOEDA  INVALIDA"));
    EXPECT_EQ(fibra(3, "87"), Texto("PEDIDO DE PROTESTO INVÁLIDO"));
    EXPECT_EQ(fibra(16, "09"), Texto("CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO"));
    EXPECT_EQ(fibra(16, "29"), Texto("VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU "
                                     "VALOR DO ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"));
    // Two codes share one text. This line only ties them together; the wording is checked by the
    // third row of the reader test.
    EXPECT_EQ(fibra(16, "26"), fibra(16, "23"));
    EXPECT_EQ(fibra(17, "81"), Texto("ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"));

    EXPECT_EQ(ContaMotivosPorOcorrencia(MotivosFibraV3(), 2, Ocorrencias0a99()), (std::map<int, int>{{3, 77}, {15, 3}, {16, 34}}));
    const auto versao = [](int oc, const char* c) { return MotivosFibraV3().Texto(oc, QString::fromLatin1(c)); };
    EXPECT_EQ(versao(3, "06"), Texto("Código do Banco inválido "));
    EXPECT_EQ(versao(3, "57"), Texto("Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto "
                                     "ou prazo para protesto inválido. "));
    EXPECT_EQ(versao(3, "EB"), Texto("HSBC não aceita endereço de sacado com mais de 38 caracteres "));
    EXPECT_EQ(versao(3, "G1"), Texto("Endereço do sacador incompleto ( lei 12.039) "));
    EXPECT_EQ(versao(3, "G4"), Texto("Valor do título não permitido "));
    // The same sentence as code 57 under occurrence 3, but without the final blank, so the two
    // entries cannot be merged.
    EXPECT_EQ(versao(16, "57"), Texto("Remessa contendo duas instruções incompatíveis – não protestar e dias de "
                                      "protesto ou prazo para protesto inválido."));
    EXPECT_EQ(versao(16, "99"), Texto("Ocorrência desconhecida na remessa"));
}

} // namespace
