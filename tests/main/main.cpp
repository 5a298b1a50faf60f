// Entry of every test program: Qt offscreen, the module started as the library's
// start-up would, and scripted message boxes.
#include "host/inicializacao.h"
#include "support/mensagens_roteiro.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InicializaBiblioteca();
    kt::teste::Roteiro();
    const int r = RUN_ALL_TESTS();
    FinalizaBiblioteca();
    return r;
}
