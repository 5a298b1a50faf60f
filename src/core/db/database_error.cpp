/*
 * Turns a failed libpq result into a C++ exception with a message in Portuguese. ThrowResultError
 * reads the result's fields, chooses the exception type and asks TranslateSqlState for a message;
 * an empty answer means that the database's own text stays. ConnectionLost takes its message from
 * textoDaPerda instead, chosen by the moment at which the session ended.
 */
#include "core/db/database_error.h"

#include <libpq-fe.h>

namespace kt {

namespace {

// A null result and an absent field both give an empty string, so callers need only test isEmpty.
QString campo(const PGresult* r, int codigo)
{
    const char* v = r ? PQresultErrorField(r, codigo) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

QString tabelaDoErro(const PGresult* r)
{
    // The schema goes in front only when both names are there: "public" and "cliente" give
    // "public.cliente". Without a table the answer is empty, even when a schema is known.
    const QString esquema = campo(r, PG_DIAG_SCHEMA_NAME), tabela = campo(r, PG_DIAG_TABLE_NAME);
    return esquema.isEmpty() || tabela.isEmpty() ? tabela : esquema + u'.' + tabela;
}

} // namespace

namespace {

QString textoDaPerda(ConnectionLost::When quando)
{
    switch (quando) {
    case ConnectionLost::When::Reconnect:
        return QStringLiteral("A conexão com o banco de dados foi perdida e não pôde ser refeita. Nada do trabalho "
                              "interrompido foi gravado. Verifique a rede e o servidor e tente de novo.");
    case ConnectionLost::When::Commit:
        return QStringLiteral("A conexão com o banco de dados foi perdida enquanto a gravação era confirmada: não é "
                              "possível saber se ela foi concluída. Confira os dados antes de repetir o trabalho.");
    case ConnectionLost::When::State:
        return QStringLiteral("A conexão com o banco de dados foi perdida no meio do trabalho. O trabalho foi interrompido "
                              "e nada dele foi mantido; a conexão é refeita no próximo trabalho: tente de novo.");
    case ConnectionLost::When::Statement:
        break;
    }
    // Statement leaves the switch and borrows the text for class 08, so that wording is kept in
    // one place.
    return TranslateSqlState(QStringLiteral("08006"), QString(), QString());
}

} // namespace

ConnectionLost::ConnectionLost(QString databaseText, QString sqlState, When when)
    : DatabaseError(textoDaPerda(when), std::move(sqlState), std::move(databaseText))
{
}

bool IsConnectionLossState(const QString& sqlState)
{
    return sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01") ||
           sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03");
}

QString TranslateSqlState(const QString& sqlState, const QString& table, const QString& constraint)
{
    // Fills %1 in the messages below. It brings its own leading space, so an empty answer leaves
    // no gap in the sentence.
    auto onde = [&] {
        if (constraint.isEmpty() && table.isEmpty())
            return QString();
        if (table.isEmpty())
            return QStringLiteral(" (restrição \"%1\")").arg(constraint);
        if (constraint.isEmpty())
            return QStringLiteral(" (tabela \"%1\")").arg(table);
        return QStringLiteral(" (restrição \"%1\" da tabela \"%2\")").arg(constraint, table);
    };
    if (sqlState == QLatin1String("23503"))
        return QStringLiteral("O banco de dados recusou a gravação: o registro está ligado a outro%1. Ou o registro "
                              "indicado não existe, ou outros registros ainda dependem deste. Nada foi gravado.")
            .arg(onde());
    if (sqlState == QLatin1String("23505"))
        return QStringLiteral("O banco de dados recusou a gravação: já existe um registro com esta chave%1. Nada foi "
                              "gravado.")
            .arg(onde());
    if (IsConnectionLossState(sqlState))
        return QStringLiteral("A conexão com o banco de dados foi perdida. Nada do trabalho interrompido foi gravado. "
                              "A conexão é refeita no próximo comando: tente de novo.");
    return QString();
}

void ThrowResultError(const pg_result* r, const pg_conn* c)
{
    QString texto = campo(r, PG_DIAG_MESSAGE_PRIMARY);
    // The text is sought from the most precise source to the least: the primary message field, the
    // result's whole message, then the connection's message. The fixed text serves only when there
    // is no connection to ask.
    if (texto.isEmpty() && r) {
        const char* m = PQresultErrorMessage(r);
        texto = m ? QString::fromUtf8(m).trimmed() : QString();
    }
    if (texto.isEmpty())
        texto = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("Erro de banco de dados");
    const QString estado = campo(r, PG_DIAG_SQLSTATE);
    const QString detalhe = campo(r, PG_DIAG_MESSAGE_DETAIL);
    const QString doBanco = detalhe.isEmpty() ? texto : texto + QStringLiteral(" (") + detalhe + u')';
    // Tested before the translation, since a connection can go bad without the result carrying an
    // SQLSTATE; 08006 then stands in for it.
    if ((c && PQstatus(c) == CONNECTION_BAD) || IsConnectionLossState(estado))
        throw ConnectionLost(doBanco, estado.isEmpty() ? QStringLiteral("08006") : estado);
    const QString traduzida = TranslateSqlState(estado, tabelaDoErro(r), campo(r, PG_DIAG_CONSTRAINT_NAME));
    // The detail goes only into the text for the log, not into the message.
    throw DatabaseError(traduzida.isEmpty() ? texto : traduzida, estado, doBanco);
}

} // namespace kt
