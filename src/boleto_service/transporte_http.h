#pragma once
// The HTTP transport of the boleto service: one request, one answer, blocking. The default
// speaks through Qt Network; tests reach it through a fake service on loopback, and may
// install another transport (TransporteHTTP::instala).
//
// Each request gets a network manager of its own, so nothing (cookies, connections,
// credentials, cache) carries over from one request to the next. Redirects are never
// followed, credentials are never offered (no Authorization header), HTTP/2 is off (the
// service's header lines are HTTP/1.1 lines), and certificates are checked.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

using CabecalhosHTTP = QList<QPair<QByteArray, QByteArray>>;

struct RequisicaoHTTP {
    QByteArray metodo;            // "GET" or "POST"
    QString endereco;             // full address, already percent-encoded
    CabecalhosHTTP cabecalhos;    // sent as given, in this order
    QByteArray corpo;             // POST only
    int tempoLimiteMs = 60000;    // the whole exchange, connection included
    qint64 tamanhoMaximo = 20 * 1024 * 1024;   // bytes of the answer's body; beyond them the request is cut
};

struct RespostaHTTP {
    int status = 0;
    QByteArray motivo;            // reason phrase
    CabecalhosHTTP cabecalhos;
    QByteArray corpo;

    // Value of a header by name, without regard to case; empty when absent.
    QByteArray cabecalho(const QByteArray& nome) const;
};

class TransporteHTTP {
public:
    virtual ~TransporteHTTP() = default;
    // Any complete HTTP answer comes back, whatever its status. A request that gets no whole
    // answer (no connection, a failed TLS handshake, the connection lost after the status
    // line, the time limit) raises ErroConexaoPlugBoleto; a body over the size limit raises
    // ErroTamanhoRespostaPlugBoleto as soon as it is known (Content-Length or bytes read).
    // The local event loop that waits takes no user input, so no click re-enters a flow.
    virtual RespostaHTTP envia(const RequisicaoHTTP& requisicao);

    static TransporteHTTP& atual();
    // Installs a transport; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<TransporteHTTP> instala(std::unique_ptr<TransporteHTTP> transporte);
};
