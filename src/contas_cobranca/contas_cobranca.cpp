/*
 * Reads single settings of a collection account by its key and builds the SQL text of the account
 * look-ups. The functions that take a connection share one helper, which runs a one-column query
 * and hands the value back as text. The others touch no database: they judge a type already read
 * or return a statement whose parameters the caller binds.
 */
#include "contas_cobranca/contas_cobranca.h"

#include "core/db/query.h"
#include "core/formato.h"

#include <QVariant>

namespace {

// The account's column by its key, as text; empty when there is no row.
QString colunaDaConta(kt::Connection& conexao, const char* coluna, const QVariant& chave)
{
    kt::Query q(&conexao);
    // A column name cannot be a bound parameter, so it is pasted into the text and callers must
    // pass a fixed literal.
    q.SetSQL(QStringLiteral("SELECT %1 FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente = :chave")
                 .arg(QLatin1String(coluna)));
    q.ParamByName(QStringLiteral("chave")).SetValue(chave);
    q.Open();
    return q.IsEmpty() ? QString() : kt::VariantToStr(q.Fields(0).Value());
}

} // namespace

QString TipoRemessaConta(kt::Connection& conexao, double sequencialContaCorrente)
{
    return colunaDaConta(conexao, "tipo_remessa", QVariant::fromValue<qint64>(static_cast<qint64>(sequencialContaCorrente)));
}

bool TipoServicoBoleto(const QString& tipoRemessa)
{
    return tipoRemessa == QLatin1String("PM") || tipoRemessa == QLatin1String("PA");
}

QString DiretorioRemessaConta(kt::Connection& conexao, double sequencialContaCorrente)
{
    return colunaDaConta(conexao, "diretorio_remessa_conta", sequencialContaCorrente);
}

QString SqlLayoutConta()
{
    return QStringLiteral("SELECT layout_remessa FROM kevra_fin.conta_corrente\n"
                          " WHERE sequencial_conta_corrente = CAST(:SEQUENCIAL_CONTA AS numeric)");
}

QString SqlPesquisaContaDetalhe()
{
    // The IN over filial, unlike a join, does not repeat an account when several filial rows name
    // its company.
    return QStringLiteral("SELECT c.numero_conta \"Conta\", c.nome \"Nome\", c.sequencial_conta_corrente \"ID\"\n"
                          "  FROM kevra_fin.conta_corrente c\n"
                          "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                          " WHERE c.ativa = 'S' AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
                          "   AND (c.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)\n"
                          "        OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
                          "                                 WHERE f.codigo_empresa_filial = CAST(:CODIGO_EMPRESA AS numeric)))");
}
