/*
 * Reads the three denial flags with a single query and returns them as a snapshot; a later change
 * on the server needs another call.
 */
#include "core/direitos.h"

#include "core/db/query.h"

namespace kt {

Direitos LeDireitos(Connection& conexao)
{
    Query q(&conexao, QStringLiteral("Q_Direitos"));
    // COALESCE turns a null into 0, which the comparisons with 1 read as allowed.
    q.SetSQL(QStringLiteral("SELECT COALESCE(pkg_kevra.get_no_insert(), 0) AS no_insert,\n"
                            "       COALESCE(pkg_kevra.get_no_update(), 0) AS no_update,\n"
                            "       COALESCE(pkg_kevra.get_no_delete(), 0) AS no_delete"));
    q.Open();
    Direitos d;
    d.NO_Insert = q.FieldByName(QStringLiteral("NO_INSERT")).AsFloat() == 1;
    d.NO_Update = q.FieldByName(QStringLiteral("NO_UPDATE")).AsFloat() == 1;
    d.NO_Delete = q.FieldByName(QStringLiteral("NO_DELETE")).AsFloat() == 1;
    return d;
}

} // namespace kt
