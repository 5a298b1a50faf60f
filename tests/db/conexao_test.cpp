/*
 * Checks the database connection and the datasets read through it against a live PostgreSQL
 * server: login and the set-up after it, the current company, failed connects, transactions,
 * parameters, field types and reading in parts. The tests share the connection behind Conexao()
 * and the one Global_Library, so a test that needs a session connects first instead of relying on
 * what ran before it. Helpers at the top build the connect text and read single values back from
 * the server. Others further down turn a dataset into text, so that two ways of reading one
 * statement can be compared. The test that unloads the library has to initialise it again, because
 * the tests after it use the same globals.
 */
#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "forms/pesquisa_global7.h"
#include "host/exports.h"
#include "host/inicializacao.h"
#include "support/ambiente_teste.h"
#include "support/banco_teste.h"

#include "core/log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace kt;

namespace {

// Runs the statement in a query of its own on the shared connection and gives the first column of
// the row it opens on. A database error passes straight through to the caller, which the test with
// SELECT 1 / 0 relies on.
QVariant umValor(const QString& sql)
{
    Query q(&Conexao());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).Value();
}

// The session's own record of its set-up steps, joined by semicolons in the order they ran. Being
// a session setting, it starts afresh on a new session.
QString trilha() { return umValor(QStringLiteral("SELECT current_setting('kevra.trilha_conexao')")).toString(); }
// Asks the server session, not Global_Library, so a test can compare the two and notice when one
// of them was left behind.
double empresa() { return umValor(QStringLiteral("SELECT pkg_kevra.get_empresa()")).toDouble(); }

// The company line goes in last and may be empty, which leaves DEFAULT COMPANY out altogether. The
// three values are put in by a single arg call, so a percent sign in the password is not taken for
// a placeholder.
QString texto(const QString& empresaLinha)
{
    return QStringLiteral("SERVER NAME=%1\nUSER NAME=kevra\nPASSWORD=%2\n%3").arg(teste::ServidorTeste(), teste::SenhaTeste(), empresaLinha);
}

TEST(Conexao, AfterConnectRunsRoleNlsCompanyInOrder)
{
    teste::ConectaTeste(QStringLiteral("12"));
    // The login is kevra, yet the nls entry already names kevra_user: the role was set before the
    // NLS step, and the company came after both.
    EXPECT_EQ(trilha(), QStringLiteral("nls:kevra_user;empresa:12"));
    EXPECT_EQ(umValor(QStringLiteral("SELECT current_user")).toString(), QStringLiteral("kevra_user"));
}

TEST(Conexao, DefaultCompanyReadAsNumberOrZero)
{
    // Company 7 must be in the table before the connect below names it, since an unknown company
    // makes the connect fail.
    teste::ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Sete')"));
    struct Caso {
        QString linha;
        double esperado;
    };
    // The key is matched in any case. A missing line, an empty value and a text that is no number
    // all read as 0, which means no company and is not looked up as an unknown one: with "abc" the
    // connect succeeds and the company is 0.
    for (const Caso& c : std::vector<Caso>{{QStringLiteral("DEFAULT COMPANY=12"), 12},
                                           {QStringLiteral("default company=7"), 7},
                                           {QString(), 0},
                                           {QStringLiteral("DEFAULT COMPANY="), 0},
                                           {QStringLiteral("DEFAULT COMPANY=abc"), 0}}) {
        ConectaComTexto(texto(c.linha));
        EXPECT_DOUBLE_EQ(empresa(), c.esperado) << c.linha.toStdString();
        // The company is held twice, in the server session and in Global_Library, and a connect
        // has to leave both equal.
        EXPECT_DOUBLE_EQ(Global_Library->Empresa(), c.esperado) << c.linha.toStdString();
    }
}

// A company the host's database does not know is refused, naming it: "DEFAULT COMPANY"
// fails the connect (the connection stays closed), SetEmpresa leaves the company it had;
// and the host's own routine refuses it too.
TEST(Conexao, AnUnknownCompanyIsRefusedNamingIt)
{
    // Unlike "abc", the value "2,5" is a number with a decimal comma, so it is refused as an
    // unknown company instead of being read as 0. The message repeats it as it was written in the
    // connect text.
    for (const char* valor : {"99", "2,5"}) {
        // Starts each round connected with company 12, so that the closed connection and the
        // company 0 checked below can only come from the refused connect.
        teste::ConectaTeste(QStringLiteral("12"));
        try {
            ConectaComTexto(texto(QStringLiteral("DEFAULT COMPANY=") + QString::fromLatin1(valor)));
            ADD_FAILURE() << valor;
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("A empresa %1 de DEFAULT COMPANY não está cadastrada no banco de dados; a conexão "
                                                   "não foi aberta.")
                                        .arg(QString::fromLatin1(valor)));
        }
        EXPECT_FALSE(Conexao().Connected());
        EXPECT_DOUBLE_EQ(Global_Library->Empresa(), 0);
    }
    EXPECT_THROW(SetEmpresa(12), Erro);   // not connected

    // Connected without a company, the refusal must say the module goes on without one; further
    // down, with 12 set, the same refusal names 12 instead.
    ConectaComTexto(texto(QString()));
    try {
        SetEmpresa(99);
        ADD_FAILURE();
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A empresa 99 não está cadastrada no banco de dados; o módulo continua sem empresa."));
    }
    EXPECT_DOUBLE_EQ(empresa(), 0);
    SetEmpresa(12);
    // A fraction and a negative number are refused as they stand, not rounded or cut to a company
    // that may exist. The checks after each refusal also make sure the next round starts from
    // company 12 again.
    for (double codigo : {99.0, 3.75, -1.0}) {
        try {
            SetEmpresa(codigo);
            ADD_FAILURE() << codigo;
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("A empresa %1 não está cadastrada no banco de dados; o módulo continua com a empresa 12.")
                                        .arg(FloatToStr(codigo)));
        }
        EXPECT_DOUBLE_EQ(empresa(), 12);
        EXPECT_DOUBLE_EQ(Global_Library->Empresa(), 12);
    }
    try {
        // Goes round SetEmpresa and calls the database routine itself, so the shorter message
        // comes from the server and arrives as a DatabaseError. The session's company must survive
        // this failure too.
        Conexao().exec(QStringLiteral("CALL pkg_kevra.set_empresa(99)"));
        ADD_FAILURE();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A empresa 99 não está cadastrada."));
    }
    EXPECT_DOUBLE_EQ(empresa(), 12);
}

TEST(Conexao, SecondSyncReconnectsAndSetEmpresaLastsUntilThen)
{
    teste::ConectaTeste(QStringLiteral("1"));
    const int pid = Conexao().backendPid();
    // Added before SetEmpresa(5), which would otherwise refuse it; the company need not have
    // existed when the session was opened.
    teste::ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fis.empresa (codigo_empresa, razao_social) VALUES (5, 'Cinco')"));
    SetEmpresa(5);
    EXPECT_DOUBLE_EQ(empresa(), 5);
    ConectaComTexto(texto(QStringLiteral("DEFAULT COMPANY=12")));
    // A different backend pid proves that the second connect opened a new server session and did
    // not go on with the old one.
    EXPECT_NE(Conexao().backendPid(), pid);
    EXPECT_DOUBLE_EQ(empresa(), 12);
    // No trace of company 5: the record belongs to the new session, which has seen the set-up of
    // the second connect and nothing else.
    EXPECT_EQ(trilha(), QStringLiteral("nls:kevra_user;empresa:12"));
    // Reconnecting takes the company from DEFAULT COMPANY again, not from SetEmpresa.
    SetEmpresa(5);
    EXPECT_EQ(BuscaEmpresaAtual(Conexao()), QVariant(5));
    // Open on a connection that is already open connects again and repeats the set-up from the
    // last connect text, so the company goes from 5 back to 12.
    Conexao().Open();
    EXPECT_DOUBLE_EQ(empresa(), 12);
}

TEST(Conexao, FailedConnectLeavesTheConnectionClosed)
{
    teste::ConectaTeste();
    // Makes sure there is an open session to lose; without it, the closed state checked after the
    // failure would prove nothing.
    ASSERT_TRUE(Conexao().Connected());
    const QString ruim = QStringLiteral("SERVER NAME=%1\nUSER NAME=kevra\nPASSWORD=errada\n").arg(teste::ServidorTeste());
    EXPECT_THROW(ConectaComTexto(ruim), DatabaseError);
    EXPECT_FALSE(Conexao().Connected());
    // A connection closed by a failed connect is not opened again by the next statement, which
    // fails instead. That sets it apart from a session the server ended, where the connection
    // still counts as connected and the next statement reopens it.
    EXPECT_THROW(DataHoraServidor(Conexao()), DatabaseError);
}

using teste::Ambiente;

// A database address on loopback that accepts connections and never says a word. Every
// connection it took is closed after ten seconds, so that a wait without a limit ends too.
class ServidorMudo {
public:
    // Binds to port 0, left by the zeroed address, so the system picks a free port; getsockname
    // then reads it back, which works only after bind. If a step fails, porta_ stays 0 and no
    // thread starts, so a test must check porta() before using the server.
    ServidorMudo()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        escuta_ = std::thread([this] {
            std::vector<int> aceitas;
            const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Two ways out: the destructor's flag, or the ten-second deadline. The 50 ms limit on
            // poll keeps the thread from sleeping through either of them when nobody connects.
            while (!parar_ && std::chrono::steady_clock::now() < fim) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) == 1) {
                    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0) {
                        // The accepted socket is kept open and unread. Closing it here would tell
                        // the client at once that the connection had ended, and its time limit
                        // would never be put to the test.
                        aceitas.push_back(c);
                        ++aceitas_;
                    }
                }
            }
            for (int c : aceitas)
                ::close(c);
        });
    }
    ~ServidorMudo()
    {
        // The order matters: raise the flag, wait for the thread, then close the listening socket
        // the thread polls. Destroying a std::thread that is still joinable would end the whole
        // program, hence the join, skipped when the constructor never started one.
        parar_ = true;
        if (escuta_.joinable())
            escuta_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    int porta() const { return porta_; }
    int aceitas() const { return aceitas_; }

private:
    int fd_ = -1;
    int porta_ = 0;
    // Atomic because the thread and the test use them at the same time: the test sets the stop
    // flag and reads the count while the thread is still running.
    std::atomic<bool> parar_{false};
    std::atomic<int> aceitas_{0};
    std::thread escuta_;
};

// A server that accepts and never answers is given up after the time limit, said in
// Portuguese and logged; the module stays usable.
TEST(Conexao, AServerThatNeverAnswersIsGivenUpAfterTheTimeLimit)
{
    teste::ConectaTeste();
    ServidorMudo mudo;
    ASSERT_GT(mudo.porta(), 0);
    // Stays in force until the end of the test, so the good connect further down also has to
    // succeed within one second.
    const Ambiente limite("KT77013_BANCO_TEMPO_LIMITE", "1");
    const QString servidor = QStringLiteral("127.0.0.1:%1/kevra").arg(mudo.porta());
    // Goes in through DBSyncXE, the host's entry point, which takes plain bytes; the lines end in
    // CR LF here, unlike the bare LF of texto(). The array is a named variable so that the pointer
    // given to the call stays valid.
    const QByteArray textoMudo = QStringLiteral("SERVER NAME=%1\r\nUSER NAME=kevra\r\nPASSWORD=senha-do-mudo\r\n").arg(servidor).toLocal8Bit();
    QElapsedTimer relogio;
    relogio.start();
    try {
        DBSyncXE(nullptr, nullptr, textoMudo.constData());
        ADD_FAILURE() << "conectou";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("O servidor do banco de dados \"%1\" não respondeu em 1 segundo: a conexão foi abandonada. "
                                               "Verifique o endereço do servidor, a rede e o servidor e tente de novo.")
                                    .arg(servidor));
    }
    // The lower bound leaves 100 ms of slack under the one-second limit. The upper one is well
    // below the ten seconds after which the mute server closes its connections, so the end of the
    // wait must come from the client's own limit.
    EXPECT_GE(relogio.elapsed(), 900);
    EXPECT_LT(relogio.elapsed(), 5000);
    // At least one connection was accepted, so the failure was a wait for an answer and not a
    // refused connect.
    EXPECT_GE(mudo.aceitas(), 1);
    EXPECT_FALSE(Conexao().Connected());
    QFile log(Log::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log may hold entries of earlier tests; the port the system picked for this server ties
    // the line to this connect.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("DBXConnection: o servidor 127.0.0.1:%1/").arg(mudo.porta())));
    teste::ConectaTeste();
    EXPECT_TRUE(Conexao().Connected());

    // The limit must be a whole number of seconds from 1 to 3600: 0 and 3601 lie just outside the
    // two ends, and "abc" is no number. Each is refused with a message that quotes the value, not
    // replaced by a default.
    for (const char* ruim : {"0", "abc", "3601"}) {
        const Ambiente errado("KT77013_BANCO_TEMPO_LIMITE", ruim);
        try {
            teste::ConectaTeste();
            ADD_FAILURE() << ruim;
        } catch (const Erro& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O tempo limite da conexão com o banco de dados (banco/tempo_limite")))
                << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("entre 1 e 3600, não \"%1\".").arg(QString::fromLatin1(ruim))))
                << e.mensagem().toStdString();
        }
    }
}

// A wrong password, a server that is not there, a port nobody listens on and one that is
// no port reach the clerk in Portuguese, the server's own words after it.
TEST(Conexao, ConnectionFailuresAreSaidInPortugueseWithTheServersWords)
{
    teste::ConectaTeste();
    // An empty directory. Its path followed by /kevra is read as a socket directory and a
    // database, and as no socket file is there, libpq answers "No such file or directory".
    QTemporaryDir semServidor;
    struct Caso {
        QString servidor, senha, motivo, doServidor;
    };
    // The cause is chosen by the kind of failure: a missing socket and a refused port share one
    // Portuguese text, while a rejected password and a bad port have their own. 99999 is above
    // 65535, the highest port number there is.
    const std::vector<Caso> casos{
        {teste::ServidorTeste(), QStringLiteral("errada"), QStringLiteral("o usuário ou a senha foram recusados"),
         QStringLiteral("password authentication failed for user \"kevra\"")},
        {semServidor.path() + QStringLiteral("/kevra"), teste::SenhaTeste(),
         QStringLiteral("o servidor não está no ar ou não aceita conexões nesse endereço e porta"), QStringLiteral("No such file or directory")},
        {QStringLiteral("127.0.0.1:1/kevra"), teste::SenhaTeste(),
         QStringLiteral("o servidor não está no ar ou não aceita conexões nesse endereço e porta"), QStringLiteral("Connection refused")},
        {QStringLiteral("127.0.0.1:99999/kevra"), teste::SenhaTeste(), QStringLiteral("a porta do servidor não é um número de porta válido"),
         QStringLiteral("99999")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.servidor.toStdString());
        try {
            ConectaComTexto(QStringLiteral("SERVER NAME=%1\nUSER NAME=kevra\nPASSWORD=%2\n").arg(c.servidor, c.senha));
            ADD_FAILURE() << "conectou";
        } catch (const DatabaseError& e) {
            const QString inicio = QStringLiteral("Não foi possível conectar ao banco de dados \"%1\" como \"kevra\": %2. Resposta do servidor: ")
                                       .arg(c.servidor, c.motivo);
            EXPECT_TRUE(e.mensagem().startsWith(inicio)) << e.mensagem().toStdString();
            // Looks only at what follows the Portuguese part. Otherwise the last case would pass
            // by itself, because "99999" already stands in the address at the start of the
            // message.
            EXPECT_TRUE(e.mensagem().mid(inicio.size()).contains(c.doServidor)) << e.mensagem().toStdString();
            // libpq's messages can end in a line break or run over several lines; the clerk's
            // message has to be a single line.
            EXPECT_FALSE(e.mensagem().contains(u'\n')) << e.mensagem().toStdString();
            EXPECT_FALSE(e.mensagem().contains(QStringLiteral("errada"))) << "a senha não aparece";
            // The code is the same in all four cases, so it tells that the connect failed but not
            // why; the cause is in the message.
            EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
        }
        EXPECT_FALSE(Conexao().Connected());
    }
}

TEST(Conexao, FailingAfterConnectStatementClosesAndReports)
{
    // A login that is not a member of the host's role: SET ROLE fails, the connect fails.
    const QString papel = QStringLiteral("kt_sem_papel_%1").arg(getpid());
    // Roles belong to the whole server and not to one database, so the process id in the name
    // keeps two test runs apart, and the first DROP clears a role left under the same name.
    teste::ExecutaComoDono(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD 'x'").arg(papel));
    const QString t = QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=x\n").arg(teste::ServidorTeste(), papel);
    try {
        ConectaComTexto(t);
        ADD_FAILURE() << "conectou sem o papel";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("kevra_user"))) << e.mensagem().toStdString();
    }
    // The login itself succeeded and the set-up after it failed. A session left open here would
    // work under the wrong role and without its company.
    EXPECT_FALSE(Conexao().Connected());
    teste::ExecutaComoDono(QStringLiteral("DROP ROLE %1").arg(papel));
}

TEST(Conexao, DatabaseErrorReachesTheCallerWithItsText)
{
    teste::ConectaTeste();
    try {
        umValor(QStringLiteral("SELECT 1 / 0"));
        ADD_FAILURE();
    } catch (const DatabaseError& e) {
        // An error without a Portuguese text of its own arrives as the server wrote it, and the
        // session stays open after it.
        EXPECT_EQ(e.mensagem(), QStringLiteral("division by zero"));
        EXPECT_EQ(e.sqlState(), QStringLiteral("22012"));
    }
    EXPECT_TRUE(Conexao().Connected());
}

TEST(Conexao, FailedStatementInsideATransactionRollsBackAlone)
{
    teste::ConectaTeste();
    Connection& c = Conexao();
    // Created before the transaction, so the rollback further down cannot take the table away with
    // the row.
    c.exec(QStringLiteral("CREATE TEMP TABLE t_tx (id int PRIMARY KEY)"));
    c.StartTransaction();
    c.exec(QStringLiteral("INSERT INTO t_tx VALUES (:id)"), {{QStringLiteral("id"), 1}});
    // In PostgreSQL an error normally spoils the whole transaction, and each later statement fails
    // until the rollback. Here the repeated key 1 must be undone alone, so that key 2 still goes
    // in and the commit keeps two rows.
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO t_tx VALUES (:id)"), {{QStringLiteral("id"), 1}}), DatabaseError);
    c.exec(QStringLiteral("INSERT INTO t_tx VALUES (:id)"), {{QStringLiteral("id"), 2}});
    c.Commit();
    EXPECT_EQ(umValor(QStringLiteral("SELECT count(*) FROM t_tx")).toInt(), 2);
    c.StartTransaction();
    c.exec(QStringLiteral("INSERT INTO t_tx VALUES (3)"));
    c.Rollback();
    // Row 3 went with the rollback, so the count is still the 2 of the committed transaction.
    EXPECT_EQ(umValor(QStringLiteral("SELECT count(*) FROM t_tx")).toInt(), 2);
}

TEST(Conexao, ParametersAreBoundByNameAndChecked)
{
    teste::ConectaTeste();
    Query q(&Conexao());
    // In :n::numeric the first colon starts a parameter and the double one is a cast, so the
    // search for names has to tell them apart.
    q.SetSQL(QStringLiteral("SELECT CAST(:texto AS varchar) AS t, :n::numeric AS n, CAST(:vazio AS varchar) IS NULL AS vazio_nulo"));
    // The name is found in any case, TEXTO for :texto. The value holds a quote and a whole SQL
    // command and must come back letter for letter, which shows that it travels as a value and not
    // as part of the statement.
    q.ParamByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("O'Brien; DROP TABLE kevra.config_kevra --"));
    q.ParamByName(QStringLiteral("n")).SetAsFloat(1234.56);
    EXPECT_THROW(q.Open(), Erro);   // :vazio has no value
    // The refused Open leaves the query and the values already given in place: filling in the
    // missing parameter is enough to open it.
    q.ParamByName(QStringLiteral("vazio")).SetAsString(QString());
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("t")).AsString(), QStringLiteral("O'Brien; DROP TABLE kevra.config_kevra --"));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("n")).AsFloat(), 1234.56);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("vazio_nulo")).AsBoolean());   // empty text is null
    EXPECT_THROW(q.ParamByName(QStringLiteral("outro")), Erro);
    // A value for a name the statement does not have, :b here, is an error and is not passed over.
    EXPECT_THROW(Conexao().exec(QStringLiteral("SELECT :a"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}), Erro);
}

TEST(Conexao, TypeMapping)
{
    teste::ConectaTeste();
    Query q(&Conexao());
    q.SetSQL(QStringLiteral(
        "SELECT 12::numeric(2,0) AS p2, 1234::numeric(4,0) AS p4, 12345678::numeric(8,0) AS p8, "
        "123456789::numeric(9,0) AS p9, 15.25::numeric(15,2) AS dec, 1.5::numeric AS livre, "
        "TIMESTAMP '2026-03-07 10:11:12' AS quando, 'abc'::varchar(10) AS txt, 7::int4 AS i4, 8::int8 AS i8"));
    q.Open();
    struct Caso {
        const char* campo;
        FieldType tipo;
        int metaTipo;
    };
    // A numeric without decimals is mapped by its precision: 2 digits give Int8, 4 Int16, 8 Int32
    // and 9 Bcd. One with decimals, or with no precision given, becomes Float. Bcd and Int64 both
    // hold a LongLong, so the field type is needed to tell p9 from i8.
    for (const Caso& c : std::vector<Caso>{{"p2", FieldType::Int8, QMetaType::SChar},
                                           {"p4", FieldType::Int16, QMetaType::Short},
                                           {"p8", FieldType::Int32, QMetaType::Int},
                                           {"p9", FieldType::Bcd, QMetaType::LongLong},
                                           {"dec", FieldType::Float, QMetaType::Double},
                                           {"livre", FieldType::Float, QMetaType::Double},
                                           {"quando", FieldType::DateTime, QMetaType::QDateTime},
                                           {"txt", FieldType::String, QMetaType::QString},
                                           {"i4", FieldType::Int32, QMetaType::Int},
                                           {"i8", FieldType::Int64, QMetaType::LongLong}}) {
        Field& f = q.FieldByName(QString::fromLatin1(c.campo));
        EXPECT_EQ(f.DataType(), c.tipo) << c.campo;
        EXPECT_EQ(f.Value().typeId(), c.metaTipo) << c.campo;
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("quando")).AsDateTime(), QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12)));
    // The size is the declared length of varchar(10), not the three letters of the value.
    EXPECT_EQ(q.FieldByName(QStringLiteral("TXT")).Size(), 10);
    EXPECT_EQ(q.FieldByName(QStringLiteral("p9")).AsString(), QStringLiteral("123456789"));
}

TEST(Conexao, RepeatedColumnNamesKeepEveryColumnInItsPlace)
{
    teste::ConectaTeste();
    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT 1 AS a, COALESCE(NULL, 2), 3 AS a, COALESCE(NULL, 4), 5 AS a_1"));
    q.Open();
    ASSERT_EQ(q.FieldCount(), 5);
    // PostgreSQL names a bare COALESCE column "coalesce". A repeated name gets a number, so the
    // second a becomes a_1; the last column, which is called a_1 in the statement, finds that name
    // taken and becomes a_1_1.
    EXPECT_EQ(q.FieldNames(), (QStringList{"a", "coalesce", "a_1", "coalesce_1", "a_1_1"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.Fields(i).AsInteger(), i + 1);
    // The plain name leads to the first of the repeated columns, which holds 1; the later ones are
    // reached by their new names or by position.
    EXPECT_EQ(q.FieldByName(QStringLiteral("A")).AsInteger(), 1);
}

TEST(ServerName, ParsedIntoFields)
{
    struct Caso {
        const char *texto, *host, *porta, *banco;
    };
    // The last slash parts the database from the server, so a socket directory keeps its own
    // slashes; a number after the colon is the port, and a text without a slash is just the
    // database. In the last case ";host=x" stays inside the database name and does not replace the
    // host.
    for (const Caso& c : std::vector<Caso>{{"/tmp/pg/kevra", "/tmp/pg", "", "kevra"},
                                           {"/tmp/pg:5433/kevra", "/tmp/pg", "5433", "kevra"},
                                           {"db.local:5432/kevra", "db.local", "5432", "kevra"},
                                           {"kevra", "", "", "kevra"},
                                           {"servidor/base;host=x", "servidor", "", "base;host=x"}}) {
        const ServerName s = ServerName::parse(QString::fromUtf8(c.texto));
        EXPECT_EQ(s.host.toStdString(), c.host);
        EXPECT_EQ(s.port.toStdString(), c.porta);
        EXPECT_EQ(s.database.toStdString(), c.banco);
    }
}

} // namespace

namespace {

TEST(LibExit, ReleasesTheLookupDialogThenTheDataFormAndClosesTheConnection)
{
    teste::ConectaTeste();
    TGlobal_Library* antes = Global_Library;
    ASSERT_NE(antes, nullptr);
    ASSERT_NE(F_PesquisaGlobal7, nullptr);
    bool dadosAoDestruir = false;
    // Runs while LibExit destroys the dialog and notes whether the data form still existed. The
    // flag starts false, so the test also fails if the dialog is never destroyed.
    QObject::connect(F_PesquisaGlobal7, &QObject::destroyed, [&] { dadosAoDestruir = Global_Library != nullptr; });
    LibExit();
    EXPECT_TRUE(dadosAoDestruir);
    EXPECT_EQ(F_PesquisaGlobal7, nullptr);
    EXPECT_EQ(Global_Library, nullptr);
    // After LibExit even asking for the connection throws, whereas a closed connection can still
    // be asked whether it is connected.
    EXPECT_THROW(Conexao(), Erro);
    EXPECT_THROW(SetEmpresa(1), Erro);
    InicializaBiblioteca();   // the next test starts as after a fresh load
    // Initialising builds the dialog and the data form again but does not connect; that waits for
    // the next connect text.
    EXPECT_FALSE(Conexao().Connected());
    EXPECT_NE(F_PesquisaGlobal7, nullptr);
}

} // namespace

namespace {

// Rows whose columns repeat the row before's text keep their own values: equal texts of
// any type, nulls between them, an empty text, and an edit of one row that leaves the
// others as fetched.
TEST(Consulta, ValoresRepetidosDeLinhaEmLinha)
{
    teste::ConectaTeste();
    Query q(&Conexao());
    // Rows 1 and 2 repeat text, number and time. Row 3 is all nulls, so row 4 has its 'a' after a
    // gap, and rows 5 and 6 repeat an empty text, which must not turn into a null.
    q.SetSQL(QStringLiteral(
        "SELECT * FROM (VALUES (1, 'a'::varchar, 1.5::numeric(10,2), TIMESTAMP '2026-12-01 10:00'),"
        " (2, 'a', 1.5, TIMESTAMP '2026-12-01 10:00'), (3, NULL, NULL, NULL), (4, 'a', 2.5, TIMESTAMP '2026-12-02'),"
        " (5, '', 2.5, TIMESTAMP '2026-12-02'), (6, '', NULL, TIMESTAMP '2026-12-02'), (7, 'b', 2.5, NULL))"
        " v(n, texto, valor, quando) ORDER BY n"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 7);
    const QStringList textos{"a", "a", "", "a", "", "", "b"};
    const QList<bool> textoNulo{false, false, true, false, false, false, false};
    const QList<double> valores{1.5, 1.5, 0, 2.5, 2.5, 0, 2.5};
    const QList<bool> valorNulo{false, false, true, false, false, true, false};
    const QList<QDateTime> quando{QDateTime(QDate(2026, 12, 1), QTime(10, 0)), QDateTime(QDate(2026, 12, 1), QTime(10, 0)),
                                  QDateTime(), QDateTime(QDate(2026, 12, 2), QTime(0, 0)),
                                  QDateTime(QDate(2026, 12, 2), QTime(0, 0)), QDateTime(QDate(2026, 12, 2), QTime(0, 0)),
                                  QDateTime()};
    for (int i = 0; i < 7; ++i) {
        const QVariant t = q.ValueAt(i, 1);
        // Null is checked apart from the text, because a null and an empty text both give "" from
        // toString: rows 3 and 5 differ only here.
        EXPECT_EQ(t.isNull(), textoNulo[i]) << i;
        EXPECT_EQ(t.toString(), textos[i]) << i;
        EXPECT_EQ(q.ValueAt(i, 2).isNull(), valorNulo[i]) << i;
        EXPECT_DOUBLE_EQ(q.ValueAt(i, 2).toDouble(), valores[i]) << i;
        EXPECT_EQ(q.ValueAt(i, 3).toDateTime(), quando[i]) << i;
    }
    q.First();
    q.Edit();
    // Rows 2 and 4 hold the same 'a' as the row being edited. If equal values are stored once and
    // shared, the change must still reach row 1 alone.
    q.FieldByName(QStringLiteral("TEXTO")).SetValue(QStringLiteral("mudou"));
    q.Post();
    EXPECT_EQ(q.ValueAt(0, 1).toString(), QStringLiteral("mudou"));
    EXPECT_EQ(q.ValueAt(1, 1).toString(), QStringLiteral("a"));
    EXPECT_EQ(q.ValueAt(3, 1).toString(), QStringLiteral("a"));
}

} // namespace

namespace {

// The rows and their values as text, in order.
QStringList linhasDe(Query& q)
{
    QStringList r;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList valores;
        for (int i = 0; i < q.FieldCount(); ++i)
            valores << (q.Fields(i).IsNull() ? QStringLiteral("-") : q.Fields(i).AsString());
        r << valores.join(u'|');
    }
    return r;
}

// The text of a value as linhasDe writes it.
QString textoDe(const QVariant& v) { return v.isNull() ? QStringLiteral("-") : VariantToStr(v); }

// The statement in both queries with its :N, the second read four rows a part.
void preparaPar(Query& inteira, Query& partes, const QString& sql, int n)
{
    // The statement comes first, because the parameter N is found by its name in it.
    for (Query* q : {&inteira, &partes}) {
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("N")).SetValue(n);
    }
    partes.LinhasPorParte = 4;
}

} // namespace

// Opened a part at a time, a statement read through a cursor hands each part on as it is
// fetched, never more rows than a part, and keeps none: the parts are the whole answer,
// and the dataset opens with its fields and no rows. A statement read at once, or a
// filtered dataset, hands nothing on and opens with every row, as Open does.
TEST(Conexao, ConsultaAbertaPorPartesEntregaCadaParteSemGuardala)
{
    teste::ConectaTeste();
    const QString sql = QStringLiteral("SELECT g AS numero, 'linha ' || g AS texto FROM generate_series(1, CAST(:N AS integer)) g ORDER BY g");
    // With parts of four rows: no rows, less than a part, exactly one part, and two parts with one
    // row over.
    for (int n : {0, 3, 4, 9}) {
        Query inteira(&Conexao()), partes(&Conexao());
        preparaPar(inteira, partes, sql, n);
        inteira.Open();
        QStringList entregues;
        int vezes = 0;
        partes.OpenPorPartes([&](Query& q) {
            ++vezes;
            // While a part is handed on the dataset is not open yet, so its rows are read with
            // FetchedValueAt and not through the fields.
            EXPECT_FALSE(q.Active());
            EXPECT_LE(q.FetchedRowCount(), 4u);
            for (size_t r = 0; r < q.FetchedRowCount(); ++r)
                entregues << textoDe(q.FetchedValueAt(r, 0)) + u'|' + textoDe(q.FetchedValueAt(r, 1));
        });
        // A full part does not tell whether more rows follow, so one more is fetched: 3 rows take
        // 1 call, 4 take 2 with the last one empty, and 9 take 3. No rows at all still make one
        // call.
        EXPECT_EQ(vezes, n / 4 + 1) << n;
        EXPECT_EQ(entregues, linhasDe(inteira)) << n;
        EXPECT_TRUE(partes.Active());
        EXPECT_EQ(partes.FieldNames(), inteira.FieldNames()) << n;
        EXPECT_EQ(partes.RecordCount(), 0) << n;
    }
    Query inteira(&Conexao()), filtrada(&Conexao());
    for (Query* q : {&inteira, &filtrada}) {
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("N")).SetValue(6);
    }
    filtrada.LinhasPorParte = 4;
    filtrada.Open();   // its fields, for the filter
    filtrada.SetFilter(FieldFilter(filtrada, QStringLiteral("NUMERO"), FilterOperator::Greater, 2));
    filtrada.SetFiltered(true);
    // The filter stays set when the dataset closes, so the next opening finds it and reads all the
    // rows at once, although a part size is set.
    filtrada.Close();
    int vezes = 0;
    inteira.OpenPorPartes([&](Query&) { ++vezes; });
    filtrada.OpenPorPartes([&](Query&) { ++vezes; });
    EXPECT_EQ(vezes, 0);
    EXPECT_EQ(inteira.RecordCount(), 6);
    EXPECT_EQ(linhasDe(filtrada), (QStringList{QStringLiteral("3|linha 3"), QStringLiteral("4|linha 4"), QStringLiteral("5|linha 5"),
                                               QStringLiteral("6|linha 6")}));
}

// A statement read a part at a time gives the rows, fields and values the whole answer
// gives, inside and outside a transaction, with parameters, for any number of rows (none,
// fewer than a part, a part exactly, several parts); a failure on the way leaves the
// caller's transaction usable and reads again, and a statement that is no SELECT runs whole.
TEST(Conexao, ConsultaLidaEmPartesDaAsMesmasLinhas)
{
    teste::ConectaTeste();
    // The leading comment must not hide that this is a SELECT. Every third row has a null date, so
    // nulls are compared across the parts as well.
    const QString sql = QStringLiteral("/*teste*/ SELECT g AS numero, 'linha ' || g AS texto, g * 1.25 AS valor,"
                                       " CASE WHEN g % 3 = 0 THEN NULL ELSE DATE '2026-01-01' + g END AS dia"
                                       "  FROM generate_series(1, CAST(:N AS integer)) g ORDER BY g");
    for (int n : {0, 2, 4, 9, 13}) {
        Query inteira(&Conexao()), partes(&Conexao());
        preparaPar(inteira, partes, sql, n);
        inteira.Open();
        partes.Open();
        EXPECT_EQ(partes.FieldNames(), inteira.FieldNames()) << n;
        for (int i = 0; i < inteira.FieldCount(); ++i)
            EXPECT_EQ(partes.Fields(i).DataType(), inteira.Fields(i).DataType()) << n << " " << i;
        EXPECT_EQ(linhasDe(partes), linhasDe(inteira)) << n;
        EXPECT_EQ(partes.RecordCount(), n);
        // A PostgreSQL cursor normally needs a transaction, so one opened just for reading must be
        // over when Open returns.
        EXPECT_FALSE(Conexao().InTransaction());
        // Inside the caller's transaction, twice (the cursor is closed after each).
        Conexao().StartTransaction();
        partes.Close();
        partes.Open();
        partes.Close();
        partes.Open();
        EXPECT_EQ(linhasDe(partes), linhasDe(inteira)) << n;
        // Reading in parts must not end a transaction that the caller started; it is still there
        // to be rolled back.
        EXPECT_TRUE(Conexao().InTransaction());
        Conexao().Rollback();
    }

    // A row that fails in the third part: the error reaches the caller, whose transaction
    // goes on, and the same query reads again.
    Query falha(&Conexao());
    // With ZERO at 10 the division fails at g = 10, inside the third part (rows 9 to 12), after
    // two parts were read well. With 100 the divisor is never zero and all 12 rows come.
    falha.SetSQL(QStringLiteral("SELECT g, 10 / (g - CAST(:ZERO AS integer)) AS q FROM generate_series(1, 12) g ORDER BY g"));
    falha.LinhasPorParte = 4;
    Conexao().StartTransaction();
    falha.ParamByName(QStringLiteral("ZERO")).SetValue(10);
    EXPECT_THROW(falha.Open(), DatabaseError);
    // Answers only if the failed read did not leave the caller's transaction spoiled.
    EXPECT_EQ(umValor(QStringLiteral("SELECT 7")).toInt(), 7);
    falha.ParamByName(QStringLiteral("ZERO")).SetValue(100);
    falha.Open();
    EXPECT_EQ(falha.RecordCount(), 12);
    Conexao().Rollback();

    // A statement that writes is never read through a cursor (which refuses it).
    Conexao().exec(QStringLiteral("CREATE TEMP TABLE t_partes (a int)"));
    Query grava(&Conexao());
    // It starts with WITH and ends in a SELECT, but the INSERT inside makes it a statement that
    // writes, so the part size of 1 must be ignored.
    grava.SetSQL(QStringLiteral("WITH x AS (INSERT INTO t_partes VALUES (1), (2), (3) RETURNING a) SELECT a FROM x"));
    grava.LinhasPorParte = 1;
    grava.Open();
    EXPECT_EQ(grava.RecordCount(), 3);
    // Three rows, not six: the statement ran once, with no failed try through a cursor that wrote
    // rows before it.
    EXPECT_EQ(umValor(QStringLiteral("SELECT count(*) FROM t_partes")).toInt(), 3);
}
