#pragma once
// TF_RemessaPlugBoleto_Detalhe ("Remessas Geradas"): the second and last step of the boleto
// service's instruction wizard. It lists the remittances the first step made today for the
// list's account (kind of instruction, titles, value); "Voltar" shows the first step again,
// "Concluir" keeps everything and ends the wizard. It reads the first step it is given
// (FormularioAnterior), no other.

#include "core/db/query.h"
#include "forms/base_forms.h"

#include <QPointer>

class QDateEdit;
class QGroupBox;
class QLabel;
class TF_RemessaPlugBoleto;

class TF_RemessaPlugBoleto_Detalhe : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TF_RemessaPlugBoleto_Detalhe(QWidget* owner = nullptr);

    void SetFormularioAnterior(TF_RemessaPlugBoleto* anterior) { FFormularioAnterior = anterior; }

    QFrame* PNL_Top;
    QLabel* LBL_DataRemessa;
    QDateEdit* CXD_DataRemessa;
    QLabel* LBL_ContaCorrente;
    QLabel* LBL_Conta;
    QGroupBox* GBX_Remessas;
    kt::DBGrid* CXG_Remessas;
    kt::SpeedButton* B_Voltar;
    kt::SpeedButton* B_Concluir;

    kt::Query Q_Geradas;
    kt::DataSetModel* DS_Geradas;

    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void Q_GeradasBeforeOpen(kt::DataSet& ds);
    void Q_GeradasAfterOpen(kt::DataSet& ds);
    void B_VoltarClick();
    void B_ConcluirClick();

private:
    QPointer<TF_RemessaPlugBoleto> FFormularioAnterior;
    // Closing runs "Voltar", which closes: once.
    bool fechando_ = false;
};
