#pragma once
// TF_PesquisaGlobal7 ("Pesquisa "): the modal SQL lookup dialog. The caller gives a
// statement; the user picks a row, optionally after a search on one column; the caller
// gets one column of the chosen row, or null. The module keeps one instance,
// F_PesquisaGlobal7, from start-up (once a QApplication exists) to LibExit; a window may
// create its own.
//
//   QVariant conta = F_PesquisaGlobal7->Open(sql, 4, 2, 1, pgWordSearch, QString(),
//                                            {{"NUMERO_CONTA", numero}});
//
// A search that finds exactly one row chooses it at once; clicking a column title sorts
// by it (the search stays in force). A column named ROWID is never shown nor offered
// for the search, but it can be the returned column.

#include "forms/lado_janelas.h"

#include "forms/pesquisa.h"

#include <QMap>

class TF_PesquisaGlobal7 : public kt::JanelaPesquisa {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    kt::Query query;
    kt::Provider dspMain;
    kt::ClientDataSet cdsMain;
    kt::DataSetModel* DataSource1;

    // ResultField and DefaultField count the result's columns from 1; DefaultOperator
    // the operator list from 1. OrderField names a column of the result (its case need
    // not match PostgreSQL's lower-case names). Params are the caller's statement's
    // :name values, bound on every run.
    QVariant Open(const QString& sql, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField, const QMap<QString, QVariant>& Params = {});

protected:
    kt::Query& Consulta() override { return query; }
    kt::ClientDataSet& Dados() override { return cdsMain; }
    void Localiza() override;
    void Ordena(const kt::Field& campo, bool acrescenta) override;
};

// The module's instance; created by the start-up once a QApplication exists and
// destroyed by LibExit (before the data form). Cleared when the dialog is destroyed.
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;
void CriaPesquisaGlobal();
void DestroiPesquisaGlobal();
// Forgotten, not freed: its application object is gone.
void EsquecePesquisaGlobal();
