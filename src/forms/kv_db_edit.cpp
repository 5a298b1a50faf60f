/*
 * Binds a line edit to a dataset field and checks CPF and CNPJ numbers. Typing reaches the field
 * through textEdited and gravaCampo; dataset events come back through dataSetEvent and
 * mostraCampo, with gravando_ breaking the loop between the two. Validation happens only on focus
 * out: the text is reduced to its digits, their number is checked, and the last two are compared
 * with computed modulo-11 digits.
 */
#include "forms/kv_db_edit.h"
#include "forms/temporizador.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/guarda.h"
#include "core/mensagens.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace kvDBEdit {

namespace {

// The digits of the text, or nullopt when it holds a character the document may not.
std::optional<QString> digitos(const QString& texto, bool barra)
{
    QString d;
    for (QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            d += c;
        else if (c != u' ' && c != u'-' && c != u'.' && !(barra && c == u'/'))
            return std::nullopt;
    }
    return d;
}

// Modulo-11 check digit over the digits with the weights given.
int digitoVerificador(const QString& d, const std::vector<int>& pesos)
{
    // For 123456789 with weights 10 down to 2 the sum is 210, remainder 1, so the digit is 0. With
    // that 0 appended and weights 11 down to 2 the sum is 255, remainder 2, so the digit is 11 - 2
    // = 9, which makes 123456789-09 valid.
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i)
        soma += (d[static_cast<qsizetype>(i)].unicode() - u'0') * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool confere(const QString& d, const std::vector<int>& pesos1, const std::vector<int>& pesos2)
{
    const int n = static_cast<int>(d.size());
    // The second list of weights is one longer than the first, because its sum includes the first
    // check digit.
    return digitoVerificador(d, pesos1) == d[n - 2].unicode() - u'0' && digitoVerificador(d, pesos2) == d[n - 1].unicode() - u'0';
}

} // namespace

void Tmirovant::Assign(const Tmirovant& outro)
{
    Types = outro.Types;
    Number = outro.Number;
}

namespace {

bool validaDocumento(const QString& texto, bool barra, qsizetype digitosEsperados, const std::vector<int>& pesos1,
                     const std::vector<int>& pesos2)
{
    const auto d = digitos(texto, barra);
    if (!d)
        return false;
    if (d->isEmpty())
        return true;   // an empty field passes
    // The length is tested first because confere indexes the digits by position and would read
    // past a shorter text.
    return d->size() == digitosEsperados && confere(*d, pesos1, pesos2);
}

} // namespace

bool Tmirovant::ValidaCPF(const QString& texto)
{
    return validaDocumento(texto, false, 11, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool Tmirovant::ValidaCNPJ(const QString& texto)
{
    return validaDocumento(texto, true, 14, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

} // namespace kvDBEdit

TkvDBEdit::TkvDBEdit(QWidget* parent) : QLineEdit(parent)
{
    // textEdited is not emitted by setText, so showing a row's value never writes it back to the
    // field.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { gravaCampo(t); });
}

TkvDBEdit::~TkvDBEdit()
{
    if (ds_)
        ds_->RemoveObserver(this);
}

void TkvDBEdit::SetDataField(kt::DataSet* ds, const QString& campo)
{
    // The old dataset is left before the new one is taken, so the edit observes one dataset at a
    // time; a null dataset just unbinds and blanks it.
    if (ds_)
        ds_->RemoveObserver(this);
    ds_ = ds;
    campo_ = campo;
    if (ds_)
        ds_->AddObserver(this);
    mostraCampo();
}

kt::Field* TkvDBEdit::Field() const { return (ds_ && !campo_.isEmpty()) ? ds_->FindField(campo_) : nullptr; }

void TkvDBEdit::mostraCampo()
{
    // Writing the field can raise dataset events; without this test they would replace the text
    // under the user's cursor while it is being typed.
    if (gravando_)
        return;
    kt::Field* f = (ds_ && ds_->Active()) ? Field() : nullptr;
    const QString t = f ? f->AsString() : QString();
    // setText moves the cursor to the end, so an unchanged text is not set again.
    if (t != text())
        setText(t);
}

void TkvDBEdit::gravaCampo(const QString& texto)
{
    kt::Field* f = Field();
    // A field is found only when ds_ is set, so testing f first makes the use of ds_ valid.
    if (!f || !ds_->Active())
        return;
    gravando_ = true;
    kt::ExecutaProtegido([&] {
        if (ds_->State() == kt::DataSetState::Browse)
            ds_->Edit();
        try {
            // An emptied box stores a null value, not an empty string.
            f->SetValue(texto.isEmpty() ? QVariant() : QVariant(texto));
        } catch (const ErroConversao&) {
            // Half-typed numbers and dates reach the field once they convert.
        }
    });
    gravando_ = false;
}

void TkvDBEdit::dataSetEvent(kt::DataSet&, Event event, int)
{
    if (event == Event::Destroyed) {
        // The pointer is dropped so that neither the destructor nor SetDataField calls a dataset
        // that no longer exists.
        ds_ = nullptr;
        return;
    }
    mostraCampo();
}

void TkvDBEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Keys that carry no text, such as the arrows, skip the filter and keep their normal effect.
    if (MirovantOptions.Number && !t.isEmpty() && e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Return &&
        e->key() != Qt::Key_Enter && !e->matches(QKeySequence::Copy) && !e->matches(QKeySequence::Paste) &&
        !e->matches(QKeySequence::Cut)) {
        const QChar c = t.at(0);
        const QChar sep = kt::Formato().separadorDecimal;
        if (c >= u'0' && c <= u'9') {
            QLineEdit::keyPressEvent(e);
        } else if ((c == u',' || c == u'.') && !text().contains(sep)) {
            insert(QString(sep));
            gravaCampo(text());
        }
        return;   // anything else is dropped without a sound
    }
    QLineEdit::keyPressEvent(e);
}

void TkvDBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Switching windows or opening a popup is not leaving the field, so neither triggers the
    // warning.
    if (!MirovantOptions.Validate || e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    QString aviso;
    if (MirovantOptions.Types == kvDBEdit::Cnpj && !kvDBEdit::Tmirovant::ValidaCNPJ(text()))
        aviso = QStringLiteral("O CNPJ Informado é Inválido !");
    else if (MirovantOptions.Types == kvDBEdit::Cpf && !kvDBEdit::Tmirovant::ValidaCPF(text()))
        aviso = QStringLiteral("O CPF Informado é Inválido !");
    if (aviso.isEmpty())
        return;
    kt::ExecutaProtegido([&] { kt::Aviso(aviso); });
    selectAll();
    // The focus is asked for after this event has finished, as the move to the other widget is
    // still under way here.
    kt::ExecutaDepois(this, 0, [this] { setFocus(Qt::OtherFocusReason); });
}
