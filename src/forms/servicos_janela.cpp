#include "forms/servicos_janela.h"

#include "core/erros.h"
#include "core/servico_instalavel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

namespace kt {

namespace {

// "Excel|*.xls|Todos|*.*" as Qt writes it: "Excel (*.xls);;Todos (*.*)".
QString filtroQt(const QString& filtro)
{
    const QStringList partes = filtro.split(u'|');
    QStringList r;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2)
        r << QStringLiteral("%1 (%2)").arg(partes[i], QString(partes[i + 1]).replace(u';', u' '));
    return r.join(QStringLiteral(";;"));
}

} // namespace

void MostraEAguarda(QWidget& janela)
{
    QPointer<QWidget> guarda(&janela);
    QEventLoop laco;
    struct Vigia : QObject {
        QEventLoop* laco = nullptr;
        QWidget* janela = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide && !janela->property(kOcultaSemTerminar).toBool())
                laco->quit();
            return false;
        }
    } vigia;
    vigia.laco = &laco;
    vigia.janela = &janela;
    janela.installEventFilter(&vigia);
    QObject::connect(&janela, &QObject::destroyed, &laco, &QEventLoop::quit);
    janela.show();
    if (guarda && janela.isVisible())
        laco.exec(QEventLoop::DialogExec);
    if (guarda)
        janela.removeEventFilter(&vigia);
}

// Not QDialog::exec(): it would wait forever for a window closed while it was being shown
// (the windows' show handlers run pending events, timers included).
int ExibicaoModal::exibe(QDialog& janela)
{
    QPointer<QDialog> guarda(&janela);
    const bool apagaAoFechar = janela.testAttribute(Qt::WA_DeleteOnClose);
    janela.setAttribute(Qt::WA_DeleteOnClose, false);
    const bool eraModal = janela.testAttribute(Qt::WA_ShowModal);
    janela.setAttribute(Qt::WA_ShowModal, true);
    janela.setResult(0);
    MostraEAguarda(janela);
    if (!guarda)
        return QDialog::Rejected;
    janela.setAttribute(Qt::WA_ShowModal, eraModal);
    const int resultado = janela.result();
    if (apagaAoFechar)
        delete guarda.data();
    return resultado;
}

ExibicaoModal& ExibicaoModal::atual() { return ServicoInstalavel<ExibicaoModal>::atual(); }

std::unique_ptr<ExibicaoModal> ExibicaoModal::instala(std::unique_ptr<ExibicaoModal> s)
{
    return ServicoInstalavel<ExibicaoModal>::instala(std::move(s));
}

int ExibeModalmente(QDialog& janela) { return ExibicaoModal::atual().exibe(janela); }

QString DialogoArquivo::salvar(const DialogoSalvar& d)
{
    QFileDialog dlg(QApplication::activeWindow(), d.titulo, d.diretorio, filtroQt(d.filtro));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setDefaultSuffix(d.extensaoPadrao);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString DialogoArquivo::abrir(const DialogoAbrir& d)
{
    QFileDialog dlg(QApplication::activeWindow(), d.titulo, d.diretorio, filtroQt(d.filtro));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

DialogoArquivo& DialogoArquivo::atual() { return ServicoInstalavel<DialogoArquivo>::atual(); }

std::unique_ptr<DialogoArquivo> DialogoArquivo::instala(std::unique_ptr<DialogoArquivo> s)
{
    return ServicoInstalavel<DialogoArquivo>::instala(std::move(s));
}

void ProgramaExterno::abre(const QString& caminho)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)))
        throw Erro(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(caminho));
}

ProgramaExterno& ProgramaExterno::atual() { return ServicoInstalavel<ProgramaExterno>::atual(); }

std::unique_ptr<ProgramaExterno> ProgramaExterno::instala(std::unique_ptr<ProgramaExterno> s)
{
    return ServicoInstalavel<ProgramaExterno>::instala(std::move(s));
}

} // namespace kt
