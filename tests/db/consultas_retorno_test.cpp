// The in-memory return rows the readers' and processing tests work on must be the rows
// the detail window reads: every column of the in-memory context exists in the real row
// query, with a type of the same kind, so a reader or an engine tested in memory finds
// on the database what it found in the test.
#include "core/dataset.h"
#include "core/db/query.h"
#include "core/global_library.h"
#include "retorno/consultas_retorno.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_memoria.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace kt;
using namespace kt::teste;

namespace {

bool MesmoTipo(FieldType memoria, FieldType banco)
{
    if (IsNumericType(memoria))
        return IsNumericType(banco);
    if (memoria == FieldType::String)
        return banco == FieldType::String || banco == FieldType::Memo;
    return memoria == banco;
}

TEST(ConsultasRetorno, InMemoryRowColumnsAreColumnsOfTheRealRowQueries)
{
    ConectaTeste();
    DataSet memoria;
    DefineColunasRetorno(memoria);
    for (const auto& [nome, sql] : {std::pair{"linhas do leitor", retorno::SqlLinhasRetorno()},
                                    std::pair{"linhas do serviço", retorno::SqlLinhasServico()}}) {
        SCOPED_TRACE(nome);
        Query q(&Conexao(), QStringLiteral("qryLinhas"));
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(0);
        q.Open();
        EXPECT_TRUE(q.IsEmpty());
        for (int i = 0; i < memoria.FieldCount(); ++i) {
            const Field& f = memoria.Fields(i);
            // The service rows are settled from their title's amounts (processing never
            // reads these two of them).
            if (sql == retorno::SqlLinhasServico() &&
                (f.FieldName() == QLatin1String("VALOR_ABERTO") || f.FieldName() == QLatin1String("VALOR_LIQUIDAR_RETORNO")))
                continue;
            const Field* real = q.FindField(f.FieldName());
            ASSERT_NE(real, nullptr) << f.FieldName().toStdString();
            EXPECT_TRUE(MesmoTipo(f.DataType(), real->DataType()))
                << f.FieldName().toStdString() << ": " << FieldTypeName(f.DataType()) << " / " << FieldTypeName(real->DataType());
        }
    }
}

// The reader rows of a long return find each row's title by its key: a join let the planner
// read the whole title table for them. What they show of the title (its write-off date) is
// the title's, and a row without a title shows none.
TEST(ConsultasRetorno, TheRowsOfALongReturnReadTheirTitlesByKey)
{
    ConectaTeste();
    const auto limpa = [] {
        ExecutaComoDono(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 79901;"
                                       "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno = 79901;"
                                       "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 7990001 AND 7999999"));
    };
    limpa();
    const auto desfaz = qScopeGuard(limpa);
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, valor,"
        " data_baixa)"
        " SELECT 7990000 + g, 1, 'LONGO-' || g, (SELECT min(codigo_cliente) FROM kevra_fin.cliente), 10,"
        "        CASE WHEN g % 2 = 0 THEN TIMESTAMP '2026-12-01' END FROM generate_series(1, 3000) g;"
        "INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, data) VALUES (79901, 1, 237, '2026-12-02');"
        "INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, linha, sequencial_titulo_receber)"
        " SELECT 7990000 + g, 79901, g + 1, CASE WHEN g <= 3000 THEN 7990000 + g END FROM generate_series(1, 3001) g;"
        "ANALYZE kevra_fin.titulo_receber; ANALYZE kevra_fin.arquivo_retorno"));
    Connection& c = Conexao();
    const auto varreduras = [&c] {
        return QByteArray(c.exec(QStringLiteral("SELECT pg_stat_get_xact_numscans('kevra_fin.titulo_receber'::regclass)")).text(0, 0))
            .toLongLong();
    };
    c.StartTransaction();
    const auto fim = qScopeGuard([&c] { c.Rollback(); });
    const qint64 antes = varreduras();
    Query q(&c, QStringLiteral("qryLinhas"));
    q.SetSQL(retorno::SqlLinhasRetorno());
    q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(79901);
    q.Open();
    EXPECT_EQ(varreduras(), antes) << "the title table was read whole";
    int linhas = 0, baixados = 0, semData = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++linhas;
        const double titulo = q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
        const bool baixado = !q.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull();
        baixados += baixado;
        semData += !baixado;
        if (titulo > 0)
            EXPECT_EQ(baixado, static_cast<qint64>(titulo) % 2 == 0) << titulo;
        else
            EXPECT_FALSE(baixado);
    }
    EXPECT_EQ(linhas, 3001);
    EXPECT_EQ(baixados, 1500);
    EXPECT_EQ(semData, 1501);
}

} // namespace
