#pragma once
// TF_RemessaPlugBoleto_Detalhe ("Remessas Geradas"): the second and last step of the boleto
// service's instruction wizard. It lists the remittances the first step made today for the
// list's account (kind of instruction, titles, value); "Voltar" shows the first step again,
// "Concluir" keeps everything and ends the wizard. It reads the first step it is given
// (FormularioAnterior), no other, through what the first step offers it
// (remessa::PrimeiroPassoPlugBoleto, which the first step implements).

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"

#include <QDate>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLabel;

namespace remessa {

// The wizard's first step as its second step sees it.
class PrimeiroPassoPlugBoleto {
public:
    virtual ~PrimeiroPassoPlugBoleto() = default;
    // The date and the account the first step shows.
    virtual QDate DataRemessa() const = 0;
    virtual QString DescricaoConta() const = 0;
    // The remittance list's rows; the current one names the account and company.
    virtual const kt::ClientDataSet& RemessasDoAssistente() const = 0;
    // "Voltar": the first step shows again.
    virtual void VoltaAoPrimeiroPasso() = 0;
    // "Concluir": the wizard ends keeping what it made.
    virtual void ConcluiAssistente() = 0;
};

} // namespace remessa

class TF_RemessaPlugBoleto_Detalhe : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TF_RemessaPlugBoleto_Detalhe(QWidget* owner = nullptr);

    // The first step, which outlives this one (it shows it modally).
    void SetFormularioAnterior(remessa::PrimeiroPassoPlugBoleto* anterior) { FFormularioAnterior = anterior; }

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
    remessa::PrimeiroPassoPlugBoleto* FFormularioAnterior = nullptr;
    // Closing runs "Voltar", which closes: once.
    bool fechando_ = false;
};
