/*
 * Asks the user what to do with a row whose update failed. The constructor turns the row's new,
 * original and current values into texts, one Entrada per field, and picks the columns and actions
 * that fit. preenche rebuilds the table from those entries when the action or a filter changes;
 * typed corrections are kept in the entry, so they outlive each rebuild. Only accepting with
 * Correct writes them to the caller's row, and TrataErroReconciliacao returns the chosen action.
 */
#include "forms/reconcile.h"
#include "forms/locale_janelas.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "forms/servicos_janela.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using kt::ReconcileAction;
using kt::UpdateKind;

namespace {

const QString kInalterado = QStringLiteral("<Inalterado>");

} // namespace

QString TReconcileErrorForm::ActionText(ReconcileAction acao)
{
    switch (acao) {
    case ReconcileAction::Skip: return QStringLiteral("Pular");
    case ReconcileAction::Abort: return QStringLiteral("Abortar");
    case ReconcileAction::Merge: return QStringLiteral("Juntar");
    case ReconcileAction::Correct: return QStringLiteral("Corrigir");
    case ReconcileAction::Cancel: return QStringLiteral("Cancelar");
    case ReconcileAction::Refresh: return QStringLiteral("Atualizar");
    }
    return QString();
}

QString TReconcileErrorForm::KindText(UpdateKind tipo)
{
    switch (tipo) {
    case UpdateKind::Modify: return QStringLiteral("Alteração");
    case UpdateKind::Insert: return QStringLiteral("Inclusão");
    case UpdateKind::Delete: return QStringLiteral("Exclusão");
    }
    return QString();
}

// An absent optional means the row carries no such value and gives the unchanged mark; a null
// QVariant that is present still goes to DisplayTextOf. A formatting error becomes the cell's
// text, so one odd value doesn't keep the window from opening.
QString TReconcileErrorForm::textoDoValor(int campo, const std::optional<QVariant>& v) const
{
    if (!v)
        return kInalterado;
    const kt::Field& f = ds_.Fields(campo);
    if (f.DataType() == kt::FieldType::Blob)
        return QStringLiteral("(Binary)");
    try {
        return f.DisplayTextOf(*v);
    } catch (const Erro& e) {
        return e.mensagem();
    }
}

// ds and linha are kept by reference and must outlive the window.
TReconcileErrorForm::TReconcileErrorForm(kt::ClientDataSet& ds, kt::ReconcileRow& linha, const kt::ReconcileError& erro,
                                         QWidget* parent)
    : QDialog(parent), ds_(ds), linha_(linha)
{
    kt::MarcaJanelaDoModulo(this);
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(QStringLiteral("Erro na Atualização - %1").arg(ds.Name()));
    auto* layout = new QVBoxLayout(this);

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Tipo de Atualização:"), this), 0, 0);
    UpdateType = new QLabel(KindText(linha.kind), this);
    QFont negrito = UpdateType->font();
    negrito.setBold(true);
    UpdateType->setFont(negrito);
    topo->addWidget(UpdateType, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Mensagem de Erro:"), this), 1, 0, 1, 2);
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setReadOnly(true);
    ErrorMsg->setPlainText(erro.context.isEmpty() ? erro.message : erro.message + u'\n' + erro.context);
    ErrorMsg->setMaximumHeight(70);
    topo->addWidget(ErrorMsg, 2, 0, 1, 2);
    layout->addLayout(topo);

    auto* meio = new QHBoxLayout;
    UpdateData = new QTableWidget(this);
    UpdateData->verticalHeader()->hide();
    UpdateData->verticalHeader()->setDefaultSectionSize(UpdateData->fontMetrics().height() + 6);
    meio->addWidget(UpdateData, 1);
    ActionGroup = new QListWidget(this);
    ActionGroup->setMaximumWidth(120);
    meio->addWidget(ActionGroup);
    layout->addLayout(meio);

    ConflictsOnly = new QCheckBox(QStringLiteral("Mostrar somente campos conflitantes"), this);
    ChangedOnly = new QCheckBox(QStringLiteral("Mostrar todos campos alterados"), this);
    layout->addWidget(ConflictsOnly);
    layout->addWidget(ChangedOnly);

    auto* botoes = new QDialogButtonBox(this);
    OKBtn = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);

    // One entry per field.
    bool conflitos = false;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const size_t k = static_cast<size_t>(i);
        Entrada e{i,
                  textoDoValor(i, linha.newValues[k]),
                  textoDoValor(i, linha.oldValues[k]),
                  textoDoValor(i, linha.curValues[k]),
                  linha.newValues[k].has_value(),
                  linha.oldValues[k].has_value(),
                  linha.curValues[k].has_value(),
                  QString()};
        // A single field with a current value makes the row a conflict, which adds a column,
        // enables a filter and offers two more actions.
        conflitos = conflitos || e.temAtual;
        entradas_.push_back(e);
    }

    // The column positions depend on the kind of update. A modification with conflicts has name 0,
    // new 1, conflicting 2, original 3; a deletion with conflicts has name 0, original 1,
    // conflicting 2; an insertion has no original column. preenche skips a column whose index is
    // negative.
    QStringList colunas{QStringLiteral("Nome do Campo")};
    if (linha.kind == UpdateKind::Delete) {
        colunaAntigo_ = 1;
        colunas << QStringLiteral("Valor Original");
    } else {
        colunaNovo_ = 1;
        colunas << KindText(linha.kind) + QStringLiteral(" do Valor");
    }
    if (conflitos) {
        colunaAtual_ = static_cast<int>(colunas.size());
        colunas << QStringLiteral("Valor Conflitante");
    }
    if (linha.kind == UpdateKind::Modify) {
        colunaAntigo_ = static_cast<int>(colunas.size());
        colunas << QStringLiteral("Valor Original");
    }
    UpdateData->setColumnCount(static_cast<int>(colunas.size()));
    UpdateData->setHorizontalHeaderLabels(colunas);
    UpdateData->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < colunas.size(); ++c)
        UpdateData->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);

    // Refresh and Merge draw on the current values, so they are offered only when there are some.
    // Abort isn't listed: it is the result of leaving the window without OK.
    QList<ReconcileAction> acoes{ReconcileAction::Skip, ReconcileAction::Cancel, ReconcileAction::Correct};
    if (conflitos)
        acoes << ReconcileAction::Refresh << ReconcileAction::Merge;
    for (ReconcileAction a : acoes) {
        auto* item = new QListWidgetItem(ActionText(a), ActionGroup);
        item->setData(Qt::UserRole, static_cast<int>(a));
    }
    ActionGroup->setCurrentRow(0);

    ConflictsOnly->setEnabled(conflitos);
    ConflictsOnly->setChecked(conflitos);
    ChangedOnly->setEnabled(colunaNovo_ >= 0);

    // Connected after the starting choices are set, so those don't each refill the table; the call
    // to preenche below does it once.
    connect(ActionGroup, &QListWidget::currentRowChanged, this, [this] { preenche(); });
    connect(ConflictsOnly, &QCheckBox::toggled, this, [this] { preenche(); });
    connect(ChangedOnly, &QCheckBox::toggled, this, [this] { preenche(); });
    connect(UpdateData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling the table raises itemChanged too; preenchendo_ keeps that from counting as the
        // user's edit. visiveis_ turns a row into an entry: with {2, 5}, an edit in row 1 goes to
        // entradas_[5].
        if (preenchendo_ || item->column() != colunaNovo_ || item->row() >= static_cast<int>(visiveis_.size()))
            return;
        Entrada& e = entradas_[static_cast<size_t>(visiveis_[static_cast<size_t>(item->row())])];
        e.corrigido = item->text();
        e.editado = true;
    });
    preenche();
    resize(560, 380);
}

ReconcileAction TReconcileErrorForm::SelectedAction() const
{
    const QListWidgetItem* item = ActionGroup->currentItem();
    return item ? static_cast<ReconcileAction>(item->data(Qt::UserRole).toInt()) : ReconcileAction::Skip;
}

// Selecting another row raises currentRowChanged and so refills the table. An action that isn't
// offered leaves the selection as it was.
void TReconcileErrorForm::SelectAction(ReconcileAction acao)
{
    for (int i = 0; i < ActionGroup->count(); ++i)
        if (ActionGroup->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(acao))
            ActionGroup->setCurrentRow(i);
}

void TReconcileErrorForm::preenche()
{
    preenchendo_ = true;
    const ReconcileAction acao = SelectedAction();
    visiveis_.clear();
    for (size_t i = 0; i < entradas_.size(); ++i) {
        const Entrada& e = entradas_[i];
        // Both filters apply together when ticked, and a disabled box is ignored. A deletion has
        // no new-value column, so ChangedOnly plays no part in it.
        if (ConflictsOnly->isEnabled() && ConflictsOnly->isChecked() && !e.temAtual)
            continue;
        if (ChangedOnly->isEnabled() && ChangedOnly->isChecked() && !e.temNovo)
            continue;
        visiveis_.push_back(static_cast<int>(i));
    }
    UpdateData->clearContents();
    UpdateData->setRowCount(visiveis_.empty() ? 1 : static_cast<int>(visiveis_.size()));
    const auto celula = [&](int r, int c, const QString& t, bool editavel) {
        auto* item = new QTableWidgetItem(t);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editavel)
            f |= Qt::ItemIsEditable;
        item->setFlags(f);
        UpdateData->setItem(r, c, item);
    };
    if (visiveis_.empty())
        celula(0, 0, QStringLiteral("<Sem Registros>"), false);
    for (size_t r = 0; r < visiveis_.size(); ++r) {
        const Entrada& e = entradas_[static_cast<size_t>(visiveis_[r])];
        const int linha = static_cast<int>(r);
        celula(linha, 0, ds_.Fields(e.campo).Label(), false);
        if (colunaNovo_ >= 0) {
            // Skip and Merge show the new value, Cancel and Refresh the unchanged mark. Correct
            // shows what was typed, if anything; switching to another action and back restores
            // that text because it is still in the entry.
            QString t = e.novo;
            if (acao == ReconcileAction::Correct && e.editado)
                t = e.corrigido;
            else if (acao == ReconcileAction::Cancel || acao == ReconcileAction::Refresh)
                t = kInalterado;
            celula(linha, colunaNovo_, t, acao == ReconcileAction::Correct);
        }
        if (colunaAtual_ >= 0)
            celula(linha, colunaAtual_, e.temAtual ? e.atual : QString(), false);
        if (colunaAntigo_ >= 0) {
            // Merge and Refresh show the current value in the original's place: with original 10
            // and current 12 the cell reads 12, under the other actions 10. A field with no
            // current value keeps its original.
            const bool doBanco = (acao == ReconcileAction::Merge || acao == ReconcileAction::Refresh) && e.temAtual;
            celula(linha, colunaAntigo_, doBanco ? e.atual : e.antigo, false);
        }
    }
    preenchendo_ = false;
}

// Works through the cell: setText raises itemChanged, whose handler stores the correction. A field
// hidden by a filter has no cell, so it can't be corrected here and gives false.
bool TReconcileErrorForm::SetCorrection(const QString& campo, const QString& texto)
{
    if (SelectedAction() != ReconcileAction::Correct || colunaNovo_ < 0)
        return false;
    for (size_t r = 0; r < visiveis_.size(); ++r)
        if (ds_.Fields(entradas_[static_cast<size_t>(visiveis_[r])].campo).FieldName().compare(campo, Qt::CaseInsensitive) == 0) {
            QTableWidgetItem* item = UpdateData->item(static_cast<int>(r), colunaNovo_);
            if (!item || !(item->flags() & Qt::ItemIsEditable))
                return false;
            item->setText(texto);
            return true;
        }
    return false;
}

// Converts all edited texts first and writes afterwards, so a failed conversion leaves linha_
// untouched. It walks entradas_, not the visible rows: an edit counts even if a filter has since
// hidden it.
bool TReconcileErrorForm::ApplyCorrections()
{
    std::vector<std::pair<size_t, QVariant>> valores;
    for (const Entrada& e : entradas_) {
        if (!e.editado)
            continue;
        try {
            // An emptied cell means null and isn't passed to Converte.
            const QVariant v = e.corrigido.isEmpty() ? QVariant() : ds_.Fields(e.campo).Converte(e.corrigido);
            valores.emplace_back(static_cast<size_t>(e.campo), v);
        } catch (const Erro& erro) {
            kt::ExecutaProtegido([&] { throw Erro(erro.mensagem()); });
            return false;
        }
    }
    // Even a null is stored as a present value, which sets it apart from an absent, unchanged one.
    for (auto& [campo, v] : valores)
        linha_.newValues[campo] = v;
    return true;
}

void TReconcileErrorForm::accept()
{
    // A failed correction returns without closing, so the user can mend the text or choose another
    // action. With any other action the typed corrections are dropped.
    if (SelectedAction() == ReconcileAction::Correct && !ApplyCorrections())
        return;
    QDialog::accept();
}

// Leaving the window by any way but OK gives Abort. When the result is Correct, linha already
// holds the converted values; for the other results this window hasn't changed it.
ReconcileAction TrataErroReconciliacao(kt::ClientDataSet& ds, kt::ReconcileRow& linha, const kt::ReconcileError& erro)
{
    TReconcileErrorForm f(ds, linha, erro, QApplication::activeWindow());
    if (kt::ExibeModalmente(f) != QDialog::Accepted)
        return ReconcileAction::Abort;
    return f.SelectedAction();
}
