/*
 * Replaces modal shows, file dialogs and external programs with objects that record each request
 * and replay what the test queued. An accessor installs its object on first use and returns that
 * same one afterwards, so queues and records last from test to test until limpa() is called.
 */
#include "support/janelas_roteiro.h"

#include <QApplication>
#include <QtTest/QTest>

namespace kt::teste {

int ModalRoteiro::exibe(QDialog& janela)
{
    exibidas << QString::fromLatin1(janela.metaObject()->className());
    // Rejection is the result a window reports when no script runs or the script sets no other.
    janela.setResult(QDialog::Rejected);
    janela.show();
    QCoreApplication::processEvents();
    if (!roteiros.empty()) {
        // The script leaves the queue before it runs, so a modal show started inside it takes the
        // next script, not itself again.
        auto roteiro = std::move(roteiros.front());
        roteiros.pop_front();
        roteiro(janela);
    }
    if (janela.isVisible())
        janela.hide();
    return janela.result();
}

namespace {

// Installs the scripted service once for the whole program.
template <class Roteiro, class Servico>
Roteiro& instalado()
{
    static Roteiro* r = [] {
        auto s = std::make_unique<Roteiro>();
        Roteiro* p = s.get();
        // The plain pointer is taken beforehand because the move empties s.
        Servico::instala(std::move(s));
        return p;
    }();
    return *r;
}

} // namespace

ModalRoteiro& RoteiroModal() { return instalado<ModalRoteiro, ExibicaoModal>(); }

QString DialogoRoteiro::salvar(const DialogoSalvar& d)
{
    pedidos.push_back(d);
    return proximaResposta();
}

QString DialogoRoteiro::abrir(const DialogoAbrir& d)
{
    aberturas.push_back(d);
    return proximaResposta();
}

QString DialogoRoteiro::proximaResposta()
{
    if (respostas.empty())
        return QString();
    QString r = respostas.front();
    respostas.pop_front();
    return r;
}

DialogoRoteiro& RoteiroDialogo() { return instalado<DialogoRoteiro, DialogoArquivo>(); }

ProgramaRoteiro& RoteiroPrograma() { return instalado<ProgramaRoteiro, ProgramaExterno>(); }

void MostraAtiva(QWidget& janela)
{
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    (void)QTest::qWaitForWindowActive(&janela, 2000);
    QCoreApplication::processEvents();
}

} // namespace kt::teste
