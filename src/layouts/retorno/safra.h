#pragma once
// The Safra CNAB 400 return layout (Safra, Safra version 1 and HSBC read it), on which the
// Fibra readers build too: the company's control field at 38-62, the bank's title number
// from 63, occurrence and its date at 109-116, amounts at 176 and 254, sequence at 395.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Safra's motive texts, keyed by the 3-character code alone: every row is under
// occurrence 0, whatever the line's occurrence.
const TabelaDeMotivos& MotivosSafra();
// HSBC's motive texts: rows only under occurrence 6.
const TabelaDeMotivos& MotivosHSBC();

// An empty text put into a column: a number column takes it as null.
Passo TextoVazio(const QString& coluna);

// A CNAB 400 reader of the "CNAB 400" item alone, with one bank code for the name check,
// the lookups and the settlement. Its detail record "1" runs `passos`, then takes LINHA
// (395, 6) and completes the row (BuscaDadosTitulo). Caixa's readers build on it too.
LeitorRetorno LeitorCnab400(int banco, const QString& mensagemNome, const QString& mensagemLayout,
                            std::vector<Passo> passos);

// What a reader on the Safra layout sets apart from the others.
struct VarianteSafra {
    int banco = 422;                     // every lookup and the settlement
    QString mensagemNome;
    QString mensagemLayout;
    bool empresaBancoVazia = true;       // CODIGO_EMPRESA_BANCO := empty text
    int nossoNumeroPosicao = 63;         // NOSSO_NUMERO
    int nossoNumeroTamanho = 8;
    // Before the account lookup, after chaveConta: numeroConta, the company's
    // identification and whatever else the reader gives the lookup.
    std::vector<Passo> conta;
    Passo dataOperacao;                  // after DATA_MOVIMENTO, when set
    bool segundaDespesa = true;          // VALOR_DESPESA adds 189 (13) to 176 (13)
    int creditoPosicao = 296;            // DATA_CREDITO (6), no header fallback
    Passo motivos;                       // fills MOTIVO_REJEICAO
};

LeitorRetorno LeitorLayoutSafra(const VarianteSafra& v);

// A reader on the Safra layout, built once on first use.
template <typename F>
const LeitorRetorno& LeitorSafra(F monta)
{
    static const LeitorRetorno r = LeitorLayoutSafra(monta());
    return r;
}

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaSafra(TContextoRetorno*& form);
void ImportaRetornoCobrancaSafrav1(TContextoRetorno*& form);
void ImportaRetornoCobrancaHSBC(TContextoRetorno*& form);
