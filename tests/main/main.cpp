// Entry of every test program that links the windows: Qt offscreen, the module started as
// the library's start-up would, and scripted message boxes.
#include "host/inicializacao.h"
#include "support/mensagens_roteiro.h"
#include "support/saida_teste.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kt::teste::PreparaPrograma(argc, argv);
    QApplication app(argc, argv);
    InicializaBiblioteca();
    kt::teste::Roteiro();
    const int r = RUN_ALL_TESTS();
    FinalizaBiblioteca();
    return kt::teste::CodigoDeSaida(r);
}
