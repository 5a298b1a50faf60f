/*
 * Drives return readers against in-memory contexts and checks the rows, messages and outcome they
 * leave. Motive tables are probed from outside, by looking up each possible code, so the count
 * needs no access to their rows. Dataset rows are copied into maps keyed by field name.
 */
#include "leitores_retorno_teste.h"

#include <gtest/gtest.h>

namespace kt::teste {

int ContaMotivos(const kt::layouts::retorno::TabelaMotivos& tabela, int ocorrencia, int largura)
{
    const QString simbolos = largura == 2 ? QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                          : QStringLiteral("0123456789");
    int total = 0;
    std::vector<int> i(static_cast<size_t>(largura), 0);
    for (;;) {
        QString codigo;
        for (int d : i)
            codigo += simbolos[d];
        if (!tabela(ocorrencia, codigo).isEmpty())
            ++total;
        int p = largura - 1;
        // Counts like an odometer: a position that runs out of symbols returns to 0 and carries
        // left. With width 2, "0Z" is followed by "10"; the carry out of "ZZ" leaves p at -1,
        // after 1296 codes.
        while (p >= 0 && ++i[static_cast<size_t>(p)] == simbolos.size())
            i[static_cast<size_t>(p--)] = 0;
        if (p < 0)
            return total;
    }
}

std::vector<QVariantMap> Linhas(DataSet& ds)
{
    std::vector<QVariantMap> linhas;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantMap linha;
        for (int i = 0; i < ds.FieldCount(); ++i)
            linha.insert(ds.Fields(i).FieldName(), ds.Fields(i).Value());
        linhas.push_back(linha);
    }
    return linhas;
}

void VerificaItensEMensagens(RotinaRetorno rotina, const QString& arquivo, bool le444, size_t linhas,
                             const QString& mensagemNome, const QString& mensagemLayout,
                             const std::function<void(ContextoRetornoMemoria&)>& prepara)
{
    for (int item : {0, 1, 2, 3}) {
        SCOPED_TRACE(item);
        // A fresh context per item keeps rows and messages from adding up across runs.
        ContextoRetornoMemoria ctx;
        if (prepara)
            prepara(ctx);
        ctx.DefineArquivoImportado(arquivo);
        ctx.itemLayout = item;
        ASSERT_TRUE(ExecutaRetorno(rotina, ctx).concluiu);
        const bool le = item == 1 || (item == 2 && le444);
        EXPECT_EQ(ctx.gravadas.size(), le ? linhas : 0u);
        // Must be fatal, because mensagens[0] is read below.
        ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u);
        if (item == 0) {
            EXPECT_EQ(ctx.mensagens[0].first, mensagemLayout);
            EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
        }
    }
    ContextoRetornoMemoria recusado;
    if (prepara)
        prepara(recusado);
    recusado.DefineArquivoImportado(arquivo);
    recusado.nomeAceito = false;
    EXPECT_TRUE(ExecutaRetorno(rotina, recusado).abortou);
    EXPECT_TRUE(recusado.gravadas.empty());
    // A single recorded call shows that the reader stopped at the refused name.
    EXPECT_EQ(recusado.chamadas.size(), 1);
    ASSERT_EQ(recusado.mensagens.size(), 1u);
    EXPECT_EQ(recusado.mensagens[0].first, mensagemNome);
    EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
}

} // namespace kt::teste
