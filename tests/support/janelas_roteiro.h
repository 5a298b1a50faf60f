#pragma once
// Scripted window services: modal shows run a script instead of an event loop, save
// dialogs answer from a queue, files opened outside the module are recorded (the text
// editor's in support/editor_roteiro.h).

#include "forms/servicos_janela.h"
#include "support/editor_roteiro.h"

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
    QString abrir(const DialogoAbrir& d) override;

    std::deque<QString> respostas;   // both dialogs answer from it; empty text: cancelled
    std::vector<DialogoSalvar> pedidos;
    std::vector<DialogoAbrir> aberturas;
    void limpa()
    {
        respostas.clear();
        pedidos.clear();
        aberturas.clear();
    }

private:
    QString proximaResposta();
};
DialogoRoteiro& RoteiroDialogo();

// Files opened with the desktop's program, recorded instead of opened.
class ProgramaRoteiro : public ProgramaExterno {
public:
    void abre(const QString& caminho) override { abertos << caminho; }

    QStringList abertos;
    void limpa() { abertos.clear(); }
};
ProgramaRoteiro& RoteiroPrograma();

// Shows a window and makes it the active one, so that its shortcuts work.
void MostraAtiva(QWidget& janela);

} // namespace kt::teste
