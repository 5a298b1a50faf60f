#pragma once
// TNumEdit: an edit box for a number with a fixed count of decimals, right-aligned by
// default. Focused it shows the plain fixed-point text, all selected on entry; without
// the focus it draws the value itself, with thousands separators when ShowSeparator is
// on. Typing keeps the text a number: digits, one decimal separator ("," and "." both
// type it), "-" flips the sign; the rest is refused with a beep. Leaving it with a value
// outside MinValue..MaxValue (when they are not both 0) keeps the focus.

#include "forms/lado_janelas.h"

#include <QLineEdit>

#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double valor);
    int Decimals() const { return decimals_; }
    void SetDecimals(int decimais);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a);
    bool ShowSeparator = true;
    double MinValue = 0;
    double MaxValue = 0;
    std::function<void(TNumEdit&)> OnOutOfRange;

    // The text the control draws when it does not have the focus.
    QString DisplayText() const;
    // Keys refused so far (each one beeped).
    int RefusedKeys() const { return recusadas_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString textoFixo(double valor) const;
    void recusa();
    bool foraDoIntervalo() const;

    int decimals_ = 2;
    int recusadas_ = 0;
};
