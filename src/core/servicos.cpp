/*
 * Holds the process-wide clock in a function-local static, built on first use, and gives the
 * default clock's time and its pause, which pumps Qt events between short sleeps.
 */
#include "core/servicos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kt {

namespace {
std::unique_ptr<Relogio>& relogioAtual()
{
    static std::unique_ptr<Relogio> r = std::make_unique<Relogio>();
    return r;
}
} // namespace

QDateTime Relogio::agora() const { return QDateTime::currentDateTime(); }

void Relogio::pausa(int milissegundos)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milissegundos) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, milissegundos - t.elapsed() + 1)));
    }
}

Relogio& Relogio::atual() { return *relogioAtual(); }

std::unique_ptr<Relogio> Relogio::instala(std::unique_ptr<Relogio> r)
{
    std::swap(relogioAtual(), r);
    // atual() dereferences the pointer unchecked, so an empty one is replaced by the default clock
    // here.
    if (!relogioAtual())
        relogioAtual() = std::make_unique<Relogio>();
    return r;
}

} // namespace kt
