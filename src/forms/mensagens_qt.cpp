#include "forms/mensagens_qt.h"

#include "core/erros_sistema.h"
#include "core/log.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace kt {

int MensagensQt::mostra(const Caixa& caixa)
{
    QWidget* pai = QApplication::activeModalWidget();
    QMessageBox box(pai ? pai : QApplication::activeWindow());
    box.setWindowTitle(caixa.titulo);
    // Texts from outside are never markup, and a huge one neither freezes the box nor
    // hides its buttons: the box shows the start, the log keeps it whole.
    box.setTextFormat(Qt::PlainText);
    bool cortado = false;
    const QString texto = TextoLegivel(TraduzErrosNoTexto(caixa.texto), 1500, 30, &cortado);
    if (cortado)
        Log::warning(QStringLiteral("mensagem cortada na tela (%1): %2").arg(caixa.titulo, caixa.texto));
    box.setText(texto);
    // A short text would make the box narrower than its title, which the title bar then
    // cuts in the middle.
    if (auto* grade = qobject_cast<QGridLayout*>(box.layout())) {
        QFont negrito = box.font();
        negrito.setBold(true);
        const int largura = QFontMetrics(negrito).horizontalAdvance(caixa.titulo) + 140;
        grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                       grade->columnCount());
    }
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
