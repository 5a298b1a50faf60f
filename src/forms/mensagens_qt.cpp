#include "forms/mensagens_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kt {

int MensagensQt::mostra(const Caixa& caixa)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caixa.titulo);
    box.setText(caixa.texto);
    switch (caixa.icone) {
    case Icone::Aviso: box.setIcon(QMessageBox::Warning); break;
    case Icone::Erro: box.setIcon(QMessageBox::Critical); break;
    case Icone::Pergunta: box.setIcon(QMessageBox::Question); break;
    case Icone::Informacao: box.setIcon(QMessageBox::Information); break;
    case Icone::Nenhum: break;
    }
    switch (caixa.botoes) {
    case Botoes::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Botoes::OkCancelar:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Botoes::SimNao:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Botoes::SimNaoCancelar:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("&Sim"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("&Não"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Cancelar"));
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

} // namespace kt
