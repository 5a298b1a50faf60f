/*
 * Drives the window in which one return's file is imported, reviewed and processed, working on the
 * current row of the list that opened it. The datasets live in sessao_ and the window's dataset
 * members refer to them. Short-lived command objects built on ligacao_ and sessao_ do the reading,
 * the processing and the service calls, and report back through the callbacks of reacoes(), which
 * move a progress bar or switch buttons. FormShow loads the bank and the rows first, because the
 * account, the layout, the page and the buttons are derived from them. ocupado_ keeps the import,
 * processing, query and exclusion clicks from overlapping.
 */
#include "retorno/janelas/arquivo_retorno_detalhe.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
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

#include <QCoreApplication>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace {

// True for blank text and for text that parses to zero, so "000" counts as no account. Text that
// is not a number, such as "12-X", gives false and goes on to the search.
bool ehZeroOuVazio(const QString& numero)
{
    double v = 0;
    return numero.trimmed().isEmpty() || (kt::TryStrToFloat(numero.trimmed(), v) && v == 0);
}

// Casts across from the widget to the list interface, so the owner must implement both. A null
// owner or another kind of window throws here, while the detail window is still being constructed.
retorno::ListaRetornos& listaDe(QWidget* owner)
{
    auto* lista = dynamic_cast<retorno::ListaRetornos*>(owner);
    if (!lista)
        throw Erro(QStringLiteral("TF_ArquivoRetornoDetalhe: a janela precisa da lista de retornos que a abriu."));
    return *lista;
}

} // namespace

// The dataset members are bound as references into sessao_.dados, so the commands and the window
// see the same rows and cursor. reacoes() runs before the controls exist; this works because its
// lambdas capture only the window and touch a control when they are called, not when they are
// built.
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
    criaBarraDeFerramentas();
    criaCabecalho();
    criaPaginas();
    criaPaginaTitulos();
    criaPaginaServico();
    ligaGrades();
    ligaPesquisaConta();
    ligaServico();
    LigaRevisao();
    resize(1000, 640);
}

// The datasets belong to sessao_, a member, and members are destroyed before the QWidget base
// deletes its child controls. Without detaching, the grids would outlive the datasets they point
// to.
TF_ArquivoRetornoDetalhe::~TF_ArquivoRetornoDetalhe()
{
    cxGridRetorno->SetDataSource(nullptr);
    cxGridErros->SetDataSource(nullptr);
    CXG_RetornoPlugBoleto->SetDataSource(nullptr);
}

// The window keeps no copy of the return: an edit made through this reference changes the list's
// current row directly.
kt::ClientDataSet& TF_ArquivoRetornoDetalhe::RetornoDaLista() const { return lista_->RetornosDaLista(); }

// The callbacks are positional: save the return, ask whether processing is allowed, process, show
// progress, react to a notice. The state of the button B_ProcessarRetorno is itself the answer to
// the second one, so disabling it also changes what the commands are told.
retorno::LigacaoDaJanela::Reacoes TF_ArquivoRetornoDetalhe::reacoes()
{
    return {[this] { gravaRetorno(); }, [this] { return B_ProcessarRetorno->isEnabled(); }, [this] { processaRetorno(); },
            [this](retorno::Barra barra, retorno::Passo passo, int maximo) { MostraProgresso(barra, passo, maximo); },
            [this](const retorno::Aviso& aviso) { ReageAoComando(aviso); }};
}

// A closed dataset counts as having no rows; Active is tested first so that IsEmpty is asked only
// of an open one.
bool TF_ArquivoRetornoDetalhe::haLinhas() const { return m_cdsRetorno.Active() && !m_cdsRetorno.IsEmpty(); }

// ---------------------------------------------------------------- the layout and the reading's bar

FormatoRemessa TF_ArquivoRetornoDetalhe::FormatoLayout() const { return sessao_.leitura.formato; }

void TF_ArquivoRetornoDetalhe::defineLayout(int item)
{
    // The radio group's position is the stored code: the one place it becomes a format.
    rgLayout->SetItemIndex(item);
    // The format is taken from the position the group reports after the change, so the session and
    // the control agree.
    sessao_.leitura.formato = FormatoDoCodigo(rgLayout->ItemIndex());
}

void TF_ArquivoRetornoDetalhe::leituraInicia(int maximo)
{
    // One step more than the lines: the last is taken once the rows are on the screen.
    ProgressaoImportacao->setRange(0, std::max(0, maximo) + 1);
    // The count of lines is kept apart from the bar's value, which lags behind it. Invalidating
    // the timer lets the first step through without waiting for the interval.
    ProgressaoImportacao->setValue(0);
    linhasDaBarra_ = 0;
    barraMovida_.invalidate();
}

// Returns whether the bar moved. With a maximum of 5000 a step must be at least 50 ahead of the
// value shown and the interval must have passed; with a maximum below 200 one step is enough. The
// caller keeps the true count, because a skipped step is not stored here.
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
        // Remembered before Abort leaves the reading, so that importacaoEncerrada can later tell a
        // cancelled import from one that ended by itself.
        leituraCancelada_ = true;
        Abort();
    }
    // The last step of the bar is the rows shown, not a line.
    const int ultima = ProgressaoImportacao->maximum() - 1;
    // For 200 lines the range ends at 201 and ultima is 200: steps beyond the announced count are
    // ignored, and 201 stays free for the moment the rows are shown.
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
    // The order matters from here on: the bank and the rows are opened first, then the account key
    // and layout come from the first row, then the controls are enabled or closed, and the service
    // buttons have the last word.
    TCF_DetailGrid7::FormShow();
    kt::ClientDataSet& r = RetornoDaLista();
    const auto linha = [&r](const char* campo) -> kt::Field& { return r.FieldByName(QString::fromLatin1(campo)); };
    // 1-2
    sessao_.leitura.DefineCodigoBanco(linha("CODIGO_BANCO").AsFloat());
    const double codigo_banco = sessao_.leitura.codigo_banco();
    // Taken before the first row's key may replace it in the return; resolveConta falls back on it
    // when the return has no key of its own.
    contaEntrada_ = linha("SEQUENCIAL_CONTA_CORRENTE").AsFloat();
    processou = false;
    sessao_.utilizaCobreBemX = 0;
    DBTData->setText(kt::DateTimeToStr(linha("DATA").AsDateTime()));
    DBTBanco->setText(kt::FloatToStr(codigo_banco) + QStringLiteral(" - ") + linha("NOME_BANCO").AsString());
    // 3-4
    sessao_.dados.AbreBanco(codigo_banco);
    sessao_.dados.AbreLinhas(linha("SEQUENCIAL_RETORNO").AsFloat());
    // Closed and opened again so that the rows are read for the return now shown, not kept from an
    // earlier showing.
    CDS_RetornoPlugBoleto.Close();
    CDS_RetornoPlugBoleto.Open();
    // 5-7
    const auto contaDaPrimeiraLinha = [&] {
        // Leaves the cursor on the first row, which the layout and the account name below are read
        // from. With no rows the key becomes null, so the return does not keep an account that no
        // row supports.
        m_cdsRetorno.First();
        const QVariant conta = haLinhas() ? m_cdsRetorno.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).Value() : QVariant();
        // The same key again is no change: the row is not put into edit for the close to ask about.
        if (kt::SameValue(linha("SEQUENCIAL_CONTA_CORRENTE").Value(), conta))
            return;
        // Only a browsing row is put into edit; one already being inserted or edited takes the
        // value as it is.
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
    // Cleared first, so that a company with no parameter row, or with a null directory, ends with
    // an empty one instead of the directory of the previous company.
    lista_->LembraDiretorio(QString());
    const QVariant diretorio = BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.PARAMETROS"), QStringLiteral("DIRETORIO_RETORNO"),
                                               QStringLiteral("CODIGO_EMPRESA"), QString(), lista_->EmpresaDaLista());
    if (diretorio.isValid() && !diretorio.isNull())
        lista_->LembraDiretorio(diretorio.toString());
    // 10
    const bool excluido = linha("EXCLUIDO").AsFloat() != 0;
    const bool processado = linha("PROCESSADO").AsFloat() != 0;
    const bool linhas = haLinhas();
    // A return neither excluded nor processed can still be worked on. Any other one is open for
    // reading only.
    if (!excluido && !processado) {
        B_ImportarArquivo->setEnabled(true);
        B_Grava->setEnabled(true);
        // Enables the window's controls as a whole, so the exceptions have to come after it: the
        // layout, which follows the account, the new button without the insert right, and the
        // account once rows exist.
        HabilitaControles(this, true);
        rgLayout->setEnabled(false);
        if (kt::ClientDataSet* lista = MainTable(); lista && lista->CheckRights && lista->Rights.NO_Insert)
            B_Novo->setEnabled(false);
        habilitaConta(!linhas);
        atualizaCorrige();
        btnDetalhes->setEnabled(linhas);
        btnExcluir->setEnabled(linhas);
        cxGridRetorno->SetReadOnly(false);
        // The selection field carries its own read-only flag, set by the other branch for a closed
        // return; it has to be lifted here together with the grid's.
        m_cdsRetorno.FieldByName(QStringLiteral("SELECIONA")).ReadOnly = false;
    } else {
        // Here everything is closed first, and then what only reads or leaves is opened again: the
        // details when there are rows, the exit and the export.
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
        // With no account number there is no account type to choose a page by, so the field is
        // opened for one and the titles page is shown.
        habilitaConta(true);
        pnlPaginas->setCurrentWidget(pnlTitulos);
        ExibeBotoesTitulos(true);
    } else {
        // Resolves the number as if the user had just left the field. It may abort with a message,
        // and then the page and the closing of the field below are not reached.
        DBEContaCorrenteExit();
        AjustaPaginaTipoRemessa(contaEntrada_);
        habilitaConta(false);
    }
    // 12
    HabilitaBotoesPlugBoleto(false);
}

// The field, its read-only flag and its lookup button change together, so that the account cannot
// be replaced through one while the other is closed. The background shows the state: white when
// open, the button colour when closed.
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
    // Both conditions are needed: the rows must hold a rejection for a title not registered, as
    // judged for this bank, and the return must not be processed yet.
    B_Corrige->setEnabled(retorno::ERejeicaoTituloNaoRegistrado(m_cdsRetorno, sessao_.leitura.codigo_banco()) &&
                          RetornoDaLista().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0);
}

// Chooses the page by the account's remittance type and returns that type. The selection, export
// and title buttons act on the titles grid, so they are hidden while the service page is in front.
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

// Works by exception: a processed return turns four buttons off and ends, a return without rows
// loses three of them, and the rest is left as the caller set it. Only with verificaToken is the
// database asked, and only then can processing and exclusion be turned on here.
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
    // The token in the list's row is compared with the stored one, so the buttons open only when
    // the upload was really saved for this return, not merely held in memory.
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
        // Only the query button is closed here; processing and exclusion keep the state they had.
        B_ConsultaRetornoPlugBoleto->setEnabled(false);
    }
}

// ---------------------------------------------------------------- the account

void TF_ArquivoRetornoDetalhe::kvPesquisa1Param(TkvPesquisa& pesquisa)
{
    // The lookup is limited to the bank and the company of the return itself, whatever the list's
    // filters show.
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
    // The key is the third column, index 2, so a shorter row or a missing dialog counts as no
    // choice. The 0 passed then makes resolveConta use the key it already knows.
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

// Finds the key of an account from its number. One match is returned even if chaveConhecida
// differs; none shows an error and aborts. Several are settled by chaveConhecida when it is among
// them: keys 12 and 40 with 40 known give 40, while with 7 known the user is sent to the lookup
// and the call aborts. A bank or company of 0 drops that filter.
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
    // A known key of 0 means that none is known, so it is not searched for.
    if (chaveConhecida > 0 && std::find(chaves.begin(), chaves.end(), chaveConhecida) != chaves.end())
        return chaveConhecida;
    kt::Mensagens::atual().mostra({QStringLiteral("Atenção"),
                                   QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa."),
                                   kt::Icone::Aviso, kt::Botoes::Ok});
    Abort();
}

// Turns the number typed in the return into one account, then stores its key, sets the layout and
// chooses the page. It may post the return, and it may abort, so callers must not count on the
// lines after it being reached.
void TF_ArquivoRetornoDetalhe::resolveConta(double chaveEscolhida)
{
    kt::ClientDataSet& r = RetornoDaLista();
    const QString numero = r.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed();
    // A blank or zero number leaves the return, the name and the page untouched.
    if (ehZeroOuVazio(numero))
        return;
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    const double empresa = lista_->EmpresaDaLista();
    const double atual = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
    // The row just chosen comes first, then the key in the return, then the one it had when the
    // window was shown. With nothing chosen, 0 in the return and 35 on entry, 35 is used.
    const double conhecida = chaveEscolhida > 0 ? chaveEscolhida : atual > 0 ? atual : contaEntrada_;
    qryContaCorrente.Close();
    qryContaCorrente.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco);
    qryContaCorrente.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    qryContaCorrente.ParamByName(QStringLiteral("NUMERO_CONTA")).SetAsString(numero);
    // The key is found before the query is opened. If the search aborts, the query stays closed
    // and the return has not been changed.
    qryContaCorrente.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetAsFloat(BuscaChaveContaPorNumero(empresa, banco, numero, conhecida));
    qryContaCorrente.Open();
    // Empties the number in the row as well as on the screen, so that a refused number is not
    // saved with the return later.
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
        // Number and key are cleared together, so the return does not keep the key of an account
        // it no longer names.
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
    // The layout belongs to the account, so it is set from there and the group is closed to the
    // user.
    defineLayout(qryContaCorrente.FieldByName(QStringLiteral("LAYOUT_RETORNO")).AsInteger());
    rgLayout->setEnabled(false);
    if (FSequencialContaCorrente != 0) {
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(FSequencialContaCorrente);
        // The data control posts when there is one; otherwise the row is posted and its change
        // sent to the database here.
        if (DataControl) {
            DataControl->Post();
        } else {
            r.Post();
            r.ApplyUpdates(0);
        }
    }
    // Reduced to 1 or 0: a null or any other value counts as not used.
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
    // Restores the flag also when the command leaves by an exception, as a cancelled import does
    // through Abort. Otherwise the window would refuse the guarded commands from then on.
    const QScopedValueRollback<bool> guarda(ocupado_, true);
    comando();
    return true;
}

void TF_ArquivoRetornoDetalhe::B_ImportarArquivoClick()
{
    // The command object lives only for this click; what must outlast it is kept in sessao_.
    ExecutaSozinho([this] { TImportacaoRetorno(ligacao_, sessao_).B_ImportarArquivoClick(); });
}

// ---------------------------------------------------------------- processing and the boleto service page

void TF_ArquivoRetornoDetalhe::B_ProcessarRetornoClick()
{
    ExecutaSozinho([this] {
        // The file name is shown again only after the processing, which may have renamed the file.
        TProcessamentoRetorno(ligacao_, sessao_).Executa();
        mostraArquivo();
    });
}

// The processing as a running command asks for it. It does not go through ExecutaSozinho, which
// would refuse it while ocupado_ is set by that same command.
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
    // The new name is shown only when the log says processed, the name differs, the old file is
    // gone and the new one is a file. A blank log name gives two equal blanks and falls to the
    // stored text.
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

// Reading has its own steps, with a cancel button and one step more than its lines. The other bars
// share barraProcessamento_, which Inicia points at the service's bar or at the import's.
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
    // Nothing to do here: the processing bar is shown by barraInicia, once its maximum is known.
    case Passo::Mostra: break;
    case Passo::Inicia: barraInicia(barra == retorno::Barra::Servico, maximo); break;
    case Passo::Avanca: barraAvanca(); break;
    case Passo::Conclui:
        // The pointer is set by Inicia, so a command that concludes without having started a bar
        // is ignored.
        if (barraProcessamento_)
            barraNoFim(*barraProcessamento_);
        break;
    case Passo::Encerra: barraEncerra(); break;
    }
}

// The one place where a command's notices become changes on the screen; the commands themselves
// handle no control. Each state touches only its own controls, so what one notice disables stays
// so until another enables it.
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
        // Disabled on its own as well: when the whole window is enabled again, Qt keeps a control
        // that was disabled explicitly as it is, so the import stays closed.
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
        // The button stays off while the query runs, so it is not started twice. Stopping restores
        // only the cursor; the button comes back when the query fails, or through the token check
        // when it concludes.
        B_ConsultaRetornoPlugBoleto->setEnabled(false);
        setCursor(Qt::WaitCursor);
        break;
    case E::ConsultaParada: unsetCursor(); break;
    case E::ConsultaFalhou: B_ConsultaRetornoPlugBoleto->setEnabled(true); break;
    case E::ConsultaConcluida:
        HabilitaBotoesPlugBoleto(true);
        // Set after the call above, which may have turned processing off for a return without
        // rows.
        B_ProcessarRetorno->setEnabled(true);
        break;
    }
}

void TF_ArquivoRetornoDetalhe::barraInicia(bool servico, int maximo)
{
    // Remembered for the steps that follow, which no longer say which bar they mean. A maximum of
    // 0 makes Qt draw a busy bar with no percentage.
    barraProcessamento_ = servico ? PGB_RetornoPlugBoleto : ProgressaoImportacao;
    barraProcessamento_->setValue(0);
    barraProcessamento_->setMaximum(maximo);
    barraProcessamento_->show();
    passosDaBarra_ = 0;
    barraMovida_.invalidate();
}

// Needs barraInicia first, which sets the bar and the count. The count goes up even when moveBarra
// skips the drawing; counting from the bar's own value would stall it.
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
    // Set directly, since moveBarra could hold the value back.
    barra.setValue(barra.maximum());
    // Painted before the box that follows, whose event loop would paint it only behind it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_ArquivoRetornoDetalhe::barraEncerra()
{
    if (barraProcessamento_)
        barraProcessamento_->hide();
}

// Processing through the service leaves the exclusion button of the titles page as it was.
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
        // Opening again is what reads the stored rows; a dataset left open would go on showing the
        // old ones.
        lista->Close();
        lista->Open();
    }
    mostraArquivo();
    const bool linhas = haLinhas();
    const kt::ClientDataSet& r = RetornoDaLista();
    // The same rule as in FormShow: neither processed nor excluded. Without rows such a return may
    // still change its account; with rows it may be processed and have rows excluded.
    const bool pendente = r.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0 && r.FieldByName(QStringLiteral("EXCLUIDO")).AsFloat() == 0;
    habilitaConta(!linhas && pendente);
    atualizaCorrige();
    btnDetalhes->setEnabled(linhas);
    linhasCarregadas(linhas && pendente);
    // Last, so that the limits of the service prevail over the buttons just enabled.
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
    // Comes after the buttons are closed because it may open the query again, for a return without
    // rows whose file was already uploaded.
    HabilitaBotoesPlugBoleto(false);
}

void TF_ArquivoRetornoDetalhe::barraDaLeitura(bool visivel)
{
    // Cleared when the bar is shown, so that an earlier cancel does not stop the new reading at
    // its first line. They are kept when it is hidden, since importacaoEncerrada may still have to
    // report the cancel.
    if (visivel)
        cancelaLeitura_ = leituraCancelada_ = false;
    B_CancelaImportacao->setVisible(visivel);
    if (!visivel && ProgressaoImportacao->isVisible()) {
        // The rows are in the grid now: the bar says so before it goes.
        ProgressaoImportacao->setValue(ProgressaoImportacao->maximum());
        // Lets the full bar be painted while holding back clicks and keys, which could start
        // something else before the import has ended.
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
        // Cleared before the message is shown, so the cancel is reported once.
        leituraCancelada_ = cancelaLeitura_ = false;
        ::ExibeMensagem(QStringLiteral("Importação cancelada: nada do arquivo foi importado e o retorno continua como estava."),
                      informacao);
    }
    // Once rows exist the account is closed, because they were read with its layout. An import
    // that left none opens it again.
    habilitaConta(!linhas);
    atualizaCorrige();
    btnDetalhes->setEnabled(linhas);
    btnExcluir->setEnabled(processavel);
    B_ProcessarRetorno->setEnabled(processavel);
}

void TF_ArquivoRetornoDetalhe::situacao(const QString& texto)
{
    // An empty text means that there is nothing to report, so the label is hidden instead of being
    // left blank.
    if (texto.isEmpty()) {
        LBL_SituacaoProcessamento->hide();
        return;
    }
    LBL_SituacaoProcessamento->setText(texto);
    LBL_SituacaoProcessamento->show();
}
