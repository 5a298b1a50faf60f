#pragma once
// The PostgreSQL connection of the module, on libpq. Statements take :name parameters
// (see sql_params.h); values are always bound, never pasted. Inside a transaction every
// statement runs under a savepoint, so a failed one is rolled back alone and the
// transaction goes on: the host's routines expect a failed statement to cost nothing else.
//
// A lost session (backend ended, server restarted) fails the statement with ConnectionLost
// and is opened again, with the same login and the after-connect set-up, at the next
// statement outside a transaction. Inside a transaction every statement fails until the
// caller rolls back: nothing of it is replayed on the new session.

#include "core/db/cache_preparados.h"
#include "core/db/database_error.h"
#include "core/erros.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kt {

// "SERVER NAME" of the host: host[:port]/database; the host may be a socket directory.
struct ServerName {
    QString host;
    QString port;
    QString database;
    static ServerName parse(const QString& texto);
};

// The rows of one statement, as libpq gives them (text format).
class Result {
public:
    explicit Result(pg_result* r);
    Result(Result&&) noexcept;
    Result& operator=(Result&&) noexcept;
    ~Result();
    int rows() const;
    int columns() const;
    QString columnName(int c) const;
    unsigned int columnType(int c) const;   // type OID
    int columnModifier(int c) const;
    bool isNull(int r, int c) const;
    const char* text(int r, int c) const;
    int length(int r, int c) const;
    qint64 affectedRows() const;
    // A result of the first `colunas` columns of this one and only its row `linha` (none
    // when linha is negative): one row of a statement that read many, as if read alone.
    Result Parte(int linha, int colunas) const;

private:
    pg_result* res_;
};

// Binds one value: type OID and text (or bytes) for libpq.
struct BoundValue {
    unsigned int oid = 0;
    bool isNull = true;
    bool binary = false;
    QByteArray data;
};
BoundValue BindValue(const QVariant& valor);
// A bound value appended to an array's text ("{" and the elements so far): NULL, or quoted
// with its quotes and backslashes escaped, after a comma unless it is the first.
void PoeNoArray(QByteArray& array, const BoundValue& b);
// The element type of an array that carries values bound with that type (text, bool, int8,
// timestamp, numeric); empty for a type not carried so.
QByteArray TipoDeArray(unsigned int oid);

class Connection {
public:
    explicit Connection(QString name = QStringLiteral("OracleConnection"));
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const QString& Name() const { return name_; }

    // Login; held in memory only.
    QString Database;
    QString UserName;
    QString Password;
    void SetParam(const QString& nome, const QString& valor);
    void RemoveParam(const QString& nome);
    bool HasParam(const QString& nome) const;
    QString Param(const QString& nome) const;

    void Open();
    void Close();
    // True from Open to Close, also while a lost session waits to be opened again.
    bool Connected() const { return conn_ != nullptr || lost_; }
    void SetConnected(bool c) { c ? Open() : Close(); }

    // Runs once the connection is open; an exception closes the connection again.
    std::function<void(Connection&)> AfterConnect;
    // True while AfterConnect runs for a session opened again after a loss.
    bool Reconnecting() const { return reconnecting_; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Savepoints of the caller's own, inside a transaction; names are fixed in code. A
    // savepoint and its release are held back and sent with the next command (or the
    // commit), so they cost no round trip of their own; a rollback to one is sent at once.
    void Savepoint(const char* nome);
    void RollbackToSavepoint(const char* nome);
    void ReleaseSavepoint(const char* nome);

    // Runs a statement already in $n form with its values.
    Result execRaw(const QByteArray& sql, const std::vector<QVariant>& valores);
    // Runs a statement with :name parameters, values by name (case-insensitive).
    Result exec(const QString& sql, const QMap<QString, QVariant>& parametros = {});

    // One statement of a batch: already in $n form, with its values.
    struct Comando {
        QByteArray sql;
        std::vector<QVariant> valores;
    };
    // What a batch did: the results of the statements that ran, in order, and the error
    // of the one that failed (none when all ran).
    struct Lote {
        std::vector<Result> resultados;
        int falhou = -1;            // index of the failed statement, -1 when none failed
        std::exception_ptr erro;    // its error, as execRaw would have raised it
        bool ok() const { return falhou < 0; }
        // Raises the failed statement's error, if any.
        void confirma() const;
    };
    // Runs the statements in order as execRaw would, one after the other, but inside a
    // transaction all of them go to the server in one round trip (each under its own
    // savepoint, as execRaw runs it). The first one that fails stops the batch: the
    // statements after it are not run, its savepoint is rolled back, and its error is
    // given back in the Lote instead of raised. A lost session is raised (ConnectionLost).
    Lote execBatch(const std::vector<Comando>& comandos);

    // What groups of statements did (see execGroups): the results of the groups that ran
    // whole, in order, and the error of the statement that stopped them.
    struct Grupos {
        std::vector<std::vector<Result>> resultados;
        std::vector<Result> antesDaFalha;   // of the failed group's statements before the failed one
        int falhou = -1;            // the group of the failed statement, -1 when none failed
        int comando = -1;           // its index in the group (-1: the group's savepoint)
        std::exception_ptr erro;
        bool ok() const { return falhou < 0; }
    };
    // Groups that each stand or fall whole, inside a transaction: all of them go to the
    // server in one round trip, each group under a savepoint of its own and its statements
    // under none of their own (cheaper than execBatch's one per statement). The first
    // statement that fails stops everything: its group's savepoint is rolled back, so the
    // group leaves no trace and the transaction goes on; the groups after it are not run.
    // A lost session is raised (ConnectionLost); outside a transaction it raises.
    Grupos execGroups(const std::vector<std::vector<Comando>>& grupos);
    // The same groups sent, and the call returns without waiting for them: the caller
    // works while the server runs them. RecebeGrupos gives what they did; any other use of
    // the connection before it (a statement, a commit) first reads them and keeps their
    // answer, a failure included, for RecebeGrupos. One send at a time; a commit refuses to
    // run while an answer was not taken (the groups after a failed one did not run), and a
    // rollback drops it.
    void EnviaGrupos(std::vector<std::vector<Comando>> grupos);
    Grupos RecebeGrupos();
    bool GruposEnviados() const { return enviados_ != nullptr; }

    // The server's backend process, for diagnostics and tests.
    int backendPid() const;

    // ---- what the session holds beyond its statements
    // State that lives in this session only: rows keyed by the session, an advisory lock, a
    // key list. A session lost while it holds any is not opened again for the job that was
    // running (kt::LoggedJob): its statements fail with ConnectionLost (When::State), so it
    // ends saying that nothing of it was kept. The next statement outside that job opens
    // the session again and takes the lasting states back (retake, in the order they were
    // first taken); one that cannot be taken back (a lock another session took meanwhile)
    // is dropped and its error raised, once the others were taken back. A state without
    // retake belongs to the job that took it and is gone with the lost session. Ids are
    // never 0; Close drops every state.
    int HoldState(QString nome, std::function<void(Connection&)> retake = {});
    void ReleaseState(int id);
    // True when the state is held on the session open now (not lost since it was taken).
    bool StateLive(int id) const;
    bool HoldsState() const { return !estados_.empty(); }

private:
    void check();
    void markLost(const QString& motivo);
    void reconnect();
    [[noreturn]] void fail(pg_result* r);
    // Reads a pipeline's results, one per statement sent, then its sync.
    void recebePipeline(std::vector<pg_result*>& resultados);
    static void onNotice(void* self, const pg_result* r);
    // The values of one statement as libpq takes them.
    struct Valores {
        explicit Valores(const std::vector<QVariant>& valores);
        int quantos() const { return static_cast<int>(b.size()); }
        std::vector<BoundValue> b;
        std::vector<unsigned int> tipos;
        std::vector<const char*> ptrs;
        std::vector<int> tamanhos, formatos;
    };
    Result runOne(const QByteArray& sql, const std::vector<QVariant>& valores);
    Result runGuarded(const QByteArray& sql, const std::vector<QVariant>& valores);
    Lote runBatchGuarded(const std::vector<Comando>& comandos);
    class LoteGuardado;   // its steps
    class LoteDeGrupos;   // execGroups' steps
    struct EnvioDeGrupos;
    std::unique_ptr<EnvioDeGrupos> enviados_;   // of EnviaGrupos, until RecebeGrupos
    // Reads the groups sent, when their answer has not been read yet.
    void leEnviados();
    // The groups sent are forgotten (their session or transaction is gone); `motivo`, when
    // given, is what RecebeGrupos then raises.
    void descartaEnviados(std::exception_ptr motivo = {});
    void simple(const char* sql);

    struct Estado {
        int id;
        QString nome;
        std::function<void(Connection&)> retake;
        quint64 sessao;   // the session it is held on
    };
    std::vector<Estado> estados_;
    int ultimoEstado_ = 0;
    quint64 sessao_ = 0;          // counts the sessions opened
    quint64 perdaNoTrabalho_ = 0; // the job that was running when a session with state was lost
    void retakeStates();

    QString name_;
    QMap<QString, QString> params_;   // upper-case names
    pg_conn* conn_ = nullptr;
    bool inTransaction_ = false;
    bool lost_ = false;           // the session ended without Close
    bool fatalNotice_ = false;    // the server announced the end of the session
    bool reconnecting_ = false;
    std::vector<QByteArray> adiados_;   // savepoint commands not sent yet
    // Statements kept prepared in this session.
    void esquecePreparados() { preparados_.Esquece(); }
    CachePreparados preparados_;
};


// A transaction of the caller's own unless one is already open: Commit commits the one it
// began; left without Commit, it rolls back what it began (an error of the rollback itself
// is dropped, so the error that ended the work is the one reported).
class TransacaoPropria {
public:
    explicit TransacaoPropria(Connection& c);
    TransacaoPropria(const TransacaoPropria&) = delete;
    TransacaoPropria& operator=(const TransacaoPropria&) = delete;
    ~TransacaoPropria();
    void Commit();

private:
    Connection& c_;
    bool propria_;
};

// True when the text is a plain SQL name, optionally schema-qualified.
bool IsIdentifier(const QString& nome);

} // namespace kt
