/*
 * Runs the windows' modal display, the file dialogs and the opening of files in the system's
 * programs, each behind a service object reached through atual(). ExibeModalmente passes a dialog
 * to ExibicaoModal, which saves and restores its attributes around MostraEAguarda, the nested
 * event loop that lasts until the window is hidden or destroyed. The file services build a
 * DialogoArquivoQt, which tests that a chosen file can be read before it closes, and return an
 * empty name when the user cancels.
 */
#include "forms/servicos_janela.h"
#include "forms/locale_janelas.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/erros_sistema.h"
#include "core/mensagens.h"
#include "core/servico_instalavel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {

namespace {

// "Excel|*.xls|Todos|*.*" as Qt writes it: "Excel (*.xls);;Todos (*.*)".
QString filtroQt(const QString& filtro)
{
    // Takes descriptions and patterns in pairs and ignores a last part without its pair. Several
    // patterns are separated by semicolons on the way in and by spaces for Qt:
    // "Excel|*.xls;*.xlsx" becomes "Excel (*.xls *.xlsx)".
    const QStringList partes = filtro.split(u'|');
    QStringList r;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2)
        r << QStringLiteral("%1 (%2)").arg(partes[i], QString(partes[i + 1]).replace(u';', u' '));
    return r.join(QStringLiteral(";;"));
}

// Qt's file list writes sizes and dates in the system's locale, which a host often leaves
// at C: the module's own locale writes them instead.
class ListaDeArquivosNoLocal : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int papel) const override
    {
        auto* arquivos = qobject_cast<QFileSystemModel*>(sourceModel());
        if (papel != Qt::DisplayRole || !arquivos || !indice.isValid())
            return QIdentityProxyModel::data(indice, papel);
        // The file system model only knows its own indexes, so the proxy's index is mapped back
        // before asking about the file.
        const QModelIndex origem = mapToSource(indice);
        if (indice.column() == 1 && !arquivos->isDir(origem))
            return kt::LocaleDoModulo().formattedDataSize(arquivos->size(origem));
        if (indice.column() == 2 && arquivos->isDir(origem))
            return QStringLiteral("Pasta");   // Qt's translations leave it in English
        if (indice.column() == 3)
            return kt::LocaleDoModulo().toString(arquivos->lastModified(origem), QLocale::ShortFormat);
        return QIdentityProxyModel::data(indice, papel);
    }
};

} // namespace

DialogoArquivoQt::DialogoArquivoQt(QWidget* pai, const QString& titulo, const QString& diretorio, const QString& filtro)
    : QFileDialog(pai, titulo, diretorio, filtroQt(filtro))
{
    kt::MarcaJanelaDoModulo(this);
    setProxyModel(new ListaDeArquivosNoLocal(this));
    // Size, type and date whole, however long the locale writes them.
    if (auto* detalhes = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        detalhes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int coluna = 1; coluna <= 3; ++coluna)
            detalhes->header()->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
        resize(std::max(width(), 800), height());
    }
}

// When opening existing files, tries each selected one and stops at the first that cannot be read.
// Returning without calling the base class keeps the dialog open after the message, so the user
// can pick another file.
void DialogoArquivoQt::accept()
{
    if (acceptMode() == AcceptOpen && (fileMode() == ExistingFile || fileMode() == ExistingFiles))
        for (const QString& arquivo : selectedFiles())
            if (const QString motivo = MotivoArquivoIlegivel(arquivo); !motivo.isEmpty()) {
                Aviso(motivo);
                return;
            }
    QFileDialog::accept();
}

QString MotivoArquivoIlegivel(const QString& caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    // Really opening the file takes in whatever may refuse it, not just its permission bits.
    // O_NONBLOCK keeps the window from hanging on a named pipe that has no writer.
    const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return QString();
    }
    // Copied at once, because later calls may change errno.
    const int erro = errno;
    // A name that is not there is the dialog's own "not found".
    if (erro == ENOENT || erro == ENOTDIR)
        return QString();
    return QStringLiteral("Não é possível ler o arquivo \"%1\": %2.").arg(caminho, TextoDoErroDoSistema(erro));
}

// Shows the window and runs a local event loop until it is hidden or destroyed. The filter only
// watches events and returns false, so the window still handles them itself. QPointer tells
// whether the window survived, since its handlers may delete it during show() or the loop.
void MostraEAguarda(QWidget& janela)
{
    QPointer<QWidget> guarda(&janela);
    QEventLoop laco;
    struct Vigia : QObject {
        QEventLoop* laco = nullptr;
        QWidget* janela = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // A window that hides for a while sets this property, and the wait then goes on until
            // a hide without it.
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
    // A window closed by its own show handlers has already sent its quit, which a loop not yet
    // running would lose. The loop therefore starts only if the window is still there and visible.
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
    // Deletion on close is held back so that the result can still be read after the window closes;
    // the delete further down then does it for dialogs that had asked for it.
    janela.setAttribute(Qt::WA_DeleteOnClose, false);
    const bool eraModal = janela.testAttribute(Qt::WA_ShowModal);
    janela.setAttribute(Qt::WA_ShowModal, true);
    // Clears the result of an earlier showing. 0 is QDialog::Rejected, so a window that is closed
    // without setting a result counts as refused.
    janela.setResult(0);
    MostraEAguarda(janela);
    // The window was destroyed while it was shown: there is no result to read and no attribute to
    // restore.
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
    DialogoArquivoQt dlg(QApplication::activeWindow(), d.titulo, d.diretorio, d.filtro);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own overwrite question is turned off, so callers must ask it themselves, as
    // EscolheArquivoExcel does; otherwise the user would be asked twice.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setDefaultSuffix(d.extensaoPadrao);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString DialogoArquivo::abrir(const DialogoAbrir& d)
{
    DialogoArquivoQt dlg(QApplication::activeWindow(), d.titulo, d.diretorio, d.filtro);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // Together with AcceptOpen, this mode is what makes DialogoArquivoQt::accept test that the
    // file can be read.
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
    // fromLocalFile turns the path into a file URL, so spaces and characters such as # stay part
    // of the name. A refusal by the desktop is raised as an error for the caller to show.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)))
        throw Erro(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(caminho));
}

ProgramaExterno& ProgramaExterno::atual() { return ServicoInstalavel<ProgramaExterno>::atual(); }

std::unique_ptr<ProgramaExterno> ProgramaExterno::instala(std::unique_ptr<ProgramaExterno> s)
{
    return ServicoInstalavel<ProgramaExterno>::instala(std::move(s));
}

} // namespace kt
