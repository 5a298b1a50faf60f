// The module's list of the return rows' columns is the host's table: every column in the
// table's order, with its declared type, and no column of the table left out of it. The row
// queries, the service's inserts and the in-memory rows of the tests are made from the list.
#include "core/colunas_retorno.h"
#include "core/db/connection.h"
#include "core/global_library.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kt;
using namespace kt::teste;

namespace {

QString tipoDaLista(const ColunaRetorno& c)
{
    switch (c.tipo) {
    case ColunaRetorno::Tipo::Numero:
        return QStringLiteral("numeric(%1,%2)").arg(c.tamanho).arg(c.escala);
    case ColunaRetorno::Tipo::Texto:
        return QStringLiteral("varchar(%1)").arg(c.tamanho);
    case ColunaRetorno::Tipo::Data:
        return QStringLiteral("timestamp(0)");
    }
    return QString();
}

} // namespace

TEST(ColunasRetorno, TheListIsTheTableColumnByColumn)
{
    ConectaTeste();
    const Result r = Conexao().exec(QStringLiteral(
        "SELECT column_name,"
        "       CASE data_type"
        "         WHEN 'numeric' THEN 'numeric(' || numeric_precision || ',' || numeric_scale || ')'"
        "         WHEN 'character varying' THEN 'varchar(' || character_maximum_length || ')'"
        "         WHEN 'timestamp without time zone' THEN 'timestamp(' || datetime_precision || ')'"
        "         ELSE data_type END"
        "  FROM information_schema.columns"
        " WHERE table_schema = 'kevra_fin' AND table_name = 'arquivo_retorno'"
        " ORDER BY ordinal_position"));
    QStringList tabela, lista;
    for (int i = 0; i < r.rows(); ++i)
        tabela << QString::fromUtf8(r.text(i, 0)) + u' ' + QString::fromUtf8(r.text(i, 1));
    for (const ColunaRetorno& c : kColunasArquivoRetorno)
        lista << QString::fromLatin1(c.nome) + u' ' + tipoDaLista(c);
    ASSERT_FALSE(tabela.isEmpty());
    EXPECT_EQ(lista.join(u'\n').toStdString(), tabela.join(u'\n').toStdString());
}
