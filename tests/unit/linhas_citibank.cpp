/*
 * Fills three data sets for the tests of the CitiBank family: the bank, the company parameters and
 * the remittance titles. The first two get one column and one row each, while the titles go
 * through AdicionaTitulosComuns, which completes them with values not listed here. Tests of
 * several banks' writers share these rows, so a change made for one bank can alter the expected
 * files of the others.
 */
#include "linhas_citibank.h"

#include "linhas_titulos.h"

namespace kt::teste {

void LinhasCitiBank(ContextoMemoria& ctx)
{
    // Columns are declared before the row that fills them, and the name must be the same in both
    // calls. The company name holds two accented letters in a row, which shows how a writer
    // converts them.
    DefineColunas(ctx.Q_Banco(), {{"CODIGO_BANCO", kt::FieldType::Int32}});
    AdicionaLinha(ctx.Q_Banco(), {{"CODIGO_BANCO", 453}});
    DefineColunas(ctx.Q_Parametros(), {{"RAZAO_SOCIAL", kt::FieldType::String}});
    AdicionaLinha(ctx.Q_Parametros(), {{"RAZAO_SOCIAL", QString::fromUtf8("Conceição Ltda")}});
    const Valores comum = {
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"CARTEIRA_IMPRESSAO", "100"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"PREFIXO_AGENCIA", "1234"},
        {"CONTA_CORRENTE", "56789"},
        {"DIGITO_CONTA_CORRENTE", "0"},
        {"CODIGO_EMPRESA_BANCO", "4455"},
        {"TIPO_COBRANCA", 1.0},
    };
    // Protest days and instruction are varied apart: 5 days with instruction 6, none with 0, and
    // 10 days with 0, so a writer that looks at one differs from a writer that looks at the other.
    // Only the third title adds VALOR_MULTA to its percentage, whose text 0250 is 2.5 times 100.
    // The observations are 38 characters long, accented, and empty.
    const std::vector<Valores> titulos = {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "123456789012"},
            {"ESPECIE_BOLETO", "DM"},
            {"NUMERO_TITULO", "nf123-1"},
            {"IMPRIME_BOLETO", 1},
            {"INSTRUCAO_1", "6"},
            {"DIAS_PROTESTO", 5},
            {"PORCENTAGEM_MULTA", 2.0},
            {"OBSERVACAO", "Nao receber apos 30 dias do vencimento"},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")},
            {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim América")},
            {"CEP_CLIENTE", "01234000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
            {"MOEDA", 9},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "77"},
            {"ESPECIE_BOLETO", "NP"},
            {"NUMERO_TITULO", "1234567890"},
            {"IMPRIME_BOLETO", 0},
            {"CODIGO_INSTRUCAO_COBRANCA", "06"},
            {"ACEITE_COBRANCA", "N"},
            {"INSTRUCAO_1", "0"},
            {"INSTRUCAO_2", "00"},
            {"DIAS_PROTESTO", 0},
            {"PORCENTAGEM_MULTA", 0.0},
            {"PORCENTAGEM_MULTA_CHAR", "0000"},
            {"OBSERVACAO", QString::fromUtf8("Cobrança simples")},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500"},
            {"BAIRRO_CLIENTE", "Itaim Bibi"},
            {"CEP_CLIENTE", "04538132"},
            {"CIDADE_CLIENTE", "Rio de Janeiro"},
            {"UF_CLIENTE", "RJ"},
            {"MOEDA", 0},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", "98765"},
            {"ESPECIE_BOLETO", "01"},
            {"NUMERO_TITULO", "dup-3"},
            {"IMPRIME_BOLETO", 1},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"ACEITE_COBRANCA", "s"},
            {"INSTRUCAO_1", "0"},
            {"DIAS_PROTESTO", 10},
            {"VALOR_MULTA", 250.0},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_CHAR", "0250"},
            {"OBSERVACAO", ""},
            {"BAIRRO_CLIENTE", "Centro"},
            {"MOEDA", 9},
        },
    };
    // Title 1 sets no instruction code and title 3 no payer name, so those columns depend on what
    // AdicionaTitulosComuns supplies.
    AdicionaTitulosComuns(ctx.qryRemessaCNAB400(), comum, titulos);
}

} // namespace kt::teste
