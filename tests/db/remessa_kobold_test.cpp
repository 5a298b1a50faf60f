// The Kobold writer with its check digit asked of the host's database: the expected file
// over the rows of AdicionaLinhasFactoring, and the failing host function, whose error
// reaches the caller with no file written in place of the earlier one.
#include "layouts/remessa/factoring.h"

#include "support/banco_teste.h"
#include "support/linhas_factoring.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kt::teste;

namespace {

class RemessaKobold : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ConectaTeste(); }
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        ctx.DefineNomeArquivo(pasta.filePath(QStringLiteral("KOBOLD.REM")));
        AdicionaLinhasFactoring(ctx.linhas);
    }
    QTemporaryDir pasta;
    ContextoMemoria ctx;
};

TEST_F(RemessaKobold, ArquivoIgualAoEsperado)
{
    ConfereComEsperado(GeraRemessaCobrancaKobold, ctx, ctx.linhas, "remessa/kobold_400.txt");
}

TEST_F(RemessaKobold, ConsultaDoDigitoFalha)
{
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION pkg_remessa.numero_titulo_kobold(p_numero varchar) RETURNS varchar "
        "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'pacote de remessa indisponível'; END $$"));
    EscreveAnterior(ctx.nome_arquivo());
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaKobold, ctx);
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION pkg_remessa.numero_titulo_kobold(p_numero varchar) RETURNS varchar "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
        "SELECT pkg_remessa.dv_modulo11(COALESCE(kevra.so_numero(p_numero), '0')) $$"));
    EXPECT_FALSE(r.concluiu);
    EXPECT_FALSE(r.abortou);
    EXPECT_TRUE(r.erro.contains(QStringLiteral("pacote de remessa indisponível"))) << r.erro.toStdString();
    EXPECT_EQ(r.arquivo, kArquivoAnterior);
    EXPECT_TRUE(SemTemporarios(ctx));
}

} // namespace
