/*
 * Holds the payer columns of three test titles, as a base set and as a variant derived from it.
 * The variant copies each base payer and changes only the columns it names, so an edit to the base
 * also reaches the variant, except in those columns. Each list is built once, at first use, and
 * handed out by reference.
 */
#include "support/pagadores_teste.h"

#include <algorithm>
#include <stdexcept>

namespace kt::teste {

namespace {

// The values with these changed; a null value takes the column out.
Valores Muda(Valores valores, const Valores& mudancas)
{
    // The changes are applied in order to a by-value copy, so the caller's payer stays as it was.
    // A replaced column keeps its place in the list, while a removed one lets the later columns
    // move up: the third payer without its district has seven columns instead of eight.
    for (const auto& mudanca : mudancas) {
        const QString& coluna = mudanca.first;
        const QVariant& valor = mudanca.second;
        const auto v = std::find_if(valores.begin(), valores.end(), [&](const auto& p) { return p.first == coluna; });
        // A misspelt column name stops here; skipped silently, it would leave the payer equal to
        // its base.
        if (v == valores.end())
            throw std::invalid_argument("coluna que os pagadores não têm: " + coluna.toStdString());
        if (valor.isNull())
            valores.erase(v);
        else
            v->second = valor;
    }
    return valores;
}

} // namespace

const std::vector<Valores>& Pagadores()
{
    // The lower-case "sp" and the space before "Campinas" are part of the input the expected files
    // are worked out from, so tidying them changes what the writers receive.
    static const std::vector<Valores> v = {
        {
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "12345678000195"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")},
            {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim América")},
            {"CEP_CLIENTE", "01234000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
        },
        {
            {"TIPO_INSCRICAO_CLIENTE", "01"},
            {"CPF_CNPJ_CLIENTE", "12345678909"},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500"},
            {"BAIRRO_CLIENTE", "Itaim Bibi"},
            {"CEP_CLIENTE", "04538132"},
            {"CIDADE_CLIENTE", "Rio de Janeiro"},
            {"UF_CLIENTE", "RJ"},
        },
        {
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "98765432000198"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("\"Loja\" Ângela & Cia")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")},
            {"BAIRRO_CLIENTE", "Centro"},
            {"CEP_CLIENTE", "13010000"},
            {"CIDADE_CLIENTE", " Campinas"},
            {"UF_CLIENTE", "SP"},
        },
    };
    return v;
}

const std::vector<Valores>& PagadoresLongos()
{
    static const std::vector<Valores> v = {
        Muda(Pagadores()[0], {{"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12 - apto 3")},
                              {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim São José")}}),
        Muda(Pagadores()[1], {{"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500 cj 121 bloco B"},
                              {"CIDADE_CLIENTE", "Sao Jose dos Campos"},
                              {"UF_CLIENTE", "SP"}}),
        Muda(Pagadores()[2], {{"BAIRRO_CLIENTE", QVariant()}}),
    };
    return v;
}

} // namespace kt::teste
