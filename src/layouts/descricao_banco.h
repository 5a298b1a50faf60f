#pragma once
// The banks' descriptions: each family of layouts says, in its readers' file
// (layouts/retorno/<família>.cpp), what the module knows of its banks beside the code that
// writes and reads them:
//
// - the exports of its writers and readers, by the C names of host/exports.list (the places
//   name them, and the writers with no reader of their layout are listed with why);
// - where each layout puts a title's keys and bank number (LugarDoTitulo), and the
//   canonical form of each bank's number, declared by the one family of the bank's own
//   layouts;
// - the refusals its writers quote, as codes of the bank's return motive table, whose texts
//   are read from the table the reader decodes the motives with.
//
// The central pieces are made from these: LugaresDosTitulos and NumeroCanonico
// (numero_banco.h), the writers' motive maps (Recusas<Banco>, conferencia_titulo.h), the
// writer-meets-reader pairs of the tests. A test keeps the exports of the descriptions and
// those of host/exports.list equal, and every refusal code present in its bank's table.
//
//   DescricaoDaFamilia DescricaoVotorantim()
//   {
//       DescricaoDaFamilia d("votorantim");
//       d.lugares = {Lugar400("Votorantim CNAB 400", 655, {"ex_gera_remessa_cobranca_votorantim"},
//                             {"ex_importa_retorno_cobranca_votorantim"}, kControle, {63, 10, 63})};
//       d.formas = {FormaComoDada(655)};
//       return d;
//   }

#include "layouts/numero_banco.h"
#include "layouts/recusas_remessa.h"

#include <QString>

#include <functional>
#include <vector>

namespace kt::layouts {

// A refusal of the writers as a code of the bank's return motive table: the occurrence it
// comes back under and the motive code.
struct CodigoDeRecusa {
    Conferencia conferencia;
    int ocorrencia;
    const char* codigo;
};

// The refusals a bank's writers quote: codes of the table its reader decodes the motives
// with, so that a writer names what the bank's return would.
struct RecusasDescritas {
    using Tabela = std::function<QString(int ocorrencia, const QString& codigo)>;
    RecusasDescritas(const char* banco_, Tabela tabela_, std::vector<CodigoDeRecusa> codigos_, qint64 limite = 0)
        : banco(banco_), tabela(std::move(tabela_)), codigos(std::move(codigos_)), limiteCentavos(limite)
    {
    }

    const char* banco = "";   // as the refusal names it ("Bradesco")
    // The table's text of a code under an occurrence; empty when it has none.
    Tabela tabela;
    std::vector<CodigoDeRecusa> codigos;
    qint64 limiteCentavos = 0;   // the highest amount the bank registers; 0: none stated

    // The motives with their texts read from the table; a code "03/20".
    MotivosBanco Motivos() const;
};

// A writer of the family whose layout no reader of the module reads, and why.
struct EscritorSemLeitor {
    const char* exportacao;
    const char* porque;
};

struct DescricaoDaFamilia {
    explicit DescricaoDaFamilia(const char* nome_) : nome(nome_) {}

    const char* nome = "";   // the family's file (bradesco: layouts/retorno/bradesco.cpp)
    std::vector<LugarDoTitulo> lugares;
    // The canonical forms of the banks whose own layouts these are (each bank declared by
    // one family; the places of another family may name it).
    std::vector<FormaDoBanco> formas;
    std::vector<EscritorSemLeitor> semLeitor;
    std::vector<RecusasDescritas> recusas;
};

// Every family's description: each family's function (`Descricao<Família>()`, in its readers'
// file) named once in the list of descricao_banco.cpp.
const std::vector<DescricaoDaFamilia>& DescricoesDasFamilias();

// The motives a bank's writers quote, by the name its description gives them ("Bradesco");
// none when no family describes that bank's refusals.
const MotivosBanco& RecusasDe(const char* banco);

// Helpers the families share: Itaú's layout gives the document number written at 111-120
// back at 117-126 (itau.cpp); the codes of the Bocom BBM 107 layout's group 03, which
// Rendimento's table shares (bocombbm107.cpp).
LugarDoTitulo ComDocumentoItau(LugarDoTitulo l);
std::vector<CodigoDeRecusa> RecusasDoGrupo03Bocom();

} // namespace kt::layouts
