// A Qt host that owns its QApplication, built twice: linked to the module, and loading it
// with dlopen (KT_HOSPEDE_DLOPEN, the module's path in KT_BIBLIOTECA). It calls the exports
// in the order the run names, prints what each call did and ends with 0 when every call
// behaved as a host may expect.
//
//   hospede_qt_ligado ORDEM SERVIDOR
//   hospede_qt_dlopen ORDEM SERVIDOR
//
// ORDEM: "libexit" (DBSyncXE, SetEmpresa, both lists modeless, LibExit, return from main:
// the README's order), "sem-libexit" (the same without LibExit), "descarrega" (LibExit,
// then dlclose), "descarrega-sem-libexit" (dlclose with the lists open), "janela-antes"
// (the exports before DBSyncXE), "reinicia" (DBSyncXE after LibExit), "locale" (a host in
// another locale keeps it; the module's windows are in Brazilian Portuguese).
#include <M51872_KT77013.h>

#include "hospede.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#ifdef KT_HOSPEDE_DLOPEN
#include <dlfcn.h>
#endif

namespace {

struct Modulo {
    void (*dbSync)(void*, void*, const char*) = nullptr;
    void (*setEmpresa)(double) = nullptr;
    void (*remessa)(void*, bool) = nullptr;
    void (*retorno)(void*, bool) = nullptr;
    void (*libExit)() = nullptr;
    void* handle = nullptr;
};

Modulo m;
std::string texto;

bool carrega()
{
#ifdef KT_HOSPEDE_DLOPEN
    m.handle = dlopen(KT_BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        std::printf("hospede: %s\n", dlerror());
        return false;
    }
    m.dbSync = reinterpret_cast<decltype(m.dbSync)>(dlsym(m.handle, "DBSyncXE"));
    m.setEmpresa = reinterpret_cast<decltype(m.setEmpresa)>(dlsym(m.handle, "SetEmpresa"));
    m.remessa = reinterpret_cast<decltype(m.remessa)>(dlsym(m.handle, "Ex_F_ArquivoRemessa"));
    m.retorno = reinterpret_cast<decltype(m.retorno)>(dlsym(m.handle, "Ex_F_ArquivoRetorno"));
    m.libExit = reinterpret_cast<decltype(m.libExit)>(dlsym(m.handle, "LibExit"));
#else
    m = {DBSyncXE, SetEmpresa, Ex_F_ArquivoRemessa, Ex_F_ArquivoRetorno, LibExit, nullptr};
#endif
    return m.dbSync && m.setEmpresa && m.remessa && m.retorno && m.libExit;
}

bool descarrega()
{
#ifdef KT_HOSPEDE_DLOPEN
    const bool ok = dlclose(m.handle) == 0;
    std::printf("hospede: dlclose %s\n", ok ? "feito" : dlerror());
    return ok;
#else
    return false;
#endif
}

bool conecta() { return !hospede::Recusou("DBSyncXE", [] { m.dbSync(nullptr, nullptr, texto.c_str()); }); }
bool empresa() { return !hospede::Recusou("SetEmpresa", [] { m.setEmpresa(1); }); }
bool sai() { return !hospede::Recusou("LibExit", [] { m.libExit(); }); }
bool listas()
{
    const bool ok = !hospede::Recusou("Ex_F_ArquivoRemessa", [] { m.remessa(nullptr, false); }) &&
                    !hospede::Recusou("Ex_F_ArquivoRetorno", [] { m.retorno(nullptr, false); });
    QApplication::processEvents();
    return ok;
}

QString localeDaLista()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Arquivo de Remessa"))
            return w->locale().name();
    return QStringLiteral("(sem lista)");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3)
        return 2;
    const std::string ordem = argv[1];
    texto = hospede::TextoConexao(argv[2]);
    QApplication app(argc, argv);
    if (!carrega())
        return 2;
    bool ok = true;
    if (ordem == "libexit" || ordem == "sem-libexit" || ordem == "descarrega" || ordem == "descarrega-sem-libexit") {
        ok = conecta() && empresa() && listas();
        if (ordem == "sem-libexit") {
            std::printf("hospede: fim sem LibExit\n");
            return ok ? 0 : 1;
        }
        if (ordem == "descarrega-sem-libexit") {
            ok = descarrega() && ok;
            std::printf("hospede: fim sem LibExit\n");
            return ok ? 0 : 1;
        }
    } else if (ordem == "janela-antes") {
        ok = hospede::Recusou("Ex_F_ArquivoRemessa", [] { m.remessa(nullptr, false); }) && hospede::Recusou("Ex_F_ArquivoRetorno", [] { m.retorno(nullptr, true); }) &&
             hospede::Recusou("SetEmpresa", [] { m.setEmpresa(1); });
        ok = conecta() && empresa() && listas() && ok;
    } else if (ordem == "reinicia") {
        ok = conecta() && listas() && sai() && conecta() && empresa() && listas();
    } else if (ordem == "locale") {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ok = conecta() && listas();
        const QString host = QLocale().name(), lista = localeDaLista();
        std::printf("hospede: locale do host %s, da lista %s\n", qPrintable(host), qPrintable(lista));
        ok = ok && host == QLatin1String("en_US") && lista == QLatin1String("pt_BR");
    } else {
        return 2;
    }
    ok = sai() && ok;
    std::printf("hospede: locale do host depois de LibExit %s\n", qPrintable(QLocale().name()));
    if (ordem == "locale")
        ok = ok && QLocale().name() == QLatin1String("en_US");
    if (ordem == "descarrega")
        ok = descarrega() && ok;
    std::printf("hospede: fim depois de LibExit\n");
    return ok ? 0 : 1;
}
