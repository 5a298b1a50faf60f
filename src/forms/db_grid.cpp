/*
 * Keeps a table view and a dataset's cursor on the same row, and adds sorting by title, column
 * fitting and styling. A move in the dataset arrives as currentRowChanged and goes through
 * segueCursor; a move in the view arrives in currentChanged and goes to SetRecNo. Both share
 * sincronizando_, so that the echo of one move does not start another. SetDataSource binds the
 * model, the title clicks and the fitting, and has to run again after the horizontal header is
 * replaced, since the clicks are connected to the header found at that time.
 */
#include "forms/db_grid.h"

#include "core/guarda.h"

#include <QHeaderView>
#include <QTimer>

namespace kt {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Columns sized to their contents measure the rows on the screen and the hundred
    // nearest them, not a thousand rows at every layout of a grid of a large return.
    horizontalHeader()->setResizeContentsPrecision(100);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (OnDblClick)
            ExecutaProtegido(OnDblClick);
    });
}

void DBGrid::SetDataSet(DataSet* ds)
{
    if (!proprio_)
        proprio_ = new DataSetModel(nullptr, this);
    proprio_->SetDataSet(ds);
    SetDataSource(proprio_);
}

void DBGrid::SetDataSource(DataSetModel* modelo)
{
    // Without this a former model would go on moving the cursor of a grid that no longer shows it.
    if (modelo_)
        disconnect(modelo_, nullptr, this, nullptr);
    modelo_ = modelo;
    setModel(modelo);
    // The header may have been replaced (a banded one) since the grid was built.
    disconnect(cliqueTitulo_);
    QHeaderView* titulos = horizontalHeader();
    titulos->setSectionsClickable(true);
    // Every title has room for the sort arrow from the start, with no arrow shown: the first
    // click must not widen every column and move the one under the pointer.
    if (!titulos->isSortIndicatorShown()) {
        titulos->setSortIndicator(-1, Qt::AscendingOrder);
        titulos->setSortIndicatorShown(true);
    }
    cliqueTitulo_ = connect(titulos, &QHeaderView::sectionClicked, this, [this](int secao) {
        if (OrdenaNaMemoria)
            ExecutaProtegido([&] { OrdenaPelaColuna(secao); });
        else
            horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);   // nothing was sorted
    });
    ligaAjuste();
    if (modelo_) {
        // A model that is already read-only stays so when bound to an editable grid; a later
        // SetReadOnly overwrites its flag either way.
        modelo_->ReadOnly = modelo_->ReadOnly || somenteLeitura_;
        connect(modelo_, &DataSetModel::currentRowChanged, this, &DBGrid::segueCursor);
        // The dataset may have moved before the model was bound, and no signal repeats that move,
        // so the present row is taken over here.
        if (DataSet* ds = modelo_->GetDataSet())
            segueCursor(ds->RecNo() - 1);
    }
}

void DBGrid::OrdenaPelaColuna(int coluna)
{
    DataSet* ds = GetDataSet();
    const Field* f = modelo_ ? modelo_->FieldAt(coluna) : nullptr;
    if (!ds || !f)
        return;
    // The first click on a column sorts ascending, the second descending, the third ascending
    // again. The last order is read from the dataset, so a sort set on it elsewhere counts too.
    const bool mesma = ds->SortField().compare(f->FieldName(), Qt::CaseInsensitive) == 0;
    const Qt::SortOrder ordem =
        mesma && ds->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ds->SetSort(f->FieldName(), ordem);
    horizontalHeader()->setSortIndicatorShown(true);
    // QHeaderView flips its arrow by itself on a click; setting it here makes it show the order
    // given to the dataset.
    horizontalHeader()->setSortIndicator(coluna, ordem);
}

void DBGrid::ColunasPeloConteudo()
{
    ajustaColunas_ = true;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ligaAjuste();
}

void DBGrid::ligaAjuste()
{
    // Both SetDataSource and ColunasPeloConteudo end up here, so the old connections go first;
    // otherwise a repeated call would connect the same model twice.
    for (const QMetaObject::Connection& c : ajuste_)
        disconnect(c);
    ajuste_.clear();
    if (!ajustaColunas_ || !model())
        return;
    QAbstractItemModel* m = model();
    const auto agenda = [this] { agendaAjuste(); };
    ajuste_ = {connect(m, &QAbstractItemModel::modelReset, this, agenda),
               connect(m, &QAbstractItemModel::layoutChanged, this, agenda),
               connect(m, &QAbstractItemModel::rowsInserted, this, agenda),
               connect(m, &QAbstractItemModel::rowsRemoved, this, agenda),
               connect(m, &QAbstractItemModel::columnsInserted, this, agenda),
               connect(m, &QAbstractItemModel::columnsRemoved, this, agenda),
               connect(m, &QAbstractItemModel::dataChanged, this, agenda),
               connect(m, &QAbstractItemModel::headerDataChanged, this, agenda)};
    agendaAjuste();
}

void DBGrid::agendaAjuste()
{
    // However many signals arrive in one go, one fitting is scheduled: 500 dataChanged in a loop
    // cost a single resize once the event loop runs again. The flag is cleared before the resize,
    // so later changes can schedule the next.
    if (ajusteAgendado_)
        return;
    ajusteAgendado_ = true;
    QTimer::singleShot(0, this, [this] {
        ajusteAgendado_ = false;
        if (model())
            resizeColumnsToContents();
    });
}

void DBGrid::SetReadOnly(bool somenteLeitura)
{
    somenteLeitura_ = somenteLeitura;
    setEditTriggers(somenteLeitura ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    if (modelo_)
        modelo_->ReadOnly = somenteLeitura;
}

void DBGrid::segueCursor(int linha)
{
    if (sincronizando_ || !modelo_)
        return;
    sincronizando_ = true;
    if (linha < 0 || linha >= modelo_->rowCount()) {
        selectionModel()->clearSelection();
    } else if (currentIndex().row() != linha) {
        // The user's column is kept, within the model: column 7 with 5 columns becomes 4, and the
        // -1 of a grid without a current cell becomes 0.
        const int coluna = std::max(0, currentIndex().column());
        setCurrentIndex(modelo_->index(linha, std::min(coluna, std::max(0, modelo_->columnCount() - 1))));
    }
    sincronizando_ = false;
}

void DBGrid::currentChanged(const QModelIndex& atual, const QModelIndex& anterior)
{
    QTableView::currentChanged(atual, anterior);
    DataSet* ds = GetDataSet();
    if (sincronizando_ || !ds || !ds->Active() || !atual.isValid() || atual.row() == ds->RecNo() - 1)
        return;
    // SetRecNo can raise currentRowChanged while it runs; the flag makes segueCursor ignore it,
    // and the comparison afterwards settles where the grid ends up.
    sincronizando_ = true;
    ExecutaProtegido([&] { ds->SetRecNo(atual.row() + 1); });
    sincronizando_ = false;
    // A move the dataset refused (a row that could not be posted) puts the grid back.
    if (ds->RecNo() - 1 != atual.row())
        segueCursor(ds->RecNo() - 1);
}

void AplicaEstilo(QTableView& grade, const GridStyleSheet& folha)
{
    QPalette p = grade.palette();
    const auto cor = [&](QPalette::ColorGroup g, QPalette::ColorRole papel, const QColor& c) {
        if (c.isValid())
            p.setColor(g, papel, c);
    };
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        cor(g, QPalette::Base, folha.Content.color);
        cor(g, QPalette::Text, folha.Content.textColor);
        cor(g, QPalette::AlternateBase, folha.ContentEven.color);
    }
    // Qt uses the Inactive group for a window without the keyboard focus, so the selected row
    // takes the colours of folha.Inactive when another window is active.
    cor(QPalette::Active, QPalette::Highlight, folha.Selection.color);
    cor(QPalette::Active, QPalette::HighlightedText, folha.Selection.textColor);
    cor(QPalette::Inactive, QPalette::Highlight, folha.Inactive.color);
    cor(QPalette::Inactive, QPalette::HighlightedText, folha.Inactive.textColor);
    grade.setPalette(p);
    grade.setAlternatingRowColors(true);
    QFont fonte(folha.Content.fontName);
    // The sign of fontHeight is dropped: -11 gives a font of 11 pixels.
    fonte.setPixelSize(std::abs(folha.Content.fontHeight));
    grade.setFont(fonte);
    const auto secao = [](const GridStyle& e) {
        QString s = QStringLiteral("QHeaderView::section { background-color: %1;").arg(e.color.name());
        if (e.textColor.isValid())
            s += QStringLiteral(" color: %1;").arg(e.textColor.name());
        return s + QStringLiteral(" }");
    };
    grade.horizontalHeader()->setStyleSheet(secao(folha.Header));
    grade.verticalHeader()->setStyleSheet(secao(folha.Indicator));
    grade.setProperty("kt_estilo", folha.Caption);
}

} // namespace kt
