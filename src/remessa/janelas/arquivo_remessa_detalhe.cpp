/*
 * Runs the detail window of one remittance as an editor over the opening list's own dataset, so
 * the row's state, key and DATA_ENVIO decide what the window allows. FormShow sets up the fields,
 * the session's bank row and the layout, and the commands then change the row or its instructions.
 * After a change, reabreInstrucoes reads the rows again, and atualizaBotoesInstrucoes must come
 * after it because it looks at those rows. AtualizaSituacaoRemessa refreshes the state labels and
 * the failure flag that eventFilter tests. Generation runs outside this class, on the session and
 * datasets lent to it, and reports back through JanelasDaGeracao.
 */
#include "remessa/janelas/arquivo_remessa_detalhe.h"

#include "core/arquivo_ao_lado.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"
#include "forms/kv_data_control.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/radio_group.h"
#include "forms/relacao_falhas.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "remessa/janelas/arquivo_remessa_detalhe_adiciona.h"
#include "remessa/geracao.h"
#include "remessa/geracao_remessa.h"
#include "remessa/janelas/janelas_geracao.h"
#include "remessa/instrucoes_remessa.h"
#include "remessa/linhas_remessa.h"
#include "remessa/regras_remessa.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The two backgrounds used by editavel: white for a field that can be edited, grey for a locked
// one.
const QColor kBranco(Qt::white);
const QColor kCinza(0xF0, 0xF0, 0xF0);
const QColor kSelecao(10, 36, 106);

// Repaint of a grid suspended until the end of the scope, also when it ends by an error.
class SemRepintura {
public:
    // Holds the widget and the dataset without owning them, so both must outlive the scope.
    SemRepintura(QWidget* w, kt::DataSet& ds) : w_(w), ds_(ds)
    {
        w_->setUpdatesEnabled(false);
        ds_.DisableControls();
    }
    ~SemRepintura()
    {
        // Undone in the reverse order of the constructor: the dataset reaches its controls again
        // while painting is still off, so the grid is drawn once with the final rows.
        ds_.EnableControls();
        w_->setUpdatesEnabled(true);
    }
    // A copy would run the destructor a second time and turn updates back on too early.
    SemRepintura(const SemRepintura&) = delete;
    SemRepintura& operator=(const SemRepintura&) = delete;

private:
    QWidget* w_;
    kt::DataSet& ds_;
};

} // namespace

// Each query, provider and client dataset is chained by address to the one before it, so the
// header must keep declaring them in that order: C++ initialises members in declaration order, not
// in the order written here.
TF_ArquivoRemessaDetalhe::TF_ArquivoRemessaDetalhe(QWidget* owner)
    : TCF_DetailGrid7(owner),
      Q_InstrucaoTitulo(&Conexao(), QStringLiteral("Q_InstrucaoTitulo")),
      DSP_InstrucaoTitulo(&Q_InstrucaoTitulo),
      CDS_InstrucaoTitulo(QStringLiteral("CDS_InstrucaoTitulo"), &DSP_InstrucaoTitulo),
      Q_Resumo(&Conexao(), QStringLiteral("Q_Resumo")),
      DSP_Resumo(&Q_Resumo),
      CDS_Resumo(QStringLiteral("CDS_Resumo"), &DSP_Resumo),
      Q_SituacaoRemessa(&Conexao(), QStringLiteral("Q_SituacaoRemessa")),
      DSP_SituacaoRemessa(&Q_SituacaoRemessa),
      CDS_SituacaoRemessa(QStringLiteral("CDS_SituacaoRemessa"), &DSP_SituacaoRemessa),
      Q_ErrosRemessa(&Conexao(), QStringLiteral("Q_ErrosRemessa")),
      DSP_ErrosRemessa(&Q_ErrosRemessa),
      CDS_ErrosRemessa(QStringLiteral("CDS_ErrosRemessa"), &DSP_ErrosRemessa),
      Q_CountErrors(&Conexao(), QStringLiteral("Q_CountErrors")),
      Q_ContaCorrente(&Conexao(), QStringLiteral("Q_ContaCorrente")),
      sessao_(Conexao()),
      dono_(owner),
      lista_(dynamic_cast<remessa::ListaRemessas*>(owner))
{
    // A null owner, or one that does not implement ListaRemessas, leaves lista_ null and is
    // refused here. The rest of the class uses lista_ without testing it for null. A constructor
    // that throws does not run its destructor, so the grid pointers, not yet set at this point,
    // are not touched.
    if (!lista_)
        throw Erro(QStringLiteral("TF_ArquivoRemessaDetalhe: a janela precisa da lista de remessas que a abriu."));
    setObjectName(QStringLiteral("F_ArquivoRemessaDetalhe"));
    setWindowTitle(QStringLiteral("Arquivo de Remessa Detalhe"));
    criaBarraDeFerramentas();
    criaCabecalho();
    criaPaginas();
    ligaComandos();
    ligaDados();
    ligaPesquisaConta();
    resize(960, 600);
}

// The dataset members are destroyed after this body but before the base class, so the grids let go
// of their sources while these still exist.
TF_ArquivoRemessaDetalhe::~TF_ArquivoRemessaDetalhe()
{
    cxGrid1->SetDataSource(nullptr);
    cxGrid2->SetDataSource(nullptr);
}

// This is the list's dataset itself, not a copy: moving, editing or posting here acts on the
// list's current row.
kt::ClientDataSet& TF_ArquivoRemessaDetalhe::Remessa() const { return lista_->RemessasDaLista(); }

double TF_ArquivoRemessaDetalhe::SequencialRemessa() const
{
    kt::ClientDataSet& r = Remessa();
    // A closed or empty list gives 0, which the queries then receive as the key instead of failing
    // on a missing field.
    return r.Active() && !r.IsEmpty() ? r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat() : 0;
}

bool TF_ArquivoRemessaDetalhe::inserindo() const { return Remessa().State() == kt::DataSetState::Insert; }

// The position in rgLayout is used as the format code, so the order of its items must match the
// codes FormatoDoCodigo accepts. FormShow sets -1 when the account query finds no row.
FormatoRemessa TF_ArquivoRemessaDetalhe::Formato() const { return FormatoDoCodigo(rgLayout->ItemIndex()); }

void TF_ArquivoRemessaDetalhe::editavel(QWidget* w, bool sim)
{
    // The read-only flag is set here just for line edits. Another widget, such as the QDateEdit,
    // gets the background colour alone.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!sim);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, sim ? kBranco : kCinza);
    w->setPalette(p);
}

// ---------------------------------------------------------------- create and show

void TF_ArquivoRemessaDetalhe::FormCreate()
{
    TCF_DetailGrid7::FormCreate();
    if (Global_Library) {
        // The styles go on before the palette is read below; applied later, they could replace the
        // selection colours.
        kt::AplicaEstilo(*cxGrid1, Global_Library->Default);
        kt::AplicaEstilo(*cxGrid2, Global_Library->Default);
    }
    // A selected row is white on dark blue, whatever the style sheet says.
    QPalette p = cxGrid1->palette();
    // Both groups are set so that the selected row keeps its colours when the window loses focus.
    for (QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(grupo, QPalette::Highlight, kSelecao);
        p.setColor(grupo, QPalette::HighlightedText, Qt::white);
    }
    cxGrid1->setPalette(p);
}

void TF_ArquivoRemessaDetalhe::FormShow()
{
    TCF_DetailGrid7::FormShow();
    kt::Connection& c = Conexao();
    kt::ClientDataSet& r = Remessa();
    // Taken once at the start: it tells a row being inserted from an existing one in the steps
    // below.
    const bool novo = inserindo();
    editavel(DBEditNUMERO_REMESSA, novo);
    editavel(DBEditNUMERO_CONTA, novo);
    kvPesquisa1->setEnabled(novo);
    editavel(cxDBDateEditDATA, false);
    cxDBDateEditDATA->setDate(r.FieldByName(QStringLiteral("DATA")).AsDateTime().date());
    PageControl1->setCurrentWidget(TS_Remessa);

    bool desfaz = false;
    try {
        // If the question fails, desfaz stays false: the undo button is hidden and the window
        // still opens.
        desfaz = remessa::PermiteDesfazerRemessa(c);
    } catch (const std::exception&) {
    }
    b_cancela->setVisible(desfaz);
    // QToolBar controls an embedded widget through its action, so hiding the button alone is not
    // enough; the action that holds it is found and hidden as well.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == b_cancela)
            a->setVisible(desfaz);

    // The rows are opened first because the button states depend on whether there are any.
    reabreInstrucoes();
    atualizaBotoesInstrucoes();

    // This is a warning and nothing more: the window goes on opening, and the user can still fill
    // in the row.
    if (novo && !remessa::RemessaConfiguradaNoBanco(c, lista_->BancoDaLista()))
        ExibeMensagem(QStringLiteral("É necessário configurar a Remessa no Cadastro de Bancos!"), alerta);

    kt::Query& banco = sessao_.Q_Banco();
    // Fills the session that b_EnviarClick later passes to the generation, using the bank and
    // account of the list.
    PreparaBanco(banco, lista_->BancoDaLista(), lista_->ContaDaLista());
    banco.Open();

    kt::Field& conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    if (!conta.IsNull()) {
        Q_ContaCorrente.Close();
        Q_ContaCorrente.ParamByName(QStringLiteral("SEQUENCIAL_CONTA")).SetAsFloat(conta.AsFloat());
        Q_ContaCorrente.Open();
        // The first column of the account query is the layout's position in rgLayout. An account
        // without a result clears the choice with -1, while DBEditNUMERO_CONTAExit keeps the
        // previous choice in that case.
        rgLayout->SetItemIndex(Q_ContaCorrente.IsEmpty() ? -1 : Q_ContaCorrente.Fields(0).AsInteger());
    }

    LBL_Msgs->clear();
    LBL_Msgs->setStyleSheet(QString());
    AtualizaSituacaoRemessa();

    const QString contaDaLista = lista_->NumeroContaDaLista();
    // A list restricted to one account fixes it for the row, so the field and its search are
    // locked. Otherwise both are opened. This choice comes after the one made from novo above and
    // is the one that stays.
    if (!contaDaLista.isEmpty()) {
        // The list's account first, so that the numbering of a new row sees it.
        if (novo)
            r.FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(contaDaLista);
        // For a new row this also proposes the remittance number; for an existing one it just
        // reads the layout again.
        DBEditNUMERO_CONTAExit();
        editavel(DBEditNUMERO_CONTA, false);
        kvPesquisa1->setEnabled(false);
    } else {
        editavel(DBEditNUMERO_CONTA, true);
        kvPesquisa1->setEnabled(true);
    }
    DBTextNOME_CONTA_CORRENTE->setText(r.FieldByName(QStringLiteral("NOME_CONTA_CORRENTE")).AsString());
    // The account name held by the list, when there is one, takes precedence over the name stored
    // in the row.
    if (!DBEditNUMERO_CONTA->text().isEmpty() && !lista_->NomeContaDaLista().isEmpty())
        DBTextNOME_CONTA_CORRENTE->setText(lista_->NomeContaDaLista());

    // The account type "PA" changes the caption to "Enviar Arquivo"; another type, or a row
    // without an account, shows "Gerar Arquivo". DBT_ArquivoClick makes the same distinction when
    // it opens the file.
    const QString tipo = conta.IsNull() ? QString() : TipoRemessaConta(Conexao(), conta.AsFloat());
    b_Enviar->setText(tipo == QLatin1String("PA") ? QStringLiteral("Enviar Arquivo") : QStringLiteral("Ge&rar Arquivo"));
}

void TF_ArquivoRemessaDetalhe::FormClose(TCloseAction& Action)
{
    TCF_DetailGrid7::FormClose(Action);
    // caNone means the close was refused, so the list must keep its remittances held. dono_ is
    // tested because it turns null when the list window is destroyed, while lista_ is a raw
    // pointer that would then dangle.
    if (Action != caNone && dono_)
        lista_->LiberaRemessasDaLista();
}

void TF_ArquivoRemessaDetalhe::hideEvent(QHideEvent* e)
{
    TCF_DetailGrid7::hideEvent(e);
    // This covers a window hidden without passing through FormClose. An ordinary close can reach
    // both places, so the list may be asked to release twice.
    if (dono_)
        lista_->LiberaRemessasDaLista();
}

void TF_ArquivoRemessaDetalhe::reabreInstrucoes()
{
    // Closing first forces a new read with the current parameters; both datasets are reopened
    // together so that the summary matches the rows.
    CDS_InstrucaoTitulo.Close();
    CDS_InstrucaoTitulo.Open();
    CDS_Resumo.Close();
    CDS_Resumo.Open();
}

void TF_ArquivoRemessaDetalhe::atualizaBotoesInstrucoes()
{
    // A filled DATA_ENVIO is what marks a remittance as sent. Unsent with no instructions, for
    // example, leaves attach and send enabled but both removals and undo disabled; once sent, undo
    // alone is enabled.
    const bool enviada = !Remessa().FieldByName(QStringLiteral("DATA_ENVIO")).IsNull();
    const bool temInstrucoes = CDS_InstrucaoTitulo.Active() && !CDS_InstrucaoTitulo.IsEmpty();
    b_Adiciona->setEnabled(!enviada);
    b_Exclui->setEnabled(!enviada && temInstrucoes);
    b_remove->setEnabled(b_Exclui->isEnabled());
    b_Enviar->setEnabled(!enviada);
    b_cancela->setEnabled(enviada);
    Adiciona1->setEnabled(b_Adiciona->isEnabled());
    Exclui1->setEnabled(b_Exclui->isEnabled());
}

void TF_ArquivoRemessaDetalhe::Q_InstrucaoTituloBeforeOpen(kt::DataSet&)
{
    Q_InstrucaoTitulo.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(SequencialRemessa());
    // The row may be closed when the query opens, so Active is tested before the field is read; a
    // closed list counts as not sent and gives ENVIADO 0.
    const bool enviada = Remessa().Active() && !Remessa().FieldByName(QStringLiteral("DATA_ENVIO")).IsNull();
    Q_InstrucaoTitulo.ParamByName(QStringLiteral("ENVIADO")).SetAsInteger(enviada ? 1 : 0);
}

void TF_ArquivoRemessaDetalhe::Q_SituacaoRemessaBeforeOpen(kt::DataSet&)
{
    Q_SituacaoRemessa.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(SequencialRemessa());
}

void TF_ArquivoRemessaDetalhe::CDS_InstrucaoTituloAfterOpen(kt::DataSet& ds)
{
    ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
}

void TF_ArquivoRemessaDetalhe::CDS_ResumoAfterOpen(kt::DataSet& ds)
{
    ds.FieldByName(QStringLiteral("QUANTIDADE_TITULO")).DisplayFormat = QStringLiteral("#,0");
    ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral(",0.00");
}

QVariant TF_ArquivoRemessaDetalhe::cxGrid1DBTableView1CustomDrawCell(int linha, int papel) const
{
    // An invalid QVariant means no opinion, so the view keeps its default for the other roles.
    // Only the text colour is decided here: red when SITUACAO starts with an upper-case A, black
    // otherwise.
    if (papel != Qt::ForegroundRole || !CDS_InstrucaoTitulo.Active())
        return QVariant();
    const int situacao = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SITUACAO"));
    const bool advertencia = CDS_InstrucaoTitulo.ValueAt(linha, situacao).toString().startsWith(u'A');
    return QColor(advertencia ? Qt::red : Qt::black);
}

// ---------------------------------------------------------------- the account

void TF_ArquivoRemessaDetalhe::kvPesquisa1Param(TkvPesquisa& pesquisa)
{
    kt::ClientDataSet& r = Remessa();
    // The search is limited to accounts of the row's own bank and company.
    pesquisa.MirovantOptions.ParamByName(QStringLiteral("CODIGO_BANCO")).SetValue(r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
    pesquisa.MirovantOptions.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
}

void TF_ArquivoRemessaDetalhe::kvPesquisa1Click() { DBEditNUMERO_CONTAExit(); }

// Accounts with yearly numbering take their next number from the date, so a changed date has to
// run the numbering again.
void TF_ArquivoRemessaDetalhe::cxDBDateEditDATAPropertiesEditValueChanged() { DBEditNUMERO_CONTAExit(); }

// Settles the account of a row being inserted, proposes its remittance number, and then shows the
// account's layout. It runs on leaving the field, after a search, on a date change, when the
// window is shown and when instructions are attached. While the row is in insert state each run
// writes NUMERO_REMESSA again; afterwards just the layout is refreshed.
void TF_ArquivoRemessaDetalhe::DBEditNUMERO_CONTAExit()
{
    kt::Connection& c = Conexao();
    kt::ClientDataSet& r = Remessa();
    if (inserindo()) {
        const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
        const double empresa = lista_->EmpresaDaLista();
        kt::Field& conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
        std::optional<remessa::ContaRemessa> escolhida;
        // Without a key the typed number is looked up. One match is taken, no match leaves
        // escolhida empty, and several cannot be told apart, so the number is cleared and the
        // command aborted before any numbering. With a key the account is read by it, and the
        // typed number is replaced by the account's own.
        if (conta.IsNull()) {
            const std::vector<remessa::ContaRemessa> contas =
                remessa::ContasDoBancoPorNumero(c, banco, empresa, DBEditNUMERO_CONTA->text());
            if (contas.size() > 1) {
                ExibeMensagem(QStringLiteral("Existem várias contas correntes com o número informado..\r Informe a conta corrente "
                                             "desejada clicando no botão de Pesquisa!"),
                              alerta);
                DBEditNUMERO_CONTA->setFocus();
                r.FieldByName(QStringLiteral("NUMERO_CONTA")).Clear();
                Abort();
            }
            if (contas.size() == 1)
                escolhida = contas.front();
        } else {
            escolhida = remessa::ContaDoBancoPorChave(c, banco, empresa, conta.AsFloat());
            if (escolhida)
                r.FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(escolhida->numero);
        }
        // Yearly numbering asks for the next number for this account and date. An account without
        // it, or no account found, takes the number the list offers.
        const double numero =
            escolhida && escolhida->numeracaoAnual
                ? remessa::ProximoNumeroRemessaAnual(c, empresa, banco, escolhida->sequencial,
                                                     r.FieldByName(QStringLiteral("DATA")).AsDateTime().date())
                : lista_->NumeroRemessaDaLista();
        r.FieldByName(QStringLiteral("NUMERO_REMESSA")).SetAsFloat(numero);
        // The list is told the number written to the row, so that its own proposal stays in step.
        lista_->PropoeNumeroDaLista(numero);
    }
    kt::Field& conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    if (!conta.IsNull()) {
        Q_ContaCorrente.Close();
        Q_ContaCorrente.ParamByName(QStringLiteral("SEQUENCIAL_CONTA")).SetAsFloat(conta.AsFloat());
        Q_ContaCorrente.Open();
        if (!Q_ContaCorrente.IsEmpty())
            rgLayout->SetItemIndex(Q_ContaCorrente.Fields(0).AsInteger());
    }
}

// ---------------------------------------------------------------- attach, detach, undo

void TF_ArquivoRemessaDetalhe::b_AdicionaClick()
{
    kt::ClientDataSet& r = Remessa();
    if (r.State() == kt::DataSetState::Edit || r.State() == kt::DataSetState::Insert) {
        // The remittance exists in the database before anything is attached to it.
        if (DataControl) {
            // The data control's Post takes the place of the Post and ApplyUpdates pair used
            // without one.
            DataControl->Post();
        } else {
            r.Post();
            r.ApplyUpdates(0);
        }
    }
    // With the row stored and instructions about to refer to it, its date, number and account are
    // locked.
    editavel(cxDBDateEditDATA, false);
    editavel(DBEditNUMERO_REMESSA, false);
    editavel(DBEditNUMERO_CONTA, false);
    kvPesquisa1->setEnabled(false);
    // Comes after the post on purpose: once the row has left insert state this reads the layout
    // without proposing another number.
    DBEditNUMERO_CONTAExit();
    {
        // The inner block destroys the dialog before the instructions are read again below.
        TF_ArquivoRemessaDetalheAdiciona adiciona(this, *this);
        kt::ExibeModalmente(adiciona);
    }
    reabreInstrucoes();
    AtualizaSituacaoRemessa();   // the remittance is in the database now
    const bool tem = !CDS_InstrucaoTitulo.IsEmpty();
    const bool enviada = !r.FieldByName(QStringLiteral("DATA_ENVIO")).IsNull();
    // Stricter than atualizaBotoesInstrucoes: after attaching, sending also needs at least one
    // instruction.
    b_Enviar->setEnabled(tem && !enviada);
    b_Exclui->setEnabled(tem && !enviada);
    b_remove->setEnabled(b_Exclui->isEnabled());
}

void TF_ArquivoRemessaDetalhe::verificaDelecaoInstrucao(double sequencial_instrucao_receber, double sequencial_remessa)
{
    // Returning quietly means the instruction may be removed. Otherwise the message is shown and
    // Abort ends the whole command of the caller, not just this check.
    if (!remessa::InstrucaoDeRemessaEnviada(Conexao(), sequencial_instrucao_receber, sequencial_remessa))
        return;
    kt::Mensagens::atual().mostra({QStringLiteral(".:: Confirmação ::."),
                                   QStringLiteral("Não é permitida a exclusão da instrução ") + kt::FloatToStr(sequencial_instrucao_receber) +
                                       QStringLiteral(" pois já foi gerado o arquivo!"),
                                   kt::Icone::Pergunta, kt::Botoes::Ok});
    Abort();
}

bool TF_ArquivoRemessaDetalhe::VerificaInstrucoesRelacionadas()
{
    const std::vector<remessa::InstrucaoSelecionada> relacionadas = remessa::InstrucoesRelacionadas(Conexao(), SequencialRemessa());
    // True means there is nothing related. False means the user was warned, and b_ExcluiClick then
    // calls MantemRelacionadas and carries on rather than stopping.
    if (relacionadas.empty())
        return true;
    ExibeMensagem(remessa::MensagemInstrucoesRelacionadas(relacionadas), alerta);
    return false;
}

void TF_ArquivoRemessaDetalhe::b_ExcluiClick()
{
    if (ExibeMensagem(QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?"), confirmacao) != kt::mrYes)
        return;
    kt::Connection& c = Conexao();
    const double chave = SequencialRemessa();
    // RemoveInstrucoesListadas receives no keys, just the connection: it works from the list
    // filled below. Group 0 is emptied first so that keys left by an earlier use, or by an aborted
    // removal, are not taken along.
    LimpaClausulaIn(Conexao(), 0);
    {
        SemRepintura semRepintura(cxGrid1, CDS_InstrucaoTitulo);
        const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
        const int instrucao = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
        for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i) {
            if (CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() != 1)
                continue;
            const double k = CDS_InstrucaoTitulo.ValueAt(i, instrucao).toDouble();
            // The removal itself comes after the loop, so one instruction that was already sent
            // aborts the command with nothing removed. With SELECIONA 1, 0, 1, the first and third
            // keys are checked and listed.
            verificaDelecaoInstrucao(k, chave);
            InsereClausulaIn(Conexao(), 0, k);
        }
        // Has to run between filling the list and removing, while the related instructions can
        // still be held back.
        if (!VerificaInstrucoesRelacionadas())
            remessa::MantemRelacionadas(c);
        LimpaClausulaIn(Conexao(), 99);
        remessa::RemoveInstrucoesListadas(c);
    }
    reabreInstrucoes();
    atualizaBotoesInstrucoes();
}

void TF_ArquivoRemessaDetalhe::b_removeClick()
{
    if (ExibeMensagem(QStringLiteral("Deseja remover todos os títulos dessa remessa ?"), confirmacao) != kt::mrYes)
        return;
    remessa::RemoveTodasInstrucoes(Conexao(), SequencialRemessa());
    reabreInstrucoes();
    atualizaBotoesInstrucoes();
}

void TF_ArquivoRemessaDetalhe::b_cancelaClick()
{
    if (ExibeMensagem(QStringLiteral("Deseja desfazer essa remessa ?"), confirmacao) != kt::mrYes)
        return;
    kt::ClientDataSet& r = Remessa();
    // Edit is called just from Browse; a row already being edited or inserted keeps its pending
    // values.
    if (r.State() == kt::DataSetState::Browse)
        r.Edit();
    // Clearing the send date is the undo: with DATA_ENVIO null, the row counts as unsent again.
    r.FieldByName(QStringLiteral("DATA_ENVIO")).Clear();
    if (DataControl) {
        DataControl->Post();
    } else {
        r.Post();
        r.ApplyUpdates(0);
    }
    atualizaBotoesInstrucoes();
}

void TF_ArquivoRemessaDetalhe::B_NovoClick()
{
    if (TipoServicoBoleto(lista_->TipoBoletoDaLista())) {
        // New remittances of the boleto service come from its wizard, not from a row.
        if (inserindo())
            Remessa().Cancel();
        lista_->AbreAssistentePlugBoletoDaLista(this);
        // Abort leaves the command here, so the base class does not start a new row behind the
        // wizard.
        Abort();
    }
    TCF_DetailGrid7::B_NovoClick();
}

// ---------------------------------------------------------------- selection

void TF_ArquivoRemessaDetalhe::MarcaSelecao(int de, int para)
{
    SemRepintura semRepintura(cxGrid1, CDS_InstrucaoTitulo);
    const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
    // Only rows holding the value de are written, so rows already in the wanted state are not
    // posted again. The loop works by row index and does not move the current row itself.
    for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i)
        if (CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() == de) {
            CDS_InstrucaoTitulo.SetValueAt(i, seleciona, para);
            CDS_InstrucaoTitulo.Post();
        }
}

void TF_ArquivoRemessaDetalhe::InverteSelecao()
{
    SemRepintura semRepintura(cxGrid1, CDS_InstrucaoTitulo);
    const int seleciona = CDS_InstrucaoTitulo.FieldIndex(QStringLiteral("SELECIONA"));
    for (int i = 0; i < CDS_InstrucaoTitulo.RecordCount(); ++i) {
        // Inverting needs one pass that reads and writes the same row. Two calls of MarcaSelecao
        // would not do it: rows 1, 0 become 1, 1 and then 0, 0. A value other than 1 counts as
        // unselected and becomes 1.
        CDS_InstrucaoTitulo.SetValueAt(i, seleciona, CDS_InstrucaoTitulo.ValueAt(i, seleciona).toInt() == 1 ? 0 : 1);
        CDS_InstrucaoTitulo.Post();
    }
}

void TF_ArquivoRemessaDetalhe::B_SelecionarTodosClick() { MarcaSelecao(0, 1); }
void TF_ArquivoRemessaDetalhe::B_DesmarcarTodosClick() { MarcaSelecao(1, 0); }
void TF_ArquivoRemessaDetalhe::B_InverterSelecaoClick() { InverteSelecao(); }

// ---------------------------------------------------------------- state and failures

void TF_ArquivoRemessaDetalhe::AtualizaSituacaoRemessa()
{
    // The error queries get the key here, while Q_SituacaoRemessa gets it in its BeforeOpen
    // handler. A row without a key gives 0.
    const auto chave = static_cast<qint64>(SequencialRemessa());
    CDS_ErrosRemessa.Close();
    Q_ErrosRemessa.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    CDS_ErrosRemessa.Open();
    Q_CountErrors.Close();
    Q_CountErrors.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    Q_CountErrors.Open();
    CDS_SituacaoRemessa.Close();
    CDS_SituacaoRemessa.Open();
    const auto texto = [this](const char* campo) {
        // Without a state row the labels go blank instead of keeping the previous remittance's
        // text.
        return CDS_SituacaoRemessa.IsEmpty() ? QString() : CDS_SituacaoRemessa.FieldByName(QString::fromLatin1(campo)).AsString();
    };
    DBT_Tipo->setText(texto("DESC_TIPO_REMESSA"));
    DBT_Situacao->setText(texto("DESC_SITUACAO"));
    DBT_Arquivo->setText(texto("NOME_ARQUIVO"));
    const qint64 falhas = Q_CountErrors.IsEmpty() ? 0 : Q_CountErrors.FieldByName(QStringLiteral("QT_ERROS")).AsLargeInt();
    // eventFilter opens the failure list just while this flag is set, so the flag and the look of
    // the label must change together. With 3 failures the label reads "Existem 3 falha(s)",
    // underlined in red with a hand cursor; with 0 it shows the service's message in navy.
    falhas_ = falhas > 0;
    if (!falhas_) {
        LBL_Msgs->setText(texto("MENSAGEM"));
        LBL_Msgs->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
        LBL_Msgs->setCursor(Qt::ArrowCursor);
        return;
    }
    LBL_Msgs->setText(QStringLiteral("Existem ") + kt::IntToStr(falhas) + QStringLiteral(" falha(s)"));
    LBL_Msgs->setStyleSheet(QStringLiteral("color: red; font-weight: bold; text-decoration: underline;"));
    LBL_Msgs->setCursor(Qt::PointingHandCursor);
}

void TF_ArquivoRemessaDetalhe::EvMostraErrosRemessa()
{
    TF_RelacaoFalhas falhas(this);
    falhas.MostraErros(static_cast<int>(SequencialRemessa()));
}

// ---------------------------------------------------------------- the generated file

void TF_ArquivoRemessaDetalhe::DBT_ArquivoClick()
{
    kt::Field& conta = Remessa().FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const QString tipo = conta.IsNull() ? QString() : TipoRemessaConta(Conexao(), conta.AsFloat());
    if (tipo == QLatin1String("PA"))
        AbreArquivoRemessaAutomatica();
    else
        AbreArquivoRemessa();
}

namespace {

// The remittance of the current instruction row, or the window's own without one.
double remessaDaInstrucao(const kt::ClientDataSet& instrucoes, double propria)
{
    // The detail rows carry their own remittance key, which is preferred. The window's key serves
    // when there is no row to read.
    if (!instrucoes.Active() || instrucoes.IsEmpty())
        return propria;
    return instrucoes.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
}

QVariant campoDaRemessa(const char* campo, double remessa)
{
    // SQL cannot bind a column name, so campo goes into the text and must be a fixed name from the
    // code; the key is bound as a parameter. A missing row and a null column both give an invalid
    // QVariant, which callers turn into an empty string.
    const kt::Result r = Conexao().exec(QStringLiteral("SELECT %1 FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:REMESSA AS numeric)")
                                            .arg(QString::fromLatin1(campo)),
                                        {{QStringLiteral("REMESSA"), remessa}});
    if (r.rows() == 0 || r.isNull(0, 0))
        return QVariant();
    return QString::fromUtf8(r.text(0, 0));
}

} // namespace

void TF_ArquivoRemessaDetalhe::AbreArquivoRemessa()
{
    ::AbreArquivoRemessa(campoDaRemessa("nome_arquivo", remessaDaInstrucao(CDS_InstrucaoTitulo, SequencialRemessa())).toString());
}

void TF_ArquivoRemessaDetalhe::AbreArquivoRemessaAutomatica()
{
    const QString texto = campoDaRemessa("arquivo", remessaDaInstrucao(CDS_InstrucaoTitulo, SequencialRemessa())).toString();
    // The content comes from the database column, not from a file already on disk, so it is
    // written beside the executable under a fixed name before being opened. An empty column gives
    // a file with just the line break.
    const QString caminho = QCoreApplication::applicationDirPath() + QStringLiteral("/MIROVANTAutomatica.txt");
    kt::GravaArquivoAoLado(caminho, CodificaAnsi(texto + QStringLiteral("\r\n")));
    kt::ProgramaExterno::atual().abre(caminho);
}

// ---------------------------------------------------------------- the generation

bool TF_ArquivoRemessaDetalhe::VerificaInstrucoesDePara()
{
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::VerificaInstrucoesDePara(CDS_InstrucaoTitulo, sessao_, SequencialRemessa(),
                                      Remessa().FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
}

bool TF_ArquivoRemessaDetalhe::VerificaEspecieHomologada()
{
    return ::VerificaEspecieHomologada(CDS_InstrucaoTitulo, sessao_, SequencialRemessa());
}

// The generation's dialogs, and what the window shows of it.
class TF_ArquivoRemessaDetalhe::JanelasDaGeracao : public TJanelasGeracaoQt {
public:
    explicit JanelasDaGeracao(TF_ArquivoRemessaDetalhe& janela) : TJanelasGeracaoQt(&janela), janela_(janela) {}

    void AvisoGeracao(bool visivel) override
    {
        janela_.LBL_AvisoRemessa->setVisible(visivel);
        // The generation runs in the same thread, so pending events are handled now to let the
        // notice be painted before the work starts.
        if (visivel)
            QCoreApplication::processEvents();
    }
    void SituacaoAlterada() override { janela_.AtualizaSituacaoRemessa(); }
    void ArquivoEncerrado() override { janela_.close(); }
    void GeracaoEncerrada(bool enviada) override
    {
        // Sending and undoing exclude each other: after a sent file the first is disabled and the
        // second enabled, and the other way round after a failure.
        janela_.b_Enviar->setEnabled(!enviada);
        janela_.b_cancela->setEnabled(enviada);
    }
    void RemessaAlterada() override
    {
        janela_.reabreInstrucoes();
        janela_.AtualizaSituacaoRemessa();
        // The button states read DATA_ENVIO from the current row, so they are left alone when the
        // list has none.
        if (janela_.Remessa().Active() && !janela_.Remessa().IsEmpty())
            janela_.atualizaBotoesInstrucoes();
    }

private:
    TF_ArquivoRemessaDetalhe& janela_;
};

void TF_ArquivoRemessaDetalhe::b_EnviarClick()
{
    JanelasDaGeracao janelas(*this);
    // The layout is read at the click, so a choice changed in rgLayout since the window was shown
    // is the one used.
    sessao_.formato = Formato();
    TGeracaoRemessa c;
    // The structure carries plain pointers to the window's session and datasets and to the local
    // dialogs object, so it is valid just for the duration of GeraRemessa.
    c.sessao = &sessao_;
    c.remessa = &Remessa();
    c.instrucoes = &CDS_InstrucaoTitulo;
    c.empresaDaLista = lista_->EmpresaDaLista();
    c.janelas = &janelas;
    GeraRemessa(c);
}

// ---------------------------------------------------------------- clicks on labels

bool TF_ArquivoRemessaDetalhe::eventFilter(QObject* o, QEvent* e)
{
    // The labels have no click signal, so the release of the left button stands in for one. Qt
    // does not support exceptions leaving an event handler, which is why the commands run inside
    // ExecutaProtegido.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == DBT_Arquivo)
            kt::ExecutaProtegido([this] { DBT_ArquivoClick(); });
        else if (o == LBL_Msgs && falhas_)
            kt::ExecutaProtegido([this] { EvMostraErrosRemessa(); });
    } else if (o == DBEditNUMERO_CONTA && e->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        // Losing focus to another window, a popup or a menu does not mean the user has finished
        // with the field, so the account is not checked then. A locked field is skipped too, as
        // its account cannot have been changed by typing.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && motivo != Qt::MenuBarFocusReason &&
            !DBEditNUMERO_CONTA->isReadOnly())
            kt::ExecutaProtegido([this] { DBEditNUMERO_CONTAExit(); });
    }
    // The event is still passed to the base class, so these handlers add to the normal behaviour
    // of the controls.
    return TCF_DetailGrid7::eventFilter(o, e);
}
