#pragma once
// The client of the PlugBoleto boleto registration service (HTTP with JSON bodies).
//
// TPlugBoleto keeps nothing between calls: every getter reads the settings again, and
// each request gets a client of its own (CriaHTTPPlugBoleto), with the service's three
// headers. One environment setting chooses the base address of every endpoint.
//
// Addresses: https, certificates checked; plain http only for a loopback host (a local
// test service); any other address is refused before a connection is tried, naming the
// setting. A request ends after the time limit of its setting as a connection failure.
// Failures: ErroHTTPPlugBoleto (any answer outside 2xx, redirects included: they are never
// followed, so the token never reaches another host), ErroConexaoPlugBoleto (no answer),
// ErroJSONPlugBoleto (an answer that is not the JSON expected). No retry.
//
// The token is a setting and travels only in its header: it is never logged or shown.

#include "boleto_service/transporte_http.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kt::chave {
inline constexpr const char* AmbientePlugBoleto = "plugboleto/AmbientePlugBoleto";   // "1" production, else test
inline constexpr const char* URLBaseProducao = "plugboleto/URLBaseProducao";
inline constexpr const char* URLBaseHomologacao = "plugboleto/URLBaseHomologacao";
inline constexpr const char* TokenSH = "plugboleto/TokenSH";
inline constexpr const char* CNPJSH = "plugboleto/CNPJSH";
inline constexpr const char* CNPJCedente = "plugboleto/CNPJCedente";
inline constexpr const char* TempoLimitePlugBoleto = "plugboleto/TempoLimite";      // seconds, 60 when empty
} // namespace kt::chave

// One request's client: the service's headers, a blocking GET or POST, the answer as text.
class THTTPPlugBoleto {
public:
    THTTPPlugBoleto(CabecalhosHTTP cabecalhos, int tempoLimiteMs)
        : cabecalhos_(std::move(cabecalhos)), tempoLimiteMs_(tempoLimiteMs)
    {
    }

    QString Get(const QString& endereco) const;
    // The JSON text goes as Windows-1252 bytes (a character outside it becomes "?").
    QString Post(const QString& endereco, const QString& corpoJSON) const;

    const CabecalhosHTTP& Cabecalhos() const { return cabecalhos_; }
    int TempoLimiteMs() const { return tempoLimiteMs_; }

private:
    QString envia(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo) const;
    CabecalhosHTTP cabecalhos_;
    int tempoLimiteMs_;
};

class TPlugBoleto {
public:
    // The base address that AmbientePlugBoleto selects, checked (see above).
    static QString URLBase();

    static QString URLBoletos();
    static QString URLRemessasLote();
    static QString URLAlteraLote();
    static QString URLAlteraLoteProtocolo();
    static QString URLBaixaLote();
    static QString URLBaixaLoteProtocolo();
    static QString URLRetornos();
    static QString URLRetornosProtocolo();

    // URLBoletos with "?IdIntegracao=" and the ids, each percent-encoded, commas between.
    static QString URLBoletosIds(const QStringList& ids);
    // A protocol getter's address followed by the protocol, percent-encoded.
    static QString URLComProtocolo(const QString& urlProtocolo, const QString& protocolo);

    // Content type "application/json" and the lines "cnpj-sh:" + two blanks + CNPJSH,
    // "token-sh: " + TokenSH, "cnpj-cedente: " + CNPJCedente; the time limit of the setting.
    static std::unique_ptr<THTTPPlugBoleto> CriaHTTPPlugBoleto();

    // The "protocolo" of "_dados" of a batch or upload answer, as text; without "_dados":
    // "Atenção boleto não processado! Objeto _dados não encontrado".
    static QString ExtraiProtocolo(const QString& resposta);
};
