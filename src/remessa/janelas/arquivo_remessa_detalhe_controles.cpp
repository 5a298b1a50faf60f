// The detail window's controls, built in the order the constructor calls these steps: the
// tool bar, the header, the pages, their buttons, the grids' datasets, the account lookup.

#include "remessa/janelas/arquivo_remessa_detalhe.h"

#include "contas_cobranca/contas_cobranca.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/radio_group.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "remessa/instrucoes_remessa.h"
#include "remessa/linhas_remessa.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Text only, with one shared minimum size, so the buttons beside the grid and those below it look
// alike whatever their caption length.
kt::SpeedButton* botaoLateral(const QString& nome, const QString& caption, QWidget* pai)
{
    auto* b = new kt::SpeedButton(nome, caption, caption, pai);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(150, 26);
    return b;
}

} // namespace

// "Gerar Arquivo" and "Desfazer Remessa" on the tool bar.
void TF_ArquivoRemessaDetalhe::criaBarraDeFerramentas()
{
    b_Enviar = CriaBotao(QStringLiteral("b_Enviar"), QStringLiteral("Ge&rar Arquivo"), QStringLiteral("Gerar o arquivo de remessa"),
                         QStyle::SP_DriveFDIcon);
    b_cancela = CriaBotao(QStringLiteral("b_cancela"), QStringLiteral("Desfazer Remessa"), QStringLiteral("Desfazer a remessa enviada"),
                          QStyle::SP_ArrowBack);
    // The handlers are plain callbacks that capture the window, so the buttons must not be clicked
    // after it is gone.
    b_Enviar->OnClick = [this] { b_EnviarClick(); };
    b_cancela->OnClick = [this] { b_cancelaClick(); };
}

// The header: the remittance's date, number and account with its lookup, its layout and
// its state ("Situação da Remessa").
void TF_ArquivoRemessaDetalhe::criaCabecalho()
{
    // This is the list window's own dataset, not a copy: the three edits below bind to it. So
    // lista_ must be set before this step, and its dataset must stay alive as long as the edits
    // do.
    kt::ClientDataSet* linha = &lista_->RemessasDaLista();
    auto* cabecalho = new QWidget(Client);
    auto* h = new QHBoxLayout(cabecalho);
    h->setContentsMargins(0, 0, 0, 0);
    auto* dados = new QWidget(cabecalho);
    auto* g = new QGridLayout(dados);
    g->setContentsMargins(2, 2, 2, 2);
    // Unlike the neighbouring TkvDBEdit fields, this plain QDateEdit is bound to no field, so code
    // has to put the remittance's date into it. Read-only and without buttons, it serves for
    // display.
    cxDBDateEditDATA = new QDateEdit(dados);
    cxDBDateEditDATA->setObjectName(QStringLiteral("cxDBDateEditDATA"));
    cxDBDateEditDATA->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDBDateEditDATA->setReadOnly(true);
    cxDBDateEditDATA->setButtonSymbols(QAbstractSpinBox::NoButtons);
    DBEditNUMERO_REMESSA = new TkvDBEdit(dados);
    DBEditNUMERO_REMESSA->setObjectName(QStringLiteral("DBEditNUMERO_REMESSA"));
    DBEditNUMERO_REMESSA->SetDataField(linha, QStringLiteral("NUMERO_REMESSA"));
    DBEditNUMERO_REMESSA->MirovantOptions.Number = true;
    DBEditNUMERO_CONTA = new TkvDBEdit(dados);
    DBEditNUMERO_CONTA->setObjectName(QStringLiteral("DBEditNUMERO_CONTA"));
    DBEditNUMERO_CONTA->SetDataField(linha, QStringLiteral("NUMERO_CONTA"));
    // Lets the window's eventFilter see this edit's events before the edit handles them.
    // DBT_Arquivo and LBL_Msgs are hooked up the same way below, so that filter has to tell the
    // three objects apart.
    DBEditNUMERO_CONTA->installEventFilter(this);
    // Bound to SEQUENCIAL_CONTA_CORRENTE and later named as the lookup's return in
    // ligaPesquisaConta, so choosing an account puts its key here while the user sees the number
    // in DBEditNUMERO_CONTA. It is never placed in the grid layout.
    DBEdit1 = new TkvDBEdit(dados);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->SetDataField(linha, QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    DBEdit1->hide();   // behind the account number: the lookup's result
    // Created bare, just to take its place in the header. Its SQL, targets and handlers come in
    // ligaPesquisaConta, which therefore has to run after this step.
    kvPesquisa1 = new TkvPesquisa(dados);
    kvPesquisa1->setObjectName(QStringLiteral("kvPesquisa1"));
    DBTextNOME_CONTA_CORRENTE = new QLabel(dados);
    DBTextNOME_CONTA_CORRENTE->setObjectName(QStringLiteral("DBTextNOME_CONTA_CORRENTE"));
    DBTextNOME_CONTA_CORRENTE->setMinimumWidth(200);
    for (QWidget* w : std::initializer_list<QWidget*>{cxDBDateEditDATA, DBEditNUMERO_REMESSA, DBEditNUMERO_CONTA})
        w->setMaximumWidth(110);
    g->addWidget(new QLabel(QStringLiteral("Data"), dados), 0, 0);
    g->addWidget(cxDBDateEditDATA, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Remessa"), dados), 1, 0);
    g->addWidget(DBEditNUMERO_REMESSA, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Conta Corrente"), dados), 2, 0);
    g->addWidget(DBEditNUMERO_CONTA, 2, 1);
    g->addWidget(kvPesquisa1, 2, 2);
    g->addWidget(DBTextNOME_CONTA_CORRENTE, 2, 3);
    g->setColumnStretch(3, 1);
    h->addWidget(dados, 1);

    // The order of the captions fixes the index of each layout: 0 is CNAB240 Febraban, 1 CNAB 400,
    // 2 CNAB 444 and 3 CNAB240 Autbank. Inserting or moving a caption changes what every index
    // used with this group means.
    rgLayout = new TRadioGroup(QStringLiteral(" Layout do Arquivo  "),
                               {QStringLiteral("CNAB240 Febraban"), QStringLiteral("CNAB 400"), QStringLiteral("CNAB 444"),
                                QStringLiteral("CNAB240 Autbank")},
                               cabecalho);
    rgLayout->setObjectName(QStringLiteral("rgLayout"));
    // Starts on CNAB 400. The group is disabled, so the user can read the layout here but not
    // change it.
    rgLayout->SetItemIndex(1);
    rgLayout->setEnabled(false);
    h->addWidget(rgLayout);

    auto* situacao = new QGroupBox(QStringLiteral("Situação da Remessa"), cabecalho);
    GBX_SituacaoRemessa = situacao;
    GBX_SituacaoRemessa->setObjectName(QStringLiteral("GBX_SituacaoRemessa"));
    auto* gs = new QGridLayout(situacao);
    DBT_Tipo = new QLabel(situacao);
    DBT_Tipo->setObjectName(QStringLiteral("DBT_Tipo"));
    DBT_Situacao = new QLabel(situacao);
    DBT_Situacao->setObjectName(QStringLiteral("DBT_Situacao"));
    DBT_Arquivo = new QLabel(situacao);
    DBT_Arquivo->setObjectName(QStringLiteral("DBT_Arquivo"));
    // Makes the label look like a link. The font is copied, changed and set back because font()
    // gives read-only access. QLabel has no clicked signal, so mouse presses reach the window
    // through the event filter installed below.
    QFont sublinhada = DBT_Arquivo->font();
    sublinhada.setUnderline(true);
    DBT_Arquivo->setFont(sublinhada);
    DBT_Arquivo->setCursor(Qt::PointingHandCursor);
    DBT_Arquivo->installEventFilter(this);
    LBL_Msgs = new QLabel(situacao);
    LBL_Msgs->setObjectName(QStringLiteral("LBL_Msgs"));
    // Wraps long messages inside the group, where the label spans both columns, instead of letting
    // one line stretch the header.
    LBL_Msgs->setWordWrap(true);
    LBL_Msgs->installEventFilter(this);
    gs->addWidget(new QLabel(QStringLiteral("Tipo:"), situacao), 0, 0);
    gs->addWidget(DBT_Tipo, 0, 1);
    gs->addWidget(new QLabel(QStringLiteral("Situação:"), situacao), 1, 0);
    gs->addWidget(DBT_Situacao, 1, 1);
    gs->addWidget(new QLabel(QStringLiteral("Arquivo:"), situacao), 2, 0);
    gs->addWidget(DBT_Arquivo, 2, 1);
    gs->addWidget(LBL_Msgs, 3, 0, 1, 2);
    situacao->setMinimumWidth(260);
    h->addWidget(situacao);
    // Added before criaPaginas appends the tabs to the same layout, which is what places the
    // header ahead of them.
    Client->layout()->addWidget(cabecalho);
}

// The pages: the remittance's instructions with their buttons, and its summary.
void TF_ArquivoRemessaDetalhe::criaPaginas()
{
    PageControl1 = new QTabWidget(Client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both pages are created without a parent; addTab gives them to the tab widget, which then
    // owns them.
    TS_Remessa = new QWidget;
    TS_Remessa->setObjectName(QStringLiteral("TS_Remessa"));
    TS_Resumo = new QWidget;
    TS_Resumo->setObjectName(QStringLiteral("TS_Resumo"));
    PageControl1->addTab(TS_Remessa, QStringLiteral("Remessa"));
    PageControl1->addTab(TS_Resumo, QStringLiteral("Resumo"));
    // QLayout's addWidget takes no stretch, hence the cast: the factor 1 gives the tabs the spare
    // room. The cast is unchecked, so Client must keep a box layout.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(PageControl1, 1);

    auto* remessa = new QVBoxLayout(TS_Remessa);
    auto* meio = new QHBoxLayout;
    cxGrid1 = new kt::DBGrid(TS_Remessa);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Makes Qt emit customContextMenuRequested instead of handling the menu itself; ligaComandos
    // connects that signal to the popup.
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    meio->addWidget(cxGrid1, 1);
    auto* lado = new QVBoxLayout;
    b_Adiciona = botaoLateral(QStringLiteral("b_Adiciona"), QStringLiteral("Incluir Registro"), TS_Remessa);
    b_Exclui = botaoLateral(QStringLiteral("b_Exclui"), QStringLiteral("Excluir Registro"), TS_Remessa);
    b_remove = botaoLateral(QStringLiteral("b_remove"), QStringLiteral("Excluir Todos os Registros"), TS_Remessa);
    for (kt::SpeedButton* b : {b_Adiciona, b_Exclui, b_remove})
        lado->addWidget(b);
    // Takes up the remaining height, so the three buttons stay together at the top.
    lado->addStretch();
    meio->addLayout(lado);
    remessa->addLayout(meio, 1);
    auto* baixo = new QHBoxLayout;
    B_SelecionarTodos = botaoLateral(QStringLiteral("B_SelecionarTodos"), QStringLiteral("Selecionar Todos"), TS_Remessa);
    B_DesmarcarTodos = botaoLateral(QStringLiteral("B_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), TS_Remessa);
    B_InverterSelecao = botaoLateral(QStringLiteral("B_InverterSelecao"), QStringLiteral("Inverter Seleção"), TS_Remessa);
    for (kt::SpeedButton* b : {B_SelecionarTodos, B_DesmarcarTodos, B_InverterSelecao})
        baixo->addWidget(b);
    LBL_AvisoRemessa = new QLabel(QStringLiteral("Gerando o Arquivo de Remessa. Por Favor, Aguarde..."), TS_Remessa);
    LBL_AvisoRemessa->setObjectName(QStringLiteral("LBL_AvisoRemessa"));
    LBL_AvisoRemessa->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Built with its full text but hidden, so showing it during generation needs only a change of
    // visibility. While hidden it takes no room in the button row.
    LBL_AvisoRemessa->hide();
    baixo->addWidget(LBL_AvisoRemessa, 1);
    remessa->addLayout(baixo);

    auto* resumo = new QVBoxLayout(TS_Resumo);
    cxGrid2 = new kt::DBGrid(TS_Resumo);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    resumo->addWidget(cxGrid2);
}

// The pages' buttons and the instructions grid's menu.
void TF_ArquivoRemessaDetalhe::ligaComandos()
{
    // Uses buttons made in criaPaginas, so that step must have run before this one.
    b_Adiciona->OnClick = [this] { b_AdicionaClick(); };
    b_Exclui->OnClick = [this] { b_ExcluiClick(); };
    b_remove->OnClick = [this] { b_removeClick(); };
    B_SelecionarTodos->OnClick = [this] { B_SelecionarTodosClick(); };
    B_DesmarcarTodos->OnClick = [this] { B_DesmarcarTodosClick(); };
    B_InverterSelecao->OnClick = [this] { B_InverterSelecaoClick(); };
    // The grid's menu: add and detach, as their buttons allow.
    connect(Adiciona1, &QAction::triggered, b_Adiciona, &kt::SpeedButton::Click);
    // The menu action clicks the button rather than calling the handler, so both ways in share the
    // one OnClick.
    connect(Exclui1, &QAction::triggered, b_Exclui, &kt::SpeedButton::Click);
    // Keeps the menu entry in step with its button. Connecting copies no current state: the action
    // follows from the next change of the button on.
    connect(b_Adiciona, &kt::SpeedButton::enabledChanged, Adiciona1, &QAction::setEnabled);
    connect(b_Exclui, &kt::SpeedButton::enabledChanged, Exclui1, &QAction::setEnabled);
    Modifica1->setVisible(false);
    // For a scroll area such as this grid, Qt gives the position in viewport coordinates. Mapping
    // it from the grid itself would shift the menu by the size of the headers.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Child_PopupMenu->popup(cxGrid1->viewport()->mapToGlobal(p)); });
}

// The datasets of the grids and the queries of the state, the errors and the account.
void TF_ArquivoRemessaDetalhe::ligaDados()
{
    // Nothing is opened in this step: it only assigns SQL, handlers and models, so the handlers
    // are in place before the first opening. For both grids the query sets the headings, while the
    // model reads the client dataset.
    Q_InstrucaoTitulo.SetSQL(remessa::SqlInstrucoesRemessa());
    Q_InstrucaoTitulo.BeforeOpen = [this](kt::DataSet& ds) { Q_InstrucaoTituloBeforeOpen(ds); };
    Q_InstrucaoTitulo.AfterOpen = [](kt::DataSet& ds) {
        // Pairs a field with its heading. SELECIONA appears as "Excluir": ticking a row marks it
        // for removal.
        MostraColunas(ds, {{"SELECIONA", "Excluir"},
                           {"NUMERO_TITULO", "No. Título"},
                           {"CODIGO_ESPECIE", "Espécie"},
                           {"RAZAO_SOCIAL", "Sacado"},
                           {"DATA_EMISSAO", "Emissão"},
                           {"DATA_VENCIMENTO_ORIGINAL", "Vencimento"},
                           {"SITUACAO", "Situação"},
                           {"VALOR", "Valor Título"},
                           {"DESCRICAO", "Instrução"},
                           {"NUMERO_TITULO_BANCO", "Número Título Banco"},
                           {"NOSSO_NUMERO_BCOCORRESPONDENTE", "Nosso Nº Corresp."},
                           {"CONTA_CORRENTE_TITULO", "Conta Corrente"},
                           {"SEQUENCIAL_BORDERO", "Borderô"},
                           {"ID_ESPECIE_COBRANCA", "Código"},
                           {"DESCRICAO_ESPECIE_COBRANCA", "Espécie de Cobrança"}});
        // The tick box is the one field freed for editing here, and this runs at each opening, so
        // a reopened query gets it writable again.
        ds.FieldByName(QStringLiteral("SELECIONA")).ReadOnly = false;
    };
    CDS_InstrucaoTitulo.LogChanges = false;   // selection and warnings are the window's own
    CDS_InstrucaoTitulo.AfterOpen = [this](kt::DataSet& ds) { CDS_InstrucaoTituloAfterOpen(ds); };
    DTS_InstrucaoTitulo = new kt::DataSetModel(&CDS_InstrucaoTitulo, this);
    DTS_InstrucaoTitulo->setObjectName(QStringLiteral("DTS_InstrucaoTitulo"));
    // Shows SELECIONA as a check box whose two values are 1 and 0.
    DTS_InstrucaoTitulo->SetCheckField(QStringLiteral("SELECIONA"), 1, 0);
    // The model asks for the style by row and role, so a row's look is worked out on request and
    // can follow changes in its data.
    DTS_InstrucaoTitulo->RowStyle = [this](int linha, int papel) { return cxGrid1DBTableView1CustomDrawCell(linha, papel); };
    cxGrid1->SetDataSource(DTS_InstrucaoTitulo);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    Q_Resumo.SetSQL(remessa::SqlResumoRemessa());
    // The key is read at the moment of opening, so reopening the summary follows the remittance
    // current at that time.
    Q_Resumo.BeforeOpen = [this](kt::DataSet&) {
        Q_Resumo.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(SequencialRemessa());
    };
    Q_Resumo.AfterOpen = [](kt::DataSet& ds) {
        const std::pair<const char*, const char*> colunas[] = {{"CODIGO_INSTRUCAO_COBRANCA", "Instrução"},
                                                              {"DESCRICAO_INSTRUCAO", "Descrição"},
                                                              {"QUANTIDADE_TITULO", "Quantidade"},
                                                              {"VALOR", "Valor"}};
        // Field names are plain ASCII, but headings carry accents and need UTF-8. Read as Latin-1,
        // the two bytes of "ç" in "Descrição" would show as "Ã§".
        for (const auto& [campo, titulo] : colunas)
            ds.FieldByName(QString::fromLatin1(campo)).DisplayLabel = QString::fromUtf8(titulo);
    };
    CDS_Resumo.AfterOpen = [this](kt::DataSet& ds) { CDS_ResumoAfterOpen(ds); };
    DTS_Resumo = new kt::DataSetModel(&CDS_Resumo, this);
    DTS_Resumo->setObjectName(QStringLiteral("DTS_Resumo"));
    cxGrid2->SetDataSource(DTS_Resumo);
    cxGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Among these last four queries, only the state query gets a BeforeOpen handler here. The
    // errors, count and account queries receive just their SQL, so any parameters must be filled
    // by whoever opens them.
    Q_SituacaoRemessa.SetSQL(remessa::SqlSituacaoRemessa());
    Q_SituacaoRemessa.BeforeOpen = [this](kt::DataSet& ds) { Q_SituacaoRemessaBeforeOpen(ds); };
    Q_ErrosRemessa.SetSQL(remessa::SqlErrosRemessa());
    Q_CountErrors.SetSQL(remessa::SqlQuantidadeErros());
    Q_ContaCorrente.SetSQL(SqlLayoutConta());
}

// The account lookup.
void TF_ArquivoRemessaDetalhe::ligaPesquisaConta()
{
    // Needs the lookup, DBEdit1 and the name label from criaCabecalho. The lookup returns the
    // account's key to the hidden DBEdit1 and its description to the label, so one choice updates
    // both.
    kvPesquisa1->MirovantOptions.SetSQL(SqlPesquisaContaDetalhe());
    kvPesquisa1->MirovantOptions.Result = 3;
    kvPesquisa1->MirovantOptions.SetReturn(DBEdit1);
    kvPesquisa1->MirovantOptions.Description = DBTextNOME_CONTA_CORRENTE;
    kvPesquisa1->MirovantOptions.ResultDesc = 2;
    kvPesquisa1->MirovantOptions.Default = 2;
    kvPesquisa1->MirovantOptions.Operator = kvPesquisa::Iniciado;
    kvPesquisa1->MirovantOptions.PacketRecords = -1;
    kvPesquisa1->MirovantOptions.MsgNotFound = QStringLiteral("Conta Não Encontrada");
    // Passes the lookup itself to the handler, which can then work on it before the search runs
    // with the window's current values.
    kvPesquisa1->OnParam = [this](TkvPesquisa& p) { kvPesquisa1Param(p); };
    kvPesquisa1->OnClick = [this] { kvPesquisa1Click(); };
}
