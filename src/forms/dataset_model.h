#pragma once
// A dataset as a Qt table model: one column per visible field, captions from the
// fields' labels, the fields' display text, raw values for editing and export. An edit
// made through the model is posted at once. Rows whose change the database has not
// taken yet are shown in italics, so that they never look saved.

#include "forms/lado_janelas.h"

#include "core/dataset.h"

#include <QAbstractTableModel>

#include <functional>

namespace kt {

class DataSetModel : public QAbstractTableModel, public DataSetObserver {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* ds = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    void SetDataSet(DataSet* ds);
    DataSet* GetDataSet() const { return ds_; }

    bool ReadOnly = false;

    // A field shown as a check box: checked when it holds `checked`; a click writes
    // `checked` or `unchecked` and posts at once, also in a read-only grid (unless the
    // field itself is read-only).
    void SetCheckField(const QString& campo, const QVariant& checked, const QVariant& unchecked);
    // Extra looks of a row for a role (foreground, background, font...); an invalid
    // answer keeps the model's own.
    std::function<QVariant(int row, int role)> RowStyle;

    // The field shown in a column, and the column of a field (-1 when hidden).
    Field* FieldAt(int column) const;
    int ColumnOf(const QString& campo) const;
    // Recomputes the columns after a change of the fields' Visible or labels.
    void Refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void dataSetEvent(DataSet& ds, Event event, int row) override;

signals:
    // The dataset's cursor moved to this row (0-based; -1 without a row).
    void currentRowChanged(int row);

private:
    void recolunas();

    bool ehCheck(const Field& f) const;

    DataSet* ds_ = nullptr;
    std::vector<int> colunas_;   // field index of each column
    QString check_;              // the check-box field, upper case
    QVariant marcado_, desmarcado_;
};

} // namespace kt
