/*
 * Sends one HTTP request through Qt Network and blocks in a local event loop until the reply
 * finishes, grows past the size limit or runs out of time. The callbacks throw nothing: they set a
 * flag and abort the reply, which makes it finish and ends the loop. The flags are then examined
 * before the reply's own error, because an abort leaves an error of its own. What remains is
 * either a network failure, raised as an exception, or an answer copied out before the reply is
 * destroyed.
 */
#include "boleto_service/transporte_http.h"

#include "boleto_service/erros_plug_boleto.h"
#include "core/servico_instalavel.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

QByteArray RespostaHTTP::cabecalho(const QByteArray& nome) const
{
    // When a name is repeated, the first header in the list wins.
    for (const auto& [n, v] : cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    return QByteArray();
}

RespostaHTTP TransporteHTTP::envia(const RequisicaoHTTP& requisicao)
{
    // Strict parsing refuses a malformed address, where the tolerant mode would try to repair it.
    const QUrl url(requisicao.endereco, QUrl::StrictMode);
    // Error messages carry just the host, plus the port if the address names one; port() gives -1
    // when it does not. An address that cannot be parsed is shown whole.
    const QString destino = url.isValid() ? url.host() + (url.port() > 0 ? u':' + QString::number(url.port()) : QString())
                                          : requisicao.endereco;
    if (!url.isValid() || url.host().isEmpty())
        throw ErroConexaoPlugBoleto(destino, QStringLiteral("endereço inválido"));

    QNetworkAccessManager rede;
    rede.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    pedido.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    pedido.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    for (const auto& [nome, valor] : requisicao.cabecalhos)
        pedido.setRawHeader(nome, valor);

    // A GET leaves corpo unused; a method other than GET and POST is sent under its own name
    // together with the body.
    QNetworkReply* resposta = requisicao.metodo == "GET"    ? rede.get(pedido)
                              : requisicao.metodo == "POST" ? rede.post(pedido, requisicao.corpo)
                                                            : rede.sendCustomRequest(pedido, requisicao.metodo, requisicao.corpo);
    // Declared after the manager, so it is destroyed first. The manager is the reply's parent and
    // would otherwise delete it before this pointer does.
    std::unique_ptr<QNetworkReply> dono(resposta);

    bool esgotado = false, grande = false;
    QEventLoop espera;
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    // An answer over the limit is cut as soon as its size is known, before it fills memory.
    const auto passou = [&](qint64 tamanho) {
        // A body of exactly the limit passes. The flag keeps later progress signals from aborting
        // a second time.
        if (!grande && tamanho > requisicao.tamanhoMaximo) {
            grande = true;
            resposta->abort();
        }
    };
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, resposta, [&] {
        if (const QVariant t = resposta->header(QNetworkRequest::ContentLengthHeader); t.isValid())
            passou(t.toLongLong());
    });
    QObject::connect(resposta, &QNetworkReply::downloadProgress, resposta, [&](qint64 recebidos, qint64) { passou(recebidos); });
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, resposta, [&] {
        esgotado = true;
        resposta->abort();
    });
    // A reply that has already finished would not end a loop entered afterwards, so waiting is
    // skipped.
    if (!resposta->isFinished()) {
        limite.start(requisicao.tempoLimiteMs);
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    }
    limite.stop();

    if (grande)
        throw ErroTamanhoRespostaPlugBoleto(destino, requisicao.tamanhoMaximo);
    if (esgotado)
        throw ErroConexaoPlugBoleto(destino, QStringLiteral("o serviço não respondeu em %1 s").arg(QString::number(requisicao.tempoLimiteMs / 1000.0)), true);
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status line followed by a lost connection is no answer: its body is incomplete. The
    // network and proxy kinds of error say so; the others restate the HTTP status, whose
    // answer is kept.
    const QNetworkReply::NetworkError falha = resposta->error();
    // Qt numbers network and proxy errors below ContentAccessDenied. A refused connection falls
    // below it and is raised; a 404 is ContentNotFoundError, above it, and is returned as an
    // answer.
    const bool falhaDeRede = falha != QNetworkReply::NoError && falha < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || falhaDeRede)
        throw ErroConexaoPlugBoleto(destino, resposta->errorString());

    RespostaHTTP r;
    r.status = status.toInt();
    r.motivo = resposta->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& par : resposta->rawHeaderPairs())
        r.cabecalhos.append(par);
    r.corpo = resposta->readAll();
    // Checks the bytes actually read, whatever sizes the signals reported.
    if (r.corpo.size() > requisicao.tamanhoMaximo)
        throw ErroTamanhoRespostaPlugBoleto(destino, requisicao.tamanhoMaximo);
    return r;
}

TransporteHTTP& TransporteHTTP::atual() { return kt::ServicoInstalavel<TransporteHTTP>::atual(); }

std::unique_ptr<TransporteHTTP> TransporteHTTP::instala(std::unique_ptr<TransporteHTTP> transporte)
{
    return kt::ServicoInstalavel<TransporteHTTP>::instala(std::move(transporte));
}
