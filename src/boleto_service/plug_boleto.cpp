/*
 * Turns the settings into checked addresses and request clients, makes the exchanges with the
 * boleto service and hands back each answer as text. An exchange needs an address from one of the
 * URL functions and a client from CriaHTTPPlugBoleto; Get and Post both end in envia, which raises
 * for a status outside 2xx. When an answer carries a protocol, ExtraiProtocolo reads it and
 * URLComProtocolo adds it to an address that ends with a slash. A wrong base address or limit
 * raises while the address or the client is being built, before a request is made.
 */
#include "boleto_service/plug_boleto.h"

#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/json_plug_boleto.h"
#include "core/configuracao.h"
#include "core/log.h"
#include "core/texto_banco.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QUrl>

using kt::Configuracao;
namespace chave = kt::chave;

namespace {

constexpr int kTempoLimitePadraoS = 60;

// For error messages: the setting's key followed by its environment variable in parentheses, so
// that the message tells where to correct the value.
QString NomeConfiguracao(const char* nome)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(nome), Configuracao::variavelAmbiente(QString::fromLatin1(nome)));
}

bool HostLocal(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses an address literal and makes no name lookup, so a host name other than localhost is
    // not local, even if it resolves to the loopback address.
    const QHostAddress endereco(host);
    return !endereco.isNull() && endereco.isLoopback();
}

// The base address of a setting, refused before any connection when it could send the
// token in the clear or somewhere unexpected.
QString VerificaBase(const char* nome)
{
    const QString base = Configuracao::valor(nome).trimmed();
    if (base.isEmpty())
        throw Erro(QStringLiteral("O endereço do serviço de boletos não está configurado: %1.").arg(NomeConfiguracao(nome)));
    const QUrl url(base, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("https") && esquema != QLatin1String("http")))
        throw Erro(QStringLiteral("O endereço do serviço de boletos em %1 não é um endereço http(s) válido: %2")
                       .arg(NomeConfiguracao(nome), base));
    if (esquema == QLatin1String("http") && !HostLocal(url.host()))
        throw Erro(QStringLiteral("O endereço do serviço de boletos em %1 deve usar https: %2").arg(NomeConfiguracao(nome), base));
    // The text returns as set, less outer blanks. The endpoint paths start with a slash, so the
    // setting must not end with one.
    return base;
}

int TempoLimiteMs()
{
    const QString t = Configuracao::valor(chave::TempoLimitePlugBoleto).trimmed();
    if (t.isEmpty())
        return kTempoLimitePadraoS * 1000;
    bool ok = false;
    const int s = t.toInt(&ok);
    // The upper bound also keeps the product within int: 3600 gives 3600000 ms.
    if (!ok || s <= 0 || s > 3600)
        throw Erro(QStringLiteral("O tempo limite do serviço de boletos em %1 deve ser um número de segundos entre 1 e 3600: %2")
                       .arg(NomeConfiguracao(chave::TempoLimitePlugBoleto), t));
    return s * 1000;
}

constexpr int kTamanhoMaximoPadraoMB = 20;

qint64 TamanhoMaximoResposta()
{
    const QString t = Configuracao::valor(chave::TamanhoMaximoRespostaPlugBoleto).trimmed();
    if (t.isEmpty())
        return qint64{kTamanhoMaximoPadraoMB} * 1024 * 1024;
    bool ok = false;
    const int mb = t.toInt(&ok);
    if (!ok || mb <= 0 || mb > 2048)
        throw Erro(QStringLiteral("O tamanho máximo de uma resposta do serviço de boletos em %1 deve ser um número de MB entre 1 e 2048: %2")
                       .arg(NomeConfiguracao(chave::TamanhoMaximoRespostaPlugBoleto), t));
    // Widened before multiplying: the allowed maximum of 2048 MB is 2147483648 bytes, one more
    // than a 32-bit int holds.
    return qint64{mb} * 1024 * 1024;
}

// Separators are encoded too: a comma inside an id becomes %2C and a slash in a protocol %2F, so
// neither changes the structure of the address.
QString Codifica(const QString& parte) { return QString::fromLatin1(QUrl::toPercentEncoding(parte)); }

// The answer's text by the charset of its content type; JSON is UTF-8 when none is named.
QString TextoResposta(const RespostaHTTP& r)
{
    const QByteArray tipo = r.cabecalho("Content-Type");
    const qsizetype p = tipo.toLower().indexOf("charset=");
    if (p >= 0) {
        QByteArray nome = tipo.mid(p + 8).trimmed();
        // Later parameters are cut off before the quotes are removed: charset="utf-8"; x=1 is
        // first reduced to "utf-8" and then to the bare name.
        if (const qsizetype fim = nome.indexOf(';'); fim >= 0)
            nome = nome.left(fim).trimmed();
        if (nome.size() >= 2 && nome.startsWith('"') && nome.endsWith('"'))
            nome = nome.mid(1, nome.size() - 2);
        QStringDecoder decodificador(nome.constData());
        // A charset name the decoder does not know leaves it invalid, and the body is read as
        // UTF-8.
        if (decodificador.isValid())
            return decodificador(r.corpo);
    }
    return QString::fromUtf8(r.corpo);
}

} // namespace

QString THTTPPlugBoleto::Get(const QString& endereco) const { return envia("GET", endereco, QByteArray()); }

QString THTTPPlugBoleto::Post(const QString& endereco, const QString& corpoJSON) const
{
    return envia("POST", endereco, CodificaAnsi(corpoJSON));
}

// One exchange, tried once. rota holds the path alone, so the ids of a query string stay out of
// the route written in the notes.
QString THTTPPlugBoleto::envia(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo) const
{
    RequisicaoHTTP requisicao{metodo, endereco, cabecalhos_, corpo, tempoLimiteMs_, tamanhoMaximo_};
    // The job's line in the log says how the service ended it: no answer, a cut one, an error.
    const QString rota = QUrl(endereco).path();
    RespostaHTTP r;
    try {
        r = TransporteHTTP::atual().envia(requisicao);
    } catch (const Erro& e) {
        kt::LoggedJob::note(QStringLiteral("serviço de boletos %1 %2: %3").arg(QString::fromLatin1(metodo), rota, e.mensagem()));
        throw;
    }
    // Decoded before the status check because the error needs the text as well.
    const QString texto = TextoResposta(r);
    if (r.status < 200 || r.status > 299) {
        // The note gets at most 300 characters of the answer, the exception the whole text.
        kt::LoggedJob::note(QStringLiteral("serviço de boletos %1 %2: HTTP %3 %4: %5")
                                .arg(QString::fromLatin1(metodo), rota, QString::number(r.status), QString::fromLatin1(r.motivo),
                                     texto.trimmed().left(300)));
        throw ErroHTTPPlugBoleto(r.status, QString::fromLatin1(r.motivo), texto);
    }
    return texto;
}

QString TPlugBoleto::URLBase()
{
    // Only the selected address is read and checked, so the other setting may stay empty. An empty
    // AmbientePlugBoleto selects URLBaseHomologacao.
    return VerificaBase(Configuracao::valor(chave::AmbientePlugBoleto) == QLatin1String("1") ? chave::URLBaseProducao
                                                                                             : chave::URLBaseHomologacao);
}

QString TPlugBoleto::URLBoletos() { return URLBase() + QStringLiteral("/api/v1/boletos"); }
QString TPlugBoleto::URLRemessasLote() { return URLBase() + QStringLiteral("/api/v1/remessas/lote"); }
QString TPlugBoleto::URLAlteraLote() { return URLBase() + QStringLiteral("/api/v1/boletos/altera/lote"); }
// This address and the other Protocolo ones end with a slash because URLComProtocolo appends the
// protocol directly.
QString TPlugBoleto::URLAlteraLoteProtocolo() { return URLBase() + QStringLiteral("/api/v1/boletos/altera/lote/"); }
QString TPlugBoleto::URLBaixaLote() { return URLBase() + QStringLiteral("/api/v1/boletos/baixa/lote"); }
QString TPlugBoleto::URLBaixaLoteProtocolo() { return URLBase() + QStringLiteral("/api/v1/boletos/baixa/lote/"); }
QString TPlugBoleto::URLRetornos() { return URLBase() + QStringLiteral("/api/v1/retornos"); }
QString TPlugBoleto::URLRetornosProtocolo() { return URLBase() + QStringLiteral("/api/v1/retornos/"); }

QString TPlugBoleto::URLBoletosIds(const QStringList& ids)
{
    QStringList codificados;
    codificados.reserve(ids.size());
    for (const QString& id : ids)
        codificados.append(Codifica(id));
    // The commas are added after the encoding and stay literal: the ids "a b" and "c,d" give
    // a%20b,c%2Cd.
    return URLBoletos() + QStringLiteral("?IdIntegracao=") + codificados.join(u',');
}

QString TPlugBoleto::URLComProtocolo(const QString& urlProtocolo, const QString& protocolo)
{
    return urlProtocolo + Codifica(protocolo);
}

std::unique_ptr<THTTPPlugBoleto> TPlugBoleto::CriaHTTPPlugBoleto()
{
    // The service reads these lines as they are, blanks included.
    CabecalhosHTTP cabecalhos{
        {"Content-Type", "application/json"},
        {"cnpj-sh", ' ' + Configuracao::valor(chave::CNPJSH).toUtf8()},
        {"token-sh", Configuracao::valor(chave::TokenSH).toUtf8()},
        {"cnpj-cedente", Configuracao::valor(chave::CNPJCedente).toUtf8()},
    };
    // TempoLimiteMs is the settings function above, not the client's getter of the same name; a
    // bad limit raises before the client exists.
    return std::make_unique<THTTPPlugBoleto>(std::move(cabecalhos), TempoLimiteMs(), TamanhoMaximoResposta());
}

QString TPlugBoleto::ExtraiProtocolo(const QString& resposta)
{
    const ObjetoJSON objeto = ObjetoJSON::Le(resposta);
    // Tested first so that a missing "_dados" gives this message instead of the JSON reader's
    // error.
    if (!objeto.Tem(QStringLiteral("_dados")))
        throw Erro(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    const QString protocolo = objeto.Objeto(QStringLiteral("_dados")).CadeiaOuInteiro(QStringLiteral("protocolo"));
    // An empty protocol names no result: the answer says nothing of what the service kept.
    if (protocolo.trimmed().isEmpty())
        throw ErroJSONPlugBoleto(QStringLiteral("A resposta do serviço de boletos não é a esperada: o campo \"protocolo\" veio vazio."));
    // Returned as received: the trim above serves the test only, so outer blanks stay in the
    // protocol.
    return protocolo;
}
