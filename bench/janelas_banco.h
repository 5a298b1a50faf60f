#pragma once
// What the benchmarks over the real return window share: a main that starts Qt offscreen
// and connects to the private database.

#include "core/db/connection.h"
#include "core/global_library.h"
#include "gui/retorno_telas.h"
#include "host/inicializacao.h"
#include "support/banco_teste.h"
#include "support/importacao_teste.h"
#include "support/mensagens_roteiro.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

namespace kt::bench {

// What the server has counted in this database so far of the host's big tables (titles,
// receipts, instructions: the ones tools/kevra-grande.sh fills): their sequential scans, and
// the rows read from them by those scans and by their indexes. The module's session hands its
// counts over first, so a difference of two readings around a piece of work is what that work
// read. On a host of real size the scans must be 0 and the rows read a few a line: a walk of a
// whole index (an ORDER BY ... LIMIT 1 that no index of the condition serves) is no scan, but
// it reads every row.
struct Leituras {
    qint64 varreduras = 0, linhas = 0;
};
inline Leituras LeiturasGrandes()
{
    Connection& c = Conexao();
    c.exec(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    const Result r = c.exec(QStringLiteral("SELECT coalesce(sum(seq_scan), 0), coalesce(sum(seq_tup_read + coalesce(idx_tup_fetch, 0)), 0)"
                                           "  FROM pg_stat_user_tables"
                                           " WHERE relid IN ('kevra_fin.titulo_receber'::regclass,"
                                           " 'kevra_fin.recebimento_titulo'::regclass, 'kevra_fin.instrucao_titulo'::regclass)"));
    return {QByteArray(r.text(0, 0)).toLongLong(), QByteArray(r.text(0, 1)).toLongLong()};
}

// CPU seconds so far of this program (all its threads) and of the module's server session
// (the backend process, read from /proc: the cluster runs on this machine). The two around a
// piece of work, set against its wall time, tell how much of it each side spent working
// and how much went in waiting for the other.
struct Cpu {
    double cliente = 0, servidor = 0;
};
inline Cpu CpuGasta()
{
    Cpu c;
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) == 0)
        c.cliente = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    QFile f(QStringLiteral("/proc/%1/stat").arg(Conexao().backendPid()));
    if (f.open(QIODevice::ReadOnly)) {
        // After the command's ")": state is field 3, utime and stime fields 14 and 15.
        const QByteArray linha = f.readAll();
        const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 12)
            c.servidor = static_cast<double>(campos[11].toLongLong() + campos[12].toLongLong()) /
                         static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return c;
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

// n open titles from base + 1 on, copies of demo title 1001 under keys of their own, each
// numbered `prefixo`-key and with its bank number (the key in 11 digits).
inline void CriaTitulos(qint64 base, int n, const QString& prefixo)
{
    kt::teste::ExecutaComoDono(
        QStringLiteral(
            // The record built once per row (in FROM), not once per column as (f(...)).* would.
            "INSERT INTO kevra_fin.titulo_receber SELECT r.*"
            "  FROM kevra_fin.titulo_receber t, generate_series(1, %2) g,"
            "       jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
            "           || jsonb_build_object('sequencial_titulo_receber', %1 + g, 'numero_titulo', '%3-' || (%1 + g),"
            "                                 'numero_titulo_banco', lpad((%1 + g)::text, 11, '0'))) r"
            " WHERE t.sequencial_titulo_receber = 1001;"
            "ANALYZE kevra_fin.titulo_receber;")
            .arg(QString::number(base), QString::number(n), prefixo));
}

// The Bradesco return of the demo account settling each of those titles at 1.500,00; without
// the title keys in the control field (zeros), each line is matched by its bank number alone.
inline QStringList RetornoDosTitulos(qint64 base, int n, bool comChaves = true)
{
    QStringList linhas = kt::teste::ArquivoBradesco({});
    const QString trailer = linhas.takeLast();
    for (int i = 0; i < n; ++i) {
        const QByteArray chave = QByteArray::number(comChaves ? base + i + 1 : 0).rightJustified(15, '0');
        const QByteArray nosso = QByteArray::number(base + i + 1).rightJustified(11, '0');
        const kt::teste::DetalheBradesco d{chave.constData(), nosso.constData(), "06", "0000000000245", "0000000000030",
                                           "0000000150000", "081226", ""};
        QString detalhe = kt::teste::ArquivoBradesco({d}).at(1);
        detalhe.replace(394, 6, QStringLiteral("%1").arg(i + 2, 6, 10, QChar(u'0')));
        linhas << detalhe;
    }
    QString fim = trailer;
    fim.replace(394, 6, QStringLiteral("%1").arg(n + 2, 6, 10, QChar(u'0')));
    linhas << fim;
    return linhas;
}

} // namespace kt::bench
