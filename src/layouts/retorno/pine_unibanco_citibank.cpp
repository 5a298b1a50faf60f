// Readers of the Pine, Unibanco and Citibank CNAB 400 returns, on the positions of the
// Santander layout.
#include "layouts/retorno/pine_unibanco_citibank.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/santander.h"

namespace kt::layouts::retorno {

// Each row is stored under occurrence 0, so a direct lookup with a line's own occurrence, say 6,
// would ask for "6|02" and find nothing. That is why the Pine reader passes the table through
// MotivosPorCodigo instead of giving it to Motivos as it is.
const TabelaDeMotivos& MotivosPine()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for readers that hold on to it.
    static const TabelaDeMotivos tabela{
        {0, "02", "ENTRADA CONFIRMADA"},
        {0, "03", "TRANSAÇÃO REJEITADA"},
        {0, "04", "TRANSF. DE CARTEIRA (ENTRADA)"},
        {0, "05", "TRANSF. DE CARTEIRA (BAIXA)"},
        {0, "06", "LIQUIDAÇÃO NORMAL"},
        {0, "07", "LIQUIDAÇÃO POR CONTA"},
        {0, "08", "LIQUIDAÇÃO POR SALDO"},
        {0, "09", "BAIXA AUTOMÁTICA"},
        {0, "10", "BAIXA POR INSTRUÇÃO"},
        {0, "11", "EM SER"},
        {0, "12", "ABATIMENTO CONCEDIDO"},
        {0, "13", "ABATIMENTO CANCELADO"},
        {0, "14", "VENCIMENTO ALTERADO"},
        {0, "15", "LIQUIDAÇÃO EM CARTÓRIO"},
        {0, "16", "LIQUIDAÇÃO POR COMPENSAÇÃO"},
        {0, "17", "OUTRAS LIQUIDAÇÕES"},
        {0, "18", "JUROS DISPENSADOS"},
        {0, "19", "TARIFAS BANCÁRIAS"},
        {0, "20", "OUTRAS BAIXAS"},
        {0, "21", "BAIXA POR PROTESTO"},
        {0, "22", "ENTRADA POR TRANSFERÊNCIA"},
        {0, "23", "CAMPO ESPECIAL ALTERADO"},
        {0, "24", "CONFIRM. RECEBE INSTR NÃO PROTESTAR"},
        {0, "25", "ENVIADO PARA CARTÓRIO"},
        {0, "26", "PROTESTO SUSTADO"},
        {0, "27", "PROTESTO NÃO SUSTADO"},
        {0, "28", "PROTESTO DEVOLVIDO PARA CARTÓRIO"},
        {0, "29", "DÉBITO DE CUSTOS CARTORIAIS"},
        {0, "30", "BAIXA POR TRANSFERÊNCIA"},
        {0, "31", "ENTRADA DE SUSTAÇÃO DE PROTESTO"},
        {0, "33", "ENTRADA DE PEDIDO DE PROTESTO"},
        {0, "34", "EMISSÃO DE CARTA DE PROTESTO"},
        {0, "49", "PEDIDO DE BAIXA ACEITADO"},
        {0, "50", "PEDIDO DE BAIXA REJEITADO"},
        {0, "51", "PEDIDO DE ALTERAÇÃO REJEITADO"},
        {0, "52", "PEDIDO DE ALTERAÇÃO ACATADO"},
        {0, "86", "PAGAMENTO"},
        {0, "87", "COBRANÇA PARCIAL"},
        {0, "88", "PAGAMENTO APÓS A BAIXA"},
        {0, "98", "AMORTIZAÇÕES"},
        {0, "99", "OUTROS"},
    };
    return tabela;
}

// Also stored under occurrence 0 alone and wrapped by its reader in the same way. The codes are
// this bank's own: 05 is a transfer between portfolios in the Pine table and an invalid movement
// code here, so rows cannot be moved from one table to the other by code.
const TabelaDeMotivos& MotivosUnibanco()
{
    static const TabelaDeMotivos tabela{
        {0, "05", "Tipo de transação / código do movimento inválido"},
        {0, "07", "Agência / conta e dígito inválido"},
        {0, "08", "Nosso número inválido"},
        {0, "09", "Nosso número duplicado"},
        {0, "10", "Carteira inválida"},
        {0, "11", "Forma de cadastramento do título inválida (Cliente não é troca de fitas)"},
        {0, "12", "Tipo de documento inválido"},
        {0, "13", "Identificação de emissão de bloqueto inválido"},
        {0, "15", "Características cobrança incompatível"},
        {0, "16", "Data de vencimento inválida"},
        {0, "18", "Vencimento fora do prazo de operação"},
        {0, "20", "Valor do título inválido"},
        {0, "21", "Espécie do título inválida"},
        {0, "23", "Aceite Inválido"},
        {0, "24", "Data da emissão inválida"},
        {0, "26", "Código de juros de mora inválido"},
        {0, "27", "Valor/taxa juros de mora inválido"},
        {0, "30", "Desconto a conceder não confere"},
        {0, "32", "Valor do IOF inválido"},
        {0, "33", "Valor do abatimento inválido"},
        {0, "34", "Valor do abatimento maior ou igual ao valor do título"},
        {0, "35", "Abatimento a conceder não confere"},
        {0, "36", "Abatimento já concedido"},
        {0, "37", "Código para protesto inválido"},
        {0, "38", "Prazo para protesto inválido"},
        {0, "39", "Pedido de protesto não permitido para o título"},
        {0, "41", "Pedido de cancelamento/sustação de protesto para títulos sem instrução de protesto"},
        {0, "42", "Código para baixa/devolução inválida"},
        {0, "43", "Prazo para baixa/devolução inválida"},
        {0, "44", "Código da moeda inválida"},
        {0, "46", "Tipo/Número de inscrição inválido"},
        {0, "48", "CEP inválido"},
        {0, "53", "Tipo/Número de inscrição do sacador/avalista inválidos"},
        {0, "57", "Código da Multa inválido"},
        {0, "58", "Data da multa inválida"},
        {0, "60", "Movimento pata título não cadastrado"},
        {0, "61", "Agência encarregada da cobrança inválida / Banco depositário é banco correspondente"},
        {0, "99", "Outros Motivos"},
    };
    return tabela;
}

// Unlike the two tables above, this one is keyed by the real occurrence, because a code changes
// meaning with it: 09 is "Comandada pelo Banco" under 10 and "Nosso Número duplicado" under 17.
// Only occurrences 6, 10, 15 and 17 have rows; a code under another occurrence yields an empty
// text. A new row must therefore carry the occurrence it belongs to.
const TabelaDeMotivos& MotivosCitiBank()
{
    static const TabelaDeMotivos tabela{
        {6, "01", "Por saldo"},
        {6, "02", "Por conta"},
        {6, "03", "No próprio Banco"},
        {6, "04", "Compensação Eletrônica (CEL)"},
        {6, "05", "Compensação Convencional"},
        {6, "07", "Após feriado local"},
        {10, "09", "Comandada pelo Banco"},
        {10, "10", "Comandada Cliente/CNAB"},
        {10, "11", "Comandada Cliente On-line"},
        {10, "12", "Decurso de Prazo Cliente"},
        {10, "13", "Decurso de Prazo Banco"},
        {10, "14", "Protestado"},
        {15, "08", "Em cartório"},
        {17, "01", "Por saldo"},
        {17, "02", "Por conta"},
        {17, "03", "No próprio Banco"},
        {17, "04", "Compensação Eletrônica (CEL)"},
        {17, "09", "Nosso Número duplicado"},
        {17, "11", "Forma de cadastro do título inválida"},
        {17, "15", "Caracter stica da cobrança incompleta"},
        {17, "16", "Id. registro de dados diferente de 1 (pos.1)"},
        {17, "18", "Vencimento fora do prazo de operação"},
        {17, "19", "Rejeitado por processo de crédito"},
        {17, "22", "Número bancário inválido (pos.63)"},
        {17, "23", "Nosso Número já validado anteriormente"},
        {17, "24", "Código de carteira inválido (pos. 108)"},
        {17, "25", "Id. Ocorrência inválido (pos.109)"},
        {17, "26", "Seu número inválido (pos. 111)"},
        {17, "27", "Data de vencimento inválida (pos. 121)"},
        {17, "28", "Valor do t tulo inválido (pos.127)"},
        {17, "29", "Banco cobrador inválido (pos.140)"},
        {17, "30", "Desconto a conceder não confere"},
        {17, "31", "Tipo de emissão inválida (pos.148)"},
        {17, "32", "Código de aceite diferente de N (pos. 150)"},
        {17, "33", "Data de emissão inválida (pos.151)"},
        {17, "34", "Cod. Instrução inválido (pos.157)"},
        {17, "38", "Prazo para protesto inválido (t tulo à vencer)"},
        {17, "39", "Pedido de protesto não permitido para o t tulo"},
        {17, "41", "Tipo ou n.º inscrição sacado inválida (pos.219)"},
        {17, "43", "Falta nome do sacado (pos.235)"},
        {17, "44", "Falta endereço do sacado (pos.275)"},
        {17, "46", "Cep inválido ou praça não coberta (pos.330)"},
        {17, "47", "Falta Cidade do sacado (pos.335)"},
        {17, "48", "Falta Sigla da UF do sacado ( os.350)"},
        {17, "49", "Sigla UF incompatível com o CEP"},
        {17, "50", "Número de seq. de dados inválida (pos.395)"},
        {17, "52", "Id.de trailler diferente de 9"},
    };
    return tabela;
}

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// Starts from the variant that VarianteDoBanco gives for the bank and overrides only what differs;
// a member not assigned here keeps that starting value.
void ImportaRetornoCobrancaPine(TContextoRetorno*& form)
{
    // The reader is built once, on the first call, and serves the later ones. The lambda captures
    // nothing, and must stay that way: anything taken from form would stick to the returns read
    // afterwards.
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = VarianteDoBanco(643, QStringLiteral("Banco Pine S/A"), QStringLiteral("Pine S/A"));
        // An empty step takes the place of the one that would read the company's code at the bank.
        v.empresaBanco = Passo();
        // Together with the width below, this covers columns 117 to 126.
        v.seuNumeroPosicao = 117;
        v.seuNumeroTamanho = 10;
        v.nossoNumeroTamanho = 14;
        v.despesaCobranca = false;
        v.creditoPosicao = 386;
        v.creditoCaucionada = 111;
        // The motive field covers columns 302 to 351.
        v.motivo = Motivos(302, 50, MotivosPorCodigo(MotivosPine()));
        return v;
    }());
    LeRetorno(*form, leitor);
}

// Follows the same scheme as the Pine reader. The position of the number is not assigned, only its
// width, so a change to the starting variant's position also reaches this bank.
void ImportaRetornoCobrancaUnibanco(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = VarianteDoBanco(409, QStringLiteral("Banco Unibanco"), QStringLiteral("Unibanco"));
        v.nossoNumeroTamanho = 10;
        v.identificacaoTamanho = 11;
        v.creditoPosicao = 111;
        // Six columns, 380 to 385, have room for three of the table's two-character codes.
        v.motivo = Motivos(380, 6, MotivosPorCodigo(MotivosUnibanco()));
        return v;
    }());
    LeRetorno(*form, leitor);
}

// The title key of the control field is taken as it is, with no title lookup. The
// company's identification at 18, which the row keeps, also finds the account of a line
// whose control field holds no account key.
void ImportaRetornoCobrancaCitiBank(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = VarianteDoBanco(745, QStringLiteral("Banco CitiBank"), QStringLiteral("CitiBank"));
        // Lines that start with 1, 7 or 8 are details here; as the three are single characters,
        // DetalheTipo compares just the first character of the line.
        v.reconhece = DetalheTipo({"1", "7", "8"});
        // Covers columns 18 to 37 and is stored as a number, not as text.
        v.empresaBanco = Numero(18, 20, "CODIGO_EMPRESA_BANCO");
        // With the width below, the number covers columns 65 to 76.
        v.nossoNumeroPosicao = 65;
        v.nossoNumeroTamanho = 12;
        v.localizaTitulo = false;
        v.creditoCaucionada = 111;
        // The table goes in directly, so each code is looked up under the line's occurrence. This
        // overload keeps the table's address, which is valid because MotivosCitiBank returns a
        // static. The twenty columns, 302 to 321, hold up to ten two-character codes.
        v.motivo = Motivos(302, 20, MotivosCitiBank());
        return v;
    }());
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

// Describes, for each of the three banks, where the control field and the bank's number lie, and
// ties the names of the remittance and return routines to the bank's code. The positions are
// literals of their own, not taken from the variants above, so a change to a reader's places has
// to be weighed here as well.
DescricaoDaFamilia DescricaoPineUnibancoCitibank()
{
    DescricaoDaFamilia d("pine_unibanco_citibank");
    // The number's place is given as a start and a width: 63 and 11 reach column 73.
    d.lugares.push_back(Lugar400("Pine CNAB 400", 643, {"ex_gera_remessa_cobranca_pine"}, {"ex_importa_retorno_cobranca_pine"},
                                 kControle, {63, 11, 63}));
    // CitiBank takes the key as the title and looks nothing up by the number.
    d.lugares.push_back(Lugar400("CitiBank CNAB 400", 745, {"ex_gera_remessa_cobranca_citibank"},
                                 {"ex_importa_retorno_cobranca_citibank"}, kControle, {}));
    // The number and its check digit at 63-73; the reader reads the number alone (63-72).
    d.lugares.push_back(Lugar400("Unibanco CNAB 400", 409, {"ex_gera_remessa_cobranca_unibanco"},
                                 {"ex_importa_retorno_cobranca_unibanco"}, kControle, {63, 11, 63}, kComDigito));
    // One form for each bank code listed above; a bank added to lugares needs its entry here too
    // if it is to follow the same pattern.
    d.formas = {FormaComoDada(409), FormaComoDada(643), FormaComoDada(745)};
    return d;
}

} // namespace kt::layouts
