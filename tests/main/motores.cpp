// Entry of every test program that links the engines alone: Qt offscreen, the engines
// started as the library's start-up starts them, and scripted message boxes.
#include "core/global_library.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/saida_teste.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kt::teste::PreparaPrograma(argc, argv);
    QGuiApplication app(argc, argv);
    kt::teste::IniciaMotores();
    kt::teste::Roteiro();
    const int r = RUN_ALL_TESTS();
    FinalizaNucleo();
    return kt::teste::CodigoDeSaida(r);
}
