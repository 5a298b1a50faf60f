#pragma once
// Helpers for the return readers' tests: a form whose new rows carry values a reader may
// leave alone, a fixture that runs a reader over hand-built lines, and the count of the
// texts a motive table holds.

#include "layouts/retorno/leitor_retorno.h"
#include "leitores_retorno_teste.h"
#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kt::teste::familias {

using kt::teste::Dia;

// New rows with CODIGO_EMPRESA_BANCO 7 and DATA_OPERACAO 01/01/2000, so that a test sees
// whether a reader sets, clears or keeps them.
class ContextoComPadroes : public ContextoRetornoMemoria {
public:
    ContextoComPadroes()
    {
        retorno.AfterInsert = [padrao = retorno.AfterInsert](DataSet& ds) {
            padrao(ds);
            ds.FieldByName(QStringLiteral("CODIGO_EMPRESA_BANCO")).SetValue(7);
            ds.FieldByName(QStringLiteral("DATA_OPERACAO")).SetValue(Dia(2000, 1, 1));
        };
    }
};

class LeitorFamilia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    ResultadoRetorno Le(RotinaRetorno rotina, ContextoRetornoMemoria& ctx, const QStringList& linhas,
                        const QString& nome = QStringLiteral("RETORNO.RET"))
    {
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), nome, linhas));
        return ExecutaRetorno(rotina, ctx);
    }

    // A reader of item 1 alone: item 0 shows the layout message, 2 and 3 read nothing and
    // say nothing; a refused file name shows the name message and aborts with no row.
    void ConfereItensEMensagens(RotinaRetorno rotina, const QStringList& arquivo, const QString& bancoNome,
                                const QString& mensagemLayout)
    {
        for (int item : {0, 2, 3}) {
            ContextoRetornoMemoria ctx;
            ctx.itemLayout = item;
            ASSERT_TRUE(Le(rotina, ctx, arquivo).concluiu) << item;
            EXPECT_TRUE(ctx.gravadas.empty()) << item;
            ASSERT_EQ(ctx.mensagens.size(), item == 0 ? 1u : 0u) << item;
            if (item == 0) {
                EXPECT_EQ(ctx.mensagens[0].first, mensagemLayout);
                EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
            }
        }
        ContextoRetornoMemoria recusado;
        recusado.nomeAceito = false;
        EXPECT_TRUE(Le(rotina, recusado, arquivo).abortou);
        EXPECT_TRUE(recusado.gravadas.empty());
        ASSERT_EQ(recusado.mensagens.size(), 1u);
        EXPECT_EQ(recusado.mensagens[0].first,
                  QString::fromUtf8("Nome do arquivo fora do padrão para o %1.\rVerifique os prefixos e extensões de "
                                    "retorno, cadastrados no Banco.")
                      .arg(bancoNome));
        EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
    }

    // Lines read in one file, one row each: the MOTIVO_REJEICAO each gives.
    struct CasoMotivo {
        QString linha;
        QString esperado;
    };
    void ConfereMotivos(RotinaRetorno rotina, const std::vector<CasoMotivo>& casos)
    {
        QStringList linhas;
        for (const CasoMotivo& c : casos)
            linhas << c.linha;
        ContextoRetornoMemoria ctx;
        ASSERT_TRUE(Le(rotina, ctx, linhas).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), casos.size());
        for (size_t i = 0; i < casos.size(); ++i)
            EXPECT_EQ(ctx.gravadas[i].value("MOTIVO_REJEICAO").toString(), casos[i].esperado) << "linha " << i + 1;
    }

    QTemporaryDir pasta;
};

// How many codes of `largura` digits or capital letters have a text, per occurrence.
inline std::map<int, int> ContaMotivosPorOcorrencia(const kt::layouts::retorno::TabelaDeMotivos& tabela, int largura,
                                                    const std::vector<int>& ocorrencias)
{
    static const QString alfabeto = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::vector<QString> codigos{QString()};
    for (int i = 0; i < largura; ++i) {
        std::vector<QString> maiores;
        for (const QString& c : codigos)
            for (QChar ch : alfabeto)
                maiores.push_back(c + ch);
        codigos = std::move(maiores);
    }
    std::map<int, int> n;
    for (int oc : ocorrencias)
        for (const QString& c : codigos)
            if (!tabela.Texto(oc, c).isEmpty())
                ++n[oc];
    return n;
}

inline std::vector<int> Ocorrencias0a99()
{
    std::vector<int> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(i);
    return v;
}

} // namespace kt::teste::familias
