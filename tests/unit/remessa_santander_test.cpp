// The Santander writers (Santander, version 2.0, Banespa): the fields the golden rows do
// not reach and the trailer of the empty remittance; their golden files and refusals are
// rows of the writer table (remessa_escritores_test.cpp).
#include "layouts/remessa/santander.h"

#include "core/erros.h"
#include "host/exports.h"
#include "linhas_santander.h"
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

class RemessaSantander : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(QStringLiteral("ST%1.REM").arg(++arquivos)));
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
    Altera(*c, "NOSSO_NUMERO", "12345678");
    Altera(*c, "IDENTIFICACAO_EMPRESA_COBRANCA", "1234567890123456789012");
    Altera(*c, "CONTA_CORRENTE", "9876543210");
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaSantander, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Trecho(r, 2, 63, 70), "12345678");                 // the eight digits
    EXPECT_EQ(Trecho(r, 1, 27, 46), "12345678901234567890");     // first 20
    EXPECT_EQ(Trecho(r, 2, 18, 29), "123456789012");             // first 12
    EXPECT_EQ(Trecho(r, 2, 30, 37), "98765432");                 // first 9, then 8

    // A bank number that is not a whole number is refused with a message naming title and
    // field, and no file is written.
    auto d = Contexto();
    AlteraColuna(*d, "NOSSO_NUMERO", "12A", 1);
    EscreveAnterior(d->nome_arquivo());
    const ResultadoRemessa falha = ExecutaRemessa(GeraRemessaCobrancaSantander, *d);
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        falha, *d,
        QString::fromUtf8("O campo NOSSO_NUMERO (posições 63 a 70) do título %1 não pôde ser lido ('12A' não é um valor "
                          "inteiro válido). O arquivo não foi gerado.")
            .arg(d->linhas.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString())));
    d->mensagens.clear();
    // Banespa takes it as text, and a letter in it is refused as well: the field is numeric
    // at the bank.
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaBanespa, *d), *d,
        QString::fromUtf8("O campo NOSSO_NUMERO (posições 63 a 70) do título %1 contém \"12A\", que não é um número. O arquivo "
                          "não foi gerado.")
            .arg(d->linhas.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString())));
}

// A remittance without rows has nothing to register: every writer refuses it with one
// message and leaves an earlier file as it was.
TEST_F(RemessaSantander, SemLinhasRecusada)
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
