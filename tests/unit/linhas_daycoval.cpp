/*
 * Puts three titles into the context's rows for the Daycoval writers' tests. One table holds the
 * company, guarantor and remittance values common to the three, the other what each title varies:
 * bank, portfolio, number forms, discount and invoice. AdicionaTitulos receives both tables
 * together with the payers from Pagadores().
 */
#include "linhas_daycoval.h"

#include "linhas_titulos.h"

namespace kt::teste {

// The titles are passed in the order the golden files expect, so a new case belongs at the end,
// where it leaves the earlier ones in place.
void LinhasDaycoval(ContextoMemoria& c)
{
    // The two guarantor type columns hold different codes, 04 and 03, so the output reveals which
    // of them a writer took.
    const Valores comum = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_SACADOR", "04"},
        {"TIPO_INSCRICAO_SACADOR2", "03"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
        {"USO_BANCO_COBRANCA", "uso do banco 123"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"SACADOR_AVALISTA_PREENCHIDO", QString::fromUtf8("Avalista Ação S/A")},
        {"MOEDA", 0},
        {"SEQUENCIAL_LINHA", "000009"},   // not used: the writers count their lines
        {"TOTAL_LINHAS", "000009"},
    };
    // Discount and rebate appear in three combinations: a discount of 1050 without a date plus a
    // rebate of 500, a rebate of 500 alone, and a discount of 250 dated 200325 alone. NOSSO_NUMERO
    // is 5, 8 and 13 characters long, and the first NOSSO_NUMERO_BRADESCO ends in a lower-case
    // letter. Invoice dates have a four-digit year, 15012025, where title dates have two, 150125.
    // The first access key has its full 44 digits. On the second title the invoice columns are
    // left out altogether, which is a different case from the third title's empty key.
    AdicionaTitulos(c.linhas, comum, Pagadores(), {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"CARTEIRA_REMESSA", "4"},
            {"CODIGO_BANCO", 237},
            {"NOSSO_NUMERO", "12345"},
            {"NOSSO_NUMERO_BRADESCO", "0009876543p"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "87654321"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "s"},
            {"DATA_EMISSAO", "150125"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000001050"},
            {"VALOR_ABATIMENTO", "0000000000500"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 5},
            {"NOTA_SAIDA", 123},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000123456"},
            {"DATA_EMISSAO_NOTA", "15012025"},
            {"CHAVE_ACESSO_NFE", "35250112345678000195550010000001231000001234"},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"CARTEIRA_REMESSA", "1"},
            {"CODIGO_BANCO", 707},
            {"NOSSO_NUMERO", "55667788"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "99"},
            {"CODIGO_INSTRUCAO_COBRANCA", "04"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000500"},
            {"IMPRIME_SACADOR_AVALISTA", 0},
            {"DIAS_PROTESTO", 0},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"CARTEIRA_REMESSA", "4"},
            {"CODIGO_BANCO", 341},
            {"NOSSO_NUMERO", "1234567890123"},
            {"NOSSO_NUMERO_BRADESCO", "00011122233"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "12345678"},
            {"CODIGO_INSTRUCAO_COBRANCA", "1"},
            {"NUMERO_TITULO", "dup-3"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"VALOR_MORA_DIARIA", "0000000000010"},
            {"DATA_DESCONTO", "200325"},
            {"VALOR_DESCONTO", "0000000000250"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 10},
            {"NOTA_SAIDA", 4567},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000000999"},
            {"DATA_EMISSAO_NOTA", "17012025"},
            {"CHAVE_ACESSO_NFE", ""},
        },
    });
}

} // namespace kt::teste
