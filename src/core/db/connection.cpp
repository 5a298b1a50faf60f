#include "core/db/connection.h"

#include "core/data_hora.h"
#include "core/db/sql_params.h"
#include "core/log.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace kt {

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kNumeric = 1700, kTimestamp = 1114;

QByteArray textoDouble(double d)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, static_cast<int>(p - buf));
}

// "yyyy-MM-dd HH:mm:ss.zzz" of a local date-time, written without building a formatter.
QByteArray textoDataHora(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || !t.isValid() || d.year() < 1 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second(), t.msec());
    return QByteArray(buf, n);
}

} // namespace

// ---------------------------------------------------------------- ServerName

ServerName ServerName::parse(const QString& texto)
{
    ServerName s;
    const QString t = texto.trimmed();
    const qsizetype barra = t.lastIndexOf(u'/');
    QString hostPorta;
    if (barra < 0) {
        s.database = t;
    } else {
        hostPorta = t.left(barra);
        s.database = t.mid(barra + 1);
    }
    const qsizetype doisPontos = hostPorta.lastIndexOf(u':');
    if (doisPontos >= 0) {
        const QString porta = hostPorta.mid(doisPontos + 1);
        static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
        if (digitos.match(porta).hasMatch()) {
            s.port = porta;
            hostPorta = hostPorta.left(doisPontos);
        }
    }
    s.host = hostPorta;
    return s;
}

// ---------------------------------------------------------------- Result

Result::Result(pg_result* r) : res_(r) {}
Result::Result(Result&& o) noexcept : res_(o.res_) { o.res_ = nullptr; }
Result& Result::operator=(Result&& o) noexcept
{
    if (this != &o) {
        if (res_)
            PQclear(res_);
        res_ = o.res_;
        o.res_ = nullptr;
    }
    return *this;
}
Result::~Result()
{
    if (res_)
        PQclear(res_);
}
int Result::rows() const { return res_ ? PQntuples(res_) : 0; }
int Result::columns() const { return res_ ? PQnfields(res_) : 0; }
QString Result::columnName(int c) const { return QString::fromUtf8(PQfname(res_, c)); }
unsigned int Result::columnType(int c) const { return PQftype(res_, c); }
int Result::columnModifier(int c) const { return PQfmod(res_, c); }
bool Result::isNull(int r, int c) const { return PQgetisnull(res_, r, c) != 0; }
const char* Result::text(int r, int c) const { return PQgetvalue(res_, r, c); }
int Result::length(int r, int c) const { return PQgetlength(res_, r, c); }
qint64 Result::affectedRows() const
{
    if (!res_)
        return 0;
    const char* t = PQcmdTuples(res_);
    return (t && *t) ? QByteArray(t).toLongLong() : 0;
}

Result Result::Parte(int linha, int colunas) const
{
    if (!res_ || colunas < 0 || colunas > PQnfields(res_) || linha >= PQntuples(res_))
        throw Erro(QStringLiteral("Parte de um resultado fora dele."));
    std::vector<PGresAttDesc> atributos(static_cast<size_t>(colunas));
    for (int c = 0; c < colunas; ++c) {
        PGresAttDesc& a = atributos[static_cast<size_t>(c)];
        a.name = PQfname(res_, c);
        a.tableid = PQftable(res_, c);
        a.columnid = PQftablecol(res_, c);
        a.format = PQfformat(res_, c);
        a.typid = PQftype(res_, c);
        a.typlen = PQfsize(res_, c);
        a.atttypmod = PQfmod(res_, c);
    }
    PGresult* r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    if (!r)
        throw std::bad_alloc();
    Result parte(r);
    if (!PQsetResultAttrs(r, colunas, atributos.data()))
        throw std::bad_alloc();
    if (linha >= 0)
        for (int c = 0; c < colunas; ++c) {
            const bool nulo = PQgetisnull(res_, linha, c) != 0;
            // A null is set by its length -1; an empty text by an empty value.
            if (!PQsetvalue(r, 0, c, nulo ? nullptr : PQgetvalue(res_, linha, c), nulo ? -1 : PQgetlength(res_, linha, c)))
                throw std::bad_alloc();
        }
    return parte;
}

// ---------------------------------------------------------------- binding

BoundValue BindValue(const QVariant& v)
{
    BoundValue b;
    if (!v.isValid() || v.isNull())
        return b;
    b.isNull = false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        b.oid = kBool;
        b.data = v.toBool() ? "t" : "f";
        break;
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        b.oid = kInt8;
        b.data = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::ULongLong:
        b.oid = kNumeric;
        b.data = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw Erro(QStringLiteral("Valor numérico inválido para o banco de dados"));
        b.oid = kNumeric;
        b.data = textoDouble(d);
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        b.oid = kTimestamp;
        b.data = textoDataHora(dt.timeSpec() == Qt::LocalTime ? dt : DataHoraLocal(dt.date(), dt.time()));
        break;
    }
    case QMetaType::QDate:
        b.oid = kTimestamp;
        b.data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        break;
    case QMetaType::QByteArray:
        b.oid = kBytea;
        b.binary = true;
        b.data = v.toByteArray();
        break;
    case QMetaType::QString: {
        // An empty text is bound as null: the host's data and queries treat them alike.
        const QString s = v.toString();
        if (s.isEmpty()) {
            b.isNull = true;
            break;
        }
        b.oid = 0;   // unknown: the server takes the type the context asks for
        b.data = s.toUtf8();
        break;
    }
    default:
        b.oid = 0;
        b.data = v.toString().toUtf8();
        if (b.data.isEmpty())
            b.isNull = true;
        break;
    }
    return b;
}

void PoeNoArray(QByteArray& array, const BoundValue& b)
{
    if (array.size() > 1)
        array += ',';
    if (b.isNull) {
        array += "NULL";
        return;
    }
    array += '"';
    for (const char c : b.data) {
        if (c == '"' || c == '\\')
            array += '\\';
        array += c;
    }
    array += '"';
}

QByteArray TipoDeArray(unsigned int oid)
{
    switch (oid) {
    case 0: return QByteArrayLiteral("text");
    case kBool: return QByteArrayLiteral("bool");
    case kInt8: return QByteArrayLiteral("int8");
    case kTimestamp: return QByteArrayLiteral("timestamp");
    case kNumeric: return QByteArrayLiteral("numeric");
    default: return {};
    }
}

bool IsIdentifier(const QString& nome)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(nome).hasMatch();
}

// ---------------------------------------------------------------- Connection

Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::~Connection() { Close(); }

void Connection::SetParam(const QString& nome, const QString& valor) { params_.insert(nome.toUpper(), valor); }
void Connection::RemoveParam(const QString& nome) { params_.remove(nome.toUpper()); }
bool Connection::HasParam(const QString& nome) const { return params_.contains(nome.toUpper()); }
QString Connection::Param(const QString& nome) const { return params_.value(nome.toUpper()); }

void Connection::Open()
{
    if (conn_)
        Close();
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
    PGconn* c = PQconnectdbParams(chaves.data(), valores.data(), 0);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        const QString msg = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("sem memória");
        if (c)
            PQfinish(c);
        throw DatabaseError(msg, QStringLiteral("08001"));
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

// ---------------------------------------------------------------- batches in a transaction

// One batch inside a transaction, step by step: how each statement goes (prepared or not),
// everything sent in one pipeline with one sync, the answers taken in, and what they say
// read back as the same statements run one at a time would have ended. Each statement runs
// under its savepoint, as runGuarded sends one: the server stops at the first error and
// skips the rest up to the sync, so what ran is what would have run one at a time.
class Connection::LoteGuardado {
public:
    LoteGuardado(Connection& c, const std::vector<Comando>& comandos);
    LoteGuardado(const LoteGuardado&) = delete;
    LoteGuardado& operator=(const LoteGuardado&) = delete;
    ~LoteGuardado() { limpa(); }

    Lote executa();

private:
    void escolhePreparos();
    void envia();
    bool enviaComando(size_t i);
    void recebe();
    Lote apura();
    void desfazComando();
    bool planoVencido(size_t i, bool preparadoAgora, const PGresult* falha);
    Lote reenviaDesde(size_t i, Lote lote);
    void registraFalha(Lote& lote, size_t i, PGresult*& r);
    void naoPreparados(size_t de);
    void limpa();

    Connection& c_;
    const std::vector<Comando>& comandos_;
    std::vector<Valores> valores_;
    std::vector<CachePreparados::Envio> envios_;
    size_t adiados_ = 0;                  // held-back savepoint commands sent in front
    std::vector<PGresult*> resultados_;   // one per command sent, in order
};

namespace {

// Frees the results that came back and leaves their slots empty.
void LiberaResultados(std::vector<PGresult*>& resultados)
{
    for (PGresult*& r : resultados)
        if (r) {
            PQclear(r);
            r = nullptr;
        }
}

bool correu(const PGresult* r)
{
    const ExecStatusType st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

} // namespace

Connection::LoteGuardado::LoteGuardado(Connection& c, const std::vector<Comando>& comandos) : c_(c), comandos_(comandos)
{
    valores_.reserve(comandos.size());
    for (const Comando& k : comandos)
        valores_.emplace_back(k.valores);
}

Connection::Lote Connection::LoteGuardado::executa()
{
    escolhePreparos();
    envia();
    recebe();
    return apura();
}

void Connection::LoteGuardado::escolhePreparos()
{
    envios_.reserve(comandos_.size());
    for (size_t i = 0; i < comandos_.size(); ++i)
        envios_.push_back(c_.preparados_.Escolhe(comandos_[i].sql, valores_[i].tipos));
}

void Connection::LoteGuardado::envia()
{
    if (!PQenterPipelineMode(c_.conn_))
        c_.fail(nullptr);
    // The savepoint commands held back go first.
    const std::vector<QByteArray> adiados = std::move(c_.adiados_);
    c_.adiados_.clear();
    adiados_ = adiados.size();
    bool enviado = true;
    for (const QByteArray& a : adiados)
        enviado = enviado && PQsendQueryParams(c_.conn_, a.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    size_t total = adiados_;
    for (size_t i = 0; i < comandos_.size() && enviado; ++i) {
        enviado = enviaComando(i);
        total += envios_[i].prepara ? 4 : 3;
    }
    if (!enviado || !PQpipelineSync(c_.conn_)) {
        c_.esquecePreparados();
        c_.fail(nullptr);
    }
    resultados_.assign(total, nullptr);
}

// Savepoint, [prepare,] statement, release.
bool Connection::LoteGuardado::enviaComando(size_t i)
{
    PGconn* conn = c_.conn_;
    const Valores& v = valores_[i];
    const CachePreparados::Envio& e = envios_[i];
    const QByteArray& sql = comandos_[i].sql;
    if (!PQsendQueryParams(conn, "SAVEPOINT kt_comando", 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    if (e.prepara && !PQsendPrepare(conn, e.nome.constData(), sql.constData(), v.quantos(), v.tipos.data()))
        return false;
    const bool enviado =
        e.nome.isEmpty()
            ? PQsendQueryParams(conn, sql.constData(), v.quantos(), v.tipos.data(), v.ptrs.data(), v.tamanhos.data(),
                                v.formatos.data(), 0)
            : PQsendQueryPrepared(conn, e.nome.constData(), v.quantos(), v.ptrs.data(), v.tamanhos.data(), v.formatos.data(), 0);
    return enviado && PQsendQueryParams(conn, "RELEASE SAVEPOINT kt_comando", 0, nullptr, nullptr, nullptr, nullptr, 0);
}

void Connection::LoteGuardado::recebe()
{
    c_.recebePipeline(resultados_);
}

Connection::Lote Connection::LoteGuardado::apura()
{
    Lote lote;
    lote.resultados.reserve(comandos_.size());
    // A held-back command that failed is the first statement's error: none of them ran.
    for (size_t j = 0; j < adiados_; ++j) {
        if (!correu(resultados_[j])) {
            naoPreparados(0);
            registraFalha(lote, 0, resultados_[j]);
            return lote;
        }
    }
    size_t r = adiados_;
    for (size_t i = 0; i < comandos_.size(); ++i) {
        const CachePreparados::Envio& e = envios_[i];
        PGresult*& ponto = resultados_[r++];
        PGresult** preparo = e.prepara ? &resultados_[r++] : nullptr;
        PGresult*& comando = resultados_[r++];
        PGresult*& liberacao = resultados_[r++];
        if (!correu(ponto)) {   // no savepoint: nothing to roll back to
            if (e.prepara)
                c_.preparados_.Remove(e.chave);
            registraFalha(lote, i, ponto);
            break;
        }
        PGresult** falha = preparo && !correu(*preparo) ? preparo : !correu(comando) ? &comando : nullptr;
        if (falha) {
            desfazComando();
            if (planoVencido(i, preparo != nullptr, *falha))
                return reenviaDesde(i, std::move(lote));
            registraFalha(lote, i, *falha);
            break;
        }
        lote.resultados.emplace_back(comando);
        comando = nullptr;
        if (!correu(liberacao)) {
            registraFalha(lote, i, liberacao);
            break;
        }
    }
    return lote;
}

void Connection::LoteGuardado::desfazComando()
{
    try {
        c_.simple("ROLLBACK TO SAVEPOINT kt_comando; RELEASE SAVEPOINT kt_comando");
    } catch (const DatabaseError&) {
        // The connection itself failed: the statement's own error is the one to report.
    }
}

// A statement that failed under a name: a prepare that failed is not kept, nor a plan that
// no longer fits its tables (the server says 0A000); true when the statement is to go
// again, unprepared.
bool Connection::LoteGuardado::planoVencido(size_t i, bool preparadoAgora, const PGresult* falha)
{
    const CachePreparados::Envio& e = envios_[i];
    if (e.nome.isEmpty())
        return false;
    const char* estado = PQresultErrorField(falha, PG_DIAG_SQLSTATE);
    const bool mudou = !preparadoAgora && estado && qstrcmp(estado, "0A000") == 0;
    if (preparadoAgora || mudou)
        c_.preparados_.Remove(e.chave);
    return mudou && PQstatus(c_.conn_) == CONNECTION_OK;
}

// The statement and the ones after it go again (its savepoint undid it); their results
// and error follow the ones before.
Connection::Lote Connection::LoteGuardado::reenviaDesde(size_t i, Lote lote)
{
    limpa();
    naoPreparados(i + 1);
    c_.preparados_.EsqueceVezes(envios_[i].chave);
    Lote resto = c_.runBatchGuarded(
        std::vector<Comando>(comandos_.begin() + static_cast<std::ptrdiff_t>(i), comandos_.end()));
    for (Result& x : resto.resultados)
        lote.resultados.push_back(std::move(x));
    if (!resto.ok()) {
        lote.falhou = static_cast<int>(i) + resto.falhou;
        lote.erro = resto.erro;
    }
    return lote;
}

// The error of a failed command, as execRaw raises it, kept in the batch; a lost session
// is raised.
void Connection::LoteGuardado::registraFalha(Lote& lote, size_t i, PGresult*& r)
{
    naoPreparados(i + 1);
    PGresult* e = r;
    r = nullptr;
    lote.falhou = static_cast<int>(i);
    try {
        c_.fail(e);
    } catch (const ConnectionLost&) {
        throw;
    } catch (...) {
        lote.erro = std::current_exception();
    }
}

// The statements from a failed one on did not run: the ones to be prepared were not.
void Connection::LoteGuardado::naoPreparados(size_t de)
{
    for (size_t j = de; j < envios_.size(); ++j)
        if (envios_[j].prepara)
            c_.preparados_.Remove(envios_[j].chave);
}

void Connection::LoteGuardado::limpa()
{
    LiberaResultados(resultados_);
}

// One result per statement sent, each followed by a null, then the sync; the statements
// after an error come back as aborted. When the pipeline itself breaks, what came back is
// freed, nothing sent is known to be prepared, and the connection's error is raised.
void Connection::recebePipeline(std::vector<PGresult*>& resultados)
{
    const auto quebrou = [&](PGresult* r) {
        LiberaResultados(resultados);
        esquecePreparados();
        fail(r);
    };
    for (PGresult*& r : resultados) {
        r = PQgetResult(conn_);
        if (!r || PQstatus(conn_) == CONNECTION_BAD) {
            PGresult* perdido = r;
            r = nullptr;
            quebrou(perdido);
        }
        while (PGresult* resto = PQgetResult(conn_))
            PQclear(resto);
    }
    PGresult* sync = PQgetResult(conn_);
    const bool sincronizado = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync)
        PQclear(sync);
    if (!sincronizado || !PQexitPipelineMode(conn_))
        quebrou(nullptr);
}

Connection::Lote Connection::runBatchGuarded(const std::vector<Comando>& comandos)
{
    LoteGuardado lote(*this, comandos);
    return lote.executa();
}

// ---------------------------------------------------------------- groups in a transaction

// The groups sent in one pipeline with one sync: the held-back savepoint commands, then per
// group its savepoint, each statement ([prepare,] run) and the release. The server skips
// everything after an error up to the sync, so what ran is the groups before the failed
// one and the failed one's statements before its error; that group's savepoint is then
// rolled back.
class Connection::LoteDeGrupos {
public:
    LoteDeGrupos(Connection& c, const std::vector<std::vector<Comando>>& grupos);
    LoteDeGrupos(const LoteDeGrupos&) = delete;
    LoteDeGrupos& operator=(const LoteDeGrupos&) = delete;
    ~LoteDeGrupos() { limpa(); }

    Grupos executa();
    // executa's steps, for groups sent now and read later (EnviaGrupos).
    void envia();
    void recebe();
    Grupos apura();

private:
    struct Declaracao {
        const Comando* comando;
        Valores valores;
        CachePreparados::Envio envio;
    };
    PGresult*& proximo() { return resultados_[lido_++]; }
    void falha(Grupos& g, int grupo, int comando, PGresult*& r);
    void naoPreparados(size_t grupo, size_t comando);
    void limpa();

    Connection& c_;
    const std::vector<std::vector<Comando>>& grupos_;
    std::vector<std::vector<Declaracao>> declaracoes_;
    size_t adiados_ = 0;
    std::vector<PGresult*> resultados_;
    size_t lido_ = 0;
};

Connection::LoteDeGrupos::LoteDeGrupos(Connection& c, const std::vector<std::vector<Comando>>& grupos) : c_(c), grupos_(grupos)
{
    declaracoes_.resize(grupos.size());
    for (size_t g = 0; g < grupos.size(); ++g) {
        declaracoes_[g].reserve(grupos[g].size());
        for (const Comando& k : grupos[g]) {
            Declaracao d{&k, Valores(k.valores), {}};
            d.envio = c_.preparados_.Escolhe(k.sql, d.valores.tipos);
            declaracoes_[g].push_back(std::move(d));
        }
    }
}

Connection::Grupos Connection::LoteDeGrupos::executa()
{
    envia();
    recebe();
    return apura();
}

void Connection::LoteDeGrupos::envia()
{
    PGconn* conn = c_.conn_;
    if (!PQenterPipelineMode(conn))
        c_.fail(nullptr);
    const std::vector<QByteArray> adiados = std::move(c_.adiados_);
    c_.adiados_.clear();
    adiados_ = adiados.size();
    const auto simples = [conn](const char* sql) { return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0; };
    bool enviado = true;
    size_t total = adiados_;
    for (const QByteArray& a : adiados)
        enviado = enviado && simples(a.constData());
    for (size_t g = 0; g < declaracoes_.size() && enviado; ++g) {
        enviado = simples("SAVEPOINT kt_grupo");
        for (size_t i = 0; i < declaracoes_[g].size() && enviado; ++i) {
            const Declaracao& d = declaracoes_[g][i];
            const Valores& v = d.valores;
            const QByteArray& sql = d.comando->sql;
            if (d.envio.prepara)
                enviado = PQsendPrepare(conn, d.envio.nome.constData(), sql.constData(), v.quantos(), v.tipos.data()) != 0;
            enviado = enviado &&
                      (d.envio.nome.isEmpty()
                           ? PQsendQueryParams(conn, sql.constData(), v.quantos(), v.tipos.data(), v.ptrs.data(),
                                               v.tamanhos.data(), v.formatos.data(), 0)
                           : PQsendQueryPrepared(conn, d.envio.nome.constData(), v.quantos(), v.ptrs.data(), v.tamanhos.data(),
                                                 v.formatos.data(), 0)) != 0;
            total += d.envio.prepara ? 2 : 1;
        }
        enviado = enviado && simples("RELEASE SAVEPOINT kt_grupo");
        total += 2;
    }
    if (!enviado || !PQpipelineSync(conn)) {
        c_.esquecePreparados();
        c_.fail(nullptr);
    }
    resultados_.assign(total, nullptr);
}

void Connection::LoteDeGrupos::recebe()
{
    c_.recebePipeline(resultados_);
}

Connection::Grupos Connection::LoteDeGrupos::apura()
{
    Grupos g;
    g.resultados.reserve(grupos_.size());
    for (size_t j = 0; j < adiados_; ++j) {
        PGresult*& r = proximo();
        if (!correu(r)) {
            // None of the groups ran (and there is no savepoint of theirs to roll back to).
            naoPreparados(0, 0);
            falha(g, 0, -1, r);
            return g;
        }
    }
    for (size_t k = 0; k < declaracoes_.size(); ++k) {
        PGresult*& ponto = proximo();
        if (!correu(ponto)) {
            naoPreparados(k, 0);
            falha(g, static_cast<int>(k), -1, ponto);
            return g;
        }
        std::vector<Result> doGrupo;
        doGrupo.reserve(declaracoes_[k].size());
        for (size_t i = 0; i < declaracoes_[k].size(); ++i) {
            const Declaracao& d = declaracoes_[k][i];
            PGresult** preparo = d.envio.prepara ? &proximo() : nullptr;
            PGresult*& comando = proximo();
            PGresult** erro = preparo && !correu(*preparo) ? preparo : !correu(comando) ? &comando : nullptr;
            if (!erro) {
                doGrupo.emplace_back(comando);
                comando = nullptr;
                continue;
            }
            try {
                c_.simple("ROLLBACK TO SAVEPOINT kt_grupo; RELEASE SAVEPOINT kt_grupo");
            } catch (const DatabaseError&) {
                // The connection itself failed: the statement's own error is the one to report.
            }
            // A prepare that failed is not kept, nor a plan that no longer fits its tables
            // (the server says 0A000): then the group goes again from its start, unprepared.
            const char* estado = PQresultErrorField(*erro, PG_DIAG_SQLSTATE);
            const bool vencido = !d.envio.nome.isEmpty() && !d.envio.prepara && estado && qstrcmp(estado, "0A000") == 0;
            if (d.envio.prepara || vencido)
                c_.preparados_.Remove(d.envio.chave);
            naoPreparados(k, i + 1);
            if (vencido && PQstatus(c_.conn_) == CONNECTION_OK) {
                c_.preparados_.EsqueceVezes(d.envio.chave);
                limpa();
                Grupos resto = c_.execGroups(std::vector<std::vector<Comando>>(
                    grupos_.begin() + static_cast<std::ptrdiff_t>(k), grupos_.end()));
                for (auto& x : resto.resultados)
                    g.resultados.push_back(std::move(x));
                if (!resto.ok()) {
                    g.falhou = static_cast<int>(k) + resto.falhou;
                    g.comando = resto.comando;
                    g.erro = resto.erro;
                    g.antesDaFalha = std::move(resto.antesDaFalha);
                }
                return g;
            }
            falha(g, static_cast<int>(k), static_cast<int>(i), *erro);
            g.antesDaFalha = std::move(doGrupo);
            return g;
        }
        PGresult*& liberacao = proximo();
        if (!correu(liberacao)) {
            naoPreparados(k + 1, 0);
            falha(g, static_cast<int>(k), static_cast<int>(declaracoes_[k].size()), liberacao);
            return g;
        }
        g.resultados.push_back(std::move(doGrupo));
    }
    return g;
}

// The error of the failed command kept in the answer; a lost session is raised.
void Connection::LoteDeGrupos::falha(Grupos& g, int grupo, int comando, PGresult*& r)
{
    PGresult* e = r;
    r = nullptr;
    g.falhou = grupo;
    g.comando = comando;
    try {
        c_.fail(e);
    } catch (const ConnectionLost&) {
        throw;
    } catch (...) {
        g.erro = std::current_exception();
    }
}

// The statements from this one on did not run: the ones to be prepared were not.
void Connection::LoteDeGrupos::naoPreparados(size_t grupo, size_t comando)
{
    for (size_t k = grupo; k < declaracoes_.size(); ++k)
        for (size_t i = k == grupo ? comando : 0; i < declaracoes_[k].size(); ++i)
            if (declaracoes_[k][i].envio.prepara)
                c_.preparados_.Remove(declaracoes_[k][i].envio.chave);
}

void Connection::LoteDeGrupos::limpa()
{
    LiberaResultados(resultados_);
}

Connection::Grupos Connection::execGroups(const std::vector<std::vector<Comando>>& grupos)
{
    if (grupos.empty())
        return {};
    check();
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Grupos de comandos fora de uma transação"), QStringLiteral("25P01"));
    LoteDeGrupos lote(*this, grupos);
    return lote.executa();
}

struct Connection::EnvioDeGrupos {
    std::vector<std::vector<Comando>> grupos;   // the lot's statements point into these
    std::unique_ptr<LoteDeGrupos> lote;         // until read
    std::optional<Grupos> resposta;
    std::exception_ptr erro;                    // the reading's own failure (a lost session)
    bool lendo = false;
};

void Connection::EnviaGrupos(std::vector<std::vector<Comando>> grupos)
{
    if (enviados_)
        throw DatabaseError(QStringLiteral("Grupos de comandos enviados antes de lida a resposta dos anteriores"),
                            QStringLiteral("55000"));
    check();
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Grupos de comandos fora de uma transação"), QStringLiteral("25P01"));
    auto e = std::make_unique<EnvioDeGrupos>();
    e->grupos = std::move(grupos);
    if (e->grupos.empty()) {
        e->resposta = Grupos{};
    } else {
        e->lote = std::make_unique<LoteDeGrupos>(*this, e->grupos);
        e->lote->envia();
    }
    enviados_ = std::move(e);
}

void Connection::leEnviados()
{
    EnvioDeGrupos* e = enviados_.get();
    if (!e || e->resposta || e->erro || e->lendo)
        return;
    // What reading them runs itself (a rollback to a group's savepoint, the groups sent
    // again after a plan that no longer fits) finds them being read.
    e->lendo = true;
    try {
        e->lote->recebe();
        e->resposta = e->lote->apura();
    } catch (...) {
        e->erro = std::current_exception();
    }
    e->lendo = false;
    e->lote.reset();
}

Connection::Grupos Connection::RecebeGrupos()
{
    if (!enviados_)
        throw DatabaseError(QStringLiteral("Resposta de grupos de comandos que não foram enviados"), QStringLiteral("55000"));
    leEnviados();
    const std::unique_ptr<EnvioDeGrupos> e = std::move(enviados_);
    if (e->erro)
        std::rethrow_exception(e->erro);
    return std::move(*e->resposta);
}

void Connection::descartaEnviados(std::exception_ptr motivo)
{
    if (!enviados_)
        return;
    if (enviados_->lendo) {
        // Being read: the reading's own failure is what it keeps.
        return;
    }
    if (!motivo) {
        enviados_.reset();
        return;
    }
    enviados_->lote.reset();
    if (!enviados_->resposta)
        enviados_->erro = motivo;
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
