/*
 * Puts the remittance tables back to a known state before a test and gives tests small SQL helpers
 * to add and read rows. RecomecaRemessas connects first, keeps a copy of the demo instructions on
 * its first call in the program, and restores from that copy on each call. The helpers work on the
 * connection it opened: CriaRemessa inserts through Executa, and Valor reads one value back. Rows
 * that tests add must have keys in the ranges deleted here, or they stay for the next test.
 */
#include "support/remessa_janelas_teste.h"

#include "core/db/sql_params.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "support/banco_teste.h"
#include "support/cadastro_teste.h"

namespace kt::teste {

void RecomecaRemessas()
{
    ConectaTeste();
    // Lives as long as the process, so the copy is taken once whatever the number of tests. It
    // records the instructions as they stand at that moment: a test program must call this before
    // it changes them. The DROP clears the copy an earlier program left behind.
    static bool copiado = false;
    if (!copiado) {
        // The instructions as loaded, once per program: every later test starts from them.
        ExecutaComoDono(QStringLiteral("DROP TABLE IF EXISTS kevra_fin.kt_instrucao_inicial;"
                                       "CREATE TABLE kevra_fin.kt_instrucao_inicial AS"
                                       " SELECT sequencial_instrucao_receber, sequencial_remessa, sequencial_bordero"
                                       "   FROM kevra_fin.instrucao_titulo"));
        copiado = true;
    }
    // The order matters. The instructions get their remittance and bordero back before those of
    // remittances above 5 are deleted; otherwise a demo instruction that a window had attached to
    // a new remittance, say 6, would be deleted with it instead of returning to its own. Rows that
    // refer to others go first: instructions before remittances and titles, titles before
    // borderos. Accounts 1 to 5 end with auto text only on account 1 and layout 2 only on account
    // 4. The homologation rows 1 to 5 are inserted or, where present, reset, so both cases end
    // alike.
    ExecutaComoDono(QStringLiteral(
        "DELETE FROM kevra_fin.parametros_cobranca;"
        "DELETE FROM kevra_fin.erros_remessa_plugboleto;"
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber BETWEEN 50000 AND 59999;"
        "UPDATE kevra_fin.instrucao_titulo i SET sequencial_remessa = k.sequencial_remessa, sequencial_bordero = k.sequencial_bordero"
        "  FROM kevra_fin.kt_instrucao_inicial k WHERE k.sequencial_instrucao_receber = i.sequencial_instrucao_receber;"
        // The demo's service remittance and its instructions are not part of the tests' data.
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_remessa > 5 AND sequencial_remessa NOT BETWEEN 97000 AND 98999;"
        "DELETE FROM kevra_fin.remessa WHERE sequencial_remessa > 5 AND sequencial_remessa NOT BETWEEN 97000 AND 98999;"
        "UPDATE kevra_fin.remessa SET data_envio = NULL, nome_arquivo = NULL, usuario = NULL, situacao = NULL, mensagem = NULL,"
        "       arquivo = NULL WHERE sequencial_remessa <= 5;"
        "DELETE FROM kevra_fin.item_conversao_receber; DELETE FROM kevra_fin.conversao_titulo_receber;"
        "DELETE FROM kevra_ven.boletim_ocorrencia_dev; DELETE FROM kevra_mat.nota_entrada_documentos;"
        "DELETE FROM kevra_mat.nota_entrada; DELETE FROM kevra_ven.item_romaneio; DELETE FROM kevra_ven.romaneio;"
        "DELETE FROM kevra_nfe.nota_fiscal WHERE id_nota_fiscal BETWEEN 50000 AND 59999;"
        "DELETE FROM kevra_fin.relacionamento_titulo_receber WHERE sequencial_relacionamento BETWEEN 50000 AND 59999;"
        "DELETE FROM kevra_mat.nota_saida WHERE sequencial_nota_saida BETWEEN 50000 AND 59999;"
        "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 50000 AND 59999;"
        "DELETE FROM kevra_fin.bordero WHERE sequencial_bordero BETWEEN 3002 AND 3999;"
        "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 60 AND 69;"
        "DELETE FROM kevra_fis.filial;"
        "UPDATE kevra_fin.conta_corrente SET numeracao_remessa_anual = 0, tipo_remessa = 'MM', ativa = 'S',"
        "       diretorio_remessa_conta = NULL, remessa_cobranca_eletronica = NULL, utiliza_cobrebemx = 0,"
        "       id_auto_texto = CASE sequencial_conta_corrente WHEN 1 THEN 1 END,"
        "       layout_remessa = CASE sequencial_conta_corrente WHEN 4 THEN 2 ELSE 1 END"
        " WHERE sequencial_conta_corrente <= 5;"
        "UPDATE kevra_fin.parametros SET banco_padrao = 237 WHERE codigo_empresa = 1;"
        "UPDATE kevra_fin.parametros SET diretorio_remessa = NULL WHERE codigo_empresa IN (1, 12);"
        "DELETE FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto NOT BETWEEN 1 AND 5"
        "   AND sequencial_conta_corrente <= 5;"
        "INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente, id_especie_cobranca,"
        "                                          homologado)"
        " SELECT id_especie_cobranca, sequencial_conta_corrente, id_especie_cobranca, 0 FROM kevra_fin.especie_cobranca"
        "  WHERE id_especie_cobranca BETWEEN 1 AND 5"
        " ON CONFLICT (id_homologacao_boleto) DO UPDATE SET homologado = 0, chave_remessa_retorno = NULL,"
        "    data_chave_remessa_ret = NULL, usuario_chave_remessa_ret = NULL, versao_chave_remessa_ret = NULL;"
        "DELETE FROM kevra_fin.historico_homologacao WHERE sequencial_conta_corrente <= 5;"
        "UPDATE kevra.config_kevra SET aprovacao_pagamento = 0;"
        "UPDATE kevra_rh.funcionario SET permite_desfazer_remessa_banc = 1;"
        "DELETE FROM kevra.direito_usuario;"));
}

double CriaRemessa(double conta, const QDateTime& data, const QVariant& numero)
{
    const double chave = ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SQ_REMESSA"));
    // Company and bank come from the account and its agency, so the caller can't pass a mismatched
    // pair. The inner join means that an account without an agency inserts no row, though the key
    // is still returned.
    Executa(QStringLiteral("INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                           "                              data, numero_remessa)"
                           " SELECT CAST(:CHAVE AS numeric), c.codigo_empresa, a.codigo_banco, c.sequencial_conta_corrente,"
                           "        CAST(:DATA AS timestamp), CAST(:NUMERO AS numeric)"
                           "   FROM kevra_fin.conta_corrente c JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"
                           "  WHERE c.sequencial_conta_corrente = CAST(:CONTA AS numeric)"),
            {{QStringLiteral("CHAVE"), chave}, {QStringLiteral("DATA"), data}, {QStringLiteral("NUMERO"), numero},
             {QStringLiteral("CONTA"), conta}});
    return chave;
}

// Keeps three outcomes apart: no row gives an invalid variant, a NULL gives a valid variant
// holding a null string, and anything else gives its text. Numbers therefore also arrive as
// strings, and a test compares them as text or converts them.
QVariant Valor(const QString& sql, const QMap<QString, QVariant>& parametros)
{
    const Result r = Conexao().exec(sql, parametros);
    if (r.rows() == 0 || r.columns() == 0)
        return QVariant();
    if (r.isNull(0, 0))
        return QVariant(QString());
    return QString::fromUtf8(r.text(0, 0));
}

void Executa(const QString& sql, const QMap<QString, QVariant>& parametros)
{
    // The split knows nothing of quotes, so a semicolon within a literal would cut the statement
    // in two.
    for (const QString& comando : sql.split(u';', Qt::SkipEmptyParts)) {
        if (comando.trimmed().isEmpty())
            continue;
        // Each statement is given only the parameters it names: with ID and DATA in the map, a
        // statement that mentions just :ID receives ID alone. Names match without regard to case
        // and keep the spelling of the caller's map; a name missing from the map is simply not
        // passed.
        QMap<QString, QVariant> proprios;
        for (const QString& nome : ParseNamedParams(comando).names)
            for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
                if (it.key().compare(nome, Qt::CaseInsensitive) == 0)
                    proprios.insert(it.key(), it.value());
        Conexao().exec(comando, proprios);
    }
}

} // namespace kt::teste
