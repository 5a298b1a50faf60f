// A session the server ends (pg_terminate_backend from a second connection, as an
// administrator or a restarted server would): the next statement outside a transaction
// opens it again with the same set-up; inside a transaction nothing goes on or is replayed.
// And the database errors a clerk can act on, in Portuguese, with the server's text kept.
#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/log.h"
#include "core/rotinas.h"
#include "host/exports.h"
#include "host/inicializacao.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

using namespace kt;

namespace {

QVariant umValor(const QString& sql) { return teste::Valor(sql); }

const QString kPerdida = QStringLiteral("A conexão com o banco de dados foi perdida. Nada do trabalho interrompido foi "
                                        "gravado. A conexão é refeita no próximo comando: tente de novo.");

QByteArray textoDoLog()
{
    QFile f(Log::path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SessaoPerdida : ::testing::Test {
    void SetUp() override
    {
        teste::ExecutaComoDono(QStringLiteral("DROP TABLE IF EXISTS kevra.kt_perda;"
                                              "CREATE TABLE kevra.kt_perda (id int PRIMARY KEY);"
                                              "GRANT SELECT, INSERT ON kevra.kt_perda TO kevra_user;"
                                              "INSERT INTO kevra_fis.empresa (codigo_empresa, razao_social) VALUES (5, 'Cinco')"));
        teste::ConectaTeste(QStringLiteral("12"));
    }
    void TearDown() override
    {
        teste::ExecutaComoDono(QStringLiteral("DROP TABLE IF EXISTS kevra.kt_perda; DELETE FROM kevra_fis.empresa WHERE codigo_empresa = 5"));
    }

    static void insere(int id)
    {
        Conexao().exec(QStringLiteral("INSERT INTO kevra.kt_perda VALUES (CAST(:ID AS int))"), {{QStringLiteral("ID"), id}});
    }
    static int linhas() { return umValor(QStringLiteral("SELECT count(*) FROM kevra.kt_perda")).toInt(); }
};

TEST_F(SessaoPerdida, NextStatementReopensItWithTheSameLoginRoleSettingsAndCompany)
{
    SetEmpresa(5);
    const int antes = Conexao().backendPid();
    teste::EncerraSessao(antes);

    // The second action works as if nothing had happened...
    EXPECT_EQ(umValor(QStringLiteral("SELECT 1")).toInt(), 1);
    EXPECT_NE(Conexao().backendPid(), antes);
    // ...on a session set up as the first: role, NLS, DEFAULT COMPANY, then the company the
    // host chose afterwards.
    EXPECT_EQ(umValor(QStringLiteral("SELECT current_user")).toString(), QStringLiteral("kevra_user"));
    EXPECT_EQ(umValor(QStringLiteral("SELECT current_setting('kevra.trilha_conexao')")).toString(),
              QStringLiteral("nls:kevra_user;empresa:12;empresa:5"));
    EXPECT_EQ(umValor(QStringLiteral("SELECT pkg_kevra.get_empresa()")).toDouble(), 5);
    insere(1);
    EXPECT_EQ(linhas(), 1);

    // A connect of the host's own forgets the company SetEmpresa gave.
    ConectaComTexto(teste::TextoConexaoTeste(QStringLiteral("12")));
    teste::EncerraSessao(Conexao().backendPid());
    EXPECT_EQ(umValor(QStringLiteral("SELECT pkg_kevra.get_empresa()")).toDouble(), 12);
    EXPECT_TRUE(textoDoLog().contains("conexão com o banco de dados refeita"));
}

// A session that holds state is not opened again under the job that was running: every
// statement of that job fails saying the work was interrupted and nothing was kept. The
// next job gets a new session with the lasting state taken back (a lock another session
// took meanwhile is refused with its own message and dropped); a job's own state is gone.
TEST_F(SessaoPerdida, ASessionHoldingStateStopsTheRunningJobAndIsRebuiltBeforeTheNext)
{
    Connection& c = Conexao();
    const QString kInterrompido = QStringLiteral("A conexão com o banco de dados foi perdida no meio do trabalho. O trabalho "
                                                 "foi interrompido e nada dele foi mantido; a conexão é refeita no próximo "
                                                 "trabalho: tente de novo.");
    const auto trava = [](Connection& s, int k) {
        if (QByteArray(s.exec(QStringLiteral("SELECT pg_try_advisory_lock(7709, CAST(:K AS int))"), {{QStringLiteral("K"), k}})
                           .text(0, 0)) != "t")
            throw Erro(QStringLiteral("trava %1 tomada por outra sessão").arg(k));
    };
    int retomadas = 0;
    const auto retoma = [&](int k) {
        return [&, k](Connection& nova) {
            ++retomadas;
            trava(nova, k);
        };
    };
    trava(c, 1);
    const int duradoura = c.HoldState(QStringLiteral("trava 1"), retoma(1));
    {
        const LoggedJob trabalho(QStringLiteral("teste"));
        const int doTrabalho = c.HoldState(QStringLiteral("lista do trabalho"));
        EXPECT_TRUE(c.StateLive(duradoura));
        teste::EncerraSessao(c.backendPid());
        for (int i = 0; i < 2; ++i) {
            try {
                insere(1);
                ADD_FAILURE() << "o comando rodou numa sessão nova";
            } catch (const ConnectionLost& e) {
                EXPECT_EQ(e.mensagem(), kInterrompido);
            }
        }
        EXPECT_FALSE(c.StateLive(duradoura));
        EXPECT_FALSE(c.StateLive(doTrabalho));
        c.ReleaseState(doTrabalho);
        EXPECT_THROW(insere(1), ConnectionLost);   // released or not, this job is over
        EXPECT_EQ(retomadas, 0);
    }
    // The next statement: a new session, the lock taken back on it.
    EXPECT_EQ(linhas(), 0);
    EXPECT_EQ(retomadas, 1);
    EXPECT_TRUE(c.StateLive(duradoura));
    EXPECT_EQ(umValor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 7709"
                                     " AND objid = 1 AND pid = pg_backend_pid()"))
                  .toInt(),
              1);

    // Without a job running, a lost session is rebuilt at once; a lock another session took
    // meanwhile is refused and dropped.
    Connection outra(QStringLiteral("outra"));
    outra.Database = teste::ServidorTeste();
    outra.UserName = QStringLiteral("kevra");
    outra.Password = teste::SenhaTeste();
    outra.Open();
    trava(c, 2);
    const int segunda = c.HoldState(QStringLiteral("trava 2"), retoma(2));
    teste::EncerraSessao(c.backendPid());
    trava(outra, 2);
    try {
        umValor(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a trava tomada por outra sessão foi aceita";
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("trava 2 tomada por outra sessão"));
    }
    EXPECT_FALSE(c.StateLive(segunda));
    EXPECT_TRUE(c.StateLive(duradoura));
    EXPECT_EQ(umValor(QStringLiteral("SELECT 1")).toInt(), 1);
    c.ReleaseState(duradoura);

    // Holding nothing, a lost session is opened again silently, also inside a job.
    {
        const LoggedJob trabalho(QStringLiteral("teste"));
        teste::EncerraSessao(c.backendPid());
        insere(2);
    }
    EXPECT_EQ(linhas(), 1);
}

// The key lists of CLAUSULA_IN are the session's: a session lost outside a job gets them
// back before its next statement, every value in its own column, so a window's lookup that
// reads the list it filled long before finds it whole; a list emptied is not put back. One
// that cannot be put back is refused with a message naming it, and the session's other
// state is still taken back.
TEST_F(SessaoPerdida, KeyListsArePutBackOnTheNewSessionBeforeItsNextStatement)
{
    Connection& c = Conexao();
    const auto listas = [] {
        return umValor(QStringLiteral("SELECT string_agg(concat_ws(':', chave, numero, to_char(data, 'YYYY-MM-DD'), caracter),"
                                      " ',' ORDER BY chave, numero, data, caracter) FROM kevra.clausula_in"))
            .toString();
    };
    for (int chave : {1, 2, 5, 22})
        LimpaClausulaIn(Conexao(), chave);
    InsereClausulaIn(Conexao(), 1, 237.0);
    InsereClausulaIn(Conexao(), 1, QVariant::fromValue<qint64>(341));
    InsereClausulaIn(Conexao(), 2, QStringLiteral("bordero 7"));
    InsereClausulaIn(Conexao(), 2, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    InsereClausulaIn(Conexao(), 22, 9.0);
    LimpaClausulaIn(Conexao(), 22);
    const QString antes = QStringLiteral("1:237,1:341,2:2026-12-01,2:bordero 7");
    ASSERT_EQ(listas(), antes);

    const int pid = c.backendPid();
    teste::EncerraSessao(pid);
    EXPECT_EQ(listas(), antes);
    EXPECT_NE(c.backendPid(), pid);
    // Filled again after the loss, a list starts afresh and is put back as it is now.
    LimpaClausulaIn(Conexao(), 2);
    InsereClausulaIn(Conexao(), 2, 5.0);
    teste::EncerraSessao(c.backendPid());
    EXPECT_EQ(listas(), QStringLiteral("1:237,1:341,2:5"));

    // A list the new session refuses: its message, the list dropped, the lock after it
    // still taken back, and the statements after it run.
    InsereClausulaIn(Conexao(), 5, 666.0);
    int retomadas = 0;
    const int trava = c.HoldState(QStringLiteral("trava de teste"), [&](Connection&) { ++retomadas; });
    teste::ExecutaComoDono(QStringLiteral(
        "CREATE FUNCTION kevra.kt_recusa_666() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN"
        " IF NEW.numero = 666 THEN RAISE EXCEPTION 'valor recusado'; END IF; RETURN NEW; END $f$;"
        "CREATE TRIGGER kt_recusa_666 BEFORE INSERT ON kevra.clausula_in_sessao FOR EACH ROW"
        " EXECUTE FUNCTION kevra.kt_recusa_666()"));
    teste::EncerraSessao(c.backendPid());
    try {
        umValor(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a lista recusada passou em silêncio";
    } catch (const Erro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida e refeita, mas a lista "
                                                           "de chaves 5 não pôde ser refeita na nova conexão (")))
            << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("). Feche a janela em uso e abra-a de novo.")));
    }
    teste::ExecutaComoDono(QStringLiteral("DROP TRIGGER kt_recusa_666 ON kevra.clausula_in_sessao;"
                                          "DROP FUNCTION kevra.kt_recusa_666()"));
    EXPECT_EQ(retomadas, 1);
    EXPECT_TRUE(c.StateLive(trava));
    c.ReleaseState(trava);
    EXPECT_EQ(listas(), QStringLiteral("1:237,1:341,2:5"));
    LimpaClausulaIn(Conexao(), 1);
    LimpaClausulaIn(Conexao(), 2);
    EXPECT_FALSE(c.HoldsState());
}

TEST_F(SessaoPerdida, StatementRunningWhenTheSessionEndsFailsInPortugueseAndIsNotRunAgain)
{
    std::thread fim = teste::EncerraSessaoQuandoDormir(Conexao().backendPid());
    try {
        Conexao().exec(QStringLiteral("INSERT INTO kevra.kt_perda SELECT 1 FROM pg_sleep(30)"));
        ADD_FAILURE() << "o comando terminou";
    } catch (const ConnectionLost& e) {
        EXPECT_EQ(e.mensagem(), kPerdida);
        // libpq's own words, kept for the log.
        EXPECT_FALSE(e.databaseText().isEmpty());
        EXPECT_NE(e.databaseText(), e.mensagem());
    }
    fim.join();
    EXPECT_TRUE(Conexao().Connected());
    EXPECT_EQ(linhas(), 0);
}

TEST_F(SessaoPerdida, InsideATransactionEveryStatementFailsUntilTheRollbackAndNothingIsKept)
{
    Connection& c = Conexao();
    c.StartTransaction();
    insere(1);
    teste::EncerraSessao(c.backendPid());
    // No statement of the transaction may run on a new session: it would be committed alone.
    for (int id : {2, 3}) {
        try {
            insere(id);
            ADD_FAILURE() << "gravou " << id << " fora da transação";
        } catch (const ConnectionLost& e) {
            EXPECT_EQ(e.mensagem(), kPerdida);
        }
    }
    EXPECT_TRUE(c.InTransaction());
    EXPECT_NO_THROW(c.Rollback());   // the server rolled it back with the session
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(linhas(), 0);

    // A commit that finds the session gone has committed nothing, and says so.
    c.StartTransaction();
    insere(4);
    teste::EncerraSessao(c.backendPid());
    try {
        c.Commit();
        ADD_FAILURE() << "confirmou";
    } catch (const ConnectionLost& e) {
        EXPECT_EQ(e.mensagem(), kPerdida);
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(linhas(), 0);
    c.StartTransaction();   // a new transaction starts on the new session
    insere(5);
    c.Commit();
    EXPECT_EQ(linhas(), 1);
}

TEST_F(SessaoPerdida, AServerThatCannotBeReachedAgainSaysSoAndIsTriedAgainNextTime)
{
    Connection& c = Conexao();
    const QString servidor = c.Database;
    c.Database = servidor + QStringLiteral("_nao_existe");   // as if the server were still down
    teste::EncerraSessao(c.backendPid());
    try {
        umValor(QStringLiteral("SELECT 1"));
        ADD_FAILURE();
    } catch (const ConnectionLost& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida e não pôde ser refeita.")))
            << e.mensagem().toStdString();
    }
    EXPECT_TRUE(c.Connected());
    c.Database = servidor;
    EXPECT_EQ(umValor(QStringLiteral("SELECT 2")).toInt(), 2);
}

// The cases a clerk can act on, by SQLSTATE; any other error keeps the server's text.
TEST(ErroDoBanco, KnownCasesInPortugueseWithTheServersTextKeptForTheLog)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    c.exec(QStringLiteral("CREATE TEMP TABLE kt_pai (id int CONSTRAINT kt_pai_pk PRIMARY KEY)"));
    c.exec(QStringLiteral("CREATE TEMP TABLE kt_filho (id int CONSTRAINT kt_filho_pai REFERENCES kt_pai)"));
    c.exec(QStringLiteral("INSERT INTO kt_pai VALUES (1)"));
    c.exec(QStringLiteral("INSERT INTO kt_filho VALUES (1)"));
    struct Caso {
        const char* sql;
        const char* estado;
        QString inicio;
        const char* restricao;
        const char* doBanco;
    };
    const std::vector<Caso> casos = {
        {"INSERT INTO kt_pai VALUES (1)", "23505",
         QStringLiteral("O banco de dados recusou a gravação: já existe um registro com esta chave (restrição \"kt_pai_pk\" da tabela"),
         "kt_pai_pk", "duplicate key value violates unique constraint \"kt_pai_pk\" (Key (id)=(1) already exists.)"},
        {"INSERT INTO kt_filho VALUES (2)", "23503",
         QStringLiteral("O banco de dados recusou a gravação: o registro está ligado a outro (restrição \"kt_filho_pai\" da tabela"),
         "kt_filho_pai", "violates foreign key constraint \"kt_filho_pai\""},
        {"DELETE FROM kt_pai", "23503",
         QStringLiteral("O banco de dados recusou a gravação: o registro está ligado a outro (restrição \"kt_filho_pai\" da tabela"),
         "kt_filho_pai", "is still referenced from table \"kt_filho\""},
        {"SELECT 1 / 0", "22012", QStringLiteral("division by zero"), nullptr, "division by zero"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.sql);
        try {
            c.exec(QString::fromLatin1(k.sql));
            ADD_FAILURE();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.sqlState(), QString::fromLatin1(k.estado));
            EXPECT_TRUE(e.mensagem().startsWith(k.inicio)) << e.mensagem().toStdString();
            EXPECT_TRUE(e.databaseText().contains(QString::fromLatin1(k.doBanco))) << e.databaseText().toStdString();
            if (k.restricao) {
                EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("Nada foi gravado."))) << e.mensagem().toStdString();
            }
        }
    }

    // The clerk reads the Portuguese text; the log keeps the server's as well.
    teste::Roteiro().limpa();
    ExecutaProtegido([&] { c.exec(QStringLiteral("INSERT INTO kt_filho VALUES (3)")); });
    ASSERT_EQ(teste::Roteiro().mostradas.size(), 1u);
    EXPECT_TRUE(teste::Roteiro().mostradas[0].texto.startsWith(QStringLiteral("O banco de dados recusou a gravação")));
    EXPECT_FALSE(teste::Roteiro().mostradas[0].texto.contains(QStringLiteral("violates")));
    const QByteArray log = textoDoLog();
    EXPECT_TRUE(log.contains("23503 insert or update on table \"kt_filho\" violates foreign key constraint \"kt_filho_pai\""))
        << log.right(600).toStdString();
}

TEST(ErroDoBanco, AFailedConnectIsLoggedWithoutThePassword)
{
    const QString senha = QStringLiteral("SenhaErradaDoTeste%1").arg(getpid());
    EXPECT_THROW(ConectaComTexto(QStringLiteral("SERVER NAME=%1\nUSER NAME=kevra\nPASSWORD=%2\n").arg(teste::ServidorTeste(), senha)),
                 DatabaseError);
    const QByteArray log = textoDoLog();
    EXPECT_TRUE(log.contains("DBSyncXE: a conexão com o banco de dados falhou")) << log.right(400).toStdString();
    EXPECT_FALSE(log.contains(senha.toUtf8()));
    teste::ConectaTeste();
}

} // namespace
