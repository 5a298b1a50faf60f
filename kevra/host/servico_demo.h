#pragma once
// The boleto service of the demo: the tests' fake service on 127.0.0.1, with answers for
// every flow the module has (title query, registration, write-off and change batches and
// their results, return upload and retrieval), and the module's settings pointed at it
// through the environment.

#include <QString>

#include <memory>

namespace kt::teste {
class ServicoBoletoFalso;
}

class ServicoDemo {
public:
    ServicoDemo();
    ~ServicoDemo();
    ServicoDemo(const ServicoDemo&) = delete;
    ServicoDemo& operator=(const ServicoDemo&) = delete;

    // Listens and sets the service's settings for this process; false when it could not listen.
    bool inicia();
    // "http://127.0.0.1:<port>".
    QString base() const;

private:
    std::unique_ptr<kt::teste::ServicoBoletoFalso> servico_;
    QString pastaAutomatica_;
};
