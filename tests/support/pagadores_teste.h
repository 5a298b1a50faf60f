#pragma once
// The payers of the three titles of the remittance rows several banks' golden files are
// worked out from: registration, name, address, district, CEP, city and state of each.

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace kt::teste {

using Valores = std::vector<std::pair<QString, QVariant>>;

// As the rows of the factoring, Safra, Daycoval and AutBank writers give them: a company, a
// person with a long name, and a company with quotes and accents in its name.
const std::vector<Valores>& Pagadores();

// The same with the longer addresses of the Santander, Banco do Brasil and Industrial do
// Brasil rows: a complement in the first two addresses, the second in another city, and
// the third payer without a district.
const std::vector<Valores>& PagadoresLongos();

} // namespace kt::teste
