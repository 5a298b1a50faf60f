/*
 * Provides the titles for the Fibra, Pine and ABC Brasil writers' tests, and a variant of them for
 * C6. LinhasFibra passes shared values and three titles to AdicionaTitulosComuns, which fills the
 * remittance query. LinhasC6 builds on that result and then edits one row in place, so it depends
 * on the order of the titles. A change to the base rows therefore reaches the C6 golden files too.
 */
#include "linhas_fibra.h"

#include "linhas_titulos.h"

namespace kt::teste {

// Both the direct and the correspondent case come from comparing banks: the remittance's bank is
// 224, and only the second title has that same number.
void LinhasFibra(ContextoMemoria& ctx)
{
    // These columns describe the remittance and its parties, with separate document numbers for
    // the company, the agency and the guarantor, so a writer that takes the wrong one shows it in
    // the output.
    const Valores comum = {
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"CODIGO_EMPRESA_BANCO", "4455"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"TIPO_INSCRICAO_SACADOR2", "04"},
        {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
        {"TIPO_INSCRICAO_AGENCIA", "02"},
        {"INSCRICAO_AGENCIA", "33444555000122"},
        {"TIPO_CNPJ_REMESSA", "E"},
        {"NOME_BANCO", "Banco Correspondente"},
        {"LOGRADOURO_SACADOR", "Av. Paulista, 1000"},
        {"BAIRRO_SACADOR", "Bela Vista"},
        {"CEP_SACADOR", "01310100"},
        {"CIDADE_SACADOR", QString::fromUtf8("São Paulo")},
        {"ESTADO_SACADOR", "SP"},
        {"CODIGO_BANCO_REMESSA", 224},
        {"CARTEIRA_REMESSA", "09"},
        {"LAYOUT_REMESSA", 1},
    };
    // The fine's forms must agree: 2.0 with four decimals is 20000, and 2 % of 123456 is 2469.12,
    // kept as 0000002469. The title of bank 224 has no NOSSO_NUMERO_BCOCORRESPONDENTE; the other
    // two have one, and the third leaves its own NOSSO_NUMERO empty. The second address is 50
    // characters long, to meet the limit of a fixed-width field.
    const std::vector<Valores> titulos = {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "00012345"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "981"},
            {"CODIGO_BANCO", 237},
            {"CARTEIRA_IMPRESSAO", "6"},
            {"TIPO_CARTEIRA", "I"},
            {"NUMERO_TITULO", "nf123-1"},
            {"ESPECIE_BOLETO", "DM"},
            {"INSTRUCAO_1", "6"},
            {"PORCENTAGEM_MULTA", 2.0},
            {"PORCENTAGEM_MULTA_4C", "0000000020000"},
            {"VALOR_MULTA_FORMATADO", "0000002469"},
            {"DATA_MULTA", "010325"},
            {"PORCENTAGEM_MORA_DIARIA", 3.0},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")},
            {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim São José")},
            {"CEP_CLIENTE", "01234000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
            {"DIAS_PROTESTO", 5},
            {"MOEDA", 1},
            {"NOTA_SAIDA", 123},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000123456"},
            {"DATA_EMISSAO_NOTA", "15012025"},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "12777"},
            {"CODIGO_BANCO", 224},
            {"CARTEIRA_IMPRESSAO", "D"},
            {"TIPO_CARTEIRA", "D"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "1234567890"},
            {"ESPECIE_BOLETO", "NP"},
            {"ACEITE_COBRANCA", "N"},
            {"INSTRUCAO_1", "00"},
            {"INSTRUCAO_2", "00"},
            {"PORCENTAGEM_MULTA", 0.0},
            {"PORCENTAGEM_MULTA_4C", "0000000000000"},
            {"VALOR_MULTA_FORMATADO", "0000000000"},
            {"DATA_MULTA", "110325"},
            {"PORCENTAGEM_MORA_DIARIA", 0.0},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500 cj 121 bloco B"},
            {"BAIRRO_CLIENTE", "Itaim Bibi"},
            {"CEP_CLIENTE", "04538132"},
            {"CIDADE_CLIENTE", "Rio de Janeiro"},
            {"UF_CLIENTE", "RJ"},
            {"DIAS_PROTESTO", 0},
            {"MOEDA", 9},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", ""},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "559988"},
            {"CODIGO_BANCO", 33},
            {"CARTEIRA_IMPRESSAO", "4"},
            {"TIPO_CARTEIRA", "I"},
            {"CODIGO_INSTRUCAO_COBRANCA", "06"},
            {"NUMERO_TITULO", "dup-3"},
            {"ESPECIE_BOLETO", "DS"},
            {"ACEITE_COBRANCA", "s"},
            {"INSTRUCAO_1", "0"},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_4C", "0000000025000"},
            {"VALOR_MORA_DIARIA", "0000000000010"},
            {"BAIRRO_CLIENTE", "Centro"},
            {"DIAS_PROTESTO", 10},
            {"MOEDA", 0},
            {"NOTA_SAIDA", 4567},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000000999"},
            {"DATA_EMISSAO_NOTA", "17012025"},
        },
    };
    // Invoice keys and other columns absent above are left to AdicionaTitulosComuns.
    AdicionaTitulosComuns(ctx.qryRemessaCNAB400(), comum, titulos);
}

// Replaces the only wallet that is not a digit, the "D" of the second title; "6" and "4" can stay.
// It fills the rows itself, so a test calls it instead of LinhasFibra, not after it.
void LinhasC6(ContextoMemoria& ctx)
{
    // The rows must exist before the cursor moves: First and Next land on the second title, whose
    // change is made between Edit and Post. The last First puts the cursor back on the first
    // title, so that a reader starting from the current row does not skip it. A title inserted
    // ahead of the second would make this edit hit the wrong row.
    LinhasFibra(ctx);
    DataSet& linhas = ctx.qryRemessaCNAB400();
    linhas.First();
    linhas.Next();
    linhas.Edit();
    linhas.FieldByName(QStringLiteral("CARTEIRA_IMPRESSAO")).SetAsString(QStringLiteral("7"));
    linhas.Post();
    linhas.First();
}

} // namespace kt::teste
