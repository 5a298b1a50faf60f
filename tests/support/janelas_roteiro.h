#pragma once
// Scripted window services: modal shows run a script instead of an event loop, save
// dialogs answer from a queue.

#include "forms/servicos_janela.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace kt::teste {

// Each modal show records the window's class, shows it (modelessly), runs the next
// script with it and returns the window's result. A script plays the user: it types,
// clicks and closes. A window the script leaves open is hidden without its close
// handler, as if the show had ended; without a script the window is only recorded.
class ModalRoteiro : public ExibicaoModal {
public:
    int exibe(QDialog& janela) override;

    std::deque<std::function<void(QDialog&)>> roteiros;
    QStringList exibidas;
    void limpa()
    {
        roteiros.clear();
        exibidas.clear();
    }
};
ModalRoteiro& RoteiroModal();

class DialogoRoteiro : public DialogoArquivo {
public:
    QString salvar(const DialogoSalvar& d) override;

    std::deque<QString> respostas;   // empty text: cancelled
    std::vector<DialogoSalvar> pedidos;
};
DialogoRoteiro& RoteiroDialogo();

// Files opened outside the module, recorded instead of opened.
class ProgramaRoteiro : public ProgramaExterno {
public:
    void editor(const QString& caminho) override { noEditor << caminho; }
    void abre(const QString& caminho) override { abertos << caminho; }

    QStringList noEditor;
    QStringList abertos;
    void limpa()
    {
        noEditor.clear();
        abertos.clear();
    }
};
ProgramaRoteiro& RoteiroPrograma();

// Shows a window and makes it the active one, so that its shortcuts work.
void MostraAtiva(QWidget& janela);

} // namespace kt::teste
