// Processing (settling) a return of 10,000 and 50,000 rows through the real detail window
// offscreen ("Processar Retorno"), against the same work done as one set-based statement
// per table in the same run: the stored rows and their titles read under their locks, and
// the writes a settled row makes. Every row is checked: its title written off by its own
// receipt.
//
// Needs the private database cluster, best filled with a host of real size
// (tools/kevra-grande.sh; bench/run.sh does both); build with -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench && tools/kevra-grande.sh /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_processamento_retorno
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// Five runs at 10,000 rows, three at 50,000; "mediana_ms" is the median processing,
// "conjunto_ms" the median of the set-based work (on a twin of the return made with it),
// "vezes_conjunto" the median of the runs' ratios to it (target: 2 at 10,000 rows) and
// "vezes_escritas" the ratio to the set-based writes alone; "us_por_linha"
// shows whether the cost per row stays flat as the return grows; "varreduras" the most
// sequential scans of the host's big tables one processing made (target 0 on a host of
// real size) and "lidas_por_linha" the rows it read from them a line, by scans and indexes.

#include "core/db/connection.h"
#include "core/global_library.h"
#include "gui/retorno_telas.h"
#include "host/inicializacao.h"
#include "retorno/bloco_liquidacao.h"
#include "janelas_banco.h"
#include "support/banco_teste.h"
#include "support/escritas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace kt;
using namespace kt::teste;
using Relogio = std::chrono::steady_clock;

const QDate kDia(2025, 3, 10);
constexpr double kConta = 75001, kBanco = 75001;

int lote = 0;

// Titles, a return of the account with its log row and one settling row per title
// (occurrence 06 of bank 75001, as a bank reader leaves it); keys apart from the tests'.
// The statistics of the tables are made again when `analisa` says so.
double criaRetorno(int n, const QString& arquivo, bool analisa)
{
    ++lote;
    const double retorno = 76000 + lote;
    const qint64 base = 5000000 + static_cast<qint64>(lote) * 100000;
    const QString r = QString::number(retorno, 'f', 0), b = QString::number(base), q = QString::number(n);
    ExecutaComoDono(QStringLiteral(
                        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local,"
                        " numero_titulo, codigo_cliente, codigo_banco, sequencial_conta_corrente, numero_titulo_banco, valor,"
                        " data_emissao, data_vencimento)"
                        " SELECT %2 + g, 1, 1, 'PROC-' || (%2 + g), 75001, 75001, 75001, lpad((%2 + g)::text, 11, '0'), 100,"
                        " TIMESTAMP '2025-01-02', TIMESTAMP '2025-03-01' FROM generate_series(1, %3) g;\n"
                        "INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                        " data, nome_arquivo, excluido) VALUES (%1, 1, 75001, 75001, TIMESTAMP '2025-03-10 09:00', '.', 0);\n"
                        "INSERT INTO kevra_fin.log_retorno (id_log_retorno, sequencial_retorno, data, arquivo, estrutura, registros,"
                        " importados, rejeitados, processado, excluido)"
                        " VALUES (%1, %1, clock_timestamp(), '%4', 'OK', %3, %3, 0, 0, 0);\n"
                        "INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                        " codigo_ocorrencia, descricao_ocorrencia, nosso_numero, numero_titulo, data_movimento, data_credito,"
                        " data_vencimento, valor_pago, valor_despesa, valor_encargos, valor_desconto, valor_acrescimo, valor_bruto,"
                        " valor_titulo, sequencial_titulo_receber, sequencial_conta_corrente, sequencial_conta_original,"
                        " carteira_banco, carteira_titulo, vencido, codigo_tipo_baixa, codigo_historico, conta_acrescimo1,"
                        " conta_desconto1, codigo_especie_movimento, atualiza_nosso_numero, executa_ret_instrucao,"
                        " executa_mov_bancario, processado, rejeitado, excluido, seleciona, conciliado)"
                        " SELECT %2 + g, %1, 1, g + 1, 6, 'Liquidação', lpad((%2 + g)::text, 11, '0'), 'PROC-' || (%2 + g),"
                        " TIMESTAMP '2025-03-07', TIMESTAMP '2025-03-10', TIMESTAMP '2025-03-01', 100, 0, 0, 0, 0, 100, 100,"
                        " %2 + g, 75001, 75001, 9, 9, 0, 7501, 75001, 0, 0, 'CRP', 0, 1, 1, 0, 0, 0, 0, 'S'"
                        " FROM generate_series(1, %3) g;\n")
                        .arg(r, b, q, arquivo)
                    + (analisa ? QStringLiteral("ANALYZE kevra_fin.titulo_receber; ANALYZE kevra_fin.arquivo_retorno;") : QString()));
    return retorno;
}

struct Conjunto {
    double leituras = 0;   // the rows and titles read, locked
    double escritas = 0;   // then the writes
    double total() const { return leituras + escritas; }
};

// What the processing does for the settled rows, one set-based statement per table: the
// return's rows read and locked as stored, their titles locked and read with what a
// payment is worked out from (the open value, whether it is settled or has receipts, its
// company and bordero), then the writes: the titles' return data, the rows' state, the
// returned instructions, the bank movements, the receipts (whose trigger writes each
// title off), the ledger and the log items; rolled back.
Conjunto conjunto(double retorno, int n)
{
    const QString r = QString::number(retorno, 'f', 0);
    const qint64 base = 5000000 + static_cast<qint64>(retorno - 76000) * 100000;
    const QString b = QString::number(base), q = QString::number(n);
    Connection& c = Conexao();
    // By name: QString::arg(a, b, c) would fill a statement's lowest placeholder with the
    // first value (the rows' update, with only %3, matched no row).
    const auto comando = [&](const QString& sql) {
        return QString(sql).replace(QStringLiteral("%1"), b).replace(QStringLiteral("%2"), q).replace(QStringLiteral("%3"), r);
    };
    Conjunto t;
    auto inicio = Relogio::now();
    c.exec(QStringLiteral("BEGIN"));
    const Result linhas = c.exec(comando(QStringLiteral(
        "SELECT id_arquivo_retorno, linha, sequencial_titulo_receber, sequencial_conta_corrente, sequencial_conta_original,"
        " codigo_ocorrencia, nosso_numero, data_movimento, data_credito, data_operacao, executa_mov_bancario,"
        " executa_ret_instrucao, excluido, valor_pago, valor_titulo, valor_bruto, valor_desconto, valor_acrescimo"
        " FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = %3 ORDER BY linha FOR UPDATE")));
    const Result titulos = c.exec(comando(QStringLiteral(
        "SELECT t.sequencial_titulo_receber, t.data_baixa, pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber),"
        " t.codigo_empresa, t.desconto, t.data_desconto, t.sequencial_bordero,"
        " EXISTS (SELECT 1 FROM kevra_fin.recebimento_titulo x WHERE x.sequencial_titulo_receber = t.sequencial_titulo_receber)"
        " FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber IN"
        " (SELECT sequencial_titulo_receber FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = %3)"
        " ORDER BY 1 FOR UPDATE OF t")));
    if (linhas.rows() != n || titulos.rows() != n)
        throw std::runtime_error("leitura do conjunto sem as linhas do retorno");
    t.leituras = std::chrono::duration<double>(Relogio::now() - inicio).count();
    inicio = Relogio::now();
    for (const QString& sql :
         {QStringLiteral("UPDATE kevra_fin.titulo_receber SET carteira_retorno_banco = 9, retornado_carteira_cobranca = NULL,"
                         " usuario_retorno_carteira = trim(session_user), data_retorno_carteira = clock_timestamp()::timestamp(0)"
                         " WHERE sequencial_titulo_receber BETWEEN %1 + 1 AND %1 + %2"),
          QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET situacao = 'O' WHERE sequencial_retorno = %3"),
          QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (data, usuario, sequencial_instrucao_receber,"
                         " codigo_instrucao_cobranca, sequencial_titulo_receber, sequencial_retorno, complemento, observacao)"
                         " SELECT date_trunc('day', clock_timestamp())::timestamp(0), 'x', nextval('kevra_fin.sq_instrucao_titulo'),"
                         " 7501, %1 + g, %3, '-', NULL FROM generate_series(1, %2) g"),
          QStringLiteral("INSERT INTO kevra_fin.movimento_bancario (sequencial_movimento_bancario, origem, codigo_historico, valor,"
                         " sequencial_conta_corrente, data, documento, codigo_especie_movimento, codigo_empresa)"
                         " SELECT %1 + g, 'R', 75001, 100, 75001, TIMESTAMP '2025-03-07', 'PROC-' || (%1 + g), 'CRP', 1"
                         " FROM generate_series(1, %2) g"),
          QStringLiteral("INSERT INTO kevra_fin.recebimento_titulo (sequencial_titulo_receber, sequencial_movimento_bancario,"
                         " codigo_tipo_baixa, data, valor_bruto, valor_liquido, acrescimo1, conta_acrescimo1, desconto1,"
                         " conta_desconto1, usuario, id_recebimento_titulo) SELECT %1 + g, %1 + g, 7501, TIMESTAMP '2025-03-07',"
                         " 100, 100, 0, NULL, 0, NULL, trim(session_user), nextval('kevra_fin.sq_receb_titulo')"
                         " FROM generate_series(1, %2) g"),
          // The ledger's rows, of numbers of their own: the run's rows are still in it.
          QStringLiteral("INSERT INTO kevra_fin.pagamento_lancado (codigo_banco, sequencial_conta_corrente, numero_pagamento,"
                         " codigo_ocorrencia, data_ocorrencia, valor, nosso_numero, sequencial_titulo_receber, sequencial_retorno,"
                         " id_arquivo_retorno, linha, sequencial_movimento_bancario, id_recebimento_titulo, sequencial_recebimento_fatura)"
                         " SELECT 75001, 75001, 'L' || (%1 + g), 6, TIMESTAMP '2025-03-07', 100, (%1 + g)::text, %1 + g, %3,"
                         " NULL, g, %1 + g, %1 + g, NULL FROM generate_series(1, %2) g"),
          QStringLiteral("INSERT INTO kevra_fin.log_retorno_item (id_log_retorno_item, id_log_retorno, sequencial_titulo_receber,"
                         " codigo_ocorrencia, descricao_ocorrencia, data_vencimento, data_liquidacao, valor_titulo, acrescimo,"
                         " desconto, valor_pago, liquidado, carteira_banco) SELECT nextval('kevra_fin.sq_log_retorno_item'), %3,"
                         " %1 + g, 6, 'Liquidação', TIMESTAMP '2025-03-01', TIMESTAMP '2025-03-07', 100, 0, 0, 100, 1, 9"
                         " FROM generate_series(1, %2) g")})
        c.exec(comando(sql));
    t.escritas = std::chrono::duration<double>(Relogio::now() - inicio).count();
    c.exec(QStringLiteral("ROLLBACK"));
    return t;
}

// The return's titles written off, each by one receipt of its own amount.
int titulosBaixados(double retorno)
{
    const Result r = Conexao().exec(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno a"
                                                   "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = a.sequencial_titulo_receber"
                                                   " WHERE a.sequencial_retorno = CAST(:R AS numeric) AND t.data_baixa IS NOT NULL"
                                                   "   AND (SELECT count(*) FROM kevra_fin.recebimento_titulo x"
                                                   "         WHERE x.sequencial_titulo_receber = t.sequencial_titulo_receber"
                                                   "           AND x.valor_bruto = 100) = 1"),
                                    {{QStringLiteral("R"), retorno}});
    return QByteArray(r.text(0, 0)).toInt();
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_ProcessamentoRetorno(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    std::vector<double> processamentos, conjuntos, escritas;
    std::vector<double> razoes;   // each run over the set-based work of the same iteration
    std::vector<double> cpuCliente, cpuServidor;   // of each run, s
    qint64 varreduras = 0, lidas = 0, juntas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString arquivo = pasta.filePath(QStringLiteral("CB%1.RET").arg(lote + 1));
        {
            QFile f(arquivo);
            f.open(QIODevice::WriteOnly);
            f.write("02RETORNO01COBRANCA\r\n");
        }
        // The processing's return and, made with it, a twin of its own for the set-based
        // work: both find their titles as fresh as the other's (run on the processing's
        // titles, the set-based writes found them moved and cached by it).
        const double retorno = criaRetorno(n, arquivo, false);
        const double gemeo = criaRetorno(n, arquivo, true);
        auto lista = ListaRetornos(kBanco, kDia, kDia);
        double t = 0;
        QString concluido;
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            Roteiro().limpa();
            const bench::Leituras antes = bench::LeiturasGrandes();
            const qint64 juntasAntes = RoteiroEscritas().juntas;
            const auto inicio = Relogio::now();
            const bench::Cpu cpuAntes = bench::CpuGasta();
            ExecutaProtegido([&] { det.B_ProcessarRetornoClick(); });
            t = std::chrono::duration<double>(Relogio::now() - inicio).count();
            const bench::Cpu cpuDepois = bench::CpuGasta();
            cpuCliente.push_back(cpuDepois.cliente - cpuAntes.cliente);
            cpuServidor.push_back(cpuDepois.servidor - cpuAntes.servidor);
            juntas = RoteiroEscritas().juntas - juntasAntes;
            const bench::Leituras depois = bench::LeiturasGrandes();
            varreduras = std::max(varreduras, depois.varreduras - antes.varreduras);
            lidas = std::max(lidas, depois.linhas - antes.linhas);
            for (const auto& m : Roteiro().mostradas)
                concluido += m.texto + u'\n';
        });
        lista.reset();
        LiberaJanelasDoModulo();
        state.SetIterationTime(t);
        processamentos.push_back(t);
        const int baixados = titulosBaixados(retorno);
        if (!concluido.contains(QStringLiteral("Foram processadas %1 linhas.").arg(n)) || baixados != n) {
            state.SkipWithError(QStringLiteral("processamento errado: %1 de %2 títulos baixados por um recebimento; %3")
                                    .arg(baixados).arg(n).arg(concluido).toStdString().c_str());
            return;
        }
        const Conjunto limite = conjunto(gemeo, n);
        conjuntos.push_back(limite.total());
        escritas.push_back(limite.escritas);
        razoes.push_back(t / limite.total());
        state.ResumeTiming();
    }
    const double processamento = mediana(processamentos), limite = mediana(conjuntos), soEscritas = mediana(escritas);
    state.counters["mediana_ms"] = 1000 * processamento;
    state.counters["conjunto_ms"] = 1000 * limite;
    // The median of each iteration's ratio: a slow moment of the machine weighs on both
    // sides of its own iteration.
    state.counters["vezes_conjunto"] = mediana(razoes);
    // Against the writes alone, as the limit was first measured.
    state.counters["vezes_escritas"] = processamento / soEscritas;
    state.counters["us_por_linha"] = 1e6 * processamento / n;
    // The CPU the program and its server session spent in the run: what is left of the
    // wall time is waiting (each for the other, or for the disk).
    state.counters["cpu_cliente_ms"] = 1000 * mediana(cpuCliente);
    state.counters["cpu_servidor_ms"] = 1000 * mediana(cpuServidor);
    state.counters["varreduras"] = static_cast<double>(varreduras);
    state.counters["lidas_por_linha"] = static_cast<double>(lidas) / n;
    // The share of the rows written together with others (the last run's).
    state.counters["em_conjunto"] = static_cast<double>(juntas) / n;
}

// Five runs at 10,000 rows (the target's size), three at 50,000.
BENCHMARK(BM_ProcessamentoRetorno)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProcessamentoRetorno)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return kt::bench::ExecutaComJanelas(argc, argv, [] {
        CarregaFixtureSql(QStringLiteral("retorno/processamento.sql"));
        Roteiro().respostaPadrao = mrYes;
        // KT_ESCRITAS_SOZINHAS=1: every row written alone, to compare in the same conditions.
        if (qEnvironmentVariableIntValue("KT_ESCRITAS_SOZINHAS") == 1)
            kt::teste::RoteiroEscritas().ligadas = false;
    });
}
