#include "forms/mensagens_qt.h"
#include "forms/locale_janelas.h"

#include "core/erros_sistema.h"
#include "core/log.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace kt {

QFont FonteDaBarraDeTitulo(const QFont& fonte)
{
    QFont f = fonte;
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.3);
    else
        f.setPixelSize(qRound(f.pixelSize() * 1.3));
    return f;
}

int MensagensQt::mostra(const Caixa& caixa)
{
    QWidget* pai = QApplication::activeModalWidget();
    QMessageBox box(pai ? pai : QApplication::activeWindow());
    MarcaJanelaDoModulo(&box);
    box.setWindowTitle(caixa.titulo);
    // Texts from outside are never markup, and a huge one neither freezes the box nor
    // hides its buttons: the box shows the start, the log the start of the rest.
    box.setTextFormat(Qt::PlainText);
    bool cortado = false;
    const QString texto = TextoLegivel(TraduzErrosNoTexto(caixa.texto), 1500, 30, &cortado);
    if (cortado)
        Log::warning(QStringLiteral("mensagem cortada na tela (%1): %2").arg(caixa.titulo, caixa.texto));
    box.setText(texto);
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
    // A short text would make the box narrower than its title, which the title bar then
    // cuts in the middle. The title bar is the window manager's: its font is often bold and
    // larger than the application's, beside an icon and up to three buttons. Added last:
    // setting the icon lays the box out anew, without what was added before.
    if (auto* grade = qobject_cast<QGridLayout*>(box.layout())) {
        const QFontMetrics fm(FonteDaBarraDeTitulo(box.font()));
        const int largura = fm.horizontalAdvance(caixa.titulo) + 6 * fm.height() + 40;
        grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                       grade->columnCount());
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

} // namespace kt
