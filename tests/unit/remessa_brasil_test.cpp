// The Banco do Brasil CBR641 writers (template, 7POS, FIDCS Exodus): their refusals of
// agreements, the protest rules and the fields the golden rows do not reach; their golden
// files and refusals of layout items are rows of the writer table
// (remessa_escritores_test.cpp).
#include "layouts/remessa/brasil_cbr641.h"

#include "core/erros.h"
#include "host/exports.h"
#include "linhas_brasil.h"
#include "linhas_titulos.h"
#include "remessa_casos.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

// Both texts are compared whole, accents and quotes included, so they are built with fromUtf8. The
// template and 7POS writers share them; the FIDCS writer has its own wording in the table below.
const QString kCnab240 = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco do Brasil.");
const QString kOutros = QString::fromUtf8("Layout não disponível para o Banco do Brasil.");

// Lets the refusal tests run the same checks over the three writers: a row's name labels the
// failure trace and its routine is what gets executed. The list is built on the first call and
// handed out by const reference afterwards.
const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_brasil", GeraRemessaCobrancaBrasil, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_brasil_cbr641_7pos", GeraRemessaCobrancaBrasil_CBR641_7POS, kCnab240, kOutros,
         {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_fidcs_exodus", GeraRemessaCobrancaFIDCSEXODUS,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco do Brasil utilizando a Factoring FIDCS EXODUS."),
         QString::fromUtf8("Layout não disponível para o Banco do Brasil com a utilização da Factoring FIDCS EXODUS."),
         {0, 2, 3, -1}},
    };
    return e;
}

// Gives a test its own temporary folder and a file counter. GoogleTest builds a new fixture for
// each test, so neither carries over to the next one.
class RemessaBrasil : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no writer is started with a
    // path in a folder that was not created.
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // Returns a fresh context filled by LinhasBrasil. The counter goes up before the name is made,
    // so successive calls within a test get BB1.REM, BB2.REM and so on, and no case finds the file
    // left by an earlier one.
    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(QStringLiteral("BB%1.REM").arg(++arquivos)));
        c->itemLayout = item;
        LinhasBrasil(*c);
        return c;
    }

    // Takes the row before the column, while AlteraColuna wants the row last. Rows count from 1.
    static void Altera(ContextoMemoria& c, int linha, const char* coluna, const QVariant& valor)
    {
        AlteraColuna(c, coluna, valor, linha);
    }

    QTemporaryDir pasta;
    int arquivos = 0;
};

// The agreement is checked after the layout item, by its length as stored; an empty
// remittance has an empty agreement.
TEST_F(RemessaBrasil, RecusaConveniosQueNaoTemSeteDigitos)
{
    const QString seis = QString::fromUtf8("Layout \"CNAB400\" não disponível para convênios de 6 dígitos do Banco do Brasil.");
    // The length is passed by hand rather than measured, so each case states the count it expects
    // in the message.
    const auto outro = [](int n, const char* convenio) {
        return QString::fromUtf8("Layout \"CNAB400\" para convênios de %1 dígitos não disponível para o Banco do Brasil.\r"
                                 "Convênio informado: %2")
            .arg(n)
            .arg(QString::fromUtf8(convenio));
    };
    // Blanks count towards the length: " 123456 " has six digits but is refused as 8, with its
    // blanks repeated in the message, and does not get the six-digit text.
    const std::vector<std::pair<const char*, QString>> casos = {
        {"123456", seis},
        {"12345678", outro(8, "12345678")},
        {"", outro(0, "")},
        {" 123456 ", outro(8, " 123456 ")},
    };
    for (const EscritorRemessa& e : Escritores()) {
        for (const auto& [convenio, mensagem] : casos) {
            SCOPED_TRACE(std::string(e.nome) + " [" + convenio + "]");
            auto c = Contexto();
            // The three rows get the same agreement, so the result does not depend on which row
            // the writer reads it from.
            for (int linha = 1; linha <= 3; ++linha)
                Altera(*c, linha, "CODIGO_EMPRESA_BANCO", QString::fromLatin1(convenio));
            // The earlier file has to be in place before the writer runs; otherwise there would be
            // nothing to show that a refusal leaves it alone.
            EscreveAnterior(c->nome_arquivo());
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, mensagem));
        }
        SCOPED_TRACE(std::string(e.nome) + " sem linhas");
        ContextoMemoria vazio;
        vazio.DefineNomeArquivo(pasta.filePath("VAZIO.REM"));
        EscreveAnterior(vazio.nome_arquivo());
        // Without rows there is no agreement to check: the remittance has nothing to register.
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, vazio), vazio, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

// Positions 157-158 and 392-393 of a registration by its protest days and INSTRUCAO_1.
TEST_F(RemessaBrasil, InstrucaoEDiasDeProtesto)
{
    struct Caso {
        int dias;
        const char* instrucao1;
        const char* primeira;
        const char* diasModelo;
        const char* diasFidcs;
    };
    // Positions 392-393 carry the days only under instruction 06, also accepted as "6"; under "00"
    // the template leaves blanks and FIDCS writes "00". With 6 days the template pads to "06"
    // while FIDCS writes "6 ". Positions 157-158 follow the days as well: 10 gives "10" under
    // either instruction, while 29 under 06 gives "06".
    const std::vector<Caso> casos = {
        {0, "00", "07", "  ", "00"},  {10, "00", "10", "  ", "00"}, {10, "06", "10", "10", "10"},
        {29, "06", "06", "29", "29"}, {6, "06", "06", "06", "6 "},  {35, "6", "06", "35", "35"},
        {31, "00", "00", "  ", "00"}, {45, "00", "45", "  ", "00"}, {3, "06", "03", "", ""},
    };
    for (const Caso& k : casos) {
        for (bool fidcs : {false, true}) {
            SCOPED_TRACE(std::to_string(k.dias) + " " + k.instrucao1 + (fidcs ? " fidcs" : ""));
            auto c = Contexto();
            Altera(*c, 1, "DIAS_PROTESTO", k.dias);
            Altera(*c, 1, "INSTRUCAO_1", k.instrucao1);
            const ResultadoRemessa r = ExecutaRemessa(fidcs ? GeraRemessaCobrancaFIDCSEXODUS : GeraRemessaCobrancaBrasil, *c);
            const QString esperado = QString::fromLatin1(fidcs ? k.diasFidcs : k.diasModelo);
            // An empty expected value marks a case that must abort, so no record is read for it.
            if (esperado.isEmpty()) {
                // 3 days under instruction 06: an instruction of its own, yet no protest
                // days the bank takes for 06.
                EXPECT_TRUE(r.abortou);
                continue;
            }
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            // Row 1's registration is record 2 of the file, and the positions count from 1.
            EXPECT_EQ(Trecho(r, 2, 157, 158), QString::fromLatin1(k.primeira));
            EXPECT_EQ(Trecho(r, 2, 392, 393), esperado);
        }
    }
}

TEST_F(RemessaBrasil, RecusaDiasDeProtestoDaInstrucao06)
{
    // The title number keeps its trailing blanks in the message, so the padding here must match
    // exactly.
    const QString mensagem = QString::fromUtf8(
        "Dias de Protesto Inválido para a Instrução 01 - Registro de titulos\r"
        "Título: NF123-1   \rDias Protesto informado: 31\rDias Protesto Permitido: 0,3,4,5,6 a 30,35,40 e 45");
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        auto c = Contexto();
        // Only the days change, so the refusal relies on the INSTRUCAO_1 that LinhasBrasil
        // supplies: the table above has 31 days accepted under "00".
        Altera(*c, 1, "DIAS_PROTESTO", 31);
        EscreveAnterior(c->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, mensagem));
    }
}

TEST_F(RemessaBrasil, CarteiraETipoDeCobranca)
{
    struct Caso {
        const char* carteira;
        double tipo;
        const char* sd;
        const char* cobranca;
        const char* carteira2;
    };
    // The wallet and the collection type decide together: type 3 gives "08VDR" with wallet 17 but
    // blanks with 51, which is also the one row expecting "SD ". The wallet is written as two
    // digits, so " 31" becomes "31" and "7" becomes "07".
    const std::vector<Caso> casos = {
        {" 31", 0, "AI ", "     ", "31"}, {"51", 3, "SD ", "     ", "51"}, {"17", 3, "AI ", "08VDR", "17"},
        {"11", 4, "AI ", "     ", "11"}, {"17", 2, "AI ", "04DSC", "17"}, {"7", 1, "AI ", "     ", "07"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string("[") + k.carteira + "] " + std::to_string(k.tipo));
        auto c = Contexto();
        Altera(*c, 2, "CARTEIRA_IMPRESSAO", k.carteira);
        Altera(*c, 2, "TIPO_COBRANCA", k.tipo);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBrasil, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        // Row 2's registration is record 4, because row 1 takes up records 2 and 3.
        EXPECT_EQ(Trecho(r, 4, 89, 91), QString::fromLatin1(k.sd));
        EXPECT_EQ(Trecho(r, 4, 102, 106), QString::fromLatin1(k.cobranca));
        EXPECT_EQ(Trecho(r, 4, 107, 108), QString::fromLatin1(k.carteira2));
    }

    // A wallet that is not a whole number only matters to collection types 2, 3 and 4:
    // there it is refused, naming the title and both fields it goes into.
    auto c = Contexto();
    // One bad wallet yields two entries in a single message, since the writer gathers the problems
    // instead of stopping at the first.
    Altera(*c, 2, "CARTEIRA_IMPRESSAO", "1A");
    Altera(*c, 2, "TIPO_COBRANCA", 3.0);
    EscreveAnterior(c->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaBrasil, *c), *c,
        QString::fromUtf8("A remessa tem 2 valores que o banco recusaria; o arquivo não foi gerado:\n"
                          "- O campo TIPO_COBRANCA (posições 102 a 106) do título 123456789012 não pôde ser lido ('1A' não "
                          "é um valor inteiro válido).\n"
                          "- O campo CARTEIRA_IMPRESSAO (posições 107 a 108) do título 123456789012 contém \"1A\", que não "
                          "é um número.")));
}

// Two write-offs: four lines, no fine record.
TEST_F(RemessaBrasil, BaixasSemRegistroDeMulta)
{
    auto c = Contexto();
    Altera(*c, 1, "CODIGO_INSTRUCAO_COBRANCA", "02");
    Altera(*c, 3, "CODIGO_INSTRUCAO_COBRANCA", "02");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBrasil, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = Registros(r.arquivo);
    ASSERT_EQ(l.size(), 5);
    // The three registrations follow one another, numbered 2 to 4 at the end of the record.
    // Offsets in mid count from 0, so 394, 156 and 391 are positions 395, 157 and 392.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(l[i].left(1), "7");
        EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        EXPECT_EQ(l[i].mid(156, 2), "00");
        EXPECT_EQ(l[i].mid(391, 2), "  ");
    }
    // The last record continues the same numbering, so an extra fine record would shift it as well
    // as the list size.
    EXPECT_EQ(l[4].mid(394, 6), "000005");
}

} // namespace
