// The detail window's controls, built in the order the constructor calls these steps: the
// tool bar, the header, the two pages and what their grids show, the account lookup.

#include "retorno/janelas/arquivo_retorno_detalhe.h"

#include "forms/cabecalho_bandas.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/radio_group.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/consultas_retorno.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

#include <span>
#include <vector>

namespace {

// The grid shows the columns its row query selects first, with their captions.
void mostraGrade(kt::DataSet& ds, std::span<const retorno::ColunaDaGrade> grade)
{
    // The pairs keep the span's order and copy only the pointers, so the texts stay owned by the
    // column table passed in.
    std::vector<std::pair<const char*, const char*>> legendas;
    for (const retorno::ColunaDaGrade& c : grade)
        legendas.emplace_back(c.coluna, c.legenda);
    MostraColunas(ds, legendas);
}

// Text-only button for the pages, named so it can be found by object name. The 120 by 26 size is a
// minimum, so a layout may still make the button larger. No handler is set here: the rows page's
// buttons get theirs in LigaRevisao, the service page's in ligaServico.
kt::SpeedButton* botao(const QString& nome, const QString& caption, const QString& hint, QWidget* pai)
{
    auto* b = new kt::SpeedButton(nome, caption, hint, pai);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(120, 26);
    return b;
}

// Builds a grid whose header carries a band with the given text above the captions. Both grids of
// the rows page come from here; the service grid has a plain header and is built on its own.
kt::DBGrid* gradeComBanda(const QString& nome, const QString& banda, QWidget* pai)
{
    auto* g = new kt::DBGrid(pai);
    g->setObjectName(nome);
    // The band header has to be installed before the settings below: horizontalHeader() returns
    // whichever header the grid has at that moment, so a minimum width or stretch set earlier
    // would go to the header being replaced.
    g->setHorizontalHeader(new kt::CabecalhoBandas(g, {{banda, 0}}));
    g->ColunasPeloConteudo();
    g->horizontalHeader()->setMinimumSectionSize(60);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// "Importar Arquivo" and "Processar Retorno" on the tool bar.
void TF_ArquivoRetornoDetalhe::criaBarraDeFerramentas()
{
    B_ImportarArquivo = CriaBotao(QStringLiteral("B_ImportarArquivo"), QStringLiteral("&Importar Arquivo"),
                                  QStringLiteral("Importar o arquivo de retorno"), QStyle::SP_DialogOpenButton);
    B_ProcessarRetorno = CriaBotao(QStringLiteral("B_ProcessarRetorno"), QStringLiteral("&Processar Retorno"),
                                   QStringLiteral("Processar o retorno"), QStyle::SP_MediaPlay);
    // Nothing can be processed before rows exist. AjustaControlesRevisao later switches the pair:
    // a pending return with rows has "Processar Retorno" on and "Importar Arquivo" off, while a
    // return without rows has the reverse.
    B_ProcessarRetorno->setEnabled(false);
    B_ImportarArquivo->OnClick = [this] { B_ImportarArquivoClick(); };
    B_ProcessarRetorno->OnClick = [this] { B_ProcessarRetornoClick(); };
}

// The header: the return's date, bank, account and file, its layout, and the reading's bar
// with its "Cancelar".
void TF_ArquivoRetornoDetalhe::criaCabecalho()
{
    auto* cabecalho = new QWidget(Client);
    auto* h = new QHBoxLayout(cabecalho);
    h->setContentsMargins(0, 0, 0, 0);
    auto* dados = new QWidget(cabecalho);
    auto* g = new QGridLayout(dados);
    g->setContentsMargins(2, 2, 2, 2);
    DBTData = new QLabel(dados);
    DBTData->setObjectName(QStringLiteral("DBTData"));
    DBTBanco = new QLabel(dados);
    DBTBanco->setObjectName(QStringLiteral("DBTBanco"));
    DBEContaCorrente = new TkvDBEdit(dados);
    DBEContaCorrente->setObjectName(QStringLiteral("DBEContaCorrente"));
    // lista_ must already be set when this step runs, since its dataset is bound here. The field
    // follows the list's current return, and AjustaControlesRevisao allows the account to be
    // changed only while the return has no rows.
    DBEContaCorrente->SetDataField(&lista_->RetornosDaLista(), QStringLiteral("NUMERO_CONTA"));
    DBEContaCorrente->setMaximumWidth(120);
    // Only created and placed here. Its query, targets and handlers come in ligaPesquisaConta,
    // which needs this object, DBEContaCorrente and Label6 to exist.
    kvPesquisa1 = new TkvPesquisa(dados);
    kvPesquisa1->setObjectName(QStringLiteral("kvPesquisa1"));
    Label6 = new QLabel(dados);
    Label6->setObjectName(QStringLiteral("Label6"));
    // The lookup writes the account's description here; the minimum width keeps room for it while
    // the label is still empty.
    Label6->setMinimumWidth(220);
    DBTArquivo = new QLabel(dados);
    DBTArquivo->setObjectName(QStringLiteral("DBTArquivo"));
    // Lets the user select the file name and copy it.
    DBTArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(new QLabel(QStringLiteral("Data"), dados), 0, 0);
    // The values of date, bank and file span columns 1 to 3, because the account row splits the
    // same width into field, lookup button and description.
    g->addWidget(DBTData, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Banco"), dados), 1, 0);
    g->addWidget(DBTBanco, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Conta Corrente"), dados), 2, 0);
    g->addWidget(DBEContaCorrente, 2, 1);
    g->addWidget(kvPesquisa1, 2, 2);
    g->addWidget(Label6, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Arquivo"), dados), 3, 0);
    g->addWidget(DBTArquivo, 3, 1, 1, 3);
    // Spare width goes to the description's column, so the account field and its button stay
    // together beside their caption.
    g->setColumnStretch(3, 1);
    h->addWidget(dados, 1);
    rgLayout = new TRadioGroup(QStringLiteral(" Layout do Arquivo "),
                               {QStringLiteral("CNAB240 Febraban"), QStringLiteral("CNAB 400"), QStringLiteral("CNAB 444"),
                                QStringLiteral("CNAB240 Autbank")},
                               cabecalho);
    rgLayout->setObjectName(QStringLiteral("rgLayout"));
    defineLayout(1);
    // The group shows the layout but takes no choice from the user; the selection is changed from
    // code, through defineLayout.
    rgLayout->setEnabled(false);
    h->addWidget(rgLayout);
    // The order of these additions is the order on screen: header, reading bar, cancel button,
    // then the pages that criaPaginas appends. Running the steps in another order would move them.
    Client->layout()->addWidget(cabecalho);
    ProgressaoImportacao = new QProgressBar(Client);
    ProgressaoImportacao->setObjectName(QStringLiteral("ProgressaoImportacao"));
    // A hidden widget takes no room in the layout, so the pages sit right under the header until a
    // reading shows the bar.
    ProgressaoImportacao->hide();
    Client->layout()->addWidget(ProgressaoImportacao);
    B_CancelaImportacao = new kt::SpeedButton(QStringLiteral("B_CancelaImportacao"), QStringLiteral("Cancelar"),
                                              QStringLiteral("Cancelar a importação"), Client);
    B_CancelaImportacao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    B_CancelaImportacao->hide();
    // The click only raises the flag and returns. The reading stops when its own code looks at
    // cancelaLeitura_, not at the moment of the click.
    B_CancelaImportacao->OnClick = [this] { cancelaLeitura_ = true; };
    // QLayout::addWidget takes neither stretch nor alignment, hence the cast. It is unchecked, so
    // Client must keep a box layout. The alignment leaves the button at its own width on the right
    // instead of stretching it across the window.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(B_CancelaImportacao, 0, Qt::AlignRight);
}

// The pages: the rows of an own-reader account, or the boleto service's.
void TF_ArquivoRetornoDetalhe::criaPaginas()
{
    pnlPaginas = new QStackedWidget(Client);
    pnlPaginas->setObjectName(QStringLiteral("pnlPaginas"));
    // Both pages are created without a parent and pass to the stack when added below, which then
    // owns and deletes them. The first page added becomes the current one, so the window starts on
    // pnlTitulos until other code switches it.
    pnlTitulos = new QWidget;
    pnlTitulos->setObjectName(QStringLiteral("pnlTitulos"));
    PNL_RetornoPlugBoleto = new QWidget;
    PNL_RetornoPlugBoleto->setObjectName(QStringLiteral("PNL_RetornoPlugBoleto"));
    pnlPaginas->addWidget(pnlTitulos);
    pnlPaginas->addWidget(PNL_RetornoPlugBoleto);
    // The stretch of 1 gives the pages the space left over by the header, which was added with
    // none.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(pnlPaginas, 1);
}

// The rows page: the rows grid with its buttons, the selection and export buttons, the
// colours' legend and the error rows.
void TF_ArquivoRetornoDetalhe::criaPaginaTitulos()
{
    // The layout is installed on pnlTitulos, so criaPaginas must have run. The inner layouts start
    // without a parent and are taken over by this one when added.
    auto* titulos = new QVBoxLayout(pnlTitulos);
    titulos->setContentsMargins(0, 0, 0, 0);
    auto* meio = new QHBoxLayout;
    cxGridRetorno = gradeComBanda(QStringLiteral("cxGridRetorno"), QStringLiteral("Pressione <F3> para pesquisar nas colunas Destacadas"),
                                  pnlTitulos);
    meio->addWidget(cxGridRetorno, 1);
    // A widget rather than a bare layout, so the whole column of buttons can be hidden or disabled
    // in one call.
    pnlBotoesTitulos = new QWidget(pnlTitulos);
    pnlBotoesTitulos->setObjectName(QStringLiteral("pnlBotoesTitulos"));
    auto* lado = new QVBoxLayout(pnlBotoesTitulos);
    lado->setContentsMargins(0, 0, 0, 0);
    btnExcluir = botao(QStringLiteral("btnExcluir"), QStringLiteral("&Excluir"), QStringLiteral("Excluir os títulos selecionados"),
                       pnlBotoesTitulos);
    btnDetalhes = botao(QStringLiteral("btnDetalhes"), QStringLiteral("&Detalhes"), QStringLiteral("Detalhes do título"),
                        pnlBotoesTitulos);
    B_Corrige = botao(QStringLiteral("B_Corrige"), QStringLiteral("&Corrige"), QStringLiteral("Corrige Retorno"), pnlBotoesTitulos);
    for (kt::SpeedButton* b : {btnExcluir, btnDetalhes, B_Corrige})
        lado->addWidget(b);
    // The stretch at the end keeps the buttons packed at the top, level with the first rows of the
    // grid.
    lado->addStretch();
    meio->addWidget(pnlBotoesTitulos);
    titulos->addLayout(meio, 1);
    auto* baixo = new QHBoxLayout;
    b_SelecionarTodos = botao(QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"),
                              QStringLiteral("Selecionar Todos"), pnlTitulos);
    b_DesmarcarTodos = botao(QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), QStringLiteral("Desmarcar Todos"),
                             pnlTitulos);
    b_InverterSelecao = botao(QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"),
                              QStringLiteral("Inverter Seleção"), pnlTitulos);
    btnExportaExcel = retorno::BotaoExportar(pnlTitulos);
    // The list's type is written out so that buttons of different classes can share it as QWidget
    // pointers; a bare braced list has to deduce one single type.
    for (QWidget* w : std::initializer_list<QWidget*>{b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, btnExportaExcel})
        baixo->addWidget(w);
    baixo->addStretch();
    // This legend is fixed text. The colours painted on the rows come from
    // retorno::CoresLinhaRetorno, so a change of colour or meaning there has to be repeated here.
    // The captions have accents and are read as UTF-8; the colour names are plain ASCII and go
    // straight into the style sheet.
    for (const auto& [texto, cor] : {std::pair{"Título já liquidado", "red"}, std::pair{"Linha excluída", "gray"},
                                     std::pair{"Títulos Liquidados por PIX", "green"}}) {
        auto* legenda = new QLabel(QString::fromUtf8(texto), pnlTitulos);
        legenda->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromLatin1(cor)));
        baixo->addWidget(legenda);
    }
    titulos->addLayout(baixo);
    cxGridErros = gradeComBanda(QStringLiteral("cxGridErros"), QStringLiteral("Erros do Retorno"), pnlTitulos);
    // The height limit keeps the errors a short strip at the bottom; the rows grid above, with its
    // stretch, takes the rest.
    cxGridErros->setMaximumHeight(140);
    titulos->addWidget(cxGridErros);
}

// The boleto service page: its state, its rows with their buttons and its bar.
void TF_ArquivoRetornoDetalhe::criaPaginaServico()
{
    // Needs PNL_RetornoPlugBoleto from criaPaginas, and must come before ligaGrades and
    // ligaServico, which use the grid and buttons created here.
    auto* servico = new QVBoxLayout(PNL_RetornoPlugBoleto);
    servico->setContentsMargins(0, 0, 0, 0);
    gbTitulosPlugBoleto = new QGroupBox(QStringLiteral("Títulos"), PNL_RetornoPlugBoleto);
    gbTitulosPlugBoleto->setObjectName(QStringLiteral("gbTitulosPlugBoleto"));
    auto* grupo = new QHBoxLayout(gbTitulosPlugBoleto);
    B_ConsultaRetornoPlugBoleto = botao(QStringLiteral("B_ConsultaRetornoPlugBoleto"), QStringLiteral("Consultar"),
                                        QStringLiteral("Consultar o retorno no PlugBoleto"), gbTitulosPlugBoleto);
    LBL_SituacaoPB = new QLabel(gbTitulosPlugBoleto);
    LBL_SituacaoPB->setObjectName(QStringLiteral("LBL_SituacaoPB"));
    LBL_SituacaoPB->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    grupo->addWidget(B_ConsultaRetornoPlugBoleto);
    grupo->addSpacing(12);
    grupo->addWidget(new QLabel(QStringLiteral("Situação:"), gbTitulosPlugBoleto));
    grupo->addWidget(LBL_SituacaoPB, 1);
    servico->addWidget(gbTitulosPlugBoleto);
    auto* meioPB = new QHBoxLayout;
    CXG_RetornoPlugBoleto = new kt::DBGrid(PNL_RetornoPlugBoleto);
    CXG_RetornoPlugBoleto->setObjectName(QStringLiteral("CXG_RetornoPlugBoleto"));
    CXG_RetornoPlugBoleto->ColunasPeloConteudo();
    CXG_RetornoPlugBoleto->horizontalHeader()->setStretchLastSection(true);
    meioPB->addWidget(CXG_RetornoPlugBoleto, 1);
    auto* ladoPB = new QVBoxLayout;
    B_ExcluiTituloPlugBoleto = botao(QStringLiteral("B_ExcluiTituloPlugBoleto"), QStringLiteral("Excluir"),
                                     QStringLiteral("Excluir Registro"), PNL_RetornoPlugBoleto);
    ladoPB->addWidget(B_ExcluiTituloPlugBoleto);
    ladoPB->addStretch();
    meioPB->addLayout(ladoPB);
    servico->addLayout(meioPB, 1);
    auto* baixoPB = new QHBoxLayout;
    B_InverterSelecaoPlugBoleto = botao(QStringLiteral("B_InverterSelecaoPlugBoleto"), QStringLiteral("Inverter Seleção"),
                                        QStringLiteral("Inverter Seleção"), PNL_RetornoPlugBoleto);
    B_DesmarcarTodosPlugBoleto = botao(QStringLiteral("B_DesmarcarTodosPlugBoleto"), QStringLiteral("Desmarcar Todos"),
                                       QStringLiteral("Desmarcar Todos Boletos"), PNL_RetornoPlugBoleto);
    B_MarcarTodosPlugBoleto = botao(QStringLiteral("B_MarcarTodosPlugBoleto"), QStringLiteral("Selecionar Todos"),
                                    QStringLiteral("Selecionar Todos Plug Boleto"), PNL_RetornoPlugBoleto);
    LBL_SituacaoProcessamento = new QLabel(PNL_RetornoPlugBoleto);
    LBL_SituacaoProcessamento->setObjectName(QStringLiteral("LBL_SituacaoProcessamento"));
    LBL_SituacaoProcessamento->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Hidden from the start, so it leaves no gap beside the tick buttons until there is a state to
    // show.
    LBL_SituacaoProcessamento->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{B_InverterSelecaoPlugBoleto, B_DesmarcarTodosPlugBoleto, B_MarcarTodosPlugBoleto})
        baixoPB->addWidget(w);
    baixoPB->addWidget(LBL_SituacaoProcessamento);
    baixoPB->addStretch();
    servico->addLayout(baixoPB);
    PGB_RetornoPlugBoleto = new QProgressBar(PNL_RetornoPlugBoleto);
    PGB_RetornoPlugBoleto->setObjectName(QStringLiteral("PGB_RetornoPlugBoleto"));
    // A new QProgressBar has no value yet and shows no percentage; 0 puts it at the start of its
    // default range of 0 to 100.
    PGB_RetornoPlugBoleto->setValue(0);
    // Shown while a command moves it: idle at 0 % it would look like a job that never ends.
    PGB_RetornoPlugBoleto->hide();
    servico->addWidget(PGB_RetornoPlugBoleto);
}

// The grids' datasets: the return rows with the grid's captions and the columns the review
// edits, the error rows (stored by processing, never here) and the service's rows.
void TF_ArquivoRetornoDetalhe::ligaGrades()
{
    // The handler already on the query is copied into the lambda before the assignment replaces
    // it, and runs first, so its work is done before captions and formats are set. It is called
    // without a test, so it must have been set before this step. A second call of this method
    // would wrap the handler again and repeat the work at each open. The settings are made at
    // opening, so a query already open gets them only when reopened.
    qryRetorno.AfterOpen = [abertas = qryRetorno.AfterOpen](kt::DataSet& ds) {
        abertas(ds);
        mostraGrade(ds, retorno::GradeLinhasRetorno());
        for (const char* valor : {"VALOR_ABERTO", "VALOR_PAGO", "VALOR_DESPESA", "VALOR_ACRESCIMO", "VALOR_DESCONTO", "VALOR_BRUTO",
                                  "VALOR_ENCARGOS"})
            ds.FieldByName(QString::fromLatin1(valor)).DisplayFormat = QStringLiteral("R$ ,0.00;R$ - ,0.00");
        // A code, not an amount: shown as a whole number without decimals or currency.
        ds.FieldByName(QStringLiteral("CODIGO_EMPRESA_BANCO")).DisplayFormat = QStringLiteral("0");
        // The review edits these; the title key only through its lookup.
        for (const char* editavel : {"SEQUENCIAL_TITULO_RECEBER", "NUMERO_CONTA_CORRENTE", "CARTEIRA_TITULO", "CARTEIRA_BANCO",
                                     "MOTIVO_PROTESTO", "IDENTIFICADOR_TITULO_BANCO"})
            ds.FieldByName(QString::fromLatin1(editavel)).ReadOnly = false;
    };
    // The model reads m_cdsRetorno, the dataset that the ticks, exclusions and corrections change,
    // and not the query that carries the handler above.
    dtsRetorno = new kt::DataSetModel(&m_cdsRetorno, this);
    dtsRetorno->setObjectName(QStringLiteral("dtsRetorno"));
    // The column is drawn as a check box that stores 1 when ticked and 0 when not.
    dtsRetorno->SetCheckField(QStringLiteral("SELECIONA"), 1, 0);
    // The grid has to sit directly on this model. The review's delegate and its F3 key find the
    // column by casting the index's model to kt::DataSetModel; with a proxy in between they would
    // get an empty name, and the title key would lose its lookup and open as an ordinary editable
    // cell. LigaRevisao also sets the row colours on this model, so it runs after this step.
    cxGridRetorno->SetDataSource(dtsRetorno);

    // ---- error rows: stored by processing, never here
    qryErros.AfterOpen = [abertas = qryErros.AfterOpen](kt::DataSet& ds) {
        abertas(ds);
        MostraColunas(ds, {{"LINHA", "Linha"}, {"MENSAGEM", "Mensagem de Erro"}});
    };
    dtsErros = new kt::DataSetModel(&m_cdsErros, this);
    dtsErros->setObjectName(QStringLiteral("dtsErros"));
    // The whole model is closed to editing, so no cell of the error grid can be changed.
    dtsErros->ReadOnly = true;
    cxGridErros->SetDataSource(dtsErros);

    // Unlike the two handlers above, this one takes the place of any earlier AfterOpen instead of
    // calling it first.
    Q_RetornoPlugBoleto.AfterOpen = [](kt::DataSet& ds) {
        mostraGrade(ds, retorno::GradeLinhasServico());
        // The user must be able to tick rows, so the tick column is opened for editing each time
        // the query opens.
        ds.FieldByName(QStringLiteral("SELECIONA_EXCLUI")).ReadOnly = false;
    };
    DTS_RetornoPlugBoleto = new kt::DataSetModel(&CDS_RetornoPlugBoleto, this);
    DTS_RetornoPlugBoleto->setObjectName(QStringLiteral("DTS_RetornoPlugBoleto"));
    DTS_RetornoPlugBoleto->SetCheckField(QStringLiteral("SELECIONA_EXCLUI"), 1, 0);
    CXG_RetornoPlugBoleto->SetDataSource(DTS_RetornoPlugBoleto);
}

// The account field and its lookup.
void TF_ArquivoRetornoDetalhe::ligaPesquisaConta()
{
    kvPesquisa1->MirovantOptions.SetSQL(SqlPesquisaContaDetalhe());   // the same lookup as the remittance detail
    kvPesquisa1->MirovantOptions.Result = 1;
    // The account found goes to the header's field and its description to Label6, so criaCabecalho
    // must have run before this step.
    kvPesquisa1->MirovantOptions.SetReturn(DBEContaCorrente);
    kvPesquisa1->MirovantOptions.Description = Label6;
    kvPesquisa1->MirovantOptions.ResultDesc = 2;
    kvPesquisa1->MirovantOptions.Default = 2;
    kvPesquisa1->MirovantOptions.Operator = kvPesquisa::Iniciado;
    kvPesquisa1->MirovantOptions.PacketRecords = -1;
    kvPesquisa1->MirovantOptions.MsgNotFound = QStringLiteral("Conta Não Encontrada");
    kvPesquisa1->OnParam = [this](TkvPesquisa& p) { kvPesquisa1Param(p); };
    kvPesquisa1->OnClick = [this] { kvPesquisa1Click(); };
    // The handlers for leaving the account field and for its keys are attached to the lookup, not
    // to DBEContaCorrente itself; look here when changing how the field reacts.
    kvPesquisa1->OnExitReturn = [this] { DBEContaCorrenteExit(); };
    kvPesquisa1->OnKeyDownReturn = [this](QKeyEvent& k) { DBEContaCorrenteKeyDown(k); };
}

// The boleto service page's buttons.
void TF_ArquivoRetornoDetalhe::ligaServico()
{
    // The buttons come from criaPaginaServico, which must run first. Each OnClick holds one
    // handler, so assigning another later replaces this one. The lambdas capture the window, which
    // owns the buttons through their parents and so outlives them.
    B_ConsultaRetornoPlugBoleto->OnClick = [this] { B_ConsultaRetornoPlugBoletoClick(); };
    B_ExcluiTituloPlugBoleto->OnClick = [this] { B_ExcluiTituloPlugBoletoClick(); };
    B_MarcarTodosPlugBoleto->OnClick = [this] { B_MarcarTodosPlugBoletoClick(); };
    B_DesmarcarTodosPlugBoleto->OnClick = [this] { B_DesmarcarTodosPlugBoletoClick(); };
    B_InverterSelecaoPlugBoleto->OnClick = [this] { B_InverterSelecaoPlugBoletoClick(); };
}
