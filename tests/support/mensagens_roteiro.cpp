/*
 * Answers message boxes without showing them: each is recorded, then passed to the hook, which may
 * still queue the answer read after it.
 */
#include "support/mensagens_roteiro.h"

namespace kt::teste {

int MensagensRoteiro::mostra(const Caixa& caixa)
{
    mostradas.push_back(caixa);
    if (aoMostrar)
        aoMostrar(caixa);
    if (!respostas.empty()) {
        const int r = respostas.front();
        respostas.pop_front();
        return r;
    }
    // A yes/no box has no OK button, so the initial default mrOk becomes mrYes; a default of mrNo
    // is returned unchanged.
    if (caixa.botoes == Botoes::SimNao || caixa.botoes == Botoes::SimNaoCancelar)
        return respostaPadrao == mrOk ? mrYes : respostaPadrao;
    return mrOk;
}

QStringList MensagensRoteiro::textos() const
{
    QStringList r;
    for (const auto& c : mostradas)
        r << c.texto;
    return r;
}

MensagensRoteiro& Roteiro()
{
    if (!Mensagens::instalado() || !dynamic_cast<MensagensRoteiro*>(&Mensagens::atual()))
        Mensagens::instala(std::make_unique<MensagensRoteiro>());
    return dynamic_cast<MensagensRoteiro&>(Mensagens::atual());
}

} // namespace kt::teste
