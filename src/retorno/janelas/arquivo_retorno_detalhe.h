#pragma once
// TF_ArquivoRetornoDetalhe ("Importação do Arquivo Retorno"): the detail window of the
// return list. It shows the list's current KEVRA_FIN.RETORNO row (date, bank, account,
// imported file), the rows of the return (ARQUIVO_RETORNO) with their error rows, the
// import and processing buttons and, for accounts of the boleto service ("PM", "PA"),
// the service page instead of the rows page. Each show reloads everything from the list
// row and sets the buttons by the return's state (pending, processed, excluded); leaving
// the account field resolves the typed account number to the return's account.
//
// It runs the import (TImportacaoRetorno), the processing (TProcessamentoRetorno) and the
// service page (TRetornoPlugBoleto), which reach it only through its retorno::LigacaoDaJanela
// (their context and their one observer): every reaction of the window to a command's step
// is in ReageAoComando and MostraProgresso. A bank reader reads into the window's reading
// (retorno::LeituraRetorno: the return's datasets and the matching object), not into the
// window: a row appended to cdsRetorno takes its defaults, the return's company before it
// is posted, and every posted row is stored at once. A row the database refuses is
// reported and stays in the list, shown as not stored, so that nothing is lost unseen.
// The window only shows the reading's progress.
//
// The list's data control creates it with the list as owner; the window reads that list,
// and no other, for the whole of its life, through what the list offers its detail window
// (retorno::ListaRetornos).

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"
#include "layouts/formato_remessa.h"
#include "retorno/janelas/janelas_retorno.h"
#include "retorno/janelas/ligacao_janela.h"
#include "retorno/observador_retorno.h"
#include "retorno/sessao_retorno.h"
#include "retorno/revisao_retorno.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <memory>
#include <set>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QStackedWidget;
class TCasamentoRetorno;
class TkvDBEdit;
class TkvPesquisa;
class TRadioGroup;

class TF_ArquivoRetornoDetalhe : public TCF_DetailGrid7 {
    Q_OBJECT
    // First, so that the session is built over the window's side and the references
    // below are bound to the session.
    retorno::LigacaoDaJanela ligacao_;
    retorno::SessaoRetorno sessao_;

public:
    // The owner is the return list whose current row the window shows.
    explicit TF_ArquivoRetornoDetalhe(QWidget* owner);
    ~TF_ArquivoRetornoDetalhe() override;

    // The list's current row: the return this window shows.
    kt::ClientDataSet& RetornoDaLista() const;

    // The return's session, which the window's commands work on.
    retorno::SessaoRetorno& Sessao() { return sessao_; }

    // The account key resolved for the return by the account resolution.
    double SequencialContaCorrente() const { return FSequencialContaCorrente; }

private:
    // The window's controls and datasets are its own: the engines reach the datasets
    // through their contexts, tests find the controls by their object names.

    // ---- header
    QLabel* DBTData;
    QLabel* DBTBanco;
    TkvDBEdit* DBEContaCorrente;   // the list row's NUMERO_CONTA
    TkvPesquisa* kvPesquisa1;      // the account lookup
    QLabel* Label6;                // the account's name
    QLabel* DBTArquivo;            // the imported file of the log row
    TRadioGroup* rgLayout;
    QProgressBar* ProgressaoImportacao;
    // Beside the bar while a file is read: stops the reading, and the import keeps nothing.
    kt::SpeedButton* B_CancelaImportacao;

    // ---- tool bar and pages
    kt::SpeedButton* B_ImportarArquivo;
    kt::SpeedButton* B_ProcessarRetorno;
    QStackedWidget* pnlPaginas;
    QWidget* pnlTitulos;
    QWidget* PNL_RetornoPlugBoleto;

    // ---- rows page
    kt::DBGrid* cxGridRetorno;   // the view DtvRetorno
    kt::DBGrid* cxGridErros;     // the view DtvErros
    kt::SpeedButton* b_SelecionarTodos;
    kt::SpeedButton* b_DesmarcarTodos;
    kt::SpeedButton* b_InverterSelecao;
    kt::SpeedButton* btnExportaExcel;
    QWidget* pnlBotoesTitulos;
    kt::SpeedButton* btnExcluir;
    kt::SpeedButton* btnDetalhes;
    kt::SpeedButton* B_Corrige;

    // ---- service page
    QGroupBox* gbTitulosPlugBoleto;
    kt::SpeedButton* B_ConsultaRetornoPlugBoleto;
    QLabel* LBL_SituacaoPB;
    kt::DBGrid* CXG_RetornoPlugBoleto;   // the view CXG_RetornoPlugBoletoDBTV
    kt::SpeedButton* B_InverterSelecaoPlugBoleto;
    kt::SpeedButton* B_DesmarcarTodosPlugBoleto;
    kt::SpeedButton* B_MarcarTodosPlugBoleto;
    QLabel* LBL_SituacaoProcessamento;
    kt::SpeedButton* B_ExcluiTituloPlugBoleto;
    QProgressBar* PGB_RetornoPlugBoleto;

    // ---- data (retorno/dados_retorno.h)
    kt::Query& qryRetorno;
    kt::ClientDataSet& m_cdsRetorno;
    kt::DataSetModel* dtsRetorno;
    kt::Query& qryErros;
    kt::ClientDataSet& m_cdsErros;
    kt::DataSetModel* dtsErros;
    kt::Query& qryLog;
    kt::ClientDataSet& m_cdsLog;
    kt::Query& qryLogItem;
    kt::ClientDataSet& cdsLogItem;
    kt::Query& m_qryBanco;
    kt::Query& qryContaCorrente;
    kt::Query& Q_RetornoPlugBoleto;
    kt::ClientDataSet& CDS_RetornoPlugBoleto;
    kt::DataSetModel* DTS_RetornoPlugBoleto;
    QAction* ExcluiLinha;   // the rows grid's own delete (Ctrl+Del)

public:
    // ---- the layout
    // The file format of the return's account, as the radio group shows it.
    FormatoRemessa FormatoLayout() const;

    // ---- commands, as their controls run them (also while a control is disabled)
    void DBEContaCorrenteExit();
    void B_ProcessarRetornoClick();

    // ---- processing and the boleto service page (retorno/processamento_retorno.h,
    //      retorno/retorno_plugboleto.h)
    void B_ConsultaRetornoPlugBoletoClick();
    void B_ExcluiTituloPlugBoletoClick();
    void B_MarcarTodosPlugBoletoClick();
    void B_DesmarcarTodosPlugBoletoClick();
    void B_InverterSelecaoPlugBoletoClick();
    // ---- end of processing and the boleto service page

    // ---- what the commands tell the window (its retorno::LigacaoDaJanela hands them on)
    void MostraProgresso(retorno::Barra barra, retorno::Passo passo, int maximo);
    void ReageAoComando(const retorno::Aviso& aviso);

    // ---- review of the rows: ticks, exclusion, corrections, details, export, clean-up
    // (retorno/arquivo_retorno_detalhe_revisao.cpp)
    void btnExcluirClick();
    void DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
    // Starts a log item of the current row (cdsLogItem inserting, from the service list
    // for a service account, else from cdsRetorno); the processing fills the rest.
    void CadastrarLogItem();

private:
    // ---- the controls, built by the constructor in this order
    //      (retorno/janelas/arquivo_retorno_detalhe_controles.cpp)
    void criaBarraDeFerramentas();
    void criaCabecalho();
    void criaPaginas();
    void criaPaginaTitulos();
    void criaPaginaServico();
    void ligaGrades();
    void ligaPesquisaConta();
    void ligaServico();

    // The "Arquivo" of the header: the log row's file, or its ".BAK" once processing renamed it.
    void mostraArquivo();
    // ---- the window's own handlers and helpers
    void SetSequencialContaCorrente(double valor) { FSequencialContaCorrente = valor; }
    // The layout item of the account: the radio group and the reading.
    void defineLayout(int item);
    // What the window's side hands on: the list's row stored, "Processar Retorno" enabled
    // and run (asked for at the end of an import, which is still the command running).
    retorno::LigacaoDaJanela::Reacoes reacoes();
    void gravaRetorno();
    void processaRetorno();
    // ---- what the window shows of a command's steps
    // The import's bar: shown or hidden, its range, one line read.
    void barraDaLeitura(bool visivel);
    void leituraInicia(int maximo);
    void leituraAvanca();
    // The processing's bar, of the rows page or of the service page.
    void barraInicia(bool servico, int maximo);
    void barraAvanca();
    void barraNoFim(QProgressBar& barra);
    void barraEncerra();
    void linhasCarregadas(bool processavel);
    void importacaoEncerrada(bool linhas, bool processavel);
    void importacaoRecusada();
    void retornoProcessado(bool servico);
    void retornoAlterado();
    void situacao(const QString& texto);
    void FormCreate() override;
    void FormShow() override;
    void DBEContaCorrenteKeyDown(QKeyEvent& tecla);
    void kvPesquisa1Param(TkvPesquisa& pesquisa);
    void kvPesquisa1Click();
    void B_ImportarArquivoClick();
    // Runs a command of the window unless another one is running (then nothing happens);
    // true when it ran.
    bool ExecutaSozinho(const std::function<void()>& comando);
    bool Ocupada() const { return ocupado_; }

    // The key of the one account with that number of the bank and company (any company
    // or bank when 0); several: the one the return already has, if it is among them.
    // None or several otherwise: a message and a silent abort.
    double BuscaChaveContaPorNumero(double empresa, double banco, const QString& numeroConta, double chaveConhecida = 0);
    // The colours of a cell of the rows grid.
    retorno::CoresLinha DtvRetornoCustomDrawCell(int linha, bool selecionada) const;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void B_CorrigeClick();
    void btnDetalhesClick();
    void btnExportaExcelClick();
    void cdsRetornoAfterScroll(kt::DataSet& ds);
    void cdsRetornoAfterDelete(kt::DataSet& ds);
    void FormClose(TCloseAction& Action) override;

    // ---- review of the rows (retorno/arquivo_retorno_detalhe_revisao.cpp)
    void LigaRevisao();
    bool GravaLogAuditoria(const QString& form, const QString& action, const QString& observacao);
    void AjustaControlesRevisao();
    void ExcluiLinhaClick();
    // A deletion or exclusion the database refused (the return processed or excluded
    // elsewhere, the row gone): the window reads the return again and says what was not done.
    void recusaNoRetorno(retorno::ExclusaoNoRetorno e, const QString& naoFeito);
    // The log row, its items and the error rows read again after the logs were removed.
    void RecarregaLogs();
    // The return whose rows are shown, and whether its log row says it is processed.
    double RetornoExibido();
    bool LogProcessado() const;
    // ---- end of the review
    QString AjustaPaginaTipoRemessa(double sequencialConta);
    void ExibeBotoesTitulos(bool exibe);
    void HabilitaBotoesPlugBoleto(bool verificaToken);
    // The account resolution of the number in the list row; a key chosen in the lookup
    // settles which account it is.
    void resolveConta(double chaveEscolhida);
    void habilitaConta(bool habilita);
    void atualizaCorrige();
    bool haLinhas() const;

    QPointer<QWidget> dono_;   // the list window, while it lives
    retorno::ListaRetornos* lista_ = nullptr;
    QProgressBar* barraProcessamento_ = nullptr;   // the bar of the running processing
    double FSequencialContaCorrente = 0;
    double contaEntrada_ = 0;   // the list row's account key when the window was shown
    bool processou = false;
    // True while the rows grid measures a cell: colours do not change a cell's size.
    bool medindoCelula_ = false;
    bool ocupado_ = false;   // an import, a processing or a service call is running
    bool cancelaLeitura_ = false;    // "Cancelar" was clicked during the reading
    bool leituraCancelada_ = false;  // and the reading stopped there
    int passosDaBarra_ = 0;          // rows the processing's bar counted
    QElapsedTimer barraMovida_;      // when a bar last moved
    // The bar at `passos` when a hundredth more is done and the last move is old enough,
    // or at its end; whether it moved.
    bool moveBarra(QProgressBar& barra, int passos);
    int linhasDaBarra_ = 0;          // lines read, which the bar shows a hundredth at a time
};
