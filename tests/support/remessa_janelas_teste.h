#pragma once
// The remittance side's data for the window and rule tests: the demo rows of
// kevra/db/910 and 920 put back as they were, and small helpers to add rows.

#include "core/db/connection.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>

namespace kt::teste {

// Connects the module (company 1) and puts the remittance demo back: the demo
// instructions attached as loaded, the remittances the windows made removed, and the
// rows tests add in their own key ranges removed: titles, instructions, invoices and
// links 50000-59999, accounts 60-69, borderos 3002-3999, shipping lists, returns,
// conversions, branches, collection parameters and failures. The demo accounts (type,
// numbering, layout, CobreBemX flag, remittance directory, layout override, auto text, the homologation of
// their species), the companies' remittance directories, the configuration, the login's
// rights and its undo flag as loaded.
void RecomecaRemessas();

// A remittance of the account (its bank and company), key from the sequence.
double CriaRemessa(double conta, const QDateTime& data, const QVariant& numero = QVariant());

// The first column of the first row, or an invalid value without rows.
QVariant Valor(const QString& sql, const QMap<QString, QVariant>& parametros = {});

// Runs statements (separated by ";", none inside a literal) on the module's connection;
// each takes the parameters it names.
void Executa(const QString& sql, const QMap<QString, QVariant>& parametros = {});

} // namespace kt::teste
