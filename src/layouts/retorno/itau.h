#pragma once
// Itaú's CNAB 400 return layout (control field at 38-62, bank number from 63, motive codes
// at 378, sequence number at 395), read by the Itaú, C6 Bank and UBS Pactual readers and,
// with their own fields and motive tables, by the Sofisa, Voiter and Prosper readers.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Itaú's motive texts, by occurrence (03, 17, 16) and code.
const TabelaDeMotivos& MotivosItau();

// What a reader on the Itaú layout sets apart from the others.
struct VarianteItau {
    int bancoArquivo = 341;                // name check
    int bancoTitulo = 341;                 // LocalizaSequencialTitulo
    int bancoConta = 341;                  // LocalizaChaveConta
    int bancoLiquidacao = 341;             // BuscaInstrucaoBancoLiquida, when no fixed list
    std::vector<int> ocorrenciasLiquidam;  // fixed list of settling occurrences, if any
    bool le444 = false;                    // reads rgLayout item 2 besides item 1
    std::function<bool(const QString&)> reconhece;  // record type "1" when empty
    Passo empresa;                         // the company's code at the bank, first, if read
    int identificacaoTamanho = 12;         // identificacaoEmpresaBanco from 18
    int seuNumeroPosicao = 117, seuNumeroTamanho = 10;
    int correspondenteTamanho = 0;         // NOSSO_NUMERO_CORRESPONDENTE from 63, if read
    int nossoNumeroPosicao = 63, nossoNumeroTamanho = 8;
    bool numeroConta = true;               // numeroConta from 24 (5); else 0
    bool carteira = false;                 // CARTEIRA_BANCO from 108 (1), given to the account lookup
    bool copiaDataOperacao = true;         // DATA_OPERACAO := DATA_MOVIMENTO
    bool desconto = true;                  // VALOR_DESCONTO from 241 (13)
    bool pagoComDespesa = true;            // VALOR_PAGO plus a positive VALOR_DESPESA
    int creditoPosicao = 296;              // DATA_CREDITO (6), no header fallback...
    int creditoCaucionada = 0;             // ...or from here for pledged collection, if given
    int motivosTamanho = 8;                // at 378, codes of 2
    TabelaMotivos motivos;                 // a table of the reader's own (tabelaMotivos when empty)
    const TabelaDeMotivos* tabelaMotivos = nullptr;   // MotivosItau() when null; the rows keep the codes
    bool errosRejeicao = false;            // error row for an instruction on an unknown title
    QString mensagemNome;
    QString mensagemLayout;
    FamiliaCabecalho familia = FamiliaCabecalho::Propria;  // header codes besides bancoArquivo
    std::vector<int> outrosBancosCabecalho;                // and these
};

LeitorRetorno LeitorLayoutItau(const VarianteItau& v);

// The reader that `monta` describes, built once per entry routine (each passes its own
// lambda) on first use.
template <typename F>
const LeitorRetorno& LeitorItauUnico(F monta)
{
    static const LeitorRetorno r = LeitorLayoutItau(monta());
    return r;
}

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaItauVersaoJan00(TContextoRetorno*& form);
void ImportaRetornoCobrancaItauNovoCNAB400(TContextoRetorno*& form);
void ImportaRetornoCobrancaC6Bank(TContextoRetorno*& form);
void ImportaRetornoCobrancaUbsPactual(TContextoRetorno*& form);
