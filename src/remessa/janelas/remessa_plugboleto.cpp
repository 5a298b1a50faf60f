/*
 * Runs the first step of an assistant that gathers pending instructions into remittances for the
 * boleto service. The filter options become a FiltroPlugBoleto, assistente_ does the database work
 * with it, and the grid is reopened to show what was taken. Ticks in the grid choose what is
 * removed, and a footer kept under the grid's columns shows the count and the sum. "Próximo" hides
 * this window while the second step runs modally; cancelling undoes the remittances made so far.
 */
#include "remessa/janelas/remessa_plugboleto.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "remessa/anexacao_instrucoes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

const QColor kBranco(Qt::white);
const QColor kMarinho(0, 0, 128);
const QString kAtencao = QStringLiteral("Atenção");
const QString kAtencaoPontos = QStringLiteral(".::Atenção::.");
// An empty date edit shows its minimum date as blank.
const QDate kSemData(1899, 12, 30);

// Creates a date edit that can look empty. QDateEdit has no null date, so the minimum date stands
// for none, and ValidaFiltros finds the field blank by trimming its text.
QDateEdit* dataVazia(const char* nome, QWidget* pai)
{
    auto* d = new QDateEdit(pai);
    d->setObjectName(QString::fromLatin1(nome));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumDate(kSemData);
    // A single space, because Qt takes an empty special text as none and would show the minimum
    // date itself.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kSemData);
    return d;
}

// Creates a search button that writes what it finds into the given edit. Its result columns are
// preset to 1; a search that returns another column changes them afterwards, as criaFiltros does
// for the species.
TkvPesquisa* pesquisa(const char* nome, const QString& sql, QLineEdit* retorno, const QString& naoEncontrado, QWidget* pai)
{
    auto* p = new TkvPesquisa(pai);
    p->setObjectName(QString::fromLatin1(nome));
    p->MirovantOptions.SetSQL(sql);
    p->MirovantOptions.SetReturn(retorno);
    p->MirovantOptions.Result = 1;
    p->MirovantOptions.ResultDesc = 1;
    p->MirovantOptions.Operator = kvPesquisa::Iniciado;
    p->MirovantOptions.PacketRecords = -1;
    p->MirovantOptions.MsgNotFound = naoEncontrado;
    return p;
}

kt::SpeedButton* botao(const char* nome, const QString& caption, const QString& hint, QWidget* pai)
{
    auto* b = new kt::SpeedButton(QString::fromLatin1(nome), caption, hint, pai);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(90);
    return b;
}

// The grid's updates suspended until the end of the scope, also when it ends by an error.
class SemAtualizacao {
public:
    explicit SemAtualizacao(kt::DataSet& ds) : ds_(ds) { ds_.DisableControls(); }
    ~SemAtualizacao() { ds_.EnableControls(); }
    // A copy would enable the controls a second time when destroyed, breaking the pairing with the
    // single DisableControls.
    SemAtualizacao(const SemAtualizacao&) = delete;
    SemAtualizacao& operator=(const SemAtualizacao&) = delete;

private:
    kt::DataSet& ds_;
};

} // namespace

// The base dialog hides its children while it is destroyed, and the grid's header then
// reports new geometries: the footer must not be placed on a window that is half gone.
TF_RemessaPlugBoleto::~TF_RemessaPlugBoleto()
{
    // Only the connections whose receiver is this window are dropped; the grid keeps its own to
    // its header and scroll bar.
    CXG_Titulos->horizontalHeader()->disconnect(this);
    CXG_Titulos->horizontalScrollBar()->disconnect(this);
}

// The order of the steps matters: ligaDados needs the grid, and ligaComandos needs the radio
// buttons, the species box and the action buttons. The option state is set last, when the handlers
// and the controls they touch are in place.
TF_RemessaPlugBoleto::TF_RemessaPlugBoleto(QWidget* owner, remessa::ListaPlugBoleto lista)
    : TCF_Global_Form7(owner),
      Q_InstrucaoTitulo(&Conexao(), QStringLiteral("Q_InstrucaoTitulo")),
      DSP_InstrucaoTitulo(&Q_InstrucaoTitulo),
      CDS_InstrucaoTitulo(QStringLiteral("CDS_InstrucaoTitulo"), &DSP_InstrucaoTitulo),
      assistente_(std::move(lista))
{
    setObjectName(QStringLiteral("F_RemessaPlugBoleto"));
    setWindowTitle(QStringLiteral("Adicionar Instruções na Remessa"));
    B_Sair = CriaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Cancela"), QStringLiteral("Fechar a janela"),
                       QStyle::SP_DialogCancelButton);
    B_Sair->OnClick = [this] { B_SairClick(); };
    criaDataEConta();
    criaFiltros();
    criaAcoes();
    criaGradeTitulos();
    ligaDados();
    ligaComandos();

    // At start: every option input off, the species box on and unticked.
    RB_Todas->setChecked(true);
    RB_TodasClick();
    atualizaRodape();
    resize(860, 600);
}

// ---------------------------------------------------------------- the controls

// The remittance's date and account, above the filters.
void TF_RemessaPlugBoleto::criaDataEConta()
{
    auto* topo = new QWidget(Client);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(4, 4, 4, 4);
    LBL_DataRemessa = new QLabel(QStringLiteral("Data Remessa"), topo);
    LBL_DataRemessa->setObjectName(QStringLiteral("LBL_DataRemessa"));
    CXD_DataRemessa = dataVazia("CXD_DataRemessa", topo);
    // The date is for display: FormShow sets it to the current day and the user cannot edit it.
    CXD_DataRemessa->setEnabled(false);
    LBL_ContaCorrente = new QLabel(QStringLiteral("Conta Corrente"), topo);
    LBL_ContaCorrente->setObjectName(QStringLiteral("LBL_ContaCorrente"));
    LBL_Conta = new QLabel(topo);
    LBL_Conta->setObjectName(QStringLiteral("LBL_Conta"));
    QFont negrito = LBL_Conta->font();
    negrito.setBold(true);
    LBL_Conta->setFont(negrito);
    LBL_Conta->setStyleSheet(QStringLiteral("color: navy;"));
    linhaTopo->addWidget(LBL_DataRemessa);
    linhaTopo->addWidget(CXD_DataRemessa);
    linhaTopo->addSpacing(16);
    linhaTopo->addWidget(LBL_ContaCorrente);
    linhaTopo->addWidget(LBL_Conta, 1);
    Client->layout()->addWidget(topo);
}

// "Opções de Filtro": which instructions "Adiciona" takes.
void TF_RemessaPlugBoleto::criaFiltros()
{
    GBX_Filtros = new QGroupBox(QStringLiteral("Opções de Filtro"), Client);
    GBX_Filtros->setObjectName(QStringLiteral("GBX_Filtros"));
    auto* g = new QGridLayout(GBX_Filtros);
    // The radio buttons share GBX_Filtros as parent, which is what makes Qt treat them as one
    // exclusive group. One created under another parent could stay ticked beside these.
    const auto radio = [&](const char* nome, const QString& texto) {
        auto* r = new QRadioButton(texto, GBX_Filtros);
        r->setObjectName(QString::fromLatin1(nome));
        return r;
    };
    const auto edit = [&](const char* nome) {
        auto* e = new QLineEdit(GBX_Filtros);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaximumWidth(140);
        return e;
    };
    RB_Todas = radio("RB_Todas", QStringLiteral("Todas instruções não enviadas"));
    RB_GeradasEm = radio("RB_GeradasEm", QStringLiteral("Instruções geradas em"));
    CXD_DataInicial = dataVazia("CXD_DataInicial", GBX_Filtros);
    CXD_DataFinal = dataVazia("CXD_DataFinal", GBX_Filtros);
    RB_TituloAvuslo = radio("RB_TituloAvuslo", QStringLiteral("Título Avulso"));
    EDT_Avulso = edit("EDT_Avulso");
    kvP_Avulsos = pesquisa("kvP_Avulsos", remessa::SqlPesquisaTituloServico(), EDT_Avulso, QStringLiteral("Título Não Encontrado"),
                           GBX_Filtros);
    RB_Bordero = radio("RB_Bordero", QStringLiteral("Borderô"));
    EDT_Bordero = edit("EDT_Bordero");
    kvP_Bordero = pesquisa("kvP_Bordero", remessa::SqlPesquisaBorderoServico(), EDT_Bordero,
                           QStringLiteral("Borderô Não Encontrado"), GBX_Filtros);
    RB_PastaFechada = radio("RB_PastaFechada", QStringLiteral("Todos os Títulos de Pastas Fechadas"));
    CHK_Especie = new QCheckBox(QStringLiteral("Espécie"), GBX_Filtros);
    CHK_Especie->setObjectName(QStringLiteral("CHK_Especie"));
    EDT_Especie = edit("EDT_Especie");
    kvP_Especie = pesquisa("kvP_Especie", remessa::SqlPesquisaEspecie(), EDT_Especie, QStringLiteral("Espécie Não Encontrada"),
                           GBX_Filtros);
    // Overrides the column preset by pesquisa(): the species search returns its second result
    // column to the edit.
    kvP_Especie->MirovantOptions.Result = 2;
    kvP_Especie->MirovantOptions.Default = 2;
    g->addWidget(RB_Todas, 0, 0, 1, 4);
    g->addWidget(RB_GeradasEm, 1, 0);
    g->addWidget(CXD_DataInicial, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("a"), GBX_Filtros), 1, 2, Qt::AlignCenter);
    g->addWidget(CXD_DataFinal, 1, 3);
    g->addWidget(RB_TituloAvuslo, 2, 0);
    g->addWidget(EDT_Avulso, 2, 1);
    g->addWidget(kvP_Avulsos, 2, 2);
    g->addWidget(RB_Bordero, 3, 0);
    g->addWidget(EDT_Bordero, 3, 1);
    g->addWidget(kvP_Bordero, 3, 2);
    g->addWidget(RB_PastaFechada, 4, 0, 1, 4);
    g->addWidget(CHK_Especie, 5, 0);
    g->addWidget(EDT_Especie, 5, 1);
    g->addWidget(kvP_Especie, 5, 2);
    g->setColumnStretch(4, 1);
    Client->layout()->addWidget(GBX_Filtros);
}

// "Adiciona" and "Remove", with the notice shown while titles are added.
void TF_RemessaPlugBoleto::criaAcoes()
{
    auto* acoes = new QWidget(Client);
    auto* linhaAcoes = new QHBoxLayout(acoes);
    linhaAcoes->setContentsMargins(4, 2, 4, 2);
    B_Adiciona = botao("B_Adiciona", QStringLiteral("Adiciona"), QStringLiteral("Adiciona os Títulos á Remessa"), acoes);
    B_Remove = botao("B_Remove", QStringLiteral("Remove"), QStringLiteral("Remove os Títulos Selecionados da Remessa"), acoes);
    LBL_Aviso = new QLabel(QStringLiteral("Adicionando os Títulos à Remessa. Por favor, aguarde..."), acoes);
    LBL_Aviso->setObjectName(QStringLiteral("LBL_Aviso"));
    QFont aviso = LBL_Aviso->font();
    aviso.setBold(true);
    LBL_Aviso->setFont(aviso);
    LBL_Aviso->setStyleSheet(QStringLiteral("color: red;"));
    LBL_Aviso->hide();
    linhaAcoes->addWidget(B_Adiciona);
    linhaAcoes->addWidget(B_Remove);
    linhaAcoes->addSpacing(12);
    linhaAcoes->addWidget(LBL_Aviso, 1);
    Client->layout()->addWidget(acoes);
}

// The instructions taken so far, with the footer of their totals, and the selection buttons
// with "Próximo".
void TF_RemessaPlugBoleto::criaGradeTitulos()
{
    CXG_Titulos = new kt::DBGrid(Client);
    CXG_Titulos->setObjectName(QStringLiteral("CXG_Titulos"));
    // The stretch argument exists only in QBoxLayout, so the cast relies on the client area having
    // a box layout; it is not checked at run time. The stretch of 1 gives the grid the spare
    // height.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(CXG_Titulos, 1);
    auto* rodape = new QWidget(Client);
    rodape->setObjectName(QStringLiteral("PNL_Rodape"));
    // The two labels are not in a layout, so nothing else would give this strip a height.
    // posicionaRodape sets their geometry by hand.
    rodape->setFixedHeight(QFontMetrics(font()).height() + 6);
    LBL_TotalChave = new QLabel(rodape);
    LBL_TotalChave->setObjectName(QStringLiteral("LBL_TotalChave"));
    LBL_TotalValor = new QLabel(rodape);
    LBL_TotalValor->setObjectName(QStringLiteral("LBL_TotalValor"));
    for (QLabel* l : {LBL_TotalChave, LBL_TotalValor})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Client->layout()->addWidget(rodape);
    // The totals sit under their columns, so they are placed again whenever a column is resized,
    // the header changes its geometry or the grid scrolls sideways.
    connect(CXG_Titulos->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { posicionaRodape(); });
    connect(CXG_Titulos->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { posicionaRodape(); });
    connect(CXG_Titulos->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { posicionaRodape(); });

    auto* baixo = new QWidget(Client);
    auto* linhaBaixo = new QHBoxLayout(baixo);
    linhaBaixo->setContentsMargins(4, 2, 4, 4);
    B_SelecionarTodos = botao("B_SelecionarTodos", QStringLiteral("Selecionar Todos"), QStringLiteral("Selecionar Todos"), baixo);
    B_DesmarcarTodos = botao("B_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), QStringLiteral("Desmarcar Todos"), baixo);
    B_InverterSelecao = botao("B_InverterSelecao", QStringLiteral("Inverter Seleção"), QStringLiteral("Inverter Seleção"), baixo);
    B_Proximo = botao("B_Proximo", QStringLiteral("Próximo"), QStringLiteral("Separa os Títulos e  continua para o próximo passo"),
                      baixo);
    linhaBaixo->addWidget(B_SelecionarTodos);
    linhaBaixo->addWidget(B_DesmarcarTodos);
    linhaBaixo->addWidget(B_InverterSelecao);
    linhaBaixo->addStretch(1);
    linhaBaixo->addWidget(B_Proximo);
    Client->layout()->addWidget(baixo);
}

// The grid's data: shown and ticked, never applied.
void TF_RemessaPlugBoleto::ligaDados()
{
    Q_InstrucaoTitulo.SetSQL(remessa::SqlInstrucoesDoAssistente());
    Q_InstrucaoTitulo.AfterOpen = [](kt::DataSet& ds) {
        MostraColunas(ds, {{"SELECIONA", "Excluir"},     {"SEQUENCIAL_TITULO_RECEBER", "Chave"},   {"NUMERO_TITULO", "Nº Título"},
                           {"CODIGO_ESPECIE", "Espécie"}, {"RAZAO_SOCIAL", "Sacado"},               {"DATA_EMISSAO", "Emissão"},
                           {"DATA_VENCIMENTO_ORIGINAL", "Vencimento"}, {"VALOR", "Valor"}, {"SEQUENCIAL_INSTRUCAO_RECEBER", "Seq. Instrução"},
                           {"DESCRICAO", "Instrução"},
                           {"NUMERO_TITULO_BANCO", "Nosso Número"}});
        // The tick column has to be writable in the query's field, since the ticks are written
        // into SELECIONA.
        ds.FieldByName(QStringLiteral("SELECIONA")).ReadOnly = false;
    };
    // Ticks are local to this window, so no change log is kept for sending them back.
    CDS_InstrucaoTitulo.LogChanges = false;
    CDS_InstrucaoTitulo.AfterOpen = [this](kt::DataSet& ds) { CDS_InstrucaoTituloAfterOpen(ds); };
    // Each posted row recalculates the footer, also when a loop such as MarcaSelecao posts many
    // rows.
    CDS_InstrucaoTitulo.AfterPost = [this](kt::DataSet&) { atualizaRodape(); };
    DS_Conteudo = new kt::DataSetModel(&CDS_InstrucaoTitulo, this);
    DS_Conteudo->setObjectName(QStringLiteral("DS_Conteudo"));
    // 1 is ticked and 0 is not. MarcaSelecao, InverteSelecao and B_RemoveClick use the same two
    // values, so they must change together.
    DS_Conteudo->SetCheckField(QStringLiteral("SELECIONA"), 1, 0);
    CXG_Titulos->SetDataSource(DS_Conteudo);
    // The columns come back with every reopen (the first one included, which the grid
    // sees only once its updates resume): the instruction key stays hidden each time,
    // after the grid's own reset (connected later, so it runs later).
    connect(DS_Conteudo, &QAbstractItemModel::modelReset, this, [this] { escondeSequencial(); });
    // Sizing by contents is the default; posicionaRodape takes a single column out of this mode
    // when its total needs more room.
    CXG_Titulos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CXG_Titulos->horizontalHeader()->setMinimumSectionSize(60);
}

// The filter options and the buttons wired to their handlers.
void TF_RemessaPlugBoleto::ligaComandos()
{
    const std::pair<QRadioButton*, void (TF_RemessaPlugBoleto::*)()> opcoes[] = {
        {RB_Todas, &TF_RemessaPlugBoleto::RB_TodasClick},
        {RB_GeradasEm, &TF_RemessaPlugBoleto::RB_GeradasEmClick},
        {RB_TituloAvuslo, &TF_RemessaPlugBoleto::RB_TituloAvusloClick},
        {RB_Bordero, &TF_RemessaPlugBoleto::RB_BorderoClick},
        {RB_PastaFechada, &TF_RemessaPlugBoleto::RB_PastaFechadaClick}};
    // Changing the option fires toggled twice, once for the button that goes off and once for the
    // one that goes on. Only the second runs a handler, so the state set for the new option is not
    // overwritten by the old one.
    for (const auto& [r, h] : opcoes)
        connect(r, &QRadioButton::toggled, this, [this, h = h](bool marcado) {
            if (marcado)
                kt::ExecutaProtegido([this, h] { (this->*h)(); });
        });
    // The signal is clicked, not toggled, so unticking the box from code does not run the handler.
    // The option handlers that call setChecked(false) therefore call CHK_EspecieClick themselves.
    connect(CHK_Especie, &QCheckBox::clicked, this, [this] { kt::ExecutaProtegido([this] { CHK_EspecieClick(); }); });
    // Enter on the filter options adds, as the window's main action.
    B_Adiciona->SetPadrao(true);
    B_Adiciona->OnClick = [this] { B_AdicionaClick(); };
    B_Remove->OnClick = [this] { B_RemoveClick(); };
    B_SelecionarTodos->OnClick = [this] { B_SelecionarTodosClick(); };
    B_DesmarcarTodos->OnClick = [this] { B_DesmarcarTodosClick(); };
    B_InverterSelecao->OnClick = [this] { B_InverterSelecaoClick(); };
    B_Proximo->OnClick = [this] { B_ProximoClick(); };
}

// ---------------------------------------------------------------- create and show

void TF_RemessaPlugBoleto::FormCreate()
{
    TCF_Global_Form7::FormCreate();
    if (Global_Library)
        kt::AplicaEstilo(*CXG_Titulos, Global_Library->Default2);
    FConcluiuWizard = false;
    // Clears what is recorded of generated remittances when the window is created, so the
    // assistant starts without those of an earlier run; B_SairClick does the same on the way out.
    remessa::TInstrucoesPlugBoleto::LimpaRemessasGeradas(Conexao());
}

void TF_RemessaPlugBoleto::FormShow()
{
    TCF_Global_Form7::FormShow();
    const remessa::ListaPlugBoleto& lista = Lista();
    const kt::ClientDataSet& remessas = *lista.remessas;
    // The list's current remittance, or the account's bank while the list has none.
    const bool temLinha = remessas.Active() && !remessas.IsEmpty();
    // List 1 receives the bank and list 2 the company. Each is cleared before its insert, so a
    // value left from an earlier showing does not stay beside the new one.
    LimpaClausulaIn(Conexao(), 1);
    InsereClausulaIn(Conexao(), 1, temLinha ? remessas.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat() : lista.codigoBanco());
    LimpaClausulaIn(Conexao(), 2);
    InsereClausulaIn(Conexao(), 2, lista.empresa());
    CXD_DataRemessa->setDate(kt::Relogio::atual().agora().date());
    LBL_Conta->setText(lista.descricaoConta());
}

// Hiding a dialog normally ends its modal loop. While the second step is open this window only
// disappears, so the hide goes straight to QWidget and the assistant is still running when the
// step returns. Any other change of visibility takes the base class's path.
void TF_RemessaPlugBoleto::setVisible(bool visible)
{
    if (!visible && noSegundoPasso_) {
        QWidget::setVisible(false);
        return;
    }
    TCF_Global_Form7::setVisible(visible);
}

QDate TF_RemessaPlugBoleto::DataRemessa() const { return CXD_DataRemessa->date(); }

QString TF_RemessaPlugBoleto::DescricaoConta() const { return LBL_Conta->text(); }

void TF_RemessaPlugBoleto::CDS_InstrucaoTituloAfterOpen(kt::DataSet& ds)
{
    // The format is set after each open, on the field of the dataset just opened, and the footer
    // is then recalculated from its rows.
    ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
    atualizaRodape();
}

// ---------------------------------------------------------------- filter options

void TF_RemessaPlugBoleto::edicao(QWidget* w, bool habilita, const QColor& cor)
{
    w->setEnabled(habilita);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, habilita ? cor : palette().color(QPalette::Button));
    w->setPalette(p);
}

void TF_RemessaPlugBoleto::datas(bool habilita)
{
    const QColor janela = QApplication::palette().color(QPalette::Base);
    for (QDateEdit* d : {CXD_DataInicial, CXD_DataFinal}) {
        edicao(d, habilita, janela);
        // Enabling the range proposes the current day at both ends, and disabling it blanks both,
        // so dates typed before are lost when the option changes.
        d->setDate(habilita ? kt::Relogio::atual().agora().date() : kSemData);
    }
}

// The common starting state: dates, single title and bordero off, species box available. The other
// options call this first and then open their own input, so an input added to the filters has to
// be switched off here.
void TF_RemessaPlugBoleto::RB_TodasClick()
{
    datas(false);
    edicao(EDT_Avulso, false, kBranco);
    kvP_Avulsos->setEnabled(false);
    edicao(EDT_Bordero, false, kBranco);
    kvP_Bordero->setEnabled(false);
    CHK_Especie->setEnabled(true);
    CHK_EspecieClick();
}

void TF_RemessaPlugBoleto::RB_GeradasEmClick()
{
    RB_TodasClick();
    // Runs after RB_TodasClick, which has just disabled and blanked the dates.
    datas(true);
}

void TF_RemessaPlugBoleto::RB_TituloAvusloClick()
{
    RB_TodasClick();
    edicao(EDT_Avulso, true, QApplication::palette().color(QPalette::Base));
    kvP_Avulsos->setEnabled(true);
    // A single title is not combined with a species. The box is unticked before CHK_EspecieClick
    // runs, because that method reads the tick to close the species edit and its search.
    CHK_Especie->setChecked(false);
    CHK_Especie->setEnabled(false);
    CHK_EspecieClick();
}

void TF_RemessaPlugBoleto::RB_BorderoClick()
{
    RB_TodasClick();
    edicao(EDT_Bordero, true, kBranco);
    kvP_Bordero->setEnabled(true);
    // As with a single title, a bordero excludes the species filter.
    CHK_Especie->setChecked(false);
    CHK_Especie->setEnabled(false);
    CHK_EspecieClick();
}

// This option has no input of its own, so the controls look as they do for RB_Todas; only the
// option chosen in Filtro differs.
void TF_RemessaPlugBoleto::RB_PastaFechadaClick() { RB_TodasClick(); }

void TF_RemessaPlugBoleto::CHK_EspecieClick()
{
    const bool marcado = CHK_Especie->isChecked();
    edicao(EDT_Especie, marcado, kBranco);
    kvP_Especie->setEnabled(marcado);
    // This also runs through RB_TodasClick: with the box ticked, changing to an option that keeps
    // the species moves the focus to the species edit.
    if (marcado)
        EDT_Especie->setFocus();
}

// Collects the inputs as they stand. RB_Todas has no branch, so the default option of
// FiltroPlugBoleto applies to it. Dates, title and bordero are copied whatever the option is, and
// opcao tells which of them count; the species is copied only while its box is ticked.
remessa::FiltroPlugBoleto TF_RemessaPlugBoleto::Filtro() const
{
    using remessa::OpcaoFiltro;
    remessa::FiltroPlugBoleto f;
    if (RB_GeradasEm->isChecked())
        f.opcao = OpcaoFiltro::GeradasEm;
    else if (RB_TituloAvuslo->isChecked())
        f.opcao = OpcaoFiltro::TituloAvulso;
    else if (RB_Bordero->isChecked())
        f.opcao = OpcaoFiltro::Bordero;
    else if (RB_PastaFechada->isChecked())
        f.opcao = OpcaoFiltro::PastaFechada;
    if (CHK_Especie->isChecked())
        f.especie = EDT_Especie->text();
    f.dataInicial = CXD_DataInicial->date();
    f.dataFinal = CXD_DataFinal->date();
    f.numeroTitulo = EDT_Avulso->text();
    // Text that is not a number becomes 0 here. ValidaFiltros has to run first, since it refuses
    // such text when the bordero option is chosen.
    f.bordero = remessa::NumeroBordero(EDT_Bordero->text()).value_or(0);
    return f;
}

// Shows the message and takes the user back to the field. Clearing applies to line edits and only
// on request: a mistyped bordero stays for correction. The focus moves only to a field that is
// enabled and visible.
void TF_RemessaPlugBoleto::refuta(const QString& texto, QWidget* campo, bool limpa)
{
    kt::Aviso(texto, kAtencao);
    if (auto* e = qobject_cast<QLineEdit*>(campo); e && limpa)
        e->clear();
    if (campo && campo->isEnabled() && campo->isVisible())
        campo->setFocus();
}

// Checks the inputs of the chosen option, plus the species when its box is ticked, and stops at
// the first problem with a message. False means that nothing may be added.
bool TF_RemessaPlugBoleto::ValidaFiltros()
{
    if (RB_GeradasEm->isChecked()) {
        // A date edit at kSemData shows a single space, which trims to empty. One blank date is
        // enough to refuse the range, and both are then blanked.
        if (CXD_DataInicial->text().trimmed().isEmpty() || CXD_DataFinal->text().trimmed().isEmpty()) {
            kt::Aviso(QStringLiteral("É necessário informar a data Inicial e Final."), kAtencao);
            CXD_DataInicial->setDate(kSemData);
            CXD_DataFinal->setDate(kSemData);
            return false;
        }
        // Equal dates pass, so a range of one day is valid: 10/03 to 10/03 is accepted and 10/03
        // to 09/03 is refused.
        if (CXD_DataFinal->date() < CXD_DataInicial->date()) {
            kt::Aviso(QStringLiteral("A Data Inicial não pode ser maior que a final."), kAtencao);
            CXD_DataInicial->setFocus();
            CXD_DataInicial->setDate(kSemData);
            CXD_DataFinal->setDate(kSemData);
            return false;
        }
    }
    if (RB_TituloAvuslo->isChecked() && EDT_Avulso->text().trimmed().isEmpty()) {
        refuta(QStringLiteral("É necessário informar o título Avulso para continuar."), EDT_Avulso, true);
        return false;
    }
    if (RB_Bordero->isChecked()) {
        // Emptiness is tested before the number, so that a blank field gets its own message
        // instead of being called an invalid number.
        if (EDT_Bordero->text().trimmed().isEmpty()) {
            refuta(QStringLiteral("É necessário informar o título Bordero para continuar."), EDT_Bordero, true);
            return false;
        }
        // The bordero is a number: anything else is refused before a remittance is made.
        if (!remessa::NumeroBordero(EDT_Bordero->text())) {
            refuta(QStringLiteral("O Borderô informado não é um número válido."), EDT_Bordero, false);
            return false;
        }
    }
    if (CHK_Especie->isChecked() && EDT_Especie->text().trimmed().isEmpty()) {
        refuta(QStringLiteral("É necessário informar a Espécie para continuar."), EDT_Especie, true);
        return false;
    }
    // The notice paints before the work starts.
    QCoreApplication::processEvents();
    return true;
}

// ---------------------------------------------------------------- adding

void TF_RemessaPlugBoleto::B_AdicionaClick()
{
    LBL_Aviso->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back and hides the notice on every way out, including an exception. It is
    // declared before semAtualizacao, so it is destroyed after it: the grid resumes its updates
    // first and the notice goes last.
    struct Restaura {
        TF_RemessaPlugBoleto* w;
        ~Restaura()
        {
            QApplication::restoreOverrideCursor();
            w->LBL_Aviso->hide();
        }
    } restaura{this};
    // Suspends the grid while its dataset is closed and opened again by reabreGrade at the end of
    // this method.
    SemAtualizacao semAtualizacao(CDS_InstrucaoTitulo);
    assistente_.ReabreLista();
    if (ValidaFiltros())
        AdicionaInstrucoesRemessa();
    reabreGrade();
}

void TF_RemessaPlugBoleto::AdicionaInstrucoesRemessa()
{
    // Of the possible results only a species that does not exist is handled here, by sending the
    // user back to that field.
    if (assistente_.AdicionaInstrucoesRemessa(Filtro()) == remessa::ResultadoAdiciona::EspecieInexistente)
        EDT_Especie->setFocus();
}

// A closed dataset counts as empty, and IsEmpty is asked only when it is active. The buttons use
// this as their guard before reading rows.
bool TF_RemessaPlugBoleto::gradeVazia() const { return !CDS_InstrucaoTitulo.Active() || CDS_InstrucaoTitulo.IsEmpty(); }

// Closing and opening loads the rows again from the statement. Ticks live only in the loaded rows,
// so they do not survive this.
void TF_RemessaPlugBoleto::reabreGrade()
{
    CDS_InstrucaoTitulo.Close();
    CDS_InstrucaoTitulo.Open();
    escondeSequencial();
    atualizaRodape();
}

void TF_RemessaPlugBoleto::escondeSequencial()
{
    const int coluna = DS_Conteudo->ColumnOf(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
    // The column is looked up by field on each call, and a negative index means the model does not
    // have it at the moment.
    if (coluna >= 0)
        CXG_Titulos->setColumnHidden(coluna, true);
}

// ---------------------------------------------------------------- footer

void TF_RemessaPlugBoleto::atualizaRodape()
{
    if (gradeVazia()) {
        LBL_TotalChave->setText(CDS_InstrucaoTitulo.Active() ? QStringLiteral("0") : QString());
        LBL_TotalValor->setText(CDS_InstrucaoTitulo.Active() ? kt::FormatFloat(QStringLiteral(",0.000"), 0) : QString());
    } else {
        const int valor = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("VALOR"));
        double soma = 0;
        // ValueAt reads by row index, so the grid's current row stays where it is.
        for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i)
            soma += CDS_InstrucaoTitulo.ValueAt(i, valor).toDouble();
        LBL_TotalChave->setText(kt::IntToStr(CDS_InstrucaoTitulo.RecordCount()));
        LBL_TotalValor->setText(kt::FormatFloat(QStringLiteral(",0.000"), soma));
    }
    posicionaRodape();
}

// Places each total under its column. Header positions are relative to the header's viewport, so
// the grid's frame and, if visible, its row header are added: a frame of 1, a row header of 20 and
// a column at 120 put the label at 141.
void TF_RemessaPlugBoleto::posicionaRodape()
{
    const QHeaderView* h = CXG_Titulos->horizontalHeader();
    const int deslocamento = CXG_Titulos->frameWidth() + (CXG_Titulos->verticalHeader()->isVisible()
                                                              ? CXG_Titulos->verticalHeader()->width()
                                                              : 0);
    const auto coloca = [&](QLabel* l, const char* campo) {
        const int coluna = DS_Conteudo->ColumnOf(QString::fromLatin1(campo));
        // A total without a visible column has no place to go, so its label is hidden instead of
        // staying at an old position.
        if (coluna < 0 || h->isSectionHidden(coluna)) {
            l->hide();
            return;
        }
        // The column widens to its total: a cut sum would read as another amount.
        const int precisa = std::max(l->fontMetrics().horizontalAdvance(l->text()) + 12,
                                     static_cast<const QAbstractItemView*>(CXG_Titulos)->sizeHintForColumn(coluna));
        // The width needed is the larger of the total's text plus 12 and the column's contents. A
        // text 70 wide over contents of 64 needs 82, so a column of 60 is widened to 82.
        if (h->sectionSize(coluna) < precisa) {
            QHeaderView* cabecalho = CXG_Titulos->horizontalHeader();
            // Qt does not let a section be resized from code while it sizes to its contents, so
            // this column is switched to Interactive first. The resize signals sectionResized,
            // which calls posicionaRodape again; by then the column is wide enough, so the
            // repetition stops there.
            cabecalho->setSectionResizeMode(coluna, QHeaderView::Interactive);
            cabecalho->resizeSection(coluna, precisa);
            return;   // placed again by the resize
        }
        // The 4 taken off the width keeps the right-aligned text a little away from the column's
        // edge.
        l->setGeometry(deslocamento + h->sectionViewportPosition(coluna), 0, h->sectionSize(coluna) - 4,
                       l->parentWidget()->height());
        l->show();
    };
    coloca(LBL_TotalChave, "SEQUENCIAL_TITULO_RECEBER");
    coloca(LBL_TotalValor, "VALOR");
}

// ---------------------------------------------------------------- selection

void TF_RemessaPlugBoleto::MarcaSelecao(int de, int para)
{
    SemAtualizacao semAtualizacao(CDS_InstrucaoTitulo);
    const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
    for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i)
        if (CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() == de) {
            CDS_InstrucaoTitulo.SetValueAt(i, seleciona, para);
            // Posted row by row, since the next SetValueAt goes to another row.
            CDS_InstrucaoTitulo.Post();
        }
}

void TF_RemessaPlugBoleto::InverteSelecao()
{
    SemAtualizacao semAtualizacao(CDS_InstrucaoTitulo);
    const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
    for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i) {
        // Any value other than 0 counts as ticked and becomes 0; 0 or an empty value becomes 1.
        CDS_InstrucaoTitulo.SetValueAt(i, seleciona, CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() != 0 ? 0 : 1);
        CDS_InstrucaoTitulo.Post();
    }
}

void TF_RemessaPlugBoleto::B_SelecionarTodosClick()
{
    // The guard keeps the loop away from a closed dataset, where there would be no field or row to
    // read.
    if (!gradeVazia())
        MarcaSelecao(0, 1);
}

void TF_RemessaPlugBoleto::B_DesmarcarTodosClick()
{
    if (!gradeVazia())
        MarcaSelecao(1, 0);
}

void TF_RemessaPlugBoleto::B_InverterSelecaoClick()
{
    if (!gradeVazia())
        InverteSelecao();
}

// ---------------------------------------------------------------- removing

void TF_RemessaPlugBoleto::B_RemoveClick()
{
    if (gradeVazia()) {
        kt::Aviso(QStringLiteral("Não existem títulos para serem removidos."), kAtencaoPontos);
        return;
    }
    if (ExibeMensagem(QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?"), confirmacao) != kt::mrYes)
        return;
    // Pairs of remittance key and instruction key. They are copied out of the grid before anything
    // is removed, so the removal does not depend on rows that the reload replaces.
    std::vector<std::pair<double, double>> selecionadas;
    {
        // The suspension covers only the reading: the block ends before the removal and the
        // reload, so the grid is live again for them.
        SemAtualizacao semAtualizacao(CDS_InstrucaoTitulo);
        const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
        const int remessa = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SEQUENCIAL_REMESSA"));
        const int instrucao = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
        for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i)
            if (CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() == 1)
                selecionadas.emplace_back(CDS_InstrucaoTitulo.ValueAt(i, remessa).toDouble(),
                                          CDS_InstrucaoTitulo.ValueAt(i, instrucao).toDouble());
    }
    // A false result leaves the grid as it was, with its ticks, so the user can try again or
    // change the selection.
    if (!assistente_.RemoveInstrucoes(selecionadas))
        return;
    reabreGrade();
    // When the last instruction is gone, the list is given a new row so that adding can start
    // again.
    if (gradeVazia())
        assistente_.NovaLinhaNaLista();
}

// ---------------------------------------------------------------- next, cancel

void TF_RemessaPlugBoleto::B_ProximoClick()
{
    if (gradeVazia()) {
        kt::Aviso(QStringLiteral("Não existem títulos para gerar essa remessa. Por Favor, Verifique."), kAtencaoPontos);
        return;
    }
    // Lives on the stack without a parent widget, so it is destroyed when this method ends. Its
    // link to this window is the one set by SetFormularioAnterior.
    TF_RemessaPlugBoleto_Detalhe detalhe(nullptr);
    assistente_.ReabreLista();
    Lista().removeRemessasZeradas();
    detalhe.SetFormularioAnterior(this);
    {
        // Takes back both marks when the block ends, also by an exception. This has to happen
        // before the close or show below, which would otherwise still be treated as a hide during
        // the second step.
        struct Volta {
            TF_RemessaPlugBoleto* w;
            ~Volta()
            {
                w->noSegundoPasso_ = false;
                w->setProperty(kt::kOcultaSemTerminar, false);
            }
        } volta{this};
        // Both marks go on before hide(), because setVisible reads the flag during that call; set
        // later, the hide would end this window's modal loop.
        noSegundoPasso_ = true;
        setProperty(kt::kOcultaSemTerminar, true);
        hide();
        kt::ExibeModalmente(detalhe);
    }
    // FormCreate sets the flag to false, and while it stays so the user returns to this window
    // with the grid as it was. The visibility test avoids showing a window that is already back.
    if (FConcluiuWizard)
        close();
    else if (!isVisible())
        show();
}

void TF_RemessaPlugBoleto::DesfazRemessasGeradas() { assistente_.DesfazRemessasGeradas(); }

void TF_RemessaPlugBoleto::B_SairClick()
{
    // With an empty grid there is nothing to undo, so only the clean-up below runs. The undo comes
    // first and the window closes last; an exception in either leaves it open.
    if (!gradeVazia())
        DesfazRemessasGeradas();
    remessa::TInstrucoesPlugBoleto::LimpaRemessasGeradas(Conexao());
    close();
}

// ---------------------------------------------------------------- opening

remessa::ListaPlugBoleto ListaDoAssistente(remessa::ListaRemessas& lista)
{
    remessa::ListaPlugBoleto l;
    l.conexao = &Conexao();
    l.remessas = &lista.RemessasDaLista();
    l.empresa = [&lista] { return lista.EmpresaDaLista(); };
    l.contaCorrente = [&lista] { return lista.ContaDaLista(); };
    l.codigoBanco = [&lista] { return lista.BancoDaLista(); };
    l.descricaoConta = [&lista] { return lista.DescricaoContaDaLista(); };
    l.removeRemessasZeradas = [&lista] { lista.RemoveRemessasZeradasDaLista(); };
    return l;
}

void AbreAssistentePlugBoleto(remessa::ListaRemessas& lista, QWidget* dono)
{
    // The assistant is local and runs modally, so it is gone before this function returns and its
    // references to the list do not outlast the call.
    TF_RemessaPlugBoleto assistente(dono, ListaDoAssistente(lista));
    kt::ExibeModalmente(assistente);
}
