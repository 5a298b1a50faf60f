#include "forms/speed_button.h"

#include "core/guarda.h"

#include <QEvent>

namespace kt {

SpeedButton::SpeedButton(const QString& nome, const QString& caption, const QString& hint, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(nome);
    setText(caption);
    setToolTip(hint);
    setAutoRaise(true);
    // Flat buttons never take the focus (Tab goes from field to field); a menu item,
    // a shortcut or Enter (the window's default button) presses them.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setMinimumSize(65, 26);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    // A disabled button keeps the style's grey caption.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::ButtonText, QColor(0, 0, 0x80));
    setPalette(p);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void SpeedButton::Click()
{
    if (!isEnabled() || !OnClick)
        return;
    const auto acao = OnClick;   // a handler may replace OnClick while it runs
    ExecutaProtegido(acao);
}

void SpeedButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        emit enabledChanged(isEnabled());
}

} // namespace kt
