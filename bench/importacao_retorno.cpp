// Importing a Bradesco return of 1,000 and 10,000 settlement lines (50,000 with
// KT_BENCH_50K=1) through the real detail window offscreen ("Importar Arquivo", the file
// chosen in the dialog, the processing declined), with the return grid attached as the
// window has it, against inserting the same number of return rows as plain statements in
// one transaction in the same run.
//
// Needs the private database cluster; build with -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_importacao_retorno
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// "vezes_simples" is the import's time over the plain inserts'; "us_por_linha" shows
// whether the cost per line stays flat as the file grows.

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

#include <chrono>
#include <cstdio>
#include <cstdlib>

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
    ExecutaComoDono(QStringLiteral(
                        // The record built once per row (in FROM), not once per column as (f(...)).* would.
                        "INSERT INTO kevra_fin.titulo_receber SELECT r.*"
                        "  FROM kevra_fin.titulo_receber t, generate_series(1, %2) g,"
                        "       jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
                        "           || jsonb_build_object('sequencial_titulo_receber', %1 + g, 'numero_titulo', 'IMP-' || (%1 + g),"
                        "                                 'numero_titulo_banco', lpad((%1 + g)::text, 11, '0'))) r"
                        " WHERE t.sequencial_titulo_receber = 1001;"
                        "ANALYZE kevra_fin.titulo_receber;")
                        .arg(QString::number(base), QString::number(n)));
    return base;
}

// The Bradesco return of the demo account settling each title at 1.500,00.
QStringList arquivo(qint64 base, int n)
{
    std::vector<QByteArray> chaves, nossos;
    chaves.reserve(static_cast<size_t>(n));
    nossos.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        chaves.push_back(QByteArray::number(base + i).rightJustified(15, '0'));
        nossos.push_back(QByteArray::number(base + i).rightJustified(11, '0'));
    }
    QStringList linhas = ArquivoBradesco({});
    const QString trailer = linhas.takeLast();
    for (int i = 0; i < n; ++i) {
        const DetalheBradesco d{chaves[static_cast<size_t>(i)].constData(), nossos[static_cast<size_t>(i)].constData(), "06",
                                "0000000000245", "0000000000030", "0000000150000", "081226", ""};
        QStringList uma = ArquivoBradesco({d});
        QString detalhe = uma.at(1);
        detalhe.replace(394, 6, QStringLiteral("%1").arg(i + 2, 6, 10, QChar(u'0')));
        linhas << detalhe;
    }
    QString fim = trailer;
    fim.replace(394, 6, QStringLiteral("%1").arg(n + 2, 6, 10, QChar(u'0')));
    linhas << fim;
    return linhas;
}

// The same number of return rows, inserted one statement each in one transaction.
double insercoesSimples(double retorno, qint64 base, int n)
{
    Connection& c = Conexao();
    const QDateTime movimento(QDate(2026, 12, 7), QTime(0, 0));
    const auto inicio = Relogio::now();
    c.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= n; ++i) {
        c.exec(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                              " codigo_ocorrencia, descricao_ocorrencia, nosso_numero, numero_titulo, data_movimento, data_credito,"
                              " valor_pago, valor_despesa, valor_encargos, sequencial_titulo_receber, sequencial_conta_corrente,"
                              " processado, rejeitado, excluido)"
                              " VALUES (nextval('kevra_fin.sq_arquivo_retorno'), CAST(:R AS numeric), 1, CAST(:L AS numeric), 6,"
                              " 'Liquidação', CAST(:N AS varchar), CAST(:T AS varchar), CAST(:D AS timestamp),"
                              " CAST(:D AS timestamp), 1500, 2.45, 0.30, CAST(:S AS numeric), 1, 0, 0, 0)"),
               {{QStringLiteral("R"), retorno},
                {QStringLiteral("L"), i + 1},
                {QStringLiteral("N"), QString::number(base + i).rightJustified(11, u'0')},
                {QStringLiteral("T"), QStringLiteral("IMP-%1").arg(base + i)},
                {QStringLiteral("D"), movimento},
                {QStringLiteral("S"), static_cast<double>(base + i)}});
    }
    c.exec(QStringLiteral("ROLLBACK"));
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

void BM_ImportacaoRetorno(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    const QDate hoje = QDate::currentDate();
    double importacao = 0, simples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 base = criaTitulos(n);
        const double retorno = 74900 + lote;
        CriaRetorno(retorno, 1, QDateTime(hoje, QTime(9, 0)));
        const QString caminho = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB%1.RET").arg(lote, 6, 10, QChar(u'0')),
                                                      arquivo(base, n));
        auto lista = ListaRetornos(237, hoje, hoje);
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrNo;   // "Deseja processar o retorno?"
        RoteiroDialogo().respostas.push_back(caminho);
        double t = 0;
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            const auto inicio = Relogio::now();
            Botao(det, "B_ImportarArquivo").Click();
            t = std::chrono::duration<double>(Relogio::now() - inicio).count();
        });
        QString ditas;
        for (const auto& m : Roteiro().mostradas)
            ditas += m.texto + u'\n';
        lista.reset();
        LiberaJanelasDoModulo();
        state.SetIterationTime(t);
        importacao += t;
        if (!ditas.contains(QStringLiteral("Linhas lidas: %1").arg(n)) || QuantasLinhas(retorno) != n) {
            state.SkipWithError(("importação não concluída: " + ditas).toStdString().c_str());
            return;
        }
        simples += insercoesSimples(retorno, base, n);
        state.ResumeTiming();
    }
    kt::bench::FigurasDoRetorno(state, importacao, simples, n);
}

BENCHMARK(BM_ImportacaoRetorno)->Apply(kt::bench::TamanhosDeRetorno);

} // namespace

int main(int argc, char** argv) { return kt::bench::ExecutaComJanelas(argc, argv); }
