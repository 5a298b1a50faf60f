// The boleto message builder's own queries on the real database: the bank's template,
// the title's invoice, order and customer/agent lookups and the configuration read.
#include "layouts/remessa/mensagem_boleto.h"
#include "support/banco_teste.h"
#include "support/contexto_memoria.h"

#include <gtest/gtest.h>

using namespace kt::teste;

namespace {

TEST(MensagemBoletoConsultas, RunOnTheDatabaseAndFillTheTemplate)
{
    ConectaTeste();
    // The demo data has no Caixa row: the test makes its own, so that it does not depend on
    // another test having created it in the same database.
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fin.banco (codigo_banco, nome, observacao_boleto)"
                                   " VALUES (104, 'CAIXA', 'Cliente <codigo cliente> NF <numero nota>')"
                                   " ON CONFLICT (codigo_banco) DO UPDATE SET observacao_boleto = EXCLUDED.observacao_boleto"));
    ContextoMemoria ctx;
    kt::layouts::ConsultasDoBanco doBanco(ctx);
    kt::layouts::ConsultasBoleto& c = kt::layouts::Consultas(doBanco);
    EXPECT_EQ(c.Modelo(104), QStringLiteral("Cliente <codigo cliente> NF <numero nota>"));
    EXPECT_EQ(c.Modelo(99999), QString());
    for (auto busca : {kt::layouts::ConsultasBoleto::Busca::NotaSaida, kt::layouts::ConsultasBoleto::Busca::Pedido,
                       kt::layouts::ConsultasBoleto::Busca::ClienteAgente}) {
        EXPECT_NO_THROW(c.Valores(busca, 1001));
        EXPECT_TRUE(c.Valores(busca, 99999999).isEmpty());
    }
    EXPECT_NO_THROW(c.Configuracao(QStringLiteral("calculo_mora")));
    const QString m = kt::layouts::MontaMensagemBoleto(c, 104, 1001, 0);
    EXPECT_FALSE(m.contains(QStringLiteral("<codigo cliente>"))) << m.toStdString();
}

} // namespace
