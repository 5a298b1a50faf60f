/*
 * Runs the remittance list window: a company and an account select the rows, and buttons create,
 * delete, print and e-mail them. A typed account is resolved when the edit loses focus, a picked
 * one by the lookup; both paths load Q_Conta, fill the labels and FCodigo_Banco, then run
 * localiza, which feeds Main_QRY and opens Main_CDS. FSequencial_CT_Corrente and FCodigo_Banco
 * must therefore be set before a search. V_PesquisarConta marks an account still to be resolved,
 * FContaDuplicada a number shared by several accounts. New rows are filled after insert, completed
 * before post and renumbered if needed just before they are written.
 */
#include "remessa/janelas/arquivo_remessa.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/kv_data_control.h"
#include "forms/kv_filtro.h"
#include "forms/pesquisa_global7.h"
#include "forms/preview7.h"
#include "forms/relatorio.h"
#include "forms/rotinas_janela.h"
#include "remessa/janelas/arquivo_remessa_detalhe.h"
#include "remessa/janelas/remessa_plugboleto.h"
#include "remessa/email_nfe.h"
#include "remessa/janelas/fila_notificacoes.h"
#include "remessa/geracao.h"
#include "remessa/regras_remessa.h"
#include "remessa/janelas/relatorio_remessa.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolBar>

QPointer<QWidget> F_ArquivoRemessa;

namespace {

const QString kTraco = QStringLiteral("-");
const QString kSeisBrancos = QStringLiteral("      ");

void mostra(const QString& titulo, const QString& texto, kt::Icone icone)
{
    kt::Mensagens::atual().mostra({titulo, texto, icone, kt::Botoes::Ok});
}

// An empty text becomes the dash, so a label with no value still shows something.
void rotulo(QLabel* l, const QString& texto) { l->setText(texto.isEmpty() ? kTraco : texto); }


} // namespace

TF_ArquivoRemessa::TF_ArquivoRemessa(QWidget* parent)
    : TCF_EntryGrid7(parent),
      Q_Empresa(&Conexao(), QStringLiteral("Q_Empresa")),
      DSP_Empresa(&Q_Empresa),
      CDS_Empresa(QStringLiteral("CDS_Empresa"), &DSP_Empresa),
      Q_Conta(&Conexao(), QStringLiteral("Q_Conta")),
      Q_Relatorio(&Conexao(), QStringLiteral("Q_Relatorio"))
{
    setObjectName(QStringLiteral("F_ArquivoRemessa"));
    setWindowTitle(QStringLiteral("Arquivo de Remessa"));

    // ---- data
    Main_QRY.SetSQL(remessa::SqlListaRemessas());
    for (const char* p : {"CODIGO_BANCO", "SEQUENCIAL_CT_CORRENTE", "EMPRESA"})
        Main_QRY.ParamByName(QString::fromLatin1(p)).Clear();   // the list starts empty
    Main_QRY.AfterOpen = [this](kt::DataSet& ds) { Main_QRYAfterOpen(ds); };
    Main_DSP.TableName = QStringLiteral("KEVRA_FIN.REMESSA");
    // Runs for each change as it is written, later than BeforePost, which is why the remittance
    // number is checked again there and not at insert time.
    Main_DSP.BeforeUpdateRecord = [this](const kt::DataSet& campos, kt::PendingChange& a) { antesDeGravar(campos, a); };
    Main_CDS.PacketRecords = 5;
    Main_CDS.AfterInsert = [this](kt::DataSet& ds) { Main_CDSAfterInsert(ds); };
    Main_CDS.BeforePost = [this](kt::DataSet& ds) { Main_CDSBeforePost(ds); };
    Main_CDS.BeforeDelete = [this](kt::DataSet& ds) { Main_CDSBeforeDelete(ds); };
    Q_Empresa.SetSQL(remessa::SqlEmpresas());
    DTS_Empresa = new kt::DataSetModel(&CDS_Empresa, this);
    DTS_Empresa->setObjectName(QStringLiteral("DTS_Empresa"));
    Q_Conta.SetSQL(remessa::SqlConta());
    Q_Relatorio.SetSQL(remessa::SqlRelatorioRemessa());

    // ---- filter panel: company, account and what the account is
    kvFiltro1 = new TkvFiltro(Client);
    kvFiltro1->MirovantOptions.MainTable = &Main_CDS;
    kvFiltro1->MirovantOptions.ShowMessage = false;
    kvFiltro1->OnParam = [this](TkvFiltro& f) { kvFiltro1Param(f); };
    auto* campos = new QWidget;
    auto* grade = new QGridLayout(campos);
    grade->setContentsMargins(2, 2, 2, 2);
    grade->setHorizontalSpacing(6);
    grade->setVerticalSpacing(2);
    DBKLP_Empresa = new QComboBox(campos);
    DBKLP_Empresa->setObjectName(QStringLiteral("DBKLP_Empresa"));
    DBKLP_Empresa->setMinimumWidth(330);
    EDT_ContaCorrente = new QLineEdit(campos);
    EDT_ContaCorrente->setObjectName(QStringLiteral("EDT_ContaCorrente"));
    EDT_ContaCorrente->setMaximumWidth(120);
    // QLineEdit has no ready signal for a mouse press or a plain key, so F3, clicks and loss of
    // focus reach this class through eventFilter.
    EDT_ContaCorrente->installEventFilter(this);
    B_Conta = new kt::SpeedButton(QStringLiteral("B_Conta"), QString(), QStringLiteral("Pesquisa conta corrente (F3)"), campos);
    B_Conta->setToolButtonStyle(Qt::ToolButtonIconOnly);
    B_Conta->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Conta->setMinimumSize(0, 0);
    B_Conta->setFixedSize(24, 22);
    B_Conta->OnClick = [this] { B_ContaClick(); };
    LBL_NomeBanco = new QLabel(kTraco, campos);
    LBL_NomeBanco->setObjectName(QStringLiteral("LBL_NomeBanco"));
    LBL_DescBanco = new QLabel(kTraco, campos);
    LBL_DescBanco->setObjectName(QStringLiteral("LBL_DescBanco"));
    LBL_DescAgencia = new QLabel(kTraco, campos);
    LBL_DescAgencia->setObjectName(QStringLiteral("LBL_DescAgencia"));
    grade->addWidget(new QLabel(QStringLiteral("Empresa"), campos), 0, 0);
    grade->addWidget(DBKLP_Empresa, 0, 1, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Conta Corrente"), campos), 1, 0);
    grade->addWidget(EDT_ContaCorrente, 1, 1);
    grade->addWidget(B_Conta, 1, 2);
    grade->addWidget(LBL_NomeBanco, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Banco"), campos), 2, 0);
    grade->addWidget(LBL_DescBanco, 2, 1, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Agência"), campos), 3, 0);
    grade->addWidget(LBL_DescAgencia, 3, 1, 1, 3);
    grade->setColumnStretch(3, 1);
    kvFiltro1->AdicionaCampo(campos);
    Client->layout()->addWidget(kvFiltro1);
    // textChanged also fires when code calls setText or clear, so writing to the edit raises
    // V_PesquisarConta and drops FContaDuplicada. Code that sets either flag has to do it after
    // touching the text.
    connect(EDT_ContaCorrente, &QLineEdit::textChanged, this, [this] { kt::ExecutaProtegido([this] { EDT_ContaCorrenteChange(); }); });
    // activated fires for a choice made by the user and not for setCurrentIndex, so FormShow can
    // preselect a company without asking for a new account check.
    connect(DBKLP_Empresa, &QComboBox::activated, this, [this] { kt::ExecutaProtegido([this] { DBKLP_EmpresaCloseUp(); }); });

    // ---- the list
    cxGrid1 = new kt::DBGrid(Client);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSource(Main_DTS);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(70);
    // The cast gives access to the stretch argument, which makes the grid take the spare height.
    // It relies on the layout of Client being a box layout.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(cxGrid1, 1);
    LigaGrade(cxGrid1);
    PrintGrid = cxGrid1;

    // ---- the NF-e XML files of the current remittance, by e-mail
    B_XML = new kt::SpeedButton(QStringLiteral("B_XML"), QStringLiteral("&XML"), QStringLiteral("Enviar XML"), ToolBar1);
    B_XML->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    // A toolbar inserts before an action, not before a widget, so the action that carries B_Sair
    // is searched for first and B_XML lands just in front of it.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair) {
            ToolBar1->insertWidget(a, B_XML);
            break;
        }
    // enabledChanged reports changes from here on; the state B_Print already has must be copied
    // once by hand.
    B_XML->setEnabled(B_Print->isEnabled());   // both need a current row
    connect(B_Print, &kt::SpeedButton::enabledChanged, B_XML, &QWidget::setEnabled);
    B_XML->OnClick = [this] { B_XMLClick(); };
    pXML = new QWidget(Client);
    pXML->setObjectName(QStringLiteral("pXML"));
    auto* linhaXML = new QHBoxLayout(pXML);
    linhaXML->setContentsMargins(2, 2, 2, 2);
    linhaXML->addWidget(new QLabel(QStringLiteral("Aguarde... Compactando Arquivo"), pXML));
    ProgressBar1 = new QProgressBar(pXML);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 would turn the bar into Qt's endless busy animation, so it starts as 0 to
    // 1 until the real maximum is known.
    ProgressBar1->setRange(0, 1);
    linhaXML->addWidget(ProgressBar1, 1);
    pXML->hide();
    Client->layout()->addWidget(pXML);

    // B_Novo's own check runs before the data control inserts.
    B_Novo->OnClick = [this] { B_NovoClick(); };
    // The base window's search button is pointed at this class's search, which checks the account
    // and cleans up empty remittances.
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    Main_kvDataControl = new TkvDataControl(this);
    Main_kvDataControl->setObjectName(QStringLiteral("Main_kvDataControl"));
    Main_kvDataControl->MainTable = &Main_CDS;
    Main_kvDataControl->SetButtonInsert(B_Novo);
    Main_kvDataControl->SetButtonEdit(B_Altera);
    Main_kvDataControl->SetButtonDelete(B_Exclui);
    Main_kvDataControl->FirstTabField = QStringLiteral("cxDBDateEditDATA");
    Main_kvDataControl->SetFormDetail<TF_ArquivoRemessaDetalhe>();
    // What the detail window did (instructions attached, a file generated) shows in the
    // row as soon as it closes, after an edit and after a new remittance.
    Main_kvDataControl->AposDetalhe = [this] { releLinhaAtual(); };
    // Copied after SetButtonInsert, so the copy is the handler in place once the data control is
    // attached. Wrapping it earlier would leave out whatever the control does with the button.
    // When the copied handler aborts, the exception skips the reread.
    const auto insere = B_Novo->OnClick;
    B_Novo->OnClick = [this, insere] {
        insere();
        releLinhaAtual();
    };
    resize(820, 520);
}

TF_ArquivoRemessa::~TF_ArquivoRemessa()
{
    // Reservations are given back while the members are still alive; reservadas_ would otherwise
    // vanish with its keys still marked as in use.
    LiberaRemessas();
    // The detail window reads this list: it goes first.
    delete Main_kvDataControl;
    Main_kvDataControl = nullptr;
}

double TF_ArquivoRemessa::EmpresaSelecionada() const
{
    // With no current item the combo returns an invalid QVariant, which becomes 0 here.
    const QVariant v = DBKLP_Empresa->currentData();
    return v.isValid() ? v.toDouble() : 0;
}

QString TF_ArquivoRemessa::NumeroContaDaLista() const { return EDT_ContaCorrente->text(); }

void TF_ArquivoRemessa::AbreAssistentePlugBoletoDaLista(QWidget* dono) { AbreAssistentePlugBoleto(*this, dono); }

void TF_ArquivoRemessa::LiberaRemessas()
{
    // The connection may already be gone when the destructor gets here, so the pointer is tested
    // instead of calling Conexao() and can be passed on as null.
    kt::Connection* c = Global_Library ? &Global_Library->DBXConnection : nullptr;
    for (double r : reservadas_)
        remessa::RemessasEmUso::Libera(c, r);
    // Emptying the set makes a second call harmless: the detail window can release through
    // LiberaRemessasDaLista and the destructor then finds nothing left.
    reservadas_.clear();
}

// ---------------------------------------------------------------- create and show

void TF_ArquivoRemessa::FormCreate()
{
    TCF_EntryGrid7::FormCreate();
    if (Global_Library)
        kt::AplicaEstilo(*cxGrid1, Global_Library->Default);
    FContaDuplicada = false;
}

void TF_ArquivoRemessa::FormShow()
{
    TCF_EntryGrid7::FormShow();
    // Closed and reopened so that each show reads the companies again, and the combo is rebuilt
    // from that result.
    CDS_Empresa.Close();
    CDS_Empresa.Open();
    DBKLP_Empresa->clear();
    for (int i = 0; i < CDS_Empresa.RecordCount(); ++i)
        DBKLP_Empresa->addItem(CDS_Empresa.ValueAt(i, CDS_Empresa.FieldIndex(QStringLiteral("RAZAO_SOCIAL"))).toString(),
                               CDS_Empresa.ValueAt(i, CDS_Empresa.FieldIndex(QStringLiteral("CODIGO_EMPRESA"))).toDouble());
    const double atual = BuscaEmpresaAtual(Conexao()).toDouble();
    // If the current company is not in the list, the combo stays on its first entry, because Qt
    // selects the first item added to an empty combo.
    for (int i = 0; i < DBKLP_Empresa->count(); ++i)
        if (DBKLP_Empresa->itemData(i).toDouble() == atual)
            DBKLP_Empresa->setCurrentIndex(i);
    // Comes last so that the window opens with no pending account check: leaving the untouched
    // edit then does nothing.
    V_PesquisarConta = false;
}

void TF_ArquivoRemessa::Main_QRYAfterOpen(kt::DataSet& ds)
{
    // Marks the column that identifies a row when changes are written back.
    SetFlagKey(ds, {QStringLiteral("SEQUENCIAL_REMESSA")});
    // Only the remittance's own columns are written.
    SetFlagField(ds,
                 {QStringLiteral("NUMERO_CONTA"), QStringLiteral("NOME_CONTA_CORRENTE"), QStringLiteral("IDENTIFICADOR_REMESSA"),
                  QStringLiteral("DESC_TIPO_REMESSA"), QStringLiteral("TITULOS"), QStringLiteral("VALOR_AGREGADO"),
                  QStringLiteral("IDENTIFICADOR_REMESSA_SEM_EXT"), QStringLiteral("REMESSA_PARAMETRO_COBRANCA")},
                 kt::ProviderFlags{false, false, false});
    MostraColunas(ds,
                  {{"SEQUENCIAL_REMESSA", "Chave"}, {"DATA", "Data"},          {"NUMERO_REMESSA", "Remessa"},
                   {"DESC_TIPO_REMESSA", "Tipo Remessa"}, {"TITULOS", "Títulos"}, {"NOME_ARQUIVO", "Arquivo"},
                   {"DATA_ENVIO", "Data Envio"},    {"USUARIO", "Usuário"}},
                  false);
    ds.FieldByName(QStringLiteral("VALOR_AGREGADO")).DisplayFormat = QStringLiteral("###,###,##0.00");
}

// ---------------------------------------------------------------- the account

void TF_ArquivoRemessa::habilitaNovo(bool habilita) { B_Novo->setEnabled(habilita && !NO_Insert); }

// Clearing a filled edit fires EDT_ContaCorrenteChange, so after this call V_PesquisarConta is
// true and FContaDuplicada false. Callers that need other values set them afterwards.
void TF_ArquivoRemessa::limpaSelecao()
{
    FSequencial_CT_Corrente = 0;
    EDT_ContaCorrente->clear();
    rotulo(LBL_NomeBanco, QString());
    rotulo(LBL_DescBanco, QString());
    rotulo(LBL_DescAgencia, QString());
}

// Loads the account whose key is in FSequencial_CT_Corrente; set that key first, and call this
// before mostraConta, which reads the row from Q_Conta.
void TF_ArquivoRemessa::abreConta()
{
    Q_Conta.Close();
    Q_Conta.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(FSequencial_CT_Corrente);
    Q_Conta.Open();
}

void TF_ArquivoRemessa::mostraConta(const QString& numeroConta, bool nomeDaConta)
{
    const auto texto = [this](const char* campo) { return Q_Conta.FieldByName(QString::fromLatin1(campo)).AsString(); };
    rotulo(LBL_NomeBanco, texto(nomeDaConta ? "NOME_CONTA" : "NOME_BANCO"));
    // Besides filling labels, this sets the bank code that searches and new rows use, so skipping
    // mostraConta would leave them with the previous account's bank.
    FCodigo_Banco = Q_Conta.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    rotulo(LBL_DescBanco, texto("CODIGO_BANCO") + kSeisBrancos + texto("NOME_BANCO"));
    rotulo(LBL_DescAgencia, texto("CODIGO_AGENCIA") + kSeisBrancos + texto("NOME_AGENCIA"));
    // Built from the label, not the field, so an empty name shows as the dash: number 1234 with
    // name Matriz gives "1234 - Matriz", with no name "1234 - -".
    FDescricaoContaBanco = numeroConta + QStringLiteral(" - ") + LBL_NomeBanco->text();
    habilitaNovo(true);
}

void TF_ArquivoRemessa::EDT_ContaCorrenteChange()
{
    V_PesquisarConta = true;
    // The duplicate finding belonged to the old text; a new number has to be counted again before
    // the lookup may be narrowed to it.
    FContaDuplicada = false;
}

void TF_ArquivoRemessa::EDT_ContaCorrenteClick()
{
    // A cancelled lookup leaves a single blank in the edit; a click removes it so that typing
    // starts in an empty field.
    if (EDT_ContaCorrente->text().trimmed().isEmpty())
        EDT_ContaCorrente->clear();
}

void TF_ArquivoRemessa::EDT_ContaCorrenteKeyDown(QKeyEvent& tecla)
{
    if (tecla.key() == Qt::Key_F3 && tecla.modifiers() == Qt::NoModifier)
        B_Conta->Click();
}

void TF_ArquivoRemessa::DBKLP_EmpresaCloseUp() { V_PesquisarConta = true; }

// Resolves the typed number to an account key and lists its remittances. No match gives a message
// and a cleared selection, one match is loaded here, and two or more are left to the lookup. It
// returns normally even when the account was refused, so a caller that needs a valid account must
// check again.
void TF_ArquivoRemessa::EDT_ContaCorrenteExit()
{
    if (!V_PesquisarConta)
        return;
    // Lowered before any message or dialog opens, so a nested loss of focus returns at once unless
    // the text has changed meanwhile.
    V_PesquisarConta = false;
    const QString digitado = EDT_ContaCorrente->text().trimmed();
    // The state for having no usable account: no key, no labels, no new or edit button, and the
    // list closed so that no rows of an earlier account stay on screen.
    const auto semConta = [this] {
        limpaSelecao();
        B_Novo->setEnabled(false);
        B_Altera->setEnabled(false);
        Main_CDS.Close();
    };
    if (digitado.isEmpty()) {
        semConta();
        return;
    }
    bool achou = false;
    try {
        kt::Connection& c = Conexao();
        const double empresa = EmpresaSelecionada();
        const int quantidade = remessa::QuantidadeContasAtivas(c, empresa, digitado);
        if (quantidade == 0) {
            ExibeMensagem(QStringLiteral("Conta não encontrada ou não pertence a esta empresa, ou não está homologada! "
                                         "Por favor, verifique!"),
                          erro);
            EDT_ContaCorrente->clear();
            B_Novo->setEnabled(false);
            limpaSelecao();
            EDT_ContaCorrente->setFocus();
        } else if (quantidade >= 2) {
            // Must be set before B_ContaClick, because pesquisaConta reads it to restrict the
            // lookup to the typed number. After a pick the lookup runs the search itself; achou
            // stays false here, so the list is not searched twice.
            FContaDuplicada = true;
            ExibeMensagem(QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa."), alerta);
            B_ContaClick();
        } else {
            // The company is a number of the database's own, never typed text.
            const QVariant chave = BuscaValorCampo(Conexao(), 
                QStringLiteral("KEVRA_FIN.CONTA_CORRENTE"), QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), QStringLiteral("NUMERO_CONTA"),
                QStringLiteral("ATIVA = 'S' AND CODIGO_EMPRESA = %1").arg(kt::IntToStr(static_cast<qint64>(empresa))), digitado);
            if (!chave.isValid() || chave.isNull() || chave.toString().isEmpty()) {
                ExibeMensagem(QStringLiteral("Conta não encontrada! Por favor, verifique!"), erro);
                EDT_ContaCorrente->setFocus();
            } else {
                // The key comes first, then abreConta reads the row by it, then mostraConta shows
                // that row; each step uses the result of the one before.
                FSequencial_CT_Corrente = kt::StrToFloat(chave.toString());
                abreConta();
                mostraConta(digitado, true);
                FNomeConta = Q_Conta.FieldByName(QStringLiteral("NOME_CONTA")).AsString();
                achou = true;
            }
        }
    } catch (...) {
        // Everything is caught here, including an Abort raised inside the lookup, and ends as no
        // account chosen.
        semConta();
        return;
    }
    // Kept outside the try block: an error while searching reaches the caller and does not wipe an
    // account that was resolved correctly.
    if (achou && !FContaDuplicada)
        B_LocalizaClick();
}

void TF_ArquivoRemessa::B_ContaClick() { pesquisaConta(EDT_ContaCorrente->text().trimmed()); }

// Opens the account lookup. With FContaDuplicada set it is limited to numeroConta; otherwise the
// number is ignored and the lookup depends on the company alone. A pick replaces the selection and
// searches at once, a cancel empties the labels and blocks new remittances.
void TF_ArquivoRemessa::pesquisaConta(const QString& numeroConta)
{
    TF_PesquisaGlobal7 pesquisa(this);
    QMap<QString, QVariant> parametros{{QStringLiteral("EMPRESA"), EmpresaSelecionada()}};
    // The parameter is added under the same flag that chooses the SQL below, so the two must
    // change together.
    if (FContaDuplicada)
        parametros.insert(QStringLiteral("NUMERO_CONTA"), numeroConta);
    const QVariant escolhida = pesquisa.Open(remessa::SqlPesquisaConta(FContaDuplicada), 4, 2, 1, pgWordSearch, QString(), parametros);
    if (!escolhida.isValid() || escolhida.isNull()) {
        // A blank counts as empty to the trimmed checks in localiza and B_NovoClick, so both
        // refuse to go on after a cancelled lookup.
        EDT_ContaCorrente->setText(QStringLiteral(" "));
        rotulo(LBL_NomeBanco, QString());
        rotulo(LBL_DescBanco, QString());
        rotulo(LBL_DescAgencia, QString());
        B_Novo->setEnabled(false);
        return;
    }
    FContaDuplicada = false;
    FSequencial_CT_Corrente = escolhida.toDouble();
    abreConta();
    const QString numero = Q_Conta.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString();
    EDT_ContaCorrente->setText(numero);
    mostraConta(numero, false);
    // setText above raised the flag again; lowering it here keeps the next loss of focus from
    // resolving an account that was just picked by its key.
    V_PesquisarConta = false;
    // A picked account lists its remittances at once, as a typed one does.
    B_LocalizaClick();
}

double TF_ArquivoRemessa::PesquisaSequencialCC(double ANumeroConta)
{
    return PesquisaSequencialCC(kt::FloatToStr(ANumeroConta));
}

double TF_ArquivoRemessa::PesquisaSequencialCC(const QString& numeroConta)
{
    // The whole set of matches is fetched, so none, one and several can be told apart; only a
    // single match returns to the caller.
    const std::vector<double> contas = remessa::ContasAtivasPorNumero(Conexao(), EmpresaSelecionada(), numeroConta);
    if (contas.size() == 1)
        return contas.front();
    if (contas.empty()) {
        mostra(QStringLiteral("Atenção"), QStringLiteral("Não existe uma conta com esse número, por favor, verifique!"), kt::Icone::Erro);
        limpaSelecao();
        Abort();
    }
    mostra(QStringLiteral("Atenção"), QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa."),
           kt::Icone::Aviso);
    // Must come before FContaDuplicada is set, since clearing the edit resets that flag. The
    // number survives because the caller passed a copy of the text, not the edit's own state.
    limpaSelecao();
    // The lookup is the way to choose among them: it shows those with the typed number.
    FContaDuplicada = true;
    pesquisaConta(numeroConta.trimmed());
    // Aborts even after a successful pick. The pick has already been listed, but the action that
    // asked for the key was started for another selection and has to be started again by the user.
    Abort();
}

QString TF_ArquivoRemessa::TipoParametrizacaoBoleto()
{
    // Resolves the text in the edit again instead of using FSequencial_CT_Corrente, so this call
    // can show messages, open the lookup and abort.
    const double conta = PesquisaSequencialCC(EDT_ContaCorrente->text());
    return TipoRemessaConta(Conexao(), conta);
}

// ---------------------------------------------------------------- search and clean-up

void TF_ArquivoRemessa::kvFiltro1Param(TkvFiltro&)
{
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(EmpresaSelecionada());
    // May abort on an unknown or repeated number, in which case the bank parameter below is not
    // reached.
    Main_QRY.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE"))
        .SetAsFloat(PesquisaSequencialCC(EDT_ContaCorrente->text()));
    Main_QRY.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(FCodigo_Banco);
}

void TF_ArquivoRemessa::B_LocalizaClick() { localiza(true); }

void TF_ArquivoRemessa::localiza(bool limpaZeradas)
{
    // Closed before the account check, so a refused search leaves an empty list and not the rows
    // of the former account.
    Main_CDS.Close();
    if (EDT_ContaCorrente->text().trimmed().isEmpty()) {
        ExibeMensagem(QStringLiteral("Informe uma conta corrente!"), alerta);
        Abort();
    }
    Main_QRY.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE")).SetAsFloat(FSequencial_CT_Corrente);
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(EmpresaSelecionada());
    Main_QRY.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(FCodigo_Banco);
    Main_CDS.Open();
    // The clean-up itself calls localiza(false) after deleting; passing true there would make the
    // two call each other again.
    if (limpaZeradas)
        VerificaEDeletaRemessasZeradas();
}

// The current row as the database now has it, without the empty-remittance clean-up of a
// search. The identifier worked out when the row was saved stays: it names the file
// until the list is searched again.
void TF_ArquivoRemessa::releLinhaAtual()
{
    // A row being edited or holding unsaved changes is left alone, because overwriting it with
    // database values would lose what the user entered.
    if (!Main_CDS.Active() || Main_CDS.IsEmpty() || Main_CDS.State() != kt::DataSetState::Browse ||
        Main_CDS.CurrentUpdateStatus() != kt::UpdateStatus::Unmodified)
        return;
    const QString kChave = QStringLiteral("SEQUENCIAL_REMESSA");
    // A separate query with the same SQL and parameter values reads the fresh row, so Main_CDS
    // keeps its position and its other rows.
    kt::Query atual(&Conexao());
    atual.SetSQL(Main_QRY.SQL());
    for (int i = 0; i < Main_QRY.ParamCount(); ++i)
        atual.ParamByName(Main_QRY.Params(i).Name()).SetValue(Main_QRY.Params(i).Value());
    atual.Open();
    // The row may no longer match the query, for instance because it was deleted meanwhile; it
    // then stays as it is until the next search.
    if (!atual.Locate(kChave, Main_CDS.FieldByName(kChave).Value()))
        return;
    const int identificador = Main_CDS.FieldIndex(QStringLiteral("IDENTIFICADOR_REMESSA"));
    std::vector<QVariant> valores(static_cast<size_t>(Main_CDS.FieldCount()));
    for (int i = 0; i < Main_CDS.FieldCount(); ++i) {
        const kt::Field* novo = atual.FindField(Main_CDS.Fields(i).FieldName());
        // Values follow the field order of Main_CDS, not that of the query. A field the query does
        // not have keeps its present value, as the identifier does.
        valores[static_cast<size_t>(i)] = i == identificador || !novo ? Main_CDS.Fields(i).Value() : novo->Value();
    }
    Main_CDS.RefreshRow(Main_CDS.CurrentRowId(), valores);
}

void TF_ArquivoRemessa::VerificaEDeletaRemessasZeradas()
{
    kt::Connection& c = Conexao();
    bool listadas = false;
    {
        // The local guard turns the controls back on at the end of this block, also when a query
        // throws; without it the grid could stay frozen.
        Main_CDS.DisableControls();
        struct Reabilita {
            kt::ClientDataSet& ds;
            ~Reabilita() { ds.EnableControls(); }
        } reabilita{Main_CDS};
        // Cleared before filling, so keys left by an interrupted run do not mix with those
        // collected now.
        LimpaClausulaIn(Conexao(), 22);
        // The open list supplies the candidates, so this must run after Main_CDS.Open() and before
        // it is closed below. The date comes from the application clock.
        for (double r : remessa::RemessasZeradas(Main_CDS, kt::Relogio::atual().agora().date())) {
            InsereClausulaIn(Conexao(), 22, r);
            listadas = true;
        }
        Main_CDS.Close();
        Main_CDS.Open();
    }
    if (listadas) {
        try {
            remessa::ExcluiRemessasZeradas(c);
            LimpaClausulaIn(Conexao(), 22);
        } catch (const std::exception&) {
            // The rows stay listed; nothing else depends on the clean-up.
        }
        // Listed again without another clean-up, so that the deleted rows disappear; a hidden
        // window skips the extra search.
        if (isVisible())
            localiza(false);
    }
    // Also covers a failed delete, where the clearing inside the try block was skipped.
    LimpaClausulaIn(Conexao(), 22);
}

// ---------------------------------------------------------------- new, save, delete

void TF_ArquivoRemessa::B_NovoClick()
{
    if (EDT_ContaCorrente->text().trimmed().isEmpty()) {
        mostra(QStringLiteral("Atenção"), QStringLiteral("É Obrigatório informar a conta corrente para gerar uma nova remessa."),
               kt::Icone::Erro);
        Abort();
    }
    // Forces the check even if the text has not changed since it was last resolved; otherwise
    // EDT_ContaCorrenteExit would return at once.
    V_PesquisarConta = true;
    EDT_ContaCorrenteExit();
    // If the check above refused the account, the number is looked up again here and the call
    // aborts, so an insert is not reached without exactly one matching account.
    if (!TipoServicoBoleto(TipoParametrizacaoBoleto()))
        return;   // the data control inserts the row and opens the detail window
    // New remittances of the boleto service come from its wizard; the list shows what it
    // made, also when it stopped midway.
    const auto relista = [this] {
        // Controls are off while the list is reopened, and localiza then searches with the present
        // selection and removes empty remittances.
        Main_CDS.DisableControls();
        Main_CDS.Close();
        Main_CDS.Open();
        Main_CDS.EnableControls();
        localiza(true);
    };
    try {
        AbreAssistentePlugBoleto(*this, this);
    } catch (...) {
        relista();
        throw;
    }
    relista();
    // Returning normally would let the data control insert a row on top of what the wizard made;
    // the abort ends the click here.
    Abort();
}

// Fills the new row's key, bank, company, date and number. The account key is not written here:
// Main_CDSBeforePost adds it if it is still null.
void TF_ArquivoRemessa::Main_CDSAfterInsert(kt::DataSet& ds)
{
    try {
        kt::Connection& c = Conexao();
        const double empresa = EmpresaSelecionada();
        ds.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SQ_REMESSA")));
        ds.FieldByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(FCodigo_Banco);
        ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
        // The date is taken from the database server, so workstations with different clocks agree.
        ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(DataHoraServidor(Conexao()));
        const double conta = PesquisaSequencialCC(EDT_ContaCorrente->text());
        const double numero = remessa::ProximoNumeroRemessa(c, empresa, conta);
        ds.FieldByName(QStringLiteral("NUMERO_REMESSA")).SetAsFloat(numero);
        // Numero_Remessa is what the detail window reads; numeroProposto_ is kept to tell later
        // whether the user changed the number.
        Numero_Remessa = numero;
        numeroProposto_ = numero;
    } catch (...) {
        // No half-made row is left in insert state.
        ds.Cancel();
        throw;
    }
}

void TF_ArquivoRemessa::Main_CDSBeforePost(kt::DataSet& ds)
{
    kt::Connection& c = Conexao();
    const double banco = ds.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    const double empresa = ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    ds.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA"))
        .SetAsString(remessa::IdentificadorAntesDeGravar(c, ds.FieldByName(QStringLiteral("DATA")).AsDateTime(), banco));
    // Runs on every post that gets this far, edits included, and before the account is checked, so
    // it also happens when that check aborts.
    remessa::GravaBancoPadrao(c, empresa, banco);
    kt::Field& conta = ds.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    if (!conta.IsNull())
        return;
    // The number stored in the row wins over the one in the edit, which may have changed since the
    // row was listed.
    QString numeroConta = ds.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed();
    if (numeroConta.isEmpty())
        numeroConta = EDT_ContaCorrente->text().trimmed();
    const std::optional<double> achada = remessa::ContaDoBanco(c, banco, empresa, numeroConta);
    if (!achada) {
        mostra(QStringLiteral(".:: Advertência ::."), QStringLiteral("Conta Corrente não informada ou inválida para o banco informado !"),
               kt::Icone::Aviso);
        // Aborting inside BeforePost keeps a row without an account from being posted.
        Abort();
    }
    conta.SetAsFloat(*achada);
}

void TF_ArquivoRemessa::antesDeGravar(const kt::DataSet& campos, kt::PendingChange& a)
{
    if (a.status != kt::UpdateStatus::Inserted)
        return;
    // Returns a reference into newValues, so assigning through it changes what is saved. The name
    // must be a field of campos, because its index is used unchecked.
    const auto valor = [&](const char* campo) -> QVariant& {
        return a.newValues[static_cast<size_t>(campos.FieldIndex(QString::fromLatin1(campo)))];
    };
    kt::Connection& c = Conexao();
    const QVariant conta = valor("SEQUENCIAL_CONTA_CORRENTE");
    if (!conta.isNull()) {
        // Asked again at save time: between insert and save another user may have stored a
        // remittance with the proposed number.
        const double livre = remessa::NumeroRemessaSobTrava(c, valor("CODIGO_EMPRESA").toDouble(), valor("CODIGO_BANCO").toDouble(),
                                                             conta.toDouble(), valor("DATA").toDateTime());
        // A number the user typed stays; the one the module proposed follows the database.
        QVariant& numero = valor("NUMERO_REMESSA");
        // With 12 proposed and still in the row, a database answer of 13 saves 13. If the user
        // typed 20, the row differs from the proposal and 20 stays. If the answer is still 12,
        // nothing changes.
        if (numeroProposto_ && kt::SameValue(numero, *numeroProposto_) && livre != *numeroProposto_) {
            numero = campos.FieldByName(QStringLiteral("NUMERO_REMESSA")).Converte(livre);
            Numero_Remessa = livre;
            // Kept in step with the row, so a repeated save after a failure still recognises the
            // number as proposed and can move it again.
            numeroProposto_ = livre;
        }
    }
    const double chave = valor("SEQUENCIAL_REMESSA").toDouble();
    // The set remembers keys already reserved, so saving the same new row again does not reserve
    // it twice. A key enters the set after Reserva returns, so a reservation that throws is not
    // recorded as held.
    if (!reservadas_.count(chave)) {
        remessa::RemessasEmUso::Reserva(c, chave);
        reservadas_.insert(chave);
    }
}

void TF_ArquivoRemessa::Main_CDSBeforeDelete(kt::DataSet& ds)
{
    if (remessa::RemessaTemInstrucoes(Conexao(), ds.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat())) {
        ExibeMensagem(QStringLiteral("Não é possível excluir esta Remessa pois existem instruções adicionadas.\n"
                                     "Exclua as instruções para continuar."),
                      erro);
        // The abort inside BeforeDelete is what stops the deletion; the message alone would not.
        Abort();
    }
}

// ---------------------------------------------------------------- report

void TF_ArquivoRemessa::B_PrintClick()
{
    if (!Main_CDS.Active() || Main_CDS.IsEmpty())
        return;
    const double chave = Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    Q_Relatorio.Close();
    Q_Relatorio.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(chave);
    Q_Relatorio.Open();
    // An empty image is stored when the company has no logo, so the lookup is made once per window
    // in either case.
    if (!logotipo_)
        logotipo_ = BuscaLogotipoEmpresa(Conexao()).value_or(QImage());
    const auto texto = [](kt::DataSet& ds, const char* campo) { return ds.FieldByName(QString::fromLatin1(campo)).AsString(); };
    // Filled first from the list and the labels, so that a remittance without report rows still
    // gets a heading. The block below replaces company and bank when rows exist.
    remessa::CabecalhoRelatorio cabecalho;
    cabecalho.remessa = texto(Main_CDS, "SEQUENCIAL_REMESSA");
    cabecalho.numero = texto(Main_CDS, "NUMERO_REMESSA");
    cabecalho.data = kt::DateToStr(Main_CDS.FieldByName(QStringLiteral("DATA")).AsDateTime().date());
    cabecalho.empresa = DBKLP_Empresa->currentText();
    // simplified() reduces the six blanks between code and name to one: "1      Banco X" becomes
    // "1 Banco X".
    cabecalho.banco = LBL_DescBanco->text().simplified();
    QString usuario;
    if (!Q_Relatorio.IsEmpty()) {
        Q_Relatorio.First();
        cabecalho.empresa = texto(Q_Relatorio, "CODIGO_EMPRESA") + QStringLiteral(" - ") + texto(Q_Relatorio, "RAZAO_SOCIAL_EMPRESA");
        cabecalho.banco = texto(Q_Relatorio, "CODIGO_BANCO") + QStringLiteral(" - ") + texto(Q_Relatorio, "NOME_BANCO");
        usuario = texto(Q_Relatorio, "USUARIO_USER");
    } else {
        usuario = BuscaUsuarioBanco(Conexao());
    }
    kt::Relatorio relatorio;
    remessa::MontaRelatorioRemessa(relatorio, Q_Relatorio, cabecalho, *logotipo_, kt::Relogio::atual().agora(), usuario);
    TCF_Preview7 preview(this);
    preview.Execute(relatorio);
}

// ---------------------------------------------------------------- NF-e XML files

void TF_ArquivoRemessa::B_XMLClick()
{
    if (!Main_CDS.Active() || Main_CDS.IsEmpty())
        return;
    TAcompanhamentoXML acompanhamento;
    // Events are processed once so that the panel is painted before the work blocks the window.
    // User input waiting at that moment is handled too.
    acompanhamento.inicia = [this](int maximo) {
        ProgressBar1->setRange(0, maximo);
        ProgressBar1->setValue(0);
        pXML->show();
        QCoreApplication::processEvents();
    };
    acompanhamento.avanca = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    acompanhamento.termina = [this] {
        ProgressBar1->setValue(0);
        pXML->hide();
    };
    // Lives on the stack, so the queue window lasts for this one call.
    TFilaNotificacoesNotify7 fila(this);
    EnviaXMLRemessa(Conexao(), Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat(), fila, acompanhamento);
}

// ---------------------------------------------------------------- keys of the account edit

bool TF_ArquivoRemessa::eventFilter(QObject* o, QEvent* e)
{
    // These handlers can abort or fail, and Qt does not support exceptions leaving an event
    // handler, so each runs inside kt::ExecutaProtegido.
    if (o == EDT_ContaCorrente) {
        switch (e->type()) {
        case QEvent::FocusOut: {
            // A dialog or a message box taking the focus is not leaving the field.
            const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && motivo != Qt::MenuBarFocusReason)
                kt::ExecutaProtegido([this] { EDT_ContaCorrenteExit(); });
            break;
        }
        case QEvent::MouseButtonPress:
            kt::ExecutaProtegido([this] { EDT_ContaCorrenteClick(); });
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
                kt::ExecutaProtegido([&] { EDT_ContaCorrenteKeyDown(*static_cast<QKeyEvent*>(e)); });
                // F3 ends here with or without modifiers, although it opens the lookup just
                // without them. The other events go on to the base class, so the edit still
                // handles its own focus, clicks and typing.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TCF_EntryGrid7::eventFilter(o, e);
}
