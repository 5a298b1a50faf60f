#pragma once
// Message boxes on Qt, with the captions, icons and buttons the module's callers give.

#include "forms/lado_janelas.h"

#include "core/mensagens.h"

#include <QFont>

namespace kt {

// The font a box's width allows for its title in a window manager's title bar: bold and
// larger than the box's own.
QFont FonteDaBarraDeTitulo(const QFont& fonte);

class MensagensQt : public Mensagens {
public:
    int mostra(const Caixa& caixa) override;
};

} // namespace kt
