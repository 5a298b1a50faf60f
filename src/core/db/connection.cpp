#include "core/db/connection.h"

#include "core/db/sql_params.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <charconv>
#include <optional>
#include <cmath>

namespace kt {

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kNumeric = 1700, kTimestamp = 1114;

QString mensagemDoResultado(const PGresult* r, const PGconn* c)
{
    if (r) {
        const char* primaria = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        if (primaria && *primaria)
            return QString::fromUtf8(primaria);
        const char* m = PQresultErrorMessage(r);
        if (m && *m)
            return QString::fromUtf8(m).trimmed();
    }
    return c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("Erro de banco de dados");
}

QString sqlStateDoResultado(const PGresult* r)
{
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

QByteArray textoDouble(double d)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, static_cast<int>(p - buf));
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
        b.data = QDateTime(dt.date(), dt.time()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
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
    conn_ = c;
    inTransaction_ = false;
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
    inTransaction_ = false;
    adiados_.clear();
}

void Connection::check() const
{
    if (!conn_)
        throw DatabaseError(QStringLiteral("%1: conexão com o banco de dados não está aberta").arg(name_),
                            QStringLiteral("08003"));
}

int Connection::backendPid() const { return conn_ ? PQbackendPID(conn_) : 0; }

void Connection::simple(const char* sql)
{
    check();
    PGresult* r = PQexec(conn_, sql);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = mensagemDoResultado(r, conn_), estado = sqlStateDoResultado(r);
        if (r)
            PQclear(r);
        throw DatabaseError(msg, estado);
    }
    PQclear(r);
}

void Connection::StartTransaction()
{
    if (inTransaction_)
        throw DatabaseError(QStringLiteral("Uma transação já está ativa"), QStringLiteral("25001"));
    simple("BEGIN ISOLATION LEVEL READ COMMITTED");
    inTransaction_ = true;
}

void Connection::Commit()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // The end of the transaction ends its savepoints too.
    adiados_.clear();
    simple("COMMIT");
}

void Connection::Rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    adiados_.clear();
    simple("ROLLBACK");
}

// The caller's savepoints and releases wait for the next statement and go in its round trip.
void Connection::Savepoint(const char* nome)
{
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Savepoint fora de uma transação"), QStringLiteral("25P01"));
    adiados_.push_back(QByteArray("SAVEPOINT ").append(nome));
}

void Connection::RollbackToSavepoint(const char* nome)
{
    check();
    adiados_.push_back(QByteArray("ROLLBACK TO SAVEPOINT ").append(nome));
    std::vector<QByteArray> comandos;
    comandos.swap(adiados_);
    runPipeline(comandos, nullptr, {}, {}, nullptr);
}

void Connection::ReleaseSavepoint(const char* nome)
{
    const QByteArray abre = QByteArray("SAVEPOINT ").append(nome);
    // Nothing ran under it: the pair does nothing and is not sent.
    if (!adiados_.empty() && adiados_.back() == abre)
        adiados_.pop_back();
    else
        adiados_.push_back(QByteArray("RELEASE SAVEPOINT ").append(nome));
}

namespace {

// A statement's values as libpq takes them.
struct Parametros {
    explicit Parametros(const std::vector<QVariant>& valores)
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
    int n() const { return static_cast<int>(b.size()); }

    std::vector<BoundValue> b;
    std::vector<Oid> tipos;
    std::vector<const char*> ptrs;
    std::vector<int> tamanhos, formatos;
};

bool falhou(const PGresult* r)
{
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}

} // namespace

Result Connection::runOne(const QByteArray& sql, const std::vector<QVariant>& valores)
{
    const Parametros p(valores);
    PGresult* r = PQexecParams(conn_, sql.constData(), p.n(), p.tipos.data(), p.ptrs.data(), p.tamanhos.data(),
                               p.formatos.data(), 0);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = mensagemDoResultado(r, conn_), estado = sqlStateDoResultado(r);
        if (r)
            PQclear(r);
        throw DatabaseError(msg, estado);
    }
    return Result(r);
}

// Sends the commands before, the statement (when given) and the commands after in one
// round trip and reads every result. A failed command makes the server skip the rest
// until the end of the round trip. The first failure of a command is raised; a failed
// statement comes back in `falha` (its result is empty) for the caller to undo.
Result Connection::runPipeline(const std::vector<QByteArray>& antes, const QByteArray* sql,
                               const std::vector<QVariant>& valores, const std::vector<QByteArray>& depois,
                               std::optional<DatabaseError>* falha)
{
    const Parametros p(valores);
    if (!PQenterPipelineMode(conn_))
        throw DatabaseError(mensagemDoResultado(nullptr, conn_), QStringLiteral("08000"));
    bool enviado = true;
    auto envia = [&](const std::vector<QByteArray>& comandos) {
        for (const QByteArray& c : comandos)
            enviado = enviado && PQsendQueryParams(conn_, c.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
    envia(antes);
    if (sql)
        enviado = enviado && PQsendQueryParams(conn_, sql->constData(), p.n(), p.tipos.data(), p.ptrs.data(),
                                               p.tamanhos.data(), p.formatos.data(), 0);
    envia(depois);
    enviado = enviado && PQpipelineSync(conn_);
    const size_t total = antes.size() + (sql ? 1 : 0) + depois.size();
    std::vector<PGresult*> resultados;
    if (enviado) {
        for (size_t i = 0; i < total; ++i) {
            PGresult* primeiro = nullptr;
            while (PGresult* r = PQgetResult(conn_)) {
                if (!primeiro)
                    primeiro = r;
                else
                    PQclear(r);
            }
            resultados.push_back(primeiro);
        }
        while (PGresult* r = PQgetResult(conn_)) {
            const bool sincronizado = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sincronizado)
                break;
        }
    }
    PQexitPipelineMode(conn_);
    auto limpa = [&] {
        for (PGresult* r : resultados)
            if (r)
                PQclear(r);
    };
    if (!enviado) {
        limpa();
        throw DatabaseError(mensagemDoResultado(nullptr, conn_), QStringLiteral("08000"));
    }
    const size_t doComando = sql ? antes.size() : total;
    for (size_t i = 0; i < total; ++i) {
        PGresult* r = resultados[i];
        if (!falhou(r))
            continue;
        const QString msg = mensagemDoResultado(r, conn_), estado = sqlStateDoResultado(r);
        limpa();
        if (i != doComando)
            throw DatabaseError(msg, estado);
        falha->emplace(msg, estado);
        return Result(nullptr);
    }
    PGresult* r = doComando < total ? resultados[doComando] : nullptr;
    if (r)
        resultados[doComando] = nullptr;
    limpa();
    return Result(r);
}

Result Connection::execRaw(const QByteArray& sql, const std::vector<QVariant>& valores)
{
    check();
    if (!inTransaction_)
        return runOne(sql, valores);
    // The savepoint that lets a failed statement be undone alone and its release go in the
    // statement's round trip, after the caller's savepoints that wait for it.
    std::vector<QByteArray> antes;
    antes.swap(adiados_);
    antes.emplace_back("SAVEPOINT kt_comando");
    static const std::vector<QByteArray> depois{QByteArrayLiteral("RELEASE SAVEPOINT kt_comando")};
    std::optional<DatabaseError> falha;
    Result r = runPipeline(antes, &sql, valores, depois, &falha);
    if (!falha)
        return r;
    // A failure here means the connection failed: the statement's error is the one to report.
    if (PGresult* desfeito = PQexec(conn_, "ROLLBACK TO SAVEPOINT kt_comando; RELEASE SAVEPOINT kt_comando"))
        PQclear(desfeito);
    throw *falha;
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

} // namespace kt
