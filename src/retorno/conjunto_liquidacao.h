#pragma once
// Rows of a processing of one shape (the same statements in the same order) written
// together: one statement per statement of the shape, the rows' values as arrays, under the
// one savepoint of their group. The rows must be of distinct titles and distinct payments.
// The keys the rows' statements draw from sequences (nextval, read back with currval) are
// drawn before (Sorteio) and passed in, a row's own to each row. Only the common settlement
// is written so (TBlocoLiquidacao::Montado::emConjunto): a title receipt with its movement
// and ledger row, no invoice receipt, no rebate.

#include "core/db/connection.h"
#include "retorno/bloco_liquidacao.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Whether the rows of a processing are written together, and what is told of those that
// were: where tests and the benchmark step in (they compare both ways, and see that rows did
// go together). The module's own service writes them together and counts nothing. Installed
// like the module's other services.
class TEscritasEmConjunto {
public:
    virtual ~TEscritasEmConjunto() = default;
    // Rows are written together unless this says no.
    virtual bool Ligadas() const { return true; }
    // A set's group of `linhas` rows ran whole.
    virtual void Escritas(qint64 /*linhas*/) {}

    static TEscritasEmConjunto& atual();
    // Installs a service; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<TEscritasEmConjunto> instala(std::unique_ptr<TEscritasEmConjunto> servico);
};

namespace retorno {

struct ConjuntoDeLinhas {
    std::vector<const TBlocoLiquidacao::Montado*> linhas;
    struct Forma {
        QByteArray sql;            // $1..$n the arrays of the rows' values, then the key columns
        int valores = 0;           // the row's values it takes
        bool umaVez = false;       // no values: sent as it is, once for all the rows
        std::vector<int> chaves;   // the key columns it takes
    };
    std::vector<Forma> formas;
    std::vector<std::vector<QByteArray>> arrays;   // per statement, the arrays of its values
    std::vector<QByteArray> sequencias;            // the sequence of each key column
    std::vector<QList<QByteArray>> chaves;         // per key column, a key a row
    int chaveRecebimento = -1;                     // the key column of the title receipts
};

// The same statements in the same order.
bool MesmaForma(const TBlocoLiquidacao::Montado& a, const TBlocoLiquidacao::Montado& b);
// Whether the rows can be written together; false leaves them one group each.
bool EmConjunto(const std::vector<const TBlocoLiquidacao::Montado*>& linhas, ConjuntoDeLinhas& c);
// The statement that draws the keys of these sets, and their keys from its answer (false
// when it did not give every set its keys).
kt::Connection::Comando Sorteio(const std::vector<ConjuntoDeLinhas*>& conjuntos);
bool DistribuiChaves(const std::vector<ConjuntoDeLinhas*>& conjuntos, const kt::Result& r);
// The set's statements, once its keys were drawn.
std::vector<kt::Connection::Comando> Comandos(const ConjuntoDeLinhas& c);
// The receipt key drawn for the set's last row (0 when its rows insert none).
double UltimoRecebimento(const ConjuntoDeLinhas& c);

} // namespace retorno
