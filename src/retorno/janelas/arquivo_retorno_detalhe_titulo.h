#pragma once
// TF_ArquivoRetornoDetalheTitulo ("Detalhes do Título"): the title of one return row,
// its number, due dates and value and its customer, read-only, with only a close button.
//
//   TF_ArquivoRetornoDetalheTitulo detalhes(this);
//   detalhes.chave_titulo = chave;
//   kt::ExibeModalmente(detalhes);
//
// A row without a title (key 0 or empty) shows empty fields.

#include "forms/lado_janelas.h"

#include "forms/base_forms.h"

class QLabel;

class TF_ArquivoRetornoDetalheTitulo : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ArquivoRetornoDetalheTitulo(QWidget* parent = nullptr);
    ~TF_ArquivoRetornoDetalheTitulo() override;

    double chave_titulo = 0;

    kt::Query qryTitulo;
    kt::Provider dspTitulo;
    kt::ClientDataSet cdsTitulo;

    QLabel* lblNumeroTitulo;
    QLabel* lblVencimentoOriginal;
    QLabel* lblVencimento;
    QLabel* lblValor;
    QLabel* lblRazaoSocial;
    QLabel* lblNomeFantasia;

    void FormShow() override;
    void cdsTituloAfterOpen(kt::DataSet& ds);
};
