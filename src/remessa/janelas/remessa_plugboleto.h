#pragma once
// TF_RemessaPlugBoleto ("Adicionar Instruções na Remessa"): the boleto service's
// instruction wizard, first step. The user chooses which pending instructions to take (a
// filter option, optionally one title species); "Adiciona" makes one remittance per
// service instruction code with them (remessa/instrucoes_plugboleto.h), the grid shows
// every instruction taken since the window opened, "Remove" detaches the ticked ones,
// "Próximo" shows the remittances made (TF_RemessaPlugBoleto_Detalhe) and "Cancela"
// undoes them.
//
// The window is given the remittance list it works for (its rows, company, account), and
// reads no other:
//
//   AbreAssistentePlugBoleto(lista, this);   // created, shown modally and freed

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"
#include "remessa/instrucoes_plugboleto.h"
#include "remessa/janelas/janelas_remessa.h"
#include "remessa/janelas/remessa_plugboleto_detalhe.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TkvPesquisa;

class TF_RemessaPlugBoleto : public TCF_Global_Form7, public remessa::PrimeiroPassoPlugBoleto {
    Q_OBJECT
public:
    TF_RemessaPlugBoleto(QWidget* owner, remessa::ListaPlugBoleto lista);
    ~TF_RemessaPlugBoleto() override;

    // Set by the second step's "Concluir".
    void SetConcluiuWizard(bool v) { FConcluiuWizard = v; }
    bool ConcluiuWizard() const { return FConcluiuWizard; }

    // What the second step shows of this one.
    const remessa::ListaPlugBoleto& Lista() const { return assistente_.Lista(); }
    QDate DataRemessa() const override;
    QString DescricaoConta() const override;
    const kt::ClientDataSet& RemessasDoAssistente() const override { return *Lista().remessas; }
    void VoltaAoPrimeiroPasso() override { show(); }
    void ConcluiAssistente() override { SetConcluiuWizard(true); }

    // ---- controls
    QLabel* LBL_DataRemessa;
    QDateEdit* CXD_DataRemessa;
    QLabel* LBL_ContaCorrente;
    QLabel* LBL_Conta;
    kt::SpeedButton* B_Sair;
    QGroupBox* GBX_Filtros;
    QRadioButton* RB_Todas;
    QRadioButton* RB_GeradasEm;
    QDateEdit* CXD_DataInicial;
    QDateEdit* CXD_DataFinal;
    QRadioButton* RB_TituloAvuslo;
    QLineEdit* EDT_Avulso;
    TkvPesquisa* kvP_Avulsos;
    QRadioButton* RB_Bordero;
    QLineEdit* EDT_Bordero;
    TkvPesquisa* kvP_Bordero;
    QRadioButton* RB_PastaFechada;
    QCheckBox* CHK_Especie;
    QLineEdit* EDT_Especie;
    TkvPesquisa* kvP_Especie;
    QLabel* LBL_Aviso;
    kt::SpeedButton* B_Adiciona;
    kt::SpeedButton* B_Remove;
    kt::DBGrid* CXG_Titulos;
    QLabel* LBL_TotalChave;   // footer: rows, under "Chave"
    QLabel* LBL_TotalValor;   // footer: sum of VALOR, under "Valor"
    kt::SpeedButton* B_SelecionarTodos;
    kt::SpeedButton* B_DesmarcarTodos;
    kt::SpeedButton* B_InverterSelecao;
    kt::SpeedButton* B_Proximo;

    // ---- data
    kt::Query Q_InstrucaoTitulo;
    kt::Provider DSP_InstrucaoTitulo;
    kt::ClientDataSet CDS_InstrucaoTitulo;
    kt::DataSetModel* DS_Conteudo;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void CDS_InstrucaoTituloAfterOpen(kt::DataSet& ds);
    void RB_TodasClick();
    void RB_GeradasEmClick();
    void RB_TituloAvusloClick();
    void RB_BorderoClick();
    void RB_PastaFechadaClick();
    void CHK_EspecieClick();
    void B_AdicionaClick();
    void B_RemoveClick();
    void B_SelecionarTodosClick();
    void B_DesmarcarTodosClick();
    void B_InverterSelecaoClick();
    void B_ProximoClick();
    void B_SairClick();

    // The filter the controls describe.
    remessa::FiltroPlugBoleto Filtro() const;

private:
    // ---- the controls, built by the constructor in this order
    void criaDataEConta();
    void criaFiltros();
    void criaAcoes();
    void criaGradeTitulos();
    void ligaDados();
    void ligaComandos();

    bool ValidaFiltros();
    void MarcaSelecao(int de, int para);
    void InverteSelecao();
    void DesfazRemessasGeradas();
    void AdicionaInstrucoesRemessa();

    bool gradeVazia() const;
    void reabreGrade();
    void atualizaRodape();
    void posicionaRodape();
    void escondeSequencial();
    // Date edits: enabled in the window colour, or disabled in the button face and emptied.
    void datas(bool habilita);
    void edicao(QWidget* w, bool habilita, const QColor& cor);
    void refuta(const QString& texto, QWidget* campo, bool limpa);

    remessa::TInstrucoesPlugBoleto assistente_;
    bool FConcluiuWizard = false;
    bool noSegundoPasso_ = false;

public:
    // Hidden for the second step, the window keeps its modal loop: a dialog's own hide
    // would end it.
    void setVisible(bool visible) override;
};

// What the wizard reads of the remittance list.
remessa::ListaPlugBoleto ListaDoAssistente(remessa::ListaRemessas& lista);
// Creates the wizard owned by `dono` for the list, shows it modally and frees it.
void AbreAssistentePlugBoleto(remessa::ListaRemessas& lista, QWidget* dono);
