#pragma once
// TCF_Preview7 ("Visualização"): the module's report preview. Execute shows a report
// (kt::Relatorio) modally, maximised, at page width; the tool bar prints it (the print
// dialog), saves it as a PDF file, pages through it and zooms. The page-number field
// takes the keyboard paging: Page Up/Down scroll ten steps (into the neighbouring page
// at its edge), Ctrl+Home/End go to the first and last page, Home/End to the top and
// bottom of the page, the arrows scroll one step, Enter or leaving goes to the page typed.

#include "forms/lado_janelas.h"

#include "forms/relatorio.h"
#include "forms/speed_button.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QScrollBar;
class QToolBar;
class TNumEdit;

class TCF_Preview7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Preview7(QWidget* parent = nullptr);
    ~TCF_Preview7() override;

    QFrame* Panel_ToolBar;
    QToolBar* ToolBar1;
    kt::SpeedButton* B_Sair;
    kt::SpeedButton* B_Imprime;
    kt::SpeedButton* B_SalvaPDF;
    kt::SpeedButton* B_Primeira;
    kt::SpeedButton* B_Anterior;
    kt::SpeedButton* B_Proxima;
    kt::SpeedButton* B_Ultima;
    TNumEdit* NumEdit1;
    QComboBox* AdrockComboBox1;
    QPrintPreviewWidget* ppViewer1;
    QLabel* L_Status;

    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* IrParaPagina1;
    QAction* Zoom1;
    QAction* Sair1;

    // True once the report has been produced for this showing.
    bool Executed = false;

    // Shows the report modally; returns when the window is closed. The caller owns it.
    void Execute(kt::Relatorio& relatorio);

    int PaginaAtual() const;
    int Paginas() const;
    void VaiParaPagina(int pagina);
    // The zoom list's item: page width, whole page, normal size, or a percentage.
    void AplicaZoom(int item);
    // The print dialog, then the report on the printer chosen.
    void Imprime();
    // Asks for a file name and saves the report there as PDF.
    void SalvaPdf();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void gera();
    // Until the user moves, the view stays at the top of page 1, whatever the zoom and
    // the window's size do to it.
    void voltaAoTopo();
    bool noTopo_ = false;
    void mostraPagina();
    bool teclaDaPagina(const QKeyEvent& k);
    QScrollBar* barra(Qt::Orientation o) const;

    std::unique_ptr<QPrinter> impressora_;
    kt::Relatorio* relatorio_ = nullptr;
};
