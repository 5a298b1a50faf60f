#pragma once
// TF_RelacaoFalhas ("Relação de Falhas - Remessa"): the failures the boleto service
// reported for the titles of one remittance, as stored in ERROS_REMESSA_PLUGBOLETO.
//
//   TF_RelacaoFalhas falhas(this);
//   falhas.MostraErros(sequencialRemessa);   // modal

#include "forms/lado_janelas.h"

#include "forms/base_forms.h"

class TF_RelacaoFalhas : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_RelacaoFalhas(QWidget* parent = nullptr);

    kt::Query SDS_RelacaoFalhas;
    kt::DataSetModel* DTS_RelacaoFalhas;
    kt::DBGrid* cxGrid1;

    // Reads the remittance's failures and shows the window modally.
    void MostraErros(int ASQRemessa);

    void FormClose(TCloseAction& Action) override;
};
