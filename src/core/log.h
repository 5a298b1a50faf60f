#pragma once
// The module's own log: one text file, one line per entry (time, process, level, text), the
// start, end and failure of each job and the errors the user was shown. The file is the
// setting log/arquivo; by default $XDG_STATE_HOME (~/.local/state)/M51872_KT77013/
// M51872_KT77013.log, in a folder only its user can enter. Past log/tamanho_maximo MB
// (default 10) the file becomes "<file>.1" (one old file kept) and a new one starts.
// Writing never fails a job, and a text from outside never fills it: an entry is one line
// (every character that some reader takes for a line break becomes " | ", any other control
// character "?") of at most kMaximoEntrada characters, the rest counted, not written.
//
// Secrets never reach it: every secret value the module reads (the login password, the
// settings that hold passwords, keys or tokens) is masked wherever it appears, and so is any
// "password=", "senha=" or "token=" value.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>

namespace kt {

class Log {
public:
    static constexpr qsizetype kMaximoEntrada = 2000;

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

// What a message shown to the user says of its job: a result, a refusal (a warning or an
// error), or a question, which says nothing of how the job ended.
enum class Mostrada { Informacao, Problema, Pergunta };

// One job in the log: "início" when it is built; when it goes out of scope one line says how
// it ended, naming what it worked on (the detail and every note): "fim" with the last
// result the user was shown (the counts of an import, say; a warning shown before it is
// named too), "recusado" when the last thing the user was shown is a warning or an error and
// the job went on to its end, "cancelado" when the user chose to do nothing (a dialog
// cancelled), "falha" when it is left by an exception or failed() was called, with the last
// refusal shown or the note of the failure (a service's status and text, a cut answer).
// Questions are never its result. The messages in that line are cut short: each was logged
// whole (up to the entry's limit) when it was shown.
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

    // Adds to what the innermost running job names (a file, an account, a protocol); no job,
    // nothing.
    static void note(const QString& texto);
    // A message the user was shown during the innermost running job; a warning or an error
    // is logged at once too.
    static void shown(const QString& texto, Mostrada tipo);
    // The innermost running job ends having done nothing, by the user's choice (the reason).
    static void cancelled(const QString& motivo);

private:
    QString titulo() const;
    QString nome_;
    QString detalhe_;
    QStringList notas_;
    QString resultado_;      // the last information shown
    QString problema_;       // the last warning or error shown
    bool ultimaProblema_ = false;   // of the two, the problem came last
    QString cancelado_;
    int excecoes_;
    bool falhou_ = false;
    LoggedJob* anterior_;
    bool externo_ = false;   // the outermost one
};

} // namespace kt
