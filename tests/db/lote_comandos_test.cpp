// Statements sent together (Connection::execBatch), statements kept prepared in the
// session and the caller's savepoints held back until the next command: each must leave
// the database as the same statements run one at a time would.
#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

QString linhas(const QString& sql)
{
    Query q(&Conexao());
    q.SetSQL(sql);
    q.Open();
    QStringList saida;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            campos << q.Fields(i).AsString();
        saida << campos.join(u'|');
    }
    return saida.join(u'\n');
}

Connection::Comando insere(int id)
{
    return {QByteArrayLiteral("INSERT INTO t_lote VALUES ($1, 'x') RETURNING id"), {QVariant::fromValue(qint64(id))}};
}

QString sqlState(const std::exception_ptr& erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const DatabaseError& e) {
        return e.sqlState();
    } catch (...) {
        return QStringLiteral("?");
    }
}

TEST(LoteComandos, ParaNoPrimeiroQueFalhaComOQueRodouAntesMantido)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_lote (id int PRIMARY KEY, v text)"));
    // Inside a transaction (one round trip) and outside it (each its own transaction):
    // the duplicate key stops the batch; the statement after it never runs.
    for (const bool naTransacao : {true, false}) {
        c.exec(QStringLiteral("DELETE FROM t_lote"));
        if (naTransacao)
            c.StartTransaction();
        Connection::Lote lote = c.execBatch({insere(1), insere(2), insere(1), insere(3)});
        EXPECT_EQ(lote.falhou, 2) << naTransacao;
        ASSERT_EQ(lote.resultados.size(), 2u) << naTransacao;
        EXPECT_STREQ(lote.resultados[1].text(0, 0), "2");
        EXPECT_EQ(sqlState(lote.erro), QStringLiteral("23505"));
        EXPECT_THROW(lote.confirma(), DatabaseError);
        if (naTransacao) {
            // The transaction goes on after the failed statement, as after execRaw's.
            c.exec(QStringLiteral("INSERT INTO t_lote VALUES (4, 'y')"));
            EXPECT_EQ(linhas(QStringLiteral("SELECT id FROM t_lote ORDER BY id")), QStringLiteral("1\n2\n4"));
            c.Rollback();
            EXPECT_EQ(linhas(QStringLiteral("SELECT count(*) FROM t_lote")), QStringLiteral("0"));
        } else {
            EXPECT_EQ(linhas(QStringLiteral("SELECT id FROM t_lote ORDER BY id")), QStringLiteral("1\n2"));
        }
    }
    c.exec(QStringLiteral("DELETE FROM t_lote"));
    c.StartTransaction();
    const Connection::Lote todos = c.execBatch({insere(7), insere(8)});
    EXPECT_TRUE(todos.ok());
    EXPECT_EQ(todos.resultados.size(), 2u);
    EXPECT_NO_THROW(todos.confirma());
    EXPECT_TRUE(c.execBatch({}).ok());
    c.Commit();
    EXPECT_EQ(linhas(QStringLiteral("SELECT id FROM t_lote ORDER BY id")), QStringLiteral("7\n8"));
}

TEST(LoteComandos, ComandoRepetidoSegueATabelaEOsTiposDosValores)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_forma (a int)"));
    c.exec(QStringLiteral("INSERT INTO t_forma VALUES (1)"));
    c.StartTransaction();
    const QByteArray todas("SELECT * FROM t_forma");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.execRaw(todas, {}).columns(), 1);
    // The table changes shape: the statement, kept prepared by now, answers with the new
    // columns instead of failing on its old plan; the batch goes on after it.
    c.exec(QStringLiteral("ALTER TABLE t_forma ADD COLUMN b text DEFAULT 'novo'"));
    Connection::Lote lote = c.execBatch({{todas, {}}, {QByteArrayLiteral("SELECT count(*) FROM t_forma"), {}}});
    ASSERT_TRUE(lote.ok());
    ASSERT_EQ(lote.resultados.size(), 2u);
    EXPECT_EQ(lote.resultados[0].columns(), 2);
    EXPECT_STREQ(lote.resultados[0].text(0, 1), "novo");
    EXPECT_STREQ(lote.resultados[1].text(0, 0), "1");
    // One text with values of other types is another statement.
    struct Caso {
        QVariant valor;
        const char* esperado;
    } casos[] = {{QVariant::fromValue(qint64(5)), "5"}, {QVariant::fromValue(qint64(6)), "6"}, {QVariant::fromValue(qint64(7)), "7"},
                 {QVariant::fromValue(qint64(8)), "8"}, {QStringLiteral("texto"), "texto"}, {2.5, "2.5"},
                 {QVariant(), ""}};
    for (const Caso& caso : casos) {
        const Result r = c.execRaw(QByteArrayLiteral("SELECT CAST($1 AS text)"), {caso.valor});
        EXPECT_STREQ(r.text(0, 0), caso.esperado) << caso.esperado;
    }
    // A prepared statement that fails is rolled back alone, as any other.
    for (int i = 0; i < 4; ++i)
        EXPECT_THROW(c.execRaw(QByteArrayLiteral("SELECT 1 / CAST($1 AS int)"), {QVariant::fromValue(qint64(0))}), DatabaseError);
    EXPECT_STREQ(c.execRaw(QByteArrayLiteral("SELECT 1 / CAST($1 AS int)"), {QVariant::fromValue(qint64(1))}).text(0, 0), "1");
    c.Rollback();
    // A new session prepares its own.
    c.Open();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_forma (a int)"));
    c.StartTransaction();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.execRaw(todas, {}).rows(), 0);
    c.Rollback();
}

TEST(LoteComandos, ReenvioDoPlanoVencidoContaAsPosicoesDoLoteInteiro)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_vencido (a int)"));
    c.StartTransaction();
    const QByteArray todas("SELECT * FROM t_vencido");
    for (int i = 0; i < 4; ++i)
        c.execRaw(todas, {});
    c.exec(QStringLiteral("ALTER TABLE t_vencido ADD COLUMN b int"));
    // The stale statement is sent again from its place: the one failing after it keeps its
    // own position in the caller's batch, and what ran before stays.
    Connection::Lote lote = c.execBatch({{QByteArrayLiteral("SELECT 7"), {}},
                                         {todas, {}},
                                         {QByteArrayLiteral("SELECT 1 / 0"), {}},
                                         {QByteArrayLiteral("SELECT 8"), {}}});
    EXPECT_EQ(lote.falhou, 2);
    ASSERT_EQ(lote.resultados.size(), 2u);
    EXPECT_STREQ(lote.resultados[0].text(0, 0), "7");
    EXPECT_EQ(lote.resultados[1].columns(), 2);
    EXPECT_EQ(sqlState(lote.erro), QStringLiteral("22012"));
    EXPECT_EQ(c.execRaw(todas, {}).columnName(1), QStringLiteral("b"));   // and the transaction goes on
    c.Rollback();
}

TEST(LoteComandos, SavepointsDoChamadorValemComoSeEnviadosNaHora)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_ponto (id int PRIMARY KEY)"));
    c.StartTransaction();
    c.Savepoint("kt_a");
    c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (10)"));
    c.RollbackToSavepoint("kt_a");
    c.ReleaseSavepoint("kt_a");
    c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (11)"));
    c.Savepoint("kt_b");
    c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (12)"));
    c.ReleaseSavepoint("kt_b");
    c.Savepoint("kt_c");
    c.ReleaseSavepoint("kt_c");
    c.Savepoint("kt_d");
    c.Savepoint("kt_e");
    c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (13)"));
    c.RollbackToSavepoint("kt_d");   // undoes what came after kt_d, kt_e included
    c.Commit();
    EXPECT_EQ(linhas(QStringLiteral("SELECT id FROM t_ponto ORDER BY id")), QStringLiteral("11\n12"));

    // A release of a savepoint that does not exist fails at the commit, which then
    // commits nothing; the connection goes on.
    c.StartTransaction();
    c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (20)"));
    c.ReleaseSavepoint("kt_nenhum");
    EXPECT_THROW(c.Commit(), DatabaseError);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(linhas(QStringLiteral("SELECT id FROM t_ponto ORDER BY id")), QStringLiteral("11\n12"));
    // ...or at the next statement, as that statement's error.
    c.StartTransaction();
    c.ReleaseSavepoint("kt_nenhum");
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO t_ponto VALUES (21)")), DatabaseError);
    c.Rollback();
    EXPECT_EQ(linhas(QStringLiteral("SELECT count(*) FROM t_ponto")), QStringLiteral("2"));
    EXPECT_THROW(c.Savepoint("kt_fora"), DatabaseError);
}

} // namespace

namespace {

Connection::Comando insereGrupo(int id)
{
    return {QByteArrayLiteral("INSERT INTO t_grupo VALUES ($1) RETURNING id"), {QVariant::fromValue(qint64(id))}};
}

} // namespace

// Groups (Connection::execGroups): a group stands or falls whole, the groups after a failed
// one do not run, and the transaction goes on; the same again once the statements are kept
// prepared, and when a kept statement's table changed shape.
TEST(LoteComandos, GrupoQueFalhaNaoDeixaNadaEOsSeguintesNaoRodam)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE t_grupo (id int PRIMARY KEY)"));
    EXPECT_THROW(c.execGroups({{insereGrupo(1)}}), DatabaseError);   // outside a transaction
    for (int vez = 1; vez <= 4; ++vez) {
        SCOPED_TRACE(vez);
        c.StartTransaction();
        const Connection::Grupos g = c.execGroups({{insereGrupo(1), insereGrupo(2)}, {insereGrupo(3), insereGrupo(1)}, {insereGrupo(4)}});
        EXPECT_EQ(g.falhou, 1);
        EXPECT_EQ(g.comando, 1);
        EXPECT_EQ(sqlState(g.erro), QStringLiteral("23505"));
        ASSERT_EQ(g.resultados.size(), 1u);
        ASSERT_EQ(g.resultados[0].size(), 2u);
        EXPECT_STREQ(g.resultados[0][1].text(0, 0), "2");
        EXPECT_EQ(linhas(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_grupo")), QStringLiteral("1,2"));
        const Connection::Grupos resto = c.execGroups({{insereGrupo(3)}, {insereGrupo(4)}});
        EXPECT_TRUE(resto.ok());
        EXPECT_EQ(resto.resultados.size(), 2u);
        EXPECT_EQ(linhas(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_grupo")), QStringLiteral("1,2,3,4"));
        c.Rollback();
    }
    EXPECT_EQ(linhas(QStringLiteral("SELECT count(*) FROM t_grupo")), QStringLiteral("0"));

    c.exec(QStringLiteral("CREATE TEMP TABLE t_gforma (a int)"));
    c.StartTransaction();
    const Connection::Comando todas{QByteArrayLiteral("SELECT * FROM t_gforma"), {}};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.execGroups({{todas}}).ok());
    c.exec(QStringLiteral("ALTER TABLE t_gforma ADD COLUMN b text"));
    const Connection::Grupos g = c.execGroups({{insereGrupo(9)}, {insereGrupo(10), todas}});
    ASSERT_TRUE(g.ok()) << sqlState(g.erro).toStdString();
    ASSERT_EQ(g.resultados.size(), 2u);
    EXPECT_EQ(g.resultados[1][1].columns(), 2);
    EXPECT_EQ(linhas(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_grupo")), QStringLiteral("9,10"));
    c.Rollback();
}

// Groups sent without waiting (EnviaGrupos): what they did, a failure included, is given by
// RecebeGrupos also when other statements used the connection meanwhile (those run after
// them and see what they wrote); a commit refuses an answer nobody took and keeps nothing,
// a rollback drops it, and one send waits for its answer before the next.
TEST(LoteComandos, GruposEnviadosDizemOQueFizeramDepoisDeOutrosComandos)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS t_grupo (id int PRIMARY KEY)"));
    c.exec(QStringLiteral("DELETE FROM t_grupo"));
    const auto ids = [] { return linhas(QStringLiteral("SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '-') FROM t_grupo")); };
    EXPECT_THROW(c.EnviaGrupos({{insereGrupo(1)}}), DatabaseError);   // outside a transaction
    EXPECT_FALSE(c.GruposEnviados());

    struct Caso {
        const char* nome;
        std::vector<std::vector<Connection::Comando>> grupos;
        bool outroComandoAntes;   // a statement of another part of the program before the answer is taken
        int falhou;
        const char* depois;
    };
    const std::vector<Caso> casos = {
        {"taken at once", {{insereGrupo(1), insereGrupo(2)}, {insereGrupo(3)}}, false, -1, "1,2,3"},
        {"taken after another statement", {{insereGrupo(1)}, {insereGrupo(2), insereGrupo(3)}}, true, -1, "1,2,3"},
        {"a failed group, taken after another statement", {{insereGrupo(1)}, {insereGrupo(2), insereGrupo(1)}, {insereGrupo(4)}}, true, 1,
         "1"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        c.StartTransaction();
        c.EnviaGrupos(k.grupos);
        EXPECT_TRUE(c.GruposEnviados());
        EXPECT_THROW(c.EnviaGrupos({{insereGrupo(9)}}), DatabaseError);   // the answer first
        if (k.outroComandoAntes) {
            EXPECT_EQ(ids(), QString::fromLatin1(k.depois));   // it reads them first, and sees them
        }
        const Connection::Grupos g = c.RecebeGrupos();
        EXPECT_FALSE(c.GruposEnviados());
        EXPECT_EQ(g.falhou, k.falhou);
        if (k.falhou >= 0) {
            EXPECT_EQ(sqlState(g.erro), QStringLiteral("23505"));
        }
        EXPECT_EQ(g.resultados.size(), static_cast<size_t>(k.falhou >= 0 ? k.falhou : static_cast<int>(k.grupos.size())));
        EXPECT_EQ(ids(), QString::fromLatin1(k.depois));
        // The transaction goes on.
        EXPECT_TRUE(c.execGroups({{insereGrupo(7)}}).ok());
        c.Rollback();
    }

    // A commit with an answer not taken commits nothing and says so; a rollback drops it.
    c.StartTransaction();
    c.EnviaGrupos({{insereGrupo(1)}});
    EXPECT_THROW(c.Commit(), DatabaseError);
    EXPECT_FALSE(c.GruposEnviados());
    EXPECT_EQ(ids(), QStringLiteral("-"));
    c.StartTransaction();
    c.EnviaGrupos({{insereGrupo(1)}});
    c.Rollback();
    EXPECT_FALSE(c.GruposEnviados());
    EXPECT_EQ(ids(), QStringLiteral("-"));
    EXPECT_THROW(c.RecebeGrupos(), DatabaseError);
}
