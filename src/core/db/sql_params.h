#pragma once
// Turns the module's :name parameters into PostgreSQL's $n, outside literals, quoted
// names, comments, dollar-quoted bodies and :: casts. A name used twice gets one $n.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kt {

struct ParsedSql {
    QByteArray text;        // UTF-8, with $1, $2...
    QStringList names;      // names of $1, $2... as first written
};

ParsedSql ParseNamedParams(const QString& sql);

} // namespace kt
