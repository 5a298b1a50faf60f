/*
 * Turns the generated export list into lookup tables from an export's name to its routine or the
 * routine's name, and collects the export names that the layout descriptions mention. The list is
 * a series of macro calls, included once to declare the routines and again inside each table, with
 * the macros defined anew to produce what that place needs. Tables and name lists are static
 * locals, built at the first call and then shared. A test can thus walk the described names and
 * look each one up.
 */
#include "support/rotinas_exportadas.h"

#include "layouts/descricao_banco.h"

#include <map>
#include <set>
#include <string>

// Stays defined and empty for all the inclusions below, while the other two macros are undefined
// after each so that the next can redefine them.
#define KT_EXPORT_VIDA(nome)
// Declared outside the namespace, which is why the tables refer to the routines with a leading
// "::".
#define KT_EXPORT_REMESSA(nome, rotina) void rotina(TContextoRemessa*& form);
#define KT_EXPORT_RETORNO(nome, rotina) void rotina(TContextoRetorno*& form);
#include "exports_gen.h"
#undef KT_EXPORT_REMESSA
#undef KT_EXPORT_RETORNO

namespace kt::teste {

namespace {

// Each name once, where it first stands.
void Acrescenta(std::vector<const char*>& nomes, std::set<std::string>& vistos, const char* nome)
{
    // The set compares text, not addresses, so equal names from different descriptions count once.
    // The vector keeps the original pointer, so the descriptions' strings must outlive it.
    if (vistos.insert(nome).second)
        nomes.push_back(nome);
}

// Serves function pointers and names alike, since nullptr converts to either.
template <typename Rotina>
Rotina Busca(const std::map<std::string, Rotina>& rotinas, const char* exportacao)
{
    const auto r = rotinas.find(exportacao);
    return r == rotinas.end() ? nullptr : r->second;
}

} // namespace

RotinaRemessa RotinaDoEscritor(const char* exportacao)
{
    // The reader macro expands to nothing here, leaving only pairs of export name and writer.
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

const std::vector<const char*>& EscritoresDasDescricoes()
{
    // Writers that stand in a family's places come before its writers without a reader, and one
    // that appears in both keeps its first position.
    static const std::vector<const char*> nomes = [] {
        std::vector<const char*> n;
        std::set<std::string> vistos;
        for (const kt::layouts::DescricaoDaFamilia& d : kt::layouts::DescricoesDasFamilias()) {
            for (const kt::layouts::LugarDoTitulo& l : d.lugares)
                for (const char* escritor : l.escritores)
                    Acrescenta(n, vistos, escritor);
            for (const kt::layouts::EscritorSemLeitor& s : d.semLeitor)
                Acrescenta(n, vistos, s.exportacao);
        }
        return n;
    }();
    return nomes;
}

const std::vector<const char*>& LeitoresDasDescricoes()
{
    static const std::vector<const char*> nomes = [] {
        std::vector<const char*> n;
        std::set<std::string> vistos;
        for (const kt::layouts::DescricaoDaFamilia& d : kt::layouts::DescricoesDasFamilias())
            for (const kt::layouts::LugarDoTitulo& l : d.lugares)
                for (const char* leitor : l.leitores)
                    Acrescenta(n, vistos, leitor);
        return n;
    }();
    return nomes;
}

const char* NomeDaRotina(const char* exportacao)
{
    // Both macros give text here, so writers and readers share one table.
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
