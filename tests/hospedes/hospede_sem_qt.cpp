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

#include "hospede.h"

#include <cstdio>
#include <string>

namespace {

std::string texto;

bool conecta() { return !hospede::Recusou("DBSyncXE", [] { DBSyncXE(nullptr, nullptr, texto.c_str()); }); }
bool empresa() { return !hospede::Recusou("SetEmpresa", [] { SetEmpresa(1); }); }
bool listas()
{
    return !hospede::Recusou("Ex_F_ArquivoRemessa", [] { Ex_F_ArquivoRemessa(nullptr, false); }) &&
           !hospede::Recusou("Ex_F_ArquivoRetorno", [] { Ex_F_ArquivoRetorno(nullptr, false); });
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3)
        return 2;
    const std::string ordem = argv[1];
    texto = hospede::TextoConexao(argv[2]);
    bool ok = true;
    if (ordem == "libexit" || ordem == "sem-libexit") {
        ok = conecta() && listas();
        if (ordem == "sem-libexit") {
            std::printf("hospede: fim sem LibExit\n");
            return ok ? 0 : 1;
        }
    } else if (ordem == "janela-antes") {
        ok = hospede::Recusou("Ex_F_ArquivoRemessa", [] { Ex_F_ArquivoRemessa(nullptr, false); }) &&
             hospede::Recusou("Ex_F_ArquivoRetorno", [] { Ex_F_ArquivoRetorno(nullptr, true); }) && hospede::Recusou("SetEmpresa", [] { SetEmpresa(1); });
        ok = conecta() && empresa() && listas() && ok;
    } else if (ordem == "libexit-antes") {
        ok = !hospede::Recusou("LibExit", [] { LibExit(); }) && conecta() && empresa() && listas();
    } else if (ordem == "reinicia") {
        ok = conecta() && listas() && !hospede::Recusou("LibExit", [] { LibExit(); }) && conecta() && empresa() && listas();
    } else {
        return 2;
    }
    LibExit();
    std::printf("hospede: fim depois de LibExit\n");
    return ok ? 0 : 1;
}
