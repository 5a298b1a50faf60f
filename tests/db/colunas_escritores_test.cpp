// The columns the writers read, against the real row statements: every column any writer
// names (its tables, its hooks as they run over real rows) is in one of the statements it
// reads from. (The in-memory context's list of the remittance rows is checked against the
// query in linhas_remessa_test.cpp.)
#include "core/db/query.h"
#include "core/global_library.h"
#include "host/exports.h"
#include "layouts/registro.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"
#include "support/contexto_memoria.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

constexpr double kRemessa = 97401, kRemessaItau = 97403, kRemessaReal = 97404;

class ColunasDosEscritores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ConectaTeste();
        CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa.sql"));
    }

    // The statement's columns, upper-cased.
    static QSet<QString> Nomes(const DataSet& d)
    {
        QSet<QString> r;
        for (int i = 0; i < d.FieldCount(); ++i)
            r.insert(d.Fields(i).FieldName().toUpper());
        return r;
    }

    // The statement's columns and rows into an in-memory dataset.
    static void Copia(DataSet& origem, DataSet& destino)
    {
        std::vector<ColunaTeste> colunas;
        for (int i = 0; i < origem.FieldCount(); ++i)
            colunas.push_back({origem.Fields(i).FieldName().toUpper(), origem.Fields(i).DataType()});
        DefineColunas(destino, colunas);
        for (origem.First(); !origem.Eof(); origem.Next()) {
            std::vector<std::pair<QString, QVariant>> valores;
            for (int i = 0; i < origem.FieldCount(); ++i)
                valores.emplace_back(colunas[static_cast<size_t>(i)].nome, origem.Fields(i).Value());
            AdicionaLinha(destino, valores);
        }
        destino.First();
    }
};

// Every writer runs over the real rows of a remittance (its tables built, its hooks run);
// each column it named is in the remittance rows or in one of the other statements the
// detail window opens for the writers.
TEST_F(ColunasDosEscritores, CadaColunaLidaExisteNasConsultas)
{
    Query q(&Conexao());
    QSet<QString> reais;
    PreparaRemessaCNAB400(q, kRemessa, 237);
    q.Open();
    reais += Nomes(q);
    ContextoMemoria ctx;
    Copia(q, ctx.linhas);
    PreparaBanco(q, 237, 9701.0);
    q.Open();
    reais += Nomes(q);
    Copia(q, ctx.banco);
    PreparaParametros(q, 77);
    q.Open();
    reais += Nomes(q);
    Copia(q, ctx.parametros);
    PreparaArquivoItau(q, kRemessaItau);
    q.Open();
    reais += Nomes(q);
    PreparaArquivoReal(q, kRemessaReal);
    q.Open();
    reais += Nomes(q);
    PreparaBradescoRegistro7(q, QStringLiteral("99888777000166"));
    q.Open();
    reais += Nomes(q);
    ASSERT_GT(ctx.linhas.RecordCount(), 0);

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    for (const QString& nome : NomesLayoutRemessa()) {
        SCOPED_TRACE(nome.toStdString());
        const TLayoutRemessa layout = BuscaLayoutRemessa(nome);
        ASSERT_NE(layout, nullptr);
        ctx.DefineNomeArquivo(pasta.filePath(nome + QStringLiteral(".REM")));
        ctx.linhas.First();
        TContextoRemessa* form = &ctx;
        try {
            layout(&form);
        } catch (const std::exception&) {
            // A writer that refuses these rows has still built its tables.
        }
    }
    // The writers name well over a hundred columns; an empty list would prove nothing.
    EXPECT_GT(kt::layouts::ColunasNomeadas().size(), 100);
    QStringList fora;
    for (const QString& coluna : kt::layouts::ColunasNomeadas())
        if (!reais.contains(coluna.toUpper()))
            fora << coluna;
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u' ').toStdString();
}

} // namespace
