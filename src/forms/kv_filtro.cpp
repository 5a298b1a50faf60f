/*
 * Builds a filter panel and runs its search and clear actions. The window's fields go into campos_
 * on the left, while the two buttons sit in Panel on the right. Param lets OnParam turn the fields
 * into parameters and then reopens MainTable; Clear closes MainTable and resets the panel's direct
 * children.
 */
#include "forms/kv_filtro.h"

#include "core/erros.h"
#include "forms/speed_button.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

void kvFiltro::Tmirovant::SetHintButton(const QString& hint)
{
    hint_ = hint;
    // Needs both buttons to exist, so it can be called only once the panel's constructor has
    // created them.
    dono_->Button->setToolTip(hint);
    dono_->BtnClear->setToolTip(QStringLiteral("Limpar Filtro"));
}

TkvFiltro::TkvFiltro(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("kvFiltro"));
    setMinimumHeight(50);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    campos_ = new QHBoxLayout;
    layout->addLayout(campos_);
    layout->addStretch();

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFixedWidth(29);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* coluna = new QVBoxLayout(Panel);
    coluna->setContentsMargins(1, 1, 1, 1);
    coluna->setSpacing(0);
    coluna->addStretch();
    Button = new kt::SpeedButton(QStringLiteral("Button"), QString(), QString(), Panel);
    BtnClear = new kt::SpeedButton(QStringLiteral("BtnClear"), QString(), QStringLiteral("Limpar Filtro"), Panel);
    for (kt::SpeedButton* b : {Button, BtnClear}) {
        b->setMinimumSize(0, 0);
        b->setFixedSize(25, 22);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        coluna->addWidget(b);
    }
    Button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BtnClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    // Param is virtual and called at click time, so a subclass's override runs.
    Button->OnClick = [this] { Param(); };
    BtnClear->OnClick = [this] { Clear(); };
    layout->addWidget(Panel);
}

void TkvFiltro::AdicionaCampo(QWidget* campo)
{
    // Clear walks the direct children only, so a field inside another container placed here is not
    // emptied.
    campo->setParent(this);
    campos_->addWidget(campo);
}

void TkvFiltro::Param()
{
    kt::DataSet* tabela = MirovantOptions.MainTable;
    if (!tabela)
        throw Erro(QStringLiteral("Propriedade MainTable não Informada"));
    if (OnParam)
        OnParam(*this);
    // OnParam has run by now, so the reopened dataset runs with the new parameters.
    tabela->Close();
    tabela->Open();
    // The list is already open and empty when this is thrown; the exception only carries the
    // message.
    if (tabela->IsEmpty() && MirovantOptions.ShowMessage)
        throw Erro(MirovantOptions.MsgNotFound);
}

void TkvFiltro::Clear()
{
    if (kt::DataSet* tabela = MirovantOptions.MainTable)
        tabela->Close();
    // Widgets of other kinds, such as labels, fall through the tests and stay as they are.
    for (QObject* o : children()) {
        if (o == Panel)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(o)) {
            e->clear();
        } else if (auto* d = qobject_cast<QDateTimeEdit*>(o)) {
            // Empty is the minimum, which a date edit of the module shows as blank.
            d->setDateTime(d->minimumDateTime());
        } else if (auto* c = qobject_cast<QComboBox*>(o)) {
            // A combo box without items has no first item to select and is left alone.
            if (c->count() > 0)
                c->setCurrentIndex(0);
        }
    }
}
