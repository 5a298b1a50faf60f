// What the small test hosts share: the connection text of the test database and a call
// made as a host makes it, catching what it raises. Without Qt: the host without Qt
// includes it too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace hospede {

// The connection text for the server given on the command line, company 1.
inline std::string TextoConexao(const char* servidor)
{
    const char* senha = std::getenv("KT_PGSENHA");
    return std::string("SERVER NAME=") + servidor + "\r\nUSER NAME=kevra\r\nPASSWORD=" + (senha && *senha ? senha : "kevra") +
           "\r\nDEFAULT COMPANY=1\r\n";
}

// Runs a call; true when it raised. Either way the run prints what it did.
inline bool Recusou(const char* nome, const std::function<void()>& chamada)
{
    try {
        chamada();
    } catch (const std::exception& e) {
        std::printf("hospede: %s recusado: %s\n", nome, e.what());
        return true;
    }
    std::printf("hospede: %s aceito\n", nome);
    return false;
}

} // namespace hospede
