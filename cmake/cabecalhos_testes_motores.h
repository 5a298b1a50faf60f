// The common headers of the test programs that link the engines alone: the engines' own
// plus the test framework's.
#pragma once

#include "cabecalhos_motores.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
