// The service failures list: one remittance's failures, in the order they were stored.
#include "forms/relacao_falhas.h"
#include "gui/telas_teste.h"
#include "support/banco_teste.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

QStringList Mensagens(const TF_RelacaoFalhas& f)
{
    QStringList r;
    for (int i = 0; i < f.DTS_RelacaoFalhas->rowCount(); ++i)
        r << f.DTS_RelacaoFalhas->data(f.DTS_RelacaoFalhas->index(i, 0)).toString();
    return r;
}

TEST(RelacaoFalhas, ShowsOnlyTheRemittancesFailures)
{
    Recomeca();
    Connection& c = Conexao();
    c.exec(QStringLiteral("DELETE FROM kevra_fin.erros_remessa_plugboleto"));
    // As the service stores them: no column list, the server's clock.
    for (const auto& [remessa, erro] : {std::pair{1, "12345: CPF do sacado inválido"}, std::pair{2, "678: título já baixado"},
                                        std::pair{1, "12346: vencimento anterior à emissão"}})
        c.exec(QStringLiteral("INSERT INTO kevra_fin.erros_remessa_plugboleto"
                              " VALUES (nextval('kevra_fin.sq_erros_remessa_plugboleto'), :remessa, :erro, clock_timestamp())"),
               {{QStringLiteral("remessa"), remessa}, {QStringLiteral("erro"), QString::fromUtf8(erro)}});

    TF_RelacaoFalhas falhas;
    EXPECT_EQ(falhas.windowTitle(), QStringLiteral("Relação de Falhas - Remessa"));
    struct Caso {
        int remessa;
        QStringList mensagens;
    };
    for (const Caso& caso : std::vector<Caso>{
             {1, {QStringLiteral("12345: CPF do sacado inválido"), QStringLiteral("12346: vencimento anterior à emissão")}},
             {2, {QStringLiteral("678: título já baixado")}},
             {3, {}}}) {
        SCOPED_TRACE(caso.remessa);
        QStringList vistas;
        RoteiroModal().roteiros.push_back([&](QDialog&) {
            EXPECT_EQ(falhas.DTS_RelacaoFalhas->columnCount(), 1);
            EXPECT_EQ(falhas.DTS_RelacaoFalhas->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Mensagem"));
            vistas = Mensagens(falhas);
            falhas.B_Sair->click();
        });
        falhas.MostraErros(caso.remessa);
        EXPECT_EQ(vistas, caso.mensagens);
        EXPECT_FALSE(falhas.SDS_RelacaoFalhas.Active());   // closing the window closes the query
    }
    c.exec(QStringLiteral("DELETE FROM kevra_fin.erros_remessa_plugboleto"));
}

} // namespace
