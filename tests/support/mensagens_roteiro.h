#pragma once
// Scripted message boxes: every box shown is recorded; answers come from a queue, or
// the default answer when the queue is empty.

#include "core/mensagens.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace kt::teste {

class MensagensRoteiro : public Mensagens {
public:
    int mostra(const Caixa& caixa) override;

    std::vector<Caixa> mostradas;
    std::deque<int> respostas;
    int respostaPadrao = mrOk;
    // Runs while each box shows, to look at the windows behind it.
    std::function<void(const Caixa&)> aoMostrar;

    QStringList textos() const;
    void limpa()
    {
        mostradas.clear();
        respostas.clear();
        aoMostrar = nullptr;
    }
};

// The scripted service installed for the whole test program.
MensagensRoteiro& Roteiro();

} // namespace kt::teste
