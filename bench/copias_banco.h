#pragma once
// What the benchmarks that run other benchmark programs share: each program runs on a
// fresh copy of a template database of the private cluster (KT_PGDIR), dropped afterwards,
// and its figures are read from the JSON google-benchmark writes.

#include "core/db/connection.h"
#include "support/banco_teste.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace kt::bench {

// A session on the cluster's postgres database, to copy and drop the templates.
inline std::unique_ptr<Connection> Administracao(const QString& cluster)
{
    auto c = std::make_unique<Connection>(QStringLiteral("copias_banco"));
    c->Database = cluster + QStringLiteral("/postgres");
    c->UserName = QStringLiteral("kevra");
    c->Password = teste::SenhaTeste();
    c->Open();
    return c;
}

inline bool ExisteBanco(Connection& c, const QString& banco)
{
    const Result r = c.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = CAST(:B AS name)"),
                            {{QStringLiteral("B"), banco}});
    return QByteArray(r.text(0, 0)) != "0";
}

// The session of the cluster of KT_PGDIR that copies both templates, the demo database and
// kevra_grande; raises, saying what to run, when either is missing.
inline std::unique_ptr<Connection> AdministracaoDosModelos()
{
    const QString cluster = qEnvironmentVariable("KT_PGDIR");
    if (cluster.isEmpty())
        throw std::runtime_error("KT_PGDIR não definido: inicie o banco com tools/kevra-db.sh start");
    auto adm = Administracao(cluster);
    if (!ExisteBanco(*adm, QStringLiteral("kevra_grande")))
        throw std::runtime_error("sem o modelo kevra_grande: tools/kevra-grande.sh DIR kevra_grande");
    return adm;
}

// The copy dropped. The program's sessions end a moment after the program does, and one of
// another role (the tables' owner) cannot be ended by FORCE: the server wants the dropping
// role to be a member of it. A session that has left pg_stat_activity can still hold the
// database a moment, so the plain drop (which itself waits 5 s for the others to leave) is
// tried again until it passes, 30 s at most.
inline void ApagaCopia(Connection& adm, const QString& banco)
{
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1").arg(banco);
    for (int vez = 0;; ++vez) {
        try {
            adm.exec(drop);
            return;
        } catch (const std::exception&) {
            if (vez >= 5)
                throw;
            QThread::msleep(1000);
        }
    }
}

// One benchmark program (beside this one) on a copy of the template of its own, dropped
// afterwards: the benchmarks of its JSON output. Raises when it fails.
inline QJsonArray ExecutaNaCopia(Connection& adm, const QString& programa, const QString& modelo, const QStringList& argumentos)
{
    const QString banco = QStringLiteral("kt_vg%1").arg(getpid());
    ApagaCopia(adm, banco);
    adm.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(banco, modelo));
    // The copy's pages written out before the runs, not by the kernel in the middle of one.
    ::sync();
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(QStringLiteral("saida.json"));
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KT_BANCO_TESTE"), banco);
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    std::printf("== %s on %s\n", qPrintable(programa), qPrintable(modelo));
    std::fflush(stdout);
    p.start(QCoreApplication::applicationDirPath() + u'/' + programa,
            QStringList{QStringLiteral("--benchmark_out=") + saida, QStringLiteral("--benchmark_out_format=json"),
                        QStringLiteral("--benchmark_counters_tabular=true")}
                + argumentos);
    const bool terminou = p.waitForFinished(-1);
    ApagaCopia(adm, banco);
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(qPrintable(programa + QStringLiteral(" falhou em ") + modelo));
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(programa + QStringLiteral(": sem saída")));
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("benchmarks")).toArray();
}

} // namespace kt::bench
