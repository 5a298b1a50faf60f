/*
 * Gives SQL texts to ParseNamedParams and checks both results: the text with $1, $2 in place of
 * the names, and the list of names in the order of those positions. A name repeated in another
 * case reuses its position and keeps its first spelling, so ":x OR :X" gives $1 twice and one
 * name. Quoted text, comments, dollar-quoted bodies and :: casts come back unchanged.
 */
#include "core/db/sql_params.h"

#include <gtest/gtest.h>

using kt::ParseNamedParams;

namespace {

TEST(ParseNamedParams, TurnsNamesIntoPositionsOutsideQuotedText)
{
    struct Caso {
        const char* sql;
        const char* esperado;
        QStringList nomes;
    };
    const std::vector<Caso> casos = {
        {"SELECT * FROM t WHERE a = :a AND b = :B", "SELECT * FROM t WHERE a = $1 AND b = $2", {"a", "B"}},
        {"WHERE a = :x OR b = :X", "WHERE a = $1 OR b = $1", {"x"}},
        {"SELECT ':nao' || \":nem\" FROM t WHERE c = :sim", "SELECT ':nao' || \":nem\" FROM t WHERE c = $1", {"sim"}},
        {"SELECT 'it''s :nao' , :a", "SELECT 'it''s :nao' , $1", {"a"}},
        {"SELECT x::text, :v::numeric", "SELECT x::text, $1::numeric", {"v"}},
        {"-- :comentario\nSELECT :a /* :b /* :c */ */", "-- :comentario\nSELECT $1 /* :b /* :c */ */", {"a"}},
        {"DO $$ BEGIN x := :nao; END $$; SELECT :a", "DO $$ BEGIN x := :nao; END $$; SELECT $1", {"a"}},
        {"SELECT $f$ :nao $f$, :sim", "SELECT $f$ :nao $f$, $1", {"sim"}},
        {"WHERE k = :1", "WHERE k = $1", {"1"}},
        {"SELECT a: FROM t", "SELECT a: FROM t", {}},
        {"INSERT INTO KEVRA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
         "INSERT INTO KEVRA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( $1 , $2 )", {"CHAVE", "DADOS"}},
        {"SELECT 'sem fim :a", "SELECT 'sem fim :a", {}},
    };
    for (const Caso& c : casos) {
        const auto r = ParseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(r.text.toStdString(), c.esperado) << c.sql;
        EXPECT_EQ(r.names, c.nomes) << c.sql;
    }
}

TEST(ParseNamedParams, KeepsNonAsciiText)
{
    const auto r = ParseNamedParams(QString::fromUtf8("SELECT 'São João' WHERE x = :ação_1"));
    // Only ASCII letters make a name: the parameter is "a", the rest stays as written.
    EXPECT_EQ(QString::fromUtf8(r.text), QString::fromUtf8("SELECT 'São João' WHERE x = $1ção_1"));
}

} // namespace
