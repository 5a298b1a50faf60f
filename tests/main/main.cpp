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
    int r = RUN_ALL_TESTS();
    FinalizaBiblioteca();
    // One CTest entry for many cases: every case that ran was skipped (what it needs is not
    // here) is told by the exit code KT_CODIGO_PULADOS names, which the entry takes for
    // "skipped". An entry with cases that passed beside skipped ones passed, and names them.
    const QByteArray pulados = qgetenv("KT_CODIGO_PULADOS");
    const ::testing::UnitTest& casos = *::testing::UnitTest::GetInstance();
    if (r == 0 && !pulados.isEmpty() && casos.skipped_test_count() > 0 && casos.successful_test_count() == 0)
        r = pulados.toInt();
    return r;
}
