#include "core/db/connection.h"

#include "core/configuracao.h"
#include "core/db/sql_params.h"
#include "core/log.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace kt {

// ---------------------------------------------------------------- Connection

void Connection::SetParam(const QString& nome, const QString& valor) { params_.insert(nome.toUpper(), valor); }
void Connection::RemoveParam(const QString& nome) { params_.remove(nome.toUpper()); }
bool Connection::HasParam(const QString& nome) const { return params_.contains(nome.toUpper()); }
QString Connection::Param(const QString& nome) const { return params_.value(nome.toUpper()); }

namespace {

constexpr int kTempoLimitePadraoS = 15;

// Seconds a connection may take to open (banco/tempo_limite, 1 to 3600; empty: 15). A
// settings file that cannot be read leaves the default: DBSyncXE refuses such a file before
// it connects, and says why.
int tempoLimiteS()
{
    QString t;
    try {
        t = Configuracao::valor(chave::TempoLimiteBanco).trimmed();
    } catch (const Erro&) {
    }
    if (t.isEmpty())
        return kTempoLimitePadraoS;
    bool ok = false;
    const int s = t.toInt(&ok);
    if (!ok || s < 1 || s > 3600)
        throw Erro(QStringLiteral("O tempo limite da conexão com o banco de dados (%1 em %2, ou %3) deve ser um número de "
                                  "segundos entre 1 e 3600, não \"%4\".")
                       .arg(QString::fromLatin1(chave::TempoLimiteBanco), Configuracao::arquivo(),
                            Configuracao::variavelAmbiente(QString::fromLatin1(chave::TempoLimiteBanco)), t));
    return s;
}

// What a clerk reads of a connection libpq could not open: what happened, in Portuguese
// when it is one of the usual cases, and the server's (or libpq's) own words after it.
QString falhaDeConexao(const QString& servidor, const QString& usuario, const QString& texto)
{
    static const QRegularExpression espacos(QStringLiteral("\\s*\\n\\s*"));
    const QString detalhe = QString(texto).replace(espacos, QStringLiteral(" ")).trimmed();
    struct Caso {
        const char* trecho;
        const char* motivo;
    };
    static const Caso casos[] = {
        {"password authentication failed", "o usuário ou a senha foram recusados"},
        {"no password supplied", "o servidor pede uma senha, e nenhuma foi informada (PASSWORD)"},
        {"authentication failed", "o usuário ou a senha foram recusados"},
        {"does not exist", "o usuário ou o banco de dados não existe no servidor"},
        {"Connection refused", "o servidor não está no ar ou não aceita conexões nesse endereço e porta"},
        {"No such file or directory", "o servidor não está no ar ou não aceita conexões nesse endereço e porta"},
        {"could not translate host name", "o nome do servidor não foi encontrado"},
        {"invalid port number", "a porta do servidor não é um número de porta válido"},
        {"invalid integer value", "a porta do servidor não é um número de porta válido"},
        {"timeout expired", "o servidor não respondeu a tempo"},
        {"Network is unreachable", "a rede não alcança o servidor"},
        {"No route to host", "a rede não alcança o servidor"},
        {"too many", "o servidor não aceita mais conexões agora"},
        {"the database system is", "o servidor está iniciando ou parando"},
    };
    QString motivo;
    for (const Caso& c : casos)
        if (detalhe.contains(QLatin1String(c.trecho), Qt::CaseInsensitive)) {
            motivo = QStringLiteral(": ") + QString::fromUtf8(c.motivo);
            break;
        }
    return QStringLiteral("Não foi possível conectar ao banco de dados \"%1\" como \"%2\"%3. Resposta do servidor: %4")
        .arg(servidor, usuario, motivo, detalhe);
}

} // namespace

void Connection::Open()
{
    if (conn_)
        Close();
    const int limiteS = tempoLimiteS();
    const ServerName s = ServerName::parse(Database);
    const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), db = s.database.toUtf8(),
                     user = UserName.toUtf8(), pass = Password.toUtf8();
    std::vector<const char*> chaves, valores;
    auto poe = [&](const char* k, const QByteArray& v) {
        if (!v.isEmpty()) {
            chaves.push_back(k);
            valores.push_back(v.constData());
        }
    };
    poe("host", host);
    poe("port", port);
    poe("dbname", db);
    poe("user", user);
    poe("password", pass);
    chaves.push_back("client_encoding");
    valores.push_back("UTF8");
    chaves.push_back("application_name");
    valores.push_back("M51872_KT77013");
    chaves.push_back(nullptr);
    valores.push_back(nullptr);
    // Opened step by step under the time limit: a server that accepts and never answers
    // (or a network that drops everything) ends the wait instead of the host's session.
    PGconn* c = PQconnectStartParams(chaves.data(), valores.data(), 0);
    const auto falha = [&](const QString& texto, const QString& mensagem) {
        if (c)
            PQfinish(c);
        throw DatabaseError(mensagem, QStringLiteral("08001"), texto);
    };
    if (!c)
        falha(QStringLiteral("sem memória"), falhaDeConexao(Database, UserName, QStringLiteral("sem memória")));
    QElapsedTimer relogio;
    relogio.start();
    PostgresPollingStatusType passo = PQstatus(c) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (passo != PGRES_POLLING_OK && passo != PGRES_POLLING_FAILED) {
        const qint64 resta = qint64{limiteS} * 1000 - relogio.elapsed();
        pollfd espera{PQsocket(c), static_cast<short>(passo == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int pronto = resta > 0 ? ::poll(&espera, 1, static_cast<int>(resta)) : 0;
        if (pronto < 0 && errno == EINTR)
            continue;
        if (pronto == 0) {
            const QString texto = QStringLiteral("sem resposta em %1 s").arg(limiteS);
            Log::warning(QStringLiteral("%1: o servidor %2 não respondeu em %3 s; conexão abandonada").arg(name_, Database).arg(limiteS));
            falha(texto, QStringLiteral("O servidor do banco de dados \"%1\" não respondeu em %2 %3: a conexão foi abandonada. "
                                        "Verifique o endereço do servidor, a rede e o servidor e tente de novo.")
                             .arg(Database)
                             .arg(limiteS)
                             .arg(limiteS == 1 ? QStringLiteral("segundo") : QStringLiteral("segundos")));
        }
        passo = PQconnectPoll(c);
    }
    if (passo == PGRES_POLLING_FAILED || PQstatus(c) != CONNECTION_OK) {
        const QString texto = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        falha(texto, falhaDeConexao(Database, UserName, texto));
    }
    PQsetNoticeReceiver(c, &Connection::onNotice, this);
    conn_ = c;
    ++sessao_;
    esquecePreparados();
    inTransaction_ = false;
    lost_ = false;
    fatalNotice_ = false;
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void Connection::Close()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    descartaEnviados();
    adiados_.clear();
    esquecePreparados();
    inTransaction_ = false;
    lost_ = false;
    estados_.clear();
    perdaNoTrabalho_ = 0;
}

// ---------------------------------------------------------------- lost sessions

void Connection::onNotice(void* self, const PGresult* r)
{
    // The server says FATAL while the session is idle just before it closes it.
    const char* gravidade = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (gravidade && (qstrcmp(gravidade, "FATAL") == 0 || qstrcmp(gravidade, "PANIC") == 0))
        static_cast<Connection*>(self)->fatalNotice_ = true;
}

void Connection::markLost(const QString& motivo)
{
    Log::warning(QStringLiteral("%1: conexão com o banco de dados perdida%2: %3")
                     .arg(name_, inTransaction_ ? QStringLiteral(" durante uma transação") : QString(), motivo));
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    lost_ = true;
    fatalNotice_ = false;
    descartaEnviados(std::make_exception_ptr(ConnectionLost(motivo)));
    adiados_.clear();
    esquecePreparados();
    if (!estados_.empty() && perdaNoTrabalho_ == 0) {
        perdaNoTrabalho_ = LoggedJob::current();
        QStringList nomes;
        for (const Estado& e : estados_)
            nomes << e.nome;
        Log::warning(QStringLiteral("%1: a sessão perdida guardava: %2").arg(name_, nomes.join(QStringLiteral(", "))));
    }
}

void Connection::reconnect()
{
    reconnecting_ = true;
    try {
        Open();
    } catch (const DatabaseError& e) {
        reconnecting_ = false;
        lost_ = true;
        Log::error(QStringLiteral("%1: a conexão não pôde ser refeita").arg(name_), e);
        throw ConnectionLost(e.databaseText(), e.sqlState(), ConnectionLost::When::Reconnect);
    } catch (...) {
        reconnecting_ = false;
        lost_ = true;
        throw;
    }
    reconnecting_ = false;
    Log::info(QStringLiteral("%1: conexão com o banco de dados refeita").arg(name_));
}

namespace {

// What the server sent while the session was idle, read without waiting: its last words (a
// FATAL notice, parsed by PQisBusy) and then the end of the stream.
bool sessaoViva(PGconn* c)
{
    if (PQstatus(c) != CONNECTION_OK || !PQconsumeInput(c))
        return false;
    PQisBusy(c);
    return PQconsumeInput(c) && PQstatus(c) == CONNECTION_OK;
}

} // namespace

// Before every statement: a session the server has ended is noticed here without a round
// trip (whatever it sent while idle is read), and opened again when no transaction needs it.
void Connection::check()
{
    // Groups sent and not read yet are read before anything else goes to the server.
    leEnviados();
    if (conn_ && (fatalNotice_ || !sessaoViva(conn_) || fatalNotice_)) {
        const QString texto = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        markLost(texto);
        if (inTransaction_)
            throw ConnectionLost(texto);
    }
    if (conn_)
        return;
    if (!lost_)
        throw DatabaseError(QStringLiteral("%1: conexão com o banco de dados não está aberta").arg(name_),
                            QStringLiteral("08003"));
    if (inTransaction_)
        throw ConnectionLost(QStringLiteral("%1: session lost inside a transaction").arg(name_));
    // The job that was running holds state the new session would not have: it ends first.
    if (perdaNoTrabalho_ != 0 && perdaNoTrabalho_ == LoggedJob::current())
        throw ConnectionLost(QStringLiteral("%1: sessão perdida com o estado do trabalho em andamento").arg(name_),
                             QStringLiteral("08006"), ConnectionLost::When::State);
    reconnect();
    perdaNoTrabalho_ = 0;
    retakeStates();
}

// ---------------------------------------------------------------- session state

int Connection::HoldState(QString nome, std::function<void(Connection&)> retake)
{
    if (++ultimoEstado_ <= 0)
        ultimoEstado_ = 1;
    estados_.push_back({ultimoEstado_, std::move(nome), std::move(retake), sessao_});
    return ultimoEstado_;
}

void Connection::ReleaseState(int id)
{
    estados_.erase(std::remove_if(estados_.begin(), estados_.end(), [id](const Estado& e) { return e.id == id; }),
                   estados_.end());
}

bool Connection::StateLive(int id) const
{
    for (const Estado& e : estados_)
        if (e.id == id)
            return conn_ != nullptr && e.sessao == sessao_;
    return false;
}

void Connection::retakeStates()
{
    // The states of the job that ended with the lost session went with it.
    estados_.erase(std::remove_if(estados_.begin(), estados_.end(),
                                  [this](const Estado& e) { return e.sessao != sessao_ && !e.retake; }),
                   estados_.end());
    // Every state is tried, so that one refused does not leave the others off the new
    // session; the first refusal is raised once all were tried.
    std::exception_ptr recusa;
    std::vector<int> ids;
    for (const Estado& e : estados_)
        if (e.sessao != sessao_)
            ids.push_back(e.id);
    for (const int id : ids) {
        const auto it = std::find_if(estados_.begin(), estados_.end(), [id](const Estado& e) { return e.id == id; });
        if (it == estados_.end())
            continue;
        const QString nome = it->nome;
        const auto retake = it->retake;
        try {
            retake(*this);
        } catch (const ConnectionLost&) {
            throw;   // lost again: the rest waits for the next session
        } catch (...) {
            Log::warning(QStringLiteral("%1: não foi possível retomar na nova sessão: %2").arg(name_, nome));
            ReleaseState(id);
            if (!recusa)
                recusa = std::current_exception();
            continue;
        }
        for (Estado& e : estados_)
            if (e.id == id)
                e.sessao = sessao_;
        Log::info(QStringLiteral("%1: retomado na nova sessão: %2").arg(name_, nome));
    }
    if (recusa)
        std::rethrow_exception(recusa);
}

void Connection::fail(PGresult* r)
{
    try {
        ThrowResultError(r, conn_);
    } catch (const ConnectionLost& e) {
        if (r)
            PQclear(r);
        markLost(e.databaseText());
        throw;
    } catch (...) {
        if (r)
            PQclear(r);
        throw;
    }
}

int Connection::backendPid() const { return conn_ ? PQbackendPID(conn_) : 0; }

void Connection::simple(const char* sql)
{
    check();
    // The savepoint commands held back go first, in one text with the command.
    QByteArray texto;
    if (!adiados_.empty()) {
        for (const QByteArray& a : adiados_)
            texto.append(a).append("; ");
        adiados_.clear();
        texto.append(sql);
        sql = texto.constData();
    }
    PGresult* r = PQexec(conn_, sql);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(r);
    PQclear(r);
}

void Connection::StartTransaction()
{
    if (inTransaction_)
        throw DatabaseError(QStringLiteral("Uma transação já está ativa"), QStringLiteral("25001"));
    simple("BEGIN ISOLATION LEVEL READ COMMITTED");
    inTransaction_ = true;
}

// COMMIT and ROLLBACK run while the transaction is still marked open, so that a session
// found lost meanwhile is never opened again to run them on.
void Connection::Commit()
{
    if (!inTransaction_)
        return;
    try {
        check();   // a session found lost here committed nothing
    } catch (...) {
        inTransaction_ = false;
        throw;
    }
    if (enviados_) {
        // Groups whose answer nobody took: one of them may have failed, and the groups
        // after it did not run. Nothing of the transaction is committed.
        descartaEnviados();
        try {
            Rollback();
        } catch (const std::exception&) {
        }
        throw DatabaseError(QStringLiteral("Transação desfeita: a resposta de grupos de comandos enviados não foi lida"),
                            QStringLiteral("55000"));
    }
    if (!adiados_.empty()) {
        // What was held back runs before the commit, on its own: a failure of it leaves
        // nothing to commit.
        QByteArray texto;
        for (const QByteArray& a : adiados_)
            texto.append(a).append("; ");
        adiados_.clear();
        texto.chop(2);
        try {
            simple(texto.constData());
        } catch (...) {
            try {
                Rollback();
            } catch (const std::exception&) {
            }
            inTransaction_ = false;
            throw;
        }
    }
    try {
        simple("COMMIT");
    } catch (const ConnectionLost& e) {
        inTransaction_ = false;
        throw ConnectionLost(e.databaseText(), e.sqlState(), ConnectionLost::When::Commit);
    } catch (...) {
        inTransaction_ = false;
        throw;
    }
    inTransaction_ = false;
}

void Connection::Rollback()
{
    if (!inTransaction_)
        return;
    adiados_.clear();   // undone with the rest
    try {
        simple("ROLLBACK");
    } catch (const ConnectionLost&) {
        // The server ended the transaction with the session.
    } catch (...) {
        descartaEnviados();
        inTransaction_ = false;
        throw;
    }
    descartaEnviados();   // undone with the rest
    inTransaction_ = false;
}

void Connection::Savepoint(const char* nome)
{
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Savepoint fora de uma transação"), QStringLiteral("25P01"));
    // Sent with the next command (or commit): a savepoint is only needed by what comes
    // after it, and this saves a round trip.
    adiados_.push_back(QByteArray("SAVEPOINT ").append(nome));
}

void Connection::RollbackToSavepoint(const char* nome)
{
    simple(QByteArray("ROLLBACK TO SAVEPOINT ").append(nome).constData());
}

void Connection::ReleaseSavepoint(const char* nome)
{
    if (!inTransaction_) {
        simple(QByteArray("RELEASE SAVEPOINT ").append(nome).constData());
        return;
    }
    // A savepoint not sent yet and released before any command is no command at all.
    const QByteArray ponto = QByteArray("SAVEPOINT ").append(nome);
    if (!adiados_.empty() && adiados_.back() == ponto) {
        adiados_.pop_back();
        return;
    }
    adiados_.push_back(QByteArray("RELEASE SAVEPOINT ").append(nome));
}

Connection::Valores::Valores(const std::vector<QVariant>& valores)
{
    b.reserve(valores.size());
    for (const QVariant& v : valores)
        b.push_back(BindValue(v));
    tipos.resize(b.size());
    ptrs.resize(b.size());
    tamanhos.resize(b.size());
    formatos.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        tipos[i] = b[i].oid;
        ptrs[i] = b[i].isNull ? nullptr : b[i].data.constData();
        tamanhos[i] = static_cast<int>(b[i].data.size());
        formatos[i] = b[i].binary ? 1 : 0;
    }
}

Result Connection::runOne(const QByteArray& sql, const std::vector<QVariant>& valores)
{
    const Valores v(valores);
    PGresult* r = PQexecParams(conn_, sql.constData(), v.quantos(), v.tipos.data(), v.ptrs.data(), v.tamanhos.data(),
                               v.formatos.data(), 0);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(r);
    return Result(r);
}

Result Connection::execRaw(const QByteArray& sql, const std::vector<QVariant>& valores)
{
    check();
    if (!inTransaction_)
        return runOne(sql, valores);
    return runGuarded(sql, valores);
}

// The statement under its savepoint: SAVEPOINT, the statement and RELEASE go to the server
// together (one round trip instead of three), a batch of one. A failed statement skips the
// RELEASE, and the savepoint is rolled back and released in one more.
Result Connection::runGuarded(const QByteArray& sql, const std::vector<QVariant>& valores)
{
    Lote lote = runBatchGuarded({Comando{sql, valores}});
    lote.confirma();
    return std::move(lote.resultados.front());
}

void Connection::Lote::confirma() const
{
    if (erro)
        std::rethrow_exception(erro);
}

Connection::Lote Connection::execBatch(const std::vector<Comando>& comandos)
{
    Lote lote;
    if (comandos.empty())
        return lote;
    check();
    if (inTransaction_)
        return runBatchGuarded(comandos);
    // Outside a transaction every statement is a transaction of its own, and one that
    // fails must keep the next ones from running: they go one at a time.
    lote.resultados.reserve(comandos.size());
    for (size_t i = 0; i < comandos.size(); ++i) {
        try {
            if (i > 0)
                check();
            lote.resultados.push_back(runOne(comandos[i].sql, comandos[i].valores));
        } catch (const ConnectionLost&) {
            throw;
        } catch (...) {
            lote.falhou = static_cast<int>(i);
            lote.erro = std::current_exception();
            break;
        }
    }
    return lote;
}

Result Connection::exec(const QString& sql, const QMap<QString, QVariant>& parametros)
{
    const ParsedSql p = ParseNamedParams(sql);
    QMap<QString, QVariant> porNome;
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        porNome.insert(it.key().toUpper(), it.value());
    std::vector<QVariant> valores;
    for (const QString& n : p.names) {
        auto it = porNome.constFind(n.toUpper());
        if (it == porNome.constEnd())
            throw Erro(QStringLiteral("Parâmetro '%1' sem valor").arg(n));
        valores.push_back(*it);
        porNome.remove(n.toUpper());
    }
    if (!porNome.isEmpty())
        throw Erro(QStringLiteral("Parâmetro '%1' não existe no comando").arg(porNome.firstKey()));
    return execRaw(p.text, valores);
}

// ---------------------------------------------------------------- TransacaoPropria

TransacaoPropria::TransacaoPropria(Connection& c) : c_(c), propria_(!c.InTransaction())
{
    if (propria_)
        c_.StartTransaction();
}

TransacaoPropria::~TransacaoPropria()
{
    if (!propria_)
        return;
    try {
        c_.Rollback();
    } catch (const std::exception&) {
        // The error that ended the work is the one to report.
    }
}

void TransacaoPropria::Commit()
{
    if (!propria_)
        return;
    propria_ = false;
    c_.Commit();
}

} // namespace kt
