#pragma once
// The three ways a request to the boleto service fails, kept apart so that each flow can
// treat them as it must: the service answered with an HTTP error (its status and text),
// no answer came (connection, TLS, time limit), or the answer is not what the reader
// expects (not JSON, a member missing or of another type).

#include "core/erros.h"

class ErroHTTPPlugBoleto : public Erro {
public:
    ErroHTTPPlugBoleto(int status, const QString& motivo, const QString& resposta);
    int status() const noexcept { return status_; }
    const QString& motivo() const noexcept { return motivo_; }
    // The text of the service's answer (its body).
    const QString& resposta() const noexcept { return resposta_; }
    // What a clerk can read of the answer: the message a JSON answer names, a plain text as
    // it is, a page's text without its markup; an answer that says nothing (a page, an empty
    // body, a redirect) gives its status too.
    QString TextoParaUsuario() const;

private:
    int status_;
    QString motivo_;
    QString resposta_;
};

class ErroConexaoPlugBoleto : public Erro {
public:
    ErroConexaoPlugBoleto(const QString& destino, const QString& causa, bool tempoEsgotado = false);
    bool tempoEsgotado() const noexcept { return tempoEsgotado_; }

private:
    bool tempoEsgotado_;
};

// The answer is larger than the setting allows: the request was cut, nothing of it is read.
class ErroTamanhoRespostaPlugBoleto : public Erro {
public:
    ErroTamanhoRespostaPlugBoleto(const QString& destino, qint64 limite);
};

class ErroJSONPlugBoleto : public Erro {
public:
    using Erro::Erro;
};

// The service has the batch (its post was answered), but what its result leaves in this
// module was not all recorded: the message says what the service received, which files
// were saved and what the remittance records, so that nobody sends the batch again.
class ErroLoteEnviadoPlugBoleto : public Erro {
public:
    using Erro::Erro;
};
