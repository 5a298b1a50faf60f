#pragma once
// A grid over a dataset: the selected row follows the dataset's cursor and moving in
// the grid moves the cursor; read-only unless told otherwise; a double click runs
// OnDblClick inside the slot guard. The style sheets of the global data form are put
// on it with AplicaEstilo.

#include "forms/lado_janelas.h"

#include "core/estilo_grade.h"
#include "forms/dataset_model.h"

#include <QTableView>

#include <functional>
#include <vector>

namespace kt {

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    // Shows the dataset through a model of the grid's own, or through a shared model.
    void SetDataSet(DataSet* ds);
    void SetDataSource(DataSetModel* modelo);
    DataSetModel* DataSource() const { return modelo_; }
    DataSet* GetDataSet() const { return modelo_ ? modelo_->GetDataSet() : nullptr; }

    void SetReadOnly(bool somenteLeitura);
    std::function<void()> OnDblClick;
    // Enter on a row runs OnDblClick (a list's grid opens its row) instead of moving to
    // the next column.
    bool EnterAbre = false;
    // Enter on a grid without a row action presses the window's default button instead.
    bool EnterNoPadrao = false;
    // A click on a column title orders the fetched rows by that column, a second click
    // the other way round; off where the rows are ordered by their statement.
    bool OrdenaNaMemoria = true;
    // The order of a click on a column title (what the click runs).
    void OrdenaPelaColuna(int coluna);
    // Columns as wide as their title and the rows near the screen, measured when the rows
    // or titles change, once per turn of the event loop, and not at every layout of the
    // grid: the header's own sizing to contents measured a large return's columns again
    // at every move of the cursor and every change of the window's geometry. The clerk may
    // widen a column by hand until the rows change.
    void ColunasPeloConteudo();

protected:
    void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;

private:
    void segueCursor(int linha);
    void ligaAjuste();
    void agendaAjuste();

    DataSetModel* modelo_ = nullptr;
    DataSetModel* proprio_ = nullptr;
    bool sincronizando_ = false;
    QMetaObject::Connection cliqueTitulo_;
    bool somenteLeitura_ = true;
    bool ajustaColunas_ = false;
    bool ajusteAgendado_ = false;
    std::vector<QMetaObject::Connection> ajuste_;
};

// Fonts and colours of a grid style sheet on a grid: content, alternate rows (the
// second, fourth... row take the even-row colour), selection with and without focus,
// column header and the row indicator. Grids have no footer, group or preview rows;
// those elements are kept in the sheet for the views that have them.
void AplicaEstilo(QTableView& grade, const GridStyleSheet& folha);

} // namespace kt
