/*
 * Sets up a test program's platform and GoogleTest, and turns a run of nothing but skips into its
 * own exit code.
 */
#include "support/saida_teste.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace kt::teste {

void PreparaPrograma(int& argc, char** argv)
{
    // A platform chosen by the run is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
}

int CodigoDeSaida(int resultado)
{
    const QByteArray pulados = qgetenv("KT_CODIGO_PULADOS");
    const ::testing::UnitTest& casos = *::testing::UnitTest::GetInstance();
    // One passed test is enough to keep the plain result, as is a failure.
    if (resultado == 0 && !pulados.isEmpty() && casos.skipped_test_count() > 0 && casos.successful_test_count() == 0)
        return pulados.toInt();
    return resultado;
}

} // namespace kt::teste
