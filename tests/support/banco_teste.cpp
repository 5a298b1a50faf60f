/*
 * Gives a test program its own PostgreSQL database and ways to act on it from outside the module's
 * session. ServidorTeste creates the database on its first call and arranges its removal at exit;
 * connecting the module and running SQL as the owner both go through it first. The session helpers
 * connect to the postgres database instead, and poll pg_stat_activity until another session sleeps
 * or is gone. When KT_BANCO_TESTE names a database, that one is used and is neither created nor
 * dropped here.
 */
#include "support/banco_teste.h"
#include "support/caminhos.h"

#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/global_library.h"
#include "core/erros.h"
#include "layouts/exportacoes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unistd.h>

namespace kt::teste {

namespace {

QString pastaCluster()
{
    const QByteArray d = qgetenv("KT_PGDIR");
    if (d.isEmpty())
        throw Erro(QStringLiteral("KT_PGDIR não definido: inicie o banco com tools/kevra-db.sh start"));
    return QString::fromLocal8Bit(d);
}

// A program started by another test program as a second session works on that
// program's database (KT_BANCO_TESTE), which it neither creates nor drops.
QString bancoDeOutroPrograma() { return qEnvironmentVariable("KT_BANCO_TESTE"); }

// The process number keeps programs running at the same time apart: process 4321 works on
// kt_t4321.
QString nomeBanco()
{
    const QString outro = bancoDeOutroPrograma();
    return outro.isEmpty() ? QStringLiteral("kt_t%1").arg(getpid()) : outro;
}

// A second session of the test login, beside the module's.
std::unique_ptr<Connection> segundaSessao()
{
    auto c = std::make_unique<Connection>(QStringLiteral("segunda"));
    c->Database = pastaCluster() + QStringLiteral("/postgres");
    c->UserName = QStringLiteral("kevra");
    c->Password = SenhaTeste();
    c->Open();
    return c;
}

// The condition goes into the SQL text as it is, so it must be a constant written in the code;
// only the pid is bound.
bool sessaoExiste(Connection& c, int pid, const char* condicao)
{
    const Result r = c.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = CAST(:PID AS int) AND %1")
                                .arg(QString::fromLatin1(condicao)),
                            {{QStringLiteral("PID"), pid}});
    return QByteArray(r.text(0, 0)) != "0";
}

// Tests the condition before looking at the clock, then every 5 ms for up to 20 s. An exception
// thrown by the condition ends the wait and reaches the caller.
void esperaAte(const std::function<bool()>& pronto, const char* oque)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pronto()) {
        if (std::chrono::steady_clock::now() > limite)
            throw Erro(QStringLiteral("tempo esgotado esperando: %1").arg(QString::fromLatin1(oque)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs from atexit, where an escaping exception would terminate the program, so failures are
// swallowed. FORCE ends sessions still connected, which would otherwise make the drop fail.
void apagaBanco()
{
    try {
        Connection c(QStringLiteral("limpeza"));
        c.Database = pastaCluster() + QStringLiteral("/postgres");
        c.UserName = QStringLiteral("kevra");
        c.Password = SenhaTeste();
        c.Open();
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeBanco()));
    } catch (...) {
    }
}

} // namespace

QString SenhaTeste()
{
    const QByteArray s = qgetenv("KT_PGSENHA");
    return s.isEmpty() ? QStringLiteral("kevra") : QString::fromLocal8Bit(s);
}

QString ServidorTeste()
{
    static std::once_flag feito;
    // Threads that arrive during the creation wait for it. If it throws, the flag stays unset and
    // the next call tries again.
    std::call_once(feito, [] {
        if (!bancoDeOutroPrograma().isEmpty())
            return;
        Connection c(QStringLiteral("criacao"));
        c.Database = pastaCluster() + QStringLiteral("/postgres");
        c.UserName = QStringLiteral("kevra");
        c.Password = SenhaTeste();
        c.Open();
        // An earlier process with the same number may have left its database behind, and CREATE
        // DATABASE would then fail.
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeBanco()));
        c.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE kevra_modelo").arg(nomeBanco()));
        // Registered only after the creation succeeded, and so never for a database that belongs
        // to another program.
        std::atexit(apagaBanco);
    });
    return pastaCluster() + u'/' + nomeBanco();
}

QString TextoConexaoTeste(const QString& empresa)
{
    return QStringLiteral("SERVER NAME=%1\r\nUSER NAME=kevra\r\nPASSWORD=%2\r\nDEFAULT COMPANY=%3\r\n")
        .arg(ServidorTeste(), SenhaTeste(), empresa);
}

void EncerraSessao(int pid)
{
    auto c = segundaSessao();
    c->exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS int))"), {{QStringLiteral("PID"), pid}});
    // pg_terminate_backend only sends the signal; the session may still be listed for a moment
    // after it returns.
    esperaAte([&] { return !sessaoExiste(*c, pid, "true"); }, "fim da sessão");
}

std::thread EncerraSessaoQuandoDormir(int pid)
{
    // The pid is captured by value because the thread outlives this call. An exception leaving the
    // thread would terminate the program, so it is recorded as a test failure instead.
    return std::thread([pid] {
        try {
            auto c = segundaSessao();
            esperaAte([&] { return sessaoExiste(*c, pid, "wait_event = 'PgSleep'"); }, "sessão em pg_sleep");
            c->exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS int))"), {{QStringLiteral("PID"), pid}});
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    });
}

QString BancoTeste()
{
    ServidorTeste();
    return nomeBanco();
}

void EsperaOutraSessaoDormir(const std::function<bool()>& continua)
{
    auto c = segundaSessao();
    const QString banco = BancoTeste();
    esperaAte(
        [&] {
            // Asked in every round before the query, so that a program that has ended fails the
            // wait at once instead of after 20 s.
            if (!continua())
                throw Erro(QStringLiteral("a outra sessão terminou antes de chegar ao pg_sleep"));
            // The other session's pid is not known here, so any session sleeping in this database
            // counts.
            const Result r = c->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = CAST(:BANCO AS name)"
                                                    " AND wait_event = 'PgSleep'"),
                                     {{QStringLiteral("BANCO"), banco}});
            return QByteArray(r.text(0, 0)) != "0";
        },
        "outra sessão em pg_sleep");
}

void IniciaMotores()
{
    InicializaNucleo();
    InstalaLayoutsExportados();
}

void ConectaTeste(const QString& empresa)
{
    IniciaMotores();
    ConectaComTexto(TextoConexaoTeste(empresa));
}

void ExecutaComoDono(const QString& sql)
{
    QProcess p;
    // psql takes a folder given as host for the place of the server's socket. ON_ERROR_STOP makes
    // a failed statement show in the exit code checked below, and -X keeps a user's psqlrc out of
    // the run.
    QStringList args{QStringLiteral("-h"), pastaCluster(), QStringLiteral("-d"), nomeBanco(), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-c"), sql};
    // Only the name has been used so far; the database itself must exist before psql connects.
    ServidorTeste();
    // Root switches to the postgres account; any other user runs psql as itself. The prepends go
    // in reverse, giving runuser -u postgres -- psql and then the arguments; the two dashes stop
    // runuser from reading psql's options as its own.
    if (getuid() == 0) {
        args.prepend(QStringLiteral("psql"));
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        p.start(QStringLiteral("runuser"), args);
    } else {
        p.start(QStringLiteral("psql"), args);
    }
    // Unfinished is a failure too: a caller that went on would read the rows before they
    // are there.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        throw Erro(QStringLiteral("psql não terminou em 10 minutos: ") + sql.left(200));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Erro(QStringLiteral("psql: ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

// Needs the module's connection open. pg_get_functiondef returns a complete CREATE OR REPLACE
// statement, so running it again is enough to put the routine back.
RotinasTrocadas::RotinasTrocadas(const QStringList& nomes)
{
    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT pg_get_functiondef(p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                            " WHERE n.nspname || '.' || p.proname = :NOME"));
    for (const QString& nome : nomes) {
        q.Close();
        q.ParamByName(QStringLiteral("NOME")).SetAsString(nome);
        q.Open();
        // An unknown name gives no row and an overloaded one gives several; both are refused,
        // since the name must lead to one definition.
        if (q.RecordCount() != 1)
            throw Erro(QStringLiteral("rotina não encontrada: ") + nome);
        originais_ << q.Fields(0).AsString();
    }
}

RotinasTrocadas::~RotinasTrocadas()
{
    for (const QString& def : originais_) {
        // Each definition has its own try: a failure does not keep the remaining ones from being
        // put back, and no exception leaves the destructor.
        try {
            ExecutaComoDono(def);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "rotina não reposta: " << e.what();
        }
    }
}

void CarregaFixtureSql(const QString& fixture)
{
    static std::set<QString> carregadas;
    if (carregadas.count(fixture))
        return;
    QFile f((::kt::teste::PastaFixtures() + QStringLiteral("/")) + fixture);
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(fixture + QStringLiteral(" não encontrado"));
    ExecutaComoDono(QString::fromUtf8(f.readAll()));
    // Marked only after the SQL ran, so a fixture that failed is tried again on the next call.
    carregadas.insert(fixture);
}

} // namespace kt::teste
