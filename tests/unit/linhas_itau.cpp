/*
 * Fills a test's in-memory tables with fixed Itaú remittance rows. One entry point serves the
 * current layout: each of its rows is merged from the account and title values here and the shared
 * ones in linhas_titulos.cpp, and a guarantor's address is registered under its CNPJ. The other
 * serves the legacy table, whose columns and bank row are defined first and which is then filled
 * with two titles of ready-formatted text. Between calls only the list of legacy columns is kept;
 * the rows go into the ContextoMemoria that is passed in.
 */
#include "linhas_itau.h"

#include "linhas_titulos.h"

namespace kt::teste {

// The values here complete those of TitulosComuns title by title, so a column given there must not
// be given again: the first title names no VALOR_MULTA because 24.69 is shared, while the third
// sets it to 0.0 because the shared third title has none. The guarantor's key, 11222333000181, has
// the same digits as CPF_CNPJ_AVALISTA in the shared values, and the two must change together.
void LinhasItau(ContextoMemoria& ctx)
{
    // The codes are text, which keeps them digit for digit; LAYOUT_REMESSA is the one number.
    const Valores comum = {
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "12340056789"},
        {"CODIGO_EMPRESA_BANCO", "1234567"},
        {"INSCRICAO_EMPRESA", "11222333000181"},
        {"CARTEIRA_IMPRESSAO", "109"},
        {"TIPO_CARTEIRA", "I"},
        {"LAYOUT_REMESSA", 2},
    };
    // The forms of a fine have to agree. In the first title 2.0 percent of 1234.56 is 24.69, so
    // 0000002469 here goes with the shared 24.69 and 0200; in the second the amount is zero and
    // only the percentage is left, as 3.0 and 0300. DATA_MULTA_240 is the day after the due date,
    // with a four-digit year: 280225 gives 01032025. The second title also has the long values, an
    // address of 49 characters and a PIX key of 80.
    AdicionaTitulosComuns(ctx.qryRemessaCNAB400(), comum, {
        {
            {"SEQUENCIAL_TITULO_RECEBER", 1001},
            {"SEU_NUMERO", "0000000001000000000001001"},
            {"NOSSO_NUMERO", "12345678"},
            {"NUMERO_TITULO", "nf00000123-001"},
            {"ESPECIE_BOLETO", "01"},
            {"INSTRUCAO_1", "09"},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São Paulo 100")},
            {"BAIRRO_CLIENTE", "Jardim Paulista"},
            {"CEP_CLIENTE", "12245000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São José dos Campos")},
            {"UF_CLIENTE", "SP"},
            {"DIAS_PROTESTO", 5},
            {"QR_CODE_ID_LOCATION", ""},
            {"QR_CODE_CHAVE_PIX", "pix@comercio.com.br"},
            {"VALOR_MULTA_FORMATADO", "0000002469"},
            {"PORCENTAGEM_MULTA", 2.0},
            {"DATA_MULTA_240", "01032025"},
        },
        {
            {"SEQUENCIAL_TITULO_RECEBER", 1002},
            {"SEU_NUMERO", "0000000001000000000001002"},
            {"NOSSO_NUMERO", "12345678"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "dup-2"},
            {"ESPECIE_BOLETO", "DMI"},
            {"ACEITE_COBRANCA", "s"},
            {"INSTRUCAO_1", "0"},
            {"INSTRUCAO_2", ""},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima 1500 cj 121 bloco B"},
            {"BAIRRO_CLIENTE", "Pinheiros"},
            {"CEP_CLIENTE", "05422000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
            {"QR_CODE_ID_LOCATION", "0123456789abcdef0123456789abcdef01234567"},
            {"QR_CODE_CHAVE_PIX", "12345678-aaaa-bbbb-cccc-1234567890ab12345678-aaaa-bbbb-cccc-1234567890abXXXXXXXX"},
            {"VALOR_MULTA_FORMATADO", "0000000000"},
            {"PORCENTAGEM_MULTA", 3.0},
            {"PORCENTAGEM_MULTA_CHAR", "0300"},
            {"DATA_MULTA_240", "11032025"},
        },
        {
            {"SEQUENCIAL_TITULO_RECEBER", 1003},
            {"SEU_NUMERO", "0000000001000000000001003"},
            {"NOSSO_NUMERO", ""},
            {"CODIGO_INSTRUCAO_COBRANCA", "6"},
            {"NUMERO_TITULO", "1234567890"},
            {"ESPECIE_BOLETO", "02"},
            {"ACEITE_COBRANCA", ""},
            {"INSTRUCAO_1", "6"},
            {"INSTRUCAO_2", "0"},
            {"VALOR_MORA_DIARIA", "0000000000150"},
            {"BAIRRO_CLIENTE", "Centro"},
            {"DIAS_PROTESTO", 10},
            {"QR_CODE_ID_LOCATION", "loc-3"},
            {"VALOR_MULTA", 0.0},
            {"VALOR_MULTA_FORMATADO", "0000000000"},
            {"PORCENTAGEM_MULTA", 0.0},
            {"PORCENTAGEM_MULTA_CHAR", "0000"},
            {"DATA_MULTA_240", "01042025"},
        },
    });

    // As the guarantor query gives it: the street part and the city blank-filled to 45 and 20.
    ctx.registro7.Cadastra(QStringLiteral("11222333000181"),
                           {
                               {"endereco", QString::fromUtf8("Rua das Acácias, 50, Jardim América").leftJustified(45)},
                               {"cep", "01234567"},
                               {"cidade", QString::fromUtf8("São José do Rio Preto").leftJustified(20)},
                               {"uf", "SP"},
                               {"tipo_entidade", "J"},
                               {"rg_inscricao", "11222333000181"},
                           });
}

// A test that adds its own legacy rows calls this in place of LinhasItauLegado, not before it,
// since that function calls it as well and everything would be defined twice.
void DefineLegado(ContextoMemoria& ctx, int banco)
{
    // Built on the first call and shared by the later ones, which works because the list does not
    // depend on banco.
    static const std::vector<ColunaTeste> colunas = [] {
        std::vector<ColunaTeste> c;
        // These columns are text because blanks and leading zeros are part of their values: "
        // 000002" kept as a number would lose both.
        for (const char* n :
             {"NOME_EMPRESA", "DATA_REMESSA", "NUMERO_REMESSA", "NUMERO_INSCRICAO", "SEQUENCIAL_TITULO_RECEBER",
              "NUMERO_TITULO_BANCO", "CARTEIRA", "TIPO_CARTEIRA", "CODIGO_INSTRUCAO_COBRANCA", "NUMERO_TITULO",
              "DATA_VENCIMENTO", "VALOR", "DATA_EMISSAO", "DATA_DESCONTO", "DESCONTO", "TIPO_INSCRICAO", "CNPJ",
              "RAZAO_SOCIAL", "ENDERECO", "BAIRRO", "CIDADE", "UF", "CEP", "SEQUENCIAL_LINHA", "TOTAL_LINHAS",
              "NUMERO_CONTA", "PREFIXO_AGENCIA", "DIGITO_AGENCIA", "DIGITO_CONTA_CORRENTE", "SEU_NUMERO", "NOSSO_NUMERO"})
            c.push_back({QString::fromLatin1(n), FieldType::String});
        // The number columns are added outside the loop, which makes each of its names a String.
        // LinhasItauLegado gives them no value, nor DIGITO_AGENCIA, SEU_NUMERO and NOSSO_NUMERO,
        // so a test that depends on one of these has to set it.
        c.push_back({QStringLiteral("CODIGO_AGENCIA"), FieldType::Int32});
        c.push_back({QStringLiteral("MORA_DIARIA"), FieldType::Float});
        c.push_back({QStringLiteral("UTILIZA_COBREBEMX"), FieldType::Int32});
        return c;
    }();
    DefineColunas(ctx.arquivoItau, colunas);
    DefineColunas(ctx.banco, {{QStringLiteral("CODIGO_BANCO"), FieldType::Int32}, {QStringLiteral("NOME"), FieldType::String}});
    AdicionaLinha(ctx.banco, {{"CODIGO_BANCO", banco}, {"NOME", "BANCO"}});
    // Puts the cursor on the first row, so that code reading the bank's fields finds a current row
    // without moving there itself.
    ctx.banco.First();
}

void LinhasItauLegado(ContextoMemoria& ctx, int banco)
{
    // The columns have to be there before the rows below name them.
    DefineLegado(ctx, banco);
    // Numbers formatted by the database carry a sign blank before their digits.
    const Valores comum = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"NUMERO_REMESSA", "42"},
        {"NUMERO_INSCRICAO", "11222333000181"},
        {"NUMERO_CONTA", "56789"},
        {"PREFIXO_AGENCIA", "1234"},
        {"DIGITO_CONTA_CORRENTE", " 5"},
        {"CARTEIRA", "109"},
        {"TOTAL_LINHAS", " 000004"},
    };
    // Texts come already cut to their width, unlike those of LinhasItau: "Jardim Pauli" has 12
    // characters, "São José dos Ca" 15, and the second title's name and address 40 each. That
    // title's payer is a person, whose 11 digits are zero-filled on the left to 14, and its
    // DATA_DESCONTO of 000000 goes with a discount of zero.
    AdicionaTitulos(ctx.arquivoItau, comum, {
        {
            {"SEQUENCIAL_LINHA", " 000002"},
            {"SEQUENCIAL_TITULO_RECEBER", "S1001"},
            {"NUMERO_TITULO_BANCO", "1234567"},
            {"TIPO_CARTEIRA", "I"},
            {"CODIGO_INSTRUCAO_COBRANCA", " 01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", " 0000000123456"},
            {"DATA_EMISSAO", "150125"},
            {"DATA_DESCONTO", "200225"},
            {"DESCONTO", " 0000000001500"},
            {"TIPO_INSCRICAO", "02"},
            {"CNPJ", "12345678000195"},
            {"RAZAO_SOCIAL", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO", QString::fromUtf8("Rua São Paulo 100")},
            {"BAIRRO", "Jardim Pauli"},
            {"CEP", "12245000"},
            {"CIDADE", QString::fromUtf8("São José dos Ca")},
            {"UF", "SP"},
        },
        {
            {"SEQUENCIAL_LINHA", " 000003"},
            {"SEQUENCIAL_TITULO_RECEBER", "S1002"},
            {"NUMERO_TITULO_BANCO", "      7"},
            {"TIPO_CARTEIRA", "D"},
            {"CODIGO_INSTRUCAO_COBRANCA", " 02"},
            {"NUMERO_TITULO", "1234567890"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", " 0000000050000"},
            {"DATA_EMISSAO", "160125"},
            {"DATA_DESCONTO", "000000"},
            {"DESCONTO", " 0000000000000"},
            {"TIPO_INSCRICAO", "01"},
            {"CNPJ", "00012345678909"},
            {"RAZAO_SOCIAL", "Maria Aparecida dos Santos Oliveira Ferr"},
            {"ENDERECO", "Avenida Brigadeiro Faria Lima 1500 cj 12"},
            {"BAIRRO", "Pinheiros"},
            {"CEP", "05422000"},
            {"CIDADE", "Sao Paulo"},
            {"UF", "SP"},
        },
    });
}

} // namespace kt::teste
