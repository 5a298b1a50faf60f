// The host stand-in's return tables as the module reads them: the types the connection
// maps their columns to (amounts keep their cents, dates their time, keys and flags are
// whole numbers), and the five sequences the return side draws from, reached through the
// module's role.
#include "core/db/query.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

// Gets the type from the result's column description: WHERE false returns no rows, yet the query
// still opens with its one column described, so the answer is the same for an empty table as for a
// full one and needs no test data.
FieldType tipoDe(const QString& tabela, const QString& coluna)
{
    Query q(&Conexao());
    // The markers take the arguments in the order column, table, the reverse of this function's
    // parameters: ("kevra_fin.retorno", "data") gives SELECT data FROM kevra_fin.retorno WHERE
    // false. Names of columns and tables cannot be bound as query parameters, so they are put into
    // the text.
    q.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE false").arg(coluna, tabela));
    q.Open();
    return q.Fields(0).DataType();
}

TEST(KevraRetorno, ColumnsMapToTheTypesTheWindowsAndReadersUse)
{
    teste::ConectaTeste();
    struct Caso {
        const char* tabela;
        const char* coluna;
        FieldType tipo;
    };
    // Whole numbers arrive in more than one type: the keys and the importados count as Bcd, the
    // flags as Int8, the occurrence code as Int16 and the line number as Int32.
    const Caso casos[] = {
        {"kevra_fin.arquivo_retorno", "id_arquivo_retorno", FieldType::Bcd},
        {"kevra_fin.arquivo_retorno", "sequencial_titulo_receber", FieldType::Bcd},
        {"kevra_fin.arquivo_retorno", "valor_pago", FieldType::Float},
        {"kevra_fin.arquivo_retorno", "valor_despesa", FieldType::Float},
        {"kevra_fin.arquivo_retorno", "valor_titulo", FieldType::Float},
        {"kevra_fin.arquivo_retorno", "data_movimento", FieldType::DateTime},
        {"kevra_fin.arquivo_retorno", "data_operacao", FieldType::DateTime},
        {"kevra_fin.arquivo_retorno", "seleciona", FieldType::Int8},
        {"kevra_fin.arquivo_retorno", "codigo_ocorrencia", FieldType::Int16},
        {"kevra_fin.arquivo_retorno", "linha", FieldType::Int32},
        {"kevra_fin.arquivo_retorno", "nosso_numero", FieldType::String},
        {"kevra_fin.arquivo_retorno", "conciliado", FieldType::String},
        {"kevra_fin.retorno", "sequencial_retorno", FieldType::Bcd},
        {"kevra_fin.retorno", "data", FieldType::DateTime},
        {"kevra_fin.retorno", "excluido", FieldType::Int8},
        {"kevra_fin.retorno", "arquivo_retorno", FieldType::Memo},
        {"kevra_fin.log_retorno", "importados", FieldType::Bcd},
        {"kevra_fin.log_retorno", "processado", FieldType::Int8},
        {"kevra_fin.log_retorno_item", "valor_pago", FieldType::Float},
        {"kevra_fin.log_retorno_erro", "mensagem", FieldType::String},
        {"kevra_fin.conta_corrente", "layout_retorno", FieldType::Int8},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every column whose type
    // differs.
    for (const Caso& c : casos)
        EXPECT_EQ(tipoDe(QString::fromLatin1(c.tabela), QString::fromLatin1(c.coluna)), c.tipo) << c.tabela << "." << c.coluna;
}

TEST(KevraRetorno, ReturnSequencesAnswerThroughTheModulesRole)
{
    teste::ConectaTeste();
    for (const char* sequencia : {"KEVRA_FIN.SQ_RETORNO", "KEVRA_FIN.SQ_ARQUIVO_RETORNO", "KEVRA_FIN.SQ_LOG_RETORNO",
                                  "KEVRA_FIN.SQ_LOG_RETORNO_ITEM", "KEVRA_FIN.SQ_LOG_RETORNO_ERRO"}) {
        // A double holds whole numbers exactly up to 2^53, so the comparison with primeiro + 1
        // below needs no tolerance.
        const double primeiro = ProximoSequencial(Conexao(), QString::fromLatin1(sequencia));
        EXPECT_GE(primeiro, 1000) << sequencia;   // above the demo rows' own keys
        // The second draw must follow the first directly, as 1000 then 1001; a draw by another
        // session between the two would break the equality.
        EXPECT_EQ(ProximoSequencial(Conexao(), QString::fromLatin1(sequencia)), primeiro + 1) << sequencia;
    }
}

} // namespace
