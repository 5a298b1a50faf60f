#pragma once
// TF_ArquivoRemessaDetalhe ("Arquivo de Remessa Detalhe"): the detail window of the
// remittance list. It edits the list's current KEVRA_FIN.REMESSA row (date, number,
// account), shows the instructions attached to it with a summary per instruction, attaches
// pending instructions (TF_ArquivoRemessaDetalheAdiciona), detaches selected ones or all,
// undoes a sent remittance, shows the remittance's state and its service failures and
// opens the generated file.
//
// It holds a generation session (remessa::SessaoGeracao), what the writer reads: its show
// reads the session's bank row for the list's bank and account, and its "Gerar Arquivo"
// gives the session the layout chosen for the account (rgLayout) and hands it to the
// generation with the list's row and the window's instructions. The list's data
// control creates it with the list as owner; the window reads that list, and no other, for
// the whole of its life, through what the list offers its detail window
// (remessa::ListaRemessas).

#include "forms/lado_janelas.h"

#include "forms/base_forms.h"
#include "layouts/formato_remessa.h"
#include "remessa/janelas/janelas_remessa.h"
#include "remessa/sessao_geracao.h"

#include <QPointer>

class QDateEdit;
class QLabel;
class QTabWidget;
class TkvDBEdit;
class TkvPesquisa;
class TRadioGroup;

class TF_ArquivoRemessaDetalhe : public TCF_DetailGrid7, public remessa::DetalheRemessa {
    Q_OBJECT
public:
    // The owner is the remittance list whose current row the window edits.
    explicit TF_ArquivoRemessaDetalhe(QWidget* owner);
    ~TF_ArquivoRemessaDetalhe() override;

    // The list that opened the window, as the window works on it.
    remessa::ListaRemessas* Lista() const override { return lista_; }

private:
    // The window's controls and datasets are its own: tests find the controls by their
    // object names.

    // ---- header
    QDateEdit* cxDBDateEditDATA;   // always read-only: shows the row's DATA
    TkvDBEdit* DBEditNUMERO_REMESSA;
    TkvDBEdit* DBEditNUMERO_CONTA;
    TkvDBEdit* DBEdit1;
    TkvPesquisa* kvPesquisa1;
    QLabel* DBTextNOME_CONTA_CORRENTE;
    TRadioGroup* rgLayout;
    QWidget* GBX_SituacaoRemessa;
    QLabel* DBT_Tipo;
    QLabel* DBT_Situacao;
    QLabel* DBT_Arquivo;
    QLabel* LBL_Msgs;

    // ---- tool bar, pages, buttons
    kt::SpeedButton* b_Enviar;
    kt::SpeedButton* b_cancela;
    QTabWidget* PageControl1;
    QWidget* TS_Remessa;
    QWidget* TS_Resumo;
    kt::DBGrid* cxGrid1;
    kt::DBGrid* cxGrid2;
    kt::SpeedButton* b_Adiciona;
    kt::SpeedButton* b_Exclui;
    kt::SpeedButton* b_remove;
    kt::SpeedButton* B_SelecionarTodos;
    kt::SpeedButton* B_DesmarcarTodos;
    kt::SpeedButton* B_InverterSelecao;
    QLabel* LBL_AvisoRemessa;

    // ---- data
    kt::Query Q_InstrucaoTitulo;
    kt::Provider DSP_InstrucaoTitulo;
    kt::ClientDataSet CDS_InstrucaoTitulo;
    kt::DataSetModel* DTS_InstrucaoTitulo;
    kt::Query Q_Resumo;
    kt::Provider DSP_Resumo;
    kt::ClientDataSet CDS_Resumo;
    kt::DataSetModel* DTS_Resumo;
    kt::Query Q_SituacaoRemessa;
    kt::Provider DSP_SituacaoRemessa;
    kt::ClientDataSet CDS_SituacaoRemessa;
    kt::Query Q_ErrosRemessa;
    kt::Provider DSP_ErrosRemessa;
    kt::ClientDataSet CDS_ErrosRemessa;
    kt::Query Q_CountErrors;
    kt::Query Q_ContaCorrente;
    remessa::SessaoGeracao sessao_;

public:
    // The file format chosen for the account (rgLayout).
    FormatoRemessa Formato() const;
    // The bank settings with the account's overrides, as the window's generations start
    // from them (its session's Q_Banco, read at show for the list's bank and account).
    kt::DataSet& Q_Banco() { return sessao_.Q_Banco(); }

    // ---- commands, as their controls run them
    void B_NovoClick() override;
    // The generation's checks: every instruction has a bank mapping; a title in
    // homologation uses a species without homologation (true stops the generation).
    bool VerificaInstrucoesDePara();
    bool VerificaEspecieHomologada();

    // The current row of the list: the remittance this window edits.
    kt::ClientDataSet& Remessa() const override;
    double SequencialRemessa() const;
    // The instructions attached to the remittance and their summary per instruction, as
    // the window shows them.
    kt::ClientDataSet& Instrucoes() override { return CDS_InstrucaoTitulo; }
    kt::ClientDataSet& Resumo() { return CDS_Resumo; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // However the window goes away, the remittance it filled is free again.
    void hideEvent(QHideEvent* e) override;

private:
    // ---- the controls, built by the constructor in this order
    //      (remessa/janelas/arquivo_remessa_detalhe_controles.cpp)
    void criaBarraDeFerramentas();
    void criaCabecalho();
    void criaPaginas();
    void ligaComandos();
    void ligaDados();
    void ligaPesquisaConta();

    // ---- the window's own handlers and helpers
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void b_AdicionaClick();
    void b_ExcluiClick();
    void b_removeClick();
    void b_cancelaClick();
    // The generation of the remittance file (remessa/geracao_remessa.h), with the window's
    // dialogs and notice.
    void b_EnviarClick();
    class JanelasDaGeracao;
    void DBEditNUMERO_CONTAExit();
    void cxDBDateEditDATAPropertiesEditValueChanged();
    void kvPesquisa1Param(TkvPesquisa& pesquisa);
    void kvPesquisa1Click();
    void DBT_ArquivoClick();
    void EvMostraErrosRemessa();
    void Q_InstrucaoTituloBeforeOpen(kt::DataSet& ds);
    void Q_SituacaoRemessaBeforeOpen(kt::DataSet& ds);
    void CDS_InstrucaoTituloAfterOpen(kt::DataSet& ds);
    void CDS_ResumoAfterOpen(kt::DataSet& ds);
    // The colours of a cell of the instruction grid.
    QVariant cxGrid1DBTableView1CustomDrawCell(int linha, int papel) const;
    void B_SelecionarTodosClick();
    void B_DesmarcarTodosClick();
    void B_InverterSelecaoClick();

    // Aborts when the instruction belongs to the remittance and the remittance was sent.
    void verificaDelecaoInstrucao(double sequencial_instrucao_receber, double sequencial_remessa);
    void AtualizaSituacaoRemessa();

    void MarcaSelecao(int de, int para);
    void InverteSelecao();
    void AbreArquivoRemessa();
    void AbreArquivoRemessaAutomatica();
    bool VerificaInstrucoesRelacionadas();

    void reabreInstrucoes();
    void atualizaBotoesInstrucoes();
    void editavel(QWidget* w, bool sim);
    bool inserindo() const;

    QPointer<QWidget> dono_;   // the list window, while it lives
    remessa::ListaRemessas* lista_ = nullptr;
    bool falhas_ = false;
};
