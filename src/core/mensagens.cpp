/*
 * Routes message boxes to one process-wide service and prepares the texts they show. ExibeMensagem
 * records the message with the running job, builds the box from its type and normalises the
 * answer, while Pergunta, Aviso and Informacao go straight to the service. A service must be
 * installed before any of them is called, or atual() throws.
 */
#include "core/mensagens.h"

#include "core/erros.h"
#include "core/log.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    // After the swap the parameter holds the former service, so its ownership passes to the
    // caller, who can install it again; a null argument leaves none installed.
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

QString TextoLegivel(const QString& texto, int caracteres, int linhas, bool* foiCortado)
{
    QString t = texto;
    // CR LF goes first; otherwise the next replacement would turn each pair into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    bool cortado = false;
    // The limit counts UTF-16 units without the closing dots, so a cut text can be three longer
    // than caracteres.
    if (t.size() > caracteres) {
        t.truncate(caracteres);
        cortado = true;
    }
    int quebras = 0;
    // Cuts at the break that ends the last allowed line: with linhas = 2, "a\nb\nc" becomes
    // "a\nb...". A final break counts too, and linhas = 0 never matches, so it sets no line limit.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i) == u'\n' && ++quebras == linhas) {
            t.truncate(i);
            cortado = true;
            break;
        }
    // A surrogate pair cut in half would show as a box.
    if (cortado && !t.isEmpty() && t.back().isHighSurrogate())
        t.chop(1);
    if (foiCortado)
        *foiCortado = cortado;
    return cortado ? t + QStringLiteral("...") : t;
}

QString MensagemDaResposta(const QString& resposta)
{
    const QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8());
    // Text that is not JSON, or is JSON with an array at the top, goes back unchanged.
    if (!doc.isObject())
        return resposta;
    const auto mensagem = [](const QJsonObject& o) -> QString {
        // The first name holding a non-blank string wins; values of another type are passed over.
        for (const char* nome : {"_mensagem", "mensagem", "message"}) {
            const QJsonValue v = o.value(QLatin1String(nome));
            if (v.isString() && !v.toString().trimmed().isEmpty())
                return v.toString();
        }
        return QString();
    };
    QString m = mensagem(doc.object());
    // The nested object is consulted only when the outer one gave no message.
    if (m.isEmpty() && doc.object().value(QLatin1String("_dados")).isObject())
        m = mensagem(doc.object().value(QLatin1String("_dados")).toObject());
    return m.isEmpty() ? resposta : m;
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
    // Recorded before the box opens, so a warning or error is logged even if no service is
    // installed and atual() throws.
    kt::LoggedJob::shown(Msg, tipoMensagem == erro || tipoMensagem == alerta ? kt::Mostrada::Problema
                              : tipoMensagem == confirmacao                  ? kt::Mostrada::Pergunta
                                                                             : kt::Mostrada::Informacao);
    const int r = kt::Mensagens::atual().mostra(kt::CaixaDoTipo(Msg, tipoMensagem));
    // Any answer but mrYes counts as mrNo; the other types give mrOk whatever the box returned.
    if (tipoMensagem == confirmacao)
        return r == kt::mrYes ? kt::mrYes : kt::mrNo;
    return kt::mrOk;
}
