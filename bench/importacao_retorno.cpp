// Importing a Bradesco return of 10,000 and 50,000 settlement lines through the real
// detail window offscreen ("Importar Arquivo", the file chosen in the dialog, the processing
// declined), with the return grid attached as the window has it, against inserting the same
// rows as one set-based statement in the same run, made from their titles as the import
// makes them. Every row is checked: stored, with its own title and amount.
//
// Needs the private database cluster, best filled with a host of real size
// (tools/kevra-grande.sh; bench/run.sh does both); build with -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench && tools/kevra-grande.sh /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_importacao_retorno
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// Five runs at 10,000 lines, three at 50,000; "mediana_ms" is the median import,
// "conjunto_ms" the median set-based insert, "vezes_conjunto" the median of the runs' ratios
// to it (target: 2 at 10,000 lines), "vezes_so_insercao" the
// ratio to the rows inserted without reading their titles and, at 50,000 lines,
// "vezes_5x10k" the median over five times the 10,000-line median (target: 1.2);
// "varreduras" the most sequential scans of the host's big tables one import made (on a
// host of real size, target 0: every question the import asks goes by an index) and
// "lidas_por_linha" the rows one import read from them a line, by scans and indexes alike.
// BM_ImportacaoPorNossoNumero imports the 10,000 lines without their title keys, so that each
// line's title is found by its bank number alone.

#include "core/db/connection.h"
#include "core/global_library.h"
#include "gui/retorno_telas.h"
#include "host/inicializacao.h"
#include "janelas_banco.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_memoria.h"
#include "support/importacao_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace kt;
using namespace kt::teste;
using Relogio = std::chrono::steady_clock;

int lote = 0;

// n open titles, copies of demo title 1001 under keys of their own, each with its bank
// number; the keys of each run apart from the last run's.
qint64 criaTitulos(int n)
{
    ++lote;
    const qint64 base = 6000000 + static_cast<qint64>(lote) * 100000;
    kt::bench::CriaTitulos(base, n, QStringLiteral("IMP"));
    return base;
}

struct Conjunto {
    double comTitulos = 0;   // the rows made from their titles, as the import makes them
    double soInsercao = 0;   // the rows made without reading anything
};

// The same return rows inserted by one set-based statement, rolled back, in two ways: made
// from their titles as the import makes them (each line's title found by its key, with its
// open value, its receipts and the account the host's return configuration settles it
// into: the host routines the import asks for every title), and made of the values
// alone, without reading anything.
Conjunto insercaoConjunto(double retorno, qint64 base, int n)
{
    Connection& c = Conexao();
    const QDateTime dia(QDate(2026, 12, 7), QTime(0, 0));
    QByteArray chaves("{");
    for (int i = 1; i <= n; ++i)
        chaves += (i > 1 ? "," : "") + QByteArray::number(base + i);
    chaves += '}';
    Conjunto t;
    auto inicio = Relogio::now();
    c.exec(QStringLiteral("BEGIN"));
    const Result feitas =
        c.exec(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                              " codigo_ocorrencia, descricao_ocorrencia, nosso_numero, numero_titulo, data_movimento, data_credito,"
                              " valor_pago, valor_despesa, valor_encargos, valor_titulo, sequencial_titulo_receber,"
                              " sequencial_conta_corrente, sequencial_conta_original, codigo_historico, codigo_tipo_baixa,"
                              " codigo_especie_movimento, valor_desconto, processado, rejeitado, excluido)"
                              " SELECT nextval('kevra_fin.sq_arquivo_retorno'), CAST(:R AS numeric), t.codigo_empresa, k.ordem + 1, 6,"
                              " 'Liquidação', t.numero_titulo_banco, t.numero_titulo, CAST(:D AS timestamp), CAST(:D AS timestamp),"
                              " 1500, 2.45, 0.30, v.aberto,"
                              " t.sequencial_titulo_receber, COALESCE(f.sequencial_conta_liquidacao, 1), 1, f.codigo_historico,"
                              " f.codigo_tipo_baixa, f.codigo_especie_movimento,"
                              " CASE WHEN EXISTS (SELECT 1 FROM kevra_fin.recebimento_titulo x"
                              "                    WHERE x.sequencial_titulo_receber = t.sequencial_titulo_receber) THEN 0"
                              "      ELSE greatest(v.aberto - 1500, 0) END,"
                              " 0, 0, 0"
                              "  FROM unnest(CAST(:K AS numeric[])) WITH ORDINALITY AS k(titulo, ordem)"
                              "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = k.titulo"
                              " CROSS JOIN LATERAL (SELECT pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber) AS aberto) v"
                              "  LEFT JOIN LATERAL (SELECT * FROM pkg_conta_corrente.ppl_conta_corrente_retorno(1, t.sequencial_titulo_receber, 0)"
                              "                      LIMIT 1) f ON true"),
               {{QStringLiteral("R"), retorno}, {QStringLiteral("D"), dia}, {QStringLiteral("K"), QString::fromLatin1(chaves)}});
    c.exec(QStringLiteral("ROLLBACK"));
    t.comTitulos = std::chrono::duration<double>(Relogio::now() - inicio).count();
    if (feitas.affectedRows() != n)
        throw std::runtime_error("inserção do conjunto sem os títulos das linhas");
    inicio = Relogio::now();
    c.exec(QStringLiteral("BEGIN"));
    c.exec(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                          " codigo_ocorrencia, descricao_ocorrencia, nosso_numero, numero_titulo, data_movimento, data_credito,"
                          " valor_pago, valor_despesa, valor_encargos, sequencial_titulo_receber, sequencial_conta_corrente,"
                          " processado, rejeitado, excluido)"
                          " SELECT nextval('kevra_fin.sq_arquivo_retorno'), CAST(:R AS numeric), 1, g + 1, 6, 'Liquidação',"
                          " lpad((CAST(:B AS bigint) + g)::text, 11, '0'), 'IMP-' || (CAST(:B AS bigint) + g),"
                          " CAST(:D AS timestamp), CAST(:D AS timestamp), 1500, 2.45, 0.30, CAST(:B AS bigint) + g, 1, 0, 0, 0"
                          "  FROM generate_series(1, CAST(:N AS int)) g"),
           {{QStringLiteral("R"), retorno}, {QStringLiteral("B"), base}, {QStringLiteral("N"), n}, {QStringLiteral("D"), dia}});
    c.exec(QStringLiteral("ROLLBACK"));
    t.soInsercao = std::chrono::duration<double>(Relogio::now() - inicio).count();
    return t;
}

// The rows of the return that hold their own line's title and amount.
int linhasCertas(double retorno, qint64 base)
{
    const Result r = Conexao().exec(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno"
                                                   " WHERE sequencial_retorno = CAST(:R AS numeric)"
                                                   "   AND sequencial_titulo_receber = CAST(:B AS bigint) + linha - 1"
                                                   "   AND valor_pago = 1500"),
                                    {{QStringLiteral("R"), retorno}, {QStringLiteral("B"), base}});
    return QByteArray(r.text(0, 0)).toInt();
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::map<int, double> medianas;   // import's median by size, in this run

void importa(benchmark::State& state, bool comChaves)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    const QDate hoje = QDate::currentDate();
    std::vector<double> importacoes, conjuntos, insercoes;
    std::vector<double> razoes;   // each import over the set-based insert of the same iteration
    std::vector<double> cpuCliente, cpuServidor;   // of each run, s
    qint64 varreduras = 0, lidas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 base = criaTitulos(n);
        const double retorno = 74900 + lote;
        CriaRetorno(retorno, 1, QDateTime(hoje, QTime(9, 0)));
        const QString caminho = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB%1.RET").arg(lote, 6, 10, QChar(u'0')),
                                                      kt::bench::RetornoDosTitulos(base, n, comChaves));
        auto lista = ListaRetornos(237, hoje, hoje);
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrNo;   // "Deseja processar o retorno?"
        RoteiroDialogo().respostas.push_back(caminho);
        double t = 0;
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            const bench::Leituras antes = bench::LeiturasGrandes();
            const auto inicio = Relogio::now();
            const bench::Cpu cpuAntes = bench::CpuGasta();
            Botao(det, "B_ImportarArquivo").Click();
            t = std::chrono::duration<double>(Relogio::now() - inicio).count();
            const bench::Cpu cpuDepois = bench::CpuGasta();
            cpuCliente.push_back(cpuDepois.cliente - cpuAntes.cliente);
            cpuServidor.push_back(cpuDepois.servidor - cpuAntes.servidor);
            const bench::Leituras depois = bench::LeiturasGrandes();
            varreduras = std::max(varreduras, depois.varreduras - antes.varreduras);
            lidas = std::max(lidas, depois.linhas - antes.linhas);
        });
        QString ditas;
        for (const auto& m : Roteiro().mostradas)
            ditas += m.texto + u'\n';
        lista.reset();
        LiberaJanelasDoModulo();
        state.SetIterationTime(t);
        importacoes.push_back(t);
        const int certas = linhasCertas(retorno, base);
        if (!ditas.contains(QStringLiteral("Linhas lidas: %1").arg(n)) || QuantasLinhas(retorno) != n || certas != n) {
            state.SkipWithError(QStringLiteral("importação errada: %1 de %2 linhas com o seu título; %3")
                                    .arg(certas).arg(n).arg(ditas).toStdString().c_str());
            return;
        }
        const Conjunto limite = insercaoConjunto(retorno, base, n);
        razoes.push_back(t / limite.comTitulos);
        conjuntos.push_back(limite.comTitulos);
        insercoes.push_back(limite.soInsercao);
        state.ResumeTiming();
    }
    const double importacao = mediana(importacoes), conjunto = mediana(conjuntos), insercao = mediana(insercoes);
    if (comChaves)
        medianas[n] = importacao;
    state.counters["mediana_ms"] = 1000 * importacao;
    state.counters["conjunto_ms"] = 1000 * conjunto;
    // The median of each iteration's ratio: a slow moment of the machine weighs on both
    // sides of its own iteration.
    state.counters["vezes_conjunto"] = mediana(razoes);
    // Against the rows inserted without reading their titles, as the limit was first measured.
    state.counters["vezes_so_insercao"] = importacao / insercao;
    state.counters["us_por_linha"] = 1e6 * importacao / n;
    // The CPU the program and its server session spent in the run: what is left of the
    // wall time is waiting (each for the other, or for the disk).
    state.counters["cpu_cliente_ms"] = 1000 * mediana(cpuCliente);
    state.counters["cpu_servidor_ms"] = 1000 * mediana(cpuServidor);
    state.counters["varreduras"] = static_cast<double>(varreduras);
    state.counters["lidas_por_linha"] = static_cast<double>(lidas) / n;
    if (comChaves && n == 50000 && medianas.count(10000))
        state.counters["vezes_5x10k"] = importacao / (5 * medianas[10000]);
}

void BM_ImportacaoRetorno(benchmark::State& state) { importa(state, true); }

// The same lines without title keys: every title found by its bank number.
void BM_ImportacaoPorNossoNumero(benchmark::State& state) { importa(state, false); }

// Five runs at 10,000 lines (the target's size), three at 50,000.
BENCHMARK(BM_ImportacaoRetorno)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportacaoRetorno)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportacaoPorNossoNumero)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return kt::bench::ExecutaComJanelas(argc, argv); }
