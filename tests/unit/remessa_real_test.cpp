// The Banco Real writer against its hand-built golden file for every layout item, without
// rows and with a value longer than its field.
#include "layouts/remessa/real.h"

#include "host/exports.h"
#include "linhas_real.h"
#include "linhas_titulos.h"
#include "remessa_casos.h"
#include "support/arquivo_esperado.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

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

// A bank number that is not the seven characters the layout takes whole is refused naming
// the title, the field and its positions, not with an error of the record's own.
TEST_F(RemessaReal, NumeroDoBancoForaDaLarguraNomeado)
{
    for (const auto& [valor, problema] : std::vector<std::pair<QString, QString>>{
             {QString(30, u'7'), QString::fromUtf8("tem 30 caracteres, mais que as 7 posições do layout")},
             {QStringLiteral("12345"), QString::fromUtf8("tem 5 caracteres, e o layout pede exatamente 7")}}) {
        SCOPED_TRACE(valor.toStdString());
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath("BANCO.REM"));
        LinhasReal(c);
        c.arquivoReal.First();
        c.arquivoReal.Edit();
        c.arquivoReal.FieldByName("NUMERO_TITULO_BANCO").SetValue(valor);
        c.arquivoReal.Post();
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(
            ExecutaRemessa(GeraRemessaCobrancaReal, c), c,
            QString::fromUtf8("O campo NUMERO_TITULO_BANCO (posições 65 a 71) do título nf123-1 %1. O arquivo não foi gerado.")
                .arg(problema)));
    }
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
