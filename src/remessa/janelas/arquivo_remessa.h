#pragma once
// TF_ArquivoRemessa ("Arquivo de Remessa"): the remittance list. The user picks a company
// and a bank account (typed or looked up); the list shows that account's remittances,
// numbers and stores new ones (TF_ArquivoRemessaDetalhe edits the current row), refuses
// to delete a remittance that holds instructions, removes today's empty remittances after
// each search, prints the conference report of the current one and e-mails its NF-e XML
// files (B_XML, remessa/email_nfe.h).
//
// The rules live in remessa/regras_remessa.h; this class wires them to the controls. A
// detail window reads the list that created it (its data control's owner), never the
// global F_ArquivoRemessa, which only names the newest list for the host.

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"
#include "remessa/janelas/janelas_remessa.h"

#include <QImage>
#include <QPointer>

#include <optional>
#include <set>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class TkvDataControl;
class TkvFiltro;

class TF_ArquivoRemessa : public TCF_EntryGrid7, public remessa::ListaRemessas {
    Q_OBJECT
public:
    explicit TF_ArquivoRemessa(QWidget* parent = nullptr);
    ~TF_ArquivoRemessa() override;

    // ---- public state
    double Sequencial_CT_Corrente() const { return FSequencial_CT_Corrente; }
    void SetSequencial_CT_Corrente(double v) { FSequencial_CT_Corrente = v; }
    double Codigo_Banco() const { return FCodigo_Banco; }
    void SetCodigo_Banco(double v) { FCodigo_Banco = v; }
    const QString& DescricaoContaBanco() const { return FDescricaoContaBanco; }
    void SetDescricaoContaBanco(const QString& v) { FDescricaoContaBanco = v; }
    double Numero_Remessa = 0;
    bool FContaDuplicada = false;
    bool V_PesquisarConta = false;
    QString FNomeConta;

    // TIPO_REMESSA of the account typed in EDT_ContaCorrente (may show its messages and abort).
    QString TipoParametrizacaoBoleto();
    // The key of the selected company's one active account with that number; none or
    // several: a message, the selection cleared, abort (several also opens the lookup).
    double PesquisaSequencialCC(double ANumeroConta);
    // The same for the account number as typed (a number with a dash is a number too).
    double PesquisaSequencialCC(const QString& numeroConta);
    // Deletes today's empty remittances of the listed account.
    void VerificaEDeletaRemessasZeradas();

    // The company chosen in DBKLP_Empresa; 0 when none.
    double EmpresaSelecionada() const;
    // The number the module wrote into the new row: a save that finds it taken by then
    // takes the next one instead.
    void PropoeNumero(double numero) { numeroProposto_ = numero; }
    // The remittances this list created and is filling are free again.
    void LiberaRemessas();

    // ---- what the detail window works on
    kt::ClientDataSet& RemessasDaLista() override { return Main_CDS; }
    double EmpresaDaLista() const override { return EmpresaSelecionada(); }
    double BancoDaLista() const override { return Codigo_Banco(); }
    double ContaDaLista() const override { return Sequencial_CT_Corrente(); }
    QString NumeroContaDaLista() const override;
    QString NomeContaDaLista() const override { return FNomeConta; }
    QString TipoBoletoDaLista() override { return TipoParametrizacaoBoleto(); }
    double NumeroRemessaDaLista() const override { return Numero_Remessa; }
    void PropoeNumeroDaLista(double numero) override { PropoeNumero(numero); }
    void LiberaRemessasDaLista() override { LiberaRemessas(); }
    void AbreAssistentePlugBoletoDaLista(QWidget* dono) override;
    QString DescricaoContaDaLista() const override { return FDescricaoContaBanco; }
    void RemoveRemessasZeradasDaLista() override { VerificaEDeletaRemessasZeradas(); }

    // ---- controls and data
    TkvFiltro* kvFiltro1;
    QComboBox* DBKLP_Empresa;
    QLineEdit* EDT_ContaCorrente;
    kt::SpeedButton* B_Conta;
    QLabel* LBL_NomeBanco;
    QLabel* LBL_DescBanco;
    QLabel* LBL_DescAgencia;
    kt::DBGrid* cxGrid1;
    kt::SpeedButton* B_XML;
    QWidget* pXML;   // "Aguarde... Compactando Arquivo" while the XML archive is made
    QProgressBar* ProgressBar1;
    TkvDataControl* Main_kvDataControl;

    kt::Query Q_Empresa;
    kt::Provider DSP_Empresa;
    kt::ClientDataSet CDS_Empresa;
    kt::DataSetModel* DTS_Empresa;
    kt::Query Q_Conta;
    kt::Query Q_Relatorio;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void kvFiltro1Param(TkvFiltro& filtro);
    void EDT_ContaCorrenteChange();
    void EDT_ContaCorrenteClick();
    void EDT_ContaCorrenteKeyDown(QKeyEvent& tecla);
    void EDT_ContaCorrenteExit();
    void DBKLP_EmpresaCloseUp();
    void B_ContaClick();
    void B_LocalizaClick();
    void B_NovoClick();
    void B_PrintClick() override;
    // E-mails the NF-e XML files of the current remittance.
    void B_XMLClick();
    void Main_CDSAfterInsert(kt::DataSet& ds);
    void Main_CDSBeforePost(kt::DataSet& ds);
    void Main_CDSBeforeDelete(kt::DataSet& ds);
    void Main_QRYAfterOpen(kt::DataSet& ds);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void limpaSelecao();
    void abreConta();
    // The chosen account's labels; beside the number the account's name (typed) or the
    // bank's (looked up).
    void mostraConta(const QString& numeroConta, bool nomeDaConta);
    void pesquisaConta(const QString& numeroConta);
    void habilitaNovo(bool habilita);
    void localiza(bool limpaZeradas);
    void releLinhaAtual();
    void antesDeGravar(const kt::DataSet& campos, kt::PendingChange& alteracao);

    double FSequencial_CT_Corrente = 0;
    double FCodigo_Banco = 0;
    QString FDescricaoContaBanco;
    std::optional<double> numeroProposto_;
    std::set<double> reservadas_;
    std::optional<QImage> logotipo_;
};

// The newest remittance list, for the host; cleared or moved to the newest remaining one
// when it is destroyed.
extern QPointer<QWidget> F_ArquivoRemessa;

