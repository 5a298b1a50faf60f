#pragma once
// Checks shared by the bank return readers' tests: a motive table's size, counted by
// probing every code of one or two letters and digits, and the layout items and file
// names a reader refuses.

#include "support/contexto_retorno_memoria.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace kt::teste {

inline const QStringList& CodigosDeMotivo()
{
    static const QStringList codigos = [] {
        const QString simbolos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        QStringList c;
        for (QChar a : simbolos) {
            c << QString(a);
            for (QChar b : simbolos)
                c << QString(a) + b;
        }
        return c;
    }();
    return codigos;
}

inline int ContaTextos(const std::function<QString(const QString& codigo)>& texto)
{
    int n = 0;
    for (const QString& c : CodigosDeMotivo())
        n += texto(c).isEmpty() ? 0 : 1;
    return n;
}

// A CNAB 400 reader that reads only the "CNAB 400" item: item 0 shows its layout
// message, items 2 and 3 nothing, and none of them reads a line or looks anything up
// past the name check; a refused file name shows the name message and aborts.
// `prepara` readies a context for a layout item over a file with detail lines.
inline void ConfereItensRecusados(RotinaRetorno rotina,
                                  const std::function<void(ContextoRetornoMemoria&, int item)>& prepara,
                                  const QString& mensagemLayout, const QString& mensagemNome)
{
    for (int item : {0, 2, 3}) {
        ContextoRetornoMemoria ctx;
        prepara(ctx, item);
        ASSERT_TRUE(ExecutaRetorno(rotina, ctx).concluiu) << item;
        EXPECT_TRUE(ctx.gravadas.empty()) << item;
        EXPECT_EQ(ctx.chamadas.size(), 1) << item;
        ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
        if (item == 0) {
            EXPECT_EQ(ctx.mensagens[0].first, mensagemLayout);
            EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
        }
    }
    ContextoRetornoMemoria recusado;
    prepara(recusado, 1);
    recusado.nomeAceito = false;
    EXPECT_TRUE(ExecutaRetorno(rotina, recusado).abortou);
    EXPECT_TRUE(recusado.gravadas.empty());
    EXPECT_EQ(recusado.chamadas.size(), 1);
    ASSERT_EQ(recusado.mensagens.size(), 1u);
    EXPECT_EQ(recusado.mensagens[0].first, mensagemNome);
    EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
}

} // namespace kt::teste
