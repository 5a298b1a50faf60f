// The Sofisa family of remittance writers (Sofisa in five versions, Rendimento in two,
// Bocom BBM 107): the golden files where the rows' layout and the layout item differ,
// their optional records and the field rules the golden rows do not reach. Each writer's
// own golden files and refusals are rows of the writer table (remessa_escritores_test.cpp).
#include "layouts/remessa/sofisa.h"

#include "core/erros.h"
#include "layouts/exportacoes.h"
#include "linhas_bradesco.h"
#include "linhas_sofisa.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

// nome is the writer's export.
struct Escritor : EscritorRemessa {
    bool cnab444;   // appends the key when LAYOUT_REMESSA is 2
};

QString cnab240(const char* banco) { return QString::fromUtf8("Layout \"CNAB240\" não disponível para o %1.").arg(banco); }
QString outros(const char* banco) { return QString::fromUtf8("Layout não disponível para o %1.").arg(banco); }

const std::vector<Escritor>& Escritores()
{
    static const std::vector<Escritor> e = {
        {{"ex_gera_remessa_cobranca_sofisa", GeraRemessaCobrancaSofisa, cnab240("Banco Sofisa"), outros("Banco Sofisa"),
          {0, 3, -1}}, true},
        {{"ex_gera_remessa_cobranca_sofisav2", GeraRemessaCobrancaSofisaV2, cnab240("Banco Sofisa"), outros("Banco Sofisa"),
          {0, 3, -1}}, true},
        {{"ex_gera_remessa_cobranca_sofisav2_sacador", GeraRemessaCobrancaSofisaV2sacador, cnab240("Banco Sofisa"),
          outros("Banco Sofisa"), {0, 3, -1}}, true},
        {{"ex_gera_remessa_cobranca_sofisav3_sacador", GeraRemessaCobrancaSofisaV3sacador, cnab240("Banco Sofisa"),
          outros("Banco Sofisa"), {0, 3, -1}}, true},
        {{"ex_gera_remessa_cobranca_sofisav4_sacador", GeraRemessaCobrancaSofisaV4sacador, cnab240("Banco Sofisa"),
          outros("Banco Sofisa"), {0, 3, -1}}, true},
        {{"ex_gera_remessa_cobranca_rendimento", GeraRemessaCobrancaRendimento, cnab240("Banco Rendimento"),
          outros("Banco Rendimento"), {0, 2, 3, -1}}, false},
        {{"ex_gera_remessa_cobranca_rendimento_v2", GeraRemessaCobrancaRendimentoV2, cnab240("Banco Rendimento"),
          outros("Banco Rendimento"), {0, 2, 3, -1}}, false},
        // The bank of the remittance as the rows name it.
        {{"ex_gera_remessa_cobranca_bocombbm107", GeraRemessaCobrancaBocomBBM107, cnab240("Banco Bocom BBM"),
          outros("Banco Bocom BBM"), {0, 3, -1}}, false},
    };
    return e;
}

const Escritor& PorNome(const char* nome) { return kt::teste::PorNome(Escritores(), nome); }

class RemessaSofisa : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item, int layoutRemessa, const QString& arquivo = "SF150101.REM")
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(arquivo));
        c->itemLayout = item;
        LinhasSofisa(*c, layoutRemessa);
        CadastraAvalista(*c);
        return c;
    }

    // One column changed on the first row, or on every row.
    static void Altera(ContextoMemoria& c, const char* coluna, const QVariant& valor, bool todas = false)
    {
        for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next()) {
            c.linhas.Edit();
            c.linhas.FieldByName(coluna).SetValue(valor);
            c.linhas.Post();
            if (!todas)
                break;
        }
        c.linhas.First();
    }

    // The correspondent's number as Sofisa's first writer takes it, in 8 characters (the
    // rows give it 11); the other writers write it the same.
    static void SoOitoDoCorrespondente(ContextoMemoria& c) { Altera(c, "NOSSO_NUMERO_BCOCORRESPONDENTE", "12345678"); }

    // The records without their CR.
    static QList<QByteArray> Registros(const ResultadoRemessa& r)
    {
        QList<QByteArray> l = kt::teste::Registros(r.arquivo);
        for (QByteArray& b : l)
            b.chop(1);
        return l;
    }

    static QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
    {
        return QString::fromLatin1(Registros(r).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
    }

    QTemporaryDir pasta;
};

TEST_F(RemessaSofisa, ArquivosIguaisAosEsperados)
{
    struct Golden {
        const char* escritor;
        int item;
        int layoutRemessa;
        const char* fixture;
    };
    // The golden files over rows of the other layout than the item's.
    const std::vector<Golden> casos = {
        // The key follows the row's LAYOUT_REMESSA, not the radio item.
        {"ex_gera_remessa_cobranca_sofisav2", 1, 2, "remessa/sofisa_v2_444.txt"},
        {"ex_gera_remessa_cobranca_sofisav2", 2, 1, "remessa/sofisa_v2_400.txt"},
        // Rendimento never writes the key.
        {"ex_gera_remessa_cobranca_rendimento", 1, 2, "remessa/rendimento_v1.txt"},
        {"ex_gera_remessa_cobranca_rendimento_v2", 1, 2, "remessa/rendimento_v2.txt"},
        // Bocom BBM 107 carries the key in record 4: both items, any LAYOUT_REMESSA.
        {"ex_gera_remessa_cobranca_bocombbm107", 1, 2, "remessa/bocombbm107.txt"},
    };
    for (const Golden& g : casos) {
        SCOPED_TRACE(std::string(g.escritor) + " item " + std::to_string(g.item) + " layout " +
                     std::to_string(g.layoutRemessa) + " " + g.fixture);
        auto c = Contexto(g.item, g.layoutRemessa);
        ConfereComEsperado(PorNome(g.escritor).rotina, *c, c->linhas, g.fixture);
    }
}

// Without a previous file a refusal leaves none; with no rows Bocom BBM 107 names no bank.
TEST_F(RemessaSofisa, RecusaSemArquivoAnterior)
{
    auto c = Contexto(3, 1);
    EXPECT_TRUE(ExecutaRemessa(GeraRemessaCobrancaSofisa, *c).abortou);
    EXPECT_FALSE(QFile::exists(c->nome_arquivo()));

    ContextoMemoria vazio;
    vazio.DefineNomeArquivo(pasta.filePath("BB.REM"));
    vazio.itemLayout = 0;
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBocomBBM107, vazio);
    EXPECT_TRUE(r.abortou);
    EXPECT_FALSE(r.existe);
    ASSERT_EQ(vazio.mensagens.size(), 1u);
    EXPECT_EQ(vazio.mensagens[0].first, QString::fromUtf8("Layout \"CNAB240\" não disponível para o ."));
}

// A remittance without rows has nothing to register: every writer refuses it with one
// message and leaves an earlier file as it was.
TEST_F(RemessaSofisa, SemLinhasRecusada)
{
    for (const Escritor& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome))));
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, c), c, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

// Which records of each writer carry the key: only the details of the Sofisa writers,
// and only for rows whose LAYOUT_REMESSA is 2.
TEST_F(RemessaSofisa, ChaveSoNosDetalhesDoSofisa)
{
    for (const Escritor& e : Escritores()) {
        for (int layoutRemessa : {1, 2}) {
            SCOPED_TRACE(std::string(e.nome) + " layout " + std::to_string(layoutRemessa));
            auto c = Contexto(1, layoutRemessa);
            SoOitoDoCorrespondente(*c);
            const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            for (const QByteArray& registro : Registros(r)) {
                const bool comChave = e.cnab444 && layoutRemessa == 2 && registro.startsWith('1');
                EXPECT_EQ(registro.size(), comChave ? 444 : 400) << registro.left(1).toStdString();
            }
        }
    }
}

// Sofisa version 2 writes record 5 with the guarantor's registered address; a guarantor
// without one gets no record 5, and the address is looked up once per file.
TEST_F(RemessaSofisa, Registro5DoAvalista)
{
    auto c = Contexto(1, 1);
    ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaSofisaV2, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(c->registro7.aberturas, 1);
    EXPECT_EQ(c->registro7.ParamByName("CNPJ").AsString(), "11222333000181");
    // Not the company's own address, which the rows also carry.
    EXPECT_FALSE(Trecho(r, 3, 138, 177).contains("PAULISTA"));

    auto semCadastro = Contexto(1, 1);
    Altera(*semCadastro, "CPF_CNPJ_AVALISTA", "55666777000181", true);
    r = ExecutaRemessa(GeraRemessaCobrancaSofisaV2, *semCadastro);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = Registros(r);
    ASSERT_EQ(l.size(), 5);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(l[i].left(1), "1");
        EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
    }
    EXPECT_EQ(l[1].mid(3, 14), "55666777000181");
    EXPECT_EQ(l[4].mid(394, 6), "000005");
}

// Three rows that all print the guarantor: eight lines for version 2, five for the others.
TEST_F(RemessaSofisa, ContadorDeLinhasComRegistro5)
{
    for (const Escritor& e : Escritores()) {
        if (!e.cnab444)
            continue;
        SCOPED_TRACE(e.nome);
        auto c = Contexto(1, 1);
        SoOitoDoCorrespondente(*c);
        Altera(*c, "IMPRIME_SACADOR_AVALISTA", 1, true);
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = Registros(r);
        const bool v2 = e.rotina == GeraRemessaCobrancaSofisaV2;
        const QByteArray tipos = v2 ? "01515159" : "01119";
        ASSERT_EQ(l.size(), tipos.size());
        for (qsizetype i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i].at(0), tipos.at(i)) << i;
            EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        }
    }
}

// Rendimento version 2: record 5 only with a printed guarantor, record 4 only with an
// invoice, each in its place after the detail.
TEST_F(RemessaSofisa, RendimentoRegistrosOpcionais)
{
    struct Caso {
        int imprime;
        QVariant nota;
        QByteArray tipos;   // record types of the first row's lines
    };
    const std::vector<Caso> casos = {
        {1, 123, "154"},
        {1, QVariant(), "15"},
        {0, 123, "14"},
        {0, QVariant(), "1"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.imprime) + " " + k.nota.toString().toStdString());
        auto c = Contexto(1, 1);
        Altera(*c, "IMPRIME_SACADOR_AVALISTA", k.imprime);
        Altera(*c, "NOTA_SAIDA", k.nota);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaRendimentoV2, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = Registros(r);
        QByteArray tipos;
        for (qsizetype i = 1; i < l.size() && (i == 1 || l[i].at(0) != '1'); ++i)
            tipos += l[i].at(0);
        EXPECT_EQ(tipos, k.tipos);
        EXPECT_EQ(l.last().mid(394, 6), QByteArray::number(l.size()).rightJustified(6, '0'));
    }
}

// Field rules the golden rows do not reach, one column of the first row changed.
TEST_F(RemessaSofisa, CamposDoPrimeiroRegistro)
{
    struct Caso {
        const char* escritor;
        const char* coluna;
        QVariant valor;
        int registro, inicio, fim;
        QString esperado;
    };
    const char* v2 = "ex_gera_remessa_cobranca_sofisav2";
    const char* v3 = "ex_gera_remessa_cobranca_sofisav3_sacador";
    const char* re1 = "ex_gera_remessa_cobranca_rendimento";
    const char* re2 = "ex_gera_remessa_cobranca_rendimento_v2";
    const char* bo = "ex_gera_remessa_cobranca_bocombbm107";
    const std::vector<Caso> casos = {
        // Sofisa: "341" with blanks around it still takes NUMERO_TITULO_BANCO.
        {v2, "NOSSO_NUMERO", " 341 ", 2, 74, 86, "0000009900077"},
        {v2, "NOSSO_NUMERO", "93", 2, 74, 86, "0000000000093"},
        {v2, "NOSSO_NUMERO_BCOCORRESPONDENTE", QVariant(), 2, 63, 73, "00000000000"},
        {v2, "PORCENTAGEM_MULTA", -1.0, 2, 90, 105, QString(16, u'0')},
        {v2, "PORCENTAGEM_MULTA", QVariant(), 2, 90, 105, QString(16, u'0')},
        {v2, "IMPRIME_SACADOR_AVALISTA", QVariant(), 2, 2, 17, "0299888777000166"},
        {v2, "UF_CLIENTE", "sp", 2, 350, 351, "SP"},
        {v2, "RAZAO_SOCIAL_CLIENTE", "A-B/C", 2, 235, 239, "A-B/C"},
        {v2, "CIDADE_CLIENTE", QString::fromUtf8("Não-Me-Toque"), 2, 335, 349, "NaO ME TOQUE   "},
        {v3, "DESC_BANCO_CORRESPONDENTE", QVariant(), 1, 77, 94, "637BANCO SOFISA   "},
        {v3, "DESC_BANCO_CORRESPONDENTE", "", 1, 77, 94, "637BANCO SOFISA   "},
        // Rendimento: species, currency and the nosso número by bank.
        {re1, "ESPECIE_BOLETO", "dm", 2, 148, 149, "99"},
        {re1, "MOEDA", QVariant(), 2, 394, 394, "2"},
        {re2, "CODIGO_BANCO", 341, 2, 74, 86, "0000000000341"},
        {re2, "PORCENTAGEM_MULTA_CHAR", QVariant(), 2, 91, 103, "0000000000000"},
        // Bocom BBM 107.
        {bo, "PORCENTAGEM_MULTA", 2.5, 2, 90, 105, "2000000000025001"},
        {bo, "PORCENTAGEM_MULTA", 12.345, 2, 91, 103, "0000000001234"},
        {bo, "VALOR_MULTA", QVariant(), 2, 90, 103, QString(14, u'0')},
        {bo, "IMPRIME_BOLETO", QVariant(), 2, 108, 108, "3"},
        {bo, "DESC_BANCO_CORRESPONDENTE", QVariant(), 1, 77, 94, "637BANCO SOFISA   "},
        {bo, "NOTA_SAIDA", QVariant(), 3, 2, 16, QString(15, u'0')},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.escritor) + " " + k.coluna + "=" + k.valor.toString().toStdString());
        auto c = Contexto(1, 1);
        Altera(*c, k.coluna, k.valor);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(k.escritor).rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, k.registro, k.inicio, k.fim), k.esperado);
    }
}

// Versions 3 and 4 fall back to the bank literal when the first row names no bank.
TEST_F(RemessaSofisa, BancoSofisaSemDescricao)
{
    for (RotinaRemessa rotina : {GeraRemessaCobrancaSofisaV3sacador, GeraRemessaCobrancaSofisaV4sacador}) {
        auto c = Contexto(1, 1);
        Altera(*c, "DESC_BANCO_CORRESPONDENTE", QVariant());
        Altera(*c, "DESC_BANCO", "");
        const ResultadoRemessa r = ExecutaRemessa(rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, 1, 77, 94), "637BANCO SOFISA SA");
    }
}

// A value that does not fit a field taken whole (K, S) stops the file with a message
// naming the title and the field; no record of another length is written and an existing
// file survives.
TEST_F(RemessaSofisa, NenhumRegistroDeTamanhoErrado)
{
    struct Caso {
        const char* escritor;
        const char* coluna;
        QString valor;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"ex_gera_remessa_cobranca_sofisav2", "CODIGO_INSTRUCAO_COBRANCA", "123",
         QString::fromUtf8("O campo CODIGO_INSTRUCAO_COBRANCA (posições 109 a 110) do título nf123-1 tem 3 caracteres, "
                           "mais que as 2 posições do layout. O arquivo não foi gerado.")},
        {"ex_gera_remessa_cobranca_sofisav2", "CHAVE_ACESSO_NFE", "352501123456780001955500100000012310000012345",
         QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 401 a 444) do título nf123-1 tem 45 caracteres, mais que "
                           "as 44 posições do layout. O arquivo não foi gerado.")},
        {"ex_gera_remessa_cobranca_sofisa", "CEP_CLIENTE", "0131\n100",
         QString::fromUtf8("O campo CEP_CLIENTE (posições 327 a 334) do título nf123-1 contém um caractere de controle. "
                           "O arquivo não foi gerado.")},
        {"ex_gera_remessa_cobranca_rendimento_v2", "CHAVE_ACESSO_NFE", "352501123456780001955500100000012310000012345",
         QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 38 a 81) do título nf123-1 tem 45 caracteres, mais que "
                           "as 44 posições do layout. O arquivo não foi gerado.")},
        {"ex_gera_remessa_cobranca_bocombbm107", "INSCRICAO_EMPRESA", "099888777000166",
         QString::fromUtf8("O campo INSCRICAO_EMPRESA (posições 4 a 17) do título nf123-1 tem 15 caracteres, mais que "
                           "as 14 posições do layout. O arquivo não foi gerado.")},
        // The title's bank is fitted to its three digits; a longer one stops the file.
        {"ex_gera_remessa_cobranca_bocombbm107", "CODIGO_BANCO", "2370",
         QString::fromUtf8("O campo CODIGO_BANCO (posições 140 a 142) do título nf123-1 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.escritor) + " " + k.coluna);
        auto c = Contexto(1, 2);
        SoOitoDoCorrespondente(*c);
        EscreveAnterior(c->nome_arquivo());
        Altera(*c, k.coluna, k.valor);
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(PorNome(k.escritor).rotina, *c), *c, k.mensagem));
    }
}

// A file that cannot be created stops every writer with the system's reason.
TEST_F(RemessaSofisa, ArquivoQueNaoPodeSerCriado)
{
    auto c = Contexto(1, 1, "nao/existe/SF.REM");
    for (const Escritor& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
        EXPECT_FALSE(r.concluiu);
        EXPECT_TRUE(r.erro.startsWith(QString::fromUtf8("Não foi possível criar o arquivo"))) << r.erro.toStdString();
    }
}

TEST(SomenteAlfanumericos, TrocaTudoQueNaoEhLetraOuDigitoAscii)
{
    const std::vector<std::pair<QString, QString>> casos = {
        {"", ""},
        {"Rua 12", "Rua 12"},
        {"AZaz09", "AZaz09"},
        {"a,b.c-d/e", "a b c d e"},
        {QString::fromUtf8("São João"), "S o Jo o"},
        {QString::fromUtf8("ÇÑü"), "   "},
        {"\t\r\n\x01", "    "},
        {"@[`{", "    "},   // the neighbours of A-Z and a-z
        {"/:", "  "},       // the neighbours of 0-9
        {QString::fromUtf8("x\u00B2\u0663\uFF21"), "x   "},   // superscript, Arabic and full-width are not ASCII
        {QString::fromUtf8("\U0001F600"), "  "},             // one blank per UTF-16 unit: the length is kept
    };
    for (const auto& [entrada, esperado] : casos) {
        const QString obtido = kt::layouts::SomenteAlfanumericos(entrada);
        EXPECT_EQ(obtido, esperado) << entrada.toStdString();
        EXPECT_EQ(obtido.size(), entrada.size());
    }
}

} // namespace
