// The database server stopped and started (as an administrator does, on this program's own
// cluster) while the module's session holds state: a lock on a remittance in use and a key
// list, which outlive jobs, and a job's own generation lock and open transaction. The job
// that was running stops saying nothing of it was kept, also once the server is back; the
// lasting state is on the new session before its next statement, or refused saying why;
// with the server still down a statement says the connection could not be made again, and
// the state waits for the server.
#include "core/db/query.h"
#include "support/caminhos.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/log.h"
#include "core/rotinas.h"
#include "remessa/geracao.h"
#include "remessa/regras_remessa.h"
#include "support/banco_teste.h"
#include "support/geracao_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace kt;

namespace {

const QString kNaTransacao = QStringLiteral("A conexão com o banco de dados foi perdida. Nada do trabalho interrompido foi "
                                            "gravado. A conexão é refeita no próximo comando: tente de novo.");
const QString kInterrompido = QStringLiteral("A conexão com o banco de dados foi perdida no meio do trabalho. O trabalho foi "
                                             "interrompido e nada dele foi mantido; a conexão é refeita no próximo trabalho: "
                                             "tente de novo.");
const QString kSemServidor = QStringLiteral("A conexão com o banco de dados foi perdida e não pôde ser refeita. Nada do "
                                            "trabalho interrompido foi gravado. Verifique a rede e o servidor e tente de novo.");

constexpr double kRemessaEmUso = 1;      // a demo remittance a window is filling
constexpr double kRemessaGerada = 2;     // one being generated

// The private cluster's server, through the tool that made it.
void Servidor(const char* comando)
{
    QProcess p;
    p.start((::kt::teste::PastaFonte() + QStringLiteral("/tools/kevra-db.sh")),
            {QString::fromLatin1(comando), qEnvironmentVariable("KT_PGDIR")});
    ASSERT_TRUE(p.waitForFinished(120000)) << comando;
    ASSERT_EQ(p.exitCode(), 0) << comando << ": " << p.readAllStandardError().toStdString();
}

QString MensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Erro& e) {
        return e.mensagem();
    }
    return QStringLiteral("(sem erro)");
}

struct ServidorReiniciado : ::testing::Test {
    void SetUp() override
    {
        teste::ExecutaComoDono(QStringLiteral("DROP TABLE IF EXISTS kevra.kt_reinicio;"
                                              "CREATE TABLE kevra.kt_reinicio (id int PRIMARY KEY);"
                                              "GRANT SELECT, INSERT ON kevra.kt_reinicio TO kevra_user"));
        teste::ConectaTeste();
        teste::Roteiro().limpa();
    }
    void TearDown() override
    {
        if (::testing::Test::HasFailure())
            Servidor("start");   // a case that failed halfway leaves the server up for the next
    }

    static void insere(int id)
    {
        Conexao().exec(QStringLiteral("INSERT INTO kevra.kt_reinicio VALUES (CAST(:ID AS int))"), {{QStringLiteral("ID"), id}});
    }
    static int linhas() { return teste::Valor(QStringLiteral("SELECT count(*) FROM kevra.kt_reinicio")).toInt(); }
    // The advisory locks of a class this session holds, by their second key.
    static QString travas(int classe)
    {
        return teste::Valor(QStringLiteral("SELECT string_agg(objid::text, ',' ORDER BY objid) FROM pg_locks"
                                           " WHERE locktype = 'advisory' AND classid = CAST(:C AS int) AND pid = pg_backend_pid()"),
                            {{QStringLiteral("C"), classe}})
            .toString();
    }
    static QString lista(int chave)
    {
        return teste::Valor(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kevra.clausula_in"
                                           " WHERE chave = CAST(:K AS int)"),
                            {{QStringLiteral("K"), chave}})
            .toString();
    }
};

TEST_F(ServidorReiniciado, TheRunningJobStopsAndTheSessionsStateIsBackOrRefusedBeforeTheNextStatement)
{
    Connection& c = Conexao();
    // Lasting state, taken outside any job.
    remessa::RemessasEmUso::Reserva(c, kRemessaEmUso);
    LimpaClausulaIn(Conexao(), 1);
    InsereClausulaIn(Conexao(), 1, 237.0);
    InsereClausulaIn(Conexao(), 1, 341.0);
    ASSERT_EQ(travas(7572), QStringLiteral("1"));

    // A job with a generation lock and a transaction open when the server stops.
    {
        const LoggedJob trabalho(QStringLiteral("geração de remessa"));
        teste::ContextoBanco ctx;
        const TTravaGeracaoRemessa trava(ctx, kRemessaGerada);
        c.StartTransaction();
        insere(1);
        Servidor("halt");
        EXPECT_EQ(MensagemDe([] { insere(2); }), kNaTransacao);
        c.Rollback();
        EXPECT_EQ(MensagemDe([] { insere(3); }), kInterrompido);
        Servidor("start");
        // The server is back, the job is still over: nothing of it runs on a new session.
        EXPECT_EQ(MensagemDe([] { insere(4); }), kInterrompido);
        EXPECT_EQ(c.backendPid(), 0);
    }
    EXPECT_TRUE(teste::Roteiro().textos().isEmpty());
    // The next statement: a new session, nothing of the job kept, its generation lock gone,
    // the remittance in use locked again and the key list whole.
    EXPECT_EQ(linhas(), 0);
    EXPECT_NE(c.backendPid(), 0);
    EXPECT_EQ(travas(7572), QStringLiteral("1"));
    EXPECT_EQ(travas(7701301), QString());
    EXPECT_EQ(TTravaGeracaoRemessa::Detentor(Conexao(), kRemessaGerada), QString());
    EXPECT_EQ(lista(1), QStringLiteral("237,341"));

    // Outside a job with the server still down: the statement says so and the state waits;
    // once the server is back, the next statement finds it all again.
    Servidor("halt");
    EXPECT_EQ(MensagemDe([] { insere(5); }), kSemServidor);
    EXPECT_EQ(MensagemDe([] { insere(6); }), kSemServidor);
    EXPECT_TRUE(c.HoldsState());
    Servidor("start");
    insere(7);
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(travas(7572), QStringLiteral("1"));
    EXPECT_EQ(lista(1), QStringLiteral("237,341"));

    // Another session takes the remittance while the server was down and up again: the lock
    // is refused with its message, the key list is still put back, and the statement after
    // runs on the new session.
    Servidor("halt");
    Servidor("start");
    Connection outra(QStringLiteral("outra"));
    outra.Database = teste::ServidorTeste();
    outra.UserName = QStringLiteral("kevra");
    outra.Password = teste::SenhaTeste();
    outra.Open();
    remessa::RemessasEmUso::Trava(outra, kRemessaEmUso);
    EXPECT_EQ(MensagemDe([] { insere(8); }),
              QStringLiteral("A remessa 1 passou a ser usada por outro usuário enquanto a conexão com o banco de dados esteve "
                             "perdida. Feche a janela da remessa e abra-a de novo."));
    EXPECT_EQ(lista(1), QStringLiteral("237,341"));
    EXPECT_EQ(travas(7572), QString());
    insere(9);
    EXPECT_EQ(linhas(), 2);
    remessa::RemessasEmUso::Libera(&c, kRemessaEmUso);
    LimpaClausulaIn(Conexao(), 1);
    EXPECT_FALSE(c.HoldsState());
}

} // namespace
