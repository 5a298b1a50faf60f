#pragma once
// TF_ArquivoRetorno ("Arquivo de Retorno"): the return list. The user picks a company, a
// bank (typed or looked up) and a period; the list shows the returns registered for them,
// one per bank file, with their situation ("Pendente", "Processada", "Excluída") and the
// counts of their import log. A new return is numbered and stored here and then edited in
// TF_ArquivoRetornoDetalhe; a return is deleted, or ignored when all its rows are
// excluded; the group " Atenção " warns of the company's returns still pending and opens
// them in TF_ArquivoRetornoAtencao.
//
// The current row of Main_CDS is the return that the detail window, the readers and the
// boleto service work on. A detail window reads the list that created it (its data
// control's owner); F_ArquivoRetorno only names the newest list for the host.

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"
#include "retorno/janelas/janelas_retorno.h"

#include <QPointer>

#include <initializer_list>
#include <utility>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class TNumEdit;
class TkvDataControl;
class TkvPesquisa;

class TF_ArquivoRetorno : public TCF_EntryGrid7, public retorno::ListaRetornos {
    Q_OBJECT
public:
    explicit TF_ArquivoRetorno(QWidget* parent = nullptr);
    ~TF_ArquivoRetorno() override;

    // The company's return directory: loaded when a return is inserted or the detail
    // window is shown, updated by SetarDiretorioRetorno.
    QString DiretorioRetorno;

    // DIRETORIO_RETORNO of the company's parameters; empty without a row.
    QString PegarDiretorioRetorno(double Empresa);
    // DiretorioRetorno and the company's DIRETORIO_RETORNO (no row, no change).
    void SetarDiretorioRetorno(const QString& Diretorio, double Empresa);
    // The search parameters from the company, the bank and the two dates.
    void SetarParametroMainQuery();
    // The ignore rules; true when the return may be deleted outright.
    bool ValidacaoRetornoExcluir();
    // Whether the selected company has returns pending processing.
    bool VisualizaAtencao();

    // The company chosen in comboEmpresas (qryEmpresa's CODIGO_EMPRESA); 0 for "< Todas >".
    double EmpresaSelecionada() const;

    // ---- what the detail window works on
    kt::ClientDataSet& RetornosDaLista() override { return Main_CDS; }
    double EmpresaDaLista() const override { return EmpresaSelecionada(); }
    QString DiretorioDaLista() const override { return DiretorioRetorno; }
    void LembraDiretorio(const QString& diretorio) override { DiretorioRetorno = diretorio; }
    void GravaDiretorio(const QString& diretorio, double empresa) override { SetarDiretorioRetorno(diretorio, empresa); }
    double BancoDaLista() const override;
    QString NomeBancoDaLista() const override;
    void RecarregaRetornos() override;

    // ---- controls and data
    QComboBox* comboEmpresas;
    TNumEdit* nedtCodBanco;
    TkvPesquisa* kvPesquisa1;
    QLabel* lblBanco;
    QDateEdit* cxDataInicial;
    QDateEdit* cxDataFinal;
    kt::DBGrid* cxGrid1;   // the banded view DtvRetorno
    kt::SpeedButton* btnExportaExcel;
    QGroupBox* gbAtencao;
    QLabel* lblAtencao;
    kt::SpeedButton* btnVerAtencao;
    QAction* Exclui2;
    QAction* Localizar1;
    TkvDataControl* kvDataControl;

    kt::Query qryEmpresa;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void Main_CDSBeforeInsert(kt::DataSet& ds);
    void Main_CDSAfterInsert(kt::DataSet& ds);
    void Main_CDSBeforePost(kt::DataSet& ds);
    void Main_CDSBeforeDelete(kt::DataSet& ds);
    void Main_QRYAfterOpen(kt::DataSet& ds);
    // The text colour of a row of the list.
    QVariant DtvRetornoCustomDrawCell(int linha, int papel) const;
    void B_LocalizaClick();
    void Localizar1Click();
    void comboEmpresasExit();
    void btnIgnoradoClick();
    void Exclui2Click();
    void B_ExcluiClick() {}
    void btnExportaExcelClick();
    void btnVerAtencaoClick();
    // The bank field left with a code: the lookup's name in lblBanco, or its refusal.
    void nedtCodBancoExit();
    // The list in the module's report frame: title, company, bank, period, the columns
    // of the grid, date, user and page numbers.
    void B_PrintClick() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void localiza();
    void mostraAtencao();
    // Deletes the logs of a return inside the delete's own transaction.
    void antesDeGravar(const kt::DataSet& campos, kt::PendingChange& alteracao);
};

// TF_ArquivoRetornoAtencao ("Arquivo de Retorno Atenção"): the selected company's pending
// returns of every bank and date; a double click brings one back into the list.
class TF_ArquivoRetornoAtencao : public TCF_EntryGrid7 {
    Q_OBJECT
public:
    explicit TF_ArquivoRetornoAtencao(TF_ArquivoRetorno* lista);

    kt::DBGrid* grdAtencao;   // the view grdAtencaoTV
    QLabel* lblTotal;         // the count of rows, under "Data"

    void FormShow() override;
    void Main_QRYBeforeOpen(kt::DataSet& ds);
    void grdAtencaoTVDblClick();

private:
    QPointer<TF_ArquivoRetorno> lista_;
};

// The newest return list, for the host; cleared or moved to the newest remaining one when
// it is destroyed.
extern QPointer<QWidget> F_ArquivoRetorno;

