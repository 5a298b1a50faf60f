// The Itaú family and Cruzeiro do Sul remittance writers: their two record lengths, the
// empty remittance in each form, the legacy writer's golden file, refusals and rows. The
// other writers' golden files and refusals are rows of the writer table
// (remessa_escritores_test.cpp).
#include "layouts/remessa/cruzeirodosul.h"
#include "layouts/remessa/itau.h"

#include "linhas_itau.h"
#include "remessa_casos.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const QString kCnab240Itau = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Itaú.");
const QString kOutrosItau = QString::fromUtf8("Layout não disponível para o Banco Itaú.");

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"jan00", GeraRemessaCobrancaItauVersaoJan00, kCnab240Itau, kOutrosItau, {0, 3, -1}},
        {"evolut", GeraRemessaCobrancaItauVersaoJan00Evolut, kCnab240Itau, kOutrosItau, {0, 3, -1}},
        {"ubs", GeraRemessaCobrancaUbsPactual, kCnab240Itau, kOutrosItau, {0, 2, 3, -1}},
        {"pix", GeraRemessaCobrancaItauVersaoJan00QRCodePix, kCnab240Itau, kOutrosItau, {0, 3, -1}},
        {"novo", GeraRemessaCobrancaItauNovoCNAB400, kCnab240Itau, kOutrosItau, {0, 3, -1}},
        {"cruzeiro", GeraRemessaCobrancaCruzeiroDoSul,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Cruzeiro do Sul."),
         QString::fromUtf8("Layout não disponível para o Banco Cruzeiro do Sul."), {0, 2, 3, -1}},
        // The legacy rows are opened for this remittance only with item 0.
        {"legado", GeraRemessaCobrancaItau, kOutrosItau, kOutrosItau, {1, 2, 3, -1}},
    };
    return e;
}

const EscritorRemessa& PorNome(const char* nome) { return kt::teste::PorNome(Escritores(), nome); }

// One column of one row changed.
struct Ajuste {
    const char* coluna = nullptr;
    QVariant valor;
    int linha = 1;
};

void Ajusta(kt::DataSet& ds, const Ajuste& a)
{
    if (!a.coluna)
        return;
    ds.First();
    ds.MoveBy(a.linha - 1);
    ds.Edit();
    ds.FieldByName(a.coluna).SetValue(a.valor);
    ds.Post();
    ds.First();
}

class RemessaItau : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // A context with both kinds of rows of the family, writing into the test's folder.
    std::unique_ptr<ContextoMemoria> Contexto(int item, const QString& arquivo = "IT150101.REM", int banco = 341)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(arquivo));
        c->itemLayout = item;
        LinhasItau(*c);
        LinhasItauLegado(*c, banco);
        return c;
    }

    // The rows a writer reads.
    static kt::DataSet& Linhas(ContextoMemoria& c, const char* escritor)
    {
        return QString::fromLatin1(escritor) == u"legado" ? c.arquivoItau : c.linhas;
    }

    // One field of one record of the file written (ASCII positions).
    static QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
    {
        return QString::fromLatin1(Registros(r.arquivo).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
    }

    QTemporaryDir pasta;
};

// The legacy writer's golden file, from the legacy rows on item 0; the other writers'
// are rows of the writer table.
TEST_F(RemessaItau, ArquivosIguaisAosEsperados)
{
    auto c = Contexto(0, QStringLiteral("legado_0.REM"));
    ConfereComEsperado(GeraRemessaCobrancaItau, *c, c->arquivoItau, "remessa/itau_legado.txt");
}

// The family's CNAB 444 form is chosen for the whole file by the layout item, not by the
// rows' LAYOUT_REMESSA (2 in every test row); every record ends with CR LF, the last too.
TEST_F(RemessaItau, TamanhosDosRegistrosEmCadaForma)
{
    struct Caso {
        const char* escritor;
        int item;
        std::vector<int> tamanhos;
    };
    const std::vector<Caso> casos = {
        {"jan00", 1, {400, 400, 400, 400, 400}},
        {"jan00", 2, {444, 444, 444, 444, 444}},
        {"evolut", 1, {400, 400, 400, 400, 400}},
        {"evolut", 2, {400, 444, 444, 444, 400}},
        {"pix", 2, {444, 444, 444, 444, 444}},
        {"novo", 2, {444, 444, 444, 444, 444}},
        {"cruzeiro", 1, {400, 400, 400, 400, 400}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.escritor) + " item " + std::to_string(c.item));
        auto m = Contexto(c.item);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(c.escritor).rotina, *m);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_TRUE(r.arquivo.endsWith("\r\n"));
        const QList<QByteArray> registros = Registros(r.arquivo);
        ASSERT_EQ(registros.size(), static_cast<qsizetype>(c.tamanhos.size()));
        for (size_t i = 0; i < c.tamanhos.size(); ++i)
            EXPECT_EQ(registros[static_cast<qsizetype>(i)].size(), c.tamanhos[i] + 1) << "registro " << i + 1;
    }

    // Where the key and the sequence number go.
    const QString chave = "35250112345678000195550010000001231000001234";
    auto m = Contexto(2);
    const ResultadoRemessa ref = ExecutaRemessa(GeraRemessaCobrancaItauVersaoJan00, *m);
    EXPECT_EQ(Trecho(ref, 2, 395, 438), chave);
    EXPECT_EQ(Trecho(ref, 2, 439, 444), "000002");
    EXPECT_EQ(Trecho(ref, 5, 439, 444), "000005");
    const ResultadoRemessa evolut = ExecutaRemessa(GeraRemessaCobrancaItauVersaoJan00Evolut, *m);
    EXPECT_EQ(Trecho(evolut, 2, 395, 400), "000002");
    EXPECT_EQ(Trecho(evolut, 2, 401, 444), chave);
    EXPECT_EQ(Trecho(evolut, 5, 395, 400), "000005");
}

// The legacy writer's refusals; the other writers' are rows of the writer table
// (remessa_escritores_test.cpp), over the same rows.
TEST_F(RemessaItau, RecusaOsLayoutsQueNaoAceitaSemTocarNoArquivo)
{
    {
        const EscritorRemessa& e = PorNome("legado");
        for (int item : e.recusados) {
            SCOPED_TRACE(std::string(e.nome) + " item " + std::to_string(item));
            auto c = Contexto(item, QStringLiteral("%1_%2.REM").arg(e.nome).arg(item));
            EscreveAnterior(c->nome_arquivo());
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, item == 0 ? e.cnab240 : e.outros));
        }
    }
}

// The legacy rows are those of the remittance being generated only when the generation
// opened them (bank 341, item 0); otherwise they may hold another remittance's titles.
TEST_F(RemessaItau, LegadoNuncaEscreveLinhasDeOutraRemessa)
{
    struct Caso {
        const char* descricao;
        int item;
        int banco;
        bool aberta;
    };
    const std::vector<Caso> casos = {
        {"item 1 com as linhas de uma geração anterior", 1, 341, true},
        {"outro banco", 0, 356, true},
        {"linhas fechadas", 0, 341, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        auto m = Contexto(c.item, "IT150101.REM", c.banco);
        if (!c.aberta)
            m->arquivoItau.Close();
        EscreveAnterior(m->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(GeraRemessaCobrancaItau, *m), *m, kOutrosItau));
    }
    // Without a bank row the rows cannot be told apart either.
    auto m = Contexto(0);
    m->banco.EmptyDataSet();
    EXPECT_TRUE(ExecutaRemessa(GeraRemessaCobrancaItau, *m).abortou);
}

// A remittance without rows has nothing to register: every writer refuses it with one
// message and leaves an earlier file as it was.
TEST_F(RemessaItau, SemLinhasRecusada)
{
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome))));
        // An item the writer takes (the legacy writer takes CNAB240 Febraban only).
        c.itemLayout = std::find(e.recusados.begin(), e.recusados.end(), 1) == e.recusados.end() ? 1 : 0;
        DefineLegado(c, 341);
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, c), c, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

// Field rules the golden rows do not reach, one column of one row changed at a time.
TEST_F(RemessaItau, CamposQueAsLinhasDoArquivoNaoAlcancam)
{
    struct Caso {
        const char* escritor;
        int item;
        Ajuste ajuste;
        int registro, inicio, fim;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        {"jan00", 2, {"NOME_EMPRESA_MAE", QString::fromUtf8("Holding Mae S/A")}, 1, 47, 76, "Holding Mae S/A" + QString(15, u' ')},
        {"jan00", 2, {"NOME_EMPRESA_MAE", ""}, 1, 47, 76, QString::fromUtf8("Comércio Ltda").leftJustified(30)},
        {"jan00", 1, {"IMPRIME_SACADOR_AVALISTA", QVariant()}, 2, 353, 381, QString(29, u' ')},
        {"jan00", 1, {"ACEITE_COBRANCA", " S"}, 2, 150, 150, "N"},
        // A registration without a location stays 01, also when it came as 71.
        {"pix", 1, {"CODIGO_INSTRUCAO_COBRANCA", "71"}, 2, 109, 110, "01"},
        {"pix", 1, {"QR_CODE_ID_LOCATION", "   ", 2}, 3, 109, 110, "01"},
        {"cruzeiro", 1, {"SEU_NUMERO", "12345678901234567890123456"}, 2, 38, 62, "1234567890123456789012345"},
        {"cruzeiro", 1, {"INSCRICAO_EMPRESA", "12345678909"}, 2, 4, 17, "12345678909   "},
        {"cruzeiro", 1, {"IMPRIME_SACADOR_AVALISTA", 2}, 2, 352, 381, QString(30, u' ')},
        {"cruzeiro", 1, {"VALOR_ABATIMENTO", 150.0}, 2, 206, 218, "0000000000150"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.escritor) + " " + c.ajuste.coluna + "=" + c.ajuste.valor.toString().toStdString());
        auto m = Contexto(c.item);
        Ajusta(m->linhas, c.ajuste);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(c.escritor).rotina, *m);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, c.registro, c.inicio, c.fim), c.esperado);
    }
}

// A value that would make a record longer than its layout, or split it, stops the file
// with a message; an existing file survives.
TEST_F(RemessaItau, NenhumRegistroDeTamanhoErrado)
{
    struct Caso {
        const char* escritor;
        int item;
        Ajuste ajuste;
        QString mensagem;
    };
    const QString fim = QString::fromUtf8(" O arquivo não foi gerado.");
    const std::vector<Caso> casos = {
        {"jan00", 1, {"SEU_NUMERO", "00000000010000000000010011"},
         QString::fromUtf8("O campo SEU_NUMERO (posições 38 a 62) do título nf00000123-001 tem 26 caracteres, mais que as 25 "
                           "posições do layout.") + fim},
        {"jan00", 2, {"CHAVE_ACESSO_NFE", "352501123456780001955500100000012310000012345"},
         QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 395 a 438) do título nf00000123-001 tem 45 caracteres, mais "
                           "que as 44 posições do layout.") + fim},
        {"evolut", 2, {"CHAVE_ACESSO_NFE", "352501123456780001955500100000012310000012345"},
         QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 401 a 444) do título nf00000123-001 tem 45 caracteres, mais "
                           "que as 44 posições do layout.") + fim},
        // UBS Pactual takes the title number whole: one of 14 characters does not fit.
        {"ubs", 1, {},
         QString::fromUtf8("O campo NUMERO_TITULO (posições 111 a 120) do título nf00000123-001 tem 14 caracteres, mais que "
                           "as 10 posições do layout.") + fim},
        {"jan00", 1, {"VALOR", "00000001234567", 3},
         QString::fromUtf8("O campo VALOR (posições 127 a 139) do título 1234567890 tem 14 caracteres, mais que as 13 "
                           "posições do layout.") + fim},
        {"legado", 0, {"NUMERO_CONTA", "567890"},
         QString::fromUtf8("O campo NUMERO_CONTA (posições 33 a 37) do registro tipo 0 tem 6 caracteres, mais que as 5 "
                           "posições do layout.") + fim},
        {"legado", 0, {"CNPJ", "12345678\t0001", 2},
         QString::fromUtf8("O campo CNPJ (posições 221 a 234) do título 1234567890 contém um caractere de controle.") + fim},
        {"novo", 1, {"DATA_MULTA_240", "010320251"},
         QString::fromUtf8("O campo DATA_MULTA_240 (posições 3 a 10) do título nf00000123-001 tem 9 caracteres, mais que as "
                           "8 posições do layout.") + fim},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.escritor) + " item " + std::to_string(c.item));
        auto m = Contexto(c.item);
        Ajusta(Linhas(*m, c.escritor), c.ajuste);
        EscreveAnterior(m->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(PorNome(c.escritor).rotina, *m), *m, c.mensagem));
    }
}

// A column read as a number that holds no number stops the file with a message naming the
// title and the field that reads it; an amount with a decimal comma is no digit string.
TEST_F(RemessaItau, ConversaoFalhaSemTocarNoArquivo)
{
    struct Caso {
        const char* escritor;
        Ajuste ajuste;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"jan00", {"VALOR_MORA_DIARIA", "abc", 2},
         "O campo VALOR_MORA_DIARIA (posições 161 a 173) do título dup-2 contém \"abc\", que não é um número."},
        {"jan00", {"VALOR_MORA_DIARIA", "41,6"},
         "O campo VALOR_MORA_DIARIA (posições 161 a 173) do título nf00000123-001 contém \"41,6\", que não é um número."},
        {"pix", {"CODIGO_INSTRUCAO_COBRANCA", "x", 3},
         "O campo CODIGO_INSTRUCAO_COBRANCA (posições 109 a 110) do título 1234567890 não pôde ser lido ('x' não é um "
         "valor inteiro válido)."},
        {"cruzeiro", {"VALOR_DESCONTO", ""},
         "O campo VALOR_DESCONTO (posições 180 a 192) do título nf00000123-001 não pôde ser lido ('' não é um valor de "
         "ponto flutuante válido)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.escritor) + " " + c.ajuste.coluna);
        auto m = Contexto(1);
        Ajusta(m->linhas, c.ajuste);
        EscreveAnterior(m->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(PorNome(c.escritor).rotina, *m), *m,
                                             QString::fromUtf8(c.mensagem) + QString::fromUtf8(" O arquivo não foi gerado.")));
        EXPECT_TRUE(SemTemporarios(*m));
    }
}

// The guarantor is looked up once, by the first row's CPF_CNPJ_AVALISTA; record 5 goes
// only with a known address.
// The legacy writer stops what the bank refuses or would misread before the file is
// written, naming title, field and positions; the client's CNPJ is the column CNPJ there.
TEST_F(RemessaItau, LegadoRecusaOQueOBancoRecusaria)
{
    std::vector<CasoRecusa> casos = RecusasDeCampo({.titulo = QStringLiteral("nf123-1"), .inscricao = "CNPJ"});
    // Its bank number, 063-070, is a number: a letter, a hyphen or a dot is refused.
    for (const char* numero : {"12A4567", "1234-56", "12.3456"})
        casos.push_back({"NUMERO_TITULO_BANCO", QString::fromLatin1(numero),
                         RecusaDoCampo("NUMERO_TITULO_BANCO", 63, 8, QStringLiteral("nf123-1"),
                                       QString::fromUtf8("contém \"%1\", que não é um número").arg(QString::fromLatin1(numero)))});
    ConfereRecusasDeCampo(GeraRemessaCobrancaItau, [&] { return Contexto(0); }, casos,
                          [](ContextoMemoria& c) -> kt::DataSet& { return c.arquivoItau; });
    ConfereContaQueNaoCabe(GeraRemessaCobrancaItau, [&] { return Contexto(0); }, QStringLiteral("nf123-1"),
                           [](ContextoMemoria& c) -> kt::DataSet& { return c.arquivoItau; });
}

TEST_F(RemessaItau, NovoCnab400Avalista)
{
    struct Caso {
        const char* descricao;
        const char* cnpj;
        int registros;
        QString inscricao;   // record 5 at 122-137 when it is written
    };
    const std::vector<Caso> casos = {
        {"não cadastrado", "99", 8, {}},
        {"sem endereço", "55", 8, {}},
        {"pessoa física", "66", 11, "0100012345678909"},
        {"tipo vazio", "77", 11, "0100000000000077"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        auto m = Contexto(1);
        m->registro7.Cadastra("55", {{"endereco", QString(45, u' ')}, {"cep", ""}, {"cidade", QString(20, u' ')}, {"uf", " "},
                                     {"tipo_entidade", "J"}, {"rg_inscricao", "55"}});
        m->registro7.Cadastra("66", {{"endereco", "Rua A, 1, Centro"}, {"tipo_entidade", "F"}, {"rg_inscricao", "12345678909"}});
        m->registro7.Cadastra("77", {{"uf", "RJ"}, {"rg_inscricao", "77"}});
        Ajusta(m->linhas, {"CPF_CNPJ_AVALISTA", c.cnpj});
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaItauNovoCNAB400, *m);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(m->registro7.aberturas, 1);
        ASSERT_EQ(Registros(r.arquivo).size(), c.registros);
        EXPECT_EQ(Trecho(r, c.registros, 395, 400), QStringLiteral("%1").arg(c.registros, 6, 10, QChar(u'0')));
        if (!c.inscricao.isEmpty()) {
            EXPECT_EQ(Trecho(r, 4, 1, 1), "5");
            EXPECT_EQ(Trecho(r, 4, 122, 137), c.inscricao);
        }
    }
    // The CNAB 444 form writes neither record 2 nor record 5 and looks nothing up.
    auto m = Contexto(2);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaItauNovoCNAB400, *m);
    ASSERT_TRUE(r.concluiu);
    EXPECT_EQ(m->registro7.aberturas, 0);
}

TEST_F(RemessaItau, ArquivoQueNaoPodeSerCriado)
{
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        auto c = Contexto(QByteArray(e.nome) == "legado" ? 0 : 1, "nao/existe/IT.REM");
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
        EXPECT_FALSE(r.concluiu);
        EXPECT_TRUE(r.erro.startsWith(QString::fromUtf8("Não foi possível criar o arquivo"))) << r.erro.toStdString();
    }
}

} // namespace
