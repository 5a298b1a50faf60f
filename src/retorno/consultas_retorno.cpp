/*
 * Builds the SELECT texts behind the return screens: the rows of one return for two grids, the
 * list of a company's returns, and the returns still pending. Each row grid is described by an
 * array that yields both its columns for the caller and, through colunasDaLinha, the select list
 * of its query, so the two cannot drift apart. The expressions in the arrays use the table aliases
 * of those queries, so an alias and its uses change together. The two return lists share one CASE
 * for the situation, and ChavesListaRetornos prepares the dataset of the first of them for
 * writing.
 */
#include "retorno/consultas_retorno.h"

#include "core/client_dataset.h"
#include "core/colunas_retorno.h"
#include "core/db/query.h"

#include <QStringList>

namespace retorno {

namespace {

// Each entry is the column name, its caption and, when the value is computed, the SQL for it,
// where the alias a is the return row. Position matters: it is the order in the select list. A
// computed entry such as desc_situacao gives null for a code its CASE does not name.
constexpr ColunaDaGrade kGradeLinhasRetorno[] = {
    {"seleciona", "Excluir"},
    {"linha", "Linha"},
    {"sequencial_titulo_receber", "Chave Título"},
    {"numero_conta_corrente", "Nº C/C"},
    {"digito_conta_corrente", "Dig. C/C"},
    {"numero_agencia", "Nº Agência"},
    {"digito_agencia", "Dig. Agência"},
    {"numero_titulo", "Nº Título"},
    {"nosso_numero", "Nosso Nº"},
    {"nosso_numero_correspondente", "Nosso Nº Corresp."},
    {"codigo_ocorrencia", "Ocorrência"},
    {"descricao_ocorrencia", "Descrição da Ocorrência"},
    {"carteira_titulo", "Carteira Título"},
    {"carteira_banco", "Carteira Banco"},
    {"valor_aberto", "Valor Aberto", "CAST(pkg_titulo_receber.valor_aberto(a.sequencial_titulo_receber) AS numeric(15,2))"},
    {"valor_pago", "Valor Pago"},
    {"valor_despesa", "Valor Despesas"},
    {"valor_acrescimo", "Valor Acréscimo"},
    {"valor_desconto", "Valor Desconto"},
    {"valor_bruto", "Valor Bruto"},
    {"motivo_protesto", "Motivo Protesto"},
    {"valor_encargos", "Valor Encargos"},
    {"codigo_empresa_banco", "Cód. da Empresa no Banco"},
    {"identificacao_empresa", "Id. da Empresa Cobradora"},
    {"data_credito", "Data Crédito"},
    {"data_movimento", "Data Movimento"},
    // Each row's title by its key: as a join, the planner read the whole title table for
    // the rows of a long return.
    {"data_baixa", "Data Baixa",
     "(SELECT t.data_baixa FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = a.sequencial_titulo_receber)"},
    {"seu_numero", "Seu Nº"},
    {"obs_importacao", "Observação da Importação"},
    {"motivo_rejeicao", "Motivo Rejeição"},
    {"desc_situacao", "Situação", "CAST(CASE a.situacao WHEN 'O' THEN 'OK' WHEN 'R' THEN 'Rejeitado' END AS varchar(10))"},
    {"identificador_titulo_banco", "Identificador Título Factoring"}};

// The expressions on cl work only in SqlLinhasServico, the query that joins the customer under
// that alias. The constant 0 of seleciona_exclui makes the rows arrive unmarked.
constexpr ColunaDaGrade kGradeLinhasServico[] = {
    {"seleciona_exclui", "Excluir", "CAST(0 AS numeric(1,0))"},
    {"sequencial_titulo_receber", "Chave Título"},
    {"numero_titulo", "Número Título"},
    {"desc_conciliado", "Conciliado", "CAST(CASE a.conciliado WHEN 'S' THEN 'Sim' WHEN 'N' THEN 'Não' END AS varchar(3))"},
    {"numero_conta_corrente", "Conta"},
    {"numero_agencia", "Agência"},
    {"nosso_numero", "Nosso Número"},
    {"codigo_cliente", "Cliente", "cl.codigo_cliente"},
    {"razao_social", "Razão Social", "cl.razao_social"},
    {"codigo_ocorrencia", "Ocorrencia"},
    {"descricao_ocorrencia", "Descrição"},
    {"carteira_titulo", "Carteira"}};

// A grid's column without an expression of its own is the return row's column.
constexpr bool ColunasDaGradeExistem(std::span<const ColunaDaGrade> grade)
{
    // An entry with an expression is not checked, since its name is just the alias given to the
    // result.
    for (const ColunaDaGrade& c : grade)
        if (!c.expressao && !kt::EColunaDoRetorno(c.coluna))
            return false;
    return true;
}
// Checked while compiling: a misspelt column stops the build instead of failing as an SQL error
// when the grid is opened.
static_assert(ColunasDaGradeExistem(kGradeLinhasRetorno));
static_assert(ColunasDaGradeExistem(kGradeLinhasServico));

// The select list of a row query: the grid's columns first, in its order, then every other
// column of the table (alias a).
QString colunasDaLinha(std::span<const ColunaDaGrade> grade)
{
    // The names already listed are remembered so that no column comes twice. A computed entry
    // counts too: if it bears the name of a table column, its expression takes that column's
    // place.
    QStringList lista;
    QStringList usadas;
    for (const ColunaDaGrade& c : grade) {
        const QString nome = QString::fromLatin1(c.coluna);
        // The expressions are read as UTF-8 because they hold accented literals such as 'Não';
        // read as Latin-1, the accent would reach the screen as two wrong characters.
        lista << (c.expressao ? QString::fromUtf8(c.expressao) + QStringLiteral(" AS ") + nome : QStringLiteral("a.") + nome);
        usadas << nome;
    }
    // Brings the columns the grid does not show, such as the raw value behind a translated one,
    // without disturbing the grid's order. The name comparison is case-sensitive, so the arrays
    // must spell names as kColunasArquivoRetorno does.
    for (const kt::ColunaRetorno& c : kt::kColunasArquivoRetorno)
        if (!usadas.contains(QString::fromLatin1(c.nome)))
            lista << QStringLiteral("a.") + QString::fromLatin1(c.nome);
    return lista.join(QStringLiteral(",\n       "));
}

} // namespace

std::span<const ColunaDaGrade> GradeLinhasRetorno()
{
    // The span views a static array, so it stays valid for the whole run and may be kept.
    return kGradeLinhasRetorno;
}

std::span<const ColunaDaGrade> GradeLinhasServico()
{
    return kGradeLinhasServico;
}

// The account is a LEFT JOIN so that a row whose account was not found is still listed, with null
// layouts. Its valor_liquidar_retorno is then 'P', as it is for an account where the setting is
// null or blank: trim and NULLIF turn "  " into null, and COALESCE into 'P'.
QString SqlLinhasRetorno()
{
    // pago_pix is counted in a subselect because joining the instructions would repeat the row: a
    // title with three of them would show three times. It is a count, so it may exceed 1. The key
    // at the end of the ORDER BY settles rows with the same line number.
    return sql("/*PRG #7884*/\nSELECT ") + colunasDaLinha(kGradeLinhasRetorno) +
           sql(",\n       c.nome, c.layout_remessa, c.layout_retorno,\n"
               "       CAST(COALESCE(NULLIF(trim(c.valor_liquidar_retorno), ''), 'P') AS varchar(1)) AS valor_liquidar_retorno,\n"
               "       (SELECT count(*) FROM kevra_fin.instrucao_titulo i\n"
               "         WHERE i.sequencial_titulo_receber = a.sequencial_titulo_receber\n"
               "           AND i.id_titulo_receber_histbolecode IS NOT NULL) AS pago_pix\n"
               "  FROM kevra_fin.arquivo_retorno a\n"
               "  LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = a.sequencial_conta_corrente\n"
               " WHERE a.sequencial_retorno = CAST(:sequencial_retorno AS numeric)\n"
               " ORDER BY a.linha, a.id_arquivo_retorno");
}

// The customer is reached through the title, both by LEFT JOIN, so a row without a title stays in
// the list with an empty customer. desc_situacao is added here, outside the grid's array, and
// reads 'REJEITADO' in capitals, unlike the text of SqlLinhasRetorno. Rows come in the order of
// their keys, not of their line numbers.
QString SqlLinhasServico()
{
    return sql("/*PRG #7884*/\nSELECT ") + colunasDaLinha(kGradeLinhasServico) +
           sql(",\n       c.nome, c.layout_remessa, c.layout_retorno,\n"
               "       CAST(CASE a.situacao WHEN 'O' THEN 'OK' WHEN 'R' THEN 'REJEITADO' END AS varchar(10)) AS desc_situacao\n"
               "  FROM kevra_fin.arquivo_retorno a\n"
               "  LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = a.sequencial_conta_corrente\n"
               "  LEFT JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = a.sequencial_titulo_receber\n"
               "  LEFT JOIN kevra_fin.cliente cl ON cl.codigo_cliente = t.codigo_cliente\n"
               " WHERE a.sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)\n"
               " ORDER BY a.id_arquivo_retorno");
}

namespace {

// The situation of a return (alias r) grouped with its log rows (alias l).
const char* const kSituacao = "CAST(CASE WHEN r.excluido = 1 THEN 'Excluída'"
                              " WHEN COALESCE(MAX(l.processado), 0) = 0 THEN 'Pendente'"
                              " ELSE 'Processada' END AS varchar(10))";

} // namespace

// One row a return, its log rows summed. Exclusion outranks the log in the situation, and a return
// without log rows has a null MAX, taken as 0, so it is 'Pendente'. Grouping by the key of r is
// enough for PostgreSQL to accept its other columns; those of b and c have to be named in the
// GROUP BY.
QString SqlListaRetornos()
{
    // Without log rows the imported, rejected and total counts are null, while the excluded count
    // is 0. The return's date is cut to the day before the comparison, so one from 15:30 on the
    // final day still falls within a DATA_FINAL given as midnight.
    return sql("/*PRG #7884*/\n"
               "SELECT r.sequencial_retorno, r.data, r.nome_arquivo, ") +
           sql(kSituacao) +
           sql(" AS situacao,\n"
               "       CAST(SUM(l.importados) AS numeric(10,0)) AS registros_importados,\n"
               "       CAST(SUM(l.rejeitados) AS numeric(10,0)) AS registros_rejeitados,\n"
               "       CAST(COALESCE(SUM(l.excluido), 0) AS numeric(10,0)) AS registros_excluidos,\n"
               "       CAST(SUM(l.rejeitados + l.importados + l.excluido) AS numeric(10,0)) AS total_registros,\n"
               "       r.codigo_banco, r.codigo_empresa, r.sequencial_conta_corrente, r.situacao_plugboleto,\n"
               "       r.token_retorno_plugboleto, r.excluido, b.nome AS nome_banco,\n"
               "       CAST(COALESCE(MAX(l.processado), 0) AS numeric(1,0)) AS processado, c.numero_conta\n"
               "  FROM kevra_fin.retorno r\n"
               "  JOIN kevra_fin.banco b ON b.codigo_banco = r.codigo_banco\n"
               "  LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
               "  LEFT JOIN kevra_fin.log_retorno l ON l.sequencial_retorno = r.sequencial_retorno\n"
               " WHERE r.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
               "   AND r.codigo_banco = CAST(:BANCO AS numeric)\n"
               "   AND date_trunc('day', r.data) BETWEEN CAST(:DATA_INICIAL AS timestamp) AND CAST(:DATA_FINAL AS timestamp)\n"
               " GROUP BY r.sequencial_retorno, b.nome, c.numero_conta\n"
               " ORDER BY r.data DESC, r.sequencial_retorno DESC");
}

// The situation depends on an aggregate, so it is filtered in HAVING; a WHERE could not see it.
// The account is an inner join here, so a return without one is left out although SqlListaRetornos
// shows it. ORDER BY 5, 4 goes by position, day and then key: a column inserted earlier in the
// select list would change the sorting unnoticed.
QString SqlRetornosPendentes()
{
    return sql("/*PRG #7884*/\n"
               "SELECT r.codigo_banco, b.nome AS descricao_banco, c.numero_conta, r.sequencial_retorno,\n"
               "       CAST(date_trunc('day', r.data) AS timestamp(0)) AS data_retorno\n"
               "  FROM kevra_fin.retorno r\n"
               "  JOIN kevra_fin.banco b ON b.codigo_banco = r.codigo_banco\n"
               "  JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
               "  LEFT JOIN kevra_fin.log_retorno l ON l.sequencial_retorno = r.sequencial_retorno\n"
               " WHERE r.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
               " GROUP BY r.sequencial_retorno, b.nome, c.numero_conta\n"
               "HAVING ") +
           sql(kSituacao) + sql(" = 'Pendente'\n ORDER BY 5, 4");
}

// For a dataset opened with SqlListaRetornos, whose column names it repeats. The fields switched
// off come from the joins, the log sums or the CASE, and the table kevra_fin.retorno has no place
// to write them as shown; a computed column added to that query belongs in this list too.
void ChavesListaRetornos(kt::DataSet& ds)
{
    kt::SetKeyFields(ds, {QStringLiteral("SEQUENCIAL_RETORNO")});
    // Only the return's own columns are written.
    kt::SetFieldFlags(ds,
                      {QStringLiteral("NOME_BANCO"), QStringLiteral("REGISTROS_IMPORTADOS"), QStringLiteral("REGISTROS_REJEITADOS"),
                       QStringLiteral("TOTAL_REGISTROS"), QStringLiteral("PROCESSADO"), QStringLiteral("NUMERO_CONTA"),
                       QStringLiteral("SITUACAO"), QStringLiteral("REGISTROS_EXCLUIDOS")},
                      kt::ProviderFlags{false, false, false});
}

} // namespace retorno
