#pragma once
// Exceptions of the module. Every error the module raises carries a Portuguese text
// for the user; the silent abort carries none and is discarded by the slot guard.

#include <QString>
#include <exception>
#include <string>

class Erro : public std::exception {
public:
    explicit Erro(QString mensagem) : mensagem_(std::move(mensagem)), utf8_(mensagem_.toStdString()) {}
    const QString& mensagem() const noexcept { return mensagem_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString mensagem_;
    std::string utf8_;
};

// Ends the current command without any message (the platform's silent abort).
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// The text a user reads of any exception: an Erro's own, else what it says of itself.
inline QString TextoDoErro(const std::exception& e)
{
    if (const auto* erro = dynamic_cast<const Erro*>(&e))
        return erro->mensagem();
    return QString::fromUtf8(e.what());
}

// Raised by the layout dispatch when the name stored in the database is not a layout export.
class ErroCarregandoDll : public Erro {
public:
    explicit ErroCarregandoDll(QString mensagem = QStringLiteral("erro tratado")) : Erro(std::move(mensagem)) {}
};

// A text that does not convert to the number or date asked for.
class ErroConversao : public Erro {
public:
    using Erro::Erro;
};
