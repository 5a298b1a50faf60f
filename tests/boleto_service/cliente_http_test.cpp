// The client against the fake service on loopback: what reaches the service, and how each
// failure comes back (HTTP error, no answer, not JSON).
#include "support/teste_plug_boleto.h"
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/mensagens_plug_boleto.h"
#include "boleto_service/plug_boleto.h"
#include "support/qt_gtest.h"
#include "support/servico_boleto_falso.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

// Serves both sides: the Content-Type expected on each POST of the table, and the one the fake
// gives to truncated, empty or wrongly shaped bodies, which must then fail by their content and
// not by their declared type.
const QByteArray kJSON = "application/json";

// One request of the service's table, as a flow makes it.
struct Pedido {
    const char* nome;
    QByteArray metodo;
    // Path as it stands on the request line, percent-encoding kept: the protocol "P/1" is expected
    // as P%2F1, so its slash does not open another path segment.
    QByteArray caminho;
    // Query without the question mark, empty for the routes that have none. A comma between two
    // ids stays bare, while one inside an id becomes %2C.
    QByteArray consulta;
    std::function<QString()> envia;    // the client's call, returning the answer text
    QByteArray corpo;                  // expected body bytes
};

// One row for each call a flow makes. The POST bodies are built here, but the address and the
// client only when envia runs, so the settings in force at the moment of sending are the ones
// used.
std::vector<Pedido> PedidosDaTabela()
{
    // Ids that would change if written as bare JSON values: 012345 would lose its leading zero and
    // true would become a boolean. The expected body keeps both in quotes.
    const QStringList ids{QStringLiteral("012345"), QStringLiteral("true")};
    // Chosen for its encoding and number format: é must leave as the single byte E9, 1234.5 as
    // "1.234,50" and 10 as "10,00".
    const QString alteracao = MontaJSONAlteracao(1, {{QStringLiteral("José"), 1234.5}, {QStringLiteral("B2"), 10}});
    // The expected body of this row comes from this same text, so the row checks that it arrives
    // unchanged and in Latin-1, not how its JSON is laid out.
    const QString upload = MontaJSONArquivoRetorno(QStringLiteral("02RETORNO\r\n9"));
    // Takes a function instead of a finished address, to put off working it out until the send.
    // The inner closure copies it, because it outlives this helper's call.
    auto get = [](std::function<QString()> endereco) {
        return [endereco] { return TPlugBoleto::CriaHTTPPlugBoleto()->Get(endereco()); };
    };
    auto post = [](std::function<QString()> endereco, QString corpo) {
        return [endereco, corpo] { return TPlugBoleto::CriaHTTPPlugBoleto()->Post(endereco(), corpo); };
    };
    // The order of the rows counts: the test below pairs row i with the i-th request the fake
    // received.
    return {
        {"title query", "GET", "/api/v1/boletos", "IdIntegracao=012345,true", get([ids] { return TPlugBoleto::URLBoletosIds(ids); }), {}},
        {"registration batch", "POST", "/api/v1/remessas/lote", {}, post(&TPlugBoleto::URLRemessasLote, MontaJSONIds(ids)),
         R"(["012345","true"])"},
        {"change batch", "POST", "/api/v1/boletos/altera/lote", {}, post(&TPlugBoleto::URLAlteraLote, alteracao),
         "{\"Tipo\":\"1\",\"Boletos\":[{\"IdIntegracao\":\"Jos\xE9\",\"TituloValor\":\"1.234,50\"},"
         "{\"IdIntegracao\":\"B2\",\"TituloValor\":\"10,00\"}]}"},
        {"change result", "GET", "/api/v1/boletos/altera/lote/P%2F1", {},
         get([] { return TPlugBoleto::URLComProtocolo(TPlugBoleto::URLAlteraLoteProtocolo(), QStringLiteral("P/1")); }), {}},
        {"write-off batch", "POST", "/api/v1/boletos/baixa/lote", {}, post(&TPlugBoleto::URLBaixaLote, MontaJSONIds(ids)),
         R"(["012345","true"])"},
        {"write-off result", "GET", "/api/v1/boletos/baixa/lote/778899", {},
         get([] { return TPlugBoleto::URLComProtocolo(TPlugBoleto::URLBaixaLoteProtocolo(), QStringLiteral("778899")); }), {}},
        {"return upload", "POST", "/api/v1/retornos", {}, post(&TPlugBoleto::URLRetornos, upload), upload.toLatin1()},
        {"return result", "GET", "/api/v1/retornos/R%201", {},
         get([] { return TPlugBoleto::URLComProtocolo(TPlugBoleto::URLRetornosProtocolo(), QStringLiteral("R 1")); }), {}},
        {"conciliated title", "GET", "/api/v1/boletos", "IdIntegracao=A%2C1",
         get([] { return TPlugBoleto::URLBoletosIds({QStringLiteral("A,1")}); }), {}},
    };
}

// Sends the whole table first and compares afterwards, so that a request sent twice or missing
// shows in the count before any row is looked at.
TEST(ClienteServico, EveryRequestReachesTheServiceAsSent)
{
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    falso.rotaPadrao({200, "OK", R"({"_dados":{"protocolo":"1"}})", {}, 0});
    // The fake is started before its base address is handed to the environment; the tests below
    // keep this order.
    AmbientePlugBoleto a(falso.base());

    const auto pedidos = PedidosDaTabela();
    // Each call returns only with its answer, so the requests arrive in the order of the table.
    for (const Pedido& p : pedidos)
        EXPECT_EQ(p.envia(), QStringLiteral(R"({"_dados":{"protocolo":"1"}})")) << p.nome;
    // An ASSERT, because the loop below indexes the received requests by row and would run past
    // the end of a shorter list.
    ASSERT_EQ(falso.recebidas.size(), static_cast<qsizetype>(pedidos.size()));
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const Pedido& p = pedidos[i];
        const RequisicaoRecebida& r = falso.recebidas[static_cast<qsizetype>(i)];
        EXPECT_EQ(r.metodo, p.metodo) << p.nome;
        EXPECT_EQ(r.caminho, p.caminho) << p.nome;
        EXPECT_EQ(r.consulta, p.consulta) << p.nome;
        // The expected body of the GET rows is empty, so this also checks that a GET carries none.
        EXPECT_EQ(r.corpo, p.corpo) << p.nome;
        // The header lines as the service reads them, blanks included.
        EXPECT_TRUE(r.linhasCabecalho.contains("cnpj-sh:  12345678000199")) << p.nome;
        // The blanks belong to the expected text: two after cnpj-sh above, one here and after
        // cnpj-cedente.
        EXPECT_TRUE(r.linhasCabecalho.contains("token-sh: 0123456789abcdef0123456789abcdef")) << p.nome;
        EXPECT_TRUE(r.linhasCabecalho.contains("cnpj-cedente: 98765432000110")) << p.nome;
        if (p.metodo == "POST") {
            EXPECT_EQ(r.cabecalho("Content-Type").trimmed(), kJSON) << p.nome;
            // The length counts encoded bytes, not characters of another encoding: "José" is 4
            // bytes in Latin-1 and would be 5 in UTF-8.
            EXPECT_EQ(r.cabecalho("Content-Length").trimmed(), QByteArray::number(p.corpo.size())) << p.nome;
        }
        // Identity travels in the service's own headers checked above, so neither of the usual
        // HTTP headers for it may appear beside them.
        EXPECT_FALSE(r.temCabecalho("Authorization")) << p.nome;
        EXPECT_FALSE(r.temCabecalho("Cookie")) << p.nome;
    }
}

// The same name arrives as byte E9 under a declared windows-1252 and as C3 A9 with no charset
// declared, which must be read as UTF-8. Both have to give "José".
TEST(ClienteServico, AnswersByTheirCharset)
{
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    falso.rota("GET", "/api/v1/retornos/1252", {200, "OK", "{\"_dados\":{\"protocolo\":\"Jos\xE9\"}}",
                                                 {{"Content-Type", "application/json; charset=windows-1252"}}, 0});
    falso.rota("GET", "/api/v1/retornos/utf8", {200, "OK", "{\"_dados\":{\"protocolo\":\"Jos\xC3\xA9 \xE2\x82\xAC\"}}",
                                                 {{"Content-Type", "application/json"}}, 0});
    AmbientePlugBoleto a(falso.base());
    // One client makes both requests, so the charset of the first answer must not carry over to
    // the second.
    const auto http = TPlugBoleto::CriaHTTPPlugBoleto();
    EXPECT_EQ(TPlugBoleto::ExtraiProtocolo(http->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("1252"))), QStringLiteral("José"));
    EXPECT_EQ(TPlugBoleto::ExtraiProtocolo(http->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("utf8"))), QStringLiteral("José €"));
}

TEST(ClienteServico, BatchResultScriptsServedByTheFake)
{
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    // The fake picks its answer by method and path, so the ids a test posts need not match the
    // ones in the answer.
    falso.rota("POST", "/api/v1/remessas/lote",
               {200, "OK", R"({"_dados":{"_sucesso":[{"arquivo":"CB1501.REM","remessa":"MDEyMw==","situacao":"GERADA",)"
                           R"("mensagem":"ok"}],"_falha":[{"idintegracao":"B2","_erro":"x"}]}})", {}, 0});
    falso.rota("GET", "/api/v1/boletos/baixa/lote/3",
               {200, "OK", R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":"A","_erro":"1"},{"idintegracao":"B","_erro":"2"},)"
                           R"({"idintegracao":"C","_erro":"3"}]}})", {}, 0});
    falso.rota("GET", "/api/v1/boletos/altera/lote/0", {200, "OK", R"({"_dados":{"_sucesso":[],"_falha":[]}})", {}, 0});
    AmbientePlugBoleto a(falso.base());

    auto r = LeResultadoLote(TPlugBoleto::CriaHTTPPlugBoleto()->Post(TPlugBoleto::URLRemessasLote(), MontaJSONIds({QStringLiteral("A")})));
    ASSERT_EQ(r.sucesso.size(), 1);
    // The file content comes as encoded text in the answer; the comparison is on the decoded
    // bytes, leading zero included.
    EXPECT_EQ(r.sucesso[0].RemessaDecodificada(), QByteArray("0123"));
    EXPECT_TRUE(r.falha.isEmpty());
    r = LeResultadoLote(TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLBaixaLoteProtocolo() + u'3'));
    EXPECT_TRUE(r.sucesso.isEmpty());
    // Guards the index 2 used below.
    ASSERT_EQ(r.falha.size(), 3);
    // The error text is the id followed by the error with nothing between them: "C" and "3" give
    // "C3".
    EXPECT_EQ(r.falha[2].TextoErro(), QStringLiteral("C3"));
    // Two empty lists are a valid result with nothing in it, not an error.
    r = LeResultadoLote(TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLAlteraLoteProtocolo() + u'0'));
    EXPECT_TRUE(r.sucesso.isEmpty());
    EXPECT_TRUE(r.falha.isEmpty());
}

TEST(ClienteServico, HttpErrorsCarryStatusAndTextOnEveryRoute)
{
    // A new fake for each status, so the count of received requests starts from zero both times.
    for (const int status : {400, 500}) {
        ServicoBoletoFalso falso;
        ASSERT_TRUE(falso.inicia());
        const QByteArray corpo = R"({"_status":"erro","_mensagem":"CNPJ do cedente n\u00e3o encontrado"})";
        falso.rotaPadrao({status, status == 400 ? "Bad Request" : "Internal Server Error", corpo, {}, 0});
        AmbientePlugBoleto a(falso.base());
        // Rows go through the same check whatever their method: a 4xx or 5xx must raise
        // ErroHTTPPlugBoleto and never return its body as an answer. An exception of another type
        // leaves the loop and fails the test.
        for (const Pedido& p : PedidosDaTabela()) {
            try {
                p.envia();
                ADD_FAILURE() << p.nome << " did not fail";
            } catch (const ErroHTTPPlugBoleto& e) {
                EXPECT_EQ(e.status(), status) << p.nome;
                EXPECT_EQ(e.resposta(), QString::fromLatin1(corpo)) << p.nome;
                EXPECT_TRUE(e.mensagem().contains(QStringLiteral("HTTP %1").arg(status))) << p.nome;
                // The token goes out in the request headers, and a message may end up on a screen
                // or in a log, so it must not be repeated there.
                EXPECT_FALSE(e.mensagem().contains(QLatin1String(kTokenTeste))) << p.nome;
            }
        }
        // The table is built again only for its size. One request a row means that no error, not
        // even a 500, was tried again.
        EXPECT_EQ(falso.recebidas.size(), static_cast<qsizetype>(PedidosDaTabela().size()));
    }
}

TEST(ClienteServico, RedirectIsAnErrorAndIsNotFollowed)
{
    ServicoBoletoFalso outro;
    ASSERT_TRUE(outro.inicia());
    // The target would answer 200, so a followed redirect would return normally and reach the
    // ADD_FAILURE below, besides showing in this fake's received requests.
    outro.rotaPadrao({200, "OK", R"({"_dados":{"protocolo":"roubado"}})", {}, 0});
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    // An absolute address on another port, hence another origin: following it would take the
    // request to a different server.
    const QByteArray destino = outro.base().toLatin1() + "/api/v1/retornos";
    // Both families are covered: clients commonly turn a POST into a GET after 301 and 302, while
    // 307 and 308 keep the method and body. Each status has its own path, so one client call meets
    // one redirect.
    for (const int status : {301, 302, 307, 308})
        falso.rota("POST", "/api/v1/retornos/" + QByteArray::number(status),
                   {status, "Redirect", {}, {{"Location", destino}}, 0});
    AmbientePlugBoleto a(falso.base());
    for (const int status : {301, 302, 307, 308}) {
        try {
            TPlugBoleto::CriaHTTPPlugBoleto()->Post(TPlugBoleto::URLRetornosProtocolo() + QString::number(status), QStringLiteral("{}"));
            ADD_FAILURE() << status << " was followed";
        } catch (const ErroHTTPPlugBoleto& e) {
            EXPECT_EQ(e.status(), status);
        }
    }
    // Four requests for four statuses here and none at the target.
    EXPECT_EQ(falso.recebidas.size(), 4);
    EXPECT_TRUE(outro.recebidas.isEmpty());
}

TEST(ClienteServico, StalledAnswerEndsAtTheTimeLimit)
{
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    falso.rota("GET", "/api/v1/retornos/lento", {200, "OK", R"({"_dados":{}})", {}, 4000});
    AmbientePlugBoleto a(falso.base());
    // Set before the client is created. The value is text and counts seconds, as the "1 s" of the
    // expected message shows.
    a.define(chave::TempoLimitePlugBoleto, QStringLiteral("1"));
    QElapsedTimer t;
    t.start();
    try {
        TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("lento"));
        ADD_FAILURE() << "no time-out";
    } catch (const ErroConexaoPlugBoleto& e) {
        // A time-out and a refused or lost connection share one exception type; this flag is what
        // tells them apart.
        EXPECT_TRUE(e.tempoEsgotado());
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não respondeu em 1 s"))) << e.mensagem().toStdString();
    }
    // The lower bound leaves 100 ms of slack under the 1 s limit and proves that the client did
    // wait. The upper one stays below the 4000 given to the slow route, so a call that ended only
    // with the answer would fail.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 3500);
}

// A raw server of one connection: writes the bytes, then resets the connection or closes it.
struct ServidorCru {
    QTcpServer servidor;
    // The whole answer, status line and headers included, sent exactly as set. It has to be filled
    // in before the request arrives.
    QByteArray texto;
    // True drops the connection with abort(); false closes it in order, after the pending bytes
    // have gone out, which a long body needs to arrive whole.
    bool reinicia = true;
    // Everything runs in the test's own thread, so the server answers only while the client's wait
    // handles events. The lambdas keep this pointer, so the object must not be copied or moved
    // once started.
    bool inicia()
    {
        QObject::connect(&servidor, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = servidor.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // The blank line that ends the headers triggers the answer; the property marks the
                // socket so that bytes read later do not send it a second time.
                if (!s->readAll().contains("\r\n\r\n") || s->property("respondido").toBool())
                    return;
                s->setProperty("respondido", true);
                s->write(texto);
                // abort() throws away what is still in the write buffer, so without this flush the
                // client could see a reset with no status line before it.
                s->flush();
                if (reinicia)
                    s->abort();
                else
                    s->disconnectFromHost();
            });
        });
        // Port 0 lets the system choose a free one, so base() gives a usable address only after
        // this call.
        return servidor.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor.serverPort()); }
};

// The status line and part of the body, then a reset: no answer, not "not JSON".
TEST(ClienteServico, AConnectionLostAfterTheStatusLineIsAConnectionFailure)
{
    ServidorCru cru;
    // The header announces 5000 bytes and only a few dozen follow. The piece is also broken JSON,
    // so a client that took it for a complete answer would raise the wrong kind of error.
    cru.texto = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n{\"_dados\":{\"protocolo\":\"1";
    ASSERT_TRUE(cru.inicia());
    AmbientePlugBoleto a(cru.base());
    try {
        TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("1"));
        ADD_FAILURE() << "no failure";
    } catch (const ErroConexaoPlugBoleto& e) {
        // The reset itself must end the call, without waiting for the time limit.
        EXPECT_FALSE(e.tempoEsgotado());
        // Only the start is compared, because the port that follows changes from run to run.
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível falar com o serviço de boletos em 127.0.0.1:")))
            << e.mensagem().toStdString();
    }
}

// An answer over the size limit is cut, whether its length is announced or only counted
// while it arrives; an answer at the limit is read. A limit that is not a number of MB is
// refused before any request.
TEST(ClienteServico, AnswersOverTheSizeLimitAreCut)
{
    // One byte over 1 MB: 1048577 against a limit of 1048576.
    const QByteArray grande(1024 * 1024 + 1, 'x');
    struct Caso {
        const char* nome;
        // True sends a Content-Length, so the client can refuse from the header. False leaves the
        // end of the body to the closing of the connection, so the client has to count what
        // arrives.
        bool anunciado;
        QByteArray corpo;
        bool cortado;
    };
    const std::vector<Caso> casos{{"anunciado", true, grande, true},
                                  {"contado", false, grande, true},
                                  {"no limite", true, QByteArray(1024 * 1024, 'x'), false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorCru cru;
        // A reset could lose part of the body and turn the case into a connection failure.
        cru.reinicia = false;
        cru.texto = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" +
                    (c.anunciado ? "Content-Length: " + QByteArray::number(c.corpo.size()) + "\r\n" : QByteArray("Connection: close\r\n")) +
                    "\r\n" + c.corpo;
        ASSERT_TRUE(cru.inicia());
        AmbientePlugBoleto a(cru.base());
        a.define(chave::TamanhoMaximoRespostaPlugBoleto, QStringLiteral("1"));
        try {
            const QString texto = TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("1"));
            // Reached only when the answer was read, so a case that should be cut fails here. The
            // size check works because each 'x' is one byte and one character; Get returns the
            // text without requiring JSON.
            EXPECT_FALSE(c.cortado);
            EXPECT_EQ(texto.size(), c.corpo.size());
        } catch (const ErroTamanhoRespostaPlugBoleto& e) {
            EXPECT_TRUE(c.cortado);
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("passou do limite de 1 MB"))) << e.mensagem().toStdString();
            // The message names the setting, so whoever meets the limit knows what to change.
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("plugboleto/TamanhoMaximoResposta"))) << e.mensagem().toStdString();
        }
    }
    AmbientePlugBoleto a(QStringLiteral("http://127.0.0.1:1"));
    // The limit in bytes when the setting is absent: 20 MB, or 20971520.
    EXPECT_EQ(TPlugBoleto::CriaHTTPPlugBoleto()->TamanhoMaximo(), 20 * 1024 * 1024);
    // The value is checked when the client is created, so no server is needed here. Zero is
    // refused like the others and does not mean "no limit".
    for (const char* errado : {"0", "vinte", "-3"}) {
        a.define(chave::TamanhoMaximoRespostaPlugBoleto, QString::fromLatin1(errado));
        EXPECT_THROW(TPlugBoleto::CriaHTTPPlugBoleto(), Erro) << errado;
    }
}

TEST(ClienteServico, ClosedPortIsAConnectionFailure)
{
    quint16 porta = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    AmbientePlugBoleto a(QStringLiteral("http://127.0.0.1:%1").arg(porta));
    try {
        TPlugBoleto::CriaHTTPPlugBoleto()->Post(TPlugBoleto::URLRemessasLote(), QStringLiteral("[]"));
        ADD_FAILURE() << "no failure";
    } catch (const ErroConexaoPlugBoleto& e) {
        // A refused connection is known at once and must not be reported as a time-out.
        EXPECT_FALSE(e.tempoEsgotado());
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("127.0.0.1:%1").arg(porta))) << e.mensagem().toStdString();
    }
}

TEST(ClienteServico, AnswersThatAreNotTheJsonExpected)
{
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    struct Caso {
        QByteArray caminho;
        QByteArray corpo;
        QByteArray tipo;
    };
    // Each of these comes with status 200, so Get returns it as text and the failure belongs to
    // the readers. The last is valid JSON, but holds a list where both readers expect an object.
    const std::vector<Caso> casos{{"truncado", R"({"_dados":{"protocolo":"12)", kJSON},
                                  {"html", "<html><body><h1>Manuten\xC3\xA7\xC3\xA3o</h1></body></html>", "text/html"},
                                  {"vazio", "", kJSON},
                                  {"matriz", R"({"_dados":["protocolo"]})", kJSON}};
    for (const Caso& c : casos)
        falso.rota("GET", "/api/v1/retornos/" + c.caminho, {200, "OK", c.corpo, {{"Content-Type", c.tipo}}, 0});
    // Kept out of the cases above because a missing "_dados" has its own messages, compared word
    // for word below.
    falso.rota("GET", "/api/v1/retornos/sem_dados", {200, "OK", R"({"_status":"sucesso"})", {}, 0});
    AmbientePlugBoleto a(falso.base());
    for (const Caso& c : casos) {
        const QString resposta = TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QString::fromLatin1(c.caminho));
        EXPECT_THROW(TPlugBoleto::ExtraiProtocolo(resposta), ErroJSONPlugBoleto) << c.caminho.constData();
        EXPECT_THROW(LeResultadoRetorno(resposta), ErroJSONPlugBoleto) << c.caminho.constData();
    }
    const QString semDados = TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QStringLiteral("sem_dados"));
    EXPECT_EQ(MensagemDe([&] { TPlugBoleto::ExtraiProtocolo(semDados); }),
              QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    // The same absence is worded differently by each reader; this one keeps the English text.
    EXPECT_EQ(MensagemDe([&] { LeTituloConciliado(semDados); }), QStringLiteral("TJSONObject[\"_dados\"] not found."));
    // "_dados" of the other type: an object where a title query expects an array, and back.
    EXPECT_THROW(LeConsultaTitulos(QStringLiteral(R"({"_dados":{"protocolo":"1"}})")), ErroJSONPlugBoleto);
    // The lists are checked in both directions: a batch result needs an object in "_dados", a
    // title query needs a list.
    EXPECT_THROW(LeResultadoLote(QStringLiteral(R"({"_dados":[]})")), ErroJSONPlugBoleto);
}

// Answers whose members are of another type than the one the module reads (a text that
// comes as null, a number, a list or an object; an object that comes as a list; a list
// that comes empty): each is a service error in Portuguese, naming the member and what came,
// never a value read as text.
TEST(ClienteServico, MembersOfAnotherTypeAreServiceErrorsInPortuguese)
{
    // The argument is how many requests the fake takes before it refuses more. The cases below
    // make one request each, so the table has to stay within it.
    ServicoBoletoFalso falso(40);
    ASSERT_TRUE(falso.inicia());
    // The readers get one common signature and their results are dropped, since only the exception
    // matters here.
    const auto protocolo = [](const QString& r) { TPlugBoleto::ExtraiProtocolo(r); };
    const auto lote = [](const QString& r) { LeResultadoLote(r); };
    const auto retorno = [](const QString& r) { LeResultadoRetorno(r); };
    const auto titulos = [](const QString& r) { LeConsultaTitulos(r); };
    const auto conciliado = [](const QString& r) { LeTituloConciliado(r); };
    // Base for the cases on non-conciliated titles: each copies it and replaces one member. The
    // copy is needed because replace() changes the array in place. The searched text must match
    // this one exactly, or nothing is replaced and the case loses its fault.
    const QByteArray naoConciliado = R"({"Ocorrencias":["x"],"CodigoMovimento":6,"TituloNossoNumero":"1","PagamentoValorPago":"1,00",)"
                                     R"("PagamentoData":"15/01/2027","PagamentoRealizado":true,"PagamentoDataCredito":null,)"
                                     R"("TituloNumeroDocumento":"D1","PagamentoValorTaxaCobranca":"0,00","TituloIdentificacaoEmpresa":"E1"})";
    struct Caso {
        const char* nome;
        QByteArray corpo;
        std::function<void(const QString&)> le;
        const char* mensagem;   // after "A resposta do serviço de boletos não é a esperada: "
    };
    // The expected texts also fix how positions and values are told: a "_sucesso" of [7] is
    // reported as element 1, counted from one, with the number 7 quoted.
    const std::vector<Caso> casos{
        {"protocol null", R"({"_dados":{"protocolo":null}})", protocolo, R"(o campo "protocolo" deveria ser um texto, mas veio null.)"},
        {"protocol an object", R"({"_dados":{"protocolo":{"id":"P1"}}})", protocolo,
         R"(o campo "protocolo" deveria ser um texto, mas veio um objeto.)"},
        {"protocol true", R"({"_dados":{"protocolo":true}})", protocolo, R"(o campo "protocolo" deveria ser um texto, mas veio o valor true.)"},
        {"protocol empty", R"({"_dados":{"protocolo":""}})", protocolo, R"(o campo "protocolo" veio vazio.)"},
        {"_dados a list", R"({"_dados":[]})", lote, R"(o campo "_dados" deveria ser um objeto, mas veio uma lista.)"},
        {"_sucesso a text", R"({"_dados":{"_sucesso":"[]","_falha":[]}})", lote, R"(o campo "_sucesso" deveria ser uma lista, mas veio um texto.)"},
        {"file content a number", R"({"_dados":{"_sucesso":[{"arquivo":"A","remessa":12345,"situacao":"GERADA","mensagem":""}],"_falha":[]}})",
         lote, R"(o campo "remessa" deveria ser um texto, mas veio o número 12345.)"},
        {"file name a list", R"({"_dados":{"_sucesso":[{"arquivo":["A.txt"],"remessa":"","situacao":"GERADA","mensagem":""}],"_falha":[]}})",
         lote, R"(o campo "arquivo" deveria ser um texto, mas veio uma lista.)"},
        {"a file a number", R"({"_dados":{"_sucesso":[7],"_falha":[]}})", lote,
         R"(o elemento 1 da lista "_sucesso" deveria ser um objeto, mas veio o número 7.)"},
        {"failure id a number", R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":7,"_erro":"x"}]}})", lote,
         R"(o campo "idintegracao" deveria ser um texto, mas veio o número 7.)"},
        {"failure error an object", R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":"A","_erro":{"x":1}}]}})", lote,
         R"(o campo "_erro" deveria ser um texto, mas veio um objeto.)"},
        {"title query situation null", R"({"_dados":[{"situacao":null,"idintegracao":"A"}]})", titulos,
         R"(o campo "situacao" deveria ser um texto, mas veio null.)"},
        {"conciliated id a number", R"({"_dados":{"titulos":[{"idIntegracao":5}],"titulosNaoConciliados":[]}})", retorno,
         R"(o campo "idIntegracao" deveria ser um texto, mas veio o número 5.)"},
        {"message a list", R"({"_dados":{"titulos":[],"titulosNaoConciliados":[],"mensagem":["x"]}})", retorno,
         R"(o campo "mensagem" deveria ser um texto, mas veio uma lista.)"},
        {"occurrence a number", R"({"_dados":{"titulos":[],"titulosNaoConciliados":[)" + QByteArray(naoConciliado).replace(R"(["x"])", "[9]") + "]}}",
         retorno, R"(o elemento 1 da lista "Ocorrencias" deveria ser um texto, mas veio o número 9.)"},
        {"bank number true", R"({"_dados":{"titulos":[],"titulosNaoConciliados":[)" +
                                 QByteArray(naoConciliado).replace(R"("TituloNossoNumero":"1")", R"("TituloNossoNumero":true)") + "]}}",
         retorno, R"(o campo "TituloNossoNumero" deveria ser um texto, mas veio o valor true.)"},
        {"no occurrence", R"({"_dados":{"titulos":[],"titulosNaoConciliados":[)" + QByteArray(naoConciliado).replace(R"(["x"])", "[]") + "]}}",
         retorno, R"(a lista "Ocorrencias" veio vazia.)"},
        {"conciliated title absent", R"({"_dados":[]})", conciliado, R"(a lista "_dados" veio vazia.)"},
        {"conciliated title an object", R"({"_dados":{"IdIntegracao":"A"}})", conciliado,
         R"(o campo "_dados" deveria ser uma lista, mas veio um objeto.)"},
    };
    // The index serves as the path because the names contain blanks; the loop below asks for the
    // same number.
    for (size_t i = 0; i < casos.size(); ++i)
        falso.rota("GET", "/api/v1/retornos/" + QByteArray::number(static_cast<qulonglong>(i)), RespostaJSON(casos[i].corpo));
    AmbientePlugBoleto a(falso.base());
    for (size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.nome);
        const QString resposta = TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLRetornosProtocolo() + QString::number(i));
        try {
            c.le(resposta);
            ADD_FAILURE() << "lida como se fosse a esperada";
        } catch (const ErroJSONPlugBoleto& e) {
            // The whole message is compared, so a change of wording in the readers has to be made
            // here too. The literals hold accents, hence fromUtf8.
            EXPECT_EQ(e.mensagem(), QStringLiteral("A resposta do serviço de boletos não é a esperada: ") + QString::fromUtf8(c.mensagem));
        }
    }
}

TEST(ClienteServico, PlainHttpElsewhereIsRefusedBeforeConnecting)
{
    // The fake does listen on that port, so the empty list checked at the end shows that nothing
    // was sent, not that nobody was there to receive it.
    ServicoBoletoFalso falso;
    ASSERT_TRUE(falso.inicia());
    // A name that resolves to this machine, but is no loopback name: refused all the same.
    AmbientePlugBoleto a(QStringLiteral("http://127.0.0.1.nip.io:%1").arg(falso.porta()));
    const QString m = MensagemDe([] { TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLBoletos()); });
    EXPECT_TRUE(m.contains(QStringLiteral("deve usar https"))) << m.toStdString();
    // Names the setting that holds the refused address.
    EXPECT_TRUE(m.contains(QStringLiteral("plugboleto/URLBaseHomologacao"))) << m.toStdString();
    EXPECT_TRUE(falso.recebidas.isEmpty());
}

// Checks the fake itself: tests that give it a limit rely on extra requests failing visibly.
TEST(ClienteServico, BoundedFakeRefusesBeyondItsRequests)
{
    ServicoBoletoFalso falso(2);
    ASSERT_TRUE(falso.inicia());
    falso.rotaPadrao({200, "OK", R"({"_dados":[]})", {}, 0});
    AmbientePlugBoleto a(falso.base());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(LeConsultaTitulos(TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLBoletosIds({QStringLiteral("A")}))).isEmpty());
    // The third request meets a connection failure and not an HTTP error, and the fake does not
    // record it.
    EXPECT_THROW(TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLBoletos()), ErroConexaoPlugBoleto);
    EXPECT_EQ(falso.recebidas.size(), 2);
}

// Qt's log output while a test runs: the token must never show in it.
class RegistroQt {
public:
    // Messages go to the text instead of the previous handler, which is kept so that the
    // destructor can put it back.
    RegistroQt() { anterior_ = qInstallMessageHandler(&RegistroQt::guarda); }
    ~RegistroQt() { qInstallMessageHandler(anterior_); }
    // Static because Qt takes a plain function as handler, with no object to reach. The text is
    // never emptied, so it gathers the messages of every instance in the process.
    static QString& texto()
    {
        static QString t;
        return t;
    }

private:
    static void guarda(QtMsgType, const QMessageLogContext&, const QString& m) { texto() += m + u'\n'; }
    QtMessageHandler anterior_ = nullptr;
};

// Each test gets its own certificate and its own fake over TLS, whose default route accepts
// whatever is asked; what differs is whether the client trusts the certificate.
class ClienteServicoTLS : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString motivo;
        // A machine that cannot generate the certificate skips the test with the reason, instead
        // of failing it.
        if (!GeraCertificadoTeste(certificado_, chave_, motivo))
            GTEST_SKIP() << motivo.toStdString();
        // TLS is set before the start, and the base address then begins with https.
        falso_.usaTLS(certificado_, chave_);
        ASSERT_TRUE(falso_.inicia());
        falso_.rotaPadrao({200, "OK", R"({"_dados":{"protocolo":"tls"}})", {}, 0});
    }
    QSslCertificate certificado_;
    QSslKey chave_;
    ServicoBoletoFalso falso_;
};

TEST_F(ClienteServicoTLS, UntrustedCertificateIsRefused)
{
    AmbientePlugBoleto a(falso_.base());
    // Over plain http the failure below would prove nothing about the certificate.
    ASSERT_TRUE(falso_.base().startsWith(QStringLiteral("https://127.0.0.1:")));
    RegistroQt registro;
    try {
        TPlugBoleto::CriaHTTPPlugBoleto()->Post(TPlugBoleto::URLRetornos(), MontaJSONArquivoRetorno(QStringLiteral("x")));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const ErroConexaoPlugBoleto& e) {
        EXPECT_FALSE(e.tempoEsgotado());
        EXPECT_FALSE(e.mensagem().contains(QLatin1String(kTokenTeste)));
    }
    // The refusal comes during the handshake, before any header is sent, so the token never left
    // the client.
    EXPECT_TRUE(falso_.recebidas.isEmpty());
    EXPECT_FALSE(RegistroQt::texto().contains(QLatin1String(kTokenTeste)));
}

TEST_F(ClienteServicoTLS, TrustedCertificateCarriesTheRequest)
{
    // The test certificate trusted for this test only, as a company's own CA would be.
    const QSslConfiguration anterior = QSslConfiguration::defaultConfiguration();
    // A copy with one more authority: the ones already trusted stay, and the original is kept to
    // be put back.
    QSslConfiguration confiavel = anterior;
    confiavel.addCaCertificate(certificado_);
    // The default configuration holds for the whole process, and it must be in place before the
    // client makes its request.
    QSslConfiguration::setDefaultConfiguration(confiavel);
    AmbientePlugBoleto a(falso_.base());
    QString protocolo;
    // EXPECT_NO_THROW catches a failure, so the line that restores the configuration still runs
    // and the trust does not leak into later tests.
    EXPECT_NO_THROW(protocolo = TPlugBoleto::ExtraiProtocolo(
                        TPlugBoleto::CriaHTTPPlugBoleto()->Post(TPlugBoleto::URLRetornos(), MontaJSONArquivoRetorno(QStringLiteral("x")))));
    QSslConfiguration::setDefaultConfiguration(anterior);
    EXPECT_EQ(protocolo, QStringLiteral("tls"));
    // Guards the index 0 used below.
    ASSERT_EQ(falso_.recebidas.size(), 1);
    EXPECT_EQ(falso_.recebidas[0].caminho, QByteArray("/api/v1/retornos"));
    EXPECT_TRUE(falso_.recebidas[0].linhasCabecalho.contains("cnpj-sh:  12345678000199"));
}

} // namespace
