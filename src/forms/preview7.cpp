/*
 * Builds the report preview window in code and runs it modally. Execute lends the window a report
 * while it is open; showing it or focusing the page field calls gera, which makes the viewer raise
 * paintRequested, and the handler there has the report draw itself on the shared printer. Executed
 * tells whether that has happened for this showing. Jumps by button or typed number end in
 * VaiParaPagina, and noTopo_ holds the view at the top of page 1 until such a move or a key press.
 */
#include "forms/preview7.h"
#include "forms/locale_janelas.h"
#include "forms/temporizador.h"

#include "core/guarda.h"
#include "core/mensagens.h"
#include "forms/base_forms.h"
#include "forms/num_edit.h"
#include "forms/servicos_janela.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QDir>
#include <QTimer>
#include <QFrame>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The order matters: AplicaZoom treats positions 0 to 2 as fixed modes and reads the later items
// as percentages from their own text, so another percentage can be added at the end without
// touching the switch.
const QStringList& ItensZoom()
{
    static const QStringList z = {QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                                  QStringLiteral("Tamanho Normal"),    QStringLiteral("10%"),
                                  QStringLiteral("25%"),               QStringLiteral("50%"),
                                  QStringLiteral("75%"),               QStringLiteral("100%"),
                                  QStringLiteral("150%")};
    return z;
}

} // namespace

TCF_Preview7::TCF_Preview7(QWidget* parent) : QDialog(parent), impressora_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    kt::MarcaJanelaDoModulo(this);
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    const kt::BarraDeFerramentas b = kt::CriaBarraDeFerramentas(this);
    Panel_ToolBar = b.painel;
    ToolBar1 = b.barra;
    auto botao = [this](const char* nome, const QString& caption, const QString& hint, QStyle::StandardPixmap glifo,
                        std::function<void()> acao) {
        auto* s = new kt::SpeedButton(QString::fromLatin1(nome), caption, hint, ToolBar1);
        s->setIcon(style()->standardIcon(glifo));
        s->OnClick = std::move(acao);
        ToolBar1->addWidget(s);
        return s;
    };
    B_Sair = botao("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), QStyle::SP_DialogCloseButton,
                   [this] { reject(); });
    B_Imprime = botao("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                      QStyle::SP_DialogSaveButton, [this] { Imprime(); });
    B_SalvaPDF = botao("B_SalvaPDF", QStringLiteral("&PDF"), QStringLiteral("Salvar o relatório em PDF"),
                       QStyle::SP_DriveFDIcon, [this] { SalvaPdf(); });
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral(" Paginação "), ToolBar1));
    B_Primeira = botao("B_Primeira", QString(), QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward,
                       [this] { VaiParaPagina(1); });
    // On page 1 this asks for page 0; VaiParaPagina brings it back into range, so the buttons need
    // no limits of their own.
    B_Anterior = botao("B_Anterior", QString(), QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward,
                       [this] { VaiParaPagina(PaginaAtual() - 1); });
    NumEdit1 = new TNumEdit(ToolBar1);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetDecimals(0);
    NumEdit1->SetAlignment(Qt::AlignCenter);
    NumEdit1->SetValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(50);
    NumEdit1->installEventFilter(this);
    ToolBar1->addWidget(NumEdit1);
    B_Proxima = botao("B_Proxima", QString(), QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward,
                      [this] { VaiParaPagina(PaginaAtual() + 1); });
    B_Ultima = botao("B_Ultima", QString(), QStringLiteral("Última página"), QStyle::SP_MediaSkipForward,
                     [this] { VaiParaPagina(Paginas()); });
    for (kt::SpeedButton* s : {B_Primeira, B_Anterior, B_Proxima, B_Ultima}) {
        s->setToolButtonStyle(Qt::ToolButtonIconOnly);
        s->setMinimumSize(26, 26);
    }
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral(" Zoom "), ToolBar1));
    AdrockComboBox1 = new QComboBox(ToolBar1);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->addItems(ItensZoom());
    ToolBar1->addWidget(AdrockComboBox1);
    // Connected after addItems, which selects the first item of an empty list: an earlier
    // connection would run AplicaZoom before ppViewer1 exists. Focus returns to the page field so
    // that the paging keys work again after a zoom choice.
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this, [this](int item) {
        AplicaZoom(item);
        NumEdit1->setFocus();
    });

    ppViewer1 = new QPrintPreviewWidget(impressora_.get(), b.cliente);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    b.cliente->layout()->setContentsMargins(0, 0, 0, 0);
    b.cliente->layout()->addWidget(ppViewer1);
    // Raised both when the preview is rebuilt and when ppViewer1->print() runs, so screen and
    // paper come from the same drawing code. Outside Execute relatorio_ is null: nothing is drawn
    // and Executed keeps its value.
    connect(ppViewer1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* impressora) {
        if (!relatorio_)
            return;
        kt::ExecutaProtegido([&] { relatorio_->Imprime(*impressora); });
        Executed = true;
    });
    connect(ppViewer1, &QPrintPreviewWidget::previewChanged, this, [this] { mostraPagina(); });
    L_Status = new QLabel(b.cliente);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    b.cliente->layout()->addWidget(L_Status);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds the action to the window as well as to the menu, so its shortcut works while the menu
    // is closed.
    auto item = [this](const char* nome, const QString& caption, const QKeySequence& atalho, std::function<void()> acao) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(atalho);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [acao] { kt::ExecutaProtegido(acao); });
        addAction(a);
        PopupMenu1->addAction(a);
        return a;
    };
    Imprime1 = item("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Imprime(); });
    IrParaPagina1 = item("IrParaPagina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        NumEdit1->setFocus();
        NumEdit1->selectAll();
    });
    Zoom1 = item("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { AdrockComboBox1->setFocus(); });
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), [this] { reject(); });
    resize(900, 700);
}

// A QWidget's children are deleted by its base destructor, after the members of this class. Left
// to that, the viewer would outlive impressora_ and hold a dangling pointer. Deleting it here also
// takes it off its parent's list, so it isn't deleted twice.
TCF_Preview7::~TCF_Preview7()
{
    // The viewer refers to the printer: it goes first.
    delete ppViewer1;
}

void TCF_Preview7::Execute(kt::Relatorio& relatorio)
{
    relatorio_ = &relatorio;
    // Clears relatorio_ on every way out, exceptions included, so that a later paint or click
    // can't reach the caller's report.
    struct Solta {
        kt::Relatorio*& r;
        ~Solta() { r = nullptr; }
    } solta{relatorio_};
    impressora_->setDocName(relatorio.NomeDocumento);
    impressora_->setPageLayout(relatorio.Layout());
    setWindowState(windowState() | Qt::WindowMaximized);
    kt::ExibeModalmente(*this);
}

void TCF_Preview7::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Cleared before the field gets the focus, because the FocusIn branch of eventFilter calls
    // gera only while this is false.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    // Called outright, since setCurrentIndex sends no signal when item 0 is already selected.
    AplicaZoom(0);
    NumEdit1->SetValue(1);
    NumEdit1->setFocus();
    // The focus reaches the field only in the active window: produce the report anyway.
    if (!Executed)
        gera();
}

void TCF_Preview7::gera()
{
    if (!relatorio_)
        return;
    Executed = false;
    ppViewer1->updatePreview();
    ppViewer1->setCurrentPage(1);
    // The viewer was moved directly above, not by VaiParaPagina, which counts as a user's move and
    // clears this flag.
    noTopo_ = true;
    voltaAoTopo();
    mostraPagina();
}

void TCF_Preview7::voltaAoTopo()
{
    if (!noTopo_)
        return;
    // Checks the flag again because it also runs later, from the event loop, by when the user may
    // have moved.
    const auto topo = [this] {
        if (!noTopo_)
            return;
        if (QScrollBar* v = barra(Qt::Vertical))
            v->setValue(v->minimum());
        if (QScrollBar* h = barra(Qt::Horizontal))
            h->setValue(h->minimum());
    };
    topo();
    // The viewer lays its pages out again after a resize or a zoom: once more after it.
    kt::ExecutaDepois(this, 0, topo);
}

void TCF_Preview7::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    voltaAoTopo();
}

int TCF_Preview7::PaginaAtual() const { return ppViewer1->currentPage(); }
int TCF_Preview7::Paginas() const { return ppViewer1->pageCount(); }

// Limits the page to the range 1 to Paginas(): with 5 pages, 0 goes to 1 and 9 to 5, and the field
// then shows the page reached. An empty preview returns first, because std::clamp needs a lower
// bound that is not above the upper one.
void TCF_Preview7::VaiParaPagina(int pagina)
{
    noTopo_ = false;
    if (Paginas() == 0)
        return;
    ppViewer1->setCurrentPage(std::clamp(pagina, 1, Paginas()));
    mostraPagina();
}

void TCF_Preview7::mostraPagina()
{
    NumEdit1->SetValue(PaginaAtual());
    L_Status->setText(QStringLiteral("Página %1 de %2").arg(PaginaAtual()).arg(Paginas()));
}

void TCF_Preview7::AplicaZoom(int item)
{
    switch (item) {
    case 0: ppViewer1->fitToWidth(); break;
    case 1: ppViewer1->fitInView(); break;
    case 2: ppViewer1->setZoomFactor(1.0); break;
    default: {
        // From position 3 on, "75%" loses its sign, reads as 75 and gives a factor of 0.75. An
        // index outside the list, such as -1 for no selection, yields an empty text and leaves the
        // zoom as it is.
        const QString t = ItensZoom().value(item);
        if (!t.endsWith(u'%'))
            return;
        ppViewer1->setZoomFactor(t.chopped(1).toDouble() / 100.0);
        break;
    }
    }
}

void TCF_Preview7::Imprime()
{
    if (!relatorio_)
        return;
    // The dialog works on the viewer's own printer, so the choices made in it hold for
    // ppViewer1->print() below.
    QPrintDialog dialogo(impressora_.get(), this);
    if (kt::ExibeModalmente(dialogo) != QDialog::Accepted)
        return;
    const QString arquivo = impressora_->outputFormat() == QPrinter::PdfFormat ? impressora_->outputFileName() : QString();
    if (arquivo.isEmpty()) {
        ppViewer1->print();
        return;
    }
    // Printed to a file: written as the PDF button writes it, and the clerk is told where.
    relatorio_->SalvaPdf(arquivo);
    kt::Informacao(QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(arquivo)));
}

void TCF_Preview7::SalvaPdf()
{
    if (!relatorio_)
        return;
    const QString arquivo = kt::DialogoArquivo::atual().salvar(
        {QStringLiteral("Salvar relatório em PDF"), QStringLiteral("PDF|*.pdf"), QStringLiteral("pdf"), QString()});
    if (arquivo.isEmpty())
        return;
    // Any answer but Yes leaves the existing file alone and ends the command, without asking for
    // another name.
    if (QFile::exists(arquivo) && kt::Pergunta(QStringLiteral("Arquivo já existe. Deseja substituí-lo?")) != kt::mrYes)
        return;
    relatorio_->SalvaPdf(arquivo);
    kt::Informacao(QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(arquivo)));
}

// QPrintPreviewWidget offers no access to its scroll bars, so they are taken from the graphics
// view inside it. That view is an internal detail of Qt, hence the possible null result, which
// callers must check.
QScrollBar* TCF_Preview7::barra(Qt::Orientation o) const
{
    auto* vista = ppViewer1->findChild<QGraphicsView*>();
    if (!vista)
        return nullptr;
    return o == Qt::Vertical ? vista->verticalScrollBar() : vista->horizontalScrollBar();
}

// Returns true for a key it has used up, which keeps it from the field; digits get false and reach
// the field as usual. Any key, even a digit, ends the hold at the top of page 1.
bool TCF_Preview7::teclaDaPagina(const QKeyEvent& k)
{
    noTopo_ = false;
    QScrollBar* v = barra(Qt::Vertical);
    QScrollBar* h = barra(Qt::Horizontal);
    if (!v || !h)
        return false;
    const bool ctrl = k.modifiers() & Qt::ControlModifier;
    switch (k.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: VaiParaPagina(static_cast<int>(NumEdit1->Value())); return true;
    // setValue keeps to the bar's range, so the ends need no check. With a single step of 20 this
    // moves up by 200.
    case Qt::Key_PageUp: v->setValue(v->value() - 10 * v->singleStep()); return true;
    case Qt::Key_PageDown: v->setValue(v->value() + 10 * v->singleStep()); return true;
    case Qt::Key_Home:
        if (ctrl) {
            VaiParaPagina(1);
        } else if (Paginas() <= 1) {
            v->setValue(v->minimum());
        } else {
            // The viewer scrolls to a page's top only when the page changes.
            const int pagina = PaginaAtual();
            // Going away and back forces that change: from page 4 to 3 and back, from page 1 by
            // way of 2. The page is read beforehand because the first jump changes PaginaAtual().
            VaiParaPagina(pagina == 1 ? 2 : pagina - 1);
            VaiParaPagina(pagina);
        }
        return true;
    case Qt::Key_End:
        if (ctrl) {
            VaiParaPagina(Paginas());
        } else if (PaginaAtual() >= Paginas()) {
            v->setValue(v->maximum());
        } else {
            // The bottom of this page sits just above the next page's top.
            VaiParaPagina(PaginaAtual() + 1);
            // Goes back by one view height: if the next page starts at 1000 and the view is 600
            // high, the bar goes to 400 and the view ends at 1000.
            v->setValue(v->value() - v->pageStep());
        }
        return true;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); return true;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); return true;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); return true;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); return true;
    default: return false;
    }
}

// Focus events are acted on and still passed on; only a used-up key stops here. FocusIn produces
// the report if this showing has none yet, and FocusOut goes to the typed page, but not before a
// report exists.
bool TCF_Preview7::eventFilter(QObject* o, QEvent* e)
{
    if (o == NumEdit1) {
        if (e->type() == QEvent::FocusIn && !Executed)
            gera();
        else if (e->type() == QEvent::FocusOut && Executed)
            VaiParaPagina(static_cast<int>(NumEdit1->Value()));
        else if (e->type() == QEvent::KeyPress && teclaDaPagina(*static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

void TCF_Preview7::contextMenuEvent(QContextMenuEvent* e) { PopupMenu1->popup(e->globalPos()); }
