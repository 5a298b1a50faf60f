/*
 * Supplies the SQL and the checks behind the instructions held by one remittance, and turns what
 * the checks find into user messages. The Sql functions only build statements with named
 * parameters, while the other functions run theirs at once on the connection passed in. Detaching
 * works in steps that share CLAUSULA_IN: the caller fills key 0, InstrucoesRelacionadas finds the
 * selections that would split a title and records them under key 99, MantemRelacionadas takes
 * those out of key 0, and RemoveInstrucoesListadas detaches the rest. The checks on bank mappings
 * and homologation only read, and each hands its rows to a matching message builder.
 */
#include "remessa/instrucoes_remessa.h"

#include "core/db/query.h"
#include "core/formato.h"
#include "core/rotinas.h"

namespace remessa {

namespace {

// SQL NULL becomes a null QString, so isEmpty() cannot tell it from an empty column.
QString texto(const kt::Result& r, int linha, int coluna)
{
    return r.isNull(linha, coluna) ? QString() : QString::fromUtf8(r.text(linha, coluna));
}

double numero(const kt::Result& r, int linha, int coluna)
{
    return r.isNull(linha, coluna) ? 0 : QString::fromUtf8(r.text(linha, coluna)).toDouble();
}

} // namespace

// ENVIADO is one value for the whole remittance, so every row gets the same situacao label. A
// title whose approval state is NULL or '' counts as approved ('A'). The instruction's own
// approval is required only when aprovacao_pagamento is 1; IS DISTINCT FROM makes a NULL setting
// behave as "not required", where a plain <> would drop every unapproved row. The settings table
// is cross joined, so the result depends on it holding exactly one row. Species and bank are left
// joined so that titles without them still appear.
QString SqlInstrucoesRemessa()
{
    return sql("/*PRG# 7572*/\n"
               "SELECT CAST(0 AS numeric(1,0)) AS seleciona, t.numero_titulo, t.codigo_especie, cl.razao_social,\n"
               "       t.data_emissao,\n"
               "       CASE WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original\n"
               "            ELSE t.data_vencimento END AS data_vencimento_original,\n"
               "       CAST(CASE WHEN CAST(:ENVIADO AS numeric) = 0 THEN 'Não Envio  ' ELSE 'Enviado' END AS varchar(20)) AS situacao,\n"
               "       t.valor, ic.descricao, t.numero_titulo_banco, t.nosso_numero_bcocorrespondente,\n"
               "       (SELECT cc.numero_conta FROM kevra_fin.conta_corrente cc\n"
               "         WHERE cc.sequencial_conta_corrente = COALESCE(t.sequencial_conta_corrente, b.sequencial_conta_corrente))\n"
               "           AS conta_corrente_titulo,\n"
               "       i.sequencial_bordero, i.sequencial_instrucao_receber, ec.id_especie_cobranca,\n"
               "       ec.descricao AS descricao_especie_cobranca,\n"
               "       i.sequencial_remessa, i.codigo_instrucao_cobranca, i.sequencial_titulo_receber, i.data, i.usuario,\n"
               "       i.complemento, t.id_integracao_plugboleto, t.codigo_empresa, t.homologacao\n"
               "  FROM kevra_fin.instrucao_titulo i\n"
               "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
               "  JOIN kevra_fin.cliente cl ON cl.codigo_cliente = t.codigo_cliente\n"
               "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "  LEFT JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
               "  LEFT JOIN kevra_fin.banco b ON b.codigo_banco = t.codigo_banco\n"
               " CROSS JOIN kevra.config_kevra s\n"
               " WHERE i.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n"
               "   AND COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'\n"
               "   AND (s.aprovacao_pagamento IS DISTINCT FROM 1 OR i.situacao_aprovacao = 'A')\n"
               " ORDER BY t.numero_titulo, i.sequencial_instrucao_receber");
}

// An instruction whose complement is of type 'N' contributes the number read from that complement;
// the others contribute the title's value. The count is of distinct titles, so two instructions of
// one code on the same title count as 1.
QString SqlResumoRemessa()
{
    return sql("/*PRG# 7572*/\n"
               "SELECT i.codigo_instrucao_cobranca, ic.descricao AS descricao_instrucao,\n"
               "       count(DISTINCT i.sequencial_titulo_receber) AS quantidade_titulo,\n"
               "       sum(CASE WHEN ic.tipo_complemento = 'N' THEN kevra_fin.numero_complemento(i.complemento)\n"
               "                ELSE t.valor END) AS valor\n"
               "  FROM kevra_fin.instrucao_titulo i\n"
               "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
               " WHERE i.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n"
               "   AND COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'\n"
               " GROUP BY i.codigo_instrucao_cobranca, ic.descricao\n"
               " ORDER BY ic.descricao");
}

// Neither CASE has an ELSE, so a state or remittance type outside the listed codes comes out as
// NULL rather than as a raw code. The left join keeps the row of a remittance that has no account.
QString SqlSituacaoRemessa()
{
    return sql("/*PRG# 7572*/\n"
               "SELECT CAST(CASE r.situacao WHEN 'G' THEN 'Gerada' WHEN 'E' THEN 'Enviada' WHEN 'F' THEN 'Falha' END\n"
               "            AS varchar(20)) AS desc_situacao,\n"
               "       r.nome_arquivo, r.arquivo, r.mensagem,\n"
               "       CAST(CASE c.tipo_remessa WHEN 'MM' THEN 'Mirovant (Manual)' WHEN 'PM' THEN 'PlugBoleto (Manual)'\n"
               "                                WHEN 'PA' THEN 'PlugBoleto (Automático)' END AS varchar(30)) AS desc_tipo_remessa,\n"
               "       r.sequencial_remessa\n"
               "  FROM kevra_fin.remessa r\n"
               "  LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
               " WHERE r.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)");
}

QString SqlErrosRemessa()
{
    return sql("SELECT erro FROM kevra_fin.erros_remessa_plugboleto\n"
               " WHERE sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n"
               " ORDER BY id_erros_remessa_plugboleto");
}

QString SqlQuantidadeErros()
{
    return sql("SELECT count(*) AS qt_erros FROM kevra_fin.erros_remessa_plugboleto\n"
               " WHERE sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)");
}

// The login is the database's session_user, so the answer depends on who opened the connection.
bool PermiteDesfazerRemessa(kt::Connection& c)
{
    const kt::Result r = c.exec(sql("SELECT permite_desfazer_remessa_banc FROM kevra_rh.funcionario WHERE username = session_user"));
    // The row count is tested first because a login without a row leaves nothing to read at (0,
    // 0). A NULL permission reads as 0 and therefore refuses.
    return r.rows() > 0 && numero(r, 0, 0) == 1;
}

bool RemessaConfiguradaNoBanco(kt::Connection& c, double banco)
{
    const kt::Result r = c.exec(sql("SELECT (SELECT NULLIF(trim(b.remessa_cobranca_eletronica), '') FROM kevra_fin.banco b\n"
                                    "         WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)),\n"
                                    "       (SELECT count(*) FROM kevra_fin.conta_corrente c\n"
                                    "          JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                                    "         WHERE a.codigo_banco = CAST(:CODIGO_BANCO AS numeric) AND c.utiliza_cobrebemx = 1)"),
                                {{QStringLiteral("CODIGO_BANCO"), banco}});
    // Both values are scalar subqueries in a SELECT without FROM, so exactly one row comes back
    // even for an unknown bank, which yields NULL and 0 and so false. A layout name made only of
    // spaces is turned into NULL by the trim and NULLIF and counts as absent.
    return !r.isNull(0, 0) || numero(r, 0, 1) > 0;
}

// Both keys must match: an instruction that has since moved to another remittance, or to none,
// gives false even if the given remittance was sent.
bool InstrucaoDeRemessaEnviada(kt::Connection& c, double instrucao, double remessa)
{
    const kt::Result r = c.exec(sql("SELECT 1 FROM kevra_fin.instrucao_titulo i\n"
                                    "  JOIN kevra_fin.remessa r ON r.sequencial_remessa = i.sequencial_remessa\n"
                                    " WHERE i.sequencial_instrucao_receber = CAST(:INSTRUCAO AS numeric)\n"
                                    "   AND r.sequencial_remessa = CAST(:REMESSA AS numeric) AND r.data_envio IS NOT NULL"),
                                {{QStringLiteral("INSTRUCAO"), instrucao}, {QStringLiteral("REMESSA"), remessa}});
    return r.rows() > 0;
}

// Compares, per title, how many of its instructions in this remittance are under key 0 with how
// many it has there in all. With 2 of 3 selected, 2 <> 3 and both selected rows are returned; with
// all 3 selected, 3 = 3 and none is, so a title leaves whole or not at all. Key 0 must be filled
// before the call, and entries belonging to other remittances are ignored.
std::vector<InstrucaoSelecionada> InstrucoesRelacionadas(kt::Connection& c, double remessa)
{
    // Without this, keys left from an earlier call would make MantemRelacionadas hold back
    // instructions that may go. The PlugBoleto wizard keeps its remittance keys under the same
    // number, 99, so the two uses must not overlap on shared rows.
    LimpaClausulaIn(c, 99);
    const kt::Result r = c.exec(
        sql("SELECT i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca, t.numero_titulo\n"
            "  FROM kevra_fin.instrucao_titulo i\n"
            "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
            " WHERE i.sequencial_remessa = CAST(:REMESSA AS numeric)\n"
            "   AND i.sequencial_instrucao_receber IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 0)\n"
            "   AND (SELECT count(*) FROM kevra_fin.instrucao_titulo s\n"
            "         WHERE s.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
            "           AND s.sequencial_remessa = CAST(:REMESSA AS numeric)\n"
            "           AND s.sequencial_instrucao_receber IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 0))\n"
            "    <> (SELECT count(*) FROM kevra_fin.instrucao_titulo s\n"
            "         WHERE s.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
            "           AND s.sequencial_remessa = CAST(:REMESSA AS numeric))\n"
            " ORDER BY t.numero_titulo, i.codigo_instrucao_cobranca, i.sequencial_instrucao_receber"),
        {{QStringLiteral("REMESSA"), remessa}});
    std::vector<InstrucaoSelecionada> v;
    for (int i = 0; i < r.rows(); ++i) {
        // The column order of the SELECT matches the field order of InstrucaoSelecionada; change
        // them together.
        v.push_back({numero(r, i, 0), numero(r, i, 1), texto(r, i, 2)});
        InsereClausulaIn(c, 99, v.back().sequencialInstrucao);
    }
    return v;
}

// An empty list still produces the opening sentence, so call this only when InstrucoesRelacionadas
// returned something.
QString MensagemInstrucoesRelacionadas(const std::vector<InstrucaoSelecionada>& relacionadas)
{
    QStringList linhas;
    for (const InstrucaoSelecionada& i : relacionadas)
        linhas << QStringLiteral("Código Instrução ") + kt::FloatToStr(i.codigoInstrucao) + QStringLiteral(" do Título ") + i.numeroTitulo;
    return QStringLiteral("Não é permitido excluir a instrução pois existem outras relacionadas nesta remessa. Por favor verifique!\r") +
           linhas.join(u'\r');
}

// Relies on key 99 as the latest InstrucoesRelacionadas left it, so run it after that call and
// before RemoveInstrucoesListadas. With 11, 12 and 20 under key 0 and 11 and 12 under key 99, only
// 20 remains to be detached.
void MantemRelacionadas(kt::Connection& c)
{
    c.exec(sql("DELETE FROM kevra.clausula_in\n"
               " WHERE chave = 0 AND numero IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 99)"));
}

// Takes no argument because the selection travels through key 0; whatever is listed there at the
// time of the call is what the procedure is given.
void RemoveInstrucoesListadas(kt::Connection& c) { c.exec(sql("CALL pkg_instrucao_titulo.remove_instrucao_remessa()")); }

// Same procedure name, but the overload with a remittance key, so the selection under key 0 need
// not be prepared.
void RemoveTodasInstrucoes(kt::Connection& c, double remessa)
{
    c.exec(sql("CALL pkg_instrucao_titulo.remove_instrucao_remessa(CAST(:sequencial_remessa AS numeric))"),
           {{QStringLiteral("sequencial_remessa"), remessa}});
}

// Returns one entry per instruction, not per code, so that each affected instruction can be
// identified by its key. Several entries may therefore carry the same description.
std::vector<InstrucaoSemDePara> InstrucoesSemDePara(kt::Connection& c, double remessa, double banco)
{
    const kt::Result r = c.exec(sql("SELECT CAST(i.codigo_instrucao_cobranca || '-' || ic.descricao AS varchar(80)),\n"
                                    "       i.codigo_instrucao_cobranca, i.sequencial_instrucao_receber\n"
                                    "  FROM kevra_fin.instrucao_titulo i\n"
                                    "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
                                    " WHERE i.sequencial_remessa = CAST(:REMESSA AS numeric)\n"
                                    "   AND NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ib\n"
                                    "                    WHERE ib.codigo_banco = CAST(:BANCO AS numeric)\n"
                                    "                      AND ib.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca)\n"
                                    " ORDER BY i.codigo_instrucao_cobranca, i.sequencial_instrucao_receber"),
                                {{QStringLiteral("REMESSA"), remessa}, {QStringLiteral("BANCO"), banco}});
    std::vector<InstrucaoSemDePara> v;
    for (int i = 0; i < r.rows(); ++i)
        v.push_back({numero(r, i, 2), texto(r, i, 0)});
    return v;
}

QString MensagemSemDePara(double banco, const std::vector<InstrucaoSemDePara>& sem)
{
    QStringList linhas;
    // Repeated descriptions are dropped here: three instructions of one code give a single line.
    // The order of first appearance is kept, which is by instruction code.
    for (const InstrucaoSemDePara& i : sem)
        if (!linhas.contains(i.descricao))
            linhas << i.descricao;
    return QStringLiteral("Atenção Existem Instruções de De/Para não parametrizadas no Cadastro de Instrução de Cobrança para o Banco ") +
           kt::FloatToStr(banco) + QStringLiteral(". Por favor verifique!") + u'\r' + linhas.join(u'\r');
}

// The account checked is the correspondent one when the title has it, otherwise the title's own. A
// NULL homologacao counts as 0, so such titles are checked too, while titles without a collection
// species drop out at the inner join.
std::vector<EspecieNaoHomologada> EspeciesNaoHomologadas(kt::Connection& c, double remessa)
{
    const kt::Result r = c.exec(sql("SELECT DISTINCT COALESCE(t.seq_conta_correspondente, t.sequencial_conta_corrente) AS conta,\n"
                                    "       ec.id_especie_cobranca, ec.descricao, i.sequencial_instrucao_receber\n"
                                    "  FROM kevra_fin.instrucao_titulo i\n"
                                    "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
                                    "  JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
                                    " WHERE i.sequencial_remessa = CAST(:REMESSA AS numeric)\n"
                                    "   AND COALESCE(t.homologacao, 0) = 0\n"
                                    " ORDER BY ec.id_especie_cobranca, 1, i.sequencial_instrucao_receber"),
                                {{QStringLiteral("REMESSA"), remessa}});
    std::vector<EspecieNaoHomologada> v;
    // The homologation lookup is repeated for each row, even when the account and species pair is
    // the same as in the row before, because every failing instruction must be returned with its
    // own key.
    for (int i = 0; i < r.rows(); ++i)
        if (!ExisteHomologacaoBoleto(c, numero(r, i, 0), numero(r, i, 1)))
            v.push_back({numero(r, i, 3), numero(r, i, 1), texto(r, i, 2)});
    return v;
}

// Compares each entry only with the one before, so it depends on the species order that
// EspeciesNaoHomologadas delivers. Species 3, 3, 7 give two lines, but 3, 7, 3 would give three.
// The same species failing for two accounts is still one line, as the account is not shown.
QString MensagemEspeciesNaoHomologadas(const std::vector<EspecieNaoHomologada>& especies)
{
    QStringList linhas;
    for (size_t i = 0; i < especies.size(); ++i)
        if (i == 0 || especies[i].especie != especies[i - 1].especie)
            linhas << kt::FloatToStr(especies[i].especie) + QStringLiteral(" - ") + especies[i].descricao;
    // The empty result lets a caller use the text itself as the test for whether generation may go
    // on.
    if (linhas.isEmpty())
        return QString();
    return QStringLiteral("Não foi possível Gerar a Remessa porque ela contém títulos da Espécie de Cobrança \r") + linhas.join(u'\r') +
           QStringLiteral(",") + QStringLiteral("\r") +
           QStringLiteral("não homologada para esta Conta Corrente! Por favor, exclua os títulos destacados em vermelho ou verifique") +
           QStringLiteral("\r") + QStringLiteral("os Parametros de Cobrança!");
}

} // namespace remessa
