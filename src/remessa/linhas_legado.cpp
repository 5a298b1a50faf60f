/*
 * Builds the texts of two older row statements, sqlArquivoItau and sqlArquivoReal, out of tables
 * of columns. Both start from the remittance's instructions through kOrigemLegado and share the
 * customer and CobreBemX tables; each adds its own columns, its own join to especie_cobranca and
 * its own counters. A Linhas gathers the tables by address and monta turns it into the statement,
 * so the tables are statics that outlive the call. The expressions read the aliases given in the
 * joins (i, t, c and so on), so an alias can only be renamed in both places at once.
 */
#include "remessa/colunas_remessa.h"

namespace colunas_remessa {

namespace {

// The legacy rows: the customer's address by the billing address rule, fields as stored.
const Colunas& clienteLegado()
{
    // When d.cobranca is true, street and number come from the billing columns, otherwise from the
    // main ones. concat skips a NULL, so an address without a number is the street and a trailing
    // blank. The postal code loses its dash, and an empty one becomes NULL.
    static const Colunas c = {
        texto("tipo_inscricao_cliente", tipoInscricaoCliente()),
        texto("cpf_cnpj_cliente", soDigitos(sql("c.cgc"))),
        coluna("razao_social_cliente", "c.razao_social"),
        texto("endereco_cliente", sql("CASE WHEN d.cobranca THEN concat(c.endereco_cobranca, ' ', c.numero_cobranca)\n"
                                      "            ELSE concat(c.endereco, ' ', c.numero) END")),
        texto("bairro_cliente", cobranca("bairro")),
        texto("cidade_cliente", cobranca("cidade")),
        texto("uf_cliente", cobranca("uf")),
        texto("cep_cliente", sql("NULLIF(replace(") + cobranca("cep") + sql(", '-', ''), '')")),
    };
    return c;
}

// What the legacy rows give the CobreBemX path besides the account.
const Colunas& cobreBemXLegado()
{
    // imprime_boleto and dias_protesto are fixed at 0 and especie_boleto at NULL, whatever the
    // wallet says. nosso_numero is right-aligned in seven places: '123' gets four blanks in front,
    // a missing number gives seven blanks, and lpad keeps only the first seven characters of a
    // longer one. The discount is a percentage turned into money: 200.00 at 5 gives 10.00.
    static const Colunas c = {
        coluna("utiliza_cobrebemx", "cc.utiliza_cobrebemx"),
        texto("seu_numero", seuNumero()),
        texto("nosso_numero", sql("lpad(COALESCE(d.nnb, ' '), 7, ' ')")),
        texto("especie_boleto", sql("NULL")),
        valor("imprime_boleto", sql("0::numeric(1,0)")),
        valor("valor_multa", arredondado("d.multa_valor")),
        valor("porcentagem_multa", arredondado("d.multa_percentual")),
        texto("valor_desconto", dual(sql("t.valor * t.desconto / 100"), 13)),
        coluna("porcentagem_desconto", "t.desconto"),
        valor("dias_protesto", sql("0::numeric(3,0)")),
        valor("imprime_sacador_avalista", imprimeSacador()),
        coluna("sacador_avalista", "cc.sacador_avalista"),
        texto("prefixo_boleto", prefixoBoleto()),
    };
    return c;
}

// ------------------------------------------------------------------ Q_ArquivoItau, Q_ArquivoReal

const char* const kOrigemLegado =
        "  JOIN kevra_fin.instrucao_titulo i ON i.sequencial_remessa = par.remessa\n"
    "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
    "  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente\n"
    "  JOIN kevra_fin.remessa r ON r.sequencial_remessa = i.sequencial_remessa\n"
    "  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
    "  JOIN kevra_fin.agencia ag ON ag.sequencial_agencia = cc.sequencial_agencia\n"
    "  JOIN kevra_fis.empresa emp ON emp.codigo_empresa = t.codigo_empresa\n"
    "  CROSS JOIN kevra.config_kevra s\n";

} // namespace

// Adds no condition of its own on the instruction's approval. The join to especie_cobranca is an
// inner one, so a title without a collection species gives no row; sqlArquivoReal keeps such a
// title.
QString sqlArquivoItau()
{
    // The value sent is the title's less what valor_estorno_parcial returns: 500.00 with 120.00
    // there goes out as 380.00. A person's document gets '000' in front, which brings 11 digits to
    // 14, and a missing discount date becomes six zeros. to_char with the mask '0' keeps a place
    // for the sign, so the account digit '5' comes out as ' 5', while one that is not a number,
    // such as 'X', passes as stored.
    static const Colunas proprias = {
        texto("nome_empresa", sql("substr(emp.razao_social, 1, 30)")),
        texto("data_remessa", data("r.data", "DDMMYY")),
        coluna("numero_remessa", "r.numero_remessa"),
        texto("numero_inscricao", sql("substr(kevra.so_numero(emp.cgc), 1, 14)")),
        texto("sequencial_titulo_receber", sql("'S' || t.sequencial_titulo_receber::text")),
        coluna("numero_titulo_banco", "t.numero_titulo_banco"),
        texto("carteira", inteiro(sql("ec.codigo_carteira"), 3)),
        texto("tipo_carteira", sql("CASE WHEN ec.codigo_carteira = 358 THEN 'D' ELSE 'I' END")),
        texto("codigo_instrucao_cobranca", digitosComSinal(sql("i.codigo_instrucao_cobranca"), 2, 0)),
        texto("numero_titulo", sql("substr(t.numero_titulo, 1, 10)")),
        texto("data_vencimento", data("d.vencimento_titulo", "DDMMYY")),
        texto("valor", digitosComSinal(sql("t.valor - pkg_remessa.valor_estorno_parcial(t.sequencial_titulo_receber)"), 13)),
        texto("data_emissao", data("t.data_emissao", "DDMMYY")),
        valor("mora_diaria", arredondado("t.mora_diaria")),
        texto("data_desconto", sql("COALESCE(") + data("t.data_desconto", "DDMMYY") + sql(", '000000')")),
        texto("desconto", digitosComSinal(sql("t.desconto"), 13)),
        texto("tipo_inscricao", sql("CASE WHEN c.tipo_pessoa = 'J' THEN '02' ELSE '01' END")),
        texto("cnpj", soDigitos(sql("CASE WHEN c.tipo_pessoa = 'J' THEN c.cgc ELSE concat('000', c.cgc) END"))),
        texto("razao_social", sql("substr(c.razao_social, 1, 40)")),
        texto("endereco", sql("substr(CASE WHEN d.cobranca THEN concat(c.endereco_cobranca, ' ', c.numero_cobranca)\n"
                              "            ELSE concat(c.endereco, ' ', c.numero) END, 1, 40)")),
        texto("bairro", sql("substr(") + cobranca("bairro") + sql(", 1, 12)")),
        texto("cidade", sql("substr(") + cobranca("cidade") + sql(", 1, 15)")),
        texto("uf", cobranca("uf")),
        texto("cep", sql("NULLIF(replace(") + cobranca("cep") + sql(", '-', ''), '')")),
        coluna("numero_conta", "cc.numero_conta"),
        coluna("codigo_agencia", "ag.codigo_agencia"),
        texto("prefixo_agencia", inteiro(sql("ag.codigo_agencia"), 4)),
        coluna("digito_agencia", "ag.digito"),
        texto("digito_conta_corrente", sql("CASE WHEN trim(cc.digito) ~ '^[0-9]+$' THEN to_char(trim(cc.digito)::numeric, '0')\n"
                                           "            ELSE cc.digito END")),
        texto("valor_mora_diaria", digitos(sql("round(d.mora_valor, 2)"), 12)),
        texto("porcentagem_mora_diaria", digitos(sql("d.mora_percentual"), 13)),
        texto("valor_abatimento",
              digitos(sql("COALESCE(kevra_fin.valor_abatimento_remessa(i.sequencial_remessa, t.sequencial_titulo_receber,\n"
                          "                 i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca), 0)"),
                      13)),
    };
    Linhas l;
    l.porLinha = {&proprias, &contaPbx(), &cobreBemXLegado(), &clienteLegado(), &datasCbx()};
    l.origem = sql(kOrigemLegado) +
               sql("  JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n") + sql(kDerivados);
    // Rows are numbered from 2 and the total adds 2, which leaves room for one line before the
    // rows and one after them. Three rows get 2, 3 and 4, and total_linhas is 5.
    static const Colunas contadores = {
        texto("sequencial_linha", digitosComSinal(sql("row_number() OVER ordem + 1"), 6, 0)),
        texto("total_linhas", digitosComSinal(sql("count(*) OVER todas + 2"), 6, 0)),
    };
    l.porLinha.push_back(&contadores);
    return monta(l);
}

// Follows the same path as sqlArquivoItau with two differences in which rows come out: the LEFT
// JOIN keeps a title without a collection species, whose carteira is then '0', and a condition
// drops instructions for which possue_instrucao_remessa is not 0.
QString sqlArquivoReal()
{
    // Only an approved instruction ('A') asks for its rebate; one in another state keeps its row
    // with 0. The text is shared by abatimento and valor_abatimento, which differ only in how they
    // format it.
    static const QString abatimento =
        sql("CASE WHEN i.situacao_aprovacao = 'A' THEN COALESCE(kevra_fin.valor_abatimento_remessa(i.sequencial_remessa,\n"
            "                 t.sequencial_titulo_receber, i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca), 0)\n"
            "            ELSE 0 END");
    // One day's interest in money: 1500.00 at 0.05 gives 0.75. The mora_diaria field and the
    // printed mensagem1 both embed this text, so they show the same amount.
    static const QString juros = sql("round(t.valor * t.mora_diaria / 100, 2)");
    // With no interest mensagem1 is a single blank; 0.75 is printed as '0,75'. Empty district,
    // city and state also become one blank instead of NULL. A person's document gets its '000'
    // after the number here, not before it as in sqlArquivoItau.
    static const Colunas proprias = {
        texto("sequencial_titulo_receber", sql("'S' || t.sequencial_titulo_receber::text")),
        texto("codigo_instrucao_cobranca", inteiro(sql("i.codigo_instrucao_cobranca"), 2)),
        texto("data_remessa", data("r.data", "DDMMYY")),
        coluna("numero_remessa", "r.numero_remessa"),
        coluna("complemento", "i.complemento"),
        texto("numero_titulo", sql("substr(t.numero_titulo, 1, 10)")),
        texto("data_emissao", data("t.data_emissao", "DDMMYY")),
        texto("data_vencimento", data("d.vencimento_titulo", "DDMMYY")),
        texto("valor", dual(sql("t.valor"), 13)),
        texto("mora_diaria", digitos(juros, 12)),
        texto("desconto", digitos(sql("t.desconto"), 13)),
        texto("abatimento", digitos(abatimento, 13)),
        texto("valor_abatimento", dual(abatimento, 13)),
        texto("data_desconto", sql("COALESCE(") + data("t.data_desconto", "DDMMYY") + sql(", '000000')")),
        texto("numero_titulo_banco", sql("lpad(COALESCE(d.nnb, ' '), 7, ' ')")),
        coluna("codigo_cliente", "c.codigo_cliente"),
        // Name, address, district and city as the Itaú rows cut them: the layout writes them
        // whole in 40, 40, 12 and 15 positions, and a longer one would stop the file.
        texto("razao_social", sql("substr(c.razao_social, 1, 40)")),
        texto("agencia", inteiro(sql("ag.codigo_agencia"), 4)),
        texto("conta", sql("NULLIF(trim(cc.numero_conta), '')")),
        texto("tipo_inscricao", sql("CASE WHEN c.tipo_pessoa = 'J' THEN '02' ELSE '01' END")),
        texto("endereco", sql("substr(CASE WHEN d.cobranca THEN concat(c.endereco_cobranca, ' ', c.numero_cobranca)\n"
                              "            ELSE concat(c.endereco, ' ', c.numero) END, 1, 40)")),
        texto("bairro", sql("COALESCE(NULLIF(substr(") + cobranca("bairro") + sql(", 1, 12), ''), ' ')")),
        texto("cidade", sql("COALESCE(NULLIF(substr(") + cobranca("cidade") + sql(", 1, 15), ''), ' ')")),
        texto("uf", sql("COALESCE(NULLIF(") + cobranca("uf") + sql(", ''), ' ')")),
        texto("cep", sql("NULLIF(replace(") + cobranca("cep") + sql(", '-', ''), '')")),
        texto("cnpj", soDigitos(sql("CASE WHEN c.tipo_pessoa = 'J' THEN c.cgc ELSE concat(c.cgc, '000') END"))),
        texto("quebra", sql("chr(13) || chr(10) || '8'")),
        texto("mensagem1", sql("CASE WHEN ") + juros + sql(" = 0 THEN ' '\n"
                                                            "            ELSE concat('JUROS POR UM DIA: *  R$ ', replace(to_char(") +
                               juros + sql(", 'FM9990.00'), '.', ',')) END")),
        texto("mensagem2", sql("'PROTESTO NO 03. DIA APOS VENCIMENTO'")),
        texto("nome_empresa", sql("substr(emp.razao_social, 1, 30)")),
        texto("cnpj_empresa", soDigitos(sql("emp.cgc"))),
        texto("carteira", sql("trim(to_char(COALESCE(ec.codigo_carteira, 0), '0'))")),
        texto("valor_mora_diaria", sql("CASE WHEN d.cbx THEN ") + textoNumero(sql("round(d.mora_valor, 2)")) + sql(" ELSE ") +
                                       digitos(sql("round(d.mora_valor, 2)"), 12) + sql(" END")),
        texto("porcentagem_mora_diaria", dual(sql("d.mora_percentual"), 13)),
    };
    Linhas l;
    l.porLinha = {&proprias, &contaPbx(), &cobreBemXLegado(), &clienteLegado(), &datasCbx()};
    // The WHERE ends the origin text, so a further join has to be added before it. Window
    // aggregates are computed after WHERE, so the counters see only the rows this condition keeps.
    l.origem = sql(kOrigemLegado) +
               sql("  LEFT JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n") +
               sql(kDerivados) +
               sql("\n WHERE kevra_fin.possue_instrucao_remessa(i.sequencial_remessa, i.sequencial_titulo_receber,\n"
                   "                                          i.codigo_instrucao_cobranca) = 0");
    // Every title takes two lines of the file.
    static const Colunas contadores = {
        texto("quantidade_titulos", inteiro(sql("count(*) OVER todas"), 6)),
        texto("valor_total", digitos(sql("sum(t.valor) OVER todas"), 13)),
        texto("sequencial_linha", inteiro(sql("2 * (row_number() OVER ordem + 1) - 2"), 6)),
        texto("sequencial_linha2", inteiro(sql("2 * (row_number() OVER ordem + 1) - 1"), 6)),
        texto("total_linhas", inteiro(sql("2 * (count(*) OVER todas + 2) - 2"), 6)),
    };
    l.porLinha.push_back(&contadores);
    return monta(l);
}

} // namespace colunas_remessa
