#pragma once
// TkvDataControl: ties a list's client dataset to the list's insert, edit and delete
// buttons and to a detail form that edits the current row. The detail form is created
// on first use (with the list form as parent), reused afterwards and shown modally;
// every saved or deleted row goes to the database at once.
//
// A change the database refuses never looks saved: the window says so, the detail form
// stays open and the row keeps its pending state, and closing the form asks again. A
// refused delete is undone alone. Insert, edit and delete follow the user's rights
// held by the client dataset (also "Novo" of the detail form).

#include "forms/lado_janelas.h"

#include "core/client_dataset.h"
#include "forms/base_forms.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TkvDataControl : public QObject {
    Q_OBJECT
public:
    // The owner is the list form; it becomes the parent of the detail form.
    explicit TkvDataControl(QWidget* owner);
    ~TkvDataControl() override;

    kt::ClientDataSet* MainTable = nullptr;
    std::function<TCF_DetailGrid7*(QWidget* owner)> FormDetail;
    template <class T>
    void SetFormDetail()
    {
        FormDetail = [](QWidget* owner) { return new T(owner); };
    }

    void SetButtonInsert(kt::SpeedButton* b);
    void SetButtonEdit(kt::SpeedButton* b);
    void SetButtonDelete(kt::SpeedButton* b);
    // Object names of the detail form's save and save-and-new buttons and first field,
    // bound when the detail form is created.
    QString ButtonPost = QStringLiteral("B_Grava");
    QString ButtonPostInsert = QStringLiteral("B_Novo");
    QString FirstTabField;
    // Runs once the detail form of an edited row is closed and the row is saved or
    // discarded: the list
    // reads again what the detail window changed (counts, situations, file names).
    std::function<void()> AposDetalhe;

    void Insert(bool ShowFormDetail);
    void Edit();
    void Delete();
    void Post();
    void OpenDataSet();
    void CreateFormDetail();
    void FirstFucus();

    TCF_DetailGrid7* vFormDetail() const { return detalhe_.data(); }

private:
    void criaDetalhe();
    void verificaDireito(bool negado, const QString& mensagem) const;
    void fechamento(TCloseAction& acao);
    bool pendente() const;

    QWidget* owner_;
    QPointer<TCF_DetailGrid7> detalhe_;
};
