#pragma once
// Helpers of the client's tests: the service's settings for one test, through their
// environment variables (the previous values come back when it ends), and the text of
// the error a call raises.

#include "boleto_service/plug_boleto.h"
#include "core/configuracao.h"
#include "core/erros.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>

namespace kt::teste {

inline constexpr const char* kTokenTeste = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kCNPJSHTeste = "12345678000199";
inline constexpr const char* kCNPJCedenteTeste = "98765432000110";

class AmbientePlugBoleto {
public:
    AmbientePlugBoleto(std::initializer_list<QPair<const char*, QString>> valores)
    {
        for (const auto& [chave, valor] : valores)
            define(chave, valor);
    }
    // The test service at base, with the test token and company numbers.
    explicit AmbientePlugBoleto(const QString& base)
        : AmbientePlugBoleto({{chave::AmbientePlugBoleto, QString()},
                              {chave::URLBaseHomologacao, base},
                              {chave::URLBaseProducao, QStringLiteral("https://producao.invalid")},
                              {chave::TokenSH, QString::fromLatin1(kTokenTeste)},
                              {chave::CNPJSH, QString::fromLatin1(kCNPJSHTeste)},
                              {chave::CNPJCedente, QString::fromLatin1(kCNPJCedenteTeste)},
                              {chave::TempoLimitePlugBoleto, QStringLiteral("5")}})
    {
    }
    AmbientePlugBoleto(const AmbientePlugBoleto&) = delete;
    AmbientePlugBoleto& operator=(const AmbientePlugBoleto&) = delete;
    ~AmbientePlugBoleto()
    {
        for (auto it = anteriores_.crbegin(); it != anteriores_.crend(); ++it) {
            if (it->definido)
                qputenv(it->nome.constData(), it->valor);
            else
                qunsetenv(it->nome.constData());
        }
    }

    void define(const char* chave, const QString& valor)
    {
        const QByteArray nome = Configuracao::variavelAmbiente(QString::fromLatin1(chave)).toLatin1();
        anteriores_.append({nome, qEnvironmentVariableIsSet(nome.constData()), qgetenv(nome.constData())});
        qputenv(nome.constData(), valor.toUtf8());
    }

private:
    struct Anterior {
        QByteArray nome;
        bool definido;
        QByteArray valor;
    };
    QList<Anterior> anteriores_;
};

// The message of the Erro that f raises; "(nenhum erro)" when it raises none.
inline QString MensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Erro& e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhum erro)");
}

} // namespace kt::teste
