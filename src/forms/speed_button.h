#pragma once
// The flat tool bar button of the module's windows: glyph above the caption, bold navy
// caption, and one click handler (OnClick) that other components may wrap, keeping the
// one it had, as the list's data control does. A click runs inside the slot guard.

#include "forms/lado_janelas.h"

#include <QToolButton>

#include <functional>

namespace kt {

class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    SpeedButton(const QString& nome, const QString& caption, const QString& hint, QWidget* parent = nullptr);

    std::function<void()> OnClick;
    // The window's default button: Enter presses it when the focus is on no field to
    // type in (a radio button, a check box, a grid that leaves Enter to it) or on the
    // last field of the window.
    void SetPadrao(bool padrao) { setProperty("kt_padrao", padrao); }
    bool Padrao() const { return property("kt_padrao").toBool(); }
    // Runs OnClick when the button is enabled; what menu items and shortcuts call.
    void Click();

signals:
    void enabledChanged(bool enabled);

protected:
    void changeEvent(QEvent* e) override;
};

} // namespace kt
