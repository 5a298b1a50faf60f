#include "core/data_hora.h"

#include <QHash>

#include <mutex>

namespace kt {

namespace {

// Enough for the distinct dates of a large file; past it the table starts over.
constexpr qsizetype kMaximoGuardadas = 1 << 16;

} // namespace

QDateTime DataHoraLocal(const QDate& data, const QTime& hora)
{
    if (!data.isValid() || !hora.isValid())
        return QDateTime(data, hora);
    // Shared by the threads under a lock: a thread-local table would keep the module
    // loaded past the host's dlclose.
    static std::mutex trava;
    static QHash<qint64, QDateTime> guardadas;
    const qint64 chave = data.toJulianDay() * 86400000 + hora.msecsSinceStartOfDay();
    const std::lock_guard<std::mutex> guarda(trava);
    auto it = guardadas.constFind(chave);
    if (it != guardadas.constEnd())
        return *it;
    if (guardadas.size() >= kMaximoGuardadas)
        guardadas.clear();
    return *guardadas.insert(chave, QDateTime(data, hora));
}

} // namespace kt

bool RelogiosDivergem(const QDateTime& servidor, const QDateTime& local)
{
    constexpr qint64 tresHoras = 3LL * 60 * 60 * 1000;
    const qint64 diferenca = QDateTime(local.date(), local.time()).msecsTo(QDateTime(servidor.date(), servidor.time()));
    return diferenca > tresHoras || diferenca < -tresHoras;
}
