#pragma once
// Message boxes on Qt, with the captions, icons and buttons the module's callers give.

#include "core/mensagens.h"

namespace kt {

class MensagensQt : public Mensagens {
public:
    int mostra(const Caixa& caixa) override;
};

} // namespace kt
