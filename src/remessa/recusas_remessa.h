#pragma once
// TF_RecusasRemessa ("Recusas da Remessa"): what a writer refused of a remittance, every
// title's value that its bank would refuse, one row each (title, field and its positions,
// value, reason and the bank's own motive), when the generation wrote no file because of
// them. The clerk prints the list ("Imprimir", the grid's preview) or saves it as a text
// file ("Salvar").
//
//   TF_RecusasRemessa recusas(this);
//   recusas.Mostra(lista);   // modal

#include "forms/base_forms.h"
#include "layouts/recusas_remessa.h"

#include <vector>

class QLabel;

class TF_RecusasRemessa : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_RecusasRemessa(QWidget* parent = nullptr);

    kt::DataSet CDS_Recusas;
    kt::DataSetModel* DTS_Recusas;
    kt::DBGrid* cxGrid1;
    QLabel* LBL_Resumo;
    kt::SpeedButton* B_Imprimir;
    kt::SpeedButton* B_Salvar;

    // Fills the list and shows the window modally.
    void Mostra(const std::vector<kt::layouts::RecusaRemessa>& recusas);
    // Fills the list.
    void Preenche(const std::vector<kt::layouts::RecusaRemessa>& recusas);

    // Asks for the file ("Salvar Recusas da Remessa") and writes the list there as text in
    // UTF-8, one refusal a line under the heading; false when the clerk cancelled.
    bool Salva();

private:
    std::vector<kt::layouts::RecusaRemessa> recusas_;
};
