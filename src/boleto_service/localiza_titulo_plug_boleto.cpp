// The title of a bank number ("nosso número") that the boleto service reports.
#include "boleto_service/plug_boleto.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The digits of a text as a number, or null when the text holds none of the characters
// outside `semLugar`: the host's digit filter leaves an empty text there, which is null.
QString DigitosComoNumero(const QString& texto, const char* semLugar)
{
    // The character class decides whether the text takes part at all, and the cast then drops
    // leading zeros. With "[^02-9]", "00123" passes because of its 1 and gives 123, while "00234"
    // gives null. A text such as "abc" passes the test but loses every character, so NULLIF turns
    // the empty rest into null before the cast, which would raise an error on it. Null never
    // equals anything in SQL, so such a title simply does not match.
    return QStringLiteral("CASE WHEN %1 ~ '%2' THEN CAST(NULLIF(regexp_replace(%1, '[^0-9]', '', 'g'), '') AS numeric) END")
        .arg(texto, QString::fromLatin1(semLugar));
}

// A title (alias t) of the return's company (:EMPRESA) or of one of its branches.
QString DaEmpresa(const char* t)
{
    // The outer parentheses hold the OR together, because callers append this text after an AND;
    // without them the branch condition would bypass the other filters. Every %1 takes the same
    // alias, which must be the one the surrounding query gives to titulo_receber.
    return QStringLiteral("(%1.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                          "        OR %1.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
                          "                                  WHERE f.codigo_empresa_filial = CAST(:EMPRESA AS numeric)))")
        .arg(QString::fromLatin1(t));
}

// Steps 1 and 3: the digits of the stored and of the reported number compared as numbers,
// at the bank itself or as the title's correspondent bank.
QString SqlComparaDigitos(const char* semLugar)
{
    // The same class is applied to both sides, so a row matches only when the stored and the
    // reported number both pass it. With "[^02-9]", a stored "0012-3" and a reported "123" both
    // become 123 and match. Written-off titles are not excluded here. When several titles share
    // the number, the order and the limit settle on the lowest sequencial_titulo_receber.
    return QStringLiteral("SELECT /*PRG #7885*/ sequencial_titulo_receber\n"
                          "  FROM kevra_fin.titulo_receber t\n"
                          " WHERE %1 = %2\n"
                          "   AND (codigo_banco = CAST(:BANCO AS numeric) OR banco_correspondente = CAST(:BANCO AS numeric))\n"
                          "   AND %3\n"
                          " ORDER BY sequencial_titulo_receber\n"
                          " LIMIT 1")
        .arg(DigitosComoNumero(QStringLiteral("numero_titulo_banco"), semLugar),
             DigitosComoNumero(QStringLiteral("CAST(:NOSSO_NUMERO AS varchar)"), semLugar), DaEmpresa("t"));
}

// Step 2: the number the boleto shows, for wallets the bank prints (the stored number) and
// for wallets the company prints (the host's rule for the bank of the return).
const char* const kSqlNumeroImpresso = R"(
SELECT x.sequencial_titulo_receber
  FROM (SELECT t.sequencial_titulo_receber,
               trim(CASE ca.imprime_boleto
                      WHEN 0 THEN COALESCE(NULLIF(t.numero_titulo_banco, '.'), '0')
                      WHEN 1 THEN
                        CASE CAST(:CODIGO_BANCO AS numeric)
                          WHEN 1 THEN pkg_remessa.numero_titulo_brasil(COALESCE(t.numero_titulo_banco, '0'),
                                                                      length(trim(CAST(cc.codigo_empresa_banco AS text))))
                          WHEN 104 THEN pkg_remessa.numero_titulo_banco_cef(COALESCE(trim(ca.carteira_remessa), ca.carteira_impressao),
                                                                            COALESCE(t.numero_titulo_banco, '0'), cc.utiliza_cobrebemx)
                          WHEN 237 THEN pkg_remessa.numero_titulo_bradesco(COALESCE(trim(ca.carteira_remessa), ca.carteira_impressao),
                                                                           t.numero_titulo_banco)
                          WHEN 653 THEN lpad(COALESCE(pkg_remessa.numero_titulo_bradesco(COALESCE(trim(ca.carteira_remessa),
                                                                                                  ca.carteira_impressao),
                                                                                         t.numero_titulo_banco), ' '), 12)
                          WHEN 246 THEN CASE WHEN t.codigo_banco = 237
                                             THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, t.numero_titulo_banco) END
                          WHEN 348 THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, t.numero_titulo_banco)
                          WHEN 633 THEN pkg_remessa.numero_titulo_bradesco(COALESCE(trim(ca.carteira_remessa), ca.carteira_impressao),
                                                                           t.numero_titulo_banco)
                          WHEN 224 THEN CASE WHEN t.codigo_banco = 237
                                             THEN pkg_remessa.numero_titulo_bradesco(COALESCE(trim(ca.carteira_remessa),
                                                                                              ca.carteira_impressao),
                                                                                     t.numero_titulo_banco)
                                             ELSE COALESCE(NULLIF(t.numero_titulo_banco, '.'), '0') END
                          WHEN 399 THEN pkg_remessa.numero_titulo_hsbc(t.numero_titulo_banco)
                          WHEN 320 THEN '0' || pkg_remessa.numero_titulo_bicbanco(ag.codigo_agencia, t.numero_titulo_banco)
                          WHEN 229 THEN pkg_remessa.numero_titulo_bradesco(COALESCE(trim(ca.carteira_remessa), ca.carteira_impressao),
                                                                           t.numero_titulo_banco)
                          WHEN 707 THEN pkg_remessa.numero_titulo_bradesco(ca.variacao, t.numero_titulo_banco)
                          WHEN 409 THEN pkg_remessa.numero_titulo_unibanco(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 422 THEN pkg_remessa.numero_titulo_safra(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 453 THEN pkg_remessa.numero_titulo_rural(cc.identificacao_empresa_cobranca,
                                                                        COALESCE(right(t.numero_titulo_banco, 7), '0'))
                          WHEN 745 THEN pkg_remessa.numero_titulo_citibank(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 353 THEN pkg_remessa.numero_titulo_santander(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 33 THEN pkg_remessa.numero_titulo_santander(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 4 THEN pkg_remessa.numero_titulo_santander(COALESCE(t.numero_titulo_banco, '0'))
                          WHEN 637 THEN pkg_remessa.numero_titulo_hsbc(COALESCE(t.numero_titulo_banco, '0'))
                          ELSE COALESCE(NULLIF(t.numero_titulo_banco, '.'), '0')
                        END
                    END) AS numero_impresso
          FROM kevra_fin.titulo_receber t
          JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = t.sequencial_conta_corrente
          JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca
          JOIN kevra_fin.carteira ca ON ca.codigo_carteira = ec.codigo_carteira
          JOIN kevra_fin.agencia ag ON ag.sequencial_agencia = cc.sequencial_agencia
         WHERE t.codigo_banco = CAST(:CODIGO_BANCO AS numeric)
           AND (t.codigo_empresa = CAST(:EMPRESA AS numeric)
                OR t.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f
                                         WHERE f.codigo_empresa_filial = CAST(:EMPRESA AS numeric)))
           AND t.data_baixa IS NULL
           AND t.numero_titulo_banco IS NOT NULL
           AND t.numero_titulo_banco <> '.') x
 WHERE x.numero_impresso = CAST(:NOSSO_NUMERO AS varchar)
 ORDER BY x.sequencial_titulo_receber
 LIMIT 1)";

// Runs one lookup and gives its sequencial_titulo_receber, or 0 for no row. The callers' chain of
// attempts rests on that 0, so it must stay distinct from a real title number. The parameter names
// must be those in the given SQL text, which differ between lookups (BANCO in some, CODIGO_BANCO
// in another).
double PrimeiroTitulo(kt::Connection& conexao, const QString& sql, const QList<QPair<const char*, QVariant>>& parametros)
{
    kt::Query q(&conexao);
    q.SetSQL(sql);
    // A name appears once in the list even where the SQL repeats its placeholder, as :EMPRESA does
    // in the company condition.
    for (const auto& [nome, valor] : parametros)
        q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
    q.Open();
    // The empty test comes before the field is read, since without a row there is no value to
    // take.
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("sequencial_titulo_receber")).AsFloat();
}

} // namespace

// Tries four lookups in turn and stops at the first that finds a title: digits as numbers, the
// printed number, digits again under another character class, then the exact stored text. The
// order matters, because different lookups may find different titles for the same number.
double TPlugBoleto::LocalizaTituloPorNossoNumero(kt::Connection& conexao, const QString& nossoNumero, double codigoBanco, double codigoEmpresa)
{
    // Shared by the first, third and fourth lookups. The second names its bank parameter
    // CODIGO_BANCO and so carries its own list.
    const QList<QPair<const char*, QVariant>> digitos{{"NOSSO_NUMERO", nossoNumero}, {"BANCO", codigoBanco}, {"EMPRESA", codigoEmpresa}};
    // Takes numbers holding a 1 or a character that is no digit: "00123" finds a stored "123",
    // while "00234" is left to the later lookups.
    double titulo = PrimeiroTitulo(conexao, SqlComparaDigitos("[^02-9]"), digitos);
    // Compares text, not numbers, so leading zeros count, and the reported number is not trimmed
    // although the computed one is. Unlike the other lookups it considers only titles without a
    // data_baixa. It also ignores banco_correspondente, and a wallet whose imprime_boleto is
    // neither 0 nor 1 yields null and never matches.
    if (titulo == 0)
        titulo = PrimeiroTitulo(conexao, QString::fromLatin1(kSqlNumeroImpresso),
                                {{"NOSSO_NUMERO", nossoNumero}, {"CODIGO_BANCO", codigoBanco}, {"EMPRESA", codigoEmpresa}});
    // Now both sides need a 0 or a character that is no digit: "00234" and a stored "0234" both
    // become 234 and match, which the first lookup could not do.
    if (titulo == 0)
        titulo = PrimeiroTitulo(conexao, SqlComparaDigitos("[^1-9]"), digitos);
    // Catches what both digit lookups pass over, such as "234", which has neither a 0 nor a 1. The
    // text must be identical, and only codigo_banco is compared, not the correspondent bank.
    if (titulo == 0)
        titulo = PrimeiroTitulo(conexao, QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.titulo_receber t\n"
                                               " WHERE numero_titulo_banco = CAST(:NOSSO_NUMERO AS varchar)"
                                               " AND codigo_banco = CAST(:BANCO AS numeric)\n   AND ") +
                                    DaEmpresa("t") + QStringLiteral("\n ORDER BY sequencial_titulo_receber LIMIT 1"),
                                digitos);
    // Long returns keep the window painted; no click reaches it meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Still 0 when all four lookups found nothing.
    return titulo;
}

// A single exact lookup without a bank: if two banks of the company hold the same number, the
// lowest sequencial_titulo_receber is returned. Branches are not searched, and 0 means no title.
double TPlugBoleto::BuscaTituloPorNumeroBanco(kt::Connection& conexao, const QString& nossoNumero, double codigoEmpresa)
{
    // The comparison is on text, so "00123" does not find a stored "123".
    return PrimeiroTitulo(conexao, QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.titulo_receber\n"
                                         " WHERE numero_titulo_banco = CAST(:NUMERO_TITULO AS varchar)"
                                         " AND codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                                         " ORDER BY sequencial_titulo_receber LIMIT 1"),
                          {{"NUMERO_TITULO", nossoNumero}, {"EMPRESA", codigoEmpresa}});
}
