/*
 * Fills a test's remittance rows with three fixed Safra titles. Each row is merged from the values
 * common to the file, a payer taken by position from Pagadores() and the title's own values, and
 * AdicionaTitulos refuses a column named by two of them.
 */
#include "linhas_safra.h"

#include "linhas_titulos.h"

namespace kt::teste {

// Title i gets payer i, so changing the order of the titles also changes who pays them.
// Pagadores() must hold at least three payers, or AdicionaTitulos throws before it adds a row.
void LinhasSafra(ContextoMemoria& c)
{
    const Valores comum = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"NUMERO_REMESSA", 42},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"CODIGO_BANCO", 422},
        {"QTD_TITULOS", 3.0},
        {"VALOR_TOTAL_TITULOS", 1234.56},
        {"TOTAL_LINHAS", "000005"},
    };
    // DATA_MULTA is the day after the due date, also in the title without a fine: 280225 gives
    // 010325 and 310325 gives 010425. Amounts that are text are in cents, 0000000001050 being
    // 10.50, while interest and fine are plain numbers such as 1.5 and 0.33.
    AdicionaTitulos(c.linhas, comum, Pagadores(), {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "123456789"},
            {"MOEDA", 0},
            {"DIAS_PROTESTO", 5},
            {"TIPO_COBRANCA", 0.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "S"},
            {"DATA_EMISSAO", "150125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 1.5},
            {"VALOR_MULTA_DIARIA", 0.33},
            {"PORCENTAGEM_MULTA", 2.0},
            {"DATA_MULTA", "010325"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000001050"},
            {"VALOR_ABATIMENTO", "0000000000500"},
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "77"},
            {"MOEDA", 9},
            {"DIAS_PROTESTO", 0},
            {"TIPO_COBRANCA", 2.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "06"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 0.0},
            {"VALOR_MULTA_DIARIA", 0.0},
            {"PORCENTAGEM_MULTA", 0.0},
            {"DATA_MULTA", "110325"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000500"},
        },
        {
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", "123456789"},
            {"MOEDA", 0},
            {"DIAS_PROTESTO", 10},
            {"TIPO_COBRANCA", 1.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "dup-3"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 0.1},
            {"VALOR_MULTA_DIARIA", 0.0},
            {"PORCENTAGEM_MULTA", 2.5},
            {"DATA_MULTA", "010425"},
            {"DATA_DESCONTO", "200325"},
            {"VALOR_DESCONTO", "0000000000250"},
            {"VALOR_ABATIMENTO", "0000000000000"},
        },
    });
}

} // namespace kt::teste
