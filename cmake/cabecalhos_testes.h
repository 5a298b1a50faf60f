// The test programs' common headers: the module's own plus the test framework's.
#pragma once

#include "cabecalhos_comuns.h"

#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
