#pragma once
// The Santander CNAB 400 return layout (Santander, Santander Banespa, BIC, Banco do
// Nordeste). Its positions are those of several other banks' CNAB 400 returns (Pine,
// Unibanco, Citibank, Banco do Brasil), whose readers are variants of this one; its
// readers are CNAB 400 readers of the "CNAB 400" item alone (LeitorCnab400).

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// What a reader on this layout sets apart from the others.
struct VarianteSantander {
    int banco = 33;                        // name check, both lookups and the settlement
    std::vector<int> ocorrenciasLiquidam;  // fixed list of settling occurrences, if any
    std::function<bool(const QString&)> reconhece = DetalheTipo({"1"});
    int cabecalhoPosicao = 0;              // header value kept (6 characters), 0 for none
    // CODIGO_EMPRESA_BANCO; an empty step leaves the column untouched.
    Passo empresaBanco = Nulo(QStringLiteral("CODIGO_EMPRESA_BANCO"));
    bool identificacaoEmpresa = false;     // IDENTIFICACAO_EMPRESA from 18 (20)
    int seuNumeroPosicao = 38, seuNumeroTamanho = 25;
    // The company's control field: the account key (10) followed by the title key (15).
    int controlePosicao = 38;
    int nossoNumeroPosicao = 63, nossoNumeroTamanho = 8;
    bool localizaTitulo = true;            // false: the title key of the line as it is
    int numeroContaPosicao = 0, numeroContaTamanho = 0;  // 0: the account number is 0
    int identificacaoPosicao = 18, identificacaoTamanho = 20;
    std::vector<Passo> aposConta;          // columns read after the account lookup
    bool copiaDataOperacao = false;        // DATA_OPERACAO := DATA_MOVIMENTO
    bool despesaCobranca = true;           // VALOR_DESPESA from 176 plus 189, else 189 alone
    int tarifaPosicao = 0, tarifaTamanho = 0;  // a fee field added to 189 instead of 176
    // DATA_CREDITO from this position, or from creditoCaucionada for a pledged account;
    // `credito`, when set, decides instead.
    int creditoPosicao = 296, creditoCaucionada = 0;
    Passo credito;
    Passo motivo;                          // MOTIVO_REJEICAO; none: the empty text
    QString mensagemNome;
    QString mensagemLayout;
};

LeitorRetorno LeitorLayoutSantander(const VarianteSantander& v);

// The variant of a bank: its code for every lookup and its two messages, from the bank
// name as each message writes it.
VarianteSantander VarianteDoBanco(int banco, const QString& nome, const QString& nomeLayout);

// A table keyed by the motive code alone (its rows under occurrence 0), whatever the
// row's occurrence.
TabelaMotivos MotivosPorCodigo(const TabelaDeMotivos& tabela);

// BIC motive texts and Banco do Nordeste error texts, by code (occurrence 0).
const TabelaDeMotivos& MotivosBic();
const TabelaDeMotivos& ErrosBancoNordeste();

// The text padded on the left with "0" up to the width.
QString CompletaZeros(const QString& texto, int largura);

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaSantander(TContextoRetorno*& form);
void ImportaRetornoCobrancaBanespa(TContextoRetorno*& form);
void ImportaRetornoCobrancaBic(TContextoRetorno*& form);
void ImportaRetornoCobrancaBancoNordeste(TContextoRetorno*& form);
