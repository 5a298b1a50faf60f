// Fetching the remittance rows (qryRemessaCNAB400) of remittances of 1,000, 10,000 and
// 50,000 instructions, against a plain SELECT of as many rows of one table in the same run.
//
// Needs the private database cluster; build with -DCMAKE_BUILD_TYPE=Release:
//   tools/kevra-db.sh start /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench ./build/bin/bench_linhas_remessa
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// "razao" is the rows' time over the plain SELECT's; "razao_copia" over a plain SELECT of a
// copy of the same rows (the same columns, types and values, kept in a table of the
// session): what the rows cost the client, that no statement goes below.

#include "core/db/query.h"
#include "core/global_library.h"
#include "host/inicializacao.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kTamanhos[] = {1000, 10000, 50000};

double remessaDe(int instrucoes) { return 980000 + instrucoes; }

// One remittance per size on the demo's Bradesco account: titles of the demo customers,
// half of them with an invoice, registrations and changes of due date alternating.
void criaRemessas()
{
    QString sql;
    int base = 3000000;
    for (int n : kTamanhos) {
        const QString r = QString::number(remessaDe(n), 'f', 0);
        const QString b = QString::number(base);
        sql += QStringLiteral(
                   "INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                   " data, numero_remessa) VALUES (%1, 1, 237, 1, TIMESTAMP '2026-12-10 08:30:00', %2);\n"
                   "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local,"
                   " numero_titulo, codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente,"
                   " numero_titulo_banco, data_emissao, data_vencimento, data_vencimento_original, valor, mora_diaria, multa,"
                   " desconto, situacao_aprovacao)"
                   " SELECT %3 + g, 1, 1, 'B' || g || '-01', 101 + g % 6, 'DM', 1, 237, 1, lpad(g::text, 11, '0'),"
                   " TIMESTAMP '2026-12-01', TIMESTAMP '2027-01-10' + (g % 30) * INTERVAL '1 day', TIMESTAMP '2027-01-10',"
                   " 100 + g % 900, 0.0333, 2, g % 3, 'A' FROM generate_series(1, %4) g;\n"
                   "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber,"
                   " sequencial_nota_saida) SELECT %3 + g, %3 + g, 7001 + g % 5 FROM generate_series(1, %4) g WHERE g % 2 = 0;\n"
                   "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                   " codigo_instrucao_cobranca, sequencial_remessa, data, complemento, situacao_aprovacao)"
                   " SELECT %3 + g, %3 + g, CASE WHEN g % 2 = 0 THEN 1 ELSE 6 END, %1, TIMESTAMP '2026-12-09 17:00:00',"
                   " CASE WHEN g % 2 = 1 THEN '20/01/2027' END, 'A' FROM generate_series(1, %4) g;\n")
                   .arg(r, QString::number(n), b, QString::number(n));
        base += 100000;
    }
    sql += QStringLiteral("ANALYZE;");
    kt::teste::ExecutaComoDono(sql);
}

using Relogio = std::chrono::steady_clock;

double abre(kt::Query& q)
{
    const auto inicio = Relogio::now();
    q.Close();
    q.Open();
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

void BM_LinhasRemessa(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kt::Query linhas(&Conexao());
    PreparaRemessaCNAB400(linhas, remessaDe(n), 237);
    kt::Query simples(&Conexao());
    simples.SetSQL(QStringLiteral("SELECT * FROM kevra_fin.instrucao_titulo WHERE sequencial_remessa = :r"));
    simples.ParamByName(QStringLiteral("r")).SetAsFloat(remessaDe(n));
    const QString tabela = QStringLiteral("linhas_copia_%1").arg(n);
    kt::Query copia(&Conexao());
    copia.SetSQL(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 AS ").arg(tabela) +
                 SqlRemessaCNAB400()
                     .replace(QStringLiteral(":SEQUENCIAL_REMESSA"), QString::number(remessaDe(n), 'f', 0))
                     .replace(QStringLiteral(":CODIGO_BANCO"), QStringLiteral("237")));
    copia.ExecSQL();
    kt::Query mesmas(&Conexao());
    mesmas.SetSQL(QStringLiteral("SELECT * FROM %1").arg(tabela));
    double totalLinhas = 0, totalSimples = 0, totalCopia = 0;
    for (auto _ : state) {
        const double t = abre(linhas);
        totalSimples += abre(simples);
        totalCopia += abre(mesmas);
        totalLinhas += t;
        state.SetIterationTime(t);
        if (linhas.RecordCount() != n || simples.RecordCount() != n || mesmas.RecordCount() != n ||
            mesmas.FieldCount() != linhas.FieldCount())
            state.SkipWithError("número de linhas inesperado");
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["simples_ms"] = 1000 * totalSimples / it;
    state.counters["razao"] = totalLinhas / totalSimples;
    state.counters["copia_ms"] = 1000 * totalCopia / it;
    state.counters["razao_copia"] = totalLinhas / totalCopia;
    state.counters["us_por_linha"] = 1e6 * totalLinhas / it / n;
}
BENCHMARK(BM_LinhasRemessa)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        kt::teste::ConectaTeste();
        criaRemessas();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizaBiblioteca();
    return 0;
}
