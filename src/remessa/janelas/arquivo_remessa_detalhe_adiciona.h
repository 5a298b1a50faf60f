#pragma once
// TF_ArquivoRemessaDetalheAdiciona ("Adicionar Instruções na Remessa"): attaches pending
// collection instructions to the remittance of the detail window that opens it, by one
// of five scopes and optionally one title species. OK runs the attachment
// (remessa/anexacao_instrucoes.h) and closes; Cancel writes nothing. It sees the detail
// window through what the detail offers its dialogs (remessa::DetalheRemessa).
//
//   TF_ArquivoRemessaDetalheAdiciona adiciona(this, *this);   // in the detail window
//   kt::ExibeModalmente(adiciona);

#include "forms/lado_janelas.h"

#include "forms/base_forms.h"
#include "remessa/anexacao_instrucoes.h"
#include "remessa/janelas/janelas_remessa.h"

class QDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TkvPesquisa;

class TF_ArquivoRemessaDetalheAdiciona : public TCF_Dialog_Form7 {
    Q_OBJECT
public:
    // The detail window (dono, as a widget) whose remittance gets the instructions.
    TF_ArquivoRemessaDetalheAdiciona(QWidget* dono, remessa::DetalheRemessa& detalhe);

    QRadioButton* cxRadioButton1;
    QRadioButton* cxRadioButton2;
    QDateEdit* cxDateEdit1;
    QDateEdit* cxDateEdit2;
    QRadioButton* cxRadioButton3;
    QLineEdit* Edit2;
    TkvPesquisa* kvPesquisa1;
    QRadioButton* cxRadioButton5;
    QLineEdit* Edit3;
    TkvPesquisa* kvPesquisa3;
    QRadioButton* cxRadioButton4;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    TkvPesquisa* kvPesquisa2;
    QLabel* Label1;

    void FormShow() override;
    void B_OKClick() override;
    // Enables the inputs of the chosen scope, then runs the species handler.
    void EscopoClick();
    void CheckBox1Click();

    remessa::EscopoAnexacao Escopo() const;
    // What OK would attach, from the controls and the remittance.
    remessa::PedidoAnexacao Pedido() const;

private:
    void habilita(QWidget* w, bool sim);

    remessa::DetalheRemessa& detalhe_;
};
