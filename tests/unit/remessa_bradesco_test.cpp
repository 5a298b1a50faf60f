// The Bradesco family of remittance writers: the golden files where the rows' layout and
// the layout item differ, and what every writer of the skeleton must hold (no partial
// file, no record of the wrong length, Windows-1252 with CR LF). Each writer's own golden
// files, refusals and empty remittance are rows of the writer table
// (remessa_escritores_test.cpp).
#include "layouts/remessa/bradesco.h"

#include "core/formato.h"
#include "linhas_bradesco.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

QString Msg240(const char* para) { return QString::fromUtf8("Layout \"CNAB240\" não disponível para %1.").arg(para); }
QString MsgOutros(const char* para) { return QString::fromUtf8("Layout não disponível para %1.").arg(para); }

const QString kCnab240Bradesco = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Bradesco.");
const QString kOutrosBradesco = QString::fromUtf8("Layout não disponível para o Banco Bradesco.");

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"bradesco", GeraRemessaCobrancaBradesco, kCnab240Bradesco, kOutrosBradesco, {0, 3, -1}},
        {"athena", GeraRemessaCobrancaAthena, Msg240("o Banco Athena"), MsgOutros("o Banco Athena"), {0, 3, -1}},
        {"sulinvest", GeraRemessaCobrancaSulInvest, kCnab240Bradesco, kOutrosBradesco, {0, 2, 3, -1}},
        {"vale_cred", GeraRemessaCobrancaValeCred, Msg240("a factoring Vale Cred"), MsgOutros("a Factoring Vale Cred"),
         {0, 2, 3, -1}},
        {"bradesco_factoring", GeraRemessaCobrancaBradescoFactoring, kCnab240Bradesco, kOutrosBradesco, {0, 2, 3, -1}},
        {"bradesco_sacador", GeraRemessaCobrancaBradescoSacador, kCnab240Bradesco, kOutrosBradesco, {0, 3, -1}},
        {"bradesco_registro7", GeraRemessaCobrancaBradescoSacadorRegistro7, kCnab240Bradesco, kOutrosBradesco, {0, 3, -1}},
        {"qi_quata", GeraRemessaCobrancaQIQuata, Msg240("o Banco QI SCD"), MsgOutros("o Banco QI SCD"), {0, 3, -1}},
        {"qi_quata_v2", GeraRemessaCobrancaQIQuataV2, Msg240("o Banco QI SCD"), MsgOutros("o Banco QI SCD"), {0, 3, -1}},
        {"uy3", GeraRemessaCobrancaUY3, Msg240("o Banco UY3"), MsgOutros("o Banco UY3"), {0, 3, -1}},
        {"finaxis", GeraRemessaCobrancaFinaxis, Msg240("o Banco Finaxis"), MsgOutros("o Banco Finaxis"), {0, 3, -1}},
        {"bradesco_generica", GeraRemessaCobrancaBradescoGenerica, Msg240("o BANCO EXEMPLO"), MsgOutros("o BANCO EXEMPLO"),
         {0, 3, -1}},
        {"bmp", GeraRemessaCobrancaBMP, Msg240("o Banco BMP Money Plus"), MsgOutros("o Banco BMP Money Plus"), {0, 3, -1}},
        {"bocom_bbm", GeraRemessaCobrancaBocomBBM, Msg240("o Banco Bocom BBM"), MsgOutros("o Banco Bocom BBM"), {0, 3, -1}},
        {"bocom_bradesco", GeraRemessaCobrancaBocomCorrespBradesco, Msg240("o Banco Bocom BBM"),
         MsgOutros("o Banco Bocom BBM"), {0, 3, -1}},
        {"sifra_bradesco", GeraRemessaCobrancaSifraBradesco, kCnab240Bradesco, kOutrosBradesco, {0, 3, -1}},
        {"ouribank", GeraRemessaCobrancaOuribank, Msg240("o Banco Ouribank"), MsgOutros("o Banco OuriBank"), {0, 3, -1}},
        {"sifra_opiniao", GeraRemessaCobrancaSifraOpiniao, Msg240("o Banco Sifra - Opiniao"), kOutrosBradesco,
         {0, 2, 3, -1}},
    };
    return e;
}

const EscritorRemessa& PorNome(const char* nome) { return kt::teste::PorNome(Escritores(), nome); }

class RemessaBradesco : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // A context with the family's rows, writing into the test's folder.
    std::unique_ptr<ContextoMemoria> Contexto(int item, int layoutRemessa, const QString& arquivo = "CB150101.REM")
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(arquivo));
        c->itemLayout = item;
        LinhasBradesco(*c, layoutRemessa);
        CadastraAvalista(*c);
        return c;
    }

    // Row n (1-based) with one column changed.
    static void AlteraLinha(ContextoMemoria& c, int n, const char* coluna, const QVariant& valor)
    {
        c.linhas.SetRecNo(n);
        c.linhas.Edit();
        c.linhas.FieldByName(coluna).SetValue(valor);
        c.linhas.Post();
        c.linhas.First();
    }
    static void AlteraPrimeira(ContextoMemoria& c, const char* coluna, const QVariant& valor)
    {
        AlteraLinha(c, 1, coluna, valor);
    }

    // One field of one record of the file written.
    static QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
    {
        return QString::fromLatin1(Registros(r.arquivo).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
    }

    QTemporaryDir pasta;
};

struct Golden {
    const char* escritor;
    int item;
    int layoutRemessa;
    const char* fixture;
};

// The golden files over rows of the other layout than the item's.
TEST_F(RemessaBradesco, ArquivosIguaisAosEsperados)
{
    const std::vector<Golden> casos = {
        // The key follows the row's LAYOUT_REMESSA, not the radio item.
        {"bradesco", 1, 2, "remessa/bradesco_444.txt"},
        {"bradesco", 2, 1, "remessa/bradesco_400.txt"},
        // Writers that accept only item 1 never append the key, whatever the rows say.
        {"bradesco_factoring", 1, 2, "remessa/bradesco_factoring_400.txt"},
        {"sulinvest", 1, 2, "remessa/sulinvest_400.txt"},
        {"vale_cred", 1, 2, "remessa/vale_cred_400.txt"},
        {"sifra_opiniao", 1, 2, "remessa/sifra_opiniao_400.txt"},
    };
    for (const Golden& g : casos) {
        SCOPED_TRACE(std::string(g.escritor) + " item " + std::to_string(g.item) + " " + g.fixture);
        auto c = Contexto(g.item, g.layoutRemessa);
        ConfereComEsperado(PorNome(g.escritor).rotina, *c, c->linhas, g.fixture);
    }
}

// Values that would make a record longer than its layout, or split it, stop the file.
TEST_F(RemessaBradesco, NenhumRegistroDeTamanhoErrado)
{
    struct Caso {
        const char* coluna;
        QString valor;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"CHAVE_ACESSO_NFE", "352501123456780001955500100000012310000012345",
         QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 401 a 444) do título nf123-1 tem 45 caracteres, mais que "
                           "as 44 posições do layout. O arquivo não foi gerado.")},
        {"CEP_CLIENTE", "0131\t100",
         QString::fromUtf8("O campo CEP_CLIENTE (posições 327 a 334) do título nf123-1 contém um caractere de "
                           "controle. O arquivo não foi gerado.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        auto m = Contexto(2, 2);
        AlteraPrimeira(*m, c.coluna, c.valor);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradesco, *m);
        EXPECT_TRUE(r.abortou);
        EXPECT_FALSE(r.existe);
        ASSERT_EQ(m->mensagens.size(), 1u);
        EXPECT_EQ(m->mensagens[0].first, c.mensagem);
    }
}

// The first row's agency, account and check digit make the company identification of every
// detail (21-37): one that its positions cannot hold, or a letter in the account, stops the
// file naming the column, its positions and the title, in every writer that writes it.
TEST_F(RemessaBradesco, IdentificacaoQueNaoCabe)
{
    const auto recusa = [](const char* coluna, int inicio, int fim, const char* problema) {
        return QString::fromUtf8("O campo %1 (posições %2 a %3) do título nf123-1 %4. O arquivo não foi gerado.")
            .arg(QString::fromLatin1(coluna))
            .arg(inicio)
            .arg(fim)
            .arg(QString::fromUtf8(problema));
    };
    struct Caso {
        const char* coluna;
        QString valor;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"PREFIXO_AGENCIA", "123456", recusa("PREFIXO_AGENCIA", 25, 29, "tem 6 caracteres, mais que as 5 posições do layout")},
        {"CONTA_CORRENTE", "12345678", recusa("CONTA_CORRENTE", 30, 36, "tem 8 caracteres, mais que as 7 posições do layout")},
        {"CONTA_CORRENTE", "12A45", recusa("CONTA_CORRENTE", 30, 36, "contém \"12A45\", que não é um número")},
        {"DIGITO_CONTA_CORRENTE", "12",
         recusa("DIGITO_CONTA_CORRENTE", 37, 37, "tem 2 caracteres, mais que a 1 posição do layout")},
    };
    for (const char* escritor : {"bradesco", "bradesco_registro7", "bocom_bbm", "qi_quata", "uy3", "finaxis", "bmp"}) {
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(escritor) + " " + k.coluna + " = " + k.valor.toStdString());
            auto m = Contexto(1, 1);
            AlteraPrimeira(*m, k.coluna, k.valor);
            const ResultadoRemessa r = ExecutaRemessa(PorNome(escritor).rotina, *m);
            EXPECT_TRUE(r.abortou) << r.erro.toStdString();
            EXPECT_FALSE(r.existe);
            ASSERT_EQ(m->mensagens.size(), 1u);
            EXPECT_EQ(m->mensagens[0].first, k.mensagem);
        }
    }
    // A check digit may be a letter.
    auto m = Contexto(1, 1);
    AlteraPrimeira(*m, "DIGITO_CONTA_CORRENTE", "P");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradesco, *m);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(QString::fromLatin1(Registros(r.arquivo).value(1)).mid(20, 17), "0009" "01234" "0056789" "P");
}

// A title without a fine writes none; a text that is not a number stops the file with a
// message naming the title and the field that read it, and an existing file survives it.
TEST_F(RemessaBradesco, MultaVaziaEConversao)
{
    struct Caso {
        const char* coluna;
        QVariant valor;
        QString recusa;   // empty: written
    };
    const std::vector<Caso> casos = {
        {"PORCENTAGEM_MULTA_CHAR", "  ", {}},
        {"PORCENTAGEM_MULTA_CHAR", QVariant(), {}},
        {"PORCENTAGEM_MULTA_CHAR", "2,x",
         QString::fromUtf8("O campo PORCENTAGEM_MULTA_CHAR (posições 66 a 70) do título nf123-1 não pôde ser lido ('2,x' não "
                           "é um valor de ponto flutuante válido). O arquivo não foi gerado.")},
        // The abatement moves into the discount (POSSUE 0, TIPO_COBRANCA 2): read as numbers.
        {"VALOR_DESCONTO", "",
         QString::fromUtf8("O campo VALOR_DESCONTO (posições 180 a 192) do título nf123-1 não pôde ser lido ('' não é um valor "
                           "de ponto flutuante válido). O arquivo não foi gerado.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + "=" + c.valor.toString().toStdString());
        auto m = Contexto(1, 1);
        EscreveAnterior(m->nome_arquivo());
        AlteraPrimeira(*m, c.coluna, c.valor);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradesco, *m);
        if (c.recusa.isEmpty()) {
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            EXPECT_EQ(Trecho(r, 2, 66, 70), "00000");
        } else {
            EXPECT_TRUE(RecusouSemTocarNoArquivo(r, *m, c.recusa));
        }
    }
}

// Field rules the golden rows do not reach, one column of the first row changed at a time.
// Discount and abatement above the title value would register it for the digits of the
// difference without its sign: the file stops, naming the title.
TEST_F(RemessaBradesco, ValeCredRecusaValorLiquidoNegativo)
{
    auto m = Contexto(1, 1);
    AlteraPrimeira(*m, "VALOR", "0000000000100");
    AlteraPrimeira(*m, "VALOR_DESCONTO", "0000000000150");
    AlteraPrimeira(*m, "VALOR_ABATIMENTO", "0000000000050");
    EscreveAnterior(m->nome_arquivo());
    const QString motivo = QString::fromUtf8(" (Bradesco: motivo 30/29 \"Valor do desconto maior/igual ao valor do Título\")");
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaValeCred, *m), *m,
        QString::fromUtf8("O campo VALOR (posições 127 a 139) do título nf123-1 ficaria negativo: o desconto e o abatimento "
                          "não são menores que o valor do título") +
            motivo + QString::fromUtf8(". O arquivo não foi gerado.")));
    // Equal to the value, the title would go for zero, which the bank refuses as well.
    auto z = Contexto(1, 1);
    EscreveAnterior(z->nome_arquivo());
    AlteraPrimeira(*z, "VALOR", "0000000000200");
    AlteraPrimeira(*z, "VALOR_DESCONTO", "0000000000150");
    AlteraPrimeira(*z, "VALOR_ABATIMENTO", "0000000000050");
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaValeCred, *z), *z,
        QString::fromUtf8("O campo VALOR (posições 127 a 139) do título nf123-1 ficaria zerado: o desconto e o abatimento "
                          "não são menores que o valor do título") +
            motivo + QString::fromUtf8(". O arquivo não foi gerado.")));
}

TEST_F(RemessaBradesco, CamposDoDetalhe)
{
    struct Caso {
        const char* escritor;
        std::vector<std::pair<const char*, QVariant>> valores;
        int inicio, fim;
        QString esperado;   // empty: refused, a value the field reads as a number is none
    };
    const std::vector<Caso> casos = {
        {"bradesco", {{"ESPECIE_BOLETO", "dm"}}, 148, 149, "99"},
        {"bradesco", {{"ESPECIE_BOLETO", "DM "}}, 148, 149, "99"},
        {"bradesco", {{"NOSSO_NUMERO", " . "}}, 71, 82, "000000000000"},
        {"bradesco", {{"NOSSO_NUMERO", QVariant()}}, 71, 82, "000000000000"},
        {"bradesco", {{"NOSSO_NUMERO", "123456789012"}}, 71, 82, "123456789012"},
        {"bradesco", {{"NOSSO_NUMERO", " 12p\t"}}, 71, 82, "12P" + QString(9, u' ')},
        {"bradesco", {{"PORCENTAGEM_MULTA_CHAR", " 250 "}}, 66, 70, "20250"},
        {"bradesco", {{"PORCENTAGEM_MULTA_CHAR", "0000"}}, 66, 70, "00000"},
        {"bradesco", {{"SACADOR_AVALISTA", ""}}, 335, 394, QString(60, u' ')},
        {"bradesco", {{"IMPRIME_BOLETO", 3}}, 93, 93, "1"},
        {"bradesco", {{"ACEITE_COBRANCA", " S"}}, 150, 150, "N"},
        {"bradesco", {{"TIPO_COBRANCA", 1.0}}, 180, 218, "0000000001500" + QString(13, u'0') + "0000000000300"},
        // Not moved, an empty discount is sent as it is; read as a number, it stops the file.
        {"bradesco", {{"TIPO_COBRANCA", 1.0}, {"VALOR_DESCONTO", ""}}, 180, 192, QString(13, u'0')},
        {"sulinvest", {{"TIPO_COBRANCA", 1.0}, {"VALOR_DESCONTO", ""}}, 180, 192, ""},
        {"bradesco_factoring", {{"TIPO_COBRANCA", 1.0}, {"VALOR_DESCONTO", ""}}, 180, 192, ""},
        {"athena", {{"NOSSO_NUMERO", "12345"}, {"NOSSO_NUMERO_BRADESCO", ""}}, 71, 82, "000000000000"},
        // Net of discount (15,00) and abatement (3,00).
        {"vale_cred", {{"VALOR", "0000000002000"}}, 127, 139, "0000000000200"},
        {"vale_cred", {{"DATA_DESCONTO", "200225"}}, 174, 179, "000000"},
        {"vale_cred", {{"POSSUE_APENAS_INST_ABATIMENTO", 1.0}}, 127, 139, "0000000123456"},
        {"vale_cred", {{"POSSUE_APENAS_INST_ABATIMENTO", 1.0}}, 174, 192, "2002250000000001500"},
        {"sulinvest", {{"ENDERECO_CLIENTE", "Rua muito comprida com mais de quarenta caracteres 99"}}, 275, 314,
         "RUA MUITO COMPRIDA COM MAIS DE QUARENTA "},
        {"bradesco_registro7", {{"IMPRIME_SACADOR_AVALISTA", QVariant()}}, 335, 349, "011222333000181"},
        {"bradesco_registro7", {{"NOSSO_NUMERO", " 9p\t"}}, 71, 82, "9P" + QString(10, u' ')},
        {"bocom_bbm", {{"NOSSO_NUMERO", "\t9p "}}, 71, 82, "00000000009P"},
        {"bocom_bbm", {{"NOSSO_NUMERO", " 0"}}, 71, 82, "000000000000"},
        {"bocom_bbm", {{"NOSSO_NUMERO", "123456789012 "}}, 71, 82, "123456789012"},
        {"bradesco_generica", {{"ESPECIE_BOLETO", "RC"}}, 148, 149, "99"},
        {"bmp", {{"ESPECIE_BOLETO", "DS"}}, 148, 149, "04"},
        {"bmp", {{"ESPECIE_BOLETO", ""}}, 148, 149, "99"},
        {"bmp", {{"NOSSO_NUMERO", "123"}}, 71, 82, "000000000123"},
        {"bmp", {{"NOSSO_NUMERO", " 9p "}}, 71, 82, "00000000009P"},
        {"bmp", {{"IMPRIME_BOLETO", QVariant()}, {"ACEITE_COBRANCA", "S"}}, 93, 150,
         "2N" + QString(11, u' ') + "0  01NF123-1   2802250000000123456" + QString(8, u'0') + "02N"},
        {"bocom_bbm", {{"PORCENTAGEM_MULTA", 2.0}, {"VALOR_MULTA", 10.0}}, 66, 70, "20200"},
        {"bocom_bbm", {{"PORCENTAGEM_MULTA", 2.0}, {"VALOR_MULTA", 0.0}}, 66, 70, "00000"},
        {"bocom_bbm", {{"ESPECIE_BOLETO", "DS"}}, 148, 149, "12"},
        {"bocom_bbm", {{"ESPECIE_BOLETO", "dm"}}, 148, 149, "99"},
        {"bocom_bbm", {{"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("Rua São Paulo")}}, 235, 274,
         "RUA SaO PAULO" + QString(27, u' ')},
        {"sifra_bradesco", {{"NOTA_SAIDA", 123456789012LL}}, 95, 104, "1234567890"},
        {"sifra_bradesco", {{"ENDERECO_CLIENTE", "Rua Um 10"}, {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"}},
         275, 314, "RUA UM 10 CAMPINAS SP" + QString(19, u' ')},
        {"ouribank", {{"SACADOR_AVALISTA", QString(50, u'n')}}, 335, 394,
         "11222333000181 " + QString(45, u'N')},
        {"sifra_opiniao", {{"TIPO_COBRANCA", 1.0}, {"VALOR_DESCONTO", "150"}, {"VALOR_ABATIMENTO", "50"}}, 180, 218,
         "0000000000200" + QString(26, u'0')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.escritor) + " " + std::to_string(c.inicio));
        auto m = Contexto(1, 1);
        for (const auto& [coluna, valor] : c.valores)
            AlteraPrimeira(*m, coluna, valor);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(c.escritor).rotina, *m);
        if (c.esperado.isEmpty()) {
            // Refused, naming the title and the field that read it, before any file.
            EXPECT_TRUE(r.abortou) << r.erro.toStdString();
            ASSERT_EQ(m->mensagens.size(), 1u);
            EXPECT_TRUE(m->mensagens[0].first.contains(QString::fromUtf8("do título nf123-1 não pôde ser lido")))
                << m->mensagens[0].first.toStdString();
            continue;
        }
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, 2, c.inicio, c.fim), c.esperado);
    }
    // A percentage that the fine's four positions do not hold is refused, not cut to
    // another fine.
    auto p = Contexto(1, 1);
    AlteraPrimeira(*p, "PORCENTAGEM_MULTA_CHAR", "123456");
    EscreveAnterior(p->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaBradesco, *p), *p,
        QString::fromUtf8("O campo PORCENTAGEM_MULTA_CHAR (posições 66 a 70) do título nf123-1 tem 6 caracteres, mais que as "
                          "4 posições do layout. O arquivo não foi gerado.")));
    // Sifra's address field with the city and the state but no street: the bank has no
    // address to send the boleto to.
    auto m = Contexto(1, 1);
    AlteraPrimeira(*m, "ENDERECO_CLIENTE", "");
    EscreveAnterior(m->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaSifraBradesco, *m), *m,
        QString::fromUtf8("O campo ENDERECO_CLIENTE (posições 275 a 314) do título nf123-1 está vazio, e o banco precisa do "
                          "endereço do pagador (Bradesco: motivo 02/47 \"Endereço do Sacado não informado\"). O arquivo não "
                          "foi gerado.")));
}

// The bytes are Windows-1252: a text kept as it is (UA) keeps its accented letters as
// single bytes, and a character the code page lacks becomes a blank, so the record keeps 400.
TEST_F(RemessaBradesco, BytesWindows1252)
{
    auto c = Contexto(1, 1);
    AlteraPrimeira(*c, "NUMERO_TITULO", QString::fromUtf8("Nº1ção→€"));
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradesco, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> registros = Registros(r.arquivo);
    EXPECT_EQ(registros[1].mid(110, 10), QByteArray("N\xBA" "1\xE7\xE3O \x80  "));
    EXPECT_EQ(registros[1].size(), 401);
    EXPECT_TRUE(registros[1].endsWith('\r'));
}

// The sum of two amounts is written as the general number-to-text conversion writes it.
TEST(RemessaBradescoSoma, ComoFloatToStr)
{
    const std::vector<std::pair<QString, QString>> casos = {
        {"0000000001500", "0000000000300"}, {"0", "0"},         {"-150", "27"},
        {"999999999999998", "1"},           {"1000000000000000", "0"}, {"1,5", "0,25"},
    };
    for (const auto& [a, b] : casos) {
        ContextoMemoria c;
        AdicionaLinha(c.linhas, {{"VALOR_DESCONTO", a}, {"VALOR_ABATIMENTO", b}});
        c.linhas.First();
        kt::layouts::Linha l(c, c.linhas);
        EXPECT_EQ(kt::layouts::bradesco::SomaValores(l, "VALOR_DESCONTO", "VALOR_ABATIMENTO"),
                  kt::FloatToStr(kt::StrToFloat(a) + kt::StrToFloat(b)))
            << a.toStdString() << " + " << b.toStdString();
    }
}

// Record 7: one lookup of the guarantor by the first row's CPF/CNPJ; no address, no
// record 7; the address is written as read, each part in its place.
TEST_F(RemessaBradesco, Registro7)
{
    for (const char* escritor : {"bradesco_registro7", "bocom_bbm"}) {
        SCOPED_TRACE(escritor);
        auto c = Contexto(1, 1);
        ASSERT_TRUE(ExecutaRemessa(PorNome(escritor).rotina, *c).concluiu);
        EXPECT_EQ(c->registro7.aberturas, 1);
        EXPECT_EQ(c->registro7.ParamByName("CNPJ").AsString(), "11222333000181");
        EXPECT_TRUE(c->registro7.Active());

        ContextoMemoria semAvalista;
        semAvalista.DefineNomeArquivo(pasta.filePath("sem.REM"));
        LinhasBradesco(semAvalista, 1);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(escritor).rotina, semAvalista);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> registros = Registros(r.arquivo);
        ASSERT_EQ(registros.size(), 5);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(registros[i].left(1), "1");
            EXPECT_EQ(registros[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        }
        EXPECT_EQ(registros[4].mid(394, 6), "000005");
    }

    // A later row with another wallet still carries the first row's account.
    auto c = Contexto(1, 1);
    AlteraLinha(*c, 3, "CARTEIRA_IMPRESSAO", "12");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradescoSacadorRegistro7, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Trecho(r, 6, 21, 37), "00090123400567895");
    EXPECT_EQ(Trecho(r, 7, 367, 382), "0090123400567895");

    // A postal code of 7 digits is blank-filled in its own place: the record keeps 400.
    ContextoMemoria curto;
    curto.DefineNomeArquivo(pasta.filePath("curto.REM"));
    LinhasBradesco(curto, 1);
    curto.registro7.Cadastra("11222333000181", {{"endereco", QString(45, u'x')}, {"cep", "0123456"},
                                                {"cidade", QString(20, u'y')}, {"uf", "SP"}});
    const ResultadoRemessa rc = ExecutaRemessa(GeraRemessaCobrancaBradescoSacadorRegistro7, curto);
    ASSERT_TRUE(rc.concluiu) << rc.erro.toStdString();
    EXPECT_EQ(Trecho(rc, 3, 47, 76), "0123456 " + QString(20, u'y') + "SP");
    EXPECT_EQ(Registros(rc.arquivo)[2].size(), 401);
}

// The generic layout names the remittance's bank, also when there are no rows; without
// rows it then refuses the remittance.
TEST_F(RemessaBradesco, GenericaSemLinhas)
{
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("g.REM"));
    c.itemLayout = 0;
    EXPECT_TRUE(ExecutaRemessa(GeraRemessaCobrancaBradescoGenerica, c).abortou);
    ASSERT_EQ(c.mensagens.size(), 1u);
    EXPECT_EQ(c.mensagens[0].first, QString::fromUtf8("Layout \"CNAB240\" não disponível para o ."));
    c.mensagens.clear();
    c.itemLayout = 1;
    EscreveAnterior(c.nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(GeraRemessaCobrancaBradescoGenerica, c), c,
                                         kt::layouts::MensagemRemessaSemTitulos()));
}

// A fine of 100 % or more does not fit the Bocom field: the file stops, naming the title.
TEST_F(RemessaBradesco, BocomMultaQueNaoCabe)
{
    auto c = Contexto(1, 1);
    AlteraLinha(*c, 2, "VALOR_MULTA", 50.0);
    AlteraLinha(*c, 2, "PORCENTAGEM_MULTA", 100.0);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBocomBBM, *c);
    EXPECT_TRUE(r.abortou);
    EXPECT_FALSE(r.existe);
    ASSERT_EQ(c->mensagens.size(), 1u);
    EXPECT_EQ(c->mensagens[0].first,
              QString::fromUtf8("O campo PORCENTAGEM_MULTA (posições 67 a 70) do título 123456789012 tem 5 caracteres, mais "
                                "que as 4 posições do layout. O arquivo não foi gerado."));
}

// The invoice record follows only titles with an invoice, and stops the file when the
// key would not fit its 44 positions.
TEST_F(RemessaBradesco, RegistroDaNota)
{
    for (const char* escritor : {"sifra_bradesco", "ouribank"}) {
        SCOPED_TRACE(escritor);
        auto c = Contexto(1, 1, QStringLiteral("%1.REM").arg(escritor));
        AlteraLinha(*c, 3, "CHAVE_ACESSO_NFE", QString(45, u'1'));
        const ResultadoRemessa r = ExecutaRemessa(PorNome(escritor).rotina, *c);
        EXPECT_TRUE(r.abortou);
        EXPECT_FALSE(r.existe);
        ASSERT_EQ(c->mensagens.size(), 1u);
        EXPECT_TRUE(c->mensagens[0].first.startsWith("O campo CHAVE_ACESSO_NFE")) << c->mensagens[0].first.toStdString();
        EXPECT_TRUE(c->mensagens[0].first.contains(QString::fromUtf8("do título dup-3")));

        // A title without an invoice gets none, whatever its key column holds.
        auto d = Contexto(1, 1);
        AlteraLinha(*d, 2, "CHAVE_ACESSO_NFE", "123");
        const ResultadoRemessa semNota = ExecutaRemessa(PorNome(escritor).rotina, *d);
        ASSERT_TRUE(semNota.concluiu) << semNota.erro.toStdString();
        EXPECT_EQ(Registros(semNota.arquivo).size(), 7);
    }
}

TEST_F(RemessaBradesco, ArquivoQueNaoPodeSerCriado)
{
    auto c = Contexto(1, 1, "nao/existe/CB.REM");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBradesco, *c);
    EXPECT_FALSE(r.concluiu);
    EXPECT_TRUE(r.erro.startsWith(QString::fromUtf8("Não foi possível criar o arquivo"))) << r.erro.toStdString();
    c->DefineNomeArquivo(pasta.path());
    EXPECT_FALSE(ExecutaRemessa(GeraRemessaCobrancaBradesco, *c).concluiu);
}

} // namespace
