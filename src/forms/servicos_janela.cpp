#include "forms/servicos_janela.h"

#include "core/erros.h"
#include "core/servico_instalavel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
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

int ExibicaoModal::exibe(QDialog& janela) { return janela.exec(); }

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
