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

} // namespace
