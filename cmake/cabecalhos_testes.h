// The test programs' common headers: the module's own plus the test framework's.
#pragma once

#include "cabecalhos_comuns.h"
#include "cabecalhos_testes_motores.h"

#include <QtTest/QTest>
