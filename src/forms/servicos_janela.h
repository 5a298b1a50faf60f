#pragma once
// Seams of the windows, so that tests drive them without a screen: showing a window
// modally, the file dialogs and the desktop's program for a file. The Qt implementations
// are the defaults. The text editor is kt::EditorTexto (core/editor_texto.h).

#include "forms/lado_janelas.h"

#include <QFileDialog>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace kt {

class ExibicaoModal {
public:
    virtual ~ExibicaoModal() = default;
    // Shows the window modally; returns its result when it is closed.
    virtual int exibe(QDialog& janela);

    static ExibicaoModal& atual();
    static std::unique_ptr<ExibicaoModal> instala(std::unique_ptr<ExibicaoModal> servico);
};

int ExibeModalmente(QDialog& janela);
// Shows the window and returns once it is hidden or destroyed, also when that happened while
// it was being shown. A window hidden for a while without ending the wait (a wizard's first
// step under its second) sets the property kOcultaSemTerminar meanwhile.
void MostraEAguarda(QWidget& janela);
inline constexpr char kOcultaSemTerminar[] = "kt_ocultaSemTerminar";

// A save dialog as the module's windows describe it: filter in "Texto|*.ext" form,
// default extension added to a name typed without one.
struct DialogoSalvar {
    QString titulo;
    QString filtro;
    QString extensaoPadrao;
    QString diretorio;
};

// An open dialog: an existing file, starting in the directory.
struct DialogoAbrir {
    QString titulo;
    QString filtro;
    QString diretorio;
};

// The module's open and save dialogs (Qt's own widgets, filter in "Texto|*.ext" form):
// the files' sizes and dates in the module's locale, and a chosen file the user may not
// read refused with that reason instead of passing for one not found.
class DialogoArquivoQt : public QFileDialog {
public:
    DialogoArquivoQt(QWidget* pai, const QString& titulo, const QString& diretorio, const QString& filtro);
    void accept() override;
};

// Why the user cannot read the file ("Não é possível ler o arquivo ...: Permissão negada.");
// empty when it opens, or when there is no such file.
QString MotivoArquivoIlegivel(const QString& caminho);

class DialogoArquivo {
public:
    virtual ~DialogoArquivo() = default;
    // The chosen file, or empty when the user cancels. Replacing an existing file is
    // the caller's question.
    virtual QString salvar(const DialogoSalvar& d);
    // The chosen existing file, or empty when the user cancels.
    virtual QString abrir(const DialogoAbrir& d);

    static DialogoArquivo& atual();
    static std::unique_ptr<DialogoArquivo> instala(std::unique_ptr<DialogoArquivo> servico);
};

// Files opened outside the module with the desktop's program for the file's type.
class ProgramaExterno {
public:
    virtual ~ProgramaExterno() = default;
    // Raises when the desktop has no program for it.
    virtual void abre(const QString& caminho);

    static ProgramaExterno& atual();
    static std::unique_ptr<ProgramaExterno> instala(std::unique_ptr<ProgramaExterno> servico);
};

} // namespace kt
