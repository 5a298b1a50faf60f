// Which statements a session keeps prepared: a statement that reads or writes rows, on its
// third run with the same parameter types, and no more than the cap; once the cap is
// reached the rest run unnamed.
#include "core/db/cache_preparados.h"

#include <gtest/gtest.h>

using kt::CachePreparados;

namespace {

TEST(CachePreparados, SoComandosDeLinhasDepoisDeComentarios)
{
    const struct {
        const char* sql;
        bool preparavel;
    } casos[] = {
        {"SELECT 1", true},
        {"  \n\tinsert INTO t VALUES ($1)", true},
        {"/* a */ /* b */ UPDATE t SET a = 1", true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"delete FROM t", true},
        {"/* sem fim SELECT 1", false},
        {"-- linha\nSELECT 1", false},
        {"SAVEPOINT kt_comando", false},
        {"SET jit = off", false},
        {"(SELECT 1 FROM t WHERE a = $1)", false},   // in parentheses: planned with its values every time
        {"/* a */ (SELECT 1)", false},
        {"", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CachePreparados::Preparavel(QByteArray(c.sql)), c.preparavel) << c.sql;
}

TEST(CachePreparados, TerceiraVezComOsMesmosTiposELimite)
{
    CachePreparados cache;
    const QByteArray sql("SELECT CAST($1 AS text)");
    EXPECT_TRUE(cache.Escolhe(sql, {20}).nome.isEmpty());
    EXPECT_TRUE(cache.Escolhe(sql, {25}).nome.isEmpty());   // other types: another statement
    EXPECT_TRUE(cache.Escolhe(sql, {20}).nome.isEmpty());
    const CachePreparados::Envio terceira = cache.Escolhe(sql, {20});
    EXPECT_TRUE(terceira.prepara);
    EXPECT_FALSE(terceira.nome.isEmpty());
    const CachePreparados::Envio quarta = cache.Escolhe(sql, {20});
    EXPECT_FALSE(quarta.prepara);
    EXPECT_EQ(quarta.nome, terceira.nome);
    EXPECT_TRUE(cache.Escolhe(QByteArray("SAVEPOINT x"), {}).chave.isEmpty());

    // Dropped (its prepare did not take): counted afresh from the next run.
    cache.Remove(terceira.chave);
    for (int i = 0; i < CachePreparados::kVezesParaPreparar - 1; ++i)
        EXPECT_TRUE(cache.Escolhe(sql, {20}).nome.isEmpty()) << i;
    EXPECT_TRUE(cache.Escolhe(sql, {20}).prepara);

    // Names never repeat in a session; past the cap nothing more is kept.
    QSet<QByteArray> nomes;
    for (int n = 0; cache.Quantos() < CachePreparados::kMaximo; ++n) {
        const QByteArray outro = "SELECT " + QByteArray::number(n);
        for (int i = 0; i < CachePreparados::kVezesParaPreparar; ++i) {
            const CachePreparados::Envio e = cache.Escolhe(outro, {});
            if (e.prepara)
                nomes.insert(e.nome);
        }
    }
    EXPECT_EQ(nomes.size(), CachePreparados::kMaximo - 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(cache.Escolhe("SELECT 'depois'", {}).prepara);
    EXPECT_FALSE(cache.Escolhe(sql, {20}).nome.isEmpty());   // the ones kept stay

    cache.Esquece();
    EXPECT_EQ(cache.Quantos(), 0);
    EXPECT_TRUE(cache.Escolhe(sql, {20}).nome.isEmpty());
}

} // namespace
