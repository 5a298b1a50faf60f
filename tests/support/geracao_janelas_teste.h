#pragma once
// The titles of tests/fixtures/remessa/geracao_janelas.sql and the remittances the tests of
// the generation through the windows make with them on the demo accounts: one per writer
// family, with the writer the demo bank names and the expected file of those rows.

#include <QString>

#include <utility>
#include <vector>

namespace kt::teste {

struct RemessaDaFamilia {
    const char* familia;
    QString numeroConta;           // as the user types it in the list
    double conta;                  // SEQUENCIAL_CONTA_CORRENTE of the demo account
    double banco;
    double remessa;                // the remittance the test makes
    QString arquivo;               // the file name the generation proposes (prefix, DDMM, number, extension)
    QString esperado;              // the expected file, under tests/fixtures
    std::vector<std::pair<double, double>> instrucoes;   // title, instruction code
};

// Bradesco (account 1), Itaú (2) and Sofisa (3).
const std::vector<RemessaDaFamilia>& RemessasDasFamilias();
const RemessaDaFamilia& RemessaDaFamiliaDe(const char* familia);

// Loads the fixture once per program and puts back what the tests change of its rows: the
// titles' remittance type, the homologation rows and history of its species, and wallet
// 9601's second instruction.
void PreparaGeracaoJanelas();

// The family's remittance (dated 15 January 2025, number 42) with one approved instruction
// per title; the next RecomecaRemessas removes both.
void CriaRemessaDaFamilia(const RemessaDaFamilia& f);

} // namespace kt::teste
