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
#include <stdexcept>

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

// What a run over the return of those titles did: how many of the return's rows hold their
// own title (base + line - 1) at 1.500,00 (and were processed, with `processadas`), how many
// of the n titles are written off, and what the module said on the way, a message a line.
struct Conferencia {
    int certas = 0, baixados = 0;
    QString ditas;
};
inline Conferencia ConfereRetornoDosTitulos(double retorno, qint64 base, int n, bool processadas)
{
    const auto contagem = [](const Result& r) { return QByteArray(r.text(0, 0)).toInt(); };
    Conferencia c;
    c.certas = contagem(Conexao().exec(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno"
                                                      " WHERE sequencial_retorno = CAST(:R AS numeric)"
                                                      "   AND sequencial_titulo_receber = CAST(:B AS bigint) + linha - 1"
                                                      "   AND valor_pago = 1500")
                                           + (processadas ? QStringLiteral(" AND situacao = 'O'") : QString()),
                                       {{QStringLiteral("R"), retorno}, {QStringLiteral("B"), base}}));
    c.baixados = contagem(Conexao().exec(QStringLiteral("SELECT count(*) FROM kevra_fin.titulo_receber"
                                                        " WHERE sequencial_titulo_receber BETWEEN CAST(:B AS bigint) + 1"
                                                        "   AND CAST(:B AS bigint) + CAST(:N AS bigint) AND data_baixa IS NOT NULL"),
                                         {{QStringLiteral("B"), base}, {QStringLiteral("N"), n}}));
    for (const auto& m : kt::teste::Roteiro().mostradas)
        c.ditas += m.texto + u'\n';
    return c;
}

// The lines of a Bradesco return of the demo account settling titles base + 1 on at
// 1.500,00, one at a time: header, detail i (from 0), trailer; without the title keys in the
// control field (zeros), each line is matched by its bank number alone.
class LinhasDosTitulos {
public:
    LinhasDosTitulos(qint64 base, int n, bool comChaves = true) : base_(base), n_(n), comChaves_(comChaves)
    {
        const kt::teste::DetalheBradesco d{"000000000000000", "00000000000", "06", "0000000000245", "0000000000030",
                                           "0000000150000", "081226", ""};
        const QStringList modelo = kt::teste::ArquivoBradesco({d});
        cabecalho_ = modelo.at(0);
        detalhe_ = modelo.at(1);
        trailer_ = modelo.at(2);
    }
    const QString& Cabecalho() const { return cabecalho_; }
    // The control field's title key at 48 (15 digits), the bank number at 71 (11), the
    // line's number at 395.
    QString Detalhe(int i) const
    {
        QString linha = detalhe_;
        linha.replace(47, 15, QStringLiteral("%1").arg(comChaves_ ? base_ + i + 1 : 0, 15, 10, QChar(u'0')));
        linha.replace(70, 11, QStringLiteral("%1").arg(base_ + i + 1, 11, 10, QChar(u'0')));
        linha.replace(394, 6, QStringLiteral("%1").arg(i + 2, 6, 10, QChar(u'0')));
        return linha;
    }
    QString Trailer() const
    {
        QString fim = trailer_;
        fim.replace(394, 6, QStringLiteral("%1").arg(n_ + 2, 6, 10, QChar(u'0')));
        return fim;
    }

private:
    qint64 base_;
    int n_;
    bool comChaves_;
    QString cabecalho_, detalhe_, trailer_;
};

// The whole file as a list of lines.
inline QStringList RetornoDosTitulos(qint64 base, int n, bool comChaves = true)
{
    const LinhasDosTitulos l(base, n, comChaves);
    QStringList linhas{l.Cabecalho()};
    for (int i = 0; i < n; ++i)
        linhas << l.Detalhe(i);
    linhas << l.Trailer();
    return linhas;
}

// The same file written to `caminho` as it is made (a million lines are never held as a
// list); raises when it cannot be written.
inline QString EscreveRetornoDosTitulos(const QString& caminho, qint64 base, int n, bool comChaves = true)
{
    const LinhasDosTitulos l(base, n, comChaves);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(qPrintable(QStringLiteral("não foi possível criar ") + caminho));
    QByteArray bloco;
    const auto poe = [&](const QString& linha) {
        bloco += linha.toLatin1();
        bloco += "\r\n";
        if (bloco.size() >= (1 << 20)) {
            f.write(bloco);
            bloco.clear();
        }
    };
    poe(l.Cabecalho());
    for (int i = 0; i < n; ++i)
        poe(l.Detalhe(i));
    poe(l.Trailer());
    if (f.write(bloco) != bloco.size() || !f.flush())
        throw std::runtime_error(qPrintable(QStringLiteral("não foi possível gravar ") + caminho));
    return caminho;
}

} // namespace kt::bench
