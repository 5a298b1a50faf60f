#include "retorno/consultas_retorno.h"

#include "core/client_dataset.h"
#include "core/db/query.h"

#include <QStringList>

namespace retorno {

namespace {

// Every column of KEVRA_FIN.ARQUIVO_RETORNO.
const char* const kColunasArquivoRetorno[] = {
    "id_arquivo_retorno", "sequencial_retorno", "codigo_empresa", "linha", "codigo_ocorrencia", "descricao_ocorrencia",
    "motivo_rejeicao", "seu_numero", "nosso_numero", "nosso_numero_correspondente", "numero_titulo", "identificacao_empresa",
    "identificador_titulo_banco", "codigo_empresa_banco", "carteira_banco", "tipo_cobranca1", "tipo_cobranca2",
    "data_movimento", "data_credito", "data_operacao", "data_vencimento", "valor_pago", "valor_despesa", "valor_encargos",
    "valor_desconto", "valor_acrescimo", "valor_bruto", "valor_titulo", "sequencial_titulo_receber",
    "sequencial_conta_corrente", "sequencial_conta_original", "numero_conta_corrente", "digito_conta_corrente",
    "numero_agencia", "digito_agencia", "carteira_titulo", "vencido", "codigo_tipo_baixa", "codigo_historico",
    "conta_acrescimo1", "conta_desconto1", "codigo_especie_movimento", "atualiza_nosso_numero", "obs_importacao",
    "executa_ret_instrucao", "executa_mov_bancario", "processado", "rejeitado", "situacao", "excluido", "seleciona",
    "conciliado", "complemento", "motivo_protesto"};

// The select list of a row query: the given expressions first (the grid's columns, in
// its order), then every other column of the table (alias a).
QString colunasDaLinha(const QStringList& primeiras)
{
    QStringList lista = primeiras;
    QStringList usadas;
    for (const QString& e : primeiras)
        usadas << e.section(u' ', -1).section(u'.', -1).toLower();
    for (const char* c : kColunasArquivoRetorno)
        if (!usadas.contains(QString::fromLatin1(c)))
            lista << QStringLiteral("a.") + QString::fromLatin1(c);
    return lista.join(QStringLiteral(",\n       "));
}

} // namespace

QString SqlLinhasRetorno()
{
    return sql("/*PRG #7884*/\nSELECT ") +
           colunasDaLinha(
               {QStringLiteral("a.seleciona"), QStringLiteral("a.linha"), QStringLiteral("a.sequencial_titulo_receber"),
                QStringLiteral("a.numero_conta_corrente"), QStringLiteral("a.digito_conta_corrente"), QStringLiteral("a.numero_agencia"),
                QStringLiteral("a.digito_agencia"), QStringLiteral("a.numero_titulo"), QStringLiteral("a.nosso_numero"),
                QStringLiteral("a.nosso_numero_correspondente"), QStringLiteral("a.codigo_ocorrencia"),
                QStringLiteral("a.descricao_ocorrencia"), QStringLiteral("a.carteira_titulo"), QStringLiteral("a.carteira_banco"),
                QStringLiteral("CAST(pkg_titulo_receber.valor_aberto(a.sequencial_titulo_receber) AS numeric(15,2)) AS valor_aberto"),
                QStringLiteral("a.valor_pago"), QStringLiteral("a.valor_despesa"), QStringLiteral("a.valor_acrescimo"),
                QStringLiteral("a.valor_desconto"), QStringLiteral("a.valor_bruto"), QStringLiteral("a.motivo_protesto"),
                QStringLiteral("a.valor_encargos"), QStringLiteral("a.codigo_empresa_banco"), QStringLiteral("a.identificacao_empresa"),
                QStringLiteral("a.data_credito"), QStringLiteral("a.data_movimento"),
                // Each row's title by its key: as a join, the planner read the whole title
                // table for the rows of a long return.
                QStringLiteral("(SELECT t.data_baixa FROM kevra_fin.titulo_receber t"
                               " WHERE t.sequencial_titulo_receber = a.sequencial_titulo_receber) AS data_baixa"),
                QStringLiteral("a.seu_numero"), QStringLiteral("a.obs_importacao"), QStringLiteral("a.motivo_rejeicao"),
                QStringLiteral("CAST(CASE a.situacao WHEN 'O' THEN 'OK' WHEN 'R' THEN 'Rejeitado' END AS varchar(10)) AS desc_situacao"),
                QStringLiteral("a.identificador_titulo_banco")}) +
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

QString SqlLinhasServico()
{
    return sql("/*PRG #7884*/\nSELECT ") +
           colunasDaLinha(
               {QStringLiteral("CAST(0 AS numeric(1,0)) AS seleciona_exclui"), QStringLiteral("a.sequencial_titulo_receber"),
                QStringLiteral("a.numero_titulo"),
                QStringLiteral("CAST(CASE a.conciliado WHEN 'S' THEN 'Sim' WHEN 'N' THEN 'Não' END AS varchar(3)) AS desc_conciliado"),
                QStringLiteral("a.numero_conta_corrente"), QStringLiteral("a.numero_agencia"), QStringLiteral("a.nosso_numero"),
                QStringLiteral("cl.codigo_cliente"), QStringLiteral("cl.razao_social"), QStringLiteral("a.codigo_ocorrencia"),
                QStringLiteral("a.descricao_ocorrencia"), QStringLiteral("a.carteira_titulo")}) +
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

QString SqlListaRetornos()
{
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
