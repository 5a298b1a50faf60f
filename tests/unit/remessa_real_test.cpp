// The Banco Real writer against its hand-built golden file for every layout item, without
// rows and with a value longer than its field.
#include "layouts/remessa/real.h"

#include "host/exports.h"
#include "linhas_titulos.h"
#include "remessa_casos.h"
#include "support/arquivo_esperado.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const std::vector<ColunaTeste>& ColunasArquivoReal()
{
    static const std::vector<ColunaTeste> c = [] {
        std::vector<ColunaTeste> r;
        for (const char* nome :
             {"AGENCIA", "CONTA", "NOME_EMPRESA", "DATA_REMESSA", "CNPJ_EMPRESA", "SEQUENCIAL_TITULO_RECEBER",
              "NUMERO_TITULO_BANCO", "CARTEIRA", "CODIGO_INSTRUCAO_COBRANCA", "NUMERO_TITULO", "DATA_VENCIMENTO",
              "DATA_EMISSAO", "DATA_DESCONTO", "VALOR", "DESCONTO", "ABATIMENTO", "MORA_DIARIA", "TIPO_INSCRICAO", "CNPJ",
              "RAZAO_SOCIAL", "ENDERECO", "BAIRRO", "CEP", "CIDADE", "UF", "SEQUENCIAL_LINHA", "SEQUENCIAL_LINHA2",
              "QUEBRA", "MENSAGEM1", "MENSAGEM2", "QUANTIDADE_TITULOS", "VALOR_TOTAL", "TOTAL_LINHAS"})
            r.push_back({QString::fromLatin1(nome), kt::FieldType::String});
        return r;
    }();
    return c;
}

void LinhasReal(ContextoMemoria& ctx)
{
    DefineColunas(ctx.arquivoReal, ColunasArquivoReal());
    const Valores comum = {
        {"AGENCIA", "0123"},
        {"CONTA", "45678"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"CNPJ_EMPRESA", "99888777000166"},
        {"QUEBRA", "\r\n8"},
        {"MENSAGEM2", "PROTESTO NO 03. DIA APOS VENCIMENTO"},
        {"QUANTIDADE_TITULOS", "000002"},
        {"VALOR_TOTAL", "0000000173456"},
        {"TOTAL_LINHAS", "000006"},
    };
    const std::vector<Valores> titulos = {
        {
            {"SEQUENCIAL_TITULO_RECEBER", "S101"},
            {"NUMERO_TITULO_BANCO", "  12345"},
            {"CARTEIRA", "1"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"DATA_EMISSAO", "150125"},
            {"MORA_DIARIA", "000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"DESCONTO", "0000000001500"},
            {"ABATIMENTO", "0000000000300"},
            {"TIPO_INSCRICAO", "02"},
            {"CNPJ", "12345678000195"},
            {"RAZAO_SOCIAL", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO", QString::fromUtf8("Rua São João 12")},
            {"BAIRRO", "Centro"},
            {"CEP", "01234000"},
            {"CIDADE", QString::fromUtf8("São Paulo")},
            {"UF", "SP"},
            {"MENSAGEM1", "JUROS POR UM DIA: *  R$ 0,41"},
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEQUENCIAL_LINHA2", "000003"},
        },
        {
            {"SEQUENCIAL_TITULO_RECEBER", "S102"},
            {"NUMERO_TITULO_BANCO", "       "},
            {"CARTEIRA", "2"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "1234567890"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"DATA_EMISSAO", "160125"},
            {"MORA_DIARIA", "000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"DESCONTO", "0000000000000"},
            {"ABATIMENTO", "0000000000000"},
            {"TIPO_INSCRICAO", "01"},
            {"CNPJ", "12345678909000"},
            {"RAZAO_SOCIAL", "Maria Aparecida"},
            {"ENDERECO", "Av. Brasil 1500"},
            {"BAIRRO", " "},
            {"CEP", "04538132"},
            {"CIDADE", "Rio de Janeiro"},
            {"UF", "RJ"},
            {"MENSAGEM1", " "},
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEQUENCIAL_LINHA2", "000005"},
        },
    };
    AdicionaTitulos(ctx.arquivoReal, comum, titulos);
}

class RemessaReal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }
    QTemporaryDir pasta;
};

// The writer takes no layout choice: every item gives the same file, through the export too.
TEST_F(RemessaReal, ArquivoIgualAoEsperadoEmQualquerLayout)
{
    for (int item : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(item);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("REAL%1.REM").arg(item + 1)));
        c.itemLayout = item;
        LinhasReal(c);
        ConfereComEsperado(GeraRemessaCobrancaReal, c, c.arquivoReal, "remessa/real_400.txt");
    }
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("EXPORT.REM"));
    c.itemLayout = 0;
    LinhasReal(c);
    const TLayoutRemessa exportado = BuscaLayoutRemessa(QStringLiteral("ex_gera_remessa_cobranca_real"));
    ASSERT_NE(exportado, nullptr);
    TContextoRemessa* form = &c;
    exportado(&form);
    EXPECT_TRUE(ArquivoIgualAo(LeArquivo(c.nome_arquivo()), "remessa/real_400.txt"));
}

// A remittance without rows has nothing to register: it is refused with one message and an
// earlier file stays as it was.
TEST_F(RemessaReal, SemLinhasRecusada)
{
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("VAZIO.REM"));
    DefineColunas(c.arquivoReal, ColunasArquivoReal());
    EscreveAnterior(c.nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(GeraRemessaCobrancaReal, c), c, kt::layouts::MensagemRemessaSemTitulos()));
}

// The client's name goes whole: one longer than its field stops the file and names the title.
TEST_F(RemessaReal, NomeMaiorQueOCampo)
{
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("LONGO.REM"));
    LinhasReal(c);
    c.arquivoReal.Last();
    c.arquivoReal.Edit();
    c.arquivoReal.FieldByName("RAZAO_SOCIAL").SetValue(QString(41, u'M'));
    c.arquivoReal.Post();
    EscreveAnterior(c.nome_arquivo());
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaReal, c);
    EXPECT_TRUE(r.abortou);
    ASSERT_EQ(c.mensagens.size(), 1u);
    EXPECT_TRUE(c.mensagens[0].first.contains("1234567890")) << c.mensagens[0].first.toStdString();
    EXPECT_TRUE(c.mensagens[0].first.contains("235 a 274")) << c.mensagens[0].first.toStdString();
    EXPECT_EQ(r.arquivo, kArquivoAnterior);
}

// What the bank refuses or would misread stops the file before it is written, naming title,
// field and positions; the client's CNPJ is the column CNPJ here.
TEST_F(RemessaReal, RecusaOQueOBancoRecusaria)
{
    const auto contexto = [&] {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath("RECUSA.REM"));
        LinhasReal(*c);
        return c;
    };
    ConfereRecusasDeCampo(GeraRemessaCobrancaReal, contexto,
                          RecusasDeCampo({.titulo = QStringLiteral("nf123-1"), .inscricao = "CNPJ"}),
                          [](ContextoMemoria& c) -> kt::DataSet& { return c.arquivoReal; });
    ConfereContaQueNaoCabe(GeraRemessaCobrancaReal, contexto, QStringLiteral("nf123-1"),
                           [](ContextoMemoria& c) -> kt::DataSet& { return c.arquivoReal; });
}

} // namespace
