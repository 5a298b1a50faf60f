/*
 * Prepares the remittance fixture and wraps its rows in the objects a generation works on.
 * PreparaGeracao connects, loads the fixture and resets the changed columns, so it comes before
 * the rest. ContextoBanco is a real generation session whose queries Abre opens, while
 * RemessaDaLista and InstrucoesDaRemessa open their own queries as soon as they are constructed.
 * All of them share the connection returned by Conexao().
 */
#include "support/geracao_teste.h"

#include "core/global_library.h"
#include "remessa/geracao.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"


namespace kt::teste {

void PreparaGeracao()
{
    ConectaTeste();
    CarregaFixtureSql(QStringLiteral("remessa/geracao.sql"));
    Connection& c = Conexao();
    c.exec(QStringLiteral("UPDATE kevra_fin.remessa SET nome_arquivo = NULL, usuario = NULL, data_envio = NULL"
                          " WHERE sequencial_remessa BETWEEN 98400 AND 98499"));
    // Only the title update runs in replication mode; without the disabling call right after it,
    // the statements below would run in that mode too.
    c.exec(QStringLiteral("CALL pkg_rpl.enable_replication_mode()"));
    c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET tipo_remessa = NULL"
                          " WHERE sequencial_titulo_receber BETWEEN 98100 AND 98199"));
    c.exec(QStringLiteral("CALL pkg_rpl.disable_replication_mode()"));
    c.exec(QStringLiteral("UPDATE kevra_fin.parametros SET diretorio_remessa = NULL WHERE codigo_empresa = 78"));
    c.exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET diretorio_remessa_conta = NULL"
                          " WHERE sequencial_conta_corrente BETWEEN 9800 AND 9899"));
    c.exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET codigo_cedente = '1111111', valor_liquidar_retorno = NULL,"
                          " remessa_cobranca_eletronica = NULL WHERE sequencial_conta_corrente = 9801"));
    // The 9801 in id_auto_texto is the key of a text, not account 9801, which the statement above
    // resets.
    c.exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET gerar_remessa_xml_nfe = 1, id_auto_texto = 9801,"
                          " email_notificacao = 'cobranca@banco-fixture.com.br' WHERE sequencial_conta_corrente = 9805"));
    c.exec(QStringLiteral("UPDATE kevra.processo_notificacao SET remetente_default = 'nfe@geracao-fixture.com.br'"
                          " WHERE id_processo_notificacao = 9801"));
    c.exec(QStringLiteral("UPDATE kevra_fin.banco SET remessa_cobranca_eletronica = 'ex_gera_remessa_cobranca_bradesco'"
                          " WHERE codigo_banco = 998"));
    c.exec(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE sequencial_conta_corrente BETWEEN 9800 AND 9899"));
    c.exec(QStringLiteral("DELETE FROM kevra_fin.historico_homologacao WHERE sequencial_conta_corrente BETWEEN 9800 AND 9899"));
    c.exec(QStringLiteral("DELETE FROM kevra_fin.divergencia_homologacao_boleto"));
}

// The base session is built first, so its accessors can already supply the queries. The members
// are references to those queries, not copies: a change made through linhas is what a writer sees
// in qryRemessaCNAB400().
ContextoBanco::ContextoBanco()
    : SessaoGeracao(Conexao()),
      linhas(qryRemessaCNAB400()),
      arquivoItau(Q_ArquivoItau()),
      arquivoReal(Q_ArquivoReal()),
      registro7(Q_BradescoRegistro7()),
      banco(Q_Banco()),
      parametros(Q_Parametros())
{
}

void ContextoBanco::Abre(double remessa, double codigoBanco, double conta, double empresa)
{
    // The format is worked out from itemLayout at this moment, so a test that wants another layout
    // sets itemLayout before calling Abre.
    AbreConsultasRemessa(*this, remessa, codigoBanco, conta, empresa, FormatoDoCodigo(itemLayout));
}

RemessaDaLista::RemessaDaLista(double remessa)
    : qry(&Conexao(), QStringLiteral("Main_QRY")), dsp(&qry), cds(QStringLiteral("Main_CDS"), &dsp)
{
    qry.SetSQL(QStringLiteral("SELECT * FROM kevra_fin.remessa WHERE sequencial_remessa = :remessa"));
    qry.ParamByName(QStringLiteral("remessa")).SetAsFloat(remessa);
    // The handler and the table name are set before cds.Open(), because the key has to be marked
    // when the query opens; saving by key relies on it.
    qry.AfterOpen = [](DataSet& d) { SetKeyFields(d, {QStringLiteral("SEQUENCIAL_REMESSA")}); };
    dsp.TableName = QStringLiteral("kevra_fin.remessa");
    cds.Open();
}

InstrucoesDaRemessa::InstrucoesDaRemessa(double remessa) : Query(&Conexao(), QStringLiteral("CDS_InstrucaoTitulo"))
{
    // The situation is not read from the table: each row starts as 'Pendente', and the cast gives
    // the column a width of 20 for other texts.
    SetSQL(QStringLiteral("SELECT i.sequencial_instrucao_receber, i.sequencial_titulo_receber, i.codigo_instrucao_cobranca,\n"
                          "       CAST('Pendente' AS varchar(20)) AS situacao\n"
                          "  FROM kevra_fin.instrucao_titulo i WHERE i.sequencial_remessa = :remessa\n"
                          " ORDER BY i.sequencial_instrucao_receber"));
    ParamByName(QStringLiteral("remessa")).SetAsFloat(remessa);
    Open();
}

QString ValorSql(const QString& sql)
{
    // Runs on the module's connection, so it also sees changes that connection has not committed
    // yet. Only the first column is returned.
    Query q(&Conexao());
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

} // namespace kt::teste
