#pragma once
// TReconcileErrorForm: the dialog that shows a row the database refused while a list's
// changes were applied, with the error and the row's values, and lets the user choose
// what happens to that row. TrataErroReconciliacao is what the list forms plug into
// their client dataset's reconcile handler.

#include "forms/lado_janelas.h"

#include "core/client_dataset.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TReconcileErrorForm : public QDialog {
    Q_OBJECT
public:
    TReconcileErrorForm(kt::ClientDataSet& ds, kt::ReconcileRow& linha, const kt::ReconcileError& erro,
                        QWidget* parent = nullptr);

    QLabel* UpdateType;
    QPlainTextEdit* ErrorMsg;
    QTableWidget* UpdateData;
    QListWidget* ActionGroup;
    QCheckBox* ConflictsOnly;
    QCheckBox* ChangedOnly;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The action selected in the list.
    kt::ReconcileAction SelectedAction() const;
    void SelectAction(kt::ReconcileAction acao);
    // Types a correction into the new-value cell of a field (only with "Corrigir").
    bool SetCorrection(const QString& campo, const QString& texto);
    // Writes the corrections into the row; false (with a message) when one does not
    // convert to its field's type.
    bool ApplyCorrections();

    static QString ActionText(kt::ReconcileAction acao);
    static QString KindText(kt::UpdateKind tipo);

    void accept() override;

private:
    struct Entrada {
        int campo;
        QString novo, antigo, atual;
        bool temNovo, temAntigo, temAtual;
        QString corrigido;
        bool editado = false;
    };
    void preenche();
    QString textoDoValor(int campo, const std::optional<QVariant>& v) const;

    kt::ClientDataSet& ds_;
    kt::ReconcileRow& linha_;
    std::vector<Entrada> entradas_;
    std::vector<int> visiveis_;   // entry of each grid row
    int colunaNovo_ = -1, colunaAtual_ = -1, colunaAntigo_ = -1;
    bool preenchendo_ = false;
};

// Shows the dialog modally: OK returns the selected action (after writing the
// corrections of "Corrigir"); Cancel or closing returns Abort.
kt::ReconcileAction TrataErroReconciliacao(kt::ClientDataSet& ds, kt::ReconcileRow& linha, const kt::ReconcileError& erro);
