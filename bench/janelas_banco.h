#pragma once
// What the benchmarks over the real return window share: a main that starts Qt offscreen
// and connects to the private database.

#include "gui/retorno_telas.h"
#include "host/inicializacao.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kt::bench {

// Runs the benchmarks after connecting and starting the scripted window services;
// `prepara` adds what a benchmark needs besides.
inline int ExecutaComJanelas(int argc, char** argv, const std::function<void()>& prepara = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        teste::ConectaTeste();
        teste::Roteiro();
        teste::RecomecaJanelasRetorno();
        if (prepara)
            prepara();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizaBiblioteca();
    return 0;
}

} // namespace kt::bench
