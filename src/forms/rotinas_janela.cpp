/*
 * Applies settings in bulk to a window's controls and to a dataset's fields, and writes a grid out
 * as an .xls workbook. HabilitaControles recurses through the widget tree and picks the treatment
 * by widget class, so the order of its tests matters. ExportaGridExcel gets its target from
 * EscolheArquivoExcel, where an empty name means that the user gave up, and then copies the grid's
 * model cell by cell.
 */
#include "forms/rotinas_janela.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/xls.h"
#include "forms/num_edit.h"
#include "forms/servicos_janela.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>

void MostraColunas(kt::DataSet& ds, std::initializer_list<std::pair<const char*, const char*>> colunas, bool somenteLeitura)
{
    MostraColunas(ds, std::span(colunas.begin(), colunas.size()), somenteLeitura);
}

void MostraColunas(kt::DataSet& ds, std::span<const std::pair<const char*, const char*>> colunas, bool somenteLeitura)
{
    // Hides everything first, so that fields added to the query later stay out of the grid until
    // they are listed.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        ds.Fields(i).Visible = false;
        if (somenteLeitura)
            ds.Fields(i).ReadOnly = true;
    }
    for (const auto& [campo, titulo] : colunas) {
        kt::Field& f = ds.FieldByName(QString::fromLatin1(campo));
        f.Visible = true;
        if (!somenteLeitura)
            f.ReadOnly = false;
        // Captions are read as UTF-8, so they may have accents; field names are read as Latin-1.
        f.DisplayLabel = QString::fromUtf8(titulo);
    }
}

void HabilitaControles(QWidget* container, bool habilita)
{
    if (!container)
        return;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Dialogs and other top-level windows owned by the container are skipped, along with what
        // is inside them.
        if (!w || w->isWindow())
            continue;
        if (!w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            HabilitaControles(w, habilita);
        // A group box with radio buttons directly inside is switched as a whole. The radio buttons
        // themselves are not touched, since they follow their parent's state.
        const bool grupoDeOpcoes =
            qobject_cast<QGroupBox*>(w) && !w->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).isEmpty();
        // Tested before QLineEdit, so that a TNumEdit is disabled outright and never handled as a
        // read-only edit box.
        if (qobject_cast<TNumEdit*>(w)) {
            w->setEnabled(habilita);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The edit box inside a spin box or date edit belongs to that control and is left to
            // it.
            if (!qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                e->setReadOnly(!habilita);
        } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QDateTimeEdit*>(w) ||
                   qobject_cast<QCheckBox*>(w) || grupoDeOpcoes ||
                   (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QRadioButton*>(w))) {
            w->setEnabled(habilita);
        }
    }
}

QString EscolheArquivoExcel()
{
    const QString arquivo = kt::DialogoArquivo::atual().salvar(
        {QStringLiteral("Exportar dados do grid"), QStringLiteral("Excel|*.xls"), QStringLiteral("Null"), QString()});
    if (arquivo.isEmpty())
        return QString();
    if (QFile::exists(arquivo) &&
        kt::Pergunta(QStringLiteral("Arquivo já existe. Deseja substituí-lo?")) != kt::mrYes)
        return QString();
    return arquivo;
}

void ExportaGridExcel(QAbstractItemView& grade)
{
    const QString arquivo = EscolheArquivoExcel();
    if (arquivo.isEmpty())
        return;
    // The case of the extension does not matter: "dados.XLS" and "dados.xls" pass, while
    // "dados.csv" is refused before anything is written.
    if (QFileInfo(arquivo).suffix().toUpper() != QStringLiteral("XLS"))
        throw Erro(QStringLiteral("Extensão de arquivo não suportada!"));
    QAbstractItemModel* m = grade.model();
    kt::XlsWorkbook planilha;
    if (m) {
        auto* tabela = qobject_cast<QTableView*>(&grade);
        // Counts the columns written, apart from the model's c, so hidden ones leave no gap: if
        // model column 1 is hidden, column 2 lands in sheet column 1.
        int coluna = 0;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (tabela && tabela->isColumnHidden(c))
                continue;
            const QString titulo = m->headerData(c, Qt::Horizontal).toString();
            planilha.SetCell(0, coluna, titulo, true);
            // The width follows the caption, not the data: a 5-letter caption gets the minimum of
            // 10, a 20-letter one gets 22.
            planilha.SetColumnWidth(coluna, std::max(10, static_cast<int>(titulo.size()) + 2));
            // Sheet row 0 holds the captions, so model row r goes to r + 1. EditRole hands over
            // the value itself instead of its formatted text.
            for (int r = 0; r < m->rowCount(); ++r)
                planilha.SetCell(r + 1, coluna, m->data(m->index(r, c), Qt::EditRole));
            ++coluna;
        }
    }
    planilha.SaveToFile(arquivo);
    ExibeMensagem(QStringLiteral("Exportação do grid concluída."), informacao);
}
