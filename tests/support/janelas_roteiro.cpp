#include "support/janelas_roteiro.h"

#include <QApplication>
#include <QtTest/QTest>

namespace kt::teste {

int ModalRoteiro::exibe(QDialog& janela)
{
    exibidas << QString::fromLatin1(janela.metaObject()->className());
    janela.setResult(QDialog::Rejected);
    janela.show();
    QCoreApplication::processEvents();
    if (!roteiros.empty()) {
        auto roteiro = std::move(roteiros.front());
        roteiros.pop_front();
        roteiro(janela);
    }
    if (janela.isVisible())
        janela.hide();
    return janela.result();
}

ModalRoteiro& RoteiroModal()
{
    static ModalRoteiro* r = [] {
        auto s = std::make_unique<ModalRoteiro>();
        ModalRoteiro* p = s.get();
        ExibicaoModal::instala(std::move(s));
        return p;
    }();
    return *r;
}

QString DialogoRoteiro::salvar(const DialogoSalvar& d)
{
    pedidos.push_back(d);
    if (respostas.empty())
        return QString();
    QString r = respostas.front();
    respostas.pop_front();
    return r;
}

DialogoRoteiro& RoteiroDialogo()
{
    static DialogoRoteiro* r = [] {
        auto s = std::make_unique<DialogoRoteiro>();
        DialogoRoteiro* p = s.get();
        DialogoArquivo::instala(std::move(s));
        return p;
    }();
    return *r;
}

void MostraAtiva(QWidget& janela)
{
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    (void)QTest::qWaitForWindowActive(&janela, 2000);
    QCoreApplication::processEvents();
}

} // namespace kt::teste
