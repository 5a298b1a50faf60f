#pragma once
// A fake boleto service for the tests: an HTTP/1.1 server on 127.0.0.1 only, on a port
// the system picks, plain or TLS. Each route (method and path, without the query) answers
// from its script: status, headers, body, delay. Every request is recorded with its raw
// header lines and body. A route may also name a whole target (path and query). It
// serves a bounded number of requests and stops by itself
// after a few seconds, so a test that goes wrong never leaves it listening.
//
// It runs on the test's thread: the client's local event loop serves it while it waits.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kt::teste {

struct RespostaFalsa {
    int status = 200;
    QByteArray motivo = "OK";
    QByteArray corpo;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;   // Content-Type: JSON in UTF-8 unless given
    int atrasoMs = 0;                                  // before the answer is written
};

// An answer with the body and status (200 "OK", any other "Erro").
inline RespostaFalsa RespostaJSON(const QByteArray& corpo, int status = 200)
{
    RespostaFalsa r;
    r.status = status;
    r.motivo = status == 200 ? "OK" : "Erro";
    r.corpo = corpo;
    return r;
}

struct RequisicaoRecebida {
    QByteArray metodo;
    QByteArray alvo;                 // path and query, as sent
    QByteArray caminho;
    QByteArray consulta;             // after "?", as sent
    QList<QByteArray> linhasCabecalho;
    QByteArray corpo;

    // The value of a header (text after "name:", blanks kept); empty when absent.
    QByteArray cabecalho(const QByteArray& nome) const;
    bool temCabecalho(const QByteArray& nome) const;
};

class ServicoBoletoFalso : public QObject {
public:
    // Up to maxRequisicoes requests; listens for vidaMs at most.
    explicit ServicoBoletoFalso(int maxRequisicoes = 20, int vidaMs = 8000);
    ~ServicoBoletoFalso() override;

    // TLS with this certificate and key; call before inicia().
    void usaTLS(const QSslCertificate& certificado, const QSslKey& chave);
    // Starts listening; false when it could not.
    bool inicia();

    void rota(const QByteArray& metodo, const QByteArray& caminho, RespostaFalsa resposta);
    // A route of one target (path and query, as sent), answered before its path's route.
    void rotaAlvo(const QByteArray& metodo, const QByteArray& alvo, RespostaFalsa resposta) { rota(metodo, alvo, std::move(resposta)); }
    // Answers every route not scripted (404 unless set).
    void rotaPadrao(RespostaFalsa resposta) { padrao_ = std::move(resposta); }

    quint16 porta() const;
    // "http://127.0.0.1:<port>" (https with TLS).
    QString base() const;
    void para();

    QList<RequisicaoRecebida> recebidas;

private:
    void aceita();
    void le(QTcpSocket* s);
    void responde(QTcpSocket* s, const RequisicaoRecebida& r);

    std::unique_ptr<QTcpServer> servidor_;
    bool tls_ = false;
    int maxRequisicoes_;
    int vidaMs_;
    int atendidas_ = 0;
    QHash<QByteArray, RespostaFalsa> rotas_;
    RespostaFalsa padrao_{404, "Not Found", R"({"_mensagem":"rota sem roteiro"})", {}, 0};
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// A self-signed certificate for 127.0.0.1 and its key, made with openssl in a temporary
// folder; false (and the reason) when openssl is not available.
bool GeraCertificadoTeste(QSslCertificate& certificado, QSslKey& chave, QString& motivo);

} // namespace kt::teste
