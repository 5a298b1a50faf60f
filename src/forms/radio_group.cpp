/*
 * Builds one radio button per item in an exclusive group and uses the item's position as the
 * button's id, so the group itself holds the choice and no separate index is stored.
 */
#include "forms/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& itens, QWidget* parent)
    : QGroupBox(caption, parent), grupo_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    for (int i = 0; i < itens.size(); ++i) {
        auto* b = new QRadioButton(itens[i], this);
        grupo_->addButton(b, i);
        layout->addWidget(b);
    }
}

// checkedId is -1 when no button is checked.
int TRadioGroup::ItemIndex() const { return grupo_->checkedId(); }

void TRadioGroup::SetItemIndex(int indice)
{
    if (indice >= 0 && indice < Count()) {
        grupo_->button(indice)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: it lets go for the moment.
    if (QAbstractButton* b = grupo_->checkedButton()) {
        grupo_->setExclusive(false);
        b->setChecked(false);
        grupo_->setExclusive(true);
    }
}

int TRadioGroup::Count() const { return static_cast<int>(grupo_->buttons().size()); }

// Null for an index outside the items, as no button has that id.
QRadioButton* TRadioGroup::Item(int indice) const { return qobject_cast<QRadioButton*>(grupo_->button(indice)); }
