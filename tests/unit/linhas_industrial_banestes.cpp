/*
 * Fills the context's rows with three titles for writer tests, from one table of shared company,
 * agency and guarantor values and one of values per title. The payers come from PagadoresLongos(),
 * and AdicionaTitulos receives all three parts. Between them the titles cover filled, zero, empty
 * and absent values of the same columns.
 */
#include "linhas_industrial_banestes.h"

#include "linhas_titulos.h"

namespace kt::teste {

// Goes through AdicionaTitulos and not the variant that adds common titles, so dates, amounts and
// instructions are spelled out for each title.
void LinhasIndustrial(ContextoMemoria& ctx)
{
    // Company and agency have different document numbers under the same type code 02, so only the
    // number tells which one a writer used. The state is in lower case, which makes its conversion
    // visible.
    const Valores comum = {
        {"CODIGO_EMPRESA_BANCO", "123456789"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"NOME_BANCO", "Banco Correspondente Ltda"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_SACADOR", "02"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"TIPO_INSCRICAO_AGENCIA", "02"},
        {"INSCRICAO_AGENCIA", "11222333000144"},
        {"TIPO_CNPJ_REMESSA", "E"},
        {"LOGRADOURO_SACADOR", "Av. Paulista, 1000"},
        {"BAIRRO_SACADOR", "Bela Vista"},
        {"CEP_SACADOR", "01310100"},
        {"CIDADE_SACADOR", QString::fromUtf8("São Paulo")},
        {"ESTADO_SACADOR", "sp"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"VALOR_MULTA_FORMATADO", "0000002469"},
    };
    // The fine has three states: 2.5 with its text 0250, no fine columns at all, and a percentage
    // of 0.0 without the text. IMPRIME_BOLETO is likewise 1, 0 and absent. The third
    // VALOR_MORA_DIARIA, 1000000000010, has a digit in the first of its 13 places, so a field that
    // keeps fewer places gives a different result from one that keeps them all. That title also
    // has an empty NOSSO_NUMERO, acceptance and second instruction.
    const std::vector<Valores> titulos = {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "45123"},
            {"CARTEIRA_IMPRESSAO", "3"},
            {"CODIGO_INSTRUCAO_COBRANCA", "24"},
            {"NUMERO_TITULO", "123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"CODIGO_BANCO", 21},
            {"ACEITE_COBRANCA", "s"},
            {"DATA_EMISSAO", "150125"},
            {"INSTRUCAO_1", "6"},
            {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 5},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_CHAR", "0250"},
            {"IMPRIME_BOLETO", 1},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "98765432"},
            {"CARTEIRA_IMPRESSAO", "1"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "1234567890"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"CODIGO_BANCO", 237},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"INSTRUCAO_1", "00"},
            {"INSTRUCAO_2", "00"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"IMPRIME_SACADOR_AVALISTA", 0},
            {"DIAS_PROTESTO", 0},
            {"IMPRIME_BOLETO", 0},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", ""},
            {"CARTEIRA_IMPRESSAO", "4"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "abc9"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"CODIGO_BANCO", 604},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"INSTRUCAO_1", "1"},
            {"INSTRUCAO_2", ""},
            {"VALOR_MORA_DIARIA", "1000000000010"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000200"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 30},
            {"PORCENTAGEM_MULTA", 0.0},
        },
    };
    // No line numbers are set in either table, so the order of the titles here is the only order
    // these values give.
    AdicionaTitulos(ctx.linhas, comum, PagadoresLongos(), titulos);
}

} // namespace kt::teste
