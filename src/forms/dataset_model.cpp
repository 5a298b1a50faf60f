/*
 * Turns dataset rows and visible fields into table cells and writes cell edits back. Columns go
 * through colunas_, which maps a model column to a field index and is rebuilt inside a model
 * reset, because views hold on to column numbers. Changes come back through dataSetEvent, which
 * turns the dataset's reports into resets, dataChanged or currentRowChanged. The dataset is not
 * owned and may be null, in which case FieldAt answers null and the methods that start with it
 * stop there.
 */
#include "forms/dataset_model.h"

#include "core/guarda.h"

#include <QFont>

namespace kt {

DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent) { SetDataSet(ds); }

DataSetModel::~DataSetModel()
{
    if (ds_)
        ds_->RemoveObserver(this);
}

void DataSetModel::SetDataSet(DataSet* ds)
{
    beginResetModel();
    // The old dataset is left before the new one is joined, so setting the same dataset twice does
    // not register the model twice.
    if (ds_)
        ds_->RemoveObserver(this);
    ds_ = ds;
    if (ds_)
        ds_->AddObserver(this);
    recolunas();
    endResetModel();
}

void DataSetModel::recolunas()
{
    colunas_.clear();
    if (!ds_)
        return;
    // Hidden fields make the two numberings differ: with fields 0, 1 and 2 and field 1 hidden,
    // colunas_ is {0, 2}, so column 1 shows field 2.
    for (int i = 0; i < ds_->FieldCount(); ++i)
        if (ds_->Fields(i).Visible)
            colunas_.push_back(i);
}

void DataSetModel::Refresh()
{
    beginResetModel();
    recolunas();
    endResetModel();
}

Field* DataSetModel::FieldAt(int column) const
{
    if (!ds_ || column < 0 || column >= static_cast<int>(colunas_.size()))
        return nullptr;
    return &ds_->Fields(colunas_[static_cast<size_t>(column)]);
}

int DataSetModel::ColumnOf(const QString& campo) const
{
    if (!ds_)
        return -1;
    const int f = ds_->FieldIndex(campo);
    for (size_t c = 0; c < colunas_.size(); ++c)
        if (colunas_[c] == f)
            return static_cast<int>(c);
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !ds_ || !ds_->Active()) ? 0 : ds_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

void DataSetModel::SetCheckField(const QString& campo, const QVariant& checked, const QVariant& unchecked)
{
    check_ = campo.toUpper();
    marcado_ = checked;
    desmarcado_ = unchecked;
}

bool DataSetModel::ehCheck(const Field& f) const
{
    return !check_.isEmpty() && f.FieldName().compare(check_, Qt::CaseInsensitive) == 0;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    Field* f = FieldAt(index.column());
    if (!f || !ds_->Active() || index.row() >= ds_->RecordCount())
        return QVariant();
    // RowStyle can change only the looks; the text, the edit value and the check state are decided
    // below whatever it would answer.
    if (RowStyle && role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) {
        const QVariant proprio = RowStyle(index.row(), role);
        if (proprio.isValid())
            return proprio;
    }
    const auto pendente = [&] { return ds_->UpdateStatusAt(index.row()) != UpdateStatus::Unmodified; };
    if (ehCheck(*f)) {
        if (role == Qt::CheckStateRole)
            return SameValue(ds_->ValueAt(index.row(), f->Index()), marcado_) ? Qt::Checked : Qt::Unchecked;
        // An invalid text leaves the box alone in the cell; EditRole still goes on to the raw
        // value below.
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return f->DisplayTextOf(ds_->ValueAt(index.row(), f->Index()));
    case Qt::EditRole:
        return ds_->ValueAt(index.row(), f->Index());
    case Qt::TextAlignmentRole:
        return IsNumericType(f->DataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (pendente()) {
            QFont fonte;
            fonte.setItalic(true);
            return fonte;
        }
        return QVariant();
    case Qt::ToolTipRole:
        return pendente() ? QVariant(QStringLiteral("Alteração ainda não gravada no banco de dados")) : QVariant();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    Field* f = FieldAt(section);
    return f ? QVariant(f->Label()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Field* f = FieldAt(index.column());
    if (!f)
        return Qt::NoItemFlags;
    Qt::ItemFlags r = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ehCheck(*f)) {
        if (!f->ReadOnly)
            r |= Qt::ItemIsUserCheckable;
        return r;
    }
    if (!ReadOnly && !f->ReadOnly)
        r |= Qt::ItemIsEditable;
    return r;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* f = FieldAt(index.column());
    if (!f || f->ReadOnly)
        return false;
    QVariant novo = value;
    if (ehCheck(*f)) {
        if (role != Qt::CheckStateRole)
            return false;
        novo = value.toInt() == Qt::Checked ? marcado_ : desmarcado_;
    } else if (role != Qt::EditRole || ReadOnly) {
        return false;
    }
    bool feito = false;
    // The change and its Post stand or fall together: when either throws, Cancel drops the edit
    // and the exception goes on to ExecutaProtegido, so feito stays false and the view learns that
    // nothing was written.
    ExecutaProtegido([&] {
        try {
            ds_->SetValueAt(index.row(), f->Index(), novo);
            ds_->Post();
            feito = true;
        } catch (...) {
            ds_->Cancel();
            throw;
        }
    });
    return feito;
}

void DataSetModel::dataSetEvent(DataSet& ds, Event event, int row)
{
    switch (event) {
    case Event::Destroyed:
        // The pointer is dropped without RemoveObserver because the dataset is going away; if it
        // were kept, the model's destructor would call into a dead object.
        beginResetModel();
        ds_ = nullptr;
        colunas_.clear();
        endResetModel();
        return;
    case Event::Reset:
    case Event::RowInserted:
    case Event::RowRemoved:
        // The dataset has changed already; the views start over from it.
        beginResetModel();
        recolunas();
        endResetModel();
        // RecNo counts from 1, so record 3 is sent as row 2 and a RecNo of 0 as -1. It is sent
        // after the reset because a reset clears the view's current cell, which has to be set
        // again.
        emit currentRowChanged(ds.RecNo() - 1);
        return;
    case Event::RowChanged:
    case Event::FieldChanged:
        // The whole row is announced even when one field changed, because the italics and the tool
        // tip of its cells depend on the row's update status.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    case Event::Scrolled:
    case Event::StateChanged:
        emit currentRowChanged(ds.RecNo() - 1);
        return;
    }
}

} // namespace kt
