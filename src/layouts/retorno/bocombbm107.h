#pragma once
// The Bocom BBM 107 CNAB 400 return layout, which takes its bank from the return, and
// its motive table. The Rendimento and Factoring NA returns are read in the same order
// with other positions, as variants of it.

#include "layouts/retorno/cnab400.h"

namespace kt::layouts::retorno {

// The groups of occurrences 03, 15 and 16 of the Bocom BBM 107 table, which replace
// the Bradesco table's group 03 and add two of their own.
const TabelaDeMotivos& MotivosProprioBocomBBM107();
// The whole table: those groups, and the Bradesco table for every other occurrence.
const TabelaDeMotivos& MotivosBocomBBM107();

// What a reader of this layout sets apart; the defaults are Bocom BBM 107's.
struct VarianteBocomBBM107 {
    // Name check, both lookups and the settlement; by default the return's bank.
    int banco = kBancoDaConsulta;
    QString mensagemNome;
    QString mensagemLayout;
    std::vector<int> itensLidos{1, 2};
    int cabecalhoPosicao = 0;               // header value kept (6), 0 for none
    bool identificacaoEmpresa = true;       // IDENTIFICACAO_EMPRESA from 18 (20)
    int nossoNumeroPosicao = 63, nossoNumeroTamanho = 11;
    // Company identification given to LocalizaChaveConta; length 0 gives it empty.
    int identificacaoPosicao = 21, identificacaoTamanho = 17;
    bool copiaDataOperacao = true;          // DATA_OPERACAO := DATA_MOVIMENTO
    bool somaDespesa = false;               // 189 (13) added to VALOR_DESPESA
    bool encargos = true;                   // VALOR_ENCARGOS from 267 (13)
    Passo credito;                          // DATA_CREDITO; plain date of 386 (6) when empty
    int motivosPosicao = 378, motivosTamanho = 8;
    const TabelaDeMotivos* motivos = nullptr;  // MotivosBocomBBM107() when null
    int linhaTamanho = 6;                   // LINHA from 395
    std::function<bool(Leitura&)> liquida;  // BuscaInstrucaoBancoLiquida with banco when empty
};

LeitorRetorno LeitorLayoutBocomBBM107(const VarianteBocomBBM107& v);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaBocomBBM107(TContextoRetorno*& form);
