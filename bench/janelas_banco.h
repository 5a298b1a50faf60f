#pragma once
// What the benchmarks over the real return window share: the sizes they run, their
// figures against the plain statements of the same run, and a main that starts Qt
// offscreen and connects to the private database.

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

// 1,000 and 10,000 rows (50,000 with KT_BENCH_50K=1), one timed run each.
inline void TamanhosDeRetorno(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000);
    if (std::getenv("KT_BENCH_50K"))
        b->Arg(50000);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

// The window's time over the plain statements' ("vezes_simples") and per row.
inline void FigurasDoRetorno(benchmark::State& state, double janela, double simples, int linhas)
{
    const double it = static_cast<double>(state.iterations());
    state.counters["simples_ms"] = 1000 * simples / it;
    state.counters["vezes_simples"] = janela / simples;
    state.counters["us_por_linha"] = 1e6 * janela / it / linhas;
}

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
