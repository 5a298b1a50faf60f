#include "retorno/janelas/arquivo_retorno_detalhe.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "forms/cabecalho_bandas.h"
#include "forms/kv_data_control.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_pesquisa.h"
#include "forms/num_edit.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/radio_group.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/casamento_retorno.h"
#include "retorno/consultas_retorno.h"
#include "retorno/importacao_retorno.h"
#include "retorno/processamento_retorno.h"
#include "retorno/retorno_plugboleto.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace {

// The grid shows the columns its row query selects first, with their captions.
void mostraGrade(kt::DataSet& ds, std::span<const retorno::ColunaDaGrade> grade)
{
    std::vector<std::pair<const char*, const char*>> legendas;
    for (const retorno::ColunaDaGrade& c : grade)
        legendas.emplace_back(c.coluna, c.legenda);
    MostraColunas(ds, legendas);
}

bool ehZeroOuVazio(const QString& numero)
{
    double v = 0;
    return numero.trimmed().isEmpty() || (kt::TryStrToFloat(numero.trimmed(), v) && v == 0);
}

kt::SpeedButton* botao(const QString& nome, const QString& caption, const QString& hint, QWidget* pai)
{
    auto* b = new kt::SpeedButton(nome, caption, hint, pai);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(120, 26);
    return b;
}

kt::DBGrid* gradeComBanda(const QString& nome, const QString& banda, QWidget* pai)
{
    auto* g = new kt::DBGrid(pai);
    g->setObjectName(nome);
    g->setHorizontalHeader(new kt::CabecalhoBandas(g, {{banda, 0}}));
    g->ColunasPeloConteudo();
    g->horizontalHeader()->setMinimumSectionSize(60);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

retorno::ListaRetornos& listaDe(QWidget* owner)
{
    auto* lista = dynamic_cast<retorno::ListaRetornos*>(owner);
    if (!lista)
        throw Erro(QStringLiteral("TF_ArquivoRetornoDetalhe: a janela precisa da lista de retornos que a abriu."));
    return *lista;
}

} // namespace

TF_ArquivoRetornoDetalhe::TF_ArquivoRetornoDetalhe(QWidget* owner)
    : TCF_DetailGrid7(owner),
      ligacao_(listaDe(owner), owner, reacoes()),
      sessao_(Conexao(), ligacao_, ligacao_, ligacao_),
      qryRetorno(sessao_.dados.qryRetorno),
      m_cdsRetorno(sessao_.dados.cdsRetorno),
      qryErros(sessao_.dados.qryErros),
      m_cdsErros(sessao_.dados.cdsErros),
      qryLog(sessao_.dados.qryLog),
      m_cdsLog(sessao_.dados.cdsLog),
      qryLogItem(sessao_.dados.qryLogItem),
      cdsLogItem(sessao_.dados.cdsLogItem),
      m_qryBanco(sessao_.dados.qryBanco),
      qryContaCorrente(sessao_.dados.qryContaCorrente),
      Q_RetornoPlugBoleto(sessao_.dados.Q_RetornoPlugBoleto),
      CDS_RetornoPlugBoleto(sessao_.dados.CDS_RetornoPlugBoleto),
      dono_(owner),
      lista_(&listaDe(owner))
{
    setObjectName(QStringLiteral("F_ArquivoRetornoDetalhe"));
    setWindowTitle(QStringLiteral("Importação do Arquivo Retorno"));

    // ---- tool bar
    B_ImportarArquivo = CriaBotao(QStringLiteral("B_ImportarArquivo"), QStringLiteral("&Importar Arquivo"),
                                  QStringLiteral("Importar o arquivo de retorno"), QStyle::SP_DialogOpenButton);
    B_ProcessarRetorno = CriaBotao(QStringLiteral("B_ProcessarRetorno"), QStringLiteral("&Processar Retorno"),
                                   QStringLiteral("Processar o retorno"), QStyle::SP_MediaPlay);
    B_ProcessarRetorno->setEnabled(false);
    B_ImportarArquivo->OnClick = [this] { B_ImportarArquivoClick(); };
    B_ProcessarRetorno->OnClick = [this] { B_ProcessarRetornoClick(); };

    // ---- header: the return, its account and layout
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
    DBEContaCorrente->SetDataField(&lista_->RetornosDaLista(), QStringLiteral("NUMERO_CONTA"));
    DBEContaCorrente->setMaximumWidth(120);
    kvPesquisa1 = new TkvPesquisa(dados);
    kvPesquisa1->setObjectName(QStringLiteral("kvPesquisa1"));
    Label6 = new QLabel(dados);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setMinimumWidth(220);
    DBTArquivo = new QLabel(dados);
    DBTArquivo->setObjectName(QStringLiteral("DBTArquivo"));
    DBTArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(new QLabel(QStringLiteral("Data"), dados), 0, 0);
    g->addWidget(DBTData, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Banco"), dados), 1, 0);
    g->addWidget(DBTBanco, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Conta Corrente"), dados), 2, 0);
    g->addWidget(DBEContaCorrente, 2, 1);
    g->addWidget(kvPesquisa1, 2, 2);
    g->addWidget(Label6, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Arquivo"), dados), 3, 0);
    g->addWidget(DBTArquivo, 3, 1, 1, 3);
    g->setColumnStretch(3, 1);
    h->addWidget(dados, 1);
    rgLayout = new TRadioGroup(QStringLiteral(" Layout do Arquivo "),
                               {QStringLiteral("CNAB240 Febraban"), QStringLiteral("CNAB 400"), QStringLiteral("CNAB 444"),
                                QStringLiteral("CNAB240 Autbank")},
                               cabecalho);
    rgLayout->setObjectName(QStringLiteral("rgLayout"));
    defineLayout(1);
    rgLayout->setEnabled(false);
    h->addWidget(rgLayout);
    Client->layout()->addWidget(cabecalho);
    ProgressaoImportacao = new QProgressBar(Client);
    ProgressaoImportacao->setObjectName(QStringLiteral("ProgressaoImportacao"));
    ProgressaoImportacao->hide();
    Client->layout()->addWidget(ProgressaoImportacao);
    B_CancelaImportacao = new kt::SpeedButton(QStringLiteral("B_CancelaImportacao"), QStringLiteral("Cancelar"),
                                              QStringLiteral("Cancelar a importação"), Client);
    B_CancelaImportacao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    B_CancelaImportacao->hide();
    B_CancelaImportacao->OnClick = [this] { cancelaLeitura_ = true; };
    static_cast<QBoxLayout*>(Client->layout())->addWidget(B_CancelaImportacao, 0, Qt::AlignRight);

    // ---- pages: the rows of an own-reader account, or the boleto service's
    pnlPaginas = new QStackedWidget(Client);
    pnlPaginas->setObjectName(QStringLiteral("pnlPaginas"));
    pnlTitulos = new QWidget;
    pnlTitulos->setObjectName(QStringLiteral("pnlTitulos"));
    PNL_RetornoPlugBoleto = new QWidget;
    PNL_RetornoPlugBoleto->setObjectName(QStringLiteral("PNL_RetornoPlugBoleto"));
    pnlPaginas->addWidget(pnlTitulos);
    pnlPaginas->addWidget(PNL_RetornoPlugBoleto);
    static_cast<QBoxLayout*>(Client->layout())->addWidget(pnlPaginas, 1);

    auto* titulos = new QVBoxLayout(pnlTitulos);
    titulos->setContentsMargins(0, 0, 0, 0);
    auto* meio = new QHBoxLayout;
    cxGridRetorno = gradeComBanda(QStringLiteral("cxGridRetorno"), QStringLiteral("Pressione <F3> para pesquisar nas colunas Destacadas"),
                                  pnlTitulos);
    meio->addWidget(cxGridRetorno, 1);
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
    for (QWidget* w : std::initializer_list<QWidget*>{b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, btnExportaExcel})
        baixo->addWidget(w);
    baixo->addStretch();
    for (const auto& [texto, cor] : {std::pair{"Título já liquidado", "red"}, std::pair{"Linha excluída", "gray"},
                                     std::pair{"Títulos Liquidados por PIX", "green"}}) {
        auto* legenda = new QLabel(QString::fromUtf8(texto), pnlTitulos);
        legenda->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromLatin1(cor)));
        baixo->addWidget(legenda);
    }
    titulos->addLayout(baixo);
    cxGridErros = gradeComBanda(QStringLiteral("cxGridErros"), QStringLiteral("Erros do Retorno"), pnlTitulos);
    cxGridErros->setMaximumHeight(140);
    titulos->addWidget(cxGridErros);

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
    LBL_SituacaoProcessamento->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{B_InverterSelecaoPlugBoleto, B_DesmarcarTodosPlugBoleto, B_MarcarTodosPlugBoleto})
        baixoPB->addWidget(w);
    baixoPB->addWidget(LBL_SituacaoProcessamento);
    baixoPB->addStretch();
    servico->addLayout(baixoPB);
    PGB_RetornoPlugBoleto = new QProgressBar(PNL_RetornoPlugBoleto);
    PGB_RetornoPlugBoleto->setObjectName(QStringLiteral("PGB_RetornoPlugBoleto"));
    PGB_RetornoPlugBoleto->setValue(0);
    // Shown while a command moves it: idle at 0 % it would look like a job that never ends.
    PGB_RetornoPlugBoleto->hide();
    servico->addWidget(PGB_RetornoPlugBoleto);

    // ---- return rows: the grid's captions and the columns the review edits
    qryRetorno.AfterOpen = [abertas = qryRetorno.AfterOpen](kt::DataSet& ds) {
        abertas(ds);
        mostraGrade(ds, retorno::GradeLinhasRetorno());
        for (const char* valor : {"VALOR_ABERTO", "VALOR_PAGO", "VALOR_DESPESA", "VALOR_ACRESCIMO", "VALOR_DESCONTO", "VALOR_BRUTO",
                                  "VALOR_ENCARGOS"})
            ds.FieldByName(QString::fromLatin1(valor)).DisplayFormat = QStringLiteral("R$ ,0.00;R$ - ,0.00");
        ds.FieldByName(QStringLiteral("CODIGO_EMPRESA_BANCO")).DisplayFormat = QStringLiteral("0");
        // The review edits these; the title key only through its lookup.
        for (const char* editavel : {"SEQUENCIAL_TITULO_RECEBER", "NUMERO_CONTA_CORRENTE", "CARTEIRA_TITULO", "CARTEIRA_BANCO",
                                     "MOTIVO_PROTESTO", "IDENTIFICADOR_TITULO_BANCO"})
            ds.FieldByName(QString::fromLatin1(editavel)).ReadOnly = false;
    };
    dtsRetorno = new kt::DataSetModel(&m_cdsRetorno, this);
    dtsRetorno->setObjectName(QStringLiteral("dtsRetorno"));
    dtsRetorno->SetCheckField(QStringLiteral("SELECIONA"), 1, 0);
    cxGridRetorno->SetDataSource(dtsRetorno);

    // ---- error rows: stored by processing, never here
    qryErros.AfterOpen = [abertas = qryErros.AfterOpen](kt::DataSet& ds) {
        abertas(ds);
        MostraColunas(ds, {{"LINHA", "Linha"}, {"MENSAGEM", "Mensagem de Erro"}});
    };
    dtsErros = new kt::DataSetModel(&m_cdsErros, this);
    dtsErros->setObjectName(QStringLiteral("dtsErros"));
    dtsErros->ReadOnly = true;
    cxGridErros->SetDataSource(dtsErros);

    Q_RetornoPlugBoleto.AfterOpen = [](kt::DataSet& ds) {
        mostraGrade(ds, retorno::GradeLinhasServico());
        ds.FieldByName(QStringLiteral("SELECIONA_EXCLUI")).ReadOnly = false;
    };
    DTS_RetornoPlugBoleto = new kt::DataSetModel(&CDS_RetornoPlugBoleto, this);
    DTS_RetornoPlugBoleto->setObjectName(QStringLiteral("DTS_RetornoPlugBoleto"));
    DTS_RetornoPlugBoleto->SetCheckField(QStringLiteral("SELECIONA_EXCLUI"), 1, 0);
    CXG_RetornoPlugBoleto->SetDataSource(DTS_RetornoPlugBoleto);

    // ---- the account field and its lookup
    kvPesquisa1->MirovantOptions.SetSQL(SqlPesquisaContaDetalhe());   // the same lookup as the remittance detail
    kvPesquisa1->MirovantOptions.Result = 1;
    kvPesquisa1->MirovantOptions.SetReturn(DBEContaCorrente);
    kvPesquisa1->MirovantOptions.Description = Label6;
    kvPesquisa1->MirovantOptions.ResultDesc = 2;
    kvPesquisa1->MirovantOptions.Default = 2;
    kvPesquisa1->MirovantOptions.Operator = kvPesquisa::Iniciado;
    kvPesquisa1->MirovantOptions.PacketRecords = -1;
    kvPesquisa1->MirovantOptions.MsgNotFound = QStringLiteral("Conta Não Encontrada");
    kvPesquisa1->OnParam = [this](TkvPesquisa& p) { kvPesquisa1Param(p); };
    kvPesquisa1->OnClick = [this] { kvPesquisa1Click(); };
    kvPesquisa1->OnExitReturn = [this] { DBEContaCorrenteExit(); };
    kvPesquisa1->OnKeyDownReturn = [this](QKeyEvent& k) { DBEContaCorrenteKeyDown(k); };

    // ---- processing and the boleto service page
    B_ConsultaRetornoPlugBoleto->OnClick = [this] { B_ConsultaRetornoPlugBoletoClick(); };
    B_ExcluiTituloPlugBoleto->OnClick = [this] { B_ExcluiTituloPlugBoletoClick(); };
    B_MarcarTodosPlugBoleto->OnClick = [this] { B_MarcarTodosPlugBoletoClick(); };
    B_DesmarcarTodosPlugBoleto->OnClick = [this] { B_DesmarcarTodosPlugBoletoClick(); };
    B_InverterSelecaoPlugBoleto->OnClick = [this] { B_InverterSelecaoPlugBoletoClick(); };
    // ---- end of processing and the boleto service page

    LigaRevisao();
    resize(1000, 640);
}

TF_ArquivoRetornoDetalhe::~TF_ArquivoRetornoDetalhe()
{
    cxGridRetorno->SetDataSource(nullptr);
    cxGridErros->SetDataSource(nullptr);
    CXG_RetornoPlugBoleto->SetDataSource(nullptr);
}

kt::ClientDataSet& TF_ArquivoRetornoDetalhe::RetornoDaLista() const { return lista_->RetornosDaLista(); }

retorno::LigacaoDaJanela::Reacoes TF_ArquivoRetornoDetalhe::reacoes()
{
    return {[this] { gravaRetorno(); }, [this] { return B_ProcessarRetorno->isEnabled(); }, [this] { processaRetorno(); },
            [this](retorno::Barra barra, retorno::Passo passo, int maximo) { MostraProgresso(barra, passo, maximo); },
            [this](const retorno::Aviso& aviso) { ReageAoComando(aviso); }};
}

bool TF_ArquivoRetornoDetalhe::haLinhas() const { return m_cdsRetorno.Active() && !m_cdsRetorno.IsEmpty(); }

// ---------------------------------------------------------------- the layout and the reading's bar

FormatoRemessa TF_ArquivoRetornoDetalhe::FormatoLayout() const { return sessao_.leitura.formato; }

void TF_ArquivoRetornoDetalhe::defineLayout(int item)
{
    // The radio group's position is the stored code: the one place it becomes a format.
    rgLayout->SetItemIndex(item);
    sessao_.leitura.formato = FormatoDoCodigo(rgLayout->ItemIndex());
}

void TF_ArquivoRetornoDetalhe::leituraInicia(int maximo)
{
    // One step more than the lines: the last is taken once the rows are on the screen.
    ProgressaoImportacao->setRange(0, std::max(0, maximo) + 1);
    ProgressaoImportacao->setValue(0);
    linhasDaBarra_ = 0;
    barraMovida_.invalidate();
}

bool TF_ArquivoRetornoDetalhe::moveBarra(QProgressBar& barra, int passos)
{
    // By hundredths, at most every kIntervaloEventosMs, and at its last step: a bar
    // repaints itself at once when its value changes.
    const int ultima = barra.maximum();
    if (passos != ultima &&
        (passos - barra.value() < std::max(1, ultima / 100) || (barraMovida_.isValid() && barraMovida_.elapsed() < retorno::kIntervaloEventosMs)))
        return false;
    barra.setValue(passos);
    barraMovida_.start();
    return true;
}

void TF_ArquivoRetornoDetalhe::leituraAvanca()
{
    // The reader asks before each line: the import undoes what was read and says so.
    if (cancelaLeitura_ && ProgressaoImportacao->isVisible()) {
        leituraCancelada_ = true;
        Abort();
    }
    // The last step of the bar is the rows shown, not a line.
    const int ultima = ProgressaoImportacao->maximum() - 1;
    if (linhasDaBarra_ >= ultima)
        return;
    ++linhasDaBarra_;
    if (linhasDaBarra_ == ultima)
        ProgressaoImportacao->setValue(linhasDaBarra_);
    else
        moveBarra(*ProgressaoImportacao, linhasDaBarra_);
}

// ---------------------------------------------------------------- return rows and the log row

// ---------------------------------------------------------------- create and show

void TF_ArquivoRetornoDetalhe::FormCreate()
{
    TCF_DetailGrid7::FormCreate();
    for (kt::DBGrid* grade : {cxGridRetorno, cxGridErros, CXG_RetornoPlugBoleto})
        retorno::AplicaEstiloRetorno(*grade);
}

void TF_ArquivoRetornoDetalhe::FormShow()
{
    TCF_DetailGrid7::FormShow();
    kt::ClientDataSet& r = RetornoDaLista();
    const auto linha = [&r](const char* campo) -> kt::Field& { return r.FieldByName(QString::fromLatin1(campo)); };
    // 1-2
    sessao_.leitura.DefineCodigoBanco(linha("CODIGO_BANCO").AsFloat());
    const double codigo_banco = sessao_.leitura.codigo_banco();
    contaEntrada_ = linha("SEQUENCIAL_CONTA_CORRENTE").AsFloat();
    processou = false;
    sessao_.utilizaCobreBemX = 0;
    DBTData->setText(kt::DateTimeToStr(linha("DATA").AsDateTime()));
    DBTBanco->setText(kt::FloatToStr(codigo_banco) + QStringLiteral(" - ") + linha("NOME_BANCO").AsString());
    // 3-4
    sessao_.dados.AbreBanco(codigo_banco);
    sessao_.dados.AbreLinhas(linha("SEQUENCIAL_RETORNO").AsFloat());
    CDS_RetornoPlugBoleto.Close();
    CDS_RetornoPlugBoleto.Open();
    // 5-7
    const auto contaDaPrimeiraLinha = [&] {
        m_cdsRetorno.First();
        const QVariant conta = haLinhas() ? m_cdsRetorno.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).Value() : QVariant();
        // The same key again is no change: the row is not put into edit for the close to ask about.
        if (kt::SameValue(linha("SEQUENCIAL_CONTA_CORRENTE").Value(), conta))
            return;
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        linha("SEQUENCIAL_CONTA_CORRENTE").SetValue(conta);
    };
    contaDaPrimeiraLinha();
    LBL_SituacaoPB->setText(linha("SITUACAO_PLUGBOLETO").AsString() == QLatin1String("Processado") ? QStringLiteral("Processado")
                                                                                                   : QStringLiteral("Em Processamento"));
    if (haLinhas()) {
        contaDaPrimeiraLinha();
        defineLayout(m_cdsRetorno.FieldByName(QStringLiteral("LAYOUT_RETORNO")).AsInteger());
        Label6->setText(m_cdsRetorno.FieldByName(QStringLiteral("NOME")).AsString());
    } else {
        Label6->clear();
    }
    // 8-9
    RecarregaLogs();
    lista_->LembraDiretorio(QString());
    const QVariant diretorio = BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.PARAMETROS"), QStringLiteral("DIRETORIO_RETORNO"),
                                               QStringLiteral("CODIGO_EMPRESA"), QString(), lista_->EmpresaDaLista());
    if (diretorio.isValid() && !diretorio.isNull())
        lista_->LembraDiretorio(diretorio.toString());
    // 10
    const bool excluido = linha("EXCLUIDO").AsFloat() != 0;
    const bool processado = linha("PROCESSADO").AsFloat() != 0;
    const bool linhas = haLinhas();
    if (!excluido && !processado) {
        B_ImportarArquivo->setEnabled(true);
        B_Grava->setEnabled(true);
        HabilitaControles(this, true);
        rgLayout->setEnabled(false);
        if (kt::ClientDataSet* lista = MainTable(); lista && lista->CheckRights && lista->Rights.NO_Insert)
            B_Novo->setEnabled(false);
        habilitaConta(!linhas);
        atualizaCorrige();
        btnDetalhes->setEnabled(linhas);
        btnExcluir->setEnabled(linhas);
        cxGridRetorno->SetReadOnly(false);
        m_cdsRetorno.FieldByName(QStringLiteral("SELECIONA")).ReadOnly = false;
    } else {
        HabilitaControles(this, false);
        habilitaConta(false);
        btnDetalhes->setEnabled(linhas);
        cxGridRetorno->SetReadOnly(true);
        m_cdsRetorno.FieldByName(QStringLiteral("SELECIONA")).ReadOnly = true;
        B_Sair->setEnabled(true);
        btnExportaExcel->setEnabled(true);
        if (!linhas)
            ::ExibeMensagem(QStringLiteral("Esse Retorno não possui Histórico de Importação de Arquivo! "), informacao);
    }
    // 11
    if (linha("NUMERO_CONTA").AsString().trimmed().isEmpty()) {
        habilitaConta(true);
        pnlPaginas->setCurrentWidget(pnlTitulos);
        ExibeBotoesTitulos(true);
    } else {
        DBEContaCorrenteExit();
        AjustaPaginaTipoRemessa(contaEntrada_);
        habilitaConta(false);
    }
    // 12
    HabilitaBotoesPlugBoleto(false);
}

void TF_ArquivoRetornoDetalhe::habilitaConta(bool habilita)
{
    DBEContaCorrente->setEnabled(habilita);
    DBEContaCorrente->setReadOnly(!habilita);
    kvPesquisa1->setEnabled(habilita);
    QPalette p = DBEContaCorrente->palette();
    p.setColor(QPalette::Base, habilita ? QColor(Qt::white) : palette().color(QPalette::Button));
    DBEContaCorrente->setPalette(p);
}

void TF_ArquivoRetornoDetalhe::atualizaCorrige()
{
    B_Corrige->setEnabled(retorno::ERejeicaoTituloNaoRegistrado(m_cdsRetorno, sessao_.leitura.codigo_banco()) &&
                          RetornoDaLista().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0);
}

QString TF_ArquivoRetornoDetalhe::AjustaPaginaTipoRemessa(double sequencialConta)
{
    const QString tipo = TipoRemessaConta(Conexao(), sequencialConta);
    const bool servico = TipoServicoBoleto(tipo);
    pnlPaginas->setCurrentWidget(servico ? PNL_RetornoPlugBoleto : pnlTitulos);
    ExibeBotoesTitulos(!servico);
    return tipo;
}

void TF_ArquivoRetornoDetalhe::ExibeBotoesTitulos(bool exibe)
{
    for (QWidget* w : std::initializer_list<QWidget*>{b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, btnExportaExcel,
                                                      pnlBotoesTitulos})
        w->setVisible(exibe);
}

void TF_ArquivoRetornoDetalhe::HabilitaBotoesPlugBoleto(bool verificaToken)
{
    kt::ClientDataSet& r = RetornoDaLista();
    if (r.FieldByName(QStringLiteral("SITUACAO_PLUGBOLETO")).AsString() == QLatin1String("Processado")) {
        for (kt::SpeedButton* b : {B_ProcessarRetorno, B_ImportarArquivo, B_ConsultaRetornoPlugBoleto, B_ExcluiTituloPlugBoleto})
            b->setEnabled(false);
        return;
    }
    if (!haLinhas()) {
        for (kt::SpeedButton* b : {B_ExcluiTituloPlugBoleto, B_ProcessarRetorno, B_ConsultaRetornoPlugBoleto})
            b->setEnabled(false);
        // A file already uploaded keeps "Consultar": without it a return reopened before
        // its result was fetched could never be fetched again.
        if (!verificaToken && !r.FieldByName(QStringLiteral("TOKEN_RETORNO_PLUGBOLETO")).AsString().trimmed().isEmpty())
            B_ConsultaRetornoPlugBoleto->setEnabled(true);
    }
    if (!verificaToken)
        return;
    const kt::Result t = Conexao().exec(sql("/*PRG #7884*/ SELECT count(*) FROM kevra_fin.retorno"
                                            " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"
                                            "   AND token_retorno_plugboleto = :TOKEN"),
                                        {{QStringLiteral("RETORNO"), r.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat()},
                                         {QStringLiteral("TOKEN"), r.FieldByName(QStringLiteral("TOKEN_RETORNO_PLUGBOLETO")).AsString()}});
    const bool registrado = t.rows() > 0 && QString::fromUtf8(t.text(0, 0)).toLongLong() > 0;
    if (registrado) {
        for (kt::SpeedButton* b : {B_ConsultaRetornoPlugBoleto, B_ProcessarRetorno, B_ExcluiTituloPlugBoleto})
            b->setEnabled(true);
    } else {
        B_ConsultaRetornoPlugBoleto->setEnabled(false);
    }
}

// ---------------------------------------------------------------- the account

void TF_ArquivoRetornoDetalhe::kvPesquisa1Param(TkvPesquisa& pesquisa)
{
    kt::ClientDataSet& r = RetornoDaLista();
    pesquisa.MirovantOptions.ParamByName(QStringLiteral("CODIGO_BANCO")).SetValue(r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
    pesquisa.MirovantOptions.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
}

void TF_ArquivoRetornoDetalhe::kvPesquisa1Click()
{
    // The row chosen in the lookup names its account by key ("ID"), also when several
    // accounts share the number.
    const TF_PesquisaGlobal_kv* d = kvPesquisa1->Dialogo();
    const bool escolhida = d && d->LinhaEscolhida.size() >= 3;
    resolveConta(escolhida ? d->LinhaEscolhida[2].toDouble() : 0);
}

void TF_ArquivoRetornoDetalhe::DBEContaCorrenteExit() { resolveConta(0); }

void TF_ArquivoRetornoDetalhe::DBEContaCorrenteKeyDown(QKeyEvent& tecla)
{
    // The lookup button bound to the field opens on F3 itself; opening it here too would
    // show the lookup twice.
    if (tecla.key() == Qt::Key_F3 && kvPesquisa1->MirovantOptions.ReturnWidget() != DBEContaCorrente)
        kvPesquisa1->Click();
}

double TF_ArquivoRetornoDetalhe::BuscaChaveContaPorNumero(double empresa, double banco, const QString& numeroConta,
                                                          double chaveConhecida)
{
    const kt::Result r = Conexao().exec(
        sql("/*PRG #7884*/\n"
            "SELECT c.sequencial_conta_corrente\n"
            "  FROM kevra_fin.conta_corrente c\n"
            "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
            " WHERE ") +
            retorno::MesmaConta(QStringLiteral("NUMERO_CONTA")) +
            sql("\n   AND (COALESCE(CAST(:BANCO AS numeric), 0) = 0 OR a.codigo_banco = CAST(:BANCO AS numeric))\n"
                "   AND (COALESCE(CAST(:EMPRESA AS numeric), 0) = 0 OR c.codigo_empresa = CAST(:EMPRESA AS numeric))\n"
                " ORDER BY c.sequencial_conta_corrente"),
        {{QStringLiteral("NUMERO_CONTA"), numeroConta.trimmed()}, {QStringLiteral("BANCO"), banco}, {QStringLiteral("EMPRESA"), empresa}});
    std::vector<double> chaves;
    for (int i = 0; i < r.rows(); ++i)
        chaves.push_back(QString::fromUtf8(r.text(i, 0)).toDouble());
    if (chaves.size() == 1)
        return chaves.front();
    if (chaves.empty()) {
        kt::Mensagens::atual().mostra({QStringLiteral("Atenção"), QStringLiteral("Não existe uma conta com esse número, por favor, verifique!"),
                                       kt::Icone::Erro, kt::Botoes::Ok});
        Abort();
    }
    if (chaveConhecida > 0 && std::find(chaves.begin(), chaves.end(), chaveConhecida) != chaves.end())
        return chaveConhecida;
    kt::Mensagens::atual().mostra({QStringLiteral("Atenção"),
                                   QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa."),
                                   kt::Icone::Aviso, kt::Botoes::Ok});
    Abort();
}

void TF_ArquivoRetornoDetalhe::resolveConta(double chaveEscolhida)
{
    kt::ClientDataSet& r = RetornoDaLista();
    const QString numero = r.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed();
    if (ehZeroOuVazio(numero))
        return;
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    const double empresa = lista_->EmpresaDaLista();
    const double atual = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
    const double conhecida = chaveEscolhida > 0 ? chaveEscolhida : atual > 0 ? atual : contaEntrada_;
    qryContaCorrente.Close();
    qryContaCorrente.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco);
    qryContaCorrente.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    qryContaCorrente.ParamByName(QStringLiteral("NUMERO_CONTA")).SetAsString(numero);
    qryContaCorrente.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetAsFloat(BuscaChaveContaPorNumero(empresa, banco, numero, conhecida));
    qryContaCorrente.Open();
    const auto limpaNumero = [&] {
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        r.FieldByName(QStringLiteral("NUMERO_CONTA")).Clear();
        DBEContaCorrente->clear();
        Label6->clear();
    };
    if (qryContaCorrente.IsEmpty()) {
        ::ExibeMensagem(QStringLiteral("Conta Corrente não encontrada! "), erro);
        pnlPaginas->setCurrentWidget(pnlTitulos);
        limpaNumero();
        r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).Clear();
        sessao_.utilizaCobreBemX = 0;
        return;
    }
    SetSequencialContaCorrente(qryContaCorrente.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat());
    Label6->setText(qryContaCorrente.FieldByName(QStringLiteral("NOME")).AsString());
    if (qryContaCorrente.FieldByName(QStringLiteral("QTDE")).AsFloat() > 1) {
        limpaNumero();
        DBEContaCorrente->setFocus();
        ::ExibeMensagem(QStringLiteral("Existem várias contas correntes com o número informado.\r"
                                     "Informe a conta corrente desejada clicando no botão de Pesquisa!"),
                      alerta);
        pnlPaginas->setCurrentWidget(pnlTitulos);
        Abort();
    }
    defineLayout(qryContaCorrente.FieldByName(QStringLiteral("LAYOUT_RETORNO")).AsInteger());
    rgLayout->setEnabled(false);
    if (FSequencialContaCorrente != 0) {
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(FSequencialContaCorrente);
        if (DataControl) {
            DataControl->Post();
        } else {
            r.Post();
            r.ApplyUpdates(0);
        }
    }
    sessao_.utilizaCobreBemX = qryContaCorrente.FieldByName(QStringLiteral("UTILIZA_COBREBEMX")).AsInteger() == 1 ? 1 : 0;
    if (!r.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed().isEmpty())
        AjustaPaginaTipoRemessa(FSequencialContaCorrente);
}

// ---------------------------------------------------------------- import and processing

bool TF_ArquivoRetornoDetalhe::ExecutaSozinho(const std::function<void()>& comando)
{
    // The readers, the processing and the service let the window handle events while
    // they run: a second command then would work on rows half read or half posted.
    if (ocupado_)
        return false;
    const QScopedValueRollback<bool> guarda(ocupado_, true);
    comando();
    return true;
}

void TF_ArquivoRetornoDetalhe::B_ImportarArquivoClick()
{
    ExecutaSozinho([this] { TImportacaoRetorno(ligacao_, sessao_).B_ImportarArquivoClick(); });
}

// ---------------------------------------------------------------- processing and the boleto service page

void TF_ArquivoRetornoDetalhe::B_ProcessarRetornoClick()
{
    ExecutaSozinho([this] {
        TProcessamentoRetorno(ligacao_, sessao_).Executa();
        mostraArquivo();
    });
}

void TF_ArquivoRetornoDetalhe::processaRetorno()
{
    TProcessamentoRetorno(ligacao_, sessao_).Executa();
    mostraArquivo();
}

void TF_ArquivoRetornoDetalhe::mostraArquivo()
{
    // The log row keeps the name the file was imported under; processing renamed it on disk,
    // and the header names the file as it now is. A ".BAK" next to a return not processed
    // may be another's, so only a processed one is followed.
    const bool log = m_cdsLog.Active() && !m_cdsLog.IsEmpty();
    const QString guardado = log ? m_cdsLog.FieldByName(QStringLiteral("ARQUIVO")).AsString() : QString();
    const bool processado = log && m_cdsLog.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 1;
    const QString atual = guardado.trimmed();
    const QString renomeado = atual.isEmpty() ? QString() : retorno::NomeArquivoProcessado(atual);
    if (processado && renomeado != atual && !QFileInfo::exists(atual) && QFileInfo(renomeado).isFile())
        DBTArquivo->setText(renomeado);
    else
        DBTArquivo->setText(guardado);
}

void TF_ArquivoRetornoDetalhe::B_ConsultaRetornoPlugBoletoClick()
{
    ExecutaSozinho([this] { TRetornoPlugBoleto(ligacao_, sessao_).Consulta(); });
}

void TF_ArquivoRetornoDetalhe::B_ExcluiTituloPlugBoletoClick()
{
    ExecutaSozinho([this] { TRetornoPlugBoleto(ligacao_, sessao_).ExcluiSelecionados(); });
}

void TF_ArquivoRetornoDetalhe::B_MarcarTodosPlugBoletoClick() { TRetornoPlugBoleto(ligacao_, sessao_).SelecionaTodosPlugBoleto(1, 0); }

void TF_ArquivoRetornoDetalhe::B_DesmarcarTodosPlugBoletoClick() { TRetornoPlugBoleto(ligacao_, sessao_).SelecionaTodosPlugBoleto(0, 1); }

void TF_ArquivoRetornoDetalhe::B_InverterSelecaoPlugBoletoClick() { TRetornoPlugBoleto(ligacao_, sessao_).InverteSelecao(); }

// ---------------------------------------------------------------- the commands' context and observer

void TF_ArquivoRetornoDetalhe::gravaRetorno()
{
    if (DataControl) {
        DataControl->Post();
    } else {
        kt::ClientDataSet& r = RetornoDaLista();
        r.Post();
        r.ApplyUpdates(0);
    }
}

void TF_ArquivoRetornoDetalhe::MostraProgresso(retorno::Barra barra, retorno::Passo passo, int maximo)
{
    using retorno::Passo;
    if (barra == retorno::Barra::Leitura) {
        switch (passo) {
        case Passo::Mostra: barraDaLeitura(true); break;
        case Passo::Inicia: leituraInicia(maximo); break;
        case Passo::Avanca: leituraAvanca(); break;
        case Passo::Conclui:
            // The file is read and its rows stored: nothing is left to cancel.
            B_CancelaImportacao->hide();
            barraNoFim(*ProgressaoImportacao);
            break;
        case Passo::Encerra: barraDaLeitura(false); break;
        }
        return;
    }
    switch (passo) {
    case Passo::Mostra: break;
    case Passo::Inicia: barraInicia(barra == retorno::Barra::Servico, maximo); break;
    case Passo::Avanca: barraAvanca(); break;
    case Passo::Conclui:
        if (barraProcessamento_)
            barraNoFim(*barraProcessamento_);
        break;
    case Passo::Encerra: barraEncerra(); break;
    }
}

void TF_ArquivoRetornoDetalhe::ReageAoComando(const retorno::Aviso& aviso)
{
    using E = retorno::EstadoComando;
    switch (aviso.estado) {
    case E::ImportacaoSolicitada: processou = false; break;
    case E::LinhasCarregadas: linhasCarregadas(aviso.processavel); break;
    case E::ArquivoRegistrado: DBTArquivo->setText(aviso.texto); break;
    case E::ImportacaoRecusada: importacaoRecusada(); break;
    case E::ImportacaoEncerrada: importacaoEncerrada(aviso.linhas, aviso.processavel); break;
    case E::ArquivoEnviadoAoServico: HabilitaBotoesPlugBoleto(true); break;
    case E::ProcessamentoSolicitado: processou = true; break;
    case E::ExecucaoIniciada:
        setEnabled(false);   // no other command while the rows are processed
        B_ImportarArquivo->setEnabled(false);
        break;
    case E::ExecucaoEncerrada: setEnabled(true); break;
    case E::RetornoGravado: B_Grava->setEnabled(false); break;
    case E::RetornoProcessado: retornoProcessado(aviso.servico); break;
    case E::ServicoProcessado:
        LBL_SituacaoPB->setText(QStringLiteral("Processado"));
        HabilitaBotoesPlugBoleto(false);
        break;
    case E::RetornoAlterado: retornoAlterado(); break;
    case E::Situacao: situacao(aviso.texto); break;
    case E::ConsultaIniciada:
        B_ConsultaRetornoPlugBoleto->setEnabled(false);
        setCursor(Qt::WaitCursor);
        break;
    case E::ConsultaParada: unsetCursor(); break;
    case E::ConsultaFalhou: B_ConsultaRetornoPlugBoleto->setEnabled(true); break;
    case E::ConsultaConcluida:
        HabilitaBotoesPlugBoleto(true);
        B_ProcessarRetorno->setEnabled(true);
        break;
    }
}

void TF_ArquivoRetornoDetalhe::barraInicia(bool servico, int maximo)
{
    barraProcessamento_ = servico ? PGB_RetornoPlugBoleto : ProgressaoImportacao;
    barraProcessamento_->setValue(0);
    barraProcessamento_->setMaximum(maximo);
    barraProcessamento_->show();
    passosDaBarra_ = 0;
    barraMovida_.invalidate();
}

void TF_ArquivoRetornoDetalhe::barraAvanca()
{
    if (passosDaBarra_ < barraProcessamento_->maximum())
        moveBarra(*barraProcessamento_, ++passosDaBarra_);
}

void TF_ArquivoRetornoDetalhe::barraNoFim(QProgressBar& barra)
{
    // A bar with no count (0 of 0 only says that work goes on) gets one step.
    if (barra.maximum() <= barra.minimum())
        barra.setRange(0, 1);
    barra.setValue(barra.maximum());
    // Painted before the box that follows, whose event loop would paint it only behind it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_ArquivoRetornoDetalhe::barraEncerra()
{
    if (barraProcessamento_)
        barraProcessamento_->hide();
}

void TF_ArquivoRetornoDetalhe::retornoProcessado(bool servico)
{
    B_ProcessarRetorno->setEnabled(false);
    if (!servico)
        btnExcluir->setEnabled(false);
}

void TF_ArquivoRetornoDetalhe::retornoAlterado()
{
    // Both pages' lists show the return as stored (the processed one was read already).
    for (kt::ClientDataSet* lista : {&m_cdsRetorno, &CDS_RetornoPlugBoleto}) {
        lista->Close();
        lista->Open();
    }
    mostraArquivo();
    const bool linhas = haLinhas();
    const kt::ClientDataSet& r = RetornoDaLista();
    const bool pendente = r.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0 && r.FieldByName(QStringLiteral("EXCLUIDO")).AsFloat() == 0;
    habilitaConta(!linhas && pendente);
    atualizaCorrige();
    btnDetalhes->setEnabled(linhas);
    linhasCarregadas(linhas && pendente);
    HabilitaBotoesPlugBoleto(false);
}

void TF_ArquivoRetornoDetalhe::importacaoRecusada()
{
    // The log row, read again by the import, says whether the return is processed.
    if (m_cdsLog.Active() && !m_cdsLog.IsEmpty())
        sessao_.dados.LogGravado();
    B_ImportarArquivo->setEnabled(false);
    B_ProcessarRetorno->setEnabled(false);
    btnExcluir->setEnabled(false);
    HabilitaBotoesPlugBoleto(false);
}

void TF_ArquivoRetornoDetalhe::barraDaLeitura(bool visivel)
{
    if (visivel)
        cancelaLeitura_ = leituraCancelada_ = false;
    B_CancelaImportacao->setVisible(visivel);
    if (!visivel && ProgressaoImportacao->isVisible()) {
        // The rows are in the grid now: the bar says so before it goes.
        ProgressaoImportacao->setValue(ProgressaoImportacao->maximum());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ProgressaoImportacao->setVisible(visivel);
}

void TF_ArquivoRetornoDetalhe::linhasCarregadas(bool processavel)
{
    B_ProcessarRetorno->setEnabled(processavel);
    btnExcluir->setEnabled(processavel);
}

void TF_ArquivoRetornoDetalhe::importacaoEncerrada(bool linhas, bool processavel)
{
    if (leituraCancelada_) {
        leituraCancelada_ = cancelaLeitura_ = false;
        ::ExibeMensagem(QStringLiteral("Importação cancelada: nada do arquivo foi importado e o retorno continua como estava."),
                      informacao);
    }
    habilitaConta(!linhas);
    atualizaCorrige();
    btnDetalhes->setEnabled(linhas);
    btnExcluir->setEnabled(processavel);
    B_ProcessarRetorno->setEnabled(processavel);
}

void TF_ArquivoRetornoDetalhe::situacao(const QString& texto)
{
    if (texto.isEmpty()) {
        LBL_SituacaoProcessamento->hide();
        return;
    }
    LBL_SituacaoProcessamento->setText(texto);
    LBL_SituacaoProcessamento->show();
}
