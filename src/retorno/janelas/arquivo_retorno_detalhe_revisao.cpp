// The review of the rows page of TF_ArquivoRetornoDetalhe: the grid's colours, its
// lookup button and delete command, the tick buttons, the exclusion, the corrections,
// the title details, the export and the clean-up of a return left without rows. The
// rules live in retorno/revisao_retorno.h; here they are wired to the window.
#include "retorno/janelas/arquivo_retorno_detalhe.h"

#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "forms/pesquisa_global7.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/janelas/arquivo_retorno_detalhe_titulo.h"
#include "retorno/processamento_retorno.h"

#include <QAction>
#include <QHash>
#include <QApplication>
#include <QScopeGuard>
#include <QStyle>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

const QString kChaveTitulo = QStringLiteral("SEQUENCIAL_TITULO_RECEBER");
const QString kNumeroConta = QStringLiteral("NUMERO_CONTA_CORRENTE");

QString CampoDaColuna(const QModelIndex& indice)
{
    const auto* modelo = qobject_cast<const kt::DataSetModel*>(indice.model());
    const kt::Field* f = modelo ? modelo->FieldAt(indice.column()) : nullptr;
    return f ? f->FieldName().toUpper() : QString();
}

// F3 on a widget runs an action.
class TeclaF3 : public QObject {
public:
    TeclaF3(QObject* dono, std::function<bool()> acao) : QObject(dono), acao_(std::move(acao)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            bool tratada = false;
            kt::ExecutaProtegido([&] { tratada = acao_(); });
            if (tratada)
                return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> acao_;
};

// The rows grid's cells: the row colours, also on the selected row, and the button
// editors of "Chave Título" (its lookup; the key is never typed) and "Nº C/C".
class DelegateRevisao : public QStyledItemDelegate {
public:
    DelegateRevisao(QObject* dono, std::function<retorno::CoresLinha(int, bool)> cores, std::function<void()> pesquisaTitulo,
                    bool& medindo)
        : QStyledItemDelegate(dono), cores_(std::move(cores)), pesquisaTitulo_(std::move(pesquisaTitulo)), medindo_(medindo)
    {
    }

    // The size of a cell as QStyledItemDelegate measures it, without the row's colours
    // (neither the palette set here nor the model's foreground): they change no size, and
    // working them out for every cell measured made a grid's layout slow.
    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        const QVariant tamanho = indice.data(Qt::SizeHintRole);
        if (tamanho.isValid())
            return qvariant_cast<QSize>(tamanho);
        if (const QSize* guardada = medidaGuardada(opcao, indice))
            return *guardada;
        QStyleOptionViewItem medida = opcao;
        medindo_ = true;
        const auto fim = qScopeGuard([this] { medindo_ = false; });
        QStyledItemDelegate::initStyleOption(&medida, indice);
        const QWidget* janela = opcao.widget;
        const QStyle* estilo = janela ? janela->style() : QApplication::style();
        // A cell of text only measures as any other cell of the same text, font and
        // options: a return of thousands of rows repeats its dates, amounts and
        // descriptions, and laying out each one again made sizing the columns slow.
        const bool soTexto = !(medida.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator));
        if (!soTexto)
            return estilo->sizeFromContents(QStyle::CT_ItemViewItem, &medida, QSize(), janela);
        if (medida.font != fonteMedida_ || medida.features != opcoesMedida_ || medida.rect.size() != areaMedida_ ||
            estilo != estiloMedida_ || medidas_.size() > kMedidasGuardadas) {
            medidas_.clear();
            fonteMedida_ = medida.font;
            opcoesMedida_ = medida.features;
            areaMedida_ = medida.rect.size();
            estiloMedida_ = estilo;
        }
        const auto guardada = medidas_.constFind(medida.text);
        if (guardada != medidas_.constEnd())
            return *guardada;
        const QSize tamanhoTexto = estilo->sizeFromContents(QStyle::CT_ItemViewItem, &medida, QSize(), janela);
        medidas_.insert(medida.text, tamanhoTexto);
        return tamanhoTexto;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        const retorno::CoresLinha c = cores_(indice.row(), opcao->state.testFlag(QStyle::State_Selected));
        if (c.fonte.isValid()) {
            opcao->palette.setColor(QPalette::Text, c.fonte);
            opcao->palette.setColor(QPalette::HighlightedText, c.fonte);
        }
        if (c.fundo.isValid())
            opcao->palette.setColor(QPalette::Highlight, c.fundo);
    }

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        const QString campo = CampoDaColuna(indice);
        if (campo != kChaveTitulo && campo != kNumeroConta)
            return QStyledItemDelegate::createEditor(pai, opcao, indice);
        auto* editor = new QLineEdit(pai);
        editor->setObjectName(QStringLiteral("editor_") + campo);
        QAction* botao = editor->addAction(editor->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        botao->setObjectName(QStringLiteral("botao_") + campo);
        if (campo == kChaveTitulo) {
            editor->setReadOnly(true);
            const auto pesquisa = [this, editor] {
                emit const_cast<DelegateRevisao*>(this)->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                kt::ExecutaProtegido(pesquisaTitulo_);
                return true;
            };
            connect(botao, &QAction::triggered, editor, pesquisa);
            editor->installEventFilter(new TeclaF3(editor, pesquisa));
        }
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        if (CampoDaColuna(indice) != kChaveTitulo)
            QStyledItemDelegate::setModelData(editor, modelo, indice);
    }

private:
    static constexpr qsizetype kMedidasGuardadas = 20000;

    // The size kept for a cell of text only, found from the few roles that make its
    // measure (its text, font, and that it has no check box or icon) instead of every role
    // the full style option asks: sizing the columns asks this of every cell of a hundred
    // rows at each layout. Null when the cell is to be measured as usual.
    const QSize* medidaGuardada(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const
    {
        if (medidas_.isEmpty())
            return nullptr;
        const QVariant texto = indice.data(Qt::DisplayRole);
        if (texto.typeId() != QMetaType::QString || texto.isNull() || indice.data(Qt::CheckStateRole).isValid() ||
            indice.data(Qt::DecorationRole).isValid())
            return nullptr;
        // The text as the style option shows it: a line break would be another character.
        const QString& s = *static_cast<const QString*>(texto.constData());
        if (s.contains(u'\n'))
            return nullptr;
        const QWidget* janela = opcao.widget;
        const QStyle* estilo = janela ? janela->style() : QApplication::style();
        if ((opcao.features | QStyleOptionViewItem::HasDisplay) != opcoesMedida_ || opcao.rect.size() != areaMedida_ ||
            estilo != estiloMedida_)
            return nullptr;
        const QVariant fonte = indice.data(Qt::FontRole);
        if (fonte.isValid() && !fonte.isNull() ? qvariant_cast<QFont>(fonte).resolve(opcao.font) != fonteMedida_
                                               : opcao.font != fonteMedida_)
            return nullptr;
        const auto guardada = medidas_.constFind(s);
        return guardada == medidas_.constEnd() ? nullptr : &*guardada;
    }

    std::function<retorno::CoresLinha(int, bool)> cores_;
    std::function<void()> pesquisaTitulo_;
    bool& medindo_;
    // The sizes measured, by text, for one font, set of options, cell area and style.
    mutable QHash<QString, QSize> medidas_;
    mutable QFont fonteMedida_;
    mutable QStyleOptionViewItem::ViewItemFeatures opcoesMedida_;
    mutable QSize areaMedida_;
    mutable const QStyle* estiloMedida_ = nullptr;
};

} // namespace

void TF_ArquivoRetornoDetalhe::LigaRevisao()
{
    b_SelecionarTodos->OnClick = [this] { b_SelecionarTodosClick(); };
    b_DesmarcarTodos->OnClick = [this] { b_DesmarcarTodosClick(); };
    b_InverterSelecao->OnClick = [this] { b_InverterSelecaoClick(); };
    btnExcluir->OnClick = [this] { btnExcluirClick(); };
    B_Corrige->OnClick = [this] { B_CorrigeClick(); };
    btnDetalhes->OnClick = [this] { btnDetalhesClick(); };
    btnExportaExcel->OnClick = [this] { btnExportaExcelClick(); };
    m_cdsRetorno.AfterScroll = [this](kt::DataSet& ds) { cdsRetornoAfterScroll(ds); };
    m_cdsRetorno.AfterDelete = [this](kt::DataSet& ds) { cdsRetornoAfterDelete(ds); };

    dtsRetorno->RowStyle = [this](int linha, int papel) {
        return papel == Qt::ForegroundRole && !medindoCelula_ ? QVariant(DtvRetornoCustomDrawCell(linha, false).fonte) : QVariant();
    };
    cxGridRetorno->setItemDelegate(new DelegateRevisao(
        cxGridRetorno, [this](int linha, bool selecionada) { return DtvRetornoCustomDrawCell(linha, selecionada); },
        [this] { DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick(); }, medindoCelula_));
    cxGridRetorno->installEventFilter(new TeclaF3(cxGridRetorno, [this] {
        if (CampoDaColuna(cxGridRetorno->currentIndex()) != kChaveTitulo)
            return false;
        DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        return true;
    }));
    ExcluiLinha = new QAction(QStringLiteral("Excluir linha"), cxGridRetorno);
    ExcluiLinha->setObjectName(QStringLiteral("ExcluiLinha"));
    ExcluiLinha->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ExcluiLinha->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ExcluiLinha, &QAction::triggered, this, [this] { kt::ExecutaProtegido([this] { ExcluiLinhaClick(); }); });
    cxGridRetorno->addAction(ExcluiLinha);
}

double TF_ArquivoRetornoDetalhe::RetornoExibido() { return sessao_.dados.RetornoExibido(); }

bool TF_ArquivoRetornoDetalhe::LogProcessado() const
{
    return m_cdsLog.Active() && !m_cdsLog.IsEmpty() && m_cdsLog.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() != 0;
}

retorno::CoresLinha TF_ArquivoRetornoDetalhe::DtvRetornoCustomDrawCell(int linha, bool selecionada) const
{
    return retorno::CoresLinhaRetorno(m_cdsRetorno, linha, sessao_.leitura.codigo_banco(), processou, selecionada);
}

// ---------------------------------------------------------------- ticks and exclusion

void TF_ArquivoRetornoDetalhe::b_SelecionarTodosClick() { retorno::MarcaLinhas(m_cdsRetorno, retorno::Marcacao::Todos); }

void TF_ArquivoRetornoDetalhe::b_DesmarcarTodosClick() { retorno::MarcaLinhas(m_cdsRetorno, retorno::Marcacao::Nenhum); }

void TF_ArquivoRetornoDetalhe::b_InverterSelecaoClick() { retorno::MarcaLinhas(m_cdsRetorno, retorno::Marcacao::Inverte); }

void TF_ArquivoRetornoDetalhe::btnExcluirClick()
{
    if (ocupado_)
        return;
    const QString nenhum = QStringLiteral("Nenhum registro selecionado para ser excluído!");
    if (!haLinhas()) {
        kt::Aviso(nenhum);
        Abort();
    }
    if (kt::Mensagens::atual().mostra({QStringLiteral(".:: Confirmação de Exclusão ::."),
                                       QStringLiteral("Deseja realmente excluir o registro selecionado?"), kt::Icone::Aviso,
                                       kt::Botoes::SimNao}) != kt::mrYes)
        return;
    m_cdsRetorno.CheckBrowseMode();
    m_cdsRetorno.First();
    // The marks are stored under the return's lock, and only while the database keeps the
    // return pending: a window opened before another one processed it marks nothing.
    int excluidas = 0;
    retorno::EstadoRetorno estado = retorno::EstadoRetorno::Pendente;
    try {
        kt::TransacaoPropria transacao(Conexao());
        estado = retorno::TravaRetorno(Conexao(), RetornoExibido());
        if (estado == retorno::EstadoRetorno::Pendente) {
            excluidas = retorno::ExcluiMarcadas(m_cdsRetorno);
            transacao.Commit();
        }
    } catch (...) {
        // Rolled back: the rows show what the database kept.
        const double exibido = RetornoExibido();
        kt::ExecutaProtegido([&] { sessao_.dados.AbreLinhas(exibido); });
        throw;
    }
    if (estado != retorno::EstadoRetorno::Pendente) {
        recusaNoRetorno(estado == retorno::EstadoRetorno::Processado ? retorno::ExclusaoNoRetorno::Processado
                                                                     : retorno::ExclusaoNoRetorno::Excluido,
                        QStringLiteral("nenhuma linha foi excluída"));
        return;
    }
    if (excluidas == 0) {
        ::ExibeMensagem(nenhum, alerta);
        if (cxGridRetorno->isVisible() && cxGridRetorno->isEnabled())
            cxGridRetorno->setFocus();
        Abort();
    }
    AjustaControlesRevisao();
}

void TF_ArquivoRetornoDetalhe::recusaNoRetorno(retorno::ExclusaoNoRetorno e, const QString& naoFeito)
{
    // The window shows the return as the database keeps it.
    const double exibido = RetornoExibido();
    kt::ExecutaProtegido([&] {
        sessao_.dados.AbreLinhas(exibido);
        RecarregaLogs();
        if (m_cdsLog.Active() && !m_cdsLog.IsEmpty())
            sessao_.dados.LogGravado();
        retornoAlterado();
        AjustaControlesRevisao();
    });
    ::ExibeMensagem(retorno::MensagemExclusaoRecusada(e, naoFeito), alerta);
}

void TF_ArquivoRetornoDetalhe::AjustaControlesRevisao()
{
    const bool linhas = haLinhas();
    habilitaConta(!linhas);
    btnDetalhes->setEnabled(linhas);
    const bool aberto = linhas && !LogProcessado() && RetornoDaLista().FieldByName(QStringLiteral("EXCLUIDO")).AsFloat() == 0;
    btnExcluir->setEnabled(aberto);
    B_ProcessarRetorno->setEnabled(aberto);
    B_ImportarArquivo->setEnabled(!linhas);
}

// ---------------------------------------------------------------- corrections

void TF_ArquivoRetornoDetalhe::B_CorrigeClick()
{
    if (ocupado_ || !haLinhas())
        return;
    retorno::CorrigeOcorrencia(Conexao(), m_cdsRetorno, sessao_.leitura.codigo_banco(),
                               [this](int ocorrencia, int banco) { return sessao_.casamento.BuscaInstrucaoBanco(ocorrencia, banco); });
    atualizaCorrige();
}

void TF_ArquivoRetornoDetalhe::DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick()
{
    if (ocupado_ || !retorno::PodeCorrigirTitulo(m_cdsRetorno, RetornoDaLista().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() != 0))
        return;
    TF_PesquisaGlobal7 pesquisa(this);
    const QVariant chave = pesquisa.Open(retorno::SqlPesquisaTitulosBanco(), 1, 2, 3, pgWordSearch, QString(),
                                         {{QStringLiteral("CODIGO_BANCO"), sessao_.leitura.codigo_banco()},
                                          {QStringLiteral("CODIGO_EMPRESA"), RetornoDaLista().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()}});
    if (!chave.isValid() || chave.isNull())
        return;
    if (!retorno::TrocaTitulo(m_cdsRetorno, chave.toDouble()))
        return;
    // The row's amounts, accounts and parameters are the new title's, worked out as the
    // import does, before the row can be processed.
    const auto conta = [this](const char* nome) { return m_cdsRetorno.FieldByName(QString::fromLatin1(nome)).AsFloat(); };
    sessao_.casamento.BuscaDadosTitulo(conta("SEQUENCIAL_CONTA_CORRENTE"), conta("SEQUENCIAL_CONTA_ORIGINAL"), chave.toDouble(),
                                       PartesDoTitulo{.conta = false, .agencia = false});
    const kt::Field& titulo = m_cdsRetorno.FieldByName(kChaveTitulo);
    const QString arquivo = m_cdsLog.Active() && !m_cdsLog.IsEmpty() ? m_cdsLog.FieldByName(QStringLiteral("ARQUIVO")).AsString() : QString();
    GravaLogAuditoria(QStringLiteral("F_ArquivoRetornoDetalhe"), QStringLiteral("update"),
                      retorno::ObservacaoTrocaTitulo(arquivo, m_cdsRetorno.FieldByName(QStringLiteral("LINHA")).Value(), titulo.OldValue(),
                                                     titulo.Value()));
}

bool TF_ArquivoRetornoDetalhe::GravaLogAuditoria(const QString& form, const QString& action, const QString& observacao)
{
    return retorno::GravaLogAuditoria(Conexao(), form, action, observacao);
}

void TF_ArquivoRetornoDetalhe::cdsRetornoAfterScroll(kt::DataSet&) { atualizaCorrige(); }

// ---------------------------------------------------------------- details and export

void TF_ArquivoRetornoDetalhe::btnDetalhesClick()
{
    TF_ArquivoRetornoDetalheTitulo detalhes(this);
    detalhes.chave_titulo = haLinhas() ? m_cdsRetorno.FieldByName(kChaveTitulo).AsFloat() : 0;
    kt::ExibeModalmente(detalhes);
}

void TF_ArquivoRetornoDetalhe::btnExportaExcelClick()
{
    if (haLinhas())
        ExportaGridExcel(*cxGridRetorno);
}

// ---------------------------------------------------------------- deleting rows and closing

void TF_ArquivoRetornoDetalhe::ExcluiLinhaClick()
{
    if (ocupado_)
        return;
    // Rows of a processed return stay: their settlements are in the host's tables.
    if (!haLinhas() || dtsRetorno->ReadOnly || LogProcessado() || RetornoDaLista().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() != 0)
        return;
    if (::ExibeMensagem(QStringLiteral("Deseja excluir registro?"), confirmacao) != kt::mrYes)
        return;
    m_cdsRetorno.CheckBrowseMode();
    // The database decides, under the return's lock: the row goes (with the logs, when it
    // was the last one) only while the return is pending and the row is still its own.
    const double exibido = RetornoExibido();
    const retorno::ExclusaoNoRetorno feita =
        retorno::ExcluiLinhaRetorno(Conexao(), exibido, m_cdsRetorno.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).AsFloat());
    if (feita != retorno::ExclusaoNoRetorno::Feita) {
        recusaNoRetorno(feita, QStringLiteral("a linha não foi excluída"));
        return;
    }
    sessao_.dados.AbreLinhas(exibido);
    if (!haLinhas())
        RecarregaLogs();
    AjustaControlesRevisao();
}

void TF_ArquivoRetornoDetalhe::cdsRetornoAfterDelete(kt::DataSet&)
{
    m_cdsRetorno.ApplyUpdates(-1);
    // Only once the table holds no row of the return either, and the return is pending.
    if (m_cdsRetorno.IsEmpty() && m_cdsRetorno.ChangeCount() == 0 &&
        retorno::LimpaRetornoSemLinhas(Conexao(), RetornoExibido()) == retorno::ExclusaoNoRetorno::Feita)
        RecarregaLogs();
    AjustaControlesRevisao();
}

void TF_ArquivoRetornoDetalhe::RecarregaLogs()
{
    sessao_.dados.RecarregaLogs(RetornoExibido());
    mostraArquivo();
}

void TF_ArquivoRetornoDetalhe::FormClose(TCloseAction& Action)
{
    if (ocupado_) {
        Action = caNone;
        ::ExibeMensagem(QStringLiteral("Aguarde o fim da importação ou do processamento do retorno para fechar a janela."), alerta);
        return;
    }
    TCF_DetailGrid7::FormClose(Action);
    if (Action == caNone)
        return;
    // The return shown, not the list's current row, which the close may have moved. The
    // stored state decides, under the return's lock: a return processed (here or in a
    // window opened after this one) keeps its log row, what says it was processed, and
    // one that took rows elsewhere keeps the log of their import.
    if (m_cdsRetorno.Active() && m_cdsRetorno.IsEmpty() && m_cdsRetorno.ChangeCount() == 0 && RetornoExibido() > 0)
        kt::ExecutaProtegido([this] { retorno::LimpaRetornoSemLinhas(Conexao(), RetornoExibido()); });
}

// ---------------------------------------------------------------- log items

void TF_ArquivoRetornoDetalhe::CadastrarLogItem()
{
    const bool servico = TipoServicoBoleto(TipoRemessaConta(Conexao(), RetornoDaLista().FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat()));
    const kt::DataSet& linha = servico ? static_cast<const kt::DataSet&>(CDS_RetornoPlugBoleto) : m_cdsRetorno;
    retorno::DadosItemLog dados;
    dados.idItem = ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ITEM"));
    dados.idLogRetorno = m_cdsLog.IsEmpty() ? 0 : m_cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")).AsFloat();
    dados.servico = servico;
    dados.tipoDescontoCobranca = BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.PARAMETROS"), QStringLiteral("TIPO_DESCONTO_COBRANCA"),
                                                 QStringLiteral("CODIGO_EMPRESA"), QString(), lista_->EmpresaDaLista())
                                     .toString();
    dados.retornoDataBaixaTitulo =
        BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.CONTA_CORRENTE"), QStringLiteral("RETORNO_DATA_BAIXA_TITULO"),
                        QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), QString(),
                        linha.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat())
            .toString();
    retorno::IniciaItemLog(cdsLogItem, linha, dados);
}
