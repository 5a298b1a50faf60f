// The Santander writers (Santander, version 2.0, Banespa) against their hand-built golden
// files, their refusals and the fields the golden rows do not reach.
#include "layouts/remessa/santander.h"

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
    static const QString cnab240 = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Santander Banespa.");
    static const QString outros = QString::fromUtf8("Layout não disponível para o Banco Santander Banespa.");
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_santander", GeraRemessaCobrancaSantander, cnab240, outros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_santanderV2_0", GeraRemessaCobrancaSantanderV2_0, cnab240, outros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_banespa", GeraRemessaCobrancaBanespa, cnab240, outros, {0, 2, 3, -1}},
    };
    return e;
}

void LinhasSantander(ContextoMemoria& ctx)
{
    const Valores comum = {
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "4567890123"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"CONTA_CORRENTE", "12345678"},
        {"DIGITO_CONTA_CORRENTE", "9"},
        {"PREFIXO_AGENCIA", "123"},
        {"DIGITO_AGENCIA", "4"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"TOTAL_LINHAS", "000005"},
        {"VALOR_TOTAL_TITULOS", 1744.55},
        {"QTD_TITULOS", 3.0},
    };
    const std::vector<Valores> titulos = {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "00012345"},
            {"VALOR_MULTA", 24.69},
            {"PORCENTAGEM_MULTA", 2.5},
            {"CARTEIRA_IMPRESSAO", "5"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"IMPRIME_BOLETO", 1},
            {"ESPECIE_BOLETO", "01"},
            {"ACEITE_COBRANCA", "S"},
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
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "98765"},
            {"VALOR_MULTA", 0.0},
            {"PORCENTAGEM_MULTA", 0.0},
            {"CARTEIRA_IMPRESSAO", ""},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"IMPRIME_BOLETO", 0},
            {"ESPECIE_BOLETO", "2"},
            {"ACEITE_COBRANCA", "s"},
            {"DATA_EMISSAO", "160125"},
            {"INSTRUCAO_1", "00"},
            {"INSTRUCAO_2", ""},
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
        },
        {
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", " 777"},
            {"VALOR_MULTA", 5.0},
            {"PORCENTAGEM_MULTA", 0.126},
            {"CARTEIRA_IMPRESSAO", "12"},
            {"CODIGO_INSTRUCAO_COBRANCA", "06"},
            {"NUMERO_TITULO", "abc/9"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"IMPRIME_BOLETO", 1},
            {"ESPECIE_BOLETO", "DM"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "170125"},
            {"INSTRUCAO_1", "123"},
            {"INSTRUCAO_2", "5"},
            {"VALOR_MORA_DIARIA", "0000000000010"},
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
        },
    };
    AdicionaTitulos(ctx.linhas, comum, titulos);
}

class RemessaSantander : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->nome_arquivo = pasta.filePath(QStringLiteral("ST%1.REM").arg(++arquivos));
        c->itemLayout = item;
        LinhasSantander(*c);
        return c;
    }

    // One column changed on every row.
    static void Altera(ContextoMemoria& c, const char* coluna, const QVariant& valor)
    {
        AlteraColuna(c, coluna, valor, 0);
    }

    QTemporaryDir pasta;
    int arquivos = 0;
};

TEST_F(RemessaSantander, ArquivosIguaisAosEsperados)
{
    const std::vector<std::pair<RotinaRemessa, const char*>> casos = {
        {GeraRemessaCobrancaSantander, "remessa/santander_400.txt"},
        {GeraRemessaCobrancaSantanderV2_0, "remessa/santander_v2_400.txt"},
        {GeraRemessaCobrancaBanespa, "remessa/banespa_400.txt"},
    };
    for (const auto& [rotina, fixture] : casos) {
        SCOPED_TRACE(fixture);
        auto c = Contexto();
        ConfereComEsperado(rotina, *c, c->linhas, fixture);
    }
}

TEST_F(RemessaSantander, RecusaLayoutsPeloExport)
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

// Positions 383-385 by the account and its digit: the template's marker, then Banespa's.
TEST_F(RemessaSantander, ComplementoDaConta)
{
    struct Caso {
        const char* conta;
        const char* digito;
        const char* santander;
        const char* banespa;
    };
    const std::vector<Caso> casos = {
        {"1234567", "8", "   ", "   "},
        {"12345678", "9", "I89", "i89"},
        {" 123456789 ", "x", "I9X", "i9X"},
        {"12345678", "", "   ", "   "},
    };
    for (const Caso& k : casos) {
        for (bool banespa : {false, true}) {
            SCOPED_TRACE(std::string(k.conta) + "-" + k.digito + (banespa ? " banespa" : ""));
            auto c = Contexto();
            Altera(*c, "CONTA_CORRENTE", k.conta);
            Altera(*c, "DIGITO_CONTA_CORRENTE", k.digito);
            const ResultadoRemessa r = ExecutaRemessa(banespa ? GeraRemessaCobrancaBanespa : GeraRemessaCobrancaSantander, *c);
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            EXPECT_EQ(Trecho(r, 2, 383, 385), QString::fromLatin1(banespa ? k.banespa : k.santander));
        }
    }
}

TEST_F(RemessaSantander, NumerosDoTituloEDaEmpresa)
{
    auto c = Contexto();
    Altera(*c, "NOSSO_NUMERO", "1234567890123");
    Altera(*c, "IDENTIFICACAO_EMPRESA_COBRANCA", "1234567890123456789012");
    Altera(*c, "CONTA_CORRENTE", "9876543210");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaSantander, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Trecho(r, 2, 63, 70), "12345678");                 // the first eight digits
    EXPECT_EQ(Trecho(r, 1, 27, 46), "12345678901234567890");     // first 20
    EXPECT_EQ(Trecho(r, 2, 18, 29), "123456789012");             // first 12
    EXPECT_EQ(Trecho(r, 2, 30, 37), "98765432");                 // first 9, then 8

    // A bank number that is not a whole number fails the conversion, and no file is written.
    auto d = Contexto();
    Altera(*d, "NOSSO_NUMERO", "12A");
    EscreveAnterior(d->nome_arquivo);
    const ResultadoRemessa falha = ExecutaRemessa(GeraRemessaCobrancaSantander, *d);
    EXPECT_FALSE(falha.concluiu);
    EXPECT_FALSE(falha.abortou);
    EXPECT_EQ(falha.arquivo, kArquivoAnterior);
    // Banespa takes it as text.
    const ResultadoRemessa banespa = ExecutaRemessa(GeraRemessaCobrancaBanespa, *d);
    ASSERT_TRUE(banespa.concluiu) << banespa.erro.toStdString();
    EXPECT_EQ(Trecho(banespa, 2, 63, 70), "0000012A");
}

TEST_F(RemessaSantander, SemLinhasCabecalhoETrailer)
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
        EXPECT_EQ(l[1].left(20), QByteArray("9") + (e.rotina == GeraRemessaCobrancaBanespa ? "000000" : "000002") +
                                     QByteArray(13, '0'));
        EXPECT_EQ(l[1].mid(394, 6), "000002");
    }
}

} // namespace
