/*
 * Builds the two remittance rows in memory that stand in for the query an AutBank writer reads.
 * Values that are the same on both rows sit in one table and those that differ in another, and
 * AdicionaTitulos receives both along with the payers from Pagadores(). The golden files depend on
 * these exact texts, so a changed value here changes what they must hold.
 */
#include "linhas_autbank.h"

#include "linhas_titulos.h"

namespace kt::teste {

void LinhasAutBank(ContextoMemoria& c)
{
    // The guarantor's name has a blank at each end and two accented letters, so the golden file
    // also fixes how blanks and accents come out.
    const Valores comum = {
        {"CODIGO_BANCO_REMESSA", 623},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"DESC_BANCO", "623BANCO PAN"},
        {"SACADOR_AVALISTA", QString::fromUtf8(" Avalista Ação S/A ")},
    };
    // Line numbers start at 000002, leaving 000001 for a line ahead of the titles. The fine is
    // given twice and both forms must agree: 2.5 with four decimals and no point is 25000, filled
    // to 13 digits as 0000000025000. The second title has no DESC_BANCO_CORRESPONDENTE, and its
    // two-digit number 77 contrasts with the first's eleven digits.
    AdicionaTitulos(c.linhas, comum, Pagadores(), {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"DESC_BANCO_CORRESPONDENTE", "237BANCO BRADESCO"},
            {"CODIGO_BANCO", 237},
            {"CARTEIRA_IMPRESSAO", "6"},
            {"NOSSO_NUMERO", "12345678901"},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_4C", "0000000025000"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "S"},
            {"DATA_EMISSAO", "150125"},
            {"INSTRUCAO_1", "6"},
            {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 5},
            {"MOEDA", 0},
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"CODIGO_BANCO", 33},
            {"CARTEIRA_IMPRESSAO", "1"},
            {"NOSSO_NUMERO", "77"},
            {"PORCENTAGEM_MULTA", 0.0},
            {"PORCENTAGEM_MULTA_4C", "0000000000000"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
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
            {"MOEDA", 9},
        },
    });
}

} // namespace kt::teste
