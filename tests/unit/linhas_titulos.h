#pragma once
// What the remittance rows of the Bradesco, Itaú and Sofisa golden files have alike: the
// company's name, the remittance's date and number, the guarantor and the line count, and
// for each of the three titles its line, dates, amounts, discount, abatement and payer's
// registration as far as the families write them the same. Each family adds its own.

#include "support/contexto_memoria.h"
#include "support/pagadores_teste.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace kt::teste {

// One row per title: comum (what the query repeats on every row), then the title's values.
// A column named twice in a row raises: no value silently replaces another.
void AdicionaTitulos(DataSet& ds, const Valores& comum, const std::vector<Valores>& titulos);

// One row per title with title i's payer (registration, name, address, district, CEP, city
// and state) from pagadores[i]: there is a payer for each title.
void AdicionaTitulos(DataSet& ds, const Valores& comum, const std::vector<Valores>& pagadores,
                     const std::vector<Valores>& titulos);

// The three shared titles: row i has the shared values, the family's comum and its titulos[i].
void AdicionaTitulosComuns(DataSet& ds, const Valores& comum, const std::vector<Valores>& titulos);

} // namespace kt::teste
