/*
 * Creates the row counter once, installs it in TEscritasEmConjunto and keeps a plain pointer to it
 * for later calls.
 */
#include "support/escritas_roteiro.h"

#include <memory>

namespace kt::teste {

EscritasRoteiro& RoteiroEscritas()
{
    static EscritasRoteiro* r = [] {
        auto s = std::make_unique<EscritasRoteiro>();
        EscritasRoteiro* p = s.get();
        TEscritasEmConjunto::instala(std::move(s));
        return p;
    }();
    return *r;
}

} // namespace kt::teste
