/*
 * Edits a number whose only store is the text itself: Value() parses it on each call, and
 * SetValue, SetDecimals and the focus entry write it back in fixed-point form. Typed keys are
 * filtered so that the decimals stay within their count, while leaving the field checks the range
 * and may bring the focus back. Without the focus the box paints DisplayText() and leaves the text
 * alone, so the separators drawn there do not enter it.
 */
#include "forms/num_edit.h"
#include "forms/temporizador.h"

#include "core/formato.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>

#include <cmath>

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

QString TNumEdit::textoFixo(double valor) const
{
    QString mascara = QStringLiteral("0");
    if (decimals_ > 0)
        mascara += u'.' + QString(decimals_, u'0');
    return kt::FormatFloat(mascara, valor);
}

QString TNumEdit::DisplayText() const
{
    if (!ShowSeparator)
        return textoFixo(Value());
    QString mascara = QStringLiteral("#,##0");
    if (decimals_ > 0)
        mascara += u'.' + QString(decimals_, u'0');
    return kt::FormatFloat(mascara, Value());
}

double TNumEdit::Value() const
{
    const QString t = text();
    // A text equal to the object's name counts as zero; otherwise a name such as Edit1 would read
    // as 1.
    if (!objectName().isEmpty() && t == objectName())
        return 0;
    const QChar sep = kt::Formato().separadorDecimal;
    // The leading zero lets an empty text or ",5" parse. Other characters are skipped: with a
    // decimal comma, "1.234,56" becomes "01234,56".
    QString numero = QStringLiteral("0");
    bool temSeparador = false;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            numero += c;
        } else if (c == sep && !temSeparador) {
            numero += c;
            temSeparador = true;
        }
    }
    if (numero.endsWith(sep))
        numero.chop(1);
    double v = 0;
    if (!kt::TryStrToFloat(numero, v))
        return 0;
    if (v != 0 && t.startsWith(u'-'))
        v = -v;
    return v;
}

void TNumEdit::SetValue(double valor)
{
    setText(textoFixo(valor));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int decimais)
{
    decimals_ = std::clamp(decimais, 0, 255);
    // Rewrites the text with the new count; going to fewer decimals can change the value too,
    // since no other copy is kept.
    SetValue(Value());
}

void TNumEdit::SetAlignment(Qt::Alignment a)
{
    setAlignment(a);
    if (hasFocus())
        selectAll();
}

void TNumEdit::recusa()
{
    ++recusadas_;
    QApplication::beep();
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString digitado = e->text();
    // Keys without a character (arrows, Home, End, Delete) edit as in any edit box.
    if (digitado.isEmpty() || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste) ||
        e->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar sep = kt::Formato().separadorDecimal;
    QChar c = digitado.at(0);
    if (c == u',' || c == u'.')
        c = sep;
    const bool retrocesso = e->key() == Qt::Key_Backspace;
    const bool digito = c >= u'0' && c <= u'9';
    if (!digito && !retrocesso && c != u'-' && c != sep) {
        recusa();
        return;
    }
    const QString t = text();
    const int pos = cursorPosition();
    const bool tudo = hasSelectedText() && selectedText() == t;
    // Before the minus sign nothing may go in: "-5" turned into "1-5" would read as 15.
    if (Value() < 0 && pos == 0 && !hasSelectedText() && c != u'-') {
        recusa();
        return;
    }
    if (c == sep && decimals_ == 0) {
        recusa();
        return;
    }
    if (c == u'-') {
        if (tudo) {
            insert(QStringLiteral("-"));
            return;
        }
        // Flips the sign with the cursor kept beside the same digit: "12" at position 1 becomes
        // "-12" at 2. Zero is left as it is.
        const double v = Value();
        if (v > 0) {
            setText(u'-' + t);
            setCursorPosition(pos + 1);
        } else if (v < 0) {
            setText(t.mid(1));
            setCursorPosition(std::max(0, pos - 1));
        }
        return;
    }
    const int separador = static_cast<int>(t.indexOf(sep));
    if (c == sep) {
        if (separador >= 0 && !tudo) {
            setCursorPosition(separador + 1);
            return;
        }
        // Cuts what would exceed the decimals: with two, a separator typed at position 2 of
        // "12345" first leaves "1234" and then gives "12,34".
        if (!hasSelectedText() && t.size() - pos > decimals_) {
            setText(t.left(pos + decimals_));
            setCursorPosition(pos);
        }
        insert(QString(sep));
        return;
    }
    // The decimals are full. Inside them the last digit drops out to make room: 9 typed right
    // after the separator of "1,23" gives "1,92". At the end a digit is refused, while Backspace
    // passes.
    if (separador >= 0 && !hasSelectedText() && pos > separador && t.size() - separador - 1 >= decimals_) {
        if (pos < t.size()) {
            if (digito) {
                setText(t.left(t.size() - 1));
                setCursorPosition(pos);
            }
        } else if (!retrocesso) {
            recusa();
            return;
        }
    }
    if (retrocesso) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    insert(QString(c));
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    setText(textoFixo(Value()));
    QLineEdit::focusInEvent(e);
    // Put off because the click that brings the focus sets the cursor after this event, which
    // would undo a selection made here.
    kt::ExecutaDepois(this, 0, [this] {
        if (hasFocus())
            selectAll();
    });
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    const bool tinhaFoco = hasFocus();
    QLineEdit::mousePressEvent(e);
    if (!tinhaFoco && e->button() == Qt::LeftButton)
        selectAll();
}

bool TNumEdit::foraDoIntervalo() const
{
    // Two zeros switch the check off; with only MaxValue set, MinValue still stands at 0 and
    // negative values are out of range.
    if (MinValue == 0 && MaxValue == 0)
        return false;
    const double v = Value();
    return v > MaxValue || v < MinValue;
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Switching to another window or opening a popup does not count as leaving the field, so
    // neither is held back.
    if (foraDoIntervalo() && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        if (OnOutOfRange)
            OnOutOfRange(*this);
        else
            recusa();
        selectAll();
        // The exit does not complete: the focus comes back.
        kt::ExecutaDepois(this, 0, [this] { setFocus(Qt::OtherFocusReason); });
    }
    update();
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r.adjust(2, 0, -1 - 2, 0);
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(Qt::gray));
    p.drawText(r, static_cast<int>(alignment()), DisplayText());
}
