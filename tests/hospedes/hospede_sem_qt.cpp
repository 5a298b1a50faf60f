// A host written in C++ without Qt, as an integrator writes one from the installed header
// alone: it links the module and calls its exports in the order the run names. It prints
// what each call did and ends with 0 when every call behaved as a host may expect (an
// error it can catch, in Portuguese; a call that works once the module was started).
//
//   hospede_sem_qt ORDEM SERVIDOR
//
// ORDEM: "libexit" (DBSyncXE, both lists modeless, LibExit, return), "sem-libexit" (the
// same without LibExit), "janela-antes" (the exports before DBSyncXE), "libexit-antes" (a
// LibExit before DBSyncXE), "reinicia" (DBSyncXE after LibExit).
#include <M51872_KT77013.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace {

std::string texto;

// Runs a call; true when it raised, and then what it said is printed.
bool recusou(const char* nome, const std::function<void()>& chamada)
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

bool conecta() { return !recusou("DBSyncXE", [] { DBSyncXE(nullptr, nullptr, texto.c_str()); }); }
bool empresa() { return !recusou("SetEmpresa", [] { SetEmpresa(1); }); }
bool listas()
{
    return !recusou("Ex_F_ArquivoRemessa", [] { Ex_F_ArquivoRemessa(nullptr, false); }) &&
           !recusou("Ex_F_ArquivoRetorno", [] { Ex_F_ArquivoRetorno(nullptr, false); });
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3)
        return 2;
    const std::string ordem = argv[1];
    const char* senha = std::getenv("KT_PGSENHA");
    texto = std::string("SERVER NAME=") + argv[2] + "\r\nUSER NAME=kevra\r\nPASSWORD=" + (senha && *senha ? senha : "kevra") +
            "\r\nDEFAULT COMPANY=1\r\n";
    bool ok = true;
    if (ordem == "libexit" || ordem == "sem-libexit") {
        ok = conecta() && listas();
        if (ordem == "sem-libexit") {
            std::printf("hospede: fim sem LibExit\n");
            return ok ? 0 : 1;
        }
    } else if (ordem == "janela-antes") {
        ok = recusou("Ex_F_ArquivoRemessa", [] { Ex_F_ArquivoRemessa(nullptr, false); }) &&
             recusou("Ex_F_ArquivoRetorno", [] { Ex_F_ArquivoRetorno(nullptr, true); }) && recusou("SetEmpresa", [] { SetEmpresa(1); });
        ok = conecta() && empresa() && listas() && ok;
    } else if (ordem == "libexit-antes") {
        ok = !recusou("LibExit", [] { LibExit(); }) && conecta() && empresa() && listas();
    } else if (ordem == "reinicia") {
        ok = conecta() && listas() && !recusou("LibExit", [] { LibExit(); }) && conecta() && empresa() && listas();
    } else {
        return 2;
    }
    LibExit();
    std::printf("hospede: fim depois de LibExit\n");
    return ok ? 0 : 1;
}
