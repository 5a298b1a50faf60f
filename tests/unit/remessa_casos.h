#pragma once
// What the tests of the Safra, Daycoval, AutBank and Banco Paulista writers share: a
// context over a fixed set of rows, a column changed on one row or all of them, a stretch
// of one record, and the table-driven checks every family runs (golden files, refusals,
// the empty remittance, one field of one record).

#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace kt::teste {

// A column of row `linha` (1-based; 0 for every row) set to valor.
void AlteraColuna(ContextoMemoria& c, const char* coluna, const QVariant& valor, int linha = 1);

// Characters inicio to fim (1-based, inclusive) of record `registro` (1-based), without CR LF.
QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim);
// The records of a written file without their CR.
QList<QByteArray> RegistrosSemCr(const ResultadoRemessa& r);

using PreparaLinhas = std::function<void(ContextoMemoria&)>;

// A column changed before the call, and what one record must then hold.
struct CasoCampo {
    const char* escritor;   // the writer's export
    const char* coluna;
    QVariant valor;
    int linha;              // the row changed (0 every row)
    int registro, inicio, fim;
    QString esperado;
};

class RemessaFamilia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // A context with the family's rows on the given layout item.
    std::unique_ptr<ContextoMemoria> Contexto(int item, const QString& arquivo = QStringLiteral("REMESSA.REM"));

    // Every writer refuses each of its refused items with its message, through its export
    // (which keeps the form it was given), leaving an earlier file as it was and without
    // looking the guarantor up.
    void ConfereRecusas(const std::vector<EscritorRemessa>& escritores);
    // With no rows each writer writes the header and the trailer, numbered 1 and 2.
    void ConfereSemLinhas(const std::vector<EscritorRemessa>& escritores);
    void ConfereCampos(const std::vector<EscritorRemessa>& escritores, const std::vector<CasoCampo>& casos);

    PreparaLinhas linhas;   // set by each family's fixture
    QTemporaryDir pasta;
};

} // namespace kt::teste
