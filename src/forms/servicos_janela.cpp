#include "forms/servicos_janela.h"

#include "core/configuracao.h"
#include "core/erros.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QUrl>

namespace kt {

namespace {

template <class S>
std::unique_ptr<S>& servico()
{
    static std::unique_ptr<S> s = std::make_unique<S>();
    return s;
}

template <class S>
std::unique_ptr<S> troca(std::unique_ptr<S> novo)
{
    std::swap(servico<S>(), novo);
    if (!servico<S>())
        servico<S>() = std::make_unique<S>();
    return novo;
}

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

int ExibicaoModal::exibe(QDialog& janela) { return janela.exec(); }

ExibicaoModal& ExibicaoModal::atual() { return *servico<ExibicaoModal>(); }

std::unique_ptr<ExibicaoModal> ExibicaoModal::instala(std::unique_ptr<ExibicaoModal> s) { return troca(std::move(s)); }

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

DialogoArquivo& DialogoArquivo::atual() { return *servico<DialogoArquivo>(); }

std::unique_ptr<DialogoArquivo> DialogoArquivo::instala(std::unique_ptr<DialogoArquivo> s) { return troca(std::move(s)); }

namespace {

void naoAbriu(const QString& caminho)
{
    throw Erro(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(caminho));
}

} // namespace

void ProgramaExterno::editor(const QString& caminho)
{
    const QString comando = Configuracao::valor(chave::Editor).trimmed();
    if (comando.isEmpty()) {
        abre(caminho);
        return;
    }
    // The file is one argument of the program, never part of a command line.
    if (!QProcess::startDetached(comando, {caminho}))
        naoAbriu(caminho);
}

void ProgramaExterno::abre(const QString& caminho)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)))
        naoAbriu(caminho);
}

ProgramaExterno& ProgramaExterno::atual() { return *servico<ProgramaExterno>(); }

std::unique_ptr<ProgramaExterno> ProgramaExterno::instala(std::unique_ptr<ProgramaExterno> s) { return troca(std::move(s)); }

} // namespace kt
