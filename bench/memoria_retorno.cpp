// The memory of a Bradesco return of 100,000 settlement lines imported and processed through
// the real detail window offscreen ("Importar Arquivo", the file chosen in the dialog, then
// "Sim" to process it): the program's peak resident size over what it held before the click
// ("pico_MB"), beside its limit of 300 MB ("limite_MB", "vezes_limite"). Every row is checked:
// stored with its own title, and every title written off.
//
// Needs the private database cluster; build with -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_memoria_retorno
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// KT_BENCH_LINHAS sets another number of lines.

#include "core/db/connection.h"
#include "core/global_library.h"
#include "gui/retorno_telas.h"
#include "janelas_banco.h"
#include "memoria.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_memoria.h"
#include "support/importacao_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace kt;
using namespace kt::teste;
using Relogio = std::chrono::steady_clock;

constexpr double kLimiteMB = 300;

// n open titles, copies of demo title 1001 under keys of their own, each with its bank number.
qint64 criaTitulos(int n)
{
    const qint64 base = 8000000;
    kt::bench::CriaTitulos(base, n, QStringLiteral("MEM"));
    return base;
}

void BM_ImportaEProcessa(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    const QDate hoje = QDate::currentDate();
    double picoMB = 0, antesMB = 0, segundos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 base = criaTitulos(n);
        const double retorno = 79001;
        CriaRetorno(retorno, 1, QDateTime(hoje, QTime(9, 0)));
        const QString caminho = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB000001.RET"), kt::bench::RetornoDosTitulos(base, n));
        auto lista = ListaRetornos(237, hoje, hoje);
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrYes;   // "Deseja processar o retorno?" and what processing asks
        RoteiroDialogo().respostas.push_back(caminho);
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            bench::devolveLivre();
            antesMB = static_cast<double>(bench::kbStatus("VmRSS:")) / 1024;
            bench::zeraPico();
            const auto inicio = Relogio::now();
            state.ResumeTiming();
            Botao(det, "B_ImportarArquivo").Click();
            state.PauseTiming();
            segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
            picoMB = static_cast<double>(bench::kbStatus("VmHWM:")) / 1024 - antesMB;
        });
        lista.reset();
        LiberaJanelasDoModulo();
        const bench::Conferencia feito = bench::ConfereRetornoDosTitulos(retorno, base, n, false);
        state.ResumeTiming();
        if (feito.certas != n || feito.baixados != n) {
            state.SkipWithError(QStringLiteral("%1 de %2 linhas com o seu título, %3 títulos baixados; %4")
                                    .arg(feito.certas).arg(n).arg(feito.baixados).arg(feito.ditas).toStdString().c_str());
            return;
        }
    }
    state.counters["pico_MB"] = picoMB;
    state.counters["antes_MB"] = antesMB;
    state.counters["limite_MB"] = kLimiteMB;
    state.counters["vezes_limite"] = picoMB / kLimiteMB;
    state.counters["segundos"] = segundos;
}

int linhas()
{
    const int n = qEnvironmentVariableIntValue("KT_BENCH_LINHAS");
    return n > 0 ? n : 100000;
}

BENCHMARK(BM_ImportaEProcessa)->Arg(linhas())->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return kt::bench::ExecutaComJanelas(argc, argv); }
