#pragma once
// The Bradesco CNAB 400 return layout, which twelve readers share, and its motive table.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// The motive texts of the Bradesco layout, by occurrence (02, 03, 09, 10, 24, 27, 28,
// 30, 32, 35) and code.
const TabelaDeMotivos& MotivosBradesco();

// What a reader on the Bradesco layout sets apart from the others.
struct VarianteBradesco {
    int bancoArquivo = 237;              // name check
    int bancoTitulo = 237;               // LocalizaSequencialTitulo
    int bancoConta = 237;                // LocalizaChaveConta
    int bancoLiquidacao = 237;           // BuscaInstrucaoBancoLiquida, when no fixed list
    std::vector<int> ocorrenciasLiquidam;  // fixed list of settling occurrences, if any
    bool le444 = true;                   // reads rgLayout item 2 besides item 1
    bool carteira = false;               // CARTEIRA_BANCO from 23 (2)
    bool copiaDataOperacao = true;       // DATA_OPERACAO := DATA_MOVIMENTO
    bool despesa = true;                 // VALOR_DESPESA from 176 + 189
    bool creditoPelaOcorrencia = false;  // DATA_CREDITO always from 111 (else 296, or 111 when pledged)
    int identificacaoPosicao = 21, identificacaoTamanho = 17;
    // The company's control field (SEU_NUMERO, 25): the account key (10), then the title key (15).
    int controlePosicao = 38;
    int nossoNumeroPosicao = 71, nossoNumeroTamanho = 11;
    int cabecalhoPosicao = 380;
    QString mensagemNome;
    QString mensagemLayout;
    const TabelaDeMotivos* motivos = nullptr;  // MotivosBradesco() when null
    FamiliaCabecalho familia = FamiliaCabecalho::Bradesco;  // header codes besides bancoArquivo
};

LeitorRetorno LeitorLayoutBradesco(const VarianteBradesco& v);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaBradesco(TContextoRetorno*& form);
void ImportaRetornoCobrancaAthena(TContextoRetorno*& form);
void ImportaRetornoCobrancaBocomBBM(TContextoRetorno*& form);
void ImportaRetornoCobrancaSulInvest(TContextoRetorno*& form);
void ImportaRetornoCobrancaValeCred(TContextoRetorno*& form);
void ImportaRetornoCobrancaSifraOpiniao(TContextoRetorno*& form);
void ImportaRetornoCobrancaRedFactoring(TContextoRetorno*& form);
void ImportaRetornoCobrancaQIQuata(TContextoRetorno*& form);
void ImportaRetornoCobrancaUY3(TContextoRetorno*& form);
void ImportaRetornoCobrancaFinaxis(TContextoRetorno*& form);
void ImportaRetornoCobrancaOuribank(TContextoRetorno*& form);
void ImportaRetornoCobrancaBradescoGenerica(TContextoRetorno*& form);
