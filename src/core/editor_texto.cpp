#include "core/editor_texto.h"

#include "core/configuracao.h"

#include <QProcess>

namespace kt {

namespace {
std::unique_ptr<EditorTexto>& servicoAtual()
{
    static std::unique_ptr<EditorTexto> s = std::make_unique<EditorTexto>();
    return s;
}
} // namespace

QStringList ComandoEditor(const QString& arquivo)
{
    QStringList comando = QProcess::splitCommand(Configuracao::valor(chave::ComandoEditor));
    if (comando.isEmpty())
        comando << QStringLiteral("xdg-open");
    comando << arquivo;
    return comando;
}

bool EditorTexto::abre(const QString& arquivo)
{
    QStringList argumentos = ComandoEditor(arquivo);
    const QString programa = argumentos.takeFirst();
    return QProcess::startDetached(programa, argumentos);
}

EditorTexto& EditorTexto::atual() { return *servicoAtual(); }

std::unique_ptr<EditorTexto> EditorTexto::instala(std::unique_ptr<EditorTexto> servico)
{
    std::swap(servicoAtual(), servico);
    if (!servicoAtual())
        servicoAtual() = std::make_unique<EditorTexto>();
    return servico;
}

} // namespace kt
