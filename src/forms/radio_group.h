#pragma once
// TRadioGroup: a framed group of radio buttons with a caption, one of which is chosen
// (ItemIndex, -1 for none), as the windows show a choice such as the file layout.

#include "forms/lado_janelas.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& itens, QWidget* parent = nullptr);

    int ItemIndex() const;
    // An index outside the items chooses none.
    void SetItemIndex(int indice);
    int Count() const;
    QRadioButton* Item(int indice) const;

private:
    QButtonGroup* grupo_;
};
