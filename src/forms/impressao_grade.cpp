/*
 * Prints a grid in two independent ways. ImprimeGrade opens a preview dialog whose paintRequested
 * signal runs desenha, which reads the model again and paints header and rows with equal column
 * widths. MontaRelatorioDaGrade paints nothing: it fills a Relatorio with the grid's dataset and
 * one column per visible field, sized by text length and then fitted to the report's area.
 */
#include "forms/impressao_grade.h"

#include "forms/db_grid.h"
#include "forms/relatorio.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

namespace {

// Runs each time the preview asks for its pages, so the output follows the model as it is at that
// moment.
void desenha(QPrinter* impressora, QAbstractItemView* grade)
{
    QAbstractItemModel* m = grade->model();
    if (!m)
        return;
    // A view that is not a QTableView has no hidden columns to ask about, so its columns are all
    // printed.
    auto* tabela = qobject_cast<QTableView*>(grade);
    std::vector<int> colunas;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!tabela || !tabela->isColumnHidden(c))
            colunas.push_back(c);
    // Leaving here also keeps the width calculation below from dividing by zero.
    if (colunas.empty())
        return;
    QPainter p(impressora);
    QFont fonte = grade->font();
    fonte.setPointSize(8);
    p.setFont(fonte);
    const QRect pagina = p.viewport();
    const int altura = p.fontMetrics().height() + 6;
    // The columns share the page equally: 1000 units over 3 columns give 333 each, with the text
    // drawn in 329 to leave a gap.
    const int largura = pagina.width() / static_cast<int>(colunas.size());
    auto cabecalho = [&](int y) {
        QFont negrito = fonte;
        negrito.setBold(true);
        p.setFont(negrito);
        for (size_t i = 0; i < colunas.size(); ++i)
            p.drawText(QRect(static_cast<int>(i) * largura, y, largura - 4, altura), Qt::AlignLeft | Qt::AlignVCenter,
                       m->headerData(colunas[i], Qt::Horizontal).toString());
        p.drawLine(0, y + altura, pagina.width(), y + altura);
        p.setFont(fonte);
        return y + altura + 2;
    };
    int y = cabecalho(0);
    for (int r = 0; r < m->rowCount(); ++r) {
        // Tested before drawing, so a row that would cross the bottom edge starts the next page
        // under a new header.
        if (y + altura > pagina.height()) {
            impressora->newPage();
            y = cabecalho(0);
        }
        for (size_t i = 0; i < colunas.size(); ++i) {
            const QModelIndex ix = m->index(r, colunas[i]);
            const QVariant a = m->data(ix, Qt::TextAlignmentRole);
            const int alinhamento = a.isValid() ? a.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
            p.drawText(QRect(static_cast<int>(i) * largura, y, largura - 4, altura), alinhamento, m->data(ix).toString());
        }
        y += altura;
    }
}

} // namespace

QPrintPreviewDialog* ImprimeGrade(QAbstractItemView& grade, QWidget* dono)
{
    auto* preview = new QPrintPreviewDialog(dono);
    preview->setObjectName(QStringLiteral("PrintGridPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The grid is captured by address and read at every repaint, so it must outlive the preview.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [g = &grade](QPrinter* impressora) { desenha(impressora, g); });
    preview->showMaximized();
    return preview;
}

void kt::MontaRelatorioDaGrade(Relatorio& r, const DBGrid& grade)
{
    r.Colunas.clear();
    DataSetModel* m = grade.DataSource();
    DataSet* ds = grade.GetDataSet();
    r.Dados = ds;
    if (!m || !ds)
        return;
    // Widths by the number of characters: the detail font takes about 1.8 mm a character.
    constexpr double kMmPorCaractere = 1.8, kFolga = 3.0, kMaximo = 70.0;
    // At most the first 500 rows are measured; a longer text further down does not widen its
    // column.
    const int amostra = ds->Active() ? std::min(ds->RecordCount(), 500) : 0;
    double soma = 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        const Field* f = m->FieldAt(c);
        if (!f || grade.isColumnHidden(c))
            continue;
        qsizetype caracteres = m->headerData(c, Qt::Horizontal).toString().size();
        for (int i = 0; i < amostra; ++i)
            caracteres = std::max(caracteres, f->DisplayTextOf(ds->ValueAt(i, f->Index())).size());
        // A longest text of 10 characters gives 10 * 1.8 + 3 = 21 mm; one of 40 would give 75 and
        // is held at 70.
        const double largura = std::min(kMaximo, static_cast<double>(caracteres) * kMmPorCaractere + kFolga);
        const Qt::Alignment alinhamento = IsNumericType(f->DataType()) ? Qt::AlignRight : Qt::AlignLeft;
        r.Colunas.emplace_back(m->headerData(c, Qt::Horizontal).toString(), f->FieldName(), largura, alinhamento);
        soma += largura;
    }
    // One factor for every column keeps their proportions: with 250 mm wanted and 190 available, a
    // 50 mm column becomes 38.
    const double area = r.Area().width();
    if (soma > area && soma > 0)
        for (ColunaRelatorio& c : r.Colunas) {
            c.largura *= area / soma;
            c.cresce = true;   // a narrowed column wraps rather than cuts
        }
}
