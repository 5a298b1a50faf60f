#pragma once

#include "forms/lado_janelas.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace kt {

// Runs `acao` once after `ms` milliseconds, on a timer owned by `dono`: it goes with its
// owner. Qt's own single-shot timers with a functor belong to the event dispatcher until they
// fire, and one still pending when the host unloads the library would be destroyed, with the
// functor's code, after that code is gone.
template <typename Acao>
void ExecutaDepois(QObject* dono, int ms, Acao&& acao)
{
    auto* t = new QTimer(dono);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, dono, [t, a = std::forward<Acao>(acao)]() mutable {
        t->deleteLater();
        a();
    });
    t->start(ms);
}

} // namespace kt
