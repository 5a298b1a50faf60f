// The boleto message builder's own queries on the real database: the bank's template,
// the title's invoice, order and customer/agent lookups and the configuration read.
#include "layouts/remessa/mensagem_boleto.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

using namespace kt::teste;

namespace {

TEST(MensagemBoletoConsultas, RunOnTheDatabaseAndFillTheTemplate)
{
    ConectaTeste();
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.banco SET observacao_boleto = 'Cliente <codigo cliente> NF <numero nota>'"
                                   " WHERE codigo_banco = 104"));
    kt::layouts::ConsultasBoleto& c = kt::layouts::Consultas();
    EXPECT_EQ(c.Modelo(104), QStringLiteral("Cliente <codigo cliente> NF <numero nota>"));
    EXPECT_EQ(c.Modelo(99999), QString());
    for (auto busca : {kt::layouts::ConsultasBoleto::Busca::NotaSaida, kt::layouts::ConsultasBoleto::Busca::Pedido,
                       kt::layouts::ConsultasBoleto::Busca::ClienteAgente}) {
        EXPECT_NO_THROW(c.Valores(busca, 1001));
        EXPECT_TRUE(c.Valores(busca, 99999999).isEmpty());
    }
    EXPECT_NO_THROW(c.Configuracao(QStringLiteral("calculo_mora")));
    const QString m = kt::layouts::MontaMensagemBoleto(104, 1001, 0);
    EXPECT_FALSE(m.contains(QStringLiteral("<codigo cliente>"))) << m.toStdString();
}

} // namespace
