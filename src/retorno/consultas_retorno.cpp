#include "retorno/consultas_retorno.h"

#include <QStringList>

namespace retorno {

namespace {

QString sql(const char* s) { return QString::fromUtf8(s); }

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
                QStringLiteral("a.data_credito"), QStringLiteral("a.data_movimento"), QStringLiteral("t.data_baixa"),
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
               "  LEFT JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = a.sequencial_titulo_receber\n"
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

} // namespace retorno
