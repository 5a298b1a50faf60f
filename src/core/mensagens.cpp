#include "core/mensagens.h"

#include "core/erros.h"
#include "core/log.h"

namespace kt {

namespace {

std::unique_ptr<Mensagens>& servicoAtual()
{
    static std::unique_ptr<Mensagens> s;
    return s;
}

} // namespace

Mensagens& Mensagens::atual()
{
    if (!servicoAtual())
        throw Erro(QStringLiteral("Nenhum serviço de mensagens instalado."));
    return *servicoAtual();
}

std::unique_ptr<Mensagens> Mensagens::instala(std::unique_ptr<Mensagens> servico)
{
    std::swap(servicoAtual(), servico);
    return servico;
}

bool Mensagens::instalado() { return static_cast<bool>(servicoAtual()); }

Caixa CaixaDoTipo(const QString& Msg, TtipoMensagem tipo)
{
    switch (tipo) {
    case alerta:
        return {QStringLiteral(".:: Advertência ::."), Msg, Icone::Aviso, Botoes::Ok};
    case erro:
        return {QStringLiteral(".:: Erro ::."), Msg, Icone::Erro, Botoes::Ok};
    case confirmacao:
        return {QStringLiteral(".:: Confirmação ::."), Msg, Icone::Pergunta, Botoes::SimNao};
    case informacao:
    default:
        return {QStringLiteral(".:: Informação ::."), Msg, Icone::Informacao, Botoes::Ok};
    }
}

int Pergunta(const QString& texto, const QString& titulo)
{
    return Mensagens::atual().mostra({titulo, texto, Icone::Pergunta, Botoes::SimNao});
}

void Aviso(const QString& texto, const QString& titulo)
{
    Mensagens::atual().mostra({titulo, texto, Icone::Aviso, Botoes::Ok});
}

void Informacao(const QString& texto, const QString& titulo)
{
    Mensagens::atual().mostra({titulo, texto, Icone::Informacao, Botoes::Ok});
}

} // namespace kt

int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    kt::LoggedJob::shown(Msg, tipoMensagem == erro || tipoMensagem == alerta);
    const int r = kt::Mensagens::atual().mostra(kt::CaixaDoTipo(Msg, tipoMensagem));
    if (tipoMensagem == confirmacao)
        return r == kt::mrYes ? kt::mrYes : kt::mrNo;
    return kt::mrOk;
}
