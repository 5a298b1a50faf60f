/*
 * Lists the remittances made today for one account and company, then hands control back to the
 * wizard's first step. FormShow copies the date and account text from that step and opens the
 * query; BeforeOpen takes the parameters from the step's current remittance and AfterOpen names
 * the columns. With a first step set, both buttons lead to close(), and FormClose runs the
 * "Voltar" path, so the first step shows again even after "Concluir". What tells the two endings
 * apart is ConcluiAssistente, called by "Concluir" alone.
 */
#include "remessa/janelas/remessa_plugboleto_detalhe.h"

#include "core/global_library.h"
#include "core/servicos.h"
#include "remessa/instrucoes_plugboleto.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

TF_RemessaPlugBoleto_Detalhe::TF_RemessaPlugBoleto_Detalhe(QWidget* owner)
    : TCF_Global_Form7(owner), Q_Geradas(&Conexao(), QStringLiteral("Q_Geradas"))
{
    setObjectName(QStringLiteral("F_RemessaPlugBoleto_Detalhe"));
    setWindowTitle(QStringLiteral("Remessas Geradas"));
    Panel_ToolBar->hide();

    PNL_Top = new QFrame(Client);
    PNL_Top->setObjectName(QStringLiteral("PNL_Top"));
    auto* topo = new QHBoxLayout(PNL_Top);
    topo->setContentsMargins(4, 4, 4, 4);
    LBL_DataRemessa = new QLabel(QStringLiteral("Data Remessa"), PNL_Top);
    LBL_DataRemessa->setObjectName(QStringLiteral("LBL_DataRemessa"));
    CXD_DataRemessa = new QDateEdit(PNL_Top);
    CXD_DataRemessa->setObjectName(QStringLiteral("CXD_DataRemessa"));
    CXD_DataRemessa->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    CXD_DataRemessa->setEnabled(false);
    LBL_ContaCorrente = new QLabel(QStringLiteral("Conta Corrente"), PNL_Top);
    LBL_ContaCorrente->setObjectName(QStringLiteral("LBL_ContaCorrente"));
    LBL_Conta = new QLabel(QStringLiteral("-------------------------------------------------"), PNL_Top);
    LBL_Conta->setObjectName(QStringLiteral("LBL_Conta"));
    QFont negrito = LBL_Conta->font();
    negrito.setBold(true);
    LBL_Conta->setFont(negrito);
    LBL_Conta->setStyleSheet(QStringLiteral("color: navy;"));
    topo->addWidget(LBL_DataRemessa);
    topo->addWidget(CXD_DataRemessa);
    topo->addSpacing(16);
    topo->addWidget(LBL_ContaCorrente);
    topo->addWidget(LBL_Conta, 1);
    Client->layout()->addWidget(PNL_Top);

    GBX_Remessas = new QGroupBox(QStringLiteral("Remessas"), Client);
    GBX_Remessas->setObjectName(QStringLiteral("GBX_Remessas"));
    auto* caixa = new QVBoxLayout(GBX_Remessas);
    CXG_Remessas = new kt::DBGrid(GBX_Remessas);
    CXG_Remessas->setObjectName(QStringLiteral("CXG_Remessas"));
    caixa->addWidget(CXG_Remessas);
    // QLayout::addWidget takes no stretch factor, hence the cast, which relies on Client having a
    // box layout; the 1 gives the grid the spare height.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(GBX_Remessas, 1);

    auto* baixo = new QWidget(Client);
    auto* linha = new QHBoxLayout(baixo);
    linha->setContentsMargins(4, 2, 4, 4);
    B_Voltar = new kt::SpeedButton(QStringLiteral("B_Voltar"), QStringLiteral("Voltar"), QStringLiteral("Volta para a tela anterior."), baixo);
    B_Concluir = new kt::SpeedButton(QStringLiteral("B_Concluir"), QStringLiteral("Concluir"),
                                     QStringLiteral("Finaliza a criação das Remessas"), baixo);
    for (kt::SpeedButton* b : {B_Voltar, B_Concluir}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(90);
    }
    linha->addStretch(1);
    linha->addWidget(B_Voltar);
    linha->addWidget(B_Concluir);
    Client->layout()->addWidget(baixo);
    // Enter ends the wizard: the grid only shows what was made, and a double click there
    // opens nothing.
    B_Concluir->SetPadrao(true);
    CXG_Remessas->EnterNoPadrao = true;
    B_Voltar->OnClick = [this] { B_VoltarClick(); };
    B_Concluir->OnClick = [this] { B_ConcluirClick(); };

    Q_Geradas.SetSQL(remessa::SqlRemessasGeradas());
    // Set ahead of the first Open, in FormShow, which already depends on these events for its
    // parameters and column titles.
    Q_Geradas.BeforeOpen = [this](kt::DataSet& ds) { Q_GeradasBeforeOpen(ds); };
    Q_Geradas.AfterOpen = [this](kt::DataSet& ds) { Q_GeradasAfterOpen(ds); };
    DS_Geradas = new kt::DataSetModel(&Q_Geradas, this);
    DS_Geradas->setObjectName(QStringLiteral("DS_Geradas"));
    CXG_Remessas->SetDataSource(DS_Geradas);
    resize(620, 380);
}

void TF_RemessaPlugBoleto_Detalhe::FormCreate()
{
    TCF_Global_Form7::FormCreate();
    if (Global_Library)
        kt::AplicaEstilo(*CXG_Remessas, Global_Library->Default2);
}

void TF_RemessaPlugBoleto_Detalhe::FormShow()
{
    TCF_Global_Form7::FormShow();
    if (FFormularioAnterior) {
        CXD_DataRemessa->setDate(FFormularioAnterior->DataRemessa());
        LBL_Conta->setText(FFormularioAnterior->DescricaoConta());
    }
    // Closing first makes each showing start over: BeforeOpen reads the current remittance again
    // and the rows are fetched anew.
    Q_Geradas.Close();
    Q_Geradas.Open();
    // A few rows: every column shows its title and contents whole, the last takes the rest.
    QHeaderView* titulos = CXG_Remessas->horizontalHeader();
    // Stretching is off during the measuring so that the last column is sized by its contents too,
    // not by the leftover width.
    titulos->setStretchLastSection(false);
    CXG_Remessas->resizeColumnsToContents();
    titulos->setStretchLastSection(true);
}

void TF_RemessaPlugBoleto_Detalhe::Q_GeradasBeforeOpen(kt::DataSet&)
{
    // The list's current remittance; without one every parameter is 0 and nothing is listed.
    double conta = 0, empresa = 0;
    if (FFormularioAnterior) {
        const kt::ClientDataSet& r = FFormularioAnterior->RemessasDoAssistente();
        if (r.Active() && !r.IsEmpty()) {
            conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
            empresa = r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        }
    }
    Q_Geradas.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE")).SetAsFloat(conta);
    Q_Geradas.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    // The filter takes today's date from the clock, not the date shown in CXD_DataRemessa, and
    // drops the time: opened at 15:42, the parameter is 00:00 of that day.
    Q_Geradas.ParamByName(QStringLiteral("DATA_REMESSA")).SetAsDateTime(QDateTime(kt::Relogio::atual().agora().date(), QTime(0, 0)));
}

void TF_RemessaPlugBoleto_Detalhe::Q_GeradasAfterOpen(kt::DataSet& ds)
{
    // The fields are looked up by name, so SqlRemessasGeradas must return all four. The titles
    // hold accented letters and are read as UTF-8.
    const std::pair<const char*, const char*> colunas[] = {{"NUMERO_REMESSA", "Número Remessa"},
                                                           {"DESC_INSTRUCAO", "Tipo Remessa"},
                                                           {"TITULOS", "Títulos"},
                                                           {"VALOR_AGREGADO", "Valor"}};
    for (const auto& [campo, titulo] : colunas)
        ds.FieldByName(QString::fromLatin1(campo)).DisplayLabel = QString::fromUtf8(titulo);
    ds.FieldByName(QStringLiteral("VALOR_AGREGADO")).DisplayFormat = QStringLiteral("###,###,##0.00");
}

// Shared by the button and FormClose. From the button fechando_ is false, so close() follows and
// FormClose calls this method again; that inner call shows the first step once more but skips
// close(), which stops the recursion. VoltaAoPrimeiroPasso must therefore bear being called twice.
void TF_RemessaPlugBoleto_Detalhe::B_VoltarClick()
{
    Q_Geradas.Close();
    if (!FFormularioAnterior)
        return;
    FFormularioAnterior->VoltaAoPrimeiroPasso();
    if (!fechando_)
        close();
}

void TF_RemessaPlugBoleto_Detalhe::FormClose(TCloseAction& Action)
{
    TCF_Global_Form7::FormClose(Action);
    if (fechando_)
        return;
    fechando_ = true;
    // Resets the flag on every way out, an exception from B_VoltarClick included; left true, it
    // would make later closings skip the "Voltar" path.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{fechando_};
    B_VoltarClick();
}

void TF_RemessaPlugBoleto_Detalhe::B_ConcluirClick()
{
    // The first step is told before close(), because closing shows it again through B_VoltarClick,
    // and by then it has to know that the wizard was concluded.
    if (FFormularioAnterior)
        FFormularioAnterior->ConcluiAssistente();
    remessa::TInstrucoesPlugBoleto::LimpaRemessasGeradas(Conexao());
    close();
}
