// The import and the processing of a return on the database as made and on a host of real
// size, side by side in one run: bench_importacao_retorno and bench_processamento_retorno
// (beside this program) each run on a fresh copy of the template kevra_modelo and of the
// template kevra_grande, and their medians are set against each other. Per benchmark and
// size: "vazia_ms" and "grande_ms" the medians, "vezes_grande" their ratio (target: at most
// 1.2), "vezes_conjunto" each one's ratio to its set-based limit, "conjunto_vezes_gr" the
// limit's own large-over-demo ratio, "varreduras" the
// sequential scans of the big tables one run made on the large database (target: 0) and
// "lidas_linha" the rows it read from them a line, by scans and indexes (a few).
//
// Needs the private cluster with both templates (bench/run.sh makes them); build with
// -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench && tools/kevra-grande.sh /tmp/kt77013-bench kevra_grande
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_vazia_grande [--benchmark_filter=/10000]
// Its arguments go to both benchmarks.

#include "copias_banco.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

using namespace kt;

struct Figura {
    double mediana = 0, conjunto = 0, conjuntoMs = 0, varreduras = 0, lidas = 0;
    bool ok = false;
};
using Figuras = QMap<QString, Figura>;   // by run name ("BM_ImportacaoRetorno/10000/...")

// One benchmark program on a copy of the template of its own, dropped afterwards.
Figuras executa(Connection& adm, const QString& programa, const QString& modelo, const QStringList& argumentos)
{
    Figuras figuras;
    for (const QJsonValue& v : bench::ExecutaNaCopia(adm, programa, modelo, argumentos)) {
        const QJsonObject b = v.toObject();
        Figura& fig = figuras[b.value(QStringLiteral("run_name")).toString()];
        fig.ok = !b.value(QStringLiteral("error_occurred")).toBool();
        fig.mediana = b.value(QStringLiteral("mediana_ms")).toDouble();
        fig.conjunto = b.value(QStringLiteral("vezes_conjunto")).toDouble();
        fig.conjuntoMs = b.value(QStringLiteral("conjunto_ms")).toDouble();
        fig.varreduras = b.value(QStringLiteral("varreduras")).toDouble();
        fig.lidas = b.value(QStringLiteral("lidas_por_linha")).toDouble();
    }
    return figuras;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList argumentos = app.arguments();
    argumentos.removeFirst();
    try {
        auto adm = bench::AdministracaoDosModelos();
        bool tudoCerto = true;
        QStringList tabela{QString::asprintf("%-46s %9s %9s %12s %14s %15s %18s %10s %11s", "benchmark", "vazia_ms", "grande_ms",
                                             "vezes_grande", "conjunto_vazia", "conjunto_grande", "conjunto_vezes_gr",
                                             "varreduras", "lidas_linha")};
        for (const QString& programa : {QStringLiteral("bench_importacao_retorno"), QStringLiteral("bench_processamento_retorno")}) {
            const Figuras vazia = executa(*adm, programa, QStringLiteral("kevra_modelo"), argumentos);
            const Figuras grande = executa(*adm, programa, QStringLiteral("kevra_grande"), argumentos);
            for (auto it = vazia.begin(); it != vazia.end(); ++it) {
                const Figura& v = it.value();
                const Figura g = grande.value(it.key());
                if (!v.ok || !g.ok || v.mediana <= 0) {
                    tabela << QStringLiteral("%1 errado (veja a saída acima)").arg(it.key(), -46);
                    tudoCerto = false;
                    continue;
                }
                // The set-based work's own growth from one database to the other, beside the
                // program's: what the host's size costs the same writes done plainly.
                tabela << QString::asprintf("%-46s %9.0f %9.0f %12.2f %14.2f %15.2f %18.2f %10.0f %11.1f", qPrintable(it.key()),
                                            v.mediana, g.mediana, g.mediana / v.mediana, v.conjunto, g.conjunto,
                                            v.conjuntoMs > 0 ? g.conjuntoMs / v.conjuntoMs : 0.0, g.varreduras, g.lidas);
            }
        }
        std::printf("== vazia x grande\n%s\n", qPrintable(tabela.join(u'\n')));
        return tudoCerto ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_vazia_grande: %s\n", e.what());
        return 1;
    }
}
