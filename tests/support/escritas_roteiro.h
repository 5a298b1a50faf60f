#pragma once
// The rows of a processing written together or each alone as a test says, and the rows
// that went together counted (TEscritasEmConjunto of retorno/bloco_liquidacao.h).

#include "retorno/conjunto_liquidacao.h"

namespace kt::teste {

class EscritasRoteiro : public TEscritasEmConjunto {
public:
    bool Ligadas() const override { return ligadas; }
    void Escritas(qint64 linhas) override { juntas += linhas; }

    bool ligadas = true;
    // Rows whose set's group ran whole, since the program's first call.
    qint64 juntas = 0;
};
// Installed for the whole program at its first call.
EscritasRoteiro& RoteiroEscritas();

} // namespace kt::teste
