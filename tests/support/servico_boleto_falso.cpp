/*
 * Plays an HTTP service for client tests and makes the certificate it needs for TLS. A connection
 * goes from aceita to le, which gathers bytes until one request is complete, records it and passes
 * it to responde, which picks the scripted answer and closes the connection. An entry in buffers_
 * means that the socket still owes its request; the handlers and para() rely on that. Certificate
 * and listening come in that order, usaTLS before inicia, and everything after inicia needs a
 * running event loop on this thread.
 */
#include "support/servico_boleto_falso.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace kt::teste {

namespace {
// le splits the request line at spaces, so neither part of a received request contains one and
// "GET /a" can be built from a single pair.
QByteArray ChaveRota(const QByteArray& metodo, const QByteArray& caminho) { return metodo + ' ' + caminho; }
} // namespace

QByteArray RequisicaoRecebida::cabecalho(const QByteArray& nome) const
{
    // The first matching line wins when a header is repeated. A line without a colon, or with
    // nothing before it, is passed over.
    for (const QByteArray& l : linhasCabecalho) {
        const qsizetype p = l.indexOf(':');
        if (p > 0 && l.left(p).compare(nome, Qt::CaseInsensitive) == 0)
            return l.mid(p + 1);
    }
    return QByteArray();
}

bool RequisicaoRecebida::temCabecalho(const QByteArray& nome) const
{
    // Tells a header sent with an empty value from one not sent, which cabecalho returns alike.
    for (const QByteArray& l : linhasCabecalho) {
        const qsizetype p = l.indexOf(':');
        if (p > 0 && l.left(p).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ServicoBoletoFalso::ServicoBoletoFalso(int maxRequisicoes, int vidaMs) : maxRequisicoes_(maxRequisicoes), vidaMs_(vidaMs) {}

ServicoBoletoFalso::~ServicoBoletoFalso()
{
    // Runs while the members still exist, because aborting a socket can emit disconnected, whose
    // handler uses buffers_.
    para();
    // The server and the sockets still in their handshake go now, and the sockets already
    // handed to deleteLater with them: no event loop runs after a test to delete them.
    servidor_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ServicoBoletoFalso::usaTLS(const QSslCertificate& certificado, const QSslKey& chave)
{
    auto servidor = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificado);
    config.setPrivateKey(chave);
    // The server asks the client for no certificate; the client still checks the server's.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    servidor->setSslConfiguration(config);
    servidor_ = std::move(servidor);
    tls_ = true;
}

bool ServicoBoletoFalso::inicia()
{
    if (!servidor_)
        servidor_ = std::make_unique<QTcpServer>();
    // With TLS this signal comes after the handshake, when the socket is ready to be taken from
    // the queue; a plain server emits it for each connection it queues.
    QObject::connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { aceita(); });
    if (!servidor_->listen(QHostAddress::LocalHost, 0))
        return false;
    // The timer is bound to this object, so it does not fire after a test has destroyed the
    // service.
    QTimer::singleShot(vidaMs_, this, [this] { para(); });
    return true;
}

quint16 ServicoBoletoFalso::porta() const { return servidor_ ? servidor_->serverPort() : 0; }

QString ServicoBoletoFalso::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(porta());
}

void ServicoBoletoFalso::para()
{
    if (servidor_)
        servidor_->close();
    // The keys are copied and the map emptied first: abort() can run the disconnected handler at
    // once, and that handler removes from buffers_.
    const auto sockets = buffers_.keys();
    buffers_.clear();
    for (QTcpSocket* s : sockets) {
        s->abort();
        s->deleteLater();
    }
}

void ServicoBoletoFalso::rota(const QByteArray& metodo, const QByteArray& caminho, RespostaFalsa resposta)
{
    // Scripting the same route again replaces its answer, so a test can change it between
    // requests.
    rotas_.insert(ChaveRota(metodo, caminho), std::move(resposta));
}

void ServicoBoletoFalso::aceita()
{
    while (servidor_->hasPendingConnections()) {
        QTcpSocket* s = servidor_->nextPendingConnection();
        // Complete requests are counted, not connections, so one that closes without sending
        // anything does not use up the limit.
        if (atendidas_ >= maxRequisicoes_) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Has to come before the call to le below, which ignores a socket without an entry.
        buffers_.insert(s, QByteArray());
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { le(s); });
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffers_.remove(s);
            s->deleteLater();
        });
        // Bytes that arrived before readyRead was connected may not be signalled again, so they
        // are read now.
        le(s);
    }
}

void ServicoBoletoFalso::le(QTcpSocket* s)
{
    // One request per connection: once it is complete the entry is gone and later bytes are
    // ignored.
    if (!buffers_.contains(s))
        return;
    QByteArray& b = buffers_[s];
    // A request may come in pieces; each call appends and parses again from the start.
    b += s->readAll();
    const qsizetype fimCabecalho = b.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;
    const QList<QByteArray> linhas = b.left(fimCabecalho).split('\n');
    RequisicaoRecebida r;
    // "POST /a?b=1 HTTP/1.1" gives method "POST", target "/a?b=1", path "/a" and query "b=1".
    // value() yields empty parts for a short line instead of reading out of range.
    const QList<QByteArray> partes = linhas.value(0).trimmed().split(' ');
    r.metodo = partes.value(0);
    r.alvo = partes.value(1);
    const qsizetype q = r.alvo.indexOf('?');
    r.caminho = q < 0 ? r.alvo : r.alvo.left(q);
    r.consulta = q < 0 ? QByteArray() : r.alvo.mid(q + 1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        QByteArray l = linhas[i];
        if (l.endsWith('\r'))
            l.chop(1);
        r.linhasCabecalho.append(l);
    }
    // An absent or unreadable length converts to 0, which means an empty body.
    const qsizetype tamanho = r.cabecalho("Content-Length").trimmed().toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with 100 bytes of headers and a length of 20, the
    // request is complete at 124 bytes.
    if (b.size() < fimCabecalho + 4 + tamanho)
        return;
    r.corpo = b.mid(fimCabecalho + 4, tamanho);
    // Ends the life of b, a reference into the map, so the body is copied out before this line.
    buffers_.remove(s);
    ++atendidas_;
    recebidas.append(r);
    responde(s, r);
}

void ServicoBoletoFalso::responde(QTcpSocket* s, const RequisicaoRecebida& r)
{
    // Looks for the whole target, then the path alone, then falls back to padrao_.
    const RespostaFalsa resposta = rotas_.value(ChaveRota(r.metodo, r.alvo), rotas_.value(ChaveRota(r.metodo, r.caminho), padrao_));
    QByteArray texto = "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + resposta.motivo + "\r\n";
    bool temTipo = false;
    for (const auto& [nome, valor] : resposta.cabecalhos) {
        texto += nome + ": " + valor + "\r\n";
        temTipo = temTipo || nome.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!temTipo)
        texto += "Content-Type: application/json; charset=utf-8\r\n";
    texto += "Content-Length: " + QByteArray::number(resposta.corpo.size()) + "\r\nConnection: close\r\n\r\n" + resposta.corpo;
    // The client may hang up during the delay and the socket be deleted; the pointer then reads
    // null and nothing is written.
    QPointer<QTcpSocket> socket(s);
    auto escreve = [socket, texto] {
        if (!socket)
            return;
        socket->write(texto);
        // Closes after the bytes already queued have been sent, so the answer is not cut short.
        socket->disconnectFromHost();
    };
    if (resposta.atrasoMs > 0)
        QTimer::singleShot(resposta.atrasoMs, this, escreve);
    else
        escreve();
}

bool GeraCertificadoTeste(QSslCertificate& certificado, QSslKey& chave, QString& motivo)
{
    if (!QSslSocket::supportsSsl()) {
        motivo = QStringLiteral("Qt has no TLS backend here");
        return false;
    }
    QTemporaryDir dir;
    const QString crt = dir.filePath(QStringLiteral("teste.crt"));
    const QString key = dir.filePath(QStringLiteral("teste.key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), crt});
    // False also when openssl could not be started or took over 20 seconds. The reason joins the
    // process error with what openssl printed, since either one may hold the cause.
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        motivo = QStringLiteral("openssl could not make a test certificate: %1 %2")
                     .arg(openssl.errorString(), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    QFile fc(crt), fk(key);
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly)) {
        motivo = QStringLiteral("the test certificate was not written");
        return false;
    }
    certificado = QSslCertificate(fc.readAll(), QSsl::Pem);
    // The algorithm has to match the "ec" requested above, or the key comes out null.
    chave = QSslKey(fk.readAll(), QSsl::Ec, QSsl::Pem);
    if (certificado.isNull() || chave.isNull()) {
        motivo = QStringLiteral("the test certificate could not be read");
        return false;
    }
    return true;
}

} // namespace kt::teste
