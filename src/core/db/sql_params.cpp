/*
 * Walks the statement once from left to right and builds a copy in which each :name has become $n.
 * The character at the current position chooses the branch: quoted text and comments are copied
 * whole, so a colon inside them is never taken for a parameter, and the rest advances by one
 * character or token.
 */
#include "core/db/sql_params.h"

namespace kt {

namespace {

// Only ASCII letters count, so a colon before another letter, as in ":é", is copied as it stands.
bool isNameStart(QChar c) { return c == u'_' || (c.unicode() < 128 && c.isLetter()); }
bool isNameChar(QChar c) { return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber()); }

} // namespace

ParsedSql ParseNamedParams(const QString& sql)
{
    ParsedSql r;
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies from i up to fim and moves i there, so no text is lost or repeated. For a stretch
    // that is never closed, callers pass n and the rest goes through unchanged.
    auto copyUntil = [&](qsizetype fim) {
        out += sql.mid(i, fim - i);
        i = fim;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // Literal: '' stands for one quote.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(j + 1, n));
        } else if (c == u'"') {
            // A doubled quote inside a name needs no special case: it ends one stretch and at once
            // starts the next, and the copied text is the same.
            qsizetype j = sql.indexOf(u'"', i + 1);
            copyUntil(j < 0 ? n : j + 1);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int nivel = 0;
            qsizetype j = i;
            while (j < n) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
                    ++nivel;
                    j += 2;
                } else if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    --nivel;
                    j += 2;
                    if (nivel == 0)
                        break;
                } else {
                    ++j;
                }
            }
            copyUntil(std::min(j, n));
        } else if (c == u'$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            // Dollar quoting: $tag$ ... $tag$
            qsizetype j = i + 1;
            // A tag cannot start with a digit, so "$1" is not taken for a quote and its $ is
            // copied alone. "$$" passes with an empty tag.
            while (j < n && isNameChar(sql[j]) && !(j == i + 1 && sql[j].isDigit()))
                ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                qsizetype fim = sql.indexOf(tag, j + 1);
                copyUntil(fim < 0 ? n : fim + tag.size());
            } else {
                out += c;
                ++i;
            }
        } else if (c == u':') {
            // Both colons are consumed together; otherwise the second one in "a::text" would start
            // a parameter called text.
            if (i + 1 < n && sql[i + 1] == u':') {
                out += QStringLiteral("::");
                i += 2;
            } else if (i + 1 < n && sql[i + 1] == u'=') {
                out += QStringLiteral(":=");
                i += 2;
            } else if (i + 1 < n && (isNameStart(sql[i + 1]) || sql[i + 1].isDigit())) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                const QString nome = sql.mid(i + 1, j - i - 1);
                qsizetype idx = -1;
                // Names match without regard to case: ":id, :Nome, :ID" becomes "$1, $2, $1", and
                // names holds id and Nome.
                for (qsizetype k = 0; k < r.names.size(); ++k)
                    if (r.names[k].compare(nome, Qt::CaseInsensitive) == 0) {
                        idx = k;
                        break;
                    }
                if (idx < 0) {
                    r.names << nome;
                    idx = r.names.size() - 1;
                }
                out += u'$' + QString::number(idx + 1);
                i = j;
            } else {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    r.text = out.toUtf8();
    return r;
}

} // namespace kt
