/*
 * Builds the Qt base windows that the module's screens derive from, and the rule that makes Enter
 * move between fields. The shared constructor lays out the tool bar and the client area. The first
 * show then runs FormCreate once, and each show runs FormShow. Closing goes through done, where
 * FormClose can refuse it. Menu items repeat tool buttons: an item clicks its button and follows
 * its enabled state, so the button state is the one place that decides what a user can do. The
 * grid window keeps that state in step with its dataset through dataset events and an observer.
 */
#include "forms/base_forms.h"
#include "forms/locale_janelas.h"
#include "forms/temporizador.h"

#include "core/global_library.h"
#include "core/guarda.h"
#include "forms/impressao_grade.h"
#include "forms/kv_data_control.h"
#include "forms/kv_filtro.h"
#include "forms/reconcile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kt {

// ---------------------------------------------------------------- Enter rule

RegraEnter::RegraEnter(QWidget* janela, bool memoRecebeEnter, std::function<void()> proximoControle)
    : QObject(janela), janela_(janela), memoRecebeEnter_(memoRecebeEnter), proximo_(std::move(proximoControle))
{
    // The filter sits on the application, not the window, because a key press goes to the focused
    // child and a filter on the window alone would not see it. Each instance therefore sees the
    // key presses of all windows and must pick out its own in eventFilter. Qt drops the filter
    // when this object is destroyed with janela, its parent.
    qApp->installEventFilter(this);
}

namespace {

// Finds the nearest T at w or above it, stopping before janela. The walk is needed because the
// focus inside a grid or memo can be on an inner widget, such as a cell editor, and not on the
// view itself. Null when w is null or is janela.
template <class T>
T* dentroDe(QWidget* w, QWidget* janela)
{
    for (; w && w != janela; w = w->parentWidget())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

// The next visible column of the grid's current row, back to the first after the last.
void proximaColuna(QAbstractItemView& grade)
{
    QAbstractItemModel* m = grade.model();
    // A grid with no model, or with no columns, is left alone; the modulo further down would
    // otherwise divide by zero.
    if (!m || m->columnCount() == 0)
        return;
    const QModelIndex atual = grade.currentIndex();
    const int linha = atual.isValid() ? atual.row() : 0;
    if (linha >= m->rowCount())
        return;
    const auto* tabela = qobject_cast<QTableView*>(&grade);
    const int n = m->columnCount();
    // Starting at -1 makes the first step land on column 0 when no cell is current.
    int c = atual.isValid() ? atual.column() : -1;
    // At most n steps, so the loop ends even if every column is hidden. With 4 columns and column
    // 1 hidden, column 0 goes to 2, and column 3 wraps to (3 + 1) % 4 = 0 on the same row. Views
    // that are not a QTableView have no hidden test here and take the next column.
    for (int passo = 0; passo < n; ++passo) {
        c = (c + 1) % n;
        if (!tabela || !tabela->isColumnHidden(c))
            break;
    }
    grade.setCurrentIndex(m->index(linha, c));
}

} // namespace

// Decides what a plain Enter does, in a fixed order: leave it to memos and grids if asked, open or
// step through a grid, press a focused push button, press the default button, and last move to the
// next control. Returning true consumes the key, so the focused widget does not see it; returning
// false lets Qt deliver it as usual.
bool RegraEnter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Both the main and the keypad Enter count. The keypad modifier is not in the mask, so it does
    // not exclude the key. Enter with Ctrl, Alt, Shift or Meta passes through, so Shift+Enter
    // still breaks a line in a memo whose plain Enter moves on.
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)))
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    // Qt also sends the key to the native window object, which is not a widget; skipping it keeps
    // one press from acting twice. The window test keeps this instance away from other windows,
    // dialogs opened over this one included.
    if (!w || w->window() != janela_ || !janela_->isVisible())
        return false;
    QWidget* foco = QApplication::focusWidget();
    // The focus widget says where the user is; the receiver of the event stands in for it when the
    // focus is nowhere or in another window.
    if (!foco || foco->window() != janela_)
        foco = w;
    // The report filter leaves Enter to its memos and grids.
    if (memoRecebeEnter_ && (dentroDe<QPlainTextEdit>(foco, janela_) || dentroDe<QTextEdit>(foco, janela_) ||
                             dentroDe<QAbstractItemView>(foco, janela_)))
        return false;
    if (auto* grade = dentroDe<QAbstractItemView>(foco, janela_)) {
        // A list's grid opens its row, as its double click does.
        auto* db = qobject_cast<DBGrid*>(grade);
        // Enter opens the row only with a handler set and a row to open. On a closed or empty
        // dataset it falls through to the rules below and at most moves the cell.
        if (db && db->EnterAbre && db->OnDblClick && db->GetDataSet() && db->GetDataSet()->Active() &&
            !db->GetDataSet()->IsEmpty()) {
            ExecutaProtegido(db->OnDblClick);
            return true;
        }
        // A grid that only shows what a step made leaves Enter to the window's default button.
        SpeedButton* padrao = db && db->EnterNoPadrao ? BotaoPadrao(janela_) : nullptr;
        if (padrao) {
            padrao->Click();
            return true;
        }
        proximaColuna(*grade);
        return true;
    }
    // A focused push button is pressed, as in any dialog.
    if (auto* b = qobject_cast<QPushButton*>(foco)) {
        b->click();
        return true;
    }
    SpeedButton* padrao = BotaoPadrao(janela_);
    // Radio buttons and check boxes take no text, so Enter in them goes straight to the default
    // button. In other fields it does so only from the last one; before that it moves forward, so
    // that a half-filled form is not confirmed.
    const bool semTexto = qobject_cast<QRadioButton*>(foco) || qobject_cast<QCheckBox*>(foco);
    if (padrao && (semTexto || UltimoCampo(janela_, foco))) {
        padrao->Click();
        return true;
    }
    proximo_();
    return true;
}

// Returns the first SpeedButton marked with SetPadrao that can be pressed now. The window() test
// leaves out buttons of child dialogs, which findChildren also returns. Null when none qualifies,
// for instance while the default button is disabled; Enter then moves to the next control.
SpeedButton* BotaoPadrao(QWidget* janela)
{
    for (SpeedButton* b : janela->findChildren<SpeedButton*>())
        if (b->Padrao() && b->isEnabled() && b->isVisible() && b->window() == janela)
            return b;
    return nullptr;
}

// Follows Qt's focus chain, which is a ring that includes the window itself. Reaching janela
// before another control that Tab can enter means foco is the last one. In the ring window, A, B,
// OK, window, with OK not reachable by Tab, B is the last field and A is not.
bool UltimoCampo(QWidget* janela, QWidget* foco)
{
    if (!foco || foco == janela)
        return false;
    for (QWidget* w = foco->nextInFocusChain(); w && w != foco; w = w->nextInFocusChain()) {
        if (w == janela)
            return true;
        if (w->window() == janela && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return false;
    }
    // The walk came back to foco without meeting another field, so foco is the only one.
    return true;
}

// Gives janela its main layout, so it must run once and before any other layout is set. The tool
// bar panel goes on top and the client area takes the remaining height. The caller gets plain
// pointers; Qt's parent chain owns the widgets.
BarraDeFerramentas CriaBarraDeFerramentas(QWidget* janela)
{
    auto* layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BarraDeFerramentas b;
    b.painel = new QFrame(janela);
    b.painel->setObjectName(QStringLiteral("Panel_ToolBar"));
    // Without this the child panel would not paint the white Window colour set below.
    b.painel->setAutoFillBackground(true);
    QPalette p = b.painel->palette();
    p.setColor(QPalette::Window, Qt::white);
    b.painel->setPalette(p);
    b.painel->setMinimumHeight(37);
    auto* v = new QVBoxLayout(b.painel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    b.topo = new QFrame(b.painel);
    b.topo->setObjectName(QStringLiteral("Panel_TopToolBar"));
    b.topo->setFixedHeight(5);
    v->addWidget(b.topo);
    b.barra = new QToolBar(b.painel);
    b.barra->setObjectName(QStringLiteral("ToolBar1"));
    b.barra->setIconSize(QSize(20, 20));
    b.barra->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    v->addWidget(b.barra);
    b.bevel = new QFrame(b.painel);
    b.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    b.bevel->setFrameShape(QFrame::HLine);
    b.bevel->setFrameShadow(QFrame::Sunken);
    b.bevel->setFixedHeight(3);
    v->addWidget(b.bevel);
    layout->addWidget(b.painel);
    b.cliente = new QWidget(janela);
    b.cliente->setObjectName(QStringLiteral("Client"));
    auto* c = new QVBoxLayout(b.cliente);
    c->setContentsMargins(4, 4, 4, 4);
    // Stretch 1 gives the extra height to the client area, while the tool bar panel keeps its own.
    layout->addWidget(b.cliente, 1);
    return b;
}

} // namespace kt

using kt::SpeedButton;

// ---------------------------------------------------------------- TCF_Global_Form7

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent)
{
    kt::MarcaJanelaDoModulo(this);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setSizeGripEnabled(false);
    const kt::BarraDeFerramentas b = kt::CriaBarraDeFerramentas(this);
    Client = b.cliente;
    Panel_ToolBar = b.painel;
    Panel_TopToolBar = b.topo;
    ToolBar1 = b.barra;
    Bevel_Panel = b.bevel;
    Template_Separator1 = new QWidget(ToolBar1);
    Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
    Template_Separator1->setFixedWidth(4);
    ToolBar1->addWidget(Template_Separator1);
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->hide();
    // The step forward is passed as a lambda because focusNextChild is protected in QWidget and
    // RegraEnter cannot call it. The rule object is a child of the window and dies with it.
    new kt::RegraEnter(this, false, [this] { focusNextChild(); });
}

void TCF_Global_Form7::SetFlagField(kt::DataSet& ds, const QStringList& campos, kt::ProviderFlags flags)
{
    kt::SetFieldFlags(ds, campos, flags);
}

void TCF_Global_Form7::SetFlagKey(kt::DataSet& ds, const QStringList& chaves) { kt::SetKeyFields(ds, chaves); }

SpeedButton* TCF_Global_Form7::CriaBotao(const QString& nome, const QString& caption, const QString& hint,
                                         QStyle::StandardPixmap glifo)
{
    auto* b = new SpeedButton(nome, caption, hint, ToolBar1);
    // SP_CustomBase serves as the mark for a button without an icon.
    if (glifo != QStyle::SP_CustomBase)
        b->setIcon(style()->standardIcon(glifo));
    ToolBar1->addWidget(b);
    return b;
}

// Creates an action owned by the window. An empty acao is allowed: the action then does nothing
// until someone connects to triggered, as LigaFiltro does. A null menu gives an action reached
// only by its shortcut, and an empty atalho gives one without a shortcut.
QAction* TCF_Global_Form7::CriaItem(QMenu* menu, const QString& nome, const QString& caption, const QKeySequence& atalho,
                                    std::function<void()> acao)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(nome);
    if (!atalho.isEmpty())
        a->setShortcut(atalho);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [acao] {
        if (acao)
            kt::ExecutaProtegido(acao);
    });
    addAction(a);   // the shortcut works whether the menu is open or not
    if (menu)
        menu->addAction(a);
    return a;
}

// The item has no logic of its own: it calls the button's Click, so the button's handler may be
// set later or replaced without touching the item.
QAction* TCF_Global_Form7::CriaItemDoBotao(QMenu* menu, const QString& nome, const QString& caption,
                                           const QKeySequence& atalho, SpeedButton* botao)
{
    QAction* a = CriaItem(menu, nome, caption, atalho, [botao] { botao->Click(); });
    // enabledChanged reports only later changes, so the current state is copied first.
    a->setEnabled(botao->isEnabled());
    connect(botao, &SpeedButton::enabledChanged, a, &QAction::setEnabled);
    return a;
}

SpeedButton* TCF_Global_Form7::CriaBotaoSair()
{
    SpeedButton* b = CriaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                               QStyle::SP_DialogCloseButton);
    b->OnClick = [this] { close(); };
    return b;
}

QAction* TCF_Global_Form7::CriaItemSair(QMenu* menu, SpeedButton* sair)
{
    return CriaItemDoBotao(menu, QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4), sair);
}

QMenu* TCF_Global_Form7::CriaMenu(const QString& nome)
{
    auto* m = new QMenu(this);
    m->setObjectName(nome);
    return m;
}

// Both items are created without an action and hidden, which also turns their shortcuts off.
// LigaFiltro gives them their work.
void TCF_Global_Form7::CriaItensFiltro(QMenu* menu, QAction*& localizar, QAction*& limpar)
{
    localizar = CriaItem(menu, QStringLiteral("Localizar"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_F9), {});
    limpar = CriaItem(menu, QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"), QKeySequence(Qt::Key_F10), {});
    // Shown once a filter panel is bound (LigaFiltro).
    localizar->setVisible(false);
    limpar->setVisible(false);
}

void TCF_Global_Form7::FormClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(Action);
}

// QDialog's accept, reject and close all end here, so FormClose is asked however the window is
// closed. The window stays open if FormClose sets caNone or does not run to its end, in which case
// concluido is still false. Any other action closes it with result r.
void TCF_Global_Form7::done(int r)
{
    TCloseAction acao = caHide;
    bool concluido = false;
    kt::ExecutaProtegido([&] {
        FormClose(acao);
        concluido = true;
    });
    if (!concluido || acao == caNone)
        return;
    QDialog::done(r);
}

namespace {

// A date field takes typing at once: the section the cursor lands in, by Tab or by a
// click, is selected, so that a digit replaces it instead of being refused by a full one.
// A click into a field that has the focus already goes to its line edit, not to the field.
class DataDigitavel : public QObject {
public:
    explicit DataDigitavel(QDateTimeEdit* campo) : QObject(campo), campo_(campo) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonRelease) {
            QDateTimeEdit* d = campo_;
            // Deferred to the next turn of the event loop because the field places its cursor
            // while handling this same event; acting now would use the old section. By then the
            // focus may have moved on, hence the hasFocus test, and a selection the user already
            // made is kept.
            kt::ExecutaDepois(d, 0, [d] {
                auto* linha = d->findChild<QLineEdit*>();
                if (d->hasFocus() && linha && linha->selectedText().isEmpty())
                    d->setSelectedSection(d->currentSection());
            });
        }
        // The event is only watched and goes on to the field.
        return false;
    }

private:
    QDateTimeEdit* campo_;
};

} // namespace

// Prepares all labels and date fields below janela, and may run again on the same window, as it
// does at each show. Only labels still on Qt's automatic format change; one set to rich text on
// purpose keeps it.
void kt::PreparaCampos(QWidget* janela)
{
    // What a label shows may come from outside (a service, a file, the database): never
    // as markup.
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (l->textFormat() == Qt::AutoText)
            l->setTextFormat(Qt::PlainText);
    for (QDateTimeEdit* d : janela->findChildren<QDateTimeEdit*>())
        if (!d->property("kt_digitavel").toBool()) {
            // The mark on the field keeps a second call from adding another filter to it.
            d->setProperty("kt_digitavel", true);
            auto* filtro = new DataDigitavel(d);
            d->installEventFilter(filtro);
            if (auto* linha = d->findChild<QLineEdit*>())
                linha->installEventFilter(filtro);
        }
}

// PreparaCampos runs before FormCreate, so fields that FormCreate adds are prepared at the next
// show.
void TCF_Global_Form7::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    kt::PreparaCampos(this);
    if (!criado_) {
        // Set before the call, so FormCreate is not tried again if it fails or if the window is
        // shown again from inside it.
        criado_ = true;
        kt::ExecutaProtegido([this] { FormCreate(); });
    }
    kt::ExecutaProtegido([this] { FormShow(); });
}

// Queues work that needs the window on screen. It runs on the next turn of the event loop if the
// window is active by then, or when it is activated. After 750 ms activation is no longer
// required, so a window that stays behind another still gets its work done.
void TCF_Global_Form7::QuandoNaTela(std::function<void()> acao)
{
    naTela_.push_back(std::move(acao));
    kt::ExecutaDepois(this, 0, [this] { executaPendentes(false); });
    kt::ExecutaDepois(this, 750, [this] { executaPendentes(true); });
}

void TCF_Global_Form7::executaPendentes(bool mesmoInativa)
{
    if (naTela_.empty() || !isVisible() || (!mesmoInativa && !isActiveWindow()))
        return;
    // The list is taken out before it runs. An action may open a dialog or queue more work, and a
    // nested call must find neither the actions already running nor a vector changing under the
    // loop.
    auto acoes = std::move(naTela_);
    naTela_.clear();
    for (auto& a : acoes)
        kt::ExecutaProtegido(a);
}

void TCF_Global_Form7::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Deferred so that the actions do not run inside the activation event itself.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !naTela_.empty())
        kt::ExecutaDepois(this, 0, [this] { executaPendentes(false); });
}

void TCF_Global_Form7::contextMenuEvent(QContextMenuEvent* e)
{
    if (QMenu* m = PopupMenu())
        m->popup(e->globalPos());
}

// Binds the two items to the first TkvFiltro found in the window and shows them, or hides them
// when there is none; the result says whether one was found.
bool TCF_Global_Form7::LigaFiltro(QAction* localizar, QAction* limpar)
{
    const QList<TkvFiltro*> filtros = findChildren<TkvFiltro*>();
    TkvFiltro* f = filtros.isEmpty() ? nullptr : filtros.first();
    // Drops earlier connections to this window, so calling again after the panel changes does not
    // make one key press click twice.
    localizar->disconnect(this);
    limpar->disconnect(this);
    localizar->setVisible(f != nullptr);
    limpar->setVisible(f != nullptr);
    if (!f)
        return false;
    connect(localizar, &QAction::triggered, this, [f] { f->Button->Click(); });
    connect(limpar, &QAction::triggered, this, [f] { f->BtnClear->Click(); });
    return true;
}

// ---------------------------------------------------------------- TCF_EntryGrid7

TCF_EntryGrid7::TCF_EntryGrid7(QWidget* parent)
    : TCF_Global_Form7(parent),
      Main_QRY(&Conexao(), QStringLiteral("Main_QRY")),
      Main_DSP(&Main_QRY),
      Main_CDS(QStringLiteral("Main_CDS"), &Main_DSP)
{
    Main_CDS.CheckRights = true;
    Main_DTS = new kt::DataSetModel(&Main_CDS, this);
    Main_DTS->setObjectName(QStringLiteral("Main_DTS"));
    Main_CDS.AfterOpen = [this](kt::DataSet& d) { Main_CDSAfterOpen(d); };
    Main_CDS.AfterPost = [this](kt::DataSet& d) { Main_CDSAfterPost(d); };
    Main_CDS.AfterDelete = [this](kt::DataSet& d) { Main_CDSAfterDelete(d); };
    Main_CDS.OnReconcileError = [this](kt::ClientDataSet& d, kt::ReconcileRow& l, const kt::ReconcileError& e) {
        return Main_CDSReconcileError(d, l, e);
    };
    observador_.form = this;
    Main_CDS.AddObserver(&observador_);

    B_Novo = CriaBotao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"),
                       QStyle::SP_FileIcon);
    B_Altera = CriaBotao(QStringLiteral("B_Altera"), QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"),
                         QStyle::SP_FileDialogDetailedView);
    btnIgnorado = CriaBotao(QStringLiteral("btnIgnorado"), QStringLiteral("&Ignorado"),
                            QStringLiteral("Exclui o registro corrente"), QStyle::SP_DialogDiscardButton);
    B_Exclui = CriaBotao(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"),
                         QStyle::SP_TrashIcon);
    B_Localiza = CriaBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"),
                           QStyle::SP_FileDialogContentsView);
    B_Print = CriaBotao(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                        QStringLiteral("Imprime relatório de conferência"), QStyle::SP_DialogSaveButton);
    B_Sair = CriaBotaoSair();
    // A hidden tool bar widget is hidden through its action.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == btnIgnorado)
            a->setVisible(false);
    B_Print->OnClick = [this] { B_PrintClick(); };

    Main_PopupMenu = CriaMenu(QStringLiteral("Main_PopupMenu"));
    Novo1 = CriaItemDoBotao(Main_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), B_Novo);
    Altera1 = CriaItemDoBotao(Main_PopupMenu, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                              QKeySequence(Qt::ALT | Qt::Key_Return), B_Altera);
    Exclui1 = CriaItemDoBotao(Main_PopupMenu, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                              QKeySequence(Qt::CTRL | Qt::Key_Delete), B_Exclui);
    CriaItensFiltro(Main_PopupMenu, Localizar, LimparFiltro);
    Imprime1 = CriaItemDoBotao(Main_PopupMenu, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                               QKeySequence(Qt::CTRL | Qt::Key_P), B_Print);
    Sair1 = CriaItemSair(Main_PopupMenu, B_Sair);
    AtualizaBotoes();
}

TCF_EntryGrid7::~TCF_EntryGrid7()
{
    Main_CDS.RemoveObserver(&observador_);
    Main_CDS.Close();
}

void TCF_EntryGrid7::Observador::dataSetEvent(kt::DataSet& ds, Event e, int)
{
    // A reverted change (a refused delete undone) brings rows back without an open,
    // post or delete.
    if (ds.Active() && (e == Event::Reset || e == Event::RowInserted || e == Event::RowRemoved))
        form->AtualizaBotoes();
}

void TCF_EntryGrid7::FormCreate() { LigaFiltro(Localizar, LimparFiltro); }

void TCF_EntryGrid7::FormShow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Main_CDS.ReadRights();
    NO_Insert = Main_CDS.Rights.NO_Insert;
    NO_Update = Main_CDS.Rights.NO_Update;
    NO_Delete = Main_CDS.Rights.NO_Delete;
    Main_CDS.Open();
    AtualizaBotoes();
}

void TCF_EntryGrid7::AtualizaBotoes()
{
    B_Novo->setEnabled(!NO_Insert);
    const bool linha = Main_CDS.Active() && !Main_CDS.IsEmpty();
    B_Altera->setEnabled(linha && !NO_Update);
    B_Exclui->setEnabled(linha && !NO_Delete);
    B_Print->setEnabled(linha);
}

void TCF_EntryGrid7::ReabreNaLinha(const QString& campoChave)
{
    if (!Main_CDS.Active())
        return;
    const QVariant chave = Main_CDS.IsEmpty() ? QVariant() : Main_CDS.FieldByName(campoChave).Value();
    Main_CDS.Close();
    Main_CDS.Open();
    if (chave.isValid() && !chave.isNull())
        Main_CDS.Locate(campoChave, chave);
}

void TCF_EntryGrid7::LigaGrade(kt::DBGrid* grade)
{
    grade->OnDblClick = [this] { Altera1->trigger(); };
    grade->EnterAbre = true;
}

void TCF_EntryGrid7::Main_CDSAfterOpen(kt::DataSet&) { AtualizaBotoes(); }
void TCF_EntryGrid7::Main_CDSAfterPost(kt::DataSet&) { AtualizaBotoes(); }
void TCF_EntryGrid7::Main_CDSAfterDelete(kt::DataSet&) { AtualizaBotoes(); }

kt::ReconcileAction TCF_EntryGrid7::Main_CDSReconcileError(kt::ClientDataSet& ds, kt::ReconcileRow& linha,
                                                           const kt::ReconcileError& erro)
{
    return TrataErroReconciliacao(ds, linha, erro);
}

void TCF_EntryGrid7::B_PrintClick()
{
    if (PrintGrid)
        ImprimeGrade(*PrintGrid, this);
}

// ---------------------------------------------------------------- TCF_DetailGrid7

TCF_DetailGrid7::TCF_DetailGrid7(QWidget* parent) : TCF_Global_Form7(parent)
{
    B_Novo = CriaBotao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Gravar e inserir um registro"),
                       QStyle::SP_FileIcon);
    B_Grava = CriaBotao(QStringLiteral("B_Grava"), QStringLiteral("&Grava"), QStringLiteral("Gravar e fechar a tela"),
                        QStyle::SP_DialogSaveButton);
    B_Sair = CriaBotaoSair();
    B_Novo->OnClick = [this] { B_NovoClick(); };

    Detail_PopupMenu = CriaMenu(QStringLiteral("Detail_PopupMenu"));
    Novo1 = CriaItemDoBotao(Detail_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), B_Novo);
    Grava1 = CriaItemDoBotao(Detail_PopupMenu, QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                             QKeySequence(Qt::CTRL | Qt::Key_S), B_Grava);
    Sair1 = CriaItemSair(Detail_PopupMenu, B_Sair);

    // Child rows: the window that edits them connects the items.
    Child_PopupMenu = CriaMenu(QStringLiteral("Child_PopupMenu"));
    Adiciona1 = CriaItem(Child_PopupMenu, QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"),
                         QKeySequence(Qt::CTRL | Qt::Key_Insert), {});
    Modifica1 = CriaItem(Child_PopupMenu, QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                         QKeySequence(Qt::CTRL | Qt::Key_Return), {});
    Exclui1 = CriaItem(Child_PopupMenu, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                       QKeySequence(Qt::CTRL | Qt::Key_Delete), {});
}

kt::ClientDataSet* TCF_DetailGrid7::MainTable() const { return DataControl ? DataControl->MainTable : nullptr; }

void TCF_DetailGrid7::B_NovoClick() { FormShow(); }

// ---------------------------------------------------------------- TCF_Dialog_Form7

TCF_Dialog_Form7::TCF_Dialog_Form7(QWidget* parent) : TCF_Global_Form7(parent)
{
    B_OK = CriaBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a operação"),
                     QStyle::SP_DialogOkButton);
    B_Cancela = CriaBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QStringLiteral("Cancelar a operação"),
                          QStyle::SP_DialogCancelButton);
    B_OK->SetPadrao(true);
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
}

void TCF_Dialog_Form7::B_OKClick() { done(QDialog::Accepted); }
void TCF_Dialog_Form7::B_CancelaClick() { done(QDialog::Rejected); }

// ---------------------------------------------------------------- TCF_Single_Form7

TCF_Single_Form7::TCF_Single_Form7(QWidget* parent) : TCF_Global_Form7(parent)
{
    setWindowTitle(QStringLiteral("<coloque um título aqui>"));
    B_Sair = CriaBotaoSair();
    Main_PopupMenu = CriaMenu(QStringLiteral("Main_PopupMenu"));
    CriaItensFiltro(Main_PopupMenu, Localizar, LimparFiltro);
    Sair1 = CriaItemSair(Main_PopupMenu, B_Sair);
}

void TCF_Single_Form7::FormCreate() { LocalizaFiltro(); }

bool TCF_Single_Form7::LocalizaFiltro() { return LigaFiltro(Localizar, LimparFiltro); }

// ---------------------------------------------------------------- TFilter

TFilter::TFilter(QWidget* parent) : QDialog(parent)
{
    kt::MarcaJanelaDoModulo(this);
    const kt::BarraDeFerramentas b = kt::CriaBarraDeFerramentas(this);
    Client = b.cliente;
    Panel_ToolBar = b.painel;
    ToolBar1 = b.barra;
    B_OK = new SpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), ToolBar1);
    B_Cancela = new SpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(), ToolBar1);
    for (SpeedButton* botao : {B_OK, B_Cancela}) {
        botao->setMinimumSize(76, 25);
        ToolBar1->addWidget(botao);
    }
    B_OK->SetPadrao(true);
    B_OK->OnClick = [this] { accept(); };
    B_Cancela->OnClick = [this] { reject(); };
    new kt::RegraEnter(this, true, [this] { focusNextChild(); });
}
