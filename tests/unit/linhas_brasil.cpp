/*
 * Supplies three titles for the Banco do Brasil writers' tests, written straight into the
 * context's rows. Account, company and remittance values are shared, the titles carry what varies,
 * and PagadoresLongos() provides the payers, which is why no payer column appears here. Sequence
 * numbers, dates and fine percentages are ready-made texts, so values that depend on one another
 * must be changed together.
 */
#include "linhas_brasil.h"

#include "linhas_titulos.h"

namespace kt::teste {

void LinhasBrasil(ContextoMemoria& ctx)
{
    // TOTAL_LINHAS has to fit the titles below: they are numbered 000002 to 000004, and one line
    // before and one after them make 000005. A fourth title would need 000006. The agency digit
    // and the acceptance flag are in lower case, so the golden files also fix the case in which
    // they come out.
    const Valores comum = {
        {"CODIGO_EMPRESA_BANCO", "1234567"},
        {"PREFIXO_AGENCIA", "1234"},
        {"DIGITO_AGENCIA", "x"},
        {"CONTA_CORRENTE", "12345"},
        {"DIGITO_CONTA_CORRENTE", "6"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"NUMERO_REMESSA", 42},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"ACEITE_COBRANCA", "s"},
        {"VARIACAO_CARTEIRA", "19"},
        {"DIAS_RECEB_APOS_VENCIMENTO", 30},
        {"TOTAL_LINHAS", "000005"},
    };
    // DATA_MULTA is the day after DATA_VENCIMENTO on each title, also across a month's end: 280225
    // gives 010325 and 310325 gives 010425. PORCENTAGEM_MULTA_CHAR is the percentage times 100 in
    // four digits, so 2.0 is 0200 and 0.4 is 0040; the last is a fine below 1 that whole-number
    // handling would lose. The first NOSSO_NUMERO is the company code 1234567 followed by ten
    // digits, the second is only five digits and the third is empty.
    const std::vector<Valores> titulos = {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "12345670000000001"},
            {"CARTEIRA_IMPRESSAO", "17"},
            {"TIPO_COBRANCA", 4.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"DATA_EMISSAO", "150125"},
            {"DIAS_PROTESTO", 10},
            {"INSTRUCAO_1", "06"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
            {"OBSERVACAO", "Pedido 77 entrega parcial"},
            {"PORCENTAGEM_MULTA", 2.0},
            {"DATA_MULTA", "010325"},
            {"PORCENTAGEM_MULTA_CHAR", "0200"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 1.0},
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "98765"},
            {"CARTEIRA_IMPRESSAO", "31"},
            {"TIPO_COBRANCA", 0.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"DATA_EMISSAO", "160125"},
            {"DIAS_PROTESTO", 31},
            {"INSTRUCAO_1", "06"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"OBSERVACAO", " "},
            {"PORCENTAGEM_MULTA", 0.0},
            {"DATA_MULTA", "110325"},
            {"PORCENTAGEM_MULTA_CHAR", "0000"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 0.0},
        },
        {
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", ""},
            {"CARTEIRA_IMPRESSAO", "11"},
            {"TIPO_COBRANCA", 2.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "1"},
            {"NUMERO_TITULO", "abc/9"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"DATA_EMISSAO", "170125"},
            {"DIAS_PROTESTO", 0},
            {"INSTRUCAO_1", "00"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000150"},
            {"VALOR_ABATIMENTO", "0000000000200"},
            {"OBSERVACAO", QString::fromUtf8("Obs: ação")},
            {"PORCENTAGEM_MULTA", 0.4},
            {"DATA_MULTA", "010425"},
            {"PORCENTAGEM_MULTA_CHAR", "0040"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 0.0},
        },
    };
    // The titles go in by order of their SEQUENCIAL_LINHA; that text is fixed, so reordering them
    // means renumbering them.
    AdicionaTitulos(ctx.linhas, comum, PagadoresLongos(), titulos);
}

} // namespace kt::teste
