/*
 * Builds remittance rows for the tests by joining lists of column and value pairs, then adds each
 * finished row to a DataSet. The three public functions differ in which lists they join: common
 * and title values, those with a payer between them, or those with the shared values of this file.
 * They all join through Acrescenta, which throws on a repeated column, so the order of the lists
 * never decides a value.
 */
#include "linhas_titulos.h"

#include <QSet>

#include <stdexcept>

namespace kt::teste {

namespace {

const Valores& RemessaComum()
{
    static const Valores v = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"DATA_REMESSA", "150125"},
        {"NUMERO_REMESSA", 42},
        {"CPF_CNPJ_AVALISTA", "11222333000181"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"TOTAL_LINHAS", "000005"},
    };
    return v;
}

// What a title leaves out is for the family to give: the second has no VALOR_DESCONTO here, and
// LinhasItau adds one of zeros. Adding a column to a title here makes each family that already
// names it for that title throw.
const std::vector<Valores>& TitulosComuns()
{
    static const std::vector<Valores> v = {
        {
            // A fine, a discount and an abatement; a company as payer; an invoice key.
            {"SEQUENCIAL_LINHA", "000002"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "S"},
            {"DATA_EMISSAO", "150125"},
            {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
            {"VALOR_MULTA", 24.69},
            {"PORCENTAGEM_MULTA_CHAR", "0200"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "12345678000195"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila Comércio")},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"CHAVE_ACESSO_NFE", "35250112345678000195550010000001231000001234"},
        },
        {
            // No fine nor interest; a person as payer; the guarantor not printed.
            {"SEQUENCIAL_LINHA", "000003"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"DATA_EMISSAO", "160125"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_MULTA", 0.0},
            {"TIPO_INSCRICAO_CLIENTE", "01"},
            {"CPF_CNPJ_CLIENTE", "12345678909"},
            {"IMPRIME_SACADOR_AVALISTA", 0},
        },
        {
            // Only an abatement; quotes and accents in the payer; an empty invoice key.
            {"SEQUENCIAL_LINHA", "000004"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"DATA_EMISSAO", "170125"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000200"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "98765432000198"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("\"Loja\" Ângela & Cia")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")},
            {"CEP_CLIENTE", "13010000"},
            {"CIDADE_CLIENTE", " Campinas"},
            {"UF_CLIENTE", "SP"},
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"CHAVE_ACESSO_NFE", ""},
        },
    };
    return v;
}

// nomes holds the columns already in linha, so the two must start empty together and be passed
// together for one row.
void Acrescenta(Valores& linha, QSet<QString>& nomes, const Valores& valores)
{
    for (const auto& v : valores) {
        // The test comes before the insert, so it also finds a name repeated within a single list.
        // Names are compared with their case: VALOR and valor count as two columns.
        if (nomes.contains(v.first))
            throw std::invalid_argument("coluna repetida: " + v.first.toStdString());
        nomes.insert(v.first);
        linha.push_back(v);
    }
}

} // namespace

// A row is added only once it is whole. If the second title repeats a column, the exception leaves
// the first title's row in ds and nothing of the second.
void AdicionaTitulos(DataSet& ds, const Valores& comum, const std::vector<Valores>& titulos)
{
    for (const Valores& t : titulos) {
        Valores linha;
        QSet<QString> nomes;
        Acrescenta(linha, nomes, comum);
        Acrescenta(linha, nomes, t);
        AdicionaLinha(ds, linha);
    }
}

// Payers are matched by position, and those beyond the last title are not used.
void AdicionaTitulos(DataSet& ds, const Valores& comum, const std::vector<Valores>& pagadores,
                     const std::vector<Valores>& titulos)
{
    // Checked before the loop, so a list that is too short adds no rows and pagadores[i] stays
    // within range.
    if (titulos.size() > pagadores.size())
        throw std::invalid_argument("um pagador por título");
    for (size_t i = 0; i < titulos.size(); ++i) {
        Valores linha;
        QSet<QString> nomes;
        Acrescenta(linha, nomes, comum);
        Acrescenta(linha, nomes, pagadores[i]);
        Acrescenta(linha, nomes, titulos[i]);
        AdicionaLinha(ds, linha);
    }
}

// The family passes one group of values per shared title, in the order of TitulosComuns.
void AdicionaTitulosComuns(DataSet& ds, const Valores& comum, const std::vector<Valores>& titulos)
{
    // The counts must be equal, not just sufficient: with two groups the third shared title would
    // be dropped without notice.
    if (titulos.size() != TitulosComuns().size())
        throw std::invalid_argument("um grupo de valores por título comum");
    for (size_t i = 0; i < titulos.size(); ++i) {
        Valores linha;
        QSet<QString> nomes;
        Acrescenta(linha, nomes, RemessaComum());
        Acrescenta(linha, nomes, comum);
        Acrescenta(linha, nomes, TitulosComuns()[i]);
        Acrescenta(linha, nomes, titulos[i]);
        AdicionaLinha(ds, linha);
    }
}

} // namespace kt::teste
