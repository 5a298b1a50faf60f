// The generic CNAB 240 writer and the Sicoob writer against their hand-built golden files,
// the bank rules of the generic writer position by position, their counters, refusals and
// the company identity and rates of the Sicoob writer.
#include "layouts/remessa/cnab240.h"

#include "linhas_cnab240.h"
#include "remessa_casos.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const QString kRecusa = QString::fromUtf8("Layout não disponível para o Banco informado.");

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"cnab240", GeraRemessaCobrancaCNAB240, kRecusa, kRecusa, {2, 3, -1}},
        {"sicoob", GeraRemessaCobrancaSicoob, kRecusa, kRecusa, {2, 3, -1}},
    };
    return e;
}

class RemessaCnab240 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item, int banco = 756, const QString& arquivo = "CB150101.REM")
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(arquivo));
        c->itemLayout = item;
        LinhasCnab240(*c, banco);
        return c;
    }

    static void Altera(ContextoMemoria& c, const char* coluna, const QVariant& valor)
    {
        c.linhas.First();
        c.linhas.Edit();
        c.linhas.FieldByName(coluna).SetValue(valor);
        c.linhas.Post();
        c.linhas.First();
    }

    static QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
    {
        return QString::fromLatin1(Registros(r.arquivo).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
    }

    QTemporaryDir pasta;
};

TEST_F(RemessaCnab240, ArquivosIguaisAosEsperados)
{
    struct Golden {
        RotinaRemessa rotina;
        int item;
        const char* fixture;
        int banco = 756;
        const char* nomeBanco = nullptr;   // NOME_BANCO_REMESSA of the bank, when not Sicoob's
    };
    const std::vector<Golden> casos = {
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_756.txt"},
        {GeraRemessaCobrancaCNAB240, 1, "remessa/cnab240_756_item1.txt"},
        {GeraRemessaCobrancaSicoob, 0, "remessa/sicoob_240.txt"},
        {GeraRemessaCobrancaSicoob, 1, "remessa/sicoob_400.txt"},
        // Each bank that the generic writer treats apart, and one that it does not.
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_001.txt", 1, "Banco do Brasil S.A."},
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_021.txt", 21, "Banestes S.A."},
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_133.txt", 133, "Cresol Confederação"},
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_237.txt", 237, "Banco Bradesco S.A."},
        {GeraRemessaCobrancaCNAB240, 0, "remessa/cnab240_341.txt", 341, "Banco Itaú S.A."},
    };
    for (const Golden& g : casos) {
        SCOPED_TRACE(g.fixture);
        auto c = Contexto(g.item, g.banco);
        if (g.nomeBanco) {
            for (c->linhas.First(); !c->linhas.Eof(); c->linhas.Next()) {
                c->linhas.Edit();
                c->linhas.FieldByName("NOME_BANCO_REMESSA").SetValue(QString::fromUtf8(g.nomeBanco));
                c->linhas.Post();
            }
            c->linhas.First();
        }
        ConfereComEsperado(g.rotina, *c, c->linhas, g.fixture);
    }
}

// The bank rules of the generic writer, over the rows of the golden file with another bank
// code; every record keeps 240 characters whatever the bank.
TEST_F(RemessaCnab240, RegrasDeCadaBanco)
{
    const QString brancos20(20, u' ');
    struct Caso {
        int banco;
        int item;
        int registro;
        int inicio;
        int fim;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        // Any other bank: its code, the agreement code, no title number of its own.
        {237, 0, 1, 1, 3, "237"},
        {237, 0, 1, 33, 52, "123456789           "},
        {237, 0, 2, 34, 53, "123456789           "},
        {237, 0, 3, 38, 57, brancos20},
        {237, 0, 9, 24, 46, "00000300000000000123456"},
        // Banco do Brasil: the first 17 characters of the bank number in 20; under item 1
        // none; no totals in the batch trailer.
        {1, 0, 1, 1, 3, "001"},
        {1, 0, 3, 38, 57, "1234567             "},
        {1, 1, 3, 38, 57, brancos20},
        {1, 0, 9, 24, 240, QString(217, u' ')},
        // Cresol.
        {133, 0, 3, 38, 57, "00000000000001234567"},
        {133, 0, 3, 118, 141, "128022025000000000000041"},
        {133, 0, 3, 221, 223, "105"},
        {133, 0, 6, 221, 223, "300"},
        {133, 0, 3, 230, 240, "00000000000"},
        {133, 0, 4, 154, 209, "0" + QString(15, u'0') + QString(40, u' ')},
        {133, 0, 9, 24, 115, QString(92, u'0')},
        // Itaú: agency of 4 and account of 5, the document number of 10, the daily
        // interest amount, the name of 30.
        {341, 0, 1, 33, 72, brancos20 + "03069 000000012345 0"},
        {341, 0, 1, 172, 240, QString(54, u' ') + "000" + QString(12, u' ')},
        {341, 0, 2, 12, 13, "00"},
        {341, 0, 2, 54, 73, "03069 000000012345  "},
        {341, 0, 3, 18, 37, "03069 000000012345  "},
        {341, 0, 3, 38, 85, brancos20 + "00000NF123-1        28022025"},
        {341, 0, 3, 118, 142, "0280220250000000000000410"},
        {341, 0, 3, 221, 240, "2050  0000000000000 "},
        {341, 0, 4, 34, 73, "JOSe D AVILA COMeRCIO" + QString(19, u' ')},
        {341, 0, 4, 210, 240, "000" + QString(28, u' ')},
        {341, 0, 9, 24, 115, "000003" "00000000000123456" "000000" "00000000000000000" + QString(46, u'0')},
        // Banestes: no agreement code, agency zeros, "CARNES" or "REMESSA", the wallet "1"
        // after the modality.
        {21, 0, 1, 33, 72, brancos20 + "00000 0000001234560 "},
        {21, 0, 1, 172, 240, "CARNES" + QString(63, u' ')},
        {21, 0, 2, 54, 73, "00000 0000001234560 "},
        {21, 0, 3, 38, 62, "0001234567" + QString(10, u' ') + "03111"},
        {21, 0, 6, 38, 62, "0000000987" + QString(10, u' ') + "01122"},
        {21, 0, 3, 106, 106, "0"},
        {21, 0, 4, 210, 232, "000      0000          "},
        // Sicoob under item 0: the bank number with installment, modality and form.
        {756, 0, 3, 38, 57, "000123456701034     "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("banco " + std::to_string(c.banco) + " item " + std::to_string(c.item) + " registro " +
                     std::to_string(c.registro) + " " + std::to_string(c.inicio));
        auto m = Contexto(c.item, c.banco);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCNAB240, *m);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        for (const QByteArray& registro : Registros(r.arquivo))
            EXPECT_EQ(registro.size(), 241);
        EXPECT_EQ(Trecho(r, c.registro, c.inicio, c.fim), c.esperado);
    }

    // Banestes with another collection type.
    auto m = Contexto(0, 21);
    Altera(*m, "TIPO_COBRANCA", 2);
    EXPECT_EQ(Trecho(ExecutaRemessa(GeraRemessaCobrancaCNAB240, *m), 1, 172, 178), "REMESSA");
}

// One row gives seven records numbered 1 to 3 in the batch; no row, the headers and
// trailers alone. The Sicoob batch trailer counts the segments only.
// What a bank refuses or would misread stops the file before it is written, naming title,
// field and positions: segment P's amount and due date, segment Q's CPF/CNPJ and the
// bank's nosso número, for every bank the generic writer knows; Sicoob's CNAB 400 detail
// likewise.
TEST_F(RemessaCnab240, RecusaOQueOBancoRecusaria)
{
    const CamposRecusados p240{.titulo = QStringLiteral("nf123-1"),
                               .valor = 86,
                               .valorLargura = 15,
                               .vencimento = "DATA_VENCIMENTO_240",
                               .vencimentoInicio = 78,
                               .vencimentoLargura = 8,
                               .inscricaoInicio = 19,
                               .inscricaoLargura = 15,
                               .nosso = "NOSSO_NUMERO",
                               .nossoInicio = 38,
                               .nossoLargura = 10};
    const CamposRecusados sicoob400{.titulo = QStringLiteral("nf123-1"),
                                    .nosso = "NOSSO_NUMERO",
                                    .nossoInicio = 63,
                                    .nossoLargura = 12};
    // Where each bank's segment P takes the nosso número (none for Itaú and the others).
    const auto comNosso = [&](int inicio, int largura, int limite) {
        CamposRecusados c = p240;
        c.nosso = inicio ? "NOSSO_NUMERO" : nullptr;
        c.nossoInicio = inicio;
        c.nossoLargura = largura;
        c.nossoLimite = limite;
        return c;
    };
    struct Forma {
        const char* nome;
        RotinaRemessa rotina;
        int item;
        CamposRecusados campos;
        int banco = 756;
    };
    for (const Forma& f : {Forma{"CNAB 240 de 756", GeraRemessaCobrancaCNAB240, 0, p240},
                           Forma{"CNAB 240 de 1", GeraRemessaCobrancaCNAB240, 0, comNosso(38, 20, 17), 1},
                           Forma{"CNAB 240 de 1 no item 1", GeraRemessaCobrancaCNAB240, 1, comNosso(0, 0, 0), 1},
                           Forma{"CNAB 240 de 21", GeraRemessaCobrancaCNAB240, 0, comNosso(38, 10, 0), 21},
                           Forma{"CNAB 240 de 133", GeraRemessaCobrancaCNAB240, 0, comNosso(46, 12, 0), 133},
                           Forma{"CNAB 240 de 341", GeraRemessaCobrancaCNAB240, 0, comNosso(0, 0, 0), 341},
                           Forma{"CNAB 240 de 237", GeraRemessaCobrancaCNAB240, 0, comNosso(0, 0, 0), 237},
                           Forma{"Sicoob CNAB 240", GeraRemessaCobrancaSicoob, 0, p240},
                           Forma{"Sicoob CNAB 400", GeraRemessaCobrancaSicoob, 1, sicoob400}}) {
        SCOPED_TRACE(f.nome);
        ConfereRecusasDeCampo(f.rotina, [&] { return Contexto(f.item, f.banco); }, RecusasDeCampo(f.campos));
    }
}

// A discount that is not less than the amount is refused at the discount's amount, 151-165
// of segment P, not at its code in 142, for every bank the generic writer knows and for
// Sicoob.
TEST_F(RemessaCnab240, DescontoRecusadoNasPosicoesDoValor)
{
    struct Forma {
        RotinaRemessa rotina;
        int banco;
    };
    for (const Forma& f : {Forma{GeraRemessaCobrancaCNAB240, 756}, Forma{GeraRemessaCobrancaCNAB240, 1},
                           Forma{GeraRemessaCobrancaCNAB240, 21}, Forma{GeraRemessaCobrancaCNAB240, 133},
                           Forma{GeraRemessaCobrancaCNAB240, 341}, Forma{GeraRemessaCobrancaCNAB240, 237},
                           Forma{GeraRemessaCobrancaSicoob, 756}}) {
        SCOPED_TRACE("banco " + std::to_string(f.banco));
        auto c = Contexto(0, f.banco);
        Altera(*c, "VALOR_ABATIMENTO", "0000000000000");
        Altera(*c, "VALOR_DESCONTO", "0000000123456");
        const ResultadoRemessa r = ExecutaRemessa(f.rotina, *c);
        EXPECT_TRUE(r.abortou) << r.erro.toStdString();
        EXPECT_FALSE(r.existe);
        ASSERT_EQ(c->mensagens.size(), 1u);
        EXPECT_TRUE(c->mensagens[0].first.startsWith(QString::fromUtf8(
            "O campo VALOR_DESCONTO (posições 151 a 165) do título nf123-1 contém R$ 1.234,56, que não é menor que o valor "
            "do título, R$ 1.234,56")))
            << c->mensagens[0].first.toStdString();
    }
}

// An agency, an account, a digit or an agreement too long for its field, for every bank.
TEST_F(RemessaCnab240, ContaQueNaoCabeNoCampo)
{
    for (int banco : {756, 1, 21, 133, 341, 237}) {
        SCOPED_TRACE("banco " + std::to_string(banco));
        ConfereContaQueNaoCabe(GeraRemessaCobrancaCNAB240, [&] { return Contexto(0, banco); }, QStringLiteral("nf123-1"));
    }
    ConfereContaQueNaoCabe(GeraRemessaCobrancaSicoob, [&] { return Contexto(0); }, QStringLiteral("nf123-1"));
    ConfereContaQueNaoCabe(GeraRemessaCobrancaSicoob, [&] { return Contexto(1); }, QStringLiteral("nf123-1"));
}

TEST_F(RemessaCnab240, ContadoresDoLote)
{
    struct Caso {
        RotinaRemessa rotina;
        int linhas;
        QString lote;
        QString arquivo;
    };
    const std::vector<Caso> casos = {
        {GeraRemessaCobrancaCNAB240, 1, "000005", "000007"},
        {GeraRemessaCobrancaCNAB240, 0, "", ""},
        {GeraRemessaCobrancaSicoob, 1, "000003", "000007"},
        {GeraRemessaCobrancaSicoob, 0, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        auto m = Contexto(0);
        while (m->linhas.RecordCount() > c.linhas) {
            m->linhas.Last();
            m->linhas.Delete();
        }
        m->linhas.First();
        if (c.linhas == 0) {
            // A batch without titles is never sent.
            EscreveAnterior(m->nome_arquivo());
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(c.rotina, *m), *m, kt::layouts::MensagemRemessaSemTitulos()));
            continue;
        }
        const ResultadoRemessa r = ExecutaRemessa(c.rotina, *m);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> registros = Registros(r.arquivo);
        ASSERT_EQ(registros.size(), 3 * c.linhas + 4);
        for (int i = 0; i < c.linhas * 3; ++i)
            EXPECT_EQ(Trecho(r, 3 + i, 9, 13), QStringLiteral("%1").arg(i + 1, 5, 10, QChar(u'0')));
        EXPECT_EQ(Trecho(r, 3 * c.linhas + 3, 18, 23), c.lote);
        EXPECT_EQ(Trecho(r, 3 * c.linhas + 4, 24, 29), c.arquivo);
    }
}

TEST_F(RemessaCnab240, RecusaOsLayoutsQueNaoAceitaSemTocarNoArquivo)
{
    for (const EscritorRemessa& e : Escritores()) {
        for (int item : e.recusados) {
            SCOPED_TRACE(std::string(e.nome) + " item " + std::to_string(item));
            auto c = Contexto(item, 756, QStringLiteral("%1_%2.REM").arg(e.nome).arg(item));
            EscreveAnterior(c->nome_arquivo());
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, e.outros));
        }
    }
}

// TIPO_CNPJ_REMESSA exactly "S" puts the guarantor in the company's place.
TEST_F(RemessaCnab240, SicoobPeloSacador)
{
    struct Caso {
        const char* tipo;
        int item;
        int registro;
        int inicio;
        int fim;
        QString esperado;
    };
    const QString sacador = "AVALISTA AcaO S/A" + QString(13, u' ');
    const QString empresa = "COMeRCIO LTDA" + QString(17, u' ');
    const std::vector<Caso> casos = {
        {"S", 0, 1, 18, 32, "100012345678909"},
        {"S", 0, 1, 73, 102, sacador},
        {"S", 0, 2, 18, 33, "1000012345678909"},
        {"S", 0, 2, 74, 103, sacador},
        {"S", 1, 1, 47, 76, sacador},
        {"S", 1, 2, 2, 17, "0100012345678909"},
        {"s", 0, 1, 18, 32, "211222333000181"},
        {"s", 1, 2, 2, 17, "0211222333000181"},
        {"s", 1, 1, 47, 76, empresa},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " item " + std::to_string(c.item) + " " + std::to_string(c.inicio));
        auto m = Contexto(c.item);
        Altera(*m, "TIPO_CNPJ_REMESSA", c.tipo);
        EXPECT_EQ(Trecho(ExecutaRemessa(GeraRemessaCobrancaSicoob, *m), c.registro, c.inicio, c.fim), c.esperado);
    }
}

TEST_F(RemessaCnab240, SicoobCnab400MensagemETaxas)
{
    // The trailer's messages only when both instructions are exactly "01".
    auto m = Contexto(1);
    Altera(*m, "INSTRUCAO_1", "1");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaSicoob, *m);
    ASSERT_TRUE(r.concluiu);
    EXPECT_EQ(Trecho(r, 4, 195, 394), QString(200, u' '));

    // Rates rounded to a whole number of six digits.
    struct Taxa {
        const char* coluna;
        double valor;
        int inicio;
        QString esperado;
    };
    for (const Taxa& t : std::vector<Taxa>{
             {"PORCENTAGEM_MORA_DIARIA", 0.0333, 161, "009990"},
             {"PORCENTAGEM_MORA_DIARIA", 3.33333, 161, "999999"},
             {"PORCENTAGEM_MULTA", 2.00006, 167, "020001"},
             {"PORCENTAGEM_MULTA", 99.99994, 167, "999999"},
         }) {
        SCOPED_TRACE(std::string(t.coluna) + " " + std::to_string(t.valor));
        auto c = Contexto(1);
        Altera(*c, t.coluna, t.valor);
        EXPECT_EQ(Trecho(ExecutaRemessa(GeraRemessaCobrancaSicoob, *c), 2, t.inicio, t.inicio + 5), t.esperado);
    }

    // A rate of seven digits would lengthen the line: the file is refused at its field.
    auto c = Contexto(1);
    Altera(*c, "PORCENTAGEM_MULTA", 100.0);
    EscreveAnterior(c->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaSicoob, *c), *c,
        QString::fromUtf8("O campo PORCENTAGEM_MULTA (posições 167 a 172) do título nf123-1 tem 7 caracteres, mais que "
                          "as 6 posições do layout. O arquivo não foi gerado.")));
}

} // namespace
