// The Industrial do Brasil and Banestes writers: the choices the golden rows do not reach
// and the trailer of the empty remittance; their golden files and refusals are rows of the
// writer table (remessa_escritores_test.cpp).
#include "layouts/remessa/industrial_banestes.h"

#include "core/erros.h"
#include "host/exports.h"
#include "linhas_industrial_banestes.h"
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

class RemessaIndustrialBanestes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(QStringLiteral("IB%1.REM").arg(++arquivos)));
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

// A remittance without rows has nothing to register: every writer refuses it with one
// message and leaves an earlier file as it was.
TEST_F(RemessaIndustrialBanestes, SemLinhasRecusada)
{
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome))));
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, c), c, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

} // namespace
