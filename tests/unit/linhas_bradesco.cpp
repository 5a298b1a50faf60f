/*
 * Prepares the in-memory data for the Bradesco writers' tests: three titles in the remittance
 * query and, separately, the guarantor's address record. The two functions are tied by the
 * document number 11222333000181, which each title carries in INSCRICAO_EMPRESA_SACADOR and under
 * which the address is registered. Registration is a step of its own, so a test can fill the
 * titles and leave the address out. If the number changes in one function it must change in the
 * other.
 */
#include "linhas_bradesco.h"

#include "linhas_titulos.h"

namespace kt::teste {

// The layout number is a parameter because it is the one value here that a caller chooses; it goes
// into the shared table and so reaches all three rows alike.
void LinhasBradesco(ContextoMemoria& ctx, int layoutRemessa)
{
    // What the query repeats on every row, besides the shared values: account, remittance.
    const Valores comum = {
        {"CODIGO_EMPRESA_BANCO", "1234567"},
        {"CARTEIRA_IMPRESSAO", "9"},
        {"PREFIXO_AGENCIA", "1234"},
        {"CONTA_CORRENTE", "56789"},
        {"DIGITO_CONTA_CORRENTE", "5"},
        {"SACADOR_AVALISTA_PREENCHIDO", QString::fromUtf8("Avalista Ação S/A")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
        {"DESC_BANCO", "123BANCO EXEMPLO"},
        {"NOME_BANCO_REMESSA", "BANCO EXEMPLO"},
        {"LAYOUT_REMESSA", layoutRemessa},
    };
    // Each title pairs edge cases. NOSSO_NUMERO is plain digits, then a lone point, then a zero
    // between blanks, while the third title's NOSSO_NUMERO_BRADESCO is padded on both sides. The
    // third fine has zero percentages but an amount of 5.0, so percentage and amount can be told
    // apart. The second title has a 44-character payer name and a 49-character address beside its
    // 25-character formatted form, and gives NOTA_FISCAL without NOTA_SAIDA.
    const std::vector<Valores> titulos = {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"PORCENTAGEM_MULTA", 2.5},
            {"NOSSO_NUMERO", "12345"},
            {"NOSSO_NUMERO_BRADESCO", "00098765432"},
            {"IMPRIME_BOLETO", 1},
            {"NUMERO_TITULO", "nf123-1"},
            {"ESPECIE_BOLETO", "DM"},
            {"INSTRUCAO_1", "6"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 0.0},
            {"TIPO_COBRANCA", 2.0},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São Paulo 100")},
            {"ENDERECO_CLIENTE_FORMATADO", QString::fromUtf8("Rua São Paulo 100")},
            {"CIDADE_CLIENTE", QString::fromUtf8("São José dos Campos")},
            {"UF_CLIENTE", "SP"},
            {"CEP_CLIENTE", "12245000"},
            {"FONE_CLIENTE", "12 33334444"},
            {"NOTA_SAIDA", 123},
            {"NOTA_FISCAL", "123"},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"PORCENTAGEM_MULTA", 3.0},
            {"NOSSO_NUMERO", "."},
            {"IMPRIME_BOLETO", 0},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "123456789012"},
            {"ESPECIE_BOLETO", "NP"},
            {"ACEITE_COBRANCA", "N"},
            {"VALOR_DESCONTO", "0000000000150"},
            {"VALOR_ABATIMENTO", "0000000000050"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 0.0},
            {"TIPO_COBRANCA", 1.0},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima 1500 cj 121 bloco B"},
            {"ENDERECO_CLIENTE_FORMATADO", "Avend 1500 cj 121 bloco B"},
            {"CIDADE_CLIENTE", "Rio de Janeiro"},
            {"UF_CLIENTE", "rj"},
            {"CEP_CLIENTE", "20040002"},
            {"FONE_CLIENTE", "21 22223333"},
            {"NOTA_FISCAL", "123456789012"},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"PORCENTAGEM_MULTA_CHAR", "0000"},
            {"VALOR_MULTA", 5.0},
            {"PORCENTAGEM_MULTA", 0.0},
            {"NOSSO_NUMERO", " 0 "},
            {"NOSSO_NUMERO_BRADESCO", "  34512  "},
            {"IMPRIME_BOLETO", 2},
            {"CODIGO_INSTRUCAO_COBRANCA", "6"},
            {"NUMERO_TITULO", "dup-3"},
            {"ESPECIE_BOLETO", "RC"},
            {"ACEITE_COBRANCA", "s"},
            {"INSTRUCAO_1", "0"},
            {"INSTRUCAO_2", "0"},
            {"VALOR_MORA_DIARIA", "0000000000010"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 1.0},
            {"TIPO_COBRANCA", 2.0},
            {"ENDERECO_CLIENTE_FORMATADO", QString::fromUtf8("Praça da Sé s/n")},
            {"NOTA_SAIDA", 4567},
            {"NOTA_FISCAL", "4567"},
        },
    };
    // Columns that a title does not set, such as VALOR, are left to AdicionaTitulosComuns.
    AdicionaTitulosComuns(ctx.qryRemessaCNAB400(), comum, titulos);
}

// Stores the address under the number the titles carry, so it has to run before a writer looks the
// guarantor up. The padding counts characters, not UTF-8 bytes, because the text is decoded first:
// the 35-character street gains 10 blanks and the 9-character city gains 11. leftJustified does
// not cut here, so a longer text would exceed the width.
void CadastraAvalista(ContextoMemoria& ctx)
{
    // As the query gives it: the street part and the city blank-filled to 45 and 20.
    ctx.registro7.Cadastra(QStringLiteral("11222333000181"),
                           {
                               {"endereco", QString::fromUtf8("Rua das Acácias, 50, Jardim América").leftJustified(45)},
                               {"cep", "01234567"},
                               {"cidade", QString::fromUtf8("São Paulo").leftJustified(20)},
                               {"uf", "SP"},
                           });
}

} // namespace kt::teste
