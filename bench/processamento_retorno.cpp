// Processing (settling) a return of 1,000 and 10,000 rows (50,000 with KT_BENCH_50K=1)
// through the real detail window offscreen ("Processar Retorno"), against the writes a
// settled row makes, sent as plain statements in one transaction in the same run.
//
// Needs the private database cluster; build with -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON:
//   tools/kevra-db.sh start /tmp/kt77013-bench
//   KT_PGDIR=/tmp/kt77013-bench QT_QPA_PLATFORM=offscreen build-rel/bin/bench_processamento_retorno
//   tools/kevra-db.sh stop /tmp/kt77013-bench
// The program works in a copy of the template database of its own, dropped at exit.
// "vezes_simples" is the processing's time over the plain statements'; "us_por_linha"
// shows whether the cost per row stays flat as the return grows.

#include "core/db/connection.h"
#include "core/global_library.h"
#include "gui/retorno_telas.h"
#include "host/inicializacao.h"
#include "janelas_banco.h"
#include "support/banco_teste.h"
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

const QDate kDia(2025, 3, 10);
constexpr double kConta = 75001, kBanco = 75001;

int lote = 0;

// Titles, a return of the account with its log row and one settling row per title
// (occurrence 06 of bank 75001, as a bank reader leaves it); keys apart from the tests'.
double criaRetorno(int n, const QString& arquivo)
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
                        " FROM generate_series(1, %3) g;\n"
                        "ANALYZE kevra_fin.titulo_receber; ANALYZE kevra_fin.arquivo_retorno;")
                        .arg(r, b, q, arquivo));
    return retorno;
}

// The writes the processing makes for one settled row, the same statements with the same
// values, sent as plain statements: three title updates, the row's state, the returned
// instruction, the bank movement, the receipt (whose trigger writes the title off) and
// the log item.
double escritasSimples(int n)
{
    ++lote;
    const qint64 base = 5000000 + static_cast<qint64>(lote) * 100000;
    const double retorno = 76000 + lote;
    ExecutaComoDono(QStringLiteral(
                        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local,"
                        " numero_titulo, codigo_cliente, codigo_banco, sequencial_conta_corrente, valor, data_emissao,"
                        " data_vencimento) SELECT %1 + g, 1, 1, 'PROC-' || (%1 + g), 75001, 75001, 75001, 100,"
                        " TIMESTAMP '2025-01-02', TIMESTAMP '2025-03-01' FROM generate_series(1, %2) g;\n"
                        "INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                        " data, nome_arquivo, excluido) VALUES (%3, 1, 75001, 75001, TIMESTAMP '2025-03-10 09:00', '.', 0);\n"
                        "INSERT INTO kevra_fin.log_retorno (id_log_retorno, sequencial_retorno, registros, processado, excluido)"
                        " VALUES (%3, %3, %2, 0, 0);\n"
                        "INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                        " sequencial_titulo_receber) SELECT %1 + g, %3, 1, g + 1, %1 + g FROM generate_series(1, %2) g;\n"
                        "ANALYZE kevra_fin.titulo_receber; ANALYZE kevra_fin.arquivo_retorno;")
                        .arg(QString::number(base), QString::number(n), QString::number(retorno, 'f', 0)));
    Connection& c = Conexao();
    const QDateTime movimento(QDate(2025, 3, 7), QTime(0, 0));
    const QDateTime vencimento(QDate(2025, 3, 1), QTime(0, 0));
    const auto inicio = Relogio::now();
    // BEGIN as a statement of its own: the statements go as they are, without the
    // connection's savepoints.
    c.exec(QStringLiteral("BEGIN"));
    auto proximo = [&](const char* sequencia) {
        return QString::fromLatin1(
            c.exec(QStringLiteral("SELECT nextval(CAST(:S AS regclass))"), {{QStringLiteral("S"), QString::fromLatin1(sequencia)}})
                .text(0, 0));
    };
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(base + i);
        c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET nosso_numero_bcocorrespondente = CAST(:N AS varchar),"
                              " carteira_retorno_banco = CAST(:C AS numeric) WHERE sequencial_titulo_receber = CAST(:T AS numeric)"
                              " AND nosso_numero_bcocorrespondente IS NULL AND data_baixa IS NULL"
                              " AND (nosso_numero_bcocorrespondente <> CAST(:N AS varchar) OR carteira_retorno_banco <> CAST(:C AS numeric))"),
               {{QStringLiteral("N"), QVariant()}, {QStringLiteral("C"), 9}, {QStringLiteral("T"), t}});
        c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET identificador_titulo_banco = CAST(:I AS numeric)::text"
                              " WHERE sequencial_titulo_receber = CAST(:T AS numeric) AND identificador_titulo_banco IS NULL"
                              " AND CAST(:I AS numeric) IS NOT NULL"),
               {{QStringLiteral("I"), QVariant()}, {QStringLiteral("T"), t}});
        c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET retornado_carteira_cobranca = CAST(:R AS numeric),"
                              " usuario_retorno_carteira = trim(session_user), data_retorno_carteira = clock_timestamp()::timestamp(0)"
                              " WHERE sequencial_titulo_receber = CAST(:T AS numeric)"),
               {{QStringLiteral("R"), QVariant()}, {QStringLiteral("T"), t}});
        c.exec(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET situacao = CAST(:S AS varchar)"
                              " WHERE sequencial_titulo_receber = CAST(:T AS numeric) AND sequencial_retorno = CAST(:R AS numeric)"),
               {{QStringLiteral("S"), QStringLiteral("O")}, {QStringLiteral("T"), t}, {QStringLiteral("R"), retorno}});
        const QString instrucao = proximo("kevra_fin.sq_instrucao_titulo");
        c.exec(QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (data, usuario, sequencial_instrucao_receber,"
                              " codigo_instrucao_cobranca, sequencial_titulo_receber, sequencial_retorno, complemento, observacao)"
                              " VALUES (date_trunc('day', clock_timestamp())::timestamp(0),"
                              " (SELECT oid::text FROM pg_roles WHERE rolname = session_user), CAST(:I AS numeric), 7501,"
                              " CAST(:T AS numeric), CAST(:R AS numeric), '-', NULL)"),
               {{QStringLiteral("I"), instrucao}, {QStringLiteral("T"), t}, {QStringLiteral("R"), retorno}});
        const QString mov = proximo("kevra_fin.sq_movimento_bancario");
        c.exec(QStringLiteral("INSERT INTO kevra_fin.movimento_bancario (sequencial_movimento_bancario, origem, codigo_historico, valor,"
                              " sequencial_conta_corrente, data, documento, codigo_especie_movimento, codigo_empresa)"
                              " VALUES (CAST(:M AS numeric), 'R', 75001, 100, 75001, CAST(:D AS timestamp), CAST(:N AS varchar),"
                              " 'CRP', 1)"),
               {{QStringLiteral("M"), mov}, {QStringLiteral("D"), movimento}, {QStringLiteral("N"), QStringLiteral("PROC-%1").arg(base + i)}});
        const QString rec = proximo("kevra_fin.sq_receb_titulo");
        c.exec(QStringLiteral("INSERT INTO kevra_fin.recebimento_titulo (sequencial_titulo_receber, sequencial_movimento_bancario,"
                              " codigo_tipo_baixa, data, valor_bruto, valor_liquido, acrescimo1, conta_acrescimo1, desconto1,"
                              " conta_desconto1, usuario, id_recebimento_titulo) VALUES (CAST(:T AS numeric), CAST(:M AS numeric),"
                              " 7501, CAST(:D AS timestamp), 100, 100, 0, NULL, 0, NULL, trim(session_user), CAST(:I AS numeric))"),
               {{QStringLiteral("T"), t}, {QStringLiteral("M"), mov}, {QStringLiteral("D"), movimento}, {QStringLiteral("I"), rec}});
        const QString item = proximo("kevra_fin.sq_log_retorno_item");
        c.exec(QStringLiteral("INSERT INTO kevra_fin.log_retorno_item (id_log_retorno_item, id_log_retorno, sequencial_titulo_receber,"
                              " codigo_ocorrencia, descricao_ocorrencia, data_vencimento, data_liquidacao, valor_titulo, acrescimo,"
                              " desconto, valor_pago, liquidado, carteira_banco) VALUES (CAST(:I AS numeric), CAST(:R AS numeric),"
                              " CAST(:T AS numeric), 6, 'Liquidação', CAST(:V AS timestamp), CAST(:D AS timestamp), 100, 0, 0, 100, 1, 9)"),
               {{QStringLiteral("I"), item}, {QStringLiteral("R"), retorno}, {QStringLiteral("T"), t},
                {QStringLiteral("V"), vencimento}, {QStringLiteral("D"), movimento}});
    }
    c.exec(QStringLiteral("COMMIT"));
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

void BM_ProcessamentoRetorno(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir pasta;
    double processamento = 0, simples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString arquivo = pasta.filePath(QStringLiteral("CB%1.RET").arg(lote + 1));
        {
            QFile f(arquivo);
            f.open(QIODevice::WriteOnly);
            f.write("02RETORNO01COBRANCA\r\n");
        }
        const double retorno = criaRetorno(n, arquivo);
        auto lista = ListaRetornos(kBanco, kDia, kDia);
        double t = 0;
        QString concluido;
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            Roteiro().limpa();
            const auto inicio = Relogio::now();
            ExecutaProtegido([&] { det.B_ProcessarRetornoClick(); });
            t = std::chrono::duration<double>(Relogio::now() - inicio).count();
            for (const auto& m : Roteiro().mostradas)
                concluido += m.texto + u'\n';
        });
        lista.reset();
        LiberaJanelasDoModulo();
        state.SetIterationTime(t);
        processamento += t;
        if (!concluido.contains(QStringLiteral("Foram processadas %1 linhas.").arg(n))) {
            state.SkipWithError(("processamento não concluído: " + concluido).toStdString().c_str());
            return;
        }
        simples += escritasSimples(n);
        state.ResumeTiming();
    }
    kt::bench::FigurasDoRetorno(state, processamento, simples, n);
}

BENCHMARK(BM_ProcessamentoRetorno)->Apply(kt::bench::TamanhosDeRetorno);

} // namespace

int main(int argc, char** argv)
{
    return kt::bench::ExecutaComJanelas(argc, argv, [] {
        CarregaFixtureSql(QStringLiteral("retorno/processamento.sql"));
        Roteiro().respostaPadrao = mrYes;
    });
}
