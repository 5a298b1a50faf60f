/*
 * Defines the Banco Real table of a test and fills it with two fixed titles. The column list is
 * built once and handed out by reference, so a test can define the same table and add rows of its
 * own. LinhasReal defines the columns first, then merges the values common to the file with those
 * of each title; between them they give every column a value in both rows.
 */
#include "linhas_real.h"

#include "linhas_titulos.h"

namespace kt::teste {

// The reference is to a static list that lives until the program ends, so a caller may keep it.
const std::vector<ColunaTeste>& ColunasArquivoReal()
{
    static const std::vector<ColunaTeste> c = [] {
        std::vector<ColunaTeste> r;
        for (const char* nome :
             {"AGENCIA", "CONTA", "NOME_EMPRESA", "DATA_REMESSA", "CNPJ_EMPRESA", "SEQUENCIAL_TITULO_RECEBER",
              "NUMERO_TITULO_BANCO", "CARTEIRA", "CODIGO_INSTRUCAO_COBRANCA", "NUMERO_TITULO", "DATA_VENCIMENTO",
              "DATA_EMISSAO", "DATA_DESCONTO", "VALOR", "DESCONTO", "ABATIMENTO", "MORA_DIARIA", "TIPO_INSCRICAO", "CNPJ",
              "RAZAO_SOCIAL", "ENDERECO", "BAIRRO", "CEP", "CIDADE", "UF", "SEQUENCIAL_LINHA", "SEQUENCIAL_LINHA2",
              "QUEBRA", "MENSAGEM1", "MENSAGEM2", "QUANTIDADE_TITULOS", "VALOR_TOTAL", "TOTAL_LINHAS"})
            r.push_back({QString::fromLatin1(nome), kt::FieldType::String});
        return r;
    }();
    return c;
}

// The totals are typed in, not computed, and must follow a change to the titles: 123456 plus 50000
// is the VALOR_TOTAL of 173456. Each title takes two lines, 2 and 3 then 4 and 5, which with a
// first and a last line makes TOTAL_LINHAS 6.
void LinhasReal(ContextoMemoria& ctx)
{
    DefineColunas(ctx.arquivoReal, ColunasArquivoReal());
    // QUEBRA holds a carriage return, a line feed and an 8, so whatever is written after it stands
    // on a new line that begins with 8.
    const Valores comum = {
        {"AGENCIA", "0123"},
        {"CONTA", "45678"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"CNPJ_EMPRESA", "99888777000166"},
        {"QUEBRA", "\r\n8"},
        {"MENSAGEM2", "PROTESTO NO 03. DIA APOS VENCIMENTO"},
        {"QUANTIDADE_TITULOS", "000002"},
        {"VALOR_TOTAL", "0000000173456"},
        {"TOTAL_LINHAS", "000006"},
    };
    // MENSAGEM1 repeats the daily interest in words, 000000000041 being R$ 0,41; the second title
    // has no interest and a blank message. Its bank number is seven blanks, not an empty text, and
    // its payer's 11 digits are followed by three zeros to make 14.
    const std::vector<Valores> titulos = {
        {
            {"SEQUENCIAL_TITULO_RECEBER", "S101"},
            {"NUMERO_TITULO_BANCO", "  12345"},
            {"CARTEIRA", "1"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"DATA_EMISSAO", "150125"},
            {"MORA_DIARIA", "000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"DESCONTO", "0000000001500"},
            {"ABATIMENTO", "0000000000300"},
            {"TIPO_INSCRICAO", "02"},
            {"CNPJ", "12345678000195"},
            {"RAZAO_SOCIAL", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO", QString::fromUtf8("Rua São João 12")},
            {"BAIRRO", "Centro"},
            {"CEP", "01234000"},
            {"CIDADE", QString::fromUtf8("São Paulo")},
            {"UF", "SP"},
            {"MENSAGEM1", "JUROS POR UM DIA: *  R$ 0,41"},
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEQUENCIAL_LINHA2", "000003"},
        },
        {
            {"SEQUENCIAL_TITULO_RECEBER", "S102"},
            {"NUMERO_TITULO_BANCO", "       "},
            {"CARTEIRA", "2"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "1234567890"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"DATA_EMISSAO", "160125"},
            {"MORA_DIARIA", "000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"DESCONTO", "0000000000000"},
            {"ABATIMENTO", "0000000000000"},
            {"TIPO_INSCRICAO", "01"},
            {"CNPJ", "12345678909000"},
            {"RAZAO_SOCIAL", "Maria Aparecida"},
            {"ENDERECO", "Av. Brasil 1500"},
            {"BAIRRO", " "},
            {"CEP", "04538132"},
            {"CIDADE", "Rio de Janeiro"},
            {"UF", "RJ"},
            {"MENSAGEM1", " "},
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEQUENCIAL_LINHA2", "000005"},
        },
    };
    AdicionaTitulos(ctx.arquivoReal, comum, titulos);
}

} // namespace kt::teste
