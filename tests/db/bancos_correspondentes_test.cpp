// The banks a correspondent's return header may name: the correspondent banks of the
// bank's titles, of the return's account when it is known, read from the database.
#include "core/global_library.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_memoria.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kt;

TEST(BancosCorrespondentes, OsDosTitulosDoBancoEDaConta)
{
    teste::ConectaTeste();
    const auto limpa = [] {
        teste::ExecutaComoDono(QStringLiteral(
            "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 990001 AND 990004"));
    };
    limpa();
    // Bank 637: correspondent 341 in account 9901, 33 in account 9902 (as its correspondent
    // account), none in a third; bank 655 names 104.
    teste::ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente,\n"
        "       codigo_banco, banco_correspondente, sequencial_conta_corrente, seq_conta_correspondente, valor)\n"
        "SELECT t.chave, 1, t.numero, (SELECT min(codigo_cliente) FROM kevra_fin.cliente), t.banco, t.correspondente,\n"
        "       t.conta, t.contacorr, 10\n"
        "  FROM (VALUES (990001, 'COR1', 637, 341, 9901, NULL),\n"
        "               (990002, 'COR2', 637, 33, NULL, 9902),\n"
        "               (990003, 'COR3', 637, NULL, 9903, NULL),\n"
        "               (990004, 'COR4', 655, 104, 9901, NULL))\n"
        "       AS t(chave, numero, banco, correspondente, conta, contacorr)"));
    struct Caso {
        double conta;
        std::vector<int> esperados;
    };
    for (const Caso& c : {Caso{9901, {341}}, Caso{9902, {33}}, Caso{9903, {}}, Caso{0, {33, 341}}}) {
        SCOPED_TRACE(c.conta);
        teste::ContextoRetornoMemoria ctx;
        ctx.DefineSeqConta(c.conta);
        std::vector<int> achados = ctx.TContextoRetorno::BancosCorrespondentes(637);
        std::sort(achados.begin(), achados.end());
        EXPECT_EQ(achados, c.esperados);
    }
    limpa();
}

} // namespace
