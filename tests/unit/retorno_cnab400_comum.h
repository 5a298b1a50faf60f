#pragma once
// Helpers of the tests of the CNAB 400 readers that read the "CNAB 400" item alone
// (Santander, Banco do Brasil, Pine, Unibanco and Citibank families).

#include "layouts/retorno/leitor_retorno.h"
#include "support/contexto_retorno_memoria.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace kt::teste::cnab400 {

inline QDateTime Dia(int a, int m, int d)
{
    return QDateTime(QDate(a, m, d), QTime(0, 0));
}

// A column's value as text, so that a null and a value compare plainly in a test.
inline std::string Repr(const QVariant& v)
{
    return v.isNull() ? std::string("<nulo>") : v.toString().toStdString();
}

// The (occurrence, code) pairs of a table that have a text, codes 00 to 99 under the
// occurrence given, or under every occurrence 0 to 99.
inline int LinhasDaTabela(const kt::layouts::retorno::TabelaDeMotivos& t, int ocorrencia = -1)
{
    int n = 0;
    for (int o = 0; o < 100; ++o) {
        if (ocorrencia >= 0 && o != ocorrencia)
            continue;
        for (int c = 0; c < 100; ++c)
            n += t.Texto(o, QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))).isEmpty() ? 0 : 1;
    }
    return n;
}

// Runs the reader over a file of these lines; the rows it stored.
inline std::vector<QVariantMap> Le(RotinaRetorno rotina, const QStringList& linhas, ContextoRetornoMemoria& ctx)
{
    QTemporaryDir pasta;
    ctx.ArquivoImportado = EscreveArquivoRetorno(pasta.path(), QStringLiteral("RET.TXT"), linhas);
    const ResultadoRetorno r = ExecutaRetorno(rotina, ctx);
    EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
    return ctx.gravadas;
}

// Only "CNAB 400" is read: "CNAB240 Febraban" shows the layout message, "CNAB 444" and
// "CNAB240 Autbank" read nothing and show nothing; a refused file name shows the name
// message and ends with the silent abort, with no row.
inline void VerificaItensEMensagens(RotinaRetorno rotina, const QString& arquivo, const QString& mensagemNome,
                                    const QString& mensagemLayout)
{
    for (int item : {0, 2, 3}) {
        ContextoRetornoMemoria ctx;
        ctx.ArquivoImportado = arquivo;
        ctx.itemLayout = item;
        ASSERT_TRUE(ExecutaRetorno(rotina, ctx).concluiu) << item;
        EXPECT_TRUE(ctx.gravadas.empty()) << item;
        ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
        if (item == 0) {
            EXPECT_EQ(ctx.mensagens[0].first, mensagemLayout);
            EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
        }
    }
    ContextoRetornoMemoria recusado;
    recusado.ArquivoImportado = arquivo;
    recusado.nomeAceito = false;
    EXPECT_TRUE(ExecutaRetorno(rotina, recusado).abortou);
    EXPECT_TRUE(recusado.gravadas.empty());
    EXPECT_EQ(recusado.chamadas.size(), 1);
    ASSERT_EQ(recusado.mensagens.size(), 1u);
    EXPECT_EQ(recusado.mensagens[0].first, mensagemNome);
    EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
}

// The name message of a bank, as its readers write it.
inline QString MensagemNome(const char* banco)
{
    return QString::fromUtf8("Nome do arquivo fora do padrão para o %1.\rVerifique os prefixos e extensões de "
                             "retorno, cadastrados no Banco.")
        .arg(QString::fromUtf8(banco));
}

} // namespace kt::teste::cnab400
