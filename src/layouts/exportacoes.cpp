/*
 * Expands the one list in exports_gen.h five times under changing macro definitions: into
 * declarations of the entry routines, into the C functions that call them, and into three lists of
 * names. A lookup passes the name through the list of its side, takes its address from the module
 * itself with dlsym, and casts it to that side's function type. InstalaLayoutsExportados hands
 * both lookups to the core.
 */
#include "layouts/exportacoes.h"

#include "core/erros.h"
#include "core/layouts_exportados.h"

#include <QFileInfo>

#include <dlfcn.h>

// Entries of this kind get neither a declaration nor a wrapper here; they count only in
// NomesExportados. The empty macro stays defined through both inclusions.
#define KT_EXPORT_VIDA(nome)
#define KT_EXPORT_REMESSA(nome, rotina) void rotina(TContextoRemessa*& form);
#define KT_EXPORT_RETORNO(nome, rotina) void rotina(TContextoRetorno*& form);
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO

// Each layout export passes the reference on to its entry routine, unchanged.
#define KT_EXPORT_REMESSA(nome, rotina) \
    KT_API void nome(TContextoRemessa** form) { rotina(*form); }
#define KT_EXPORT_RETORNO(nome, rotina) \
    KT_API void nome(TContextoRetorno** form) { rotina(*form); }
#include "exports_gen.h"
#undef KT_EXPORT_VIDA
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO

const QStringList& NomesExportados()
{
    static const QStringList nomes = [] {
        QStringList n;
#define KT_EXPORT_VIDA(nome) n << QStringLiteral(#nome);
#define KT_EXPORT_REMESSA(nome, rotina) n << QStringLiteral(#nome);
#define KT_EXPORT_RETORNO(nome, rotina) n << QStringLiteral(#nome);
#include "exports_gen.h"
#undef KT_EXPORT_VIDA
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
        return n;
    }();
    return nomes;
}

const QStringList& NomesLayoutRemessa()
{
    static const QStringList nomes = [] {
        QStringList n;
// The kinds left out still need an empty macro, or their entries in the include would not compile.
#define KT_EXPORT_VIDA(nome)
#define KT_EXPORT_REMESSA(nome, rotina) n << QStringLiteral(#nome);
#define KT_EXPORT_RETORNO(nome, rotina)
#include "exports_gen.h"
#undef KT_EXPORT_VIDA
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
        return n;
    }();
    return nomes;
}

const QStringList& NomesLayoutRetorno()
{
    static const QStringList nomes = [] {
        QStringList n;
#define KT_EXPORT_VIDA(nome)
#define KT_EXPORT_REMESSA(nome, rotina)
#define KT_EXPORT_RETORNO(nome, rotina) n << QStringLiteral(#nome);
#include "exports_gen.h"
#undef KT_EXPORT_VIDA
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
        return n;
    }();
    return nomes;
}

namespace {

// The handle of the object this code lives in: the module, or a test program linking it.
void* proprioModulo()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&proprioModulo), &info) || !info.dli_fname)
        return nullptr;
    const QString objeto = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
    // The program itself is opened with a null name, since dlopen may refuse an executable given
    // by path. An object whose path cannot be resolved goes the same way.
    const QString programa = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (objeto.isEmpty() || objeto == programa)
        return dlopen(nullptr, RTLD_LAZY);
    // RTLD_NOLOAD gives a handle only to what is already loaded, so a second copy of the module
    // never comes in.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

void* buscaExport(const QString& nome, const QStringList& permitidos)
{
    // The list is asked first because dlsym also searches the module's dependencies and would find
    // a name such as malloc. It also keeps a name of the other side from being cast to the wrong
    // function type.
    if (!permitidos.contains(nome, Qt::CaseSensitive))
        throw ErroCarregandoDll();
    void* modulo = proprioModulo();
    if (!modulo)
        throw ErroCarregandoDll();
    void* f = dlsym(modulo, nome.toLocal8Bit().constData());
    // This gives back only the reference dlopen took; the module stays loaded while its code runs,
    // so f remains valid.
    dlclose(modulo);
    if (!f)
        throw ErroCarregandoDll();
    return f;
}

} // namespace

TLayoutRemessa BuscaLayoutRemessa(const QString& nome)
{
    return reinterpret_cast<TLayoutRemessa>(buscaExport(nome, NomesLayoutRemessa()));
}

TLayoutRetorno BuscaLayoutRetorno(const QString& nome)
{
    return reinterpret_cast<TLayoutRetorno>(buscaExport(nome, NomesLayoutRetorno()));
}

void InstalaLayoutsExportados()
{
    kt::InstalaBuscaLayoutRemessa(&BuscaLayoutRemessa);
    kt::InstalaBuscaLayoutRetorno(&BuscaLayoutRetorno);
}
