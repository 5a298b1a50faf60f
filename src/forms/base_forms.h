#pragma once
// The base forms every window of the module is built on. All are dialogs: a window
// is shown modally through ExibeModalmente (or exec) or modelessly with show, and it
// closes through done(), which runs FormClose first, so that a close handler can keep
// the window open (Action = caNone) whichever way it is closed (button, Esc, title bar).
//
// Writing a window: derive, put the controls in Client (a vertical layout below the
// tool bar), add tool bar buttons with CriaBotao and menu items with CriaItem, and
// override FormCreate (runs once, before the first show, after the constructor) and
// FormShow (every show), calling the base first. Enter moves to the next control,
// except in a grid, where it moves to the next column.

#include "forms/lado_janelas.h"

#include "core/client_dataset.h"
#include "forms/dataset_model.h"
#include "forms/db_grid.h"
#include "forms/speed_button.h"

#include <QDialog>
#include <QKeySequence>
#include <QStyle>

#include <functional>
#include <vector>

class QFrame;
class QMenu;
class QToolBar;
class QVBoxLayout;
class TkvDataControl;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

namespace kt {

// The Enter rule of the module's windows, watching the keys of one window.
class RegraEnter : public QObject {
public:
    RegraEnter(QWidget* janela, bool memoRecebeEnter, std::function<void()> proximoControle);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* janela_;
    bool memoRecebeEnter_;
    std::function<void()> proximo_;
};

// A white tool bar across the top, as every window of the module has it, and the
// client area below it (a vertical layout).
struct BarraDeFerramentas {
    QFrame* painel;
    QFrame* topo;
    QToolBar* barra;
    QFrame* bevel;
    QWidget* cliente;
};
BarraDeFerramentas CriaBarraDeFerramentas(QWidget* janela);

// Labels of the window as plain text, date fields that take typing at once; every
// window of the module runs it when shown.
void PreparaCampos(QWidget* janela);

// The window's default button (enabled and shown), or none.
SpeedButton* BotaoPadrao(QWidget* janela);
// Whether Tab from this field would leave the window's last field.
bool UltimoCampo(QWidget* janela, QWidget* foco);

} // namespace kt

class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QWidget* Template_Separator1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;
    QWidget* Client;

    // The form's close handler; the list's data control puts its close check before it.
    std::function<void(TCloseAction&)> OnClose;

    // Provider flags of the named fields (not required afterwards); the named key
    // fields get update, where and key, every other field leaves the where clause.
    void SetFlagField(kt::DataSet& ds, const QStringList& campos, kt::ProviderFlags flags);
    void SetFlagKey(kt::DataSet& ds, const QStringList& chaves);

    // A tool bar button: flat, glyph above the caption.
    kt::SpeedButton* CriaBotao(const QString& nome, const QString& caption, const QString& hint,
                               QStyle::StandardPixmap glifo = QStyle::SP_CustomBase);
    // A menu item with its shortcut, active whenever the window is.
    QAction* CriaItem(QMenu* menu, const QString& nome, const QString& caption, const QKeySequence& atalho,
                      std::function<void()> acao);
    // A menu item that clicks a button and takes the button's enabled state.
    QAction* CriaItemDoBotao(QMenu* menu, const QString& nome, const QString& caption, const QKeySequence& atalho,
                             kt::SpeedButton* botao);

    // The "&Sair" button that closes the window, its Ctrl+F4 item, a pop-up menu, and
    // the F9/F10 items of the filter panel.
    kt::SpeedButton* CriaBotaoSair();
    QAction* CriaItemSair(QMenu* menu, kt::SpeedButton* sair);
    QMenu* CriaMenu(const QString& nome);
    void CriaItensFiltro(QMenu* menu, QAction*& localizar, QAction*& limpar);

    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormClose(TCloseAction& Action);

    // The pop-up menu of the form (right click), when it has one.
    virtual QMenu* PopupMenu() const { return nullptr; }

    void done(int r) override;

    // Runs the action once the window is on the screen and active (or, failing the
    // activation, shortly after it is shown), inside the slot guard: a message it shows
    // then sits over this window and takes the keyboard, not over the one behind it.
    void QuandoNaTela(std::function<void()> acao);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Binds the search and clear items to the first filter panel of the form and shows
    // them; hides them when the form has none.
    bool LigaFiltro(QAction* localizar, QAction* limpar);

private:
    void executaPendentes(bool mesmoInativa);

    bool criado_ = false;
    std::vector<std::function<void()>> naTela_;
};

class TCF_EntryGrid7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_EntryGrid7(QWidget* parent = nullptr);
    ~TCF_EntryGrid7() override;

    kt::Query Main_QRY;
    kt::Provider Main_DSP;
    kt::ClientDataSet Main_CDS;
    kt::DataSetModel* Main_DTS;

    kt::SpeedButton* B_Novo;
    kt::SpeedButton* B_Altera;
    kt::SpeedButton* btnIgnorado;
    kt::SpeedButton* B_Exclui;
    kt::SpeedButton* B_Localiza;
    kt::SpeedButton* B_Print;
    kt::SpeedButton* B_Sair;

    QMenu* Main_PopupMenu;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* Imprime1;
    QAction* Sair1;

    // The grid that B_Print previews; set by the window.
    QAbstractItemView* PrintGrid = nullptr;

    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    void FormCreate() override;
    // Reads the rights, opens Main_CDS and sets the buttons.
    void FormShow() override;
    QMenu* PopupMenu() const override { return Main_PopupMenu; }

    virtual void Main_CDSAfterOpen(kt::DataSet& ds);
    virtual void Main_CDSAfterPost(kt::DataSet& ds);
    virtual void Main_CDSAfterDelete(kt::DataSet& ds);
    // Hands the refused row to the reconcile dialog.
    virtual kt::ReconcileAction Main_CDSReconcileError(kt::ClientDataSet& ds, kt::ReconcileRow& linha,
                                                       const kt::ReconcileError& erro);
    virtual void B_PrintClick();

    // B_Novo by the insert right; B_Altera, B_Exclui and B_Print by the current row and
    // the update and delete rights.
    void AtualizaBotoes();
    // Reads the list again with the same parameters and puts the cursor back on the row
    // with the same key (the first row when it is gone).
    void ReabreNaLinha(const QString& campoChave);
    // Connects a grid's double click to Altera1 (which runs only while B_Altera is enabled).
    void LigaGrade(kt::DBGrid* grade);

private:
    struct Observador : kt::DataSetObserver {
        TCF_EntryGrid7* form = nullptr;
        void dataSetEvent(kt::DataSet& ds, Event e, int row) override;
    } observador_;
};

class TCF_DetailGrid7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_DetailGrid7(QWidget* parent = nullptr);

    kt::SpeedButton* B_Novo;
    kt::SpeedButton* B_Grava;
    kt::SpeedButton* B_Sair;

    QMenu* Detail_PopupMenu;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Sair1;
    QMenu* Child_PopupMenu;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;

    // The list's data control that created the form, and the row set it edits.
    TkvDataControl* DataControl = nullptr;
    kt::ClientDataSet* MainTable() const;

    // Prepares the window for the next new row: runs the show handler again.
    virtual void B_NovoClick();
    QMenu* PopupMenu() const override { return Detail_PopupMenu; }
};

class TCF_Dialog_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Dialog_Form7(QWidget* parent = nullptr);

    kt::SpeedButton* B_OK;
    kt::SpeedButton* B_Cancela;

    virtual void B_OKClick();
    virtual void B_CancelaClick();
};

class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget* parent = nullptr);

    kt::SpeedButton* B_Sair;
    QMenu* Main_PopupMenu;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* Sair1;

    void FormCreate() override;
    bool LocalizaFiltro();
    QMenu* PopupMenu() const override { return Main_PopupMenu; }
};

// The report filter dialog: its own tool bar with OK and Cancel, both of which only
// close it (accepted and rejected); what OK does is the window's. Enter moves to the
// next control, but a memo and a grid keep it.
class TFilter : public QDialog {
    Q_OBJECT
public:
    explicit TFilter(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QToolBar* ToolBar1;
    kt::SpeedButton* B_OK;
    kt::SpeedButton* B_Cancela;
    QWidget* Client;
};
