/*
 * Builds and prepares the queries that a remittance file is written from: the large CNAB row
 * statement, the two older ones, and the small look-ups of the bank, the company's parameters and
 * an entity's address. For the large one, porRemessa decides which columns are worked out once in
 * the row h and which on each instruction, and sqlRemessaCNAB400 strings the join fragments around
 * them. The Sql functions return texts; the Prepara functions name a query, set its text and fill
 * its parameters, and leave opening it to the caller. The fragments read each other's aliases, so
 * their order matters.
 */
#include "remessa/linhas_remessa.h"

#include "remessa/colunas_remessa.h"

#include "core/db/query.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

// The three row statements are built from tables of columns. Counters and totals count
// exactly the rows sent: window aggregates in the older rows of Itaú and Real; in the main
// rows one aggregate over the same joins and condition, kept with the columns that are the
// same on every row in a row of their own, so that a large remittance sorts and formats
// only what changes from row to row. The SQL keeps the host database's text conventions on
// purpose: an empty text is NULL, concatenation skips NULLs, numbers written as plain text
// carry the decimal comma.

namespace colunas_remessa {
namespace {

// ------------------------------------------------------------------ qryRemessaCNAB400

// The bank number to send ("nosso número"), by the remittance's bank, when the company
// prints the boleto; the title's number as stored (or "0") when the bank prints it.
const char* const kNossoNumero =
    "CASE ca.imprime_boleto\n"
    "  WHEN 0 THEN d2.nnb0\n"
    "  WHEN 1 THEN CASE\n"
    "    WHEN par.banco = 1 THEN pkg_remessa.numero_titulo_brasil(COALESCE(d.nnb, '0'),\n"
    "         length(trim(CASE WHEN cc.layout_remessa = 1 THEN cc.codigo_empresa_banco ELSE cc.prefixo_boleto END)))\n"
    "    WHEN par.banco = 104 THEN substr(trim(pkg_remessa.numero_titulo_banco_cef(d2.carteira, COALESCE(d.nnb, '0'),\n"
    "         cc.utiliza_cobrebemx)), 3, 15)\n"
    "    WHEN par.banco IN (237, 633, 229, 133, 107) THEN pkg_remessa.numero_titulo_bradesco(d2.carteira, d.nnb)\n"
    "    WHEN par.banco = 329 THEN pkg_remessa.numero_titulo_qi_quata(d2.carteira, d.nnb)\n"
    "    WHEN par.banco = 457 THEN pkg_remessa.numero_titulo_uy3(d2.carteira, d.nnb)\n"
    "    WHEN par.banco = 94 THEN pkg_remessa.numero_titulo_finaxis(d2.carteira, d.nnb)\n"
    "    WHEN par.banco = 604 THEN CASE WHEN t.codigo_banco = 604\n"
    "         THEN pkg_remessa.numero_titulo_industrial(ag.codigo_agencia, ca.carteira_impressao, d.nnb)\n"
    "         ELSE pkg_remessa.numero_titulo_bradesco(COALESCE(ca.carteira_impressao, NULLIF(trim(ca.carteira_remessa), '')),\n"
    "              d.nnb) END\n"
    "    WHEN par.banco = 653 THEN pkg_remessa.numero_titulo_voiter(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco = 246 THEN CASE WHEN t.codigo_banco = 237\n"
    "         THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb)\n"
    "         ELSE pkg_remessa.numero_titulo_abc_brasil(ag.codigo_agencia, ca.carteira_impressao, d.nnb) END\n"
    "    WHEN par.banco = 212 THEN pkg_remessa.numero_titulo_original(ag.codigo_agencia, ca.carteira_impressao, d.nnb)\n"
    "    WHEN par.banco = 623 THEN CASE WHEN t.codigo_banco = 237\n"
    "         THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb) END\n"
    "    WHEN par.banco = 348 THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb)\n"
    "    WHEN par.banco = 224 THEN CASE\n"
    "         WHEN t.codigo_banco = 224 THEN pkg_remessa.numero_titulo_fibra(ag.codigo_agencia, ca.carteira_impressao, d.nnb)\n"
    "         WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(d2.carteira, d.nnb)\n"
    "         ELSE d2.nnb0 END\n"
    "    WHEN par.banco = 320 THEN '0' || pkg_remessa.numero_titulo_bicbanco(ag.codigo_agencia, d.nnb)\n"
    "    WHEN par.banco = 707 THEN CASE WHEN t.codigo_banco = 707 THEN d.nnb\n"
    "         ELSE pkg_remessa.numero_titulo_bradesco(ca.variacao, d.nnb) END\n"
    "    WHEN par.banco = 409 THEN pkg_remessa.numero_titulo_unibanco(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco = 422 THEN pkg_remessa.numero_titulo_safra(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco = 453 THEN pkg_remessa.numero_titulo_rural(cc.identificacao_empresa_cobranca,\n"
    "         right(d2.nnb0, 7))\n"
    "    WHEN par.banco = 745 THEN pkg_remessa.numero_titulo_citibank(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco IN (353, 33, 4) THEN pkg_remessa.numero_titulo_santander(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco = 637 THEN CASE\n"
    "         WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(trim(ca.carteira_impressao), d.nnb)\n"
    "         WHEN t.codigo_banco = 33 THEN pkg_remessa.numero_titulo_santander(COALESCE(d.nnb, '0'))\n"
    "         WHEN t.codigo_banco = 341 THEN d.nnb\n"
    "         ELSE pkg_remessa.numero_titulo_hsbc(COALESCE(d.nnb, '0')) END\n"
    "    WHEN par.banco = 748 THEN pkg_remessa.numero_titulo_sicredi(ag.codigo_agencia, cc.posto_agencia,\n"
    "         COALESCE(cc.codigo_cedente, cc.numero_conta), d.nnb)\n"
    "    WHEN par.banco = 756 THEN pkg_remessa.numero_titulo_sicoob(ag.codigo_agencia,\n"
    "         NULLIF(concat(cc.codigo_cedente, cc.digito_cedente), ''), d.nnb)\n"
    "    WHEN par.banco = 643 THEN pkg_remessa.numero_titulo_pine(ag.codigo_agencia, ca.carteira_impressao, d.nnb)\n"
    "    WHEN par.banco = 21 THEN pkg_remessa.numero_titulo_banestes(COALESCE(d.nnb, '0'))\n"
    "    WHEN par.banco = 274 THEN pkg_remessa.numero_titulo_bmp(d2.carteira, d.nnb)\n"
    "    WHEN par.banco = 594 THEN pkg_remessa.numero_titulo_asa(ag.codigo_agencia, ca.carteira_impressao, d.nnb)\n"
    "    WHEN par.banco = 336 THEN pkg_remessa.numero_titulo_c6bank(d2.carteira, d.nnb)\n"
    "    ELSE d2.nnb0 END\n"
    "END";

// The rows of the remittance that go to the bank: the joins that decide which rows there
// are (every one by a key, so each instruction comes once per configuration row) and the
// condition. A title linked to several invoices is sent once, with its first invoice: one
// row per instruction, never per invoice.
const char* const kJuncoesRemessa =
        "  JOIN kevra_fin.instrucao_titulo i ON i.sequencial_remessa = par.remessa\n"
    "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
    "  JOIN kevra_fin.instrucao_banco ib ON ib.codigo_banco = par.banco\n"
    "                                   AND ib.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
    "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
    "  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente\n"
    "  JOIN kevra_fin.remessa r ON r.sequencial_remessa = i.sequencial_remessa\n"
    "  JOIN kevra_fin.especie_titulo e ON e.codigo_especie = t.codigo_especie\n"
    "  JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
    "  JOIN kevra_fin.carteira ca ON ca.codigo_carteira = ec.codigo_carteira\n"
    "  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
    "  JOIN kevra_fin.agencia ag ON ag.sequencial_agencia = cc.sequencial_agencia\n"
    "  JOIN kevra_fis.empresa emp ON emp.codigo_empresa = cc.codigo_empresa\n"
    "  JOIN kevra_fin.parametros pr ON pr.codigo_empresa = t.codigo_empresa\n"
    "  CROSS JOIN kevra.config_kevra s\n"
    "  JOIN kevra_fin.banco br ON br.codigo_banco = par.banco\n";

// The city (descricao) and state (uf) of the postal code %1, as ci, from the host's table,
// which writes the code as the host does ("01310-100"). A customer's may be stored without
// its dash or with other marks: the code is compared by its digits, each form the table may
// keep it in (the digits with the dash, as stored, the digits alone) looked up in turn by
// the table's key until one is found, so that a code in the host's form or without its dash
// costs one look-up. At most one row.
const char* const kCidadeDoCep =
    "  LEFT JOIN LATERAL (SELECT COALESCE(\n"
    "           (SELECT cp.codigo_cidade FROM kevra.cep cp\n"
    "             WHERE cp.cep = overlay(regexp_replace(%1, '[^0-9]', '', 'g') placing '-' from 6 for 0)),\n"
    "           (SELECT cp.codigo_cidade FROM kevra.cep cp WHERE cp.cep = %1),\n"
    "           (SELECT cp.codigo_cidade FROM kevra.cep cp WHERE cp.cep = regexp_replace(%1, '[^0-9]', '', 'g')))\n"
    "           AS codigo_cidade) cpc ON true\n"
    "  LEFT JOIN kevra.cidade ci ON ci.codigo_cidade = cpc.codigo_cidade\n";

// What the columns read besides: each join finds at most one row (of a title's invoices,
// the first).
const char* const kJuncoesColunasRemessa =
    "  LEFT JOIN kevra_fin.banco bt ON bt.codigo_banco = t.codigo_banco\n"
    "  LEFT JOIN kevra_fin.banco bc ON bc.codigo_banco = t.banco_correspondente\n"
    "  LEFT JOIN (SELECT DISTINCT ON (rt.sequencial_titulo_receber) rt.sequencial_titulo_receber AS ns_titulo,\n"
    "                    n.sequencial_nota_saida, n.nota_saida, n.serie, n.data_emissao, n.valor_total, n.chave_acesso_nfe\n"
    "               FROM kevra_fin.relacionamento_titulo_receber rt\n"
    "               JOIN kevra_mat.nota_saida n ON n.sequencial_nota_saida = rt.sequencial_nota_saida\n"
    "              WHERE rt.sequencial_titulo_receber IN (SELECT it.sequencial_titulo_receber\n"
    "                                                      FROM par\n"
    "                                                      JOIN kevra_fin.instrucao_titulo it\n"
    "                                                        ON it.sequencial_remessa = par.remessa)\n"
    "              ORDER BY rt.sequencial_titulo_receber, n.sequencial_nota_saida) ns\n"
    "         ON ns.ns_titulo = t.sequencial_titulo_receber\n";

// Which instructions of the remittance go to the bank: approved, of a code that generates a
// record, not held back for the bank, and, by the host's POSSUE_INSTRUCAO_REMESSA, not
// carried by another instruction of the same title. Kept once (sel) so that the totals and
// the rows read the same set and the routine is asked once per instruction.
const char* const kSelecaoRemessa =
    "sel AS MATERIALIZED (SELECT i.sequencial_instrucao_receber AS sel_instrucao\n"
    "                       FROM par\n"
    "                       JOIN kevra_fin.instrucao_titulo i ON i.sequencial_remessa = par.remessa\n"
    "                       JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
    "                       JOIN kevra_fin.instrucao_banco ib ON ib.codigo_banco = par.banco\n"
    "                                                        AND ib.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
    "                      WHERE i.situacao_aprovacao = 'A'\n"
    "                        AND ic.gera_remessa = 1\n"
    "                        AND ib.nao_enviar IS DISTINCT FROM 1\n"
    "                        AND kevra_fin.possue_instrucao_remessa(i.sequencial_remessa, i.sequencial_titulo_receber,\n"
    "                                                               i.codigo_instrucao_cobranca, ib.codigo_instrucao) = 0)";
// Has to follow kJuncoesRemessa, whose alias i it reads. It is applied twice, to the totals inside
// h and to the main rows; with only one of the two, the totals of the file would no longer agree
// with its lines.
const char* const kFiltroRemessa =
    "  JOIN sel ON sel.sel_instrucao = i.sequencial_instrucao_receber\n";

// The bank's occurrence code of each instruction code of the remittance, from the host's
// TROCA_INSTRUCAO_COBRANCA 'REM': asked once per code, not once per row.
const char* const kOcorrenciasRemessa =
    "oc AS MATERIALIZED (SELECT x.codigo AS oc_codigo,\n"
    "                           pkg_instrucao_cobranca.troca_instrucao_cobranca(par.banco, x.codigo, 'REM') AS oc_ocorrencia\n"
    "                      FROM par\n"
    "                      CROSS JOIN (SELECT DISTINCT it.codigo_instrucao_cobranca AS codigo\n"
    "                                    FROM par\n"
    "                                    JOIN kevra_fin.instrucao_titulo it ON it.sequencial_remessa = par.remessa) x)";
// This inner join drops no row: oc is built from all the instruction codes of the same remittance,
// so a selected instruction finds its code there even when the routine returned NULL for it. The
// totals do without this join because they read no occurrence.
const char* const kJuncaoOcorrencia = "  JOIN oc ON oc.oc_codigo = i.codigo_instrucao_cobranca\n";

// Values only the main rows need (d2): the row's own, then the company's and the account's
// (kDerivadosConta, which the remittance's row h takes alone).
const char* const kDerivadosConta =
    "       CASE emp.tipo_pessoa WHEN 'F' THEN '01' WHEN 'J' THEN '02' END AS tipo_empresa,\n"
    "       COALESCE(cc.imprime_sacador_avalista = 1, false) AS avalista\n";
// Ends in an open select list: kDerivadosConta has to come next, and sqlRemessaCNAB400 then closes
// the subquery and names it d2. It reads d.nnb, so it must stand after kDerivados. A bank number
// that is missing or just '.' becomes '0' in nnb0, and carteira is the remittance wallet unless
// that is blank, in which case the printing wallet takes its place.
const char* const kDerivadosRemessa =
    "CROSS JOIN LATERAL (SELECT\n"
    "       CASE WHEN d.nnb IS NULL OR d.nnb = '.' THEN '0' ELSE d.nnb END AS nnb0,\n"
    "       COALESCE(NULLIF(trim(ca.carteira_remessa), ''), ca.carteira_impressao) AS carteira,\n";

// The remittance's own row: its account, agency, company and bank, each by its key (at most
// one row, and the one every row of the remittance joins).
const char* const kJuncoesConta =
    "  JOIN kevra_fin.remessa r ON r.sequencial_remessa = par.remessa\n"
    "  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
    "  JOIN kevra_fin.agencia ag ON ag.sequencial_agencia = cc.sequencial_agencia\n"
    "  JOIN kevra_fis.empresa emp ON emp.codigo_empresa = cc.codigo_empresa\n"
    "  JOIN kevra_fin.banco br ON br.codigo_banco = par.banco\n";

// A column whose value is the same on every row: it reads nothing but the remittance,
// its account, agency, company and bank, the parameters and the totals (quoted texts
// aside), and no window.
bool porRemessa(const Coluna& c)
{
    // Quoted texts are taken out first because their contents would be read as code: a mask or a
    // message may hold a dot between letters or the word OVER. A text with a doubled quote inside
    // matches as two neighbouring texts, and both are removed.
    static const QRegularExpression literal(QStringLiteral("'[^']*'"));
    // Finds a lower-case name, a dot and another name: t.valor gives the alias t, and
    // pkg_remessa.formata_data_remessa gives pkg_remessa. A column written without its alias is
    // not seen and would pass as unchanging, so the expressions in the column tables must qualify
    // what they read from a table.
    static const QRegularExpression referencia(QStringLiteral("\\b([a-z_][a-z0-9_]*)\\.([a-z_][a-z0-9_]*)"));
    // The first aliases are those that h itself joins, each with one row for the remittance. kevra
    // and pkg_remessa stand for the routines called through them, and the arguments are still
    // checked on their own: kevra.so_numero(ag.cnpj) passes, while the same call on c.cgc does
    // not. An alias may be added here only if the FROM of h also provides it, or the statement
    // will not compile.
    static const QStringList proprios = {QStringLiteral("cc"), QStringLiteral("ag"), QStringLiteral("emp"),
                                         QStringLiteral("r"),  QStringLiteral("br"), QStringLiteral("par"),
                                         QStringLiteral("tot"), QStringLiteral("kevra"),
                                         QStringLiteral("pkg_remessa")};
    // A copy is cut up for the test; the column's own expression must stay whole, since it goes
    // into the statement.
    QString e = c.expressao;
    e.remove(literal);
    // row_number() OVER ordem names no alias, so this test alone keeps it out of h, where the
    // window ordem does not exist. The search is case-sensitive: the column tables have to write
    // OVER in capitals.
    if (e.contains(QStringLiteral("OVER")))
        return false;
    for (auto it = referencia.globalMatch(e); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString alias = m.captured(1);
        // Both h and the main rows have a d2, but the one in h holds only these two fields.
        // tipo_inscricao_sacador reads just them and can go to h; a column that reads d2.carteira
        // or d2.nnb0 has to stay on the row.
        if (alias == u"d2" && (m.captured(2) == u"tipo_empresa" || m.captured(2) == u"avalista"))
            continue;
        // One outside alias is enough. codigo_cedente_formatado reads mostly account fields, but
        // it also compares t.codigo_banco, so it is worked out on each row.
        if (!proprios.contains(alias))
            return false;
    }
    // Reached as well by an expression with no reference at all, such as the constant '02' of
    // tipo_inscricao_agencia.
    return true;
}

// The beneficiary code and the header's date by the title's bank: worked out once, in the
// remittance's row, for the remittance's own bank (the titles' bank as a rule), and on the
// row for a title of another bank.
const char* const kCedenteFormatado =
    "pkg_remessa.formata_codigo_cedente(%1, NULLIF(concat(cc.codigo_cedente, cc.digito_cedente), ''))";
// %1 is the bank whose date form applies: r.codigo_banco inside h, t.codigo_banco on a row. The
// date is r.data in both, which is why a row may take the value from h when the two banks are
// equal. A blank result becomes NULL.
const char* const kDataRemessa = "NULLIF(trim(pkg_remessa.formata_data_remessa(%1, r.data)), '')";

// Works in three steps: it declares the tables of columns, splits their columns between h and the
// rows, and writes the WITH, FROM and ORDER BY around them. The two parameters appear only in par,
// and the rest reads par.remessa and par.banco. Rounding in the monthly interest depends on the
// bank: with d.cbx false, a daily 0.033 is first rounded to 0.03 and gives 0.90, but at bank 1 the
// product is rounded instead and gives 0.99.
QString sqlRemessaCNAB400()
{
    // The sacador type columns code the same facts differently, so they are not interchangeable.
    // With a guarantor in use (d2.avalista) who is a company ('J'), tipo_inscricao_sacador and
    // tipo_inscricao_sacador2 are '04', tipo_inscricao_sacador3 is '02', and
    // tipo_inscricao_sacador4 is '02' when boleto_responsabilidade is 'B' and '04' otherwise.
    // Without a guarantor in use, all but tipo_inscricao_sacador3 fall back to the company's own
    // type. inscricao_empresa_sacador uses the guarantor's document only when one is in use, while
    // cpf_cnpj_avalista takes it whenever the account has one.
    static const Colunas empresa = {
        coluna("codigo_cedente", "cc.codigo_cedente"),
        coluna("digito_cedente", "cc.digito_cedente"),
        valor("codigo_cedente_formatado", sql("CASE WHEN t.codigo_banco = h.h_banco THEN h.h_cedente_formatado ELSE ") +
                                              sql(kCedenteFormatado).arg(sql("t.codigo_banco")) + sql(" END")),
        texto("tipo_inscricao_empresa", sql("d2.tipo_empresa")),
        texto("tipo_inscricao_agencia", sql("'02'")),
        valor("inscricao_empresa", sql("kevra.so_numero(emp.cgc)")),
        valor("inscricao_empresa_sacador",
              sql("kevra.so_numero(CASE WHEN d2.avalista THEN COALESCE(cc.cpf_cnpj_avalista, emp.cgc) ELSE emp.cgc END)")),
        valor("inscricao_agencia", sql("kevra.so_numero(ag.cnpj)")),
        coluna("nome_empresa", "emp.razao_social"),
        coluna("nome_empresa_mae", "cc.nome_empresa_mae"),
        coluna("nome_banco", "bc.nome"),
        texto("tipo_inscricao_sacador", sql("CASE WHEN d2.avalista THEN '04' ELSE d2.tipo_empresa END")),
        texto("tipo_inscricao_sacador2", sql("CASE WHEN d2.avalista\n"
                                             "            THEN CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '03' WHEN 'J' THEN '04' END\n"
                                             "            ELSE d2.tipo_empresa END")),
        texto("tipo_inscricao_sacador3", sql("CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END")),
        texto("tipo_inscricao_sacador4",
              sql("CASE WHEN NOT d2.avalista THEN d2.tipo_empresa\n"
                  "            WHEN COALESCE(NULLIF(cc.boleto_responsabilidade, ''), 'S') = 'B'\n"
                  "            THEN CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END\n"
                  "            ELSE CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '03' WHEN 'J' THEN '04' END END")),
        coluna("logradouro_sacador", "emp.endereco"),
        coluna("bairro_sacador", "emp.bairro"),
        coluna("cidade_sacador", "emp.cidade"),
        coluna("estado_sacador", "emp.uf"),
        texto("cep_sacador", sql("NULLIF(translate(emp.cep, '.-', ''), '')")),
        coluna("prefixo_agencia", "ag.codigo_agencia"),
        coluna("digito_agencia", "ag.digito"),
        texto("conta_corrente", sql("NULLIF(trim(cc.numero_conta), '')")),
        coluna("digito_conta_corrente", "cc.digito"),
        coluna("identificacao_empresa_cobranca", "cc.identificacao_empresa_cobranca"),
        coluna("codigo_empresa_banco", "cc.codigo_empresa_banco"),
        coluna("aceite_cobranca", "cc.aceite_cobranca"),
        coluna("uso_banco_cobranca", "cc.uso_banco_cobranca"),
        coluna("nome_beneficiario", "cc.nome_beneficiario"),
        coluna("tipo_cnpj_remessa", "cc.tipo_cnpj_remessa"),
        coluna("layout_remessa", "cc.layout_remessa"),
        coluna("dias_receb_apos_vencimento", "cc.dias_receb_apos_vencimento"),
        coluna("numeracao_remessa_anual", "cc.numeracao_remessa_anual"),
        coluna("sequencial_conta_corrente", "cc.sequencial_conta_corrente"),
        coluna("utiliza_cobrebemx", "cc.utiliza_cobrebemx"),
        valor("imprime_sacador_avalista", imprimeSacador()),
        coluna("sacador_avalista", "cc.sacador_avalista"),
        coluna("tipo_pessoa_avalista", "cc.tipo_pessoa_avalista"),
        valor("sacador_avalista_preenchido", sql("CASE WHEN d2.avalista THEN cc.sacador_avalista ELSE emp.razao_social END")),
        texto("tipo_inscricao_sac_avalista", sql("CASE cc.tipo_pessoa_avalista WHEN 'J' THEN '01' WHEN 'F' THEN '02' END")),
        texto("tipo_inscricao_sac_avalista637", sql("CASE cc.tipo_pessoa_avalista WHEN 'J' THEN '02' WHEN 'F' THEN '01' END")),
        texto("tipo_inscricao_sac_aval_240", sql("CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END")),
        valor("cpf_cnpj_avalista", sql("kevra.so_numero(COALESCE(cc.cpf_cnpj_avalista, emp.cgc))")),
        texto("prefixo_boleto", prefixoBoleto()),
    };
    // The column carteira_impressao carries d2.carteira, the remittance wallet first and the
    // printing wallet only when that is blank, except for titles of bank 237 sent through bank
    // 224, which get '6'. tipo_cobranca is recoded for two banks: a stored 1 becomes 2 at bank 745
    // and 4 at bank 320, and there a value other than 0 or 1 gives NULL. Five protest days give
    // '005' and protestar 1; none, or a NULL, give '000' and 2.
    static const Colunas carteira = {
        coluna("codigo_carteira", "ec.codigo_carteira"),
        texto("carteira_impressao", sql("CASE WHEN par.banco = 224 AND t.codigo_banco = 237 THEN '6' ELSE d2.carteira END")),
        texto("carteira_remessa", sql("COALESCE(NULLIF(ca.carteira_remessa, ''), ca.carteira_impressao)")),
        texto("tipo_carteira", sql("CASE WHEN ca.carteira_impressao = '358' THEN 'D' ELSE 'I' END")),
        coluna("instrucao_1", "ca.instrucao_1"),
        coluna("instrucao_2", "ca.instrucao_2"),
        coluna("variacao_carteira", "ca.variacao"),
        coluna("imprime_boleto", "ca.imprime_boleto"),
        coluna("dias_protesto", "ca.dias_protesto"),
        coluna("dias_devolucao", "ca.dias_devolucao"),
        texto("especie_boleto", sql("CASE WHEN cc.utiliza_cobrebemx = 0 THEN ca.especie_boleto ELSE 'DM' END")),
        valor("tipo_cobranca", sql("(CASE par.banco\n"
                                   "            WHEN 745 THEN CASE ca.tipo_cobranca WHEN 0 THEN 1 WHEN 1 THEN 2 END\n"
                                   "            WHEN 320 THEN CASE ca.tipo_cobranca WHEN 0 THEN 1 WHEN 1 THEN 4 END\n"
                                   "            ELSE ca.tipo_cobranca END)::numeric(1,0)")),
        texto("dias_protesto_formatado", sql("lpad(COALESCE(ca.dias_protesto, 0)::text, 3, '0')")),
        valor("protestar", sql("(CASE WHEN COALESCE(ca.dias_protesto, 0) > 0 THEN 1 ELSE 2 END)::numeric(1,0)")),
        coluna("cobranca_registrada", "ec.cobranca_registrada"),
        coluna("impressao_vencimento_fat", "ec.impressao_vencimento_fat"),
        coluna("id_especie_cobranca", "t.id_especie_cobranca"),
    };
    // codigo_instrucao_cobranca is not the stored code but the occurrence that oc translated it
    // into; codigo_instrucao is the one configured for the bank in instrucao_banco.
    // possue_apenas_inst_abatimento calls its routine with the title and the instruction, so it
    // runs once on each row.
    static const Colunas instrucao = {
        valor("codigo_instrucao_cobranca", sql("oc.oc_ocorrencia")),
        coluna("codigo_instrucao", "ib.codigo_instrucao"),
        valor("retorna_tit_carteira_cobranca", sql("COALESCE(ib.retorna_tit_carteira_cobranca, 0)::numeric(1,0)")),
        coluna("tipo_cobranca1", "ib.tipo_cobranca1"),
        coluna("tipo_cobranca2", "ib.tipo_cobranca2"),
        coluna("complemento", "i.complemento"),
        coluna("sequencial_remessa", "i.sequencial_remessa"),
        texto("data_instrucao", data("i.data", "YYYYMMDD")),
        valor("possue_apenas_inst_abatimento",
              sql("kevra_fin.apenas_instrucao_abatimento(i.sequencial_remessa, i.sequencial_titulo_receber,\n"
                  "            i.codigo_instrucao_cobranca)")),
    };
    // nota_fiscal turns the separators into dashes and cuts at the last one: 'NF-1234/01' has it
    // three places from the end, so 10 - 3 = 7 characters remain, 'NF-1234'. With no separator
    // strpos gives 0 and the number stays whole; with nothing before the separator, as in '/12',
    // the full number is used. nosso_numero is NULL when imprime_boleto is neither 0 nor 1, or
    // when a bank's routine returns blanks. The bank is par.banco in most branches of that
    // expression, but several also look at t.codigo_banco, so titles in one file can follow
    // different rules.
    static const Colunas titulo = {
        coluna("sequencial_titulo_receber", "t.sequencial_titulo_receber"),
        coluna("numero_titulo", "t.numero_titulo"),
        coluna("codigo_banco", "t.codigo_banco"),
        coluna("banco_correspondente", "t.banco_correspondente"),
        coluna("nosso_numero_bcocorrespondente", "t.nosso_numero_bcocorrespondente"),
        coluna("qr_code_copia_cola", "t.qr_code_copia_cola"),
        coluna("qr_code_id_location", "t.qr_code_id_location"),
        coluna("qr_code_id_tx", "t.qr_code_id_tx"),
        coluna("qr_code_chave_pix", "t.qr_code_chave_pix"),
        coluna("numero_titulo_banco", "t.numero_titulo_banco"),
        // Without an invoice: the title number before its last separator (".", "/", "\", " ", "-").
        texto("nota_fiscal",
              sql("CASE WHEN ns.sequencial_nota_saida IS NOT NULL THEN trim(ns.nota_saida::text)\n"
                  "            ELSE COALESCE(NULLIF(trim(substr(t.numero_titulo, 1,\n"
                  "                 length(t.numero_titulo) - strpos(reverse(translate(t.numero_titulo, './\\ ', '----')), '-'))), ''),\n"
                  "                 t.numero_titulo) END")),
        texto("seu_numero", seuNumero()),
        texto("chave", inteiro(sql("t.sequencial_titulo_receber"), 11)),
        texto("identificador_titulo_banco", sql("COALESCE(NULLIF(t.identificador_titulo_banco, ''), '000000000')")),
        texto("parcela", sql("substr(kevra_fin.parcela(t.sequencial_titulo_receber), 2, 2)")),
        texto("nosso_numero", sql("NULLIF(trim(") + sql(kNossoNumero) + sql("), '')")),
        valor("nosso_numero_bradesco", sql("CASE WHEN t.codigo_banco IN (237, 457) OR t.banco_correspondente = 238\n"
                                           "            THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb) END")),
        valor("nosso_numero_credit_partners",
              sql("CASE WHEN t.codigo_banco = 341\n"
                  "            THEN pkg_remessa.numero_titulo_itau(ag.codigo_agencia, cc.numero_conta, ca.carteira_impressao, d.nnb) END")),
        texto("desc_banco", sql("NULLIF(substr(concat(t.codigo_banco, bt.nome), 1, 18), '')")),
        texto("desc_banco_correspondente", sql("NULLIF(substr(concat(t.banco_correspondente, bc.nome), 1, 18), '')")),
    };
    // data_remessa takes the value already formatted in h when the title's bank is the
    // remittance's own; another bank, or a title with no bank, goes through the ELSE and calls the
    // routine on the row. moeda depends only on par.banco, so one code holds for the whole file:
    // bank 104 gives 1, bank 422 gives 0 and a bank in neither list gives 9.
    static const Colunas remessa = {
        texto("data_remessa", sql("CASE WHEN t.codigo_banco = h.h_banco THEN h.h_data_remessa ELSE ") +
                                  sql(kDataRemessa).arg(sql("t.codigo_banco")) + sql(" END")),
        coluna("numero_remessa", "r.numero_remessa"),
        texto("data_remessa_240", data("r.data", "DDMMYYYY")),
        texto("data_hora_remessa_240", data("r.data", "DDMMYYYYHH24MISS")),
        coluna("codigo_banco_remessa", "br.codigo_banco"),
        coluna("nome_banco_remessa", "br.nome"),
        coluna("densidade_gravacao", "br.densidade_gravacao"),
        coluna("versao_leiaute_arquivo", "br.versao_leiaute_arquivo"),
        coluna("versao_leiaute_lote", "br.versao_leiaute_lote"),
        valor("moeda", sql("(CASE WHEN par.banco IN (246, 104, 107) THEN 1\n"
                           "            WHEN par.banco IN (422, 655, 453, 707, 749, 637, 643, 4, 623) THEN 0\n"
                           "            ELSE 9 END)::numeric(1,0)")),
    };
    // The fine starts the day after d.vencimento, and the interval carries over the month: due on
    // 31 January, the fine dates from 1 February. data_mora is taken from t.data_vencimento
    // instead, the title's stored due date, and is six zeros when the daily rate is 0 or NULL. A
    // missing discount date also becomes zeros, six or eight by the width of the column.
    static const Colunas datas = {
        texto("data_emissao", data("t.data_emissao", "DDMMYY")),
        texto("data_emissao_240", data("t.data_emissao", "DDMMYYYY")),
        texto("data_vencimento", data("d.vencimento", "DDMMYY")),
        texto("data_vencimento_240", data("d.vencimento", "DDMMYYYY")),
        texto("data_multa", data("d.vencimento + INTERVAL '1 day'", "DDMMYY")),
        texto("data_multa_240", data("d.vencimento + INTERVAL '1 day'", "DDMMYYYY")),
        texto("data_mora", sql("CASE WHEN COALESCE(t.mora_diaria, 0) = 0 THEN '000000' ELSE ") + data("t.data_vencimento", "DDMMYY") +
                               sql(" END")),
        texto("data_desconto", sql("COALESCE(") + data("t.data_desconto", "DDMMYY") + sql(", '000000')")),
        texto("data_desconto_240", sql("COALESCE(") + data("t.data_desconto", "DDMMYYYY") + sql(", '00000000')")),
    };
    // The monthly interest rate is thirty daily rates, each rounded to two decimals
    // (CobreBemX accounts not rounded, except at bank 756).
    static const Colunas valores = {
        texto("valor", dual(sql("t.valor"), 13)),
        texto("valor_aberto", digitos(sql("pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber)"), 13)),
        valor("valor_multa", arredondado("d.multa_valor")),
        texto("valor_multa_formatado", digitos(sql("round(d.multa_valor, 2)"), 10)),
        valor("valor_multa_diaria", sql("round(round(d.multa_valor, 2) / 30, 2)::numeric(15,2)")),
        valor("porcentagem_multa", arredondado("d.multa_percentual")),
        texto("porcentagem_multa_char",
              sql("lpad(replace(to_char(trunc(round(d.multa_percentual, 2), 2), 'FM9999999990.00'), '.', ''), 4, '0')")),
        texto("porcentagem_multa_2c", digitos(sql("d.multa_percentual"), 15)),
        texto("porcentagem_multa_4c", digitos(sql("d.multa_percentual"), 13, 4)),
        valor("valor_mora_diaria_s_formato", sql("CASE WHEN d.cbx THEN round(d.mora_valor, 2) ELSE d.mora_valor END")),
        texto("valor_mora_diaria", sql("CASE WHEN d.cbx THEN ") + textoNumero(sql("round(d.mora_valor, 2)")) + sql(" ELSE ") +
                                       digitos(sql("d.mora_valor"), 13) + sql(" END")),
        texto("valor_mora_diaria_133", digitos(sql("d.mora_valor"), 15)),
        valor("porcentagem_mora_diaria", sql("CASE WHEN par.banco = 756 THEN round(d.mora_percentual, 2)\n"
                                             "            WHEN d.cbx THEN d.mora_percentual\n"
                                             "            ELSE round(d.mora_percentual * 100) END")),
        texto("porcentagem_mora_mes",
              sql("CASE WHEN par.banco = 1 THEN ") + digitos(sql("round(d.mora_percentual * 30, 2)"), 15) +
                  sql("\n            ELSE ") +
                  digitos(sql("30 * CASE WHEN d.cbx AND par.banco <> 756 THEN d.mora_percentual ELSE round(d.mora_percentual, 2) END"),
                          13) +
                  sql(" END")),
        texto("valor_desconto", dual(sql("t.valor * t.desconto / 100"), 13)),
        coluna("porcentagem_desconto", "t.desconto"),
        texto("valor_abatimento",
              sql("CASE WHEN par.banco = 604 THEN ") + digitos(sql("COALESCE(t.abatimento, 0)"), 13) + sql("\n            ELSE ") +
                  dual(sql("COALESCE(CASE WHEN i.situacao_aprovacao = 'A' THEN kevra_fin.valor_abatimento_remessa(i.sequencial_remessa,\n"
                           "                 t.sequencial_titulo_receber, i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca,\n"
                           "                 ib.codigo_instrucao) ELSE 0 END, 0)"),
                       13) +
                  sql(" END")),
    };
    // In endereco_cliente_formatado a number of four characters leaves 24 - 4 = 20 for the street,
    // and with the blank between them that makes 25; greatest keeps the length from going below 0
    // for a very long number. The alias ci is looked up by c.cep, the main address, so a billing
    // address must not use it: its city is the customer's billing city or one blank, and its state
    // falls back to c.uf. In observacao each CR and LF becomes a blank, since a line break would
    // split the record in the file.
    static const Colunas cliente = {
        coluna("codigo_cliente", "c.codigo_cliente"),
        coluna("razao_social_cliente", "c.razao_social"),
        texto("tipo_inscricao_cliente", tipoInscricaoCliente()),
        texto("tipo_inscricao_cliente_na", sql("CASE c.tipo_pessoa WHEN 'J' THEN '01' WHEN 'F' THEN '02' END")),
        texto("cpf_cnpj_cliente", soDigitos(sql("c.cgc"))),
        texto("endereco_cliente", sql("CASE WHEN d.cobranca THEN concat(c.endereco_cobranca, ' ', c.numero_cobranca)\n"
                                      "            ELSE concat(c.endereco, ' ', c.numero) END")),
        // The street is cut so that street and number fit in 25 characters.
        texto("endereco_cliente_formatado",
              sql("CASE WHEN d.cobranca\n"
                  "            THEN concat(substr(c.endereco_cobranca, 1, greatest(24 - COALESCE(length(c.numero_cobranca), 0), 0)),\n"
                  "                        ' ', c.numero_cobranca)\n"
                  "            ELSE concat(substr(c.endereco, 1, greatest(24 - COALESCE(length(c.numero), 0), 0)), ' ', c.numero) END")),
        texto("bairro_cliente", cobranca("bairro")),
        // The main address's city and state are the postal-code table's, the customer's own
        // where the table has none.
        texto("cidade_cliente", sql("CASE WHEN d.cobranca THEN COALESCE(NULLIF(c.cidade_cobranca, ''), ' ')\n"
                                    "            ELSE COALESCE(NULLIF(ci.descricao, ''), NULLIF(c.cidade, '')) END")),
        texto("uf_cliente", sql("CASE WHEN d.cobranca THEN COALESCE(NULLIF(c.uf_cobranca, ''), c.uf)\n"
                                "            ELSE COALESCE(NULLIF(ci.uf, ''), NULLIF(c.uf, '')) END")),
        texto("cep_cliente", sql("NULLIF(replace(") + cobranca("cep") + sql(", '-', ''), '')")),
        texto("fone_cliente", sql("NULLIF(trim(translate(") + cobranca("fone") + sql(", '-)(', '')), '')")),
        texto("observacao", sql("COALESCE(NULLIF(translate(t.observacao, chr(13) || chr(10), '  '), ''), ' ')")),
    };
    // ns holds at most one invoice for a title, the one with the lowest sequencial_nota_saida, and
    // is left-joined, so its columns are NULL for a title without an invoice. calculo_mora and
    // calculo_multa come from config_kevra, which is cross-joined: that table must hold exactly
    // one row, as none would empty the result and two would double it.
    static const Colunas nota = {
        coluna("chave_acesso_nfe", "ns.chave_acesso_nfe"),
        coluna("nota_saida", "ns.nota_saida"),
        coluna("serie", "ns.serie"),
        coluna("valor_total_nota", "ns.valor_total"),
        texto("valor_total_nota_formatado", digitos(sql("ns.valor_total"), 13)),
        texto("data_emissao_nota", data("ns.data_emissao", "DDMMYYYY")),
        texto("data_emissao_ns", data("ns.data_emissao", "DDMMYY")),
        coluna("calculo_mora", "s.calculo_mora"),
        coluna("calculo_multa", "s.calculo_multa"),
    };

    // A CNAB 240 title takes three segments. The processing date is the server's clock
    // when the statement starts, the same on every row.
    static const Colunas contadores = {
        texto("sequencial_linha", inteiro(sql("row_number() OVER ordem + 1"), 6)),
        texto("total_linhas", inteiro(sql("tot.linhas + 2"), 6)),
        valor("qtd_titulos", sql("tot.titulos::numeric(10,0)")),
        valor("valor_total_titulos", sql("tot.valor::numeric(17,2)")),
        texto("qtde_cobranca_simples", inteiro(sql("3 * tot.simples"), 6)),
        texto("qtde_cobranca_caucionada", inteiro(sql("3 * tot.caucionada"), 6)),
        texto("qtde_cobranca_descontada", inteiro(sql("3 * tot.descontada"), 6)),
        texto("qtde_cobranca_vinculada", inteiro(sql("3 * tot.vinculada"), 6)),
        texto("valor_cobranca_simples", digitos(sql("COALESCE(tot.valor_simples, 0)"), 17)),
        texto("valor_cobranca_caucionada", digitos(sql("COALESCE(tot.valor_caucionada, 0)"), 17)),
        texto("valor_cobranca_descontada", digitos(sql("COALESCE(tot.valor_descontada, 0)"), 17)),
        texto("valor_cobranca_vinculada", digitos(sql("COALESCE(tot.valor_vinculada, 0)"), 17)),
        texto("data_processamento", data("statement_timestamp()", "DD/MM/YYYY")),
    };
    // The tables are pointed at, not copied, so each must be a static or come back by reference.
    // Their order here is the order of the result's columns. A name may occur only once among the
    // columns that go to h, because two of them would make h.name ambiguous.
    const std::vector<const Colunas*> grupos = {&empresa, &contaPbx(), &carteira, &instrucao, &titulo, &remessa,
                                                &datas,   &datasCbx(), &valores,  &cliente,   &nota,   &contadores};

    // The columns that are the same on every row are worked out once, in the remittance's
    // row (h, with the totals, which go through the rows once on the joins and condition
    // that decide them); each row takes them from there, and its sort gives its sequence.
    QStringList itens, daRemessa;
    // itens receives an entry for each column, so the result has the full set in table order;
    // daRemessa receives only the expressions that move into h.
    for (const Colunas* g : grupos)
        for (const Coluna& c : *g) {
            // Text expressions are cast to varchar, so that constants, concatenations and routine
            // results come back with one field type. Other columns keep the type of their
            // expression, which is why many of those tables cast to numeric themselves.
            const QString item = c.tipo == Tipo::Texto
                                     ? QStringLiteral("CAST(") + c.expressao + QStringLiteral(" AS varchar) AS ") + c.nome
                                     : c.expressao + QStringLiteral(" AS ") + c.nome;
            // Being wrong in one direction only costs time: an unchanging column left on the row
            // is worked out again and again. In the other direction, a column that does change
            // fails in h if it needs an alias h lacks.
            if (porRemessa(c)) {
                daRemessa << item;
                // The row takes the finished value under the same name, so a reader of the query
                // cannot tell where the column was worked out.
                itens << QStringLiteral("h.") + c.nome + QStringLiteral(" AS ") + c.nome;
            } else {
                // Worked out after the joins of the main FROM, where t, c, ns, ci, d, oc, s and
                // the full d2 are available.
                itens << item;
            }
        }
    const QString separador = QStringLiteral(",\n       ");
    // The clauses are in order of use, and h comes last because its totals read sel. An aggregate
    // without GROUP BY returns one row even over nothing, so h exists for a remittance with no
    // instruction to send; its sums are then NULL, hence the COALESCE in the counters. The totals
    // by kind use the stored ca.tipo_cobranca, not the recoded column. With four rows, two of them
    // of kind 0, total_linhas is 6 and qtde_cobranca_simples is 3 * 2 = 6. daRemessa follows a
    // comma, so it must never be empty.
    QString r = sql("/*PRG# 7572*/\n"
                    "WITH par AS NOT MATERIALIZED (SELECT CAST(:SEQUENCIAL_REMESSA AS numeric) AS remessa,\n"
                    "                                     CAST(:CODIGO_BANCO AS numeric) AS banco),\n") +
                sql(kSelecaoRemessa) + sql(",\n") + sql(kOcorrenciasRemessa) + sql(",\n"
                    "h AS MATERIALIZED (SELECT r.codigo_banco AS h_banco,\n       ") +
                sql(kCedenteFormatado).arg(sql("r.codigo_banco")) + sql(" AS h_cedente_formatado,\n       ") +
                sql(kDataRemessa).arg(sql("r.codigo_banco")) + sql(" AS h_data_remessa,\n       ") +
                daRemessa.join(separador) + sql("\n  FROM par\n") + sql(kJuncoesConta) +
                sql("  CROSS JOIN LATERAL (SELECT\n") + sql(kDerivadosConta) +
                sql("   ) d2\n"
                    "  CROSS JOIN (SELECT count(*) AS linhas, count(DISTINCT t.sequencial_titulo_receber) AS titulos,\n"
                    "                     sum(t.valor) AS valor,\n"
                    "                     count(*) FILTER (WHERE ca.tipo_cobranca = 0) AS simples,\n"
                    "                     count(*) FILTER (WHERE ca.tipo_cobranca = 1) AS caucionada,\n"
                    "                     count(*) FILTER (WHERE ca.tipo_cobranca = 2) AS descontada,\n"
                    "                     count(*) FILTER (WHERE ca.tipo_cobranca = 4) AS vinculada,\n"
                    "                     sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 0) AS valor_simples,\n"
                    "                     sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 1) AS valor_caucionada,\n"
                    "                     sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 2) AS valor_descontada,\n"
                    "                     sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 4) AS valor_vinculada\n"
                    "                FROM par\n") +
                sql(kJuncoesRemessa) + sql(kFiltroRemessa) + sql(") tot)\nSELECT ");
    // The list goes straight after the SELECT that ends the previous text, and its last entry has
    // no comma, as the FROM comes next.
    r += itens.join(separador);
    // The order of the pieces is fixed by what they read: a lateral subquery sees only what stands
    // to its left. The postal-code look-up needs c, kDerivadosRemessa needs d from kDerivados as
    // well as ca, and the columns from h need the cross join. arg replaces each %1 of the look-up
    // with c.cep. The window ordem and the final ORDER BY have the same keys, so sequencial_linha
    // rises with the rows as they are read, from 2 on; changing one without the other would put
    // the numbers out of order in the file.
    r += sql("\n  FROM par\n") + sql(kJuncoesRemessa) + sql(kFiltroRemessa) + sql(kJuncaoOcorrencia) + sql(kJuncoesColunasRemessa) +
         sql(kCidadeDoCep).arg(sql("c.cep")) +
         sql("  CROSS JOIN h\n") + sql(kDerivados) + u'\n' + sql(kDerivadosRemessa) + sql(kDerivadosConta) + sql("   ) d2") +
         sql("\nWINDOW ordem AS (ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber)\n"
             " ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber");
    return r;
}

} // namespace
} // namespace colunas_remessa

namespace {

// Gives the query a name only if it has none, so a name the caller has set is kept. The Prepara
// functions call it first.
void nomeia(kt::Query& q, const char* nome)
{
    if (q.Name().isEmpty())
        q.SetName(sql(nome));
}

} // namespace

// The text is put together on the first call and kept, as it depends on nothing but the column
// tables; what varies between remittances goes in as parameters. C++ initialises a local static
// once even when several threads make the first call together, and each caller gets its own
// QString.
QString SqlRemessaCNAB400()
{
    static const QString s = colunas_remessa::sqlRemessaCNAB400();
    return s;
}

// Kept after the first call in the same way as SqlRemessaCNAB400; only the remittance changes
// between uses, and it is a parameter.
QString SqlArquivoItau()
{
    static const QString s = colunas_remessa::sqlArquivoItau();
    return s;
}

// Also built once and kept. Its text already holds the condition on possue_instrucao_remessa, so
// the caller has nothing to filter.
QString SqlArquivoReal()
{
    static const QString s = colunas_remessa::sqlArquivoReal();
    return s;
}

// Gives the address of the entity with a given document, cut and padded to fixed widths: 45
// characters for street, number and district together, 20 for the city. The document is compared
// exactly as stored, so :CNPJ must come in the same form. Several entities may share one document;
// they come in order of codigo_entidade, so the first row is the lowest code.
QString SqlBradescoRegistro7()
{
    // concat skips a NULL part but not the ', ' beside it, so an entity without a number has two
    // separators in a row. The city look-up is a left join on e.cep and stands between FROM and
    // WHERE: an entity whose postal code is unknown still comes out, with cidade and uf NULL. A
    // code stored as '01310100' is looked up first as '01310-100'.
    return sql("SELECT CAST(rpad(substr(concat(e.endereco, ', ', e.numero, ', ', e.bairro), 1, 45), 45) AS varchar) AS endereco,\n"
               "       kevra.so_numero(e.cep) AS cep,\n"
               "       CAST(rpad(substr(ci.descricao, 1, 20), 20) AS varchar) AS cidade,\n"
               "       ci.uf, e.tipo_entidade, e.rg_inscricao\n"
               "  FROM kevra_ven.entidade e\n") +
           sql(colunas_remessa::kCidadeDoCep).arg(sql("e.cep")) +
           sql(" WHERE e.cpf_cnpj = CAST(:CNPJ AS varchar)\n"
               " ORDER BY e.codigo_entidade");
}

// Starts from the bank and left-joins its accounts, so a bank gives a row even when it has no
// account or the account asked for is not one of its own; the bank's values then stand alone. An
// account of NULL or 0 means all accounts of the bank, one row for each in order of their
// sequence. Blank account settings count as missing. In prefixo_remessa_sem_ponto the dots go
// before that test, so an account prefix of just '.' falls back to the bank's. The layout is put
// in capitals and is CNAB400 when the bank has none.
QString SqlBanco()
{
    // The account's value when it has one, else the bank's.
    return sql("/*PRG# 7572*/\n"
               "SELECT b.codigo_banco, b.nome,\n"
               "       CAST(upper(COALESCE(NULLIF(b.layout_arquivo_remessa, ''), 'CNAB400')) AS varchar) AS layout_arquivo_remessa,\n"
               "       COALESCE(NULLIF(trim(c.remessa_cobranca_eletronica), ''), b.remessa_cobranca_eletronica)\n"
               "           AS remessa_cobranca_eletronica,\n"
               "       COALESCE(NULLIF(trim(c.prefixo_remessa), ''), b.prefixo_remessa) AS prefixo_remessa,\n"
               "       COALESCE(NULLIF(trim(c.extensao_remessa), ''), b.extensao_remessa) AS extensao_remessa,\n"
               "       CAST(COALESCE(NULLIF(trim(replace(c.prefixo_remessa, '.', '')), ''),\n"
               "                     NULLIF(trim(replace(b.prefixo_remessa, '.', '')), '')) AS varchar) AS prefixo_remessa_sem_ponto,\n"
               "       COALESCE(c.ignorar_prefixo_remessa, 0)::numeric(1,0) AS ignorar_prefixo_remessa,\n"
               "       COALESCE(c.ignorar_extensao_remessa, 0)::numeric(1,0) AS ignorar_extensao_remessa,\n"
               "       c.seq_conta_credito, c.cobranca_caucionada, c.retorno_data_baixa_titulo, c.dias_credito_caucionada,\n"
               "       c.valida_prefixo_ext_retorno, c.valor_liquidar_retorno,\n"
               "       COALESCE(NULLIF(trim(c.retorno_cobranca_eletronica), ''), b.retorno_cobranca_eletronica)\n"
               "           AS retorno_cobranca_eletronica,\n"
               "       COALESCE(NULLIF(trim(c.prefixo_retorno), ''), b.prefixo_retorno) AS prefixo_retorno,\n"
               "       COALESCE(NULLIF(trim(c.extensao_retorno), ''), b.extensao_retorno) AS extensao_retorno\n"
               "  FROM kevra_fin.banco b\n"
               "  LEFT JOIN (SELECT cc.*\n"
               "               FROM kevra_fin.conta_corrente cc\n"
               "               JOIN kevra_fin.agencia a ON a.sequencial_agencia = cc.sequencial_agencia\n"
               "              WHERE a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
               "                AND (COALESCE(CAST(:SEQUENCIAL_CONTA AS numeric), 0) = 0\n"
               "                     OR cc.sequencial_conta_corrente = CAST(:SEQUENCIAL_CONTA AS numeric))) c ON true\n"
               " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
               " ORDER BY c.sequencial_conta_corrente");
}

// Reads the remittance directory with the company's name and document. Both joins must match, so a
// company without a row in parametros gives an empty result, which the caller has to expect.
QString SqlParametros()
{
    return sql("/*PRG# 7572*/\n"
               "SELECT p.diretorio_remessa, e.razao_social,\n"
               "       CAST(") +
           colunas_remessa::soDigitos(sql("e.cgc")) +
           sql(" AS varchar) AS cnpj_cedente\n"
               "  FROM kevra_fin.parametros p\n"
               "  JOIN kevra_fis.empresa e ON e.codigo_empresa = p.codigo_empresa\n"
               " WHERE p.codigo_empresa = CAST(:EMPRESA AS numeric)");
}

// Sets up the main row query but does not open it. codigoBanco becomes par.banco, which picks the
// bank's instruction settings, the form of nosso_numero and the currency code; it is passed apart
// from the remittance and is not compared here with the bank stored on it. The keys travel as
// double, which holds whole numbers exactly up to 2 to the power 53.
void PreparaRemessaCNAB400(kt::Query& q, double sequencialRemessa, double codigoBanco)
{
    nomeia(q, "qryRemessaCNAB400");
    // The text is set before the parameters are looked up, since their names come from it.
    q.SetSQL(SqlRemessaCNAB400());
    // Both names must match the ones written in par, the only place where the statement mentions
    // them.
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(sequencialRemessa);
    q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(codigoBanco);
}

// Takes the remittance alone: account, agency and company are reached from it by the joins, and no
// bank code is bound.
void PreparaArquivoItau(kt::Query& q, double sequencialRemessa)
{
    nomeia(q, "Q_ArquivoItau");
    q.SetSQL(SqlArquivoItau());
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(sequencialRemessa);
}

// Binds the same single parameter as PreparaArquivoItau. The difference is in the text: each row
// it returns carries the numbers of two file lines, sequencial_linha and sequencial_linha2.
void PreparaArquivoReal(kt::Query& q, double sequencialRemessa)
{
    nomeia(q, "Q_ArquivoReal");
    q.SetSQL(SqlArquivoReal());
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(sequencialRemessa);
}

// Binds the document as text and passes it on unchanged, so punctuation in cnpj matters: the
// statement compares it with e.cpf_cnpj as it is stored.
void PreparaBradescoRegistro7(kt::Query& q, const QString& cnpj)
{
    nomeia(q, "Q_BradescoRegistro7");
    q.SetSQL(SqlBradescoRegistro7());
    q.ParamByName(QStringLiteral("CNPJ")).SetAsString(cnpj);
}

// Accepts an account that may be absent, which is why it comes as a QVariant. An account that is
// NULL, empty or not a number is bound as NULL, and SqlBanco then returns a row for each account
// of the bank; a 0 has the same effect through the COALESCE there.
void PreparaBanco(kt::Query& q, double codigoBanco, const QVariant& sequencialConta)
{
    nomeia(q, "Q_Banco");
    q.SetSQL(SqlBanco());
    q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(codigoBanco);
    // Held by reference, because the value is set or cleared on the query's own parameter further
    // down.
    kt::Param& conta = q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA"));
    bool numero = false;
    const double valor = sequencialConta.toDouble(&numero);
    // The parameter is cleared explicitly, so that a query prepared again does not keep the
    // account of the previous call.
    if (numero)
        conta.SetAsFloat(valor);
    else
        conta.Clear();
}

// empresa is the key of the parameters row and of the company joined to it, so one value selects
// both.
void PreparaParametros(kt::Query& q, double empresa)
{
    nomeia(q, "Q_Parametros");
    q.SetSQL(SqlParametros());
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
}

// Sets how the fine percentage is displayed: thousands separated and two decimals. The field is
// searched for, so the query needs its fields before this call; when the field is not found,
// nothing is changed.
void FormataRemessaCNAB400(kt::Query& q)
{
    if (kt::Field* f = q.FindField(QStringLiteral("PORCENTAGEM_MULTA")))
        f->DisplayFormat = QStringLiteral("###,###,##0.00");
}
