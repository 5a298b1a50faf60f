// The Industrial do Brasil and Banestes writers against their hand-built golden files,
// their refusals and the choices the golden rows do not reach.
#include "layouts/remessa/industrial_banestes.h"

#include "core/erros.h"
#include "host/exports.h"
#include "linhas_titulos.h"
#include "remessa_casos.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_industrial_brasil", GeraRemessaCobrancaIndustrialBrasil,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."),
         QString::fromUtf8("Layout não disponível para o Banco Industrial do Brasil."), {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_banestes", GeraRemessaCobrancaBanestes,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Banestes."),
         QString::fromUtf8("Layout não disponível para o Banco Banestes."), {0, 2, 3, -1}},
    };
    return e;
}

void LinhasIndustrial(ContextoMemoria& ctx)
{
    const Valores comum = {
        {"CODIGO_EMPRESA_BANCO", "123456789"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"NOME_BANCO", "Banco Correspondente Ltda"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_SACADOR", "02"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"TIPO_INSCRICAO_AGENCIA", "02"},
        {"INSCRICAO_AGENCIA", "11222333000144"},
        {"TIPO_CNPJ_REMESSA", "E"},
        {"LOGRADOURO_SACADOR", "Av. Paulista, 1000"},
        {"BAIRRO_SACADOR", "Bela Vista"},
        {"CEP_SACADOR", "01310100"},
        {"CIDADE_SACADOR", QString::fromUtf8("São Paulo")},
        {"ESTADO_SACADOR", "sp"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"VALOR_MULTA_FORMATADO", "0000002469"},
    };
    const std::vector<Valores> titulos = {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "ab123"},
            {"CARTEIRA_IMPRESSAO", "3"},
            {"CODIGO_INSTRUCAO_COBRANCA", "24"},
            {"NUMERO_TITULO", "123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"CODIGO_BANCO", 21},
            {"ACEITE_COBRANCA", "s"},
            {"DATA_EMISSAO", "150125"},
            {"INSTRUCAO_1", "6"},
            {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "12345678000195"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12 - apto 3")},
            {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim São José")},
            {"CEP_CLIENTE", "01234000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 5},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_CHAR", "0250"},
            {"IMPRIME_BOLETO", 1},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "9876543210123"},
            {"CARTEIRA_IMPRESSAO", "1"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "1234567890"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"CODIGO_BANCO", 237},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"INSTRUCAO_1", "00"},
            {"INSTRUCAO_2", "00"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"TIPO_INSCRICAO_CLIENTE", "01"},
            {"CPF_CNPJ_CLIENTE", "12345678909"},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500 cj 121 bloco B"},
            {"BAIRRO_CLIENTE", "Itaim Bibi"},
            {"CEP_CLIENTE", "04538132"},
            {"CIDADE_CLIENTE", "Sao Jose dos Campos"},
            {"UF_CLIENTE", "SP"},
            {"IMPRIME_SACADOR_AVALISTA", 0},
            {"DIAS_PROTESTO", 0},
            {"IMPRIME_BOLETO", 0},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", ""},
            {"CARTEIRA_IMPRESSAO", "4"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "abc9"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"CODIGO_BANCO", 604},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"INSTRUCAO_1", "1"},
            {"INSTRUCAO_2", ""},
            {"VALOR_MORA_DIARIA", "1000000000010"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000200"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "98765432000110"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("\"Loja\" Ângela & Cia")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")},
            {"CEP_CLIENTE", "13010000"},
            {"CIDADE_CLIENTE", " Campinas"},
            {"UF_CLIENTE", "SP"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 30},
            {"PORCENTAGEM_MULTA", 0.0},
        },
    };
    AdicionaTitulos(ctx.linhas, comum, titulos);
}

class RemessaIndustrialBanestes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->nome_arquivo = pasta.filePath(QStringLiteral("IB%1.REM").arg(++arquivos));
        c->itemLayout = item;
        LinhasIndustrial(*c);
        return c;
    }

    static void Altera(ContextoMemoria& c, int linha, const char* coluna, const QVariant& valor)
    {
        AlteraColuna(c, coluna, valor, linha);
    }

    QTemporaryDir pasta;
    int arquivos = 0;
};

TEST_F(RemessaIndustrialBanestes, ArquivosIguaisAosEsperados)
{
    const std::vector<std::pair<RotinaRemessa, const char*>> casos = {
        {GeraRemessaCobrancaIndustrialBrasil, "remessa/industrial_brasil_400.txt"},
        {GeraRemessaCobrancaBanestes, "remessa/banestes_400.txt"},
    };
    for (const auto& [rotina, fixture] : casos) {
        SCOPED_TRACE(fixture);
        auto c = Contexto();
        ConfereComEsperado(rotina, *c, c->linhas, fixture);
    }
}

TEST_F(RemessaIndustrialBanestes, RecusaLayoutsPeloExport)
{
    for (const EscritorRemessa& e : Escritores()) {
        const TLayoutRemessa exportado = BuscaLayoutRemessa(QString::fromLatin1(e.nome));
        ASSERT_NE(exportado, nullptr) << e.nome;
        for (int item : e.recusados) {
            SCOPED_TRACE(std::string(e.nome) + " item " + std::to_string(item));
            auto c = Contexto(item);
            TContextoRemessa* form = c.get();
            EXPECT_THROW(exportado(&form), EAbort);
            c->mensagens.clear();
            EscreveAnterior(c->nome_arquivo);
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, item == 0 ? e.cnab240 : e.outros));
        }
    }
}

TEST_F(RemessaIndustrialBanestes, CarteiraAparadaNoIndustrial)
{
    for (const auto& [carteira, esperada] : std::vector<std::pair<const char*, const char*>>{{" 3 ", "3"}, {"12", "1"}, {"", " "}}) {
        SCOPED_TRACE(carteira);
        auto c = Contexto();
        Altera(*c, 1, "CARTEIRA_IMPRESSAO", carteira);
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaIndustrialBrasil, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, 2, 108, 108), QString::fromLatin1(esperada));
    }
}

// Another TIPO_CNPJ_REMESSA identifies the sender by its agency.
TEST_F(RemessaIndustrialBanestes, BanestesPelaAgencia)
{
    auto c = Contexto();
    for (int linha = 1; linha <= 3; ++linha)
        Altera(*c, linha, "TIPO_CNPJ_REMESSA", "A");
    Altera(*c, 1, "TIPO_INSCRICAO_AGENCIA", "03");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaBanestes, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Trecho(r, 1, 47, 76), "BANCO CORRESPONDENTE LTDA     ");
    EXPECT_EQ(Trecho(r, 2, 2, 17), "0311222333000144");
    // The guarantor's detail still names the company.
    EXPECT_EQ(Trecho(r, 3, 2, 17), "0299888777000166");
    EXPECT_EQ(Trecho(r, 4, 2, 17), "0211222333000144");
}

TEST_F(RemessaIndustrialBanestes, SemLinhasCabecalhoETrailer)
{
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.nome_arquivo = pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome)));
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = Registros(r.arquivo);
        ASSERT_EQ(l.size(), 2);
        EXPECT_EQ(l[0].size(), 401);
        EXPECT_EQ(l[1], QByteArray("9") + QByteArray(393, ' ') + "000002\r");
    }
}

} // namespace
