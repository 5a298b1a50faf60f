#pragma once
// The return side's data for the window tests: the rows tests add in the key range
// 72000-72999 (returns, their rows and logs, accounts) and the returns the windows make,
// removed before each test; small helpers to add them.

#include <QDateTime>
#include <QString>

namespace kt::teste {

// The remittance demo as loaded (RecomecaRemessas), then the return fixtures and the
// returns the windows made removed, the demo returns as loaded, the return directories
// of companies 1 and 12 emptied and the demo accounts read by the module's own readers
// with the CNAB 400 layout.
void RecomecaRetornos();

// A return of the account (its bank and company; the bank alone without an account).
void CriaRetorno(double retorno, double conta, const QDateTime& data, double banco = 0, double excluido = 0);
// A row of the return, with a line number and its excluded flag.
void CriaLinhaRetorno(double id, double retorno, int linha, int excluido = 0, int ocorrencia = 2, const QString& motivo = QString());
// The import log row of the return.
void CriaLogRetorno(double id, double retorno, int registros, int importados, int rejeitados, int processado);
// An account of company 1 at the agency (1 Bradesco, 2 Itaú...).
void CriaConta(double conta, double agencia, const QString& numero, const QString& nome, const QString& tipoRemessa = QStringLiteral("MM"));

} // namespace kt::teste
