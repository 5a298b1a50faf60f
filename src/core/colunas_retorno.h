#pragma once
// The columns of the host's return rows (KEVRA_FIN.ARQUIVO_RETORNO), in the table's order,
// with their declared types and what a new row starts with. The row queries select every
// column from here, the boleto service's inserts name theirs through it, and the in-memory
// return rows of the tests and the benchmarks are made of it; a database test compares the
// list with the table itself.

#include <span>
#include <string_view>

namespace kt {

struct ColunaRetorno {
    enum class Tipo { Numero, Texto, Data };
    // What a new row holds in the column before a reader fills it: nothing, the number 0
    // (flags and amounts), or "S" (a reader's row is reconciled).
    enum class Inicial { Nulo, Zero, Sim };

    const char* nome;   // lower case, as the table names it
    Tipo tipo;
    int tamanho;        // digits of a number, characters of a text; 0 for a date
    int escala;         // decimals of a number
    Inicial inicial = Inicial::Nulo;
};

inline constexpr ColunaRetorno kColunasArquivoRetorno[] = {
    {"id_arquivo_retorno", ColunaRetorno::Tipo::Numero, 10, 0},
    {"sequencial_retorno", ColunaRetorno::Tipo::Numero, 10, 0},
    {"codigo_empresa", ColunaRetorno::Tipo::Numero, 8, 0},
    {"linha", ColunaRetorno::Tipo::Numero, 6, 0},
    {"codigo_ocorrencia", ColunaRetorno::Tipo::Numero, 3, 0},
    {"descricao_ocorrencia", ColunaRetorno::Tipo::Texto, 100, 0},
    {"motivo_rejeicao", ColunaRetorno::Tipo::Texto, 4000, 0},
    {"seu_numero", ColunaRetorno::Tipo::Texto, 40, 0},
    {"nosso_numero", ColunaRetorno::Tipo::Texto, 30, 0},
    {"nosso_numero_correspondente", ColunaRetorno::Tipo::Texto, 30, 0},
    {"numero_titulo", ColunaRetorno::Tipo::Texto, 20, 0},
    {"identificacao_empresa", ColunaRetorno::Tipo::Texto, 30, 0},
    {"identificador_titulo_banco", ColunaRetorno::Tipo::Numero, 18, 0},
    {"codigo_empresa_banco", ColunaRetorno::Tipo::Numero, 18, 0},
    {"carteira_banco", ColunaRetorno::Tipo::Numero, 5, 0},
    {"tipo_cobranca1", ColunaRetorno::Tipo::Numero, 2, 0},
    {"tipo_cobranca2", ColunaRetorno::Tipo::Numero, 2, 0},
    {"data_movimento", ColunaRetorno::Tipo::Data, 0, 0},
    {"data_credito", ColunaRetorno::Tipo::Data, 0, 0},
    {"data_operacao", ColunaRetorno::Tipo::Data, 0, 0},
    {"data_vencimento", ColunaRetorno::Tipo::Data, 0, 0},
    {"valor_pago", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_despesa", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_encargos", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_desconto", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_acrescimo", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_bruto", ColunaRetorno::Tipo::Numero, 15, 2, ColunaRetorno::Inicial::Zero},
    {"valor_titulo", ColunaRetorno::Tipo::Numero, 15, 2},
    {"sequencial_titulo_receber", ColunaRetorno::Tipo::Numero, 10, 0},
    {"sequencial_conta_corrente", ColunaRetorno::Tipo::Numero, 10, 0},
    {"sequencial_conta_original", ColunaRetorno::Tipo::Numero, 10, 0},
    {"numero_conta_corrente", ColunaRetorno::Tipo::Numero, 15, 0},
    {"digito_conta_corrente", ColunaRetorno::Tipo::Numero, 2, 0},
    {"numero_agencia", ColunaRetorno::Tipo::Numero, 5, 0},
    {"digito_agencia", ColunaRetorno::Tipo::Numero, 2, 0},
    {"carteira_titulo", ColunaRetorno::Tipo::Numero, 5, 0},
    {"vencido", ColunaRetorno::Tipo::Numero, 1, 0},
    {"codigo_tipo_baixa", ColunaRetorno::Tipo::Numero, 5, 0},
    {"codigo_historico", ColunaRetorno::Tipo::Numero, 5, 0},
    {"conta_acrescimo1", ColunaRetorno::Tipo::Numero, 10, 0},
    {"conta_desconto1", ColunaRetorno::Tipo::Numero, 10, 0},
    {"codigo_especie_movimento", ColunaRetorno::Tipo::Texto, 5, 0},
    {"atualiza_nosso_numero", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"obs_importacao", ColunaRetorno::Tipo::Texto, 4000, 0},
    {"executa_ret_instrucao", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"executa_mov_bancario", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"processado", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"rejeitado", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"situacao", ColunaRetorno::Tipo::Texto, 1, 0},
    {"excluido", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"seleciona", ColunaRetorno::Tipo::Numero, 1, 0, ColunaRetorno::Inicial::Zero},
    {"conciliado", ColunaRetorno::Tipo::Texto, 1, 0, ColunaRetorno::Inicial::Sim},
    {"complemento", ColunaRetorno::Tipo::Texto, 100, 0},
    {"motivo_protesto", ColunaRetorno::Tipo::Texto, 100, 0},
};

// True when the name is a column of the table (lower case, as the list names it).
constexpr bool EColunaDoRetorno(std::string_view nome)
{
    for (const ColunaRetorno& c : kColunasArquivoRetorno)
        if (nome == c.nome)
            return true;
    return false;
}

// True when every name is a column of the table: the lists of columns a statement of its
// own names are checked with it where they are declared, so that a misspelt column or one
// the table no longer has stops the build.
constexpr bool SaoColunasDoRetorno(std::span<const char* const> nomes)
{
    for (const char* n : nomes)
        if (!EColunaDoRetorno(n))
            return false;
    return true;
}

} // namespace kt
