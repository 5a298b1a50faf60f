// A large Bradesco return of n settlement lines imported and then processed through the
// real detail window offscreen, as a clerk does it: "Importar Arquivo" (the file chosen in
// the dialog, "Não" to "Deseja processar o retorno?"), then "Processar Retorno". Per job:
// its time and its time a line, the program's peak resident size while it ran (the whole
// process, VmHWM), the CPU this program and its server session spent, the rows it read
// from the host's big tables a line (by scans and indexes: a few when every lookup is
// bounded by an index) and, after the import, the bytes the return's rows hold a row in
// the window. Every row is checked:
// stored with its own title and amount, and every title written off.
//
// Without arguments the program is the driver: it runs itself once per database and size,
// each run a process of its own (a job's peak is its own) on a fresh copy of the template
// kevra_modelo (the demo database) and of kevra_grande (a host of real size,
// tools/kevra-grande.sh), and prints, for the import and the processing, the cost of a line
// at the larger size over its cost at the smaller (target: at most 1.2), in wall time and in
// the CPU of this program and its server session (which the machine's other load does not
// lengthen), and the larger size's peak (target: under 1 GB) and rows' bytes a line
// (target: under 512). Sizes: 10,000 and 100,000 lines, 100,000 and 999,997 (a million)
// with KT_BENCH_1M=1; KT_BENCH_LINHAS=N,M other ones (two sizes, the smaller first).
//
// Needs the private cluster with both templates (bench/run.sh makes them); build with
// -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench && tools/kevra-grande.sh /tmp/kt77013-bench kevra_grande
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_retorno_grande
// One job alone, on the program's own copy of kevra_modelo:
//   KT_PGDIR=... build-rel/bin/bench_retorno_grande --benchmark_filter=BM_ImportaEProcessaGrande/100000

#include "copias_banco.h"
#include "janelas_banco.h"
#include "memoria.h"
#include "support/remessa_janelas_teste.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace kt;
using namespace kt::teste;
using Relogio = std::chrono::steady_clock;

constexpr double kLimiteRazao = 1.2;
constexpr double kLimitePicoMB = 1024;
constexpr double kLimiteBytesLinha = 512;

double mb(long kb) { return static_cast<double>(kb) / 1024; }

// One job's figures, taken around a click.
struct Trabalho {
    double segundos = 0, picoMB = 0, cpuCliente = 0, cpuServidor = 0;
    bench::Leituras lidas;   // of the host's big tables
};

Trabalho mede(const std::function<void()>& clique)
{
    bench::devolveLivre();
    bench::zeraPico();
    const bench::Leituras lidasAntes = bench::LeiturasGrandes();
    const bench::Cpu antes = bench::CpuGasta();
    const auto inicio = Relogio::now();
    clique();
    Trabalho t;
    t.segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
    const bench::Cpu depois = bench::CpuGasta();
    t.picoMB = mb(bench::kbStatus("VmHWM:"));
    t.cpuCliente = depois.cliente - antes.cliente;
    t.cpuServidor = depois.servidor - antes.servidor;
    const bench::Leituras lidasDepois = bench::LeiturasGrandes();
    t.lidas = {lidasDepois.varreduras - lidasAntes.varreduras, lidasDepois.linhas - lidasAntes.linhas};
    return t;
}

void poe(benchmark::State& state, const char* nome, const Trabalho& t, int n)
{
    const std::string p(nome);
    state.counters[p + "_s"] = t.segundos;
    state.counters[p + "_us_linha"] = 1e6 * t.segundos / n;
    state.counters[p + "_pico_MB"] = t.picoMB;
    state.counters[p + "_cpu_cliente_s"] = t.cpuCliente;
    state.counters[p + "_cpu_servidor_s"] = t.cpuServidor;
    state.counters[p + "_varreduras"] = static_cast<double>(t.lidas.varreduras);
    state.counters[p + "_lidas_linha"] = static_cast<double>(t.lidas.linhas) / n;
}

void BM_ImportaEProcessaGrande(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    const QDate hoje = QDate::currentDate();
    const qint64 base = 8000000;
    const double retorno = 79101;
    for (auto _ : state) {
        state.PauseTiming();
        bench::CriaTitulos(base, n, QStringLiteral("GR"));
        CriaRetorno(retorno, 1, QDateTime(hoje, QTime(9, 0)));
        const QString caminho = bench::EscreveRetornoDosTitulos(pasta.filePath(QStringLiteral("CB000001.RET")), base, n);
        auto lista = ListaRetornos(237, hoje, hoje);
        Roteiro().limpa();
        RoteiroDialogo().respostas.push_back(caminho);
        Trabalho importacao, processamento;
        double antesMB = 0, bytesLinha = 0;
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            antesMB = mb(bench::kbStatus("VmRSS:"));
            Roteiro().respostaPadrao = mrNo;   // "Deseja processar o retorno?"
            importacao = mede([&] { Botao(det, "B_ImportarArquivo").Click(); });
            bytesLinha = static_cast<double>(det.Sessao().dados.cdsRetorno.BytesDasLinhas()) / n;
            Roteiro().respostaPadrao = mrYes;   // what processing asks
            processamento = mede([&] { Botao(det, "B_ProcessarRetorno").Click(); });
        });
        lista.reset();
        LiberaJanelasDoModulo();
        const bench::Conferencia feito = bench::ConfereRetornoDosTitulos(retorno, base, n, true);
        state.ResumeTiming();
        if (feito.certas != n || feito.baixados != n) {
            state.SkipWithError(QStringLiteral("%1 de %2 linhas com o seu título, %3 títulos baixados (importação %4 s, "
                                               "processamento %5 s); %6")
                                    .arg(feito.certas).arg(n).arg(feito.baixados)
                                    .arg(importacao.segundos, 0, 'f', 1).arg(processamento.segundos, 0, 'f', 1)
                                    .arg(feito.ditas).toStdString().c_str());
            return;
        }
        state.SetIterationTime(importacao.segundos + processamento.segundos);
        poe(state, "importacao", importacao, n);
        poe(state, "processamento", processamento, n);
        state.counters["antes_MB"] = antesMB;
        state.counters["bytes_linha"] = bytesLinha;
    }
}

// The two sizes the driver compares, the smaller first.
std::vector<int> tamanhos()
{
    const QStringList pedidos = qEnvironmentVariable("KT_BENCH_LINHAS").split(u',', Qt::SkipEmptyParts);
    std::vector<int> t;
    for (const QString& p : pedidos)
        if (p.toInt() > 0)
            t.push_back(p.toInt());
    if (t.size() == 2 && t[0] < t[1])
        return t;
    // A million lines as a CNAB 400 file holds them: its records are numbered in six
    // digits, header and trailer among them.
    if (qEnvironmentVariableIsSet("KT_BENCH_1M"))
        return {100000, 999997};
    return {10000, 100000};
}

// The figures of one job of one run, by name ("importacao_s"...).
using Figuras = std::map<std::string, double>;

Figuras executa(Connection& adm, const QString& modelo, int n)
{
    const QJsonArray saida = bench::ExecutaNaCopia(
        adm, QStringLiteral("bench_retorno_grande"), modelo,
        {QStringLiteral("--benchmark_filter=BM_ImportaEProcessaGrande/%1/").arg(n)});
    if (saida.size() != 1 || saida.at(0).toObject().value(QStringLiteral("error_occurred")).toBool())
        throw std::runtime_error(qPrintable(QStringLiteral("bench_retorno_grande errado em %1 (veja a saída acima)").arg(modelo)));
    Figuras f;
    const QJsonObject o = saida.at(0).toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isDouble())
            f[it.key().toStdString()] = it.value().toDouble();
    return f;
}

int conduz()
{
    auto adm = bench::AdministracaoDosModelos();
    const std::vector<int> n = tamanhos();
    QStringList tabela{QString::asprintf("%-14s %-13s %12s %12s %10s %10s %7s %9s %12s %7s %10s %11s %12s %7s %11s", "banco", "trabalho",
                                         qPrintable(QStringLiteral("s_%1").arg(n[0])), qPrintable(QStringLiteral("s_%1").arg(n[1])),
                                         "us_linha_1", "us_linha_2", "razao", "razao_cpu", "limite_razao", "pico_MB", "limite_MB",
                                         "bytes_linha", "limite_bytes", "cpu_srv", "lidas_linha")};
    for (const QString& modelo : {QStringLiteral("kevra_modelo"), QStringLiteral("kevra_grande")}) {
        const Figuras menor = executa(*adm, modelo, n[0]);
        const Figuras maior = executa(*adm, modelo, n[1]);
        for (const char* trabalho : {"importacao", "processamento"}) {
            const std::string t(trabalho);
            const auto de = [&t](const Figuras& f, const char* nome) {
                const auto i = f.find(t + nome);
                return i == f.end() ? 0.0 : i->second;
            };
            const double us1 = de(menor, "_us_linha"), us2 = de(maior, "_us_linha");
            // The CPU a line of both sides, this program and its server session.
            const auto cpu = [&de](const Figuras& f, int linhas) {
                return (de(f, "_cpu_cliente_s") + de(f, "_cpu_servidor_s")) / linhas;
            };
            const double cpu1 = cpu(menor, n[0]), cpu2 = cpu(maior, n[1]);
            const bool importacao = t == "importacao";
            tabela << QString::asprintf("%-14s %-13s %12.1f %12.1f %10.0f %10.0f %7.2f %9.2f %12.1f %7.0f %10.0f %11s %12s %7.0f %11.1f",
                                        qPrintable(modelo), trabalho, de(menor, "_s"), de(maior, "_s"), us1, us2,
                                        us1 > 0 ? us2 / us1 : 0.0, cpu1 > 0 ? cpu2 / cpu1 : 0.0, kLimiteRazao, de(maior, "_pico_MB"), kLimitePicoMB,
                                        importacao ? qPrintable(QString::number(maior.count("bytes_linha") ? maior.at("bytes_linha") : 0.0, 'f', 0)) : "",
                                        importacao ? qPrintable(QString::number(kLimiteBytesLinha, 'f', 0)) : "",
                                        de(maior, "_cpu_servidor_s"), de(maior, "_lidas_linha"));
        }
    }
    std::printf("== retorno grande: %d e %d linhas\n%s\n", n[0], n[1], qPrintable(tabela.join(u'\n')));
    return 0;
}

BENCHMARK(BM_ImportaEProcessaGrande)
    ->Arg(tamanhos()[0])
    ->Arg(tamanhos()[1])
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    bool trabalho = false;
    for (int i = 1; i < argc; ++i)
        trabalho = trabalho || std::string(argv[i]).rfind("--benchmark_", 0) == 0;
    if (trabalho)
        return kt::bench::ExecutaComJanelas(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        return conduz();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_retorno_grande: %s\n", e.what());
        return 1;
    }
}
