#pragma once
// The one instance of a replaceable service: the module's own implementation until a test
// (or a later part of the module) installs another. Installing nullptr puts the default back.

#include <memory>

namespace kt {

template <class Servico>
class ServicoInstalavel {
public:
    static Servico& atual() { return *instancia(); }

    // Returns the service it replaces.
    static std::unique_ptr<Servico> instala(std::unique_ptr<Servico> novo)
    {
        std::swap(instancia(), novo);
        if (!instancia())
            instancia() = std::make_unique<Servico>();
        return novo;
    }

private:
    static std::unique_ptr<Servico>& instancia()
    {
        static std::unique_ptr<Servico> s = std::make_unique<Servico>();
        return s;
    }
};

} // namespace kt
