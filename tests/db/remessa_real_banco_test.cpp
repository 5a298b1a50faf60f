// The Banco Real writer over the real Q_ArquivoReal rows of remittance 97404
// (tests/fixtures/remessa/linhas_remessa.sql): the columns it names exist, and the pairs of
// detail and message record come out numbered as the rows number them.
#include "layouts/remessa/real.h"

#include "remessa/linhas_remessa.h"
#include "support/arquivo_esperado.h"
#include "support/banco_teste.h"
#include "support/geracao_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

TEST(RemessaRealBanco, DetalheEMensagemPorTitulo)
{
    ConectaTeste();
    CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa.sql"));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The billing address of the fixture's customer has no city nor state, which no bank
    // registers: it gets them.
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.cliente SET cidade_cobranca = 'Belo Horizonte', uf_cobranca = 'MG'"
                                   " WHERE codigo_cliente = 97001"));
    ContextoBanco c;
    c.DefineNomeArquivo(pasta.filePath("REAL.REM"));
    PreparaArquivoReal(c.arquivoReal, 97404);
    c.arquivoReal.Open();
    TContextoRemessa* form = &c;
    GeraRemessaCobrancaReal(form);

    const QList<QByteArray> l = LeArquivo(c.nome_arquivo()).split('\n');
    ASSERT_EQ(l.size(), 7);   // six lines and the empty rest after the last line end
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(l[i].size(), 401);
        EXPECT_TRUE(l[i].endsWith('\r'));
        EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
    }
    EXPECT_EQ(l[0].mid(27, 4), "0321");
    EXPECT_EQ(l[1].left(1), "1");
    EXPECT_EQ(l[1].mid(37, 6), "S97107");
    EXPECT_EQ(l[1].mid(64, 7), "     88");
    EXPECT_EQ(l[1].mid(161, 12), "000000000050");
    EXPECT_EQ(l[2].left(7), "8100321");
    EXPECT_EQ(l[2].mid(25, 28), "JUROS POR UM DIA: *  R$ 0,50");
    EXPECT_EQ(l[3].mid(205, 13), "0000000001234");
    EXPECT_EQ(l[4].left(2), "81");
    EXPECT_EQ(l[5].mid(0, 20), "90000020000000120000");
}

// A customer's long name, address, district and city are honest data: the rows cut them as
// the layout's fields take them (40, 40, 12 and 15 positions), and the file is written.
TEST(RemessaRealBanco, NomeEnderecoECidadeLongosCortadosComoOLayout)
{
    ConectaTeste();
    CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa.sql"));
    ExecutaComoDono(QString::fromUtf8(
        "UPDATE kevra_fin.cliente SET razao_social = 'Comércio de Tecidos e Aviamentos São José dos Campos Ltda',"
        "       endereco_cobranca = 'Avenida Presidente Juscelino Kubitschek de Oliveira', numero_cobranca = '4000 bl B',"
        "       bairro_cobranca = 'Jardim Aquarius Norte', cidade_cobranca = 'São José dos Campos', uf_cobranca = 'sp'"
        " WHERE codigo_cliente = 97001"));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoBanco c;
    c.DefineNomeArquivo(pasta.filePath("REAL.REM"));
    PreparaArquivoReal(c.arquivoReal, 97404);
    c.arquivoReal.Open();
    TContextoRemessa* form = &c;
    ASSERT_NO_THROW(GeraRemessaCobrancaReal(form));
    const QList<QByteArray> l = LeArquivo(c.nome_arquivo()).split('\n');
    ASSERT_EQ(l.size(), 7);
    // The detail of the first title, Windows-1252, as the layout writes it: S 40 of the first
    // 40 characters of the name and of the address, S 12 of the district, S 15 of the city.
    EXPECT_EQ(l[1].mid(234, 40), QString::fromUtf8("Comércio de Tecidos e Aviamentos São Jos").toLatin1());
    EXPECT_EQ(l[1].mid(274, 40), QByteArray("Avenida Presidente Juscelino Kubitschek "));
    EXPECT_EQ(l[1].mid(314, 12), QByteArray("Jardim Aquar"));
    EXPECT_EQ(l[1].mid(334, 15), QString::fromUtf8("São José dos Ca").toLatin1());
    EXPECT_EQ(l[1].mid(349, 2), QByteArray("sp"));
}

} // namespace
