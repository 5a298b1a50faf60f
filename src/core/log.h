#pragma once
// The module's own log: one text file, one line per entry (time, process, level, text), the
// start, end and failure of each job and the errors the user was shown. The file is the
// setting log/arquivo; by default $XDG_STATE_HOME (~/.local/state)/M51872_KT77013/
// M51872_KT77013.log, in a folder only its user can enter. Writing never fails a job.
//
// Secrets never reach it: every secret value the module reads (the login password, the
// settings that hold passwords, keys or tokens) is masked wherever it appears, and so is any
// "password=", "senha=" or "token=" value.

#include <QString>
#include <QtGlobal>

#include <exception>

namespace kt {

class Log {
public:
    static void info(const QString& texto);
    static void warning(const QString& texto);
    static void error(const QString& texto);
    // An error with what the database said, when it came from there.
    static void error(const QString& contexto, const std::exception& e);

    // A value that must never be written (masked as "***").
    static void addSecret(const QString& valor);
    // The file in use.
    static QString path();
    // The text as it would be written (masking and one line), for tests.
    static QString clean(const QString& texto);
};

// One job in the log: "início" when it is built, "fim" when it goes normally out of scope,
// "falha" when it is left by an exception or failed() was called.
class LoggedJob {
public:
    explicit LoggedJob(QString nome, const QString& detalhe = QString());
    LoggedJob(const LoggedJob&) = delete;
    LoggedJob& operator=(const LoggedJob&) = delete;
    ~LoggedJob();
    // The job ended without doing its work, with this reason.
    void failed(const QString& motivo);
    // The outermost job running on this thread (a number of its own), 0 when none: what
    // the connection ties a lost session's state to.
    static quint64 current();

private:
    QString nome_;
    int excecoes_;
    bool falhou_ = false;
    bool externo_ = false;   // the outermost one
};

} // namespace kt
