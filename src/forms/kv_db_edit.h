#pragma once
// TkvDBEdit: a data-aware edit box over one field of a dataset. Typing puts the dataset
// in edit state and writes the field as the text changes; moving the dataset shows the
// new row's value. With Number on, only digits, one decimal separator ("," and "." type
// it), backspace and Enter pass. With Validate on, leaving it with a CPF or CNPJ whose
// check digits are wrong warns and brings the focus back; the value stays in the row.

#include "forms/lado_janelas.h"

#include "core/dataset.h"

#include <QLineEdit>

namespace kvDBEdit {

enum TTipo { Normal, Cpf, Cnpj };

class Tmirovant {
public:
    TTipo Types = Normal;
    bool Number = false;
    bool Validate = false;
    bool Required = false;   // kept for the designer; no effect

    // Copies Types and Number.
    void Assign(const Tmirovant& outro);

    // Blanks, digits, "-" and "." (and "/" for a CNPJ) are allowed; no digits at all is
    // valid; otherwise 11 (CPF) or 14 (CNPJ) digits whose last two are the modulo-11
    // check digits.
    static bool ValidaCPF(const QString& texto);
    static bool ValidaCNPJ(const QString& texto);
};

} // namespace kvDBEdit

class TkvDBEdit : public QLineEdit, public kt::DataSetObserver {
    Q_OBJECT
public:
    explicit TkvDBEdit(QWidget* parent = nullptr);
    ~TkvDBEdit() override;

    void SetDataField(kt::DataSet* ds, const QString& campo);
    kt::DataSet* DataSet() const { return ds_; }
    kt::Field* Field() const;

    kvDBEdit::Tmirovant MirovantOptions;

    void dataSetEvent(kt::DataSet& ds, Event event, int row) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void mostraCampo();
    void gravaCampo(const QString& texto);

    kt::DataSet* ds_ = nullptr;
    QString campo_;
    bool gravando_ = false;
};
