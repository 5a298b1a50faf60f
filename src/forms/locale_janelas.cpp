/*
 * Spreads the module's locale from window to window through one event filter on the application. A
 * marked window carries a dynamic property; when another window is polished or shown over it, the
 * filter finds that mark among the owners and marks the new one with the same call.
 */
#include "forms/locale_janelas.h"

#include "core/formato.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kt {

namespace {

constexpr const char* kMarca = "kt_janela_do_modulo";

class LocaleDasJanelas : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Polish && e->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isWindow() && !w->property(kMarca).toBool() && w->parentWidget() && EhDoModulo(w->parentWidget()->window()))
            MarcaJanelaDoModulo(w);
        return false;
    }
};

QPointer<LocaleDasJanelas> filtro;

} // namespace

void MarcaJanelaDoModulo(QWidget* janela)
{
    janela->setProperty(kMarca, true);
    janela->setLocale(LocaleDoModulo());
}

bool EhDoModulo(const QWidget* janela)
{
    // Goes up by owner windows, not by single widgets, as the mark sits on windows; one marked
    // owner in the chain is enough.
    for (const QWidget* w = janela; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->property(kMarca).toBool())
            return true;
    return false;
}

void InstalaLocaleDasJanelas()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (filtro && filtro->parent() == app))
        return;
    RemoveLocaleDasJanelas();
    // A child of the application: it goes with it, whatever the host does.
    filtro = new LocaleDasJanelas(app);
    app->installEventFilter(filtro);
}

void RemoveLocaleDasJanelas() { delete filtro.data(); }

} // namespace kt
