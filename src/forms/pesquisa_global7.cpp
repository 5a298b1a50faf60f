/*
 * Runs a modal lookup in which each search and each sort goes back to the database. Open wraps the
 * caller's SQL, reads the rows, shows the dialog and returns one column of the current row, while
 * Localiza and Ordena change the statement and reopen it. The functions at the end create, delete
 * or forget the shared instance.
 */
#include "forms/pesquisa_global7.h"

#include "core/global_library.h"
#include "forms/servicos_janela.h"

#include <QApplication>
#include <QLineEdit>

TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* parent)
    : kt::JanelaPesquisa(parent),
      query(Global_Library ? &Global_Library->DBXConnection : nullptr, QStringLiteral("query")),
      dspMain(&query),
      cdsMain(QStringLiteral("cdsMain"), &dspMain)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    DataSource1 = new kt::DataSetModel(&cdsMain, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->ReadOnly = true;
    DBGrid1->SetDataSource(DataSource1);
    // Set on the query, so the identifier is hidden again after each search or sort.
    query.AfterOpen = [](kt::DataSet& ds) { EscondeRowId(ds); };
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    if (F_PesquisaGlobal7 == this)
        F_PesquisaGlobal7 = nullptr;
    DBGrid1->SetDataSource(nullptr);
}

QVariant TF_PesquisaGlobal7::Open(const QString& sql, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField, const QMap<QString, QVariant>& Params)
{
    query.SetConnection(&Conexao());
    // Closes the rows on every way out, exceptions included; the returned value is taken before
    // this runs.
    struct Fecha {
        kt::ClientDataSet& ds;
        ~Fecha() { ds.Close(); }
    } fecha{cdsMain};
    DefineInstrucao(sql, OrderField, Params);
    Reabre();
    PreparaEstilo(Style, cdsMain, DefaultField, DefaultOperator);
    Word_Search->clear();
    if (kt::ExibeModalmente(*this) == QDialog::Accepted)
        return ValorDaColuna(cdsMain, ResultField);
    return QVariant();
}

void TF_PesquisaGlobal7::Localiza()
{
    PesquisaNoBanco();
    if (cdsMain.RecordCount() == 1) {
        done(QDialog::Accepted);
        return;
    }
    cdsMain.First();
}

void TF_PesquisaGlobal7::Ordena(const kt::Field& campo, bool)
{
    // Replaces the whole order, so only the last title clicked counts and Shift changes nothing.
    Instrucao.DefineOrdem(kt::LinhaOrdem({campo.FieldName()}));
    Reabre();
}

void CriaPesquisaGlobal()
{
    // Widgets need a QApplication; with a plain QCoreApplication, or none, the cast gives null and
    // nothing is created.
    if (!F_PesquisaGlobal7 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
}

void EsquecePesquisaGlobal() { F_PesquisaGlobal7 = nullptr; }

void DestroiPesquisaGlobal()
{
    TF_PesquisaGlobal7* p = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete p;
}
