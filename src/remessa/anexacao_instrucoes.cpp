/*
 * Builds and runs the SQL that attaches pending collection instructions to a bank remittance, and
 * supplies the lookup queries for choosing what to attach. Constant fragments and small helpers
 * each hold one condition; condicoesComuns gathers the shared ones, condicoesDoEscopo adds those
 * of the chosen scope, and SqlAnexacao joins them with AND inside one UPDATE. The fragments share
 * fixed table aliases (i, t, ic, e, pr, b, ec, ca, s), so they work only after a FROM clause that
 * declares the ones they use. The named markers in the text and the values from parametros must
 * change together. The functions in condicoes hand the same fragments to other code.
 */
#include "remessa/anexacao_instrucoes.h"

#include "core/db/query.h"

#include <QStringList>

namespace remessa {

namespace {

// The title's effective bank and account.
const char* kBancoDoTitulo = "COALESCE(t.banco_correspondente, t.codigo_banco)";
// The first account that is not null wins. With no corresponding account and none on the title, a
// bank row holding account 12 gives 12. The last term needs alias b, which kOrigem brings through
// a LEFT JOIN, so the result is null when no source has an account; contaDaRemessa accepts that
// case.
const char* kContaDoTitulo = "COALESCE(t.seq_conta_correspondente, t.sequencial_conta_corrente, b.sequencial_conta_corrente)";

// An instruction I of title T, its code IC, the title's species E, its effective bank B,
// wallet CA (through the collection species EC), the parameters PR of the title's company
// and the configuration S.
const char* kOrigem =
    "  FROM kevra_fin.instrucao_titulo i\n"
    "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
    "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
    "  JOIN kevra_fin.especie_titulo e ON e.codigo_especie = t.codigo_especie\n"
    "  JOIN kevra_fin.parametros pr ON pr.codigo_empresa = t.codigo_empresa\n"
    "  LEFT JOIN kevra_fin.banco b ON b.codigo_banco = COALESCE(t.banco_correspondente, t.codigo_banco)\n"
    "  LEFT JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
    "  LEFT JOIN kevra_fin.carteira ca ON ca.codigo_carteira = ec.codigo_carteira\n"
    " CROSS JOIN kevra.config_kevra s\n";

// An entry note that returns goods (ORIGEM 'D') and whose invoice is authorized.
const char* kDevolucao = "ne.origem = 'D' AND ne.situacao = 'A'";

// The title's sale note is referenced by such an entry note.
QString notaDevolvida(const char* titulo)
{
    // Both values go into a single arg call, which replaces %1 and %2 in one pass, so inserted
    // text is not searched for place marks again. The first value is a column expression of the
    // outer query and not a title number, which lets the same test serve the title itself and the
    // titles it was converted from.
    return QStringLiteral("EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rd\n"
                          "                  JOIN kevra_mat.nota_entrada_documentos ned ON ned.nota_saida_relacionada = rd.sequencial_nota_saida\n"
                          "                  JOIN kevra_mat.nota_entrada ne ON ne.sequencial_nota_entrada = ned.sequencial_nota_entrada\n"
                          "                 WHERE rd.sequencial_titulo_receber = %1 AND %2)")
        .arg(QString::fromLatin1(titulo), QString::fromLatin1(kDevolucao));
}

// Condition 3: the title is open at the remittance date, or the instruction still has to go.
QString titulosEmAberto(bool devolucoes)
{
    // DATA_REMESSA is bound at midnight. For a remittance of 10 March, a title settled on 11 March
    // still counts as open, and one settled on 10 March at 00:00 does not. The alternatives after
    // it let a settled title through: the instruction is the company's write-off code, a sale note
    // of the title was cancelled, or the instruction comes from a return occurrence.
    QString c = sql("(t.data_baixa IS NULL OR t.data_baixa > CAST(:DATA_REMESSA AS timestamp)\n"
                    "        OR i.codigo_instrucao_cobranca = pr.codigo_instrucao_baixa_banco\n"
                    "        OR EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rc\n"
                    "                     JOIN kevra_mat.nota_saida nc ON nc.sequencial_nota_saida = rc.sequencial_nota_saida\n"
                    "                    WHERE rc.sequencial_titulo_receber = t.sequencial_titulo_receber AND nc.situacao = 'C')\n"
                    "        OR i.id_boletim_ocorrencia_dev IS NOT NULL");
    // Two things must hold together here: some instruction of the title already has a remittance,
    // and there is a trace of returned goods. The trace may be an occurrence on the order of a
    // sale note that is not cancelled, an entry note that refers to the title's sale note, or such
    // an entry note for a title on the other side of a conversion. IS DISTINCT FROM keeps sale
    // notes whose status is null.
    if (devolucoes) {
        // Goods that came back: the title already went to a bank and its change must follow.
        c += sql("\n        OR (EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ir\n"
                 "                     WHERE ir.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
                 "                       AND ir.sequencial_remessa IS NOT NULL)\n"
                 "            AND (EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rb\n"
                 "                           JOIN kevra_mat.nota_saida nb ON nb.sequencial_nota_saida = rb.sequencial_nota_saida\n"
                 "                           JOIN kevra_ven.boletim_ocorrencia_dev bo ON bo.sequencial_pedido = nb.sequencial_pedido\n"
                 "                           JOIN kevra_mat.nota_entrada ne ON ne.sequencial_nota_entrada = bo.sequencial_nota_entrada\n"
                 "                          WHERE rb.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
                 "                            AND nb.situacao IS DISTINCT FROM 'C' AND ") +
             sql(kDevolucao) +
             sql(")\n"
                 "                 OR ") +
             notaDevolvida("t.sequencial_titulo_receber") +
             sql("\n                 OR EXISTS (SELECT 1 FROM kevra_fin.conversao_titulo_receber cv\n"
                 "                              JOIN kevra_fin.item_conversao_receber icv ON icv.sequencial_conversao = cv.sequencial_conversao\n"
                 "                             WHERE cv.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
                 "                               AND ") +
             notaDevolvida("icv.sequencial_titulo_receber") + sql(")))");
    }
    // Closes the parenthesis opened at the start of the text. Without the pair, the AND that joins
    // the conditions would bind to the first and last alternatives only, and the ORs would let in
    // rows that fail the other conditions.
    return c + u')';
}

// Condition 12: one of the title's sale notes has an authorized or non-electronic invoice,
// or the title has none.
const char* kNotaFiscal =
    "(NOT EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rn\n"
    "              WHERE rn.sequencial_titulo_receber = t.sequencial_titulo_receber AND rn.sequencial_nota_saida IS NOT NULL)\n"
    "        OR EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rn\n"
    "                     JOIN kevra_nfe.nota_fiscal nf ON nf.sequencial_nota_saida = rn.sequencial_nota_saida\n"
    "                    WHERE rn.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
    "                      AND (nf.situacao = 'A' OR nf.forma_emissao <> 1)))";

// Condition 14. Form A: a mapping that waits for the entry confirmation holds the
// instruction back until the title has the confirming one; a code without a mapping goes.
const char* kConfirmacaoA =
    "NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ib\n"
    "             WHERE ib.codigo_instrucao_cobranca = ic.codigo_instrucao_cobranca\n"
    "               AND ib.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
    "               AND COALESCE(ib.aguarda_confirmacao_entrada, 0) = 1\n"
    "               AND NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ie\n"
    "                                WHERE ie.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
    "                                  AND ie.codigo_instrucao_cobranca = ib.instrucao_confirmacao_entrada))";
// Form B: the code needs a mapping that does not wait, or whose confirmation came.
const char* kConfirmacaoB =
    "EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ib\n"
    "         WHERE ib.codigo_instrucao_cobranca = ic.codigo_instrucao_cobranca\n"
    "           AND ib.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
    "           AND (COALESCE(ib.aguarda_confirmacao_entrada, 0) = 0\n"
    "                OR EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ie\n"
    "                            WHERE ie.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
    "                              AND ie.codigo_instrucao_cobranca = ib.instrucao_confirmacao_entrada)))";

// Skipped while the same title has a later instruction that changes its rebate (and
// that meets the extra condition on it, ia).
QString semAbatimentoPosterior(const QString& extra = QString())
{
    // The date test is strict: of instructions dated 5 and 8 March, where the later one changes
    // the rebate, the first is held back and the second goes. Two on the same date do not hold
    // each other back. The extra text lands inside the NOT EXISTS, so it must start with its own
    // AND, and it narrows which later instructions block; a stricter extra therefore lets more
    // instructions through.
    return sql("NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ia\n"
               "              JOIN kevra_fin.instrucao_cobranca ica ON ica.codigo_instrucao_cobranca = ia.codigo_instrucao_cobranca\n"
               "             WHERE ia.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
               "               AND ia.sequencial_instrucao_receber <> i.sequencial_instrucao_receber\n"
               "               AND ia.data > i.data\n"
               "               AND ica.atualiza_titulo = 1 AND ica.campo_modificacao = 'A'\n"
               "               AND ica.tipo_modificacao IN ('U', 'A', 'S')") +
           extra + u')';
}

// Condition 10: the remittance's account is the instruction's, or it has none.
QString contaDaRemessa() { return QStringLiteral("(%1 IS NULL OR %1 = CAST(:SQ_CONTA_CORRENTE AS numeric))").arg(sql(kContaDoTitulo)); }

// Condition 13: the bank takes the code by file.
const char* kNaoEnviar =
    "NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ibn\n"
    "                 WHERE ibn.codigo_instrucao_cobranca = ic.codigo_instrucao_cobranca\n"
    "                   AND ibn.codigo_banco = CAST(:CODIGO_BANCO AS numeric) AND ibn.nao_enviar = 1)";

// The orders of the title in shipping lists: closed ones, or any.
QString emRomaneio(bool fechado)
{
    // The link runs through the order: a relation row without an order number matches no list.
    // With fechado false the text has no test on the list's date, so its negation means that the
    // title is in no list at all.
    return QStringLiteral("EXISTS (SELECT 1 FROM kevra_fin.relacionamento_titulo_receber rr\n"
                          "                  JOIN kevra_ven.item_romaneio ir ON ir.sequencial_pedido = rr.sequencial_pedido\n"
                          "                  JOIN kevra_ven.romaneio ro ON ro.sequencial_romaneio = ir.sequencial_romaneio\n"
                          "                 WHERE rr.sequencial_titulo_receber = t.sequencial_titulo_receber%1)")
        .arg(fechado ? QStringLiteral(" AND ro.data_baixa IS NOT NULL") : QString());
}

// Conditions 1 to 16 but 3, 12 and 14, which vary by scope.
QStringList condicoesComuns(const PedidoAnexacao& p)
{
    // Null is treated on purpose in these tests. An empty or null title approval counts as 'A',
    // while the instruction's own approval gets no such default and fails when the configuration
    // asks for approval. IS DISTINCT FROM 1 is also true for null, so a title without a wallet,
    // which the LEFT JOIN leaves null, needs no bank number.
    QStringList c{
        sql("i.sequencial_remessa IS NULL"),
        sql("COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'"),
        sql("ic.gera_remessa = 1"),
        sql("e.remessa_bancaria = 1"),
        sql(kBancoDoTitulo) + sql(" = CAST(:CODIGO_BANCO AS numeric)"),
        sql("t.codigo_indice = 1"),
        sql("t.codigo_empresa_local = CAST(:CODIGO_EMPRESA AS numeric)"),
        sql("(s.aprovacao_pagamento IS DISTINCT FROM 1 OR i.situacao_aprovacao = 'A')"),
        contaDaRemessa(),
        sql("(ca.imprime_boleto IS DISTINCT FROM 1 OR NULLIF(trim(t.numero_titulo_banco), '') IS NOT NULL)"),
        sql(kNaoEnviar),
    };
    // The optional filters add their marker only when the request has a value. parametros makes
    // the same two tests, so text and bound values stay in step.
    if (p.especie)
        c << sql("e.codigo_especie = CAST(:CODIGO_ESPECIE AS varchar)");
    if (p.instrucaoServico)
        c << sql("i.codigo_instrucao_cobranca = CAST(:INSTRUCAO_COBRANCA_PB AS numeric)");
    return c;
}

// Adds to the common conditions those that vary by scope. The order in the list has no effect on
// the result, since all are joined by AND; each entry must therefore be a complete expression,
// with its own parentheses around any OR.
QStringList condicoesDoEscopo(const PedidoAnexacao& p)
{
    QStringList c = condicoesComuns(p);
    switch (p.escopo) {
    case EscopoAnexacao::Todas:
        // The only scope that also takes titles settled because goods came back. Form A of the
        // confirmation lets a code without a mapping for the bank go, and an instruction gives way
        // to a later rebate change.
        c << titulosEmAberto(true) << sql(kNotaFiscal) << sql(kConfirmacaoA) << semAbatimentoPosterior();
        break;
    case EscopoAnexacao::GeradasEm:
        // Form B is stricter about mappings than form A: a code that has none for this bank stays
        // out. With several mappings, one that passes is enough here, whereas in form A one that
        // still waits is enough to hold the instruction back.
        c << titulosEmAberto(false) << sql(kNotaFiscal) << sql(kConfirmacaoB)
          << sql("i.data BETWEEN CAST(:DATA_INICIAL AS timestamp) AND CAST(:DATA_FINAL AS timestamp)");
        break;
    case EscopoAnexacao::TituloAvulso:
        c << titulosEmAberto(false) << sql(kNotaFiscal) << sql(kConfirmacaoB)
          << sql("t.numero_titulo = CAST(:NUMERO_TITULO AS varchar)");
        break;
    // A title in a closed list with an accepted invoice goes, and so does a title in no list. A
    // title found only in open lists fails both sides of the OR, and one in a closed list without
    // an accepted invoice fails too, because being in a list rules out the second side. The
    // invoice rule is thus inside this expression and not a condition of its own.
    case EscopoAnexacao::PastasFechadas:
        // Titles of closed shipping lists meet the invoice rule; titles outside every list do not need to.
        c << titulosEmAberto(false) << sql(kConfirmacaoA) << semAbatimentoPosterior()
          << QStringLiteral("((%1 AND %2) OR NOT %3)").arg(emRomaneio(true), sql(kNotaFiscal), emRomaneio(false));
        break;
    case EscopoAnexacao::Bordero:
        // Takes the titles already in the slip. The same marker appears again in the SET part that
        // SqlAnexacao writes for this scope, and one bound value serves both.
        c << titulosEmAberto(false) << sql(kNotaFiscal) << sql(kConfirmacaoA)
          << sql("t.sequencial_bordero = CAST(:SEQUENCIAL_BORDERO AS numeric)");
        break;
    }
    return c;
}

// Gives a value to each marker that the statement names for this request. atualizacao is true when
// the text holds SEQUENCIAL_REMESSA, which appears in the SET part and not in the conditions.
QMap<QString, QVariant> parametros(const PedidoAnexacao& p, bool atualizacao)
{
    QMap<QString, QVariant> v{{QStringLiteral("SQ_CONTA_CORRENTE"), p.contaCorrente},
                              {QStringLiteral("CODIGO_BANCO"), p.codigoBanco},
                              {QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa},
                              {QStringLiteral("DATA_REMESSA"), QDateTime(p.dataRemessa, QTime(0, 0))}};
    if (atualizacao)
        v.insert(QStringLiteral("SEQUENCIAL_REMESSA"), p.sequencialRemessa);
    if (p.especie)
        v.insert(QStringLiteral("CODIGO_ESPECIE"), *p.especie);
    if (p.instrucaoServico)
        v.insert(QStringLiteral("INSTRUCAO_COBRANCA_PB"), *p.instrucaoServico);
    // Must mirror the switch in condicoesDoEscopo: a scope that adds a marker there needs its
    // value here. Todas and PastasFechadas name no marker of their own and fall to the default.
    switch (p.escopo) {
    case EscopoAnexacao::GeradasEm:
        v.insert(QStringLiteral("DATA_INICIAL"), QDateTime(p.dataInicial, QTime(0, 0)));
        v.insert(QStringLiteral("DATA_FINAL"), QDateTime(p.dataFinal, QTime(0, 0)));
        break;
    case EscopoAnexacao::TituloAvulso:
        v.insert(QStringLiteral("NUMERO_TITULO"), p.numeroTitulo);
        break;
    case EscopoAnexacao::Bordero:
        v.insert(QStringLiteral("SEQUENCIAL_BORDERO"), p.bordero);
        break;
    default:
        break;
    }
    return v;
}

// The title conditions of the lookups: bank (key 1) and company (key 2) of the dialog.
QString condicoesDoTitulo()
{
    // Begins with WHERE, so it comes after the FROM text and any further JOIN. It has no markers:
    // bank and company come from kevra.clausula_in, which must hold rows for keys 1 and 2 when the
    // query runs, or nothing is found. The title must have no settlement date, which is narrower
    // than titulosEmAberto, so a settled title that could still be attached through one of its
    // exceptions is not listed.
    return sql(" WHERE ") + sql(kBancoDoTitulo) +
           sql(" IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 1)\n"
               "   AND t.codigo_empresa_local IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 2)\n"
               "   AND COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'\n"
               "   AND t.data_baixa IS NULL\n"
               "   AND t.codigo_indice = 1\n"
               "   AND e.remessa_bancaria = 1\n"
               "   AND (ca.imprime_boleto IS DISTINCT FROM 1 OR NULLIF(trim(t.numero_titulo_banco), '') IS NOT NULL)\n"
               "   AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo i\n"
               "                 JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "                WHERE i.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
               "                  AND i.sequencial_remessa IS NULL AND ic.gera_remessa = 1\n"
               "                  AND (s.aprovacao_pagamento IS DISTINCT FROM 1 OR i.situacao_aprovacao = 'A'))\n"
               "   AND ") +
           sql(kNotaFiscal);
}

// The title-side joins of kOrigem without the instruction, the company parameters and the bank.
// Conditions that use i, ic, pr or b cannot follow it directly; condicoesDoTitulo brings i and ic
// inside its own subquery.
const char* kTitulosDaPesquisa =
    "  FROM kevra_fin.titulo_receber t\n"
    "  JOIN kevra_fin.especie_titulo e ON e.codigo_especie = t.codigo_especie\n"
    "  LEFT JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
    "  LEFT JOIN kevra_fin.carteira ca ON ca.codigo_carteira = ec.codigo_carteira\n"
    " CROSS JOIN kevra.config_kevra s\n";

} // namespace

// The subquery picks the instructions and the UPDATE marks them. IN needs each number just once,
// so rows repeated by a join do no harm. The inner joins of kOrigem also filter: a title whose
// company has no row in parametros yields nothing, and neither does an empty configuration table.
QString SqlAnexacao(const PedidoAnexacao& p)
{
    // For a slip, the instruction receives the slip's number along with the remittance's; the
    // other scopes leave that column as it is.
    QString atribuicoes = sql("sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)");
    if (p.escopo == EscopoAnexacao::Bordero)
        atribuicoes += sql(", sequencial_bordero = CAST(:SEQUENCIAL_BORDERO AS numeric)");
    // The outer test of a pending row holds also against another user attaching the same
    // instruction at the same moment: the row is checked again once it is locked.
    return sql("/*PRG# 7574*/\n"
               "UPDATE kevra_fin.instrucao_titulo\n"
               "   SET ") +
           atribuicoes +
           sql("\n WHERE sequencial_remessa IS NULL\n"
               "   AND sequencial_instrucao_receber IN (\n"
               "SELECT i.sequencial_instrucao_receber\n") +
           sql(kOrigem) + sql(" WHERE ") + condicoesDoEscopo(p).join(sql("\n   AND ")) + u')';
}

// Selection and marking happen in one statement, so there is no list read beforehand that could
// grow old. The result is the number of instructions attached, 0 when none met the conditions.
qint64 AnexaInstrucoes(kt::Connection& c, const PedidoAnexacao& p)
{
    return c.exec(SqlAnexacao(p), parametros(p, true)).affectedRows();
}

// Counts the different accounts that the remittance would have with this title: those of the
// title's pending instructions together with those already attached. If the remittance holds
// account 7 and the title uses 7, the result is 1; if the title uses 9, it is 2. The account test
// of condicoesComuns is left out, since it would hide the very difference being counted.
int ContasDaAnexacaoAvulsa(kt::Connection& c, const PedidoAnexacao& p)
{
    const QString conta = sql(kContaDoTitulo);
    QString codigo;
    if (p.instrucaoServico)
        codigo = sql("\n           AND i.codigo_instrucao_cobranca = CAST(:INSTRUCAO_COBRANCA_PB AS numeric)");
    // UNION ALL is enough because count(DISTINCT) removes the repeats. It also skips nulls, so a
    // title without an account adds nothing, and 0 means that no account was found on either side.
    // The optional service code restricts the pending half alone; what is already attached counts
    // whatever its code.
    const QString s =
        sql("SELECT count(DISTINCT conta) FROM (\n"
            "SELECT ") +
        conta + sql(" AS conta\n") + sql(kOrigem) +
        sql(" WHERE i.sequencial_remessa IS NULL\n"
            "   AND COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'\n"
            "   AND t.numero_titulo = CAST(:NUMERO_TITULO AS varchar)\n"
            "   AND ic.gera_remessa = 1\n"
            "   AND e.remessa_bancaria = 1\n"
            "   AND ") +
        sql(kBancoDoTitulo) +
        sql(" = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND t.codigo_empresa_local = CAST(:CODIGO_EMPRESA AS numeric)\n"
            "   AND (t.data_baixa IS NULL OR t.data_baixa > CAST(:DATA_REMESSA AS timestamp))\n"
            "   AND (s.aprovacao_pagamento IS DISTINCT FROM 1 OR i.situacao_aprovacao = 'A')") +
        codigo +
        sql("\nUNION ALL\n"
            "SELECT ") +
        conta + sql(" AS conta\n") + sql(kOrigem) +
        sql(" WHERE i.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n"
            "   AND COALESCE(NULLIF(t.situacao_aprovacao, ''), 'A') = 'A'\n"
            "   AND (s.aprovacao_pagamento IS DISTINCT FROM 1 OR i.situacao_aprovacao = 'A')) contas");
    // Built here and not by parametros, because this text has no marker for the remittance's
    // account and names the title number whatever the scope.
    QMap<QString, QVariant> v{{QStringLiteral("SEQUENCIAL_REMESSA"), p.sequencialRemessa},
                              {QStringLiteral("CODIGO_BANCO"), p.codigoBanco},
                              {QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa},
                              {QStringLiteral("DATA_REMESSA"), QDateTime(p.dataRemessa, QTime(0, 0))},
                              {QStringLiteral("NUMERO_TITULO"), p.numeroTitulo}};
    if (p.instrucaoServico)
        v.insert(QStringLiteral("INSTRUCAO_COBRANCA_PB"), *p.instrucaoServico);
    const kt::Result r = c.exec(s, v);
    // The count is read as text and converted; no row, a null or text that is not a number gives
    // 0.
    return r.rows() == 0 || r.isNull(0, 0) ? 0 : QString::fromUtf8(r.text(0, 0)).toInt();
}

// Compares the code exactly as given, without trimming or changing case.
bool EspecieExiste(kt::Connection& c, const QString& especie)
{
    return c.exec(sql("SELECT 1 FROM kevra_fin.especie_titulo WHERE codigo_especie = CAST(:CODIGO_ESPECIE AS varchar)"),
                  {{QStringLiteral("CODIGO_ESPECIE"), especie}})
               .rows() > 0;
}

// Returns text alone, to be run once the keys in kevra.clausula_in are filled. The quoted aliases
// become the column names of the result, so renaming one changes what a reader of the columns
// finds.
QString SqlPesquisaTituloAvulso()
{
    return sql("SELECT t.numero_titulo \"Número Título\", t.sequencial_titulo_receber \"Chave\", t.valor \"Valor\"\n") +
           sql(kTitulosDaPesquisa) + condicoesDoTitulo() +
           sql("\n   AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ib\n"
               "                WHERE ib.codigo_banco = t.codigo_banco\n"
               "                  AND (COALESCE(ib.aguarda_confirmacao_entrada, 0) = 0\n"
               "                       OR EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ie\n"
               "                                   WHERE ie.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
               "                                     AND ie.codigo_instrucao_cobranca = ib.instrucao_confirmacao_entrada)))");
}

QString SqlPesquisaEspecie()
{
    return sql("SELECT descricao \"Descrição\", codigo_especie \"Código\" FROM kevra_fin.especie_titulo");
}

// DISTINCT is needed because the query walks through titles: a slip with 30 eligible titles would
// otherwise show 30 times. The slip's JOIN goes between the FROM text and the WHERE that
// condicoesDoTitulo opens. The slip's own company is tested as well as the title's.
QString SqlPesquisaBordero()
{
    return sql("SELECT DISTINCT bo.sequencial_bordero \"Borderô\", bo.data \"Data Borderô\"\n") + sql(kTitulosDaPesquisa) +
           sql("  JOIN kevra_fin.bordero bo ON bo.sequencial_bordero = t.sequencial_bordero\n") + condicoesDoTitulo() +
           sql("\n   AND bo.codigo_empresa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 2)");
}

// ---------------------------------------------------------------- shared pieces

namespace condicoes {

// Supplies every alias that the fragments below refer to; a query with another FROM must declare
// the same names.
QString Origem() { return sql(kOrigem); }
QString BancoDoTitulo() { return sql(kBancoDoTitulo); }
QString ContaDoTitulo() { return sql(kContaDoTitulo); }
// Needs a value for SQ_CONTA_CORRENTE and, through the account expression, the aliases t and b.
QString ContaDaRemessa() { return contaDaRemessa(); }
// The form without returned goods, as in the scopes other than Todas; DATA_REMESSA must be bound,
// and the aliases i and pr must be present along with t.
QString TituloEmAberto() { return titulosEmAberto(false); }
QString NotaFiscal() { return sql(kNotaFiscal); }
QString NaoEnviar() { return sql(kNaoEnviar); }
// This is form B, so a code without a mapping for the bank in CODIGO_BANCO does not pass.
QString ConfirmacaoEntrada() { return sql(kConfirmacaoB); }
// A non-empty extra starts with AND and may refer to ia, the later instruction, and ica, its code.
QString SemAlteracaoPosterior(const QString& extra) { return semAbatimentoPosterior(extra); }
QString EmRomaneio(bool fechado) { return emRomaneio(fechado); }
QString TitulosDaPesquisa() { return sql(kTitulosDaPesquisa); }

} // namespace condicoes

} // namespace remessa
