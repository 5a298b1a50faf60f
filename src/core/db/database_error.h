#pragma once
// Errors of the database layer. A clerk reads the message; the database's own text (its
// English primary message and detail) is kept apart for the log. The cases a clerk can act
// on get a Portuguese message of their own, chosen by SQLSTATE: a foreign key, a unique key
// and a lost connection; any other error keeps the database's text as its message.

#include "core/erros.h"

#include <QString>

struct pg_conn;
struct pg_result;

namespace kt {

class DatabaseError : public Erro {
public:
    DatabaseError(QString mensagem, QString sqlState, QString databaseText = QString())
        : Erro(std::move(mensagem)), sqlState_(std::move(sqlState)), databaseText_(std::move(databaseText))
    {
    }
    const QString& sqlState() const { return sqlState_; }
    // What the server or libpq said, for the log; the message itself when the error is ours.
    QString databaseText() const { return databaseText_.isEmpty() ? mensagem() : databaseText_; }

private:
    QString sqlState_;
    QString databaseText_;
};

// The session is gone (backend ended, server restarted, network cut): the statement and any
// open transaction with it. The connection opens again at the next statement outside a
// transaction; nothing is ever run twice.
class ConnectionLost : public DatabaseError {
public:
    enum class When {
        Statement,   // the statement, or the transaction it belonged to, did not happen
        Reconnect,   // the connection could not be opened again
        Commit,      // the commit was sent: whether it took effect is unknown
        State,       // the session held the running job's state: the job ends, nothing of it kept
    };
    explicit ConnectionLost(QString databaseText, QString sqlState = QStringLiteral("08006"), When when = When::Statement);
};

// The texts a clerk reads for the known cases; empty when the state is not one of them.
QString TranslateSqlState(const QString& sqlState, const QString& table, const QString& constraint);

// True for the states that mean the session itself ended (class 08, the shutdown states).
bool IsConnectionLossState(const QString& sqlState);

// Raises the error of a failed statement, translated when it is a known case; ConnectionLost
// when the connection went bad with it. The connection is asked for its own text when the
// result holds none.
[[noreturn]] void ThrowResultError(const pg_result* result, const pg_conn* connection);

} // namespace kt
