#include "support/rotinas_exportadas.h"

#include <map>
#include <string>

#define KT_EXPORT_VIDA(nome)
#define KT_EXPORT_REMESSA(nome, rotina) void rotina(TContextoRemessa*& form);
#define KT_EXPORT_RETORNO(nome, rotina) void rotina(TContextoRetorno*& form);
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO

namespace kt::teste {

namespace {

template <typename Rotina>
Rotina Busca(const std::map<std::string, Rotina>& rotinas, const char* exportacao)
{
    const auto r = rotinas.find(exportacao);
    return r == rotinas.end() ? nullptr : r->second;
}

} // namespace

RotinaRemessa RotinaDoEscritor(const char* exportacao)
{
    static const std::map<std::string, RotinaRemessa> rotinas = {
#define KT_EXPORT_REMESSA(nome, rotina) {#nome, ::rotina},
#define KT_EXPORT_RETORNO(nome, rotina)
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
    };
    return Busca(rotinas, exportacao);
}

RotinaRetorno RotinaDoLeitor(const char* exportacao)
{
    static const std::map<std::string, RotinaRetorno> rotinas = {
#define KT_EXPORT_REMESSA(nome, rotina)
#define KT_EXPORT_RETORNO(nome, rotina) {#nome, ::rotina},
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
    };
    return Busca(rotinas, exportacao);
}

const char* NomeDaRotina(const char* exportacao)
{
    static const std::map<std::string, const char*> nomes = {
#define KT_EXPORT_REMESSA(nome, rotina) {#nome, #rotina},
#define KT_EXPORT_RETORNO(nome, rotina) {#nome, #rotina},
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO
    };
    return Busca(nomes, exportacao);
}

} // namespace kt::teste
