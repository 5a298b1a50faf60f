#include "retorno/casamento_retorno.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"
#include "core/db/connection.h"
#include "layouts/numero_banco.h"
#include "layouts/retorno/leitor_retorno.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString sql(const char* s) { return QString::fromUtf8(s); }

using Valores = QMap<QString, QVariant>;

// The first row of a statement run with its values; empty without rows.
QVariantList primeiraLinha(const QString& comando, const Valores& valores)
{
    kt::Query q(&Conexao());
    q.SetSQL(comando);
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    QVariantList linha;
    if (!q.IsEmpty())
        for (int i = 0; i < q.FieldCount(); ++i)
            linha << q.Fields(i).Value();
    return linha;
}

QVariant primeiroValor(const QString& comando, const Valores& valores)
{
    const QVariantList linha = primeiraLinha(comando, valores);
    return linha.isEmpty() ? QVariant() : linha.first();
}

double numero(const QVariant& v) { return v.isNull() ? 0 : kt::VariantToFloat(v); }

// What a title found by its key says of its bank number: its own, its correspondent's,
// and the title's number for the message.
const char* const kNumerosDoTitulo = "t.numero_titulo_banco, t.nosso_numero_bcocorrespondente, t.numero_titulo";

struct NumerosDoTitulo {
    QString proprio, correspondente, documento;

    static NumerosDoTitulo DaLinha(const kt::Result& r, int linha, int coluna)
    {
        const auto texto = [&](int c) { return r.isNull(linha, c) ? QString() : QString::fromUtf8(r.text(linha, c)); };
        return {texto(coluna), texto(coluna + 1), texto(coluna + 2)};
    }
    static NumerosDoTitulo DaLinha(const QVariantList& l, int coluna)
    {
        return {kt::VariantToStr(l.value(coluna)), kt::VariantToStr(l.value(coluna + 1)), kt::VariantToStr(l.value(coluna + 2))};
    }
    // The line's number names this title (or one of the two has none).
    bool Concordam(double banco, const QString& daLinha) const
    {
        const int b = static_cast<int>(banco);
        if (kt::layouts::NumerosConcordam(b, daLinha, proprio))
            return true;
        return !kt::layouts::NumeroCanonico(b, correspondente).isEmpty()
               && kt::layouts::NumerosConcordam(b, daLinha, correspondente);
    }
};

double numeroOuZero(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }

// A text column (or expression) that holds digits only, as a number; NULL otherwise, so a
// code with letters or a dash simply matches no number.
QString comoNumero(const QString& e)
{
    return QStringLiteral("CASE WHEN trim(%1) ~ '^[0-9]+$' THEN CAST(trim(%1) AS numeric) END").arg(e);
}

const QDateTime& dataZero()
{
    static const QDateTime d(QDate(1899, 12, 30), QTime(0, 0));
    return d;
}

QDateTime dataOuZero(const kt::Field& f) { return f.IsNull() ? dataZero() : f.AsDateTime(); }

// ---------------------------------------------------------------- titles

// The row of alias `a` belongs to the company given in :EMPRESA or to one of its
// branches; :EMPRESA 0 is any company (no return row to go by).
QString daEmpresa(const char* a)
{
    return QStringLiteral("(CAST(:EMPRESA AS numeric) = 0 OR %1.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                          "        OR %1.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
                          "                                  WHERE f.codigo_empresa_filial = CAST(:EMPRESA AS numeric)))")
        .arg(QString::fromLatin1(a));
}

// The digits of the title's bank number as a number (NULL without digits): written as the
// host's index titulo_receber_nosso_numero has it, so that the question goes by the index.
// The same answer as CAST(kevra.so_numero(...) AS numeric), without the host's routine,
// whose declaration an index cannot rely on.
const char* const kNossoNumeroComoNumero =
    "CAST(NULLIF(regexp_replace(t.numero_titulo_banco, '[^0-9]', '', 'g'), '') AS numeric)";

QString tituloPorNumero(bool naConta, bool contaInformada)
{
    QString s = sql("/*PRG #7885*/\n"
                    "SELECT t.sequencial_titulo_receber FROM kevra_fin.titulo_receber t\n"
                    " WHERE ") + sql(kNossoNumeroComoNumero) + sql(" = CAST(:NOSSO_NUMERO AS numeric)\n"
                    "   AND (t.codigo_banco = CAST(:CODIGO_BANCO AS numeric) OR t.banco_correspondente = CAST(:CODIGO_BANCO AS numeric))\n"
                    "   AND ") + daEmpresa("t") + sql("\n");
    if (naConta)
        s += contaInformada ? sql("   AND (t.sequencial_conta_corrente = CAST(:SEQ_CONTA AS numeric)\n"
                                  "        OR t.seq_conta_correspondente = CAST(:SEQ_CONTA AS numeric))\n")
                            : sql("   AND (t.sequencial_conta_corrente IS NOT NULL OR t.seq_conta_correspondente IS NOT NULL)\n");
    return s + sql(" ORDER BY t.sequencial_titulo_receber LIMIT 1");
}

// The same question for many numbers at once: for each number of :NUMEROS, the title the
// line's own statement (with the account) would find for it.
QString titulosPorNumeros(bool contaInformada)
{
    QString porLinha = tituloPorNumero(true, contaInformada);
    porLinha.replace(QStringLiteral("CAST(:NOSSO_NUMERO AS numeric)"), QStringLiteral("n.numero"));
    return sql("/*PRG #7885*/\nSELECT n.numero, (\n") + porLinha + sql(")\n  FROM unnest(CAST(:NUMEROS AS numeric[])) n(numero)");
}

// Digits as the server reads them as a number: without the zeros in front.
QString comoNumeroLido(const QString& digitos)
{
    qsizetype i = 0;
    while (i + 1 < digitos.size() && digitos[i] == u'0')
        ++i;
    return digitos.mid(i);
}

// The bank number the company's remittance computed for a title it prints the boleto of,
// by bank; aliases t (title), c (account), a (agency), k (the species' portfolio).
// @gravado the stored number, @ouZero the stored number or "0", @carteira the remittance
// portfolio, @semPonto the stored number or "0" also for ".".
struct NumeroCalculado {
    std::vector<int> bancos;
    const char* expressao;
};

const std::vector<NumeroCalculado>& numerosCalculados()
{
    static const std::vector<NumeroCalculado> tabela = {
        {{1}, "pkg_remessa.numero_titulo_brasil(@ouZero, length(trim(c.codigo_empresa_banco)))"},
        {{104}, "pkg_remessa.numero_titulo_banco_cef(@carteira, @ouZero, c.utiliza_cobrebemx)"},
        {{237, 633, 229}, "pkg_remessa.numero_titulo_bradesco(@carteira, @gravado)"},
        {{653}, "lpad(COALESCE(pkg_remessa.numero_titulo_bradesco(@carteira, @gravado), ''), 12, ' ')"},
        {{348}, "pkg_remessa.numero_titulo_bradesco(k.carteira_impressao, @gravado)"},
        {{707}, "pkg_remessa.numero_titulo_bradesco(k.variacao, @gravado)"},
        {{246}, "CASE WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(k.carteira_impressao, @gravado) END"},
        {{224}, "CASE WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(@carteira, @gravado) ELSE @semPonto END"},
        {{399}, "pkg_remessa.numero_titulo_hsbc(@gravado)"},
        {{637}, "pkg_remessa.numero_titulo_hsbc(@ouZero)"},
        {{320}, "concat('0', pkg_remessa.numero_titulo_bicbanco(a.codigo_agencia, @gravado))"},
        {{409}, "pkg_remessa.numero_titulo_unibanco(@ouZero)"},
        {{422}, "pkg_remessa.numero_titulo_safra(@ouZero)"},
        {{745}, "pkg_remessa.numero_titulo_citibank(@ouZero)"},
        {{353, 33, 4}, "pkg_remessa.numero_titulo_santander(@ouZero)"},
        {{453}, "pkg_remessa.numero_titulo_rural(c.identificacao_empresa_cobranca,"
                " COALESCE(NULLIF(right(t.numero_titulo_banco, 7), ''), '0'))"},
        {{748}, "pkg_remessa.numero_titulo_sicredi(a.codigo_agencia, c.posto_agencia,"
                " COALESCE(NULLIF(c.codigo_cedente, ''), c.numero_conta), @gravado)"},
    };
    return tabela;
}

// The number the company's remittance computes for the bank's titles whose boleto it
// prints; empty when the bank has none but the stored number.
QString numeroCalculadoDoBanco(double codigoBanco)
{
    QString doBanco;
    for (const NumeroCalculado& n : numerosCalculados())
        for (int b : n.bancos)
            if (b == codigoBanco)
                doBanco = QString::fromLatin1(n.expressao);
    if (doBanco.isEmpty())
        return doBanco;
    const QString semNumero =
        QStringLiteral("CASE WHEN COALESCE(t.numero_titulo_banco, '') IN ('', '.') THEN '0' ELSE t.numero_titulo_banco END");
    return doBanco.replace(QLatin1String("@gravado"), QStringLiteral("t.numero_titulo_banco"))
        .replace(QLatin1String("@ouZero"), QStringLiteral("COALESCE(NULLIF(t.numero_titulo_banco, ''), '0')"))
        .replace(QLatin1String("@carteira"), QStringLiteral("COALESCE(NULLIF(trim(k.carteira_remessa), ''), k.carteira_impressao)"))
        .replace(QLatin1String("@semPonto"), semNumero);
}

// The bank's open titles that have a bank number, with their account, agency and portfolio
// (aliases t, c, a, k), selecting `colunas`.
QString titulosAbertosDoBanco(const QString& colunas)
{
    return sql("SELECT ") + colunas + sql("\n"
               "  FROM kevra_fin.titulo_receber t\n"
               "  JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = t.sequencial_conta_corrente\n"
               "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "  JOIN kevra_fin.especie_cobranca e ON e.id_especie_cobranca = t.id_especie_cobranca\n"
               "  JOIN kevra_fin.carteira k ON k.codigo_carteira = e.codigo_carteira\n"
               " WHERE t.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
               "   AND ") + daEmpresa("t") + sql("\n"
               "   AND t.data_baixa IS NULL\n"
               "   AND t.numero_titulo_banco IS NOT NULL AND t.numero_titulo_banco NOT IN ('', '.')\n");
}

// The titles whose stored number is the line's number: those of a portfolio whose boleto
// the bank prints, and of any portfolio when the bank has no number computed. Goes by the
// index of titles by their stored number as text.
QString titulosPeloNumeroGravado(double codigoBanco)
{
    return titulosAbertosDoBanco(sql("t.sequencial_titulo_receber")) +
           sql("   AND trim(t.numero_titulo_banco) = CAST(:NOSSO_NUMERO AS varchar)\n"
               "   AND k.imprime_boleto IN (") +
           (numeroCalculadoDoBanco(codigoBanco).isEmpty() ? sql("0, 1)\n") : sql("0)\n"));
}

// The computed number of each open title of the bank whose boleto the company prints and the
// first title of each number: the host computes it, so no index holds it, and the titles are
// read once for every line of a file.
QString numerosCalculadosDoBanco(double codigoBanco)
{
    return titulosAbertosDoBanco(sql("trim(CAST(") + numeroCalculadoDoBanco(codigoBanco) +
                                 sql(" AS varchar)) AS numero, min(t.sequencial_titulo_receber)")) +
           sql("   AND k.imprime_boleto = 1\n GROUP BY 1");
}

QString tituloPorNumeroCalculado(double codigoBanco)
{
    QString s = sql("/*PRG #7885*/\nSELECT s.sequencial_titulo_receber FROM (\n") + titulosPeloNumeroGravado(codigoBanco);
    const QString calculado = numeroCalculadoDoBanco(codigoBanco);
    if (!calculado.isEmpty())
        s += sql("UNION ALL\n") + titulosAbertosDoBanco(sql("t.sequencial_titulo_receber")) +
             sql("   AND k.imprime_boleto = 1\n   AND trim(CAST(") + calculado +
             sql(" AS varchar)) = CAST(:NOSSO_NUMERO AS varchar)\n");
    return s + sql(") s\n ORDER BY 1 LIMIT 1");
}

// ---------------------------------------------------------------- accounts

// What a search that finds an account gives the line: the account credited (the
// account's credit account when it names one), the account itself, its pledge flag.
QString contaComoLinha(const QString& de, const QString& condicao)
{
    return sql("/*PRG #7885*/\n"
               "SELECT COALESCE(NULLIF(c.seq_conta_credito, 0), c.sequencial_conta_corrente) AS chave_conta,\n"
               "       c.sequencial_conta_corrente, COALESCE(c.cobranca_caucionada, 0) AS cobranca_caucionada\n") +
           de + sql("\n WHERE ") + condicao + sql("\n ORDER BY c.sequencial_conta_corrente LIMIT 1");
}

QString contaAtivaDoBanco(const QString& condicao)
{
    return contaComoLinha(sql("  FROM kevra_fin.conta_corrente c\n"
                              "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"),
                          sql("c.ativa = 'S' AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n   AND ") + daEmpresa("c") +
                              sql("\n   AND ") + condicao);
}

QString daFuncaoDeRetorno(const char* coluna)
{
    return sql("/*PRG #7885*/\nSELECT f.") + QString::fromLatin1(coluna) +
           sql("\n  FROM pkg_conta_corrente.ppl_conta_corrente_retorno(CAST(:CONTA AS numeric), CAST(:TITULO AS numeric),\n"
               "                                                       CAST(:CARTEIRA AS numeric)) f\n LIMIT 1");
}

// ---------------------------------------------------------------- title and account data

const QString& sqlLocalizaTitulo()
{
    static const QString s = sql(
        "/*PRG #7885*/\n"
        "SELECT t.sequencial_titulo_receber, t.codigo_empresa, t.codigo_empresa_local, t.numero_titulo,\n"
        "       CAST(COALESCE(NULLIF(t.numero_titulo_banco, ''), '.') AS varchar) AS nosso_numero,\n"
        "       pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber) AS valor,\n"
        "       CASE WHEN m.calculo_mora = 'METODO_C' THEN t.valor * t.mora_diaria / 100 ELSE t.mora_diaria END\n"
        "           AS valor_mora_diaria,\n"
        "       CASE WHEN m.calculo_mora = 'METODO_C' THEN t.mora_diaria\n"
        "            WHEN t.valor <> 0 THEN t.mora_diaria * 100 / t.valor ELSE 0 END AS porcentagem_mora_diaria,\n"
        "       t.data_baixa, t.data_desconto, t.desconto, t.data_vencimento,\n"
        "       (SELECT count(*) FROM kevra_fin.recebimento_titulo r\n"
        "         WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber) AS qtd_recebimento,\n"
        "       c.sequencial_conta_corrente, c.numero_conta, c.digito AS digito_conta,\n"
        "       a.codigo_agencia, a.digito AS digito_agencia,\n"
        "       COALESCE(f.codigo_especie_movimento, h.codigo_especie_movimento) AS codigo_especie_movimento,\n"
        "       COALESCE(f.codigo_historico, p.rec_historico) AS codigo_historico,\n"
        "       COALESCE(f.codigo_tipo_baixa, p.rec_tipo_baixa) AS codigo_tipo_baixa,\n"
        "       p.rec_acrescimo1 AS conta_acrescimo1, p.rec_desconto1 AS conta_desconto1,\n"
        "       p.tipo_desconto_cobranca, p.instrucao_abatimento_cobranca,\n"
        "       f.codigo_carteira AS carteira_titulo, e.codigo_carteira AS carteira_esp_cobranca,\n"
        "       COALESCE(NULLIF(c.valor_liquidar_retorno, ''), 'P') AS valor_liquidar_retorno\n"
        "  FROM kevra_fin.titulo_receber t\n"
        "  JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = CAST(:sequencial_conta_corrente AS numeric)\n"
        "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
        "  JOIN kevra_fin.parametros p ON p.codigo_empresa = t.codigo_empresa_local\n"
        "  JOIN kevra_fin.historico_bancario h ON h.codigo_historico = p.rec_historico\n"
        " CROSS JOIN LATERAL pkg_conta_corrente.ppl_conta_corrente_retorno(CAST(:SEQUENCIAL_CONTA_ORIGINAL AS numeric),\n"
        "                                                                  t.sequencial_titulo_receber,\n"
        "                                                                  CAST(:CARTEIRA_BANCO AS numeric)) f\n"
        "  LEFT JOIN kevra_fin.especie_cobranca e ON e.id_especie_cobranca = t.id_especie_cobranca\n"
        " CROSS JOIN (SELECT max(calculo_mora) AS calculo_mora FROM kevra.config_kevra) m\n"
        " WHERE t.sequencial_titulo_receber = CAST(:sequencial_titulo_receber AS numeric)\n"
        "UNION ALL\n"
        "SELECT NULL, NULL, NULL, NULL, '.', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,\n"
        "       c.sequencial_conta_corrente, c.numero_conta, c.digito, a.codigo_agencia, a.digito,\n"
        "       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,\n"
        "       COALESCE(NULLIF(c.valor_liquidar_retorno, ''), 'P')\n"
        "  FROM kevra_fin.conta_corrente c\n"
        "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
        " WHERE c.sequencial_conta_corrente = CAST(:sequencial_conta_corrente AS numeric)\n"
        "   AND NOT EXISTS (SELECT 1 FROM kevra_fin.titulo_receber t\n"
        "                    WHERE t.sequencial_titulo_receber = CAST(:sequencial_titulo_receber AS numeric))");
    return s;
}

// A value carried as text through a parameter: "v" and its text, or null. The leading
// letter keeps an empty text apart from null (an empty text is bound as null).
QVariant textoDoValor(const kt::Result& r, int linha, int coluna)
{
    return r.isNull(linha, coluna) ? QVariant() : QVariant(u'v' + QString::fromUtf8(r.text(linha, coluna)));
}

// The title and account data statement with the interest method (max(calculo_mora) of
// kevra.config_kevra, a table read) given in :MORA, asked once per reading.
QString comMoraDaLeitura(QString t)
{
    const QString mora = sql(" CROSS JOIN (SELECT max(calculo_mora) AS calculo_mora FROM kevra.config_kevra) m\n");
    if (t.count(mora) != 1)
        throw Erro(QStringLiteral("Consulta dos dados do título sem o método de cálculo da mora."));
    t.replace(mora, sql(" CROSS JOIN (SELECT CAST(substr(CAST(:MORA AS text), 2) AS varchar) AS calculo_mora) m\n"));
    return t;
}

// The title and account data while a file is read: the same statement, the host's return
// configuration asked for the title as it is, the interest method as a parameter.
const QString& sqlLocalizaTituloNaLeitura()
{
    static const QString s = comMoraDaLeitura(sqlLocalizaTitulo());
    return s;
}

// The title data of many titles at once (:TITULOS, a numeric array), one row per title
// that exists as the statement of one title gives it: the host's return configuration is
// asked for each title with its own key, in the same call the statement of one title makes.
const QString& sqlLocalizaTitulosNaLeitura()
{
    static const QString s = [] {
        QString t = sqlLocalizaTitulo();
        const QString titulo = sql(" WHERE t.sequencial_titulo_receber = CAST(:sequencial_titulo_receber AS numeric)\n");
        const QString funcao = sql(
            " CROSS JOIN LATERAL pkg_conta_corrente.ppl_conta_corrente_retorno(CAST(:SEQUENCIAL_CONTA_ORIGINAL AS numeric),\n"
            "                                                                  t.sequencial_titulo_receber,\n"
            "                                                                  CAST(:CARTEIRA_BANCO AS numeric)) f\n");
        const qsizetype uniao = t.indexOf(QStringLiteral("UNION ALL"));
        if (uniao < 0 || t.left(uniao).count(titulo) != 1 || t.left(uniao).count(funcao) != 1)
            throw Erro(QStringLiteral("Consulta dos dados do título sem a chave do título."));
        t.truncate(uniao);
        t.replace(titulo, sql(" WHERE t.sequencial_titulo_receber = ANY (CAST(:TITULOS AS numeric[]))\n"));
        // With the settlement account the same call gives, for the lines that ask for it
        // with these accounts and bank portfolio (see liquidacoesDosTitulos).
        const QString de = sql("\n  FROM kevra_fin.titulo_receber t\n");
        if (t.count(de) != 1)
            throw Erro(QStringLiteral("Consulta dos dados do título sem a tabela dos títulos."));
        t.replace(de, sql(",\n       f.sequencial_conta_liquidacao AS liquidacao_do_retorno") + de);
        return comMoraDaLeitura(t);
    }();
    return s;
}

// The account credited instead of an account, for each title of :TITULOS (a numeric array)
// and a bank portfolio: the host's return configuration asked for each title with its own
// key, its first row taken as the statement of one title takes it; a title without one has
// no row.
QString liquidacoesDosTitulos()
{
    return sql("/*PRG #7885*/\n"
               "SELECT k.titulo, f.sequencial_conta_liquidacao\n"
               "  FROM unnest(CAST(:TITULOS AS numeric[])) k(titulo)\n"
               " CROSS JOIN LATERAL (SELECT r.sequencial_conta_liquidacao\n"
               "                       FROM pkg_conta_corrente.ppl_conta_corrente_retorno(CAST(:CONTA AS numeric), k.titulo,\n"
               "                                                                        CAST(:CARTEIRA AS numeric)) r\n"
               "                      LIMIT 1) f");
}

} // namespace

// Keys of the answers kept while a file is read (members of the matching's state, so not
// file-local types).
namespace casamento_retorno {

// A number as part of a key of the answers kept: two numbers are the same key when their
// bits are (0 and -0 apart, as their exact texts would be), without formatting either.
inline quint64 bitsDoNumero(double v) { return std::bit_cast<quint64>(v); }

// The arguments of the host's return configuration, as a key of its answers.
struct ArgumentosDoRetorno {
    quint64 conta, titulo, carteira;
    friend bool operator==(const ArgumentosDoRetorno&, const ArgumentosDoRetorno&) = default;
};
inline size_t qHash(const ArgumentosDoRetorno& a, size_t semente = 0) { return qHashMulti(semente, a.conta, a.titulo, a.carteira); }

inline ArgumentosDoRetorno argumentosDoRetorno(double conta, double titulo, double carteiraBanco)
{
    return {bitsDoNumero(conta), bitsDoNumero(titulo), bitsDoNumero(carteiraBanco)};
}

// An account and bank portfolio, and with them a part of the file's titles.
using ContaECarteira = QPair<quint64, quint64>;
struct ParteDasLiquidacoes {
    ContaECarteira par;
    qsizetype parte;
    friend bool operator==(const ParteDasLiquidacoes&, const ParteDasLiquidacoes&) = default;
};
inline size_t qHash(const ParteDasLiquidacoes& p, size_t semente = 0) { return qHashMulti(semente, p.par, p.parte); }

// The account data a line gives, with the return's company: the key of the account found.
struct DadosDaConta {
    quint64 banco, numero;
    QString identificacao;
    quint64 chaveLida, empresa;
    friend bool operator==(const DadosDaConta&, const DadosDaConta&) = default;
};
inline size_t qHash(const DadosDaConta& d, size_t semente = 0)
{
    return qHashMulti(semente, d.banco, d.numero, d.identificacao, d.chaveLida, d.empresa);
}

// Bank, company and account of the bank numbers asked together.
struct PedidoDeNumeros {
    quint64 banco, empresa, conta;
    friend bool operator==(const PedidoDeNumeros&, const PedidoDeNumeros&) = default;
};

} // namespace casamento_retorno

namespace {

using namespace casamento_retorno;

// An account's number or digit into a numeric field of the row: a digit such as "X" has
// no number and leaves the field empty instead of failing the whole line.
void poeNumeroDoTexto(kt::Field& destino, const kt::Field& origem)
{
    try {
        destino.SetValue(origem.Value());
    } catch (const ErroConversao&) {
        destino.Clear();
    }
}

} // namespace

namespace retorno {

NumeroDoBancoDivergente::NumeroDoBancoDivergente(double chave, const QString& daLinha, const QString& doTitulo,
                                                 const QString& documento)
    : Erro(QStringLiteral("a chave do título %1 é do título %1%2, de nosso número %3, e a linha traz o nosso número %4: "
                          "a linha não baixou nada")
               .arg(kt::FloatToStr(chave),
                    documento.trimmed().isEmpty() ? QString() : QStringLiteral(" (número %1)").arg(documento.trimmed()),
                    doTitulo.trimmed(), daLinha.trimmed()))
{
}

ValoresPagamento ValoresDoPagamento(double aberto, double pago, bool noPrazoDoDesconto, double percentualDesconto)
{
    ValoresPagamento v;
    v.bruto = pago;
    if (pago > aberto) {
        v.acrescimo = pago - aberto;
        v.bruto = aberto;
    } else if (noPrazoDoDesconto && percentualDesconto > 0) {
        // Paid in full by the discount date, the bank kept nothing back: no discount.
        v.desconto = std::min(aberto * percentualDesconto / 100, aberto - pago);
        v.bruto = pago + v.desconto;
    } else if (pago < aberto && pago != 0) {
        v.desconto = aberto - pago;
        v.bruto = aberto;
    }
    return v;
}

} // namespace retorno

struct TCasamentoRetorno::Impl {
    Formulario& f;
    kt::DataSet& cdsRetorno;
    kt::Query qryLocalizaTitulo{nullptr, QStringLiteral("qryLocalizaTitulo")};
    bool lembra = false;
    QHash<QPair<int, int>, int> instrucoes, liquidas;   // by (occurrence, bank)
    QHash<int, QString> descricoes;                      // by instruction
    // While a file is read: the account a line's account data find (before the
    // settlement account), by those data.
    struct ContaAchada {
        double chave = 0, original = 0, caucionada = 0;
        bool liquidacao = false;   // found before the settlement account is looked up
    };
    QHash<DadosDaConta, ContaAchada> contas;
    // The settlement account the host's return configuration gives, by its own arguments
    // (account, title, bank portfolio); and the accounts, bank portfolios and parts of the
    // file's titles it was asked for together.
    QHash<ArgumentosDoRetorno, double> liquidacoes;
    QSet<ParteDasLiquidacoes> liquidacoesDoArquivo;
    QSet<ContaECarteira> contasDasLiquidacoes;   // account and bank portfolio of those
    std::optional<QVariant> mora;   // max(calculo_mora) of kevra.config_kevra, as text
    kt::Query qryDadosLeitura{nullptr, QStringLiteral("qryLocalizaTitulo")};

    // The file being read and the line being read (0-based), when the form says them.
    QString arquivo;
    int linhaAtual = -1;
    bool chavesJuntas = true;   // the keys of a file's lines may be asked together
    // The title keys of the file's lines, looked up together the first time a line's key
    // is found in it (where the line holds it, the other lines hold theirs): the title
    // each key finds (0: none), and the titles found in the order of the lines with the
    // place of each. Asked for the company given.
    bool chavesProcuradas = false;
    int tentativasDeChaves = 0;
    double empresaDasChaves = 0;
    QHash<double, double> chaves;
    // The bank numbers of the titles those keys found (the title's own, its correspondent's)
    // and its number, for the check of a line's number.
    QHash<double, NumerosDoTitulo> numerosDasChaves;
    QList<double> titulosDasChaves;
    QHash<double, qsizetype> lugarDasChaves;
    // The titles found are asked together in parts (kTitulosPorParte).
    QList<double> parteDasChaves(double titulo) const
    {
        const qsizetype inicio = lugarDasChaves.value(titulo) / kTitulosPorParte * kTitulosPorParte;
        return titulosDasChaves.mid(inicio, kTitulosPorParte);
    }
    // The title data of the titles those keys found, asked together for an account,
    // original account and bank portfolio (what the statement binds), a part at a time:
    // the row of each title (a title with no row, or with more than one, is asked alone).
    struct Lote {
        double conta = 0, original = 0, carteiraBanco = 0;
        qsizetype parte = 0;
        std::unique_ptr<kt::Query> dados;
        QHash<double, int> linhas;        // title -> row (1-based); -1 more than one
        QSet<double> titulos;             // the titles asked
    };
    std::vector<std::unique_ptr<Lote>> lotes;
    int gruposDeLotes = 0;   // accounts, original accounts and bank portfolios with a batch
    // Inside a transaction, the next part's settlement accounts and title data, for the
    // accounts and bank portfolios asked for in the part being read, are sent when that part's
    // first batch opens: the server works them out while the part's lines are read. A line
    // of the next part takes their answer; the end of the reading takes it too (a commit
    // refuses an answer nobody took). A request that did not run is asked as before.
    struct Adiantado {
        bool lote = false;   // title data; settlement accounts otherwise
        double conta = 0, original = 0, carteiraBanco = 0;
        qsizetype parte = 0;
        std::unique_ptr<kt::Query> dados;   // title data: the batch's statement
        std::optional<kt::Result> resposta;
    };
    std::vector<Adiantado> adiantados;
    bool adiantadosNoAr = false;   // sent, their answer not taken yet
    size_t inicioNoAr = 0;         // the first of adiantados sent
    // While a file is read: the first open title of each computed bank number, by bank and
    // company, read once.
    QHash<QString, QHash<QString, double>> calculados;

    // The bank numbers of the file's lines, looked up together the first time a line's
    // number is asked (where the line holds it, the other lines hold theirs), for the bank,
    // company and account of that line: the title each number finds, 0 for none. A guess
    // again: only a title found is taken from it; a number it found nothing for, or asked
    // for another bank, company or account, is asked alone.
    bool numerosProcurados = false;
    int tentativasDeNumeros = 0;
    int linhasPorNumero = 0;   // lines that came to their number: the first is asked alone
    std::optional<PedidoDeNumeros> pedidoDosNumeros;
    QHash<QString, double> numeros;   // the digits as a number (no zeros in front)

    double porNumeroCalculado(double codigoBanco, const QString& nossoNumero, double empresa);

    // A field's name written in the code, as the text the lookup takes, made once: the
    // title data of every line of a file look up some forty fields by name.
    QHash<const char*, QString> nomesDosCampos;
    const QString& nomeDoCampo(const char* nome)
    {
        auto it = nomesDosCampos.constFind(nome);
        if (it == nomesDosCampos.constEnd())
            it = nomesDosCampos.insert(nome, QString::fromLatin1(nome));
        return *it;
    }

    // The text of the line being read, of the file's lines.
    QString linhaEmLeitura(const kt::layouts::retorno::LinhasRetorno& linhas) const
    {
        qsizetype n = 0;
        for (const QString& l : linhas)
            if (n++ == linhaAtual)
                return l;
        return QString();
    }
    void procuraChavesDoArquivo(double chaveTitulo, double empresa);
    double tituloDoNumeroNoArquivo(const QString& nossoNumero, const QString& digitos, double codigoBanco, double empresa,
                                   double conta);
    const kt::DataSet* dadosDoLote(double conta, double original, double titulo, double carteiraBanco, bool& temLinha);
    std::unique_ptr<kt::Query> consultaDoLote(const Lote& lote, const QList<double>& titulos);
    void abreLote(Lote& lote, const QList<double>& titulos);
    static void guardaLinhasDoLote(Lote& lote, const QList<double>& titulos);
    void pedeLiquidacoesDoArquivo(double conta, double titulo, double carteiraBanco);
    void guardaLiquidacoes(const kt::Result& r, double conta, double carteiraBanco, const QList<double>& titulos);
    bool liquidacoesDoLoteAdiantado(double conta, double carteiraBanco, qsizetype parte, const QList<double>& titulos);
    void adiantaProximaParte(qsizetype parte);
    void recebeAdiantados();
    std::optional<kt::Result> tomaAdiantado(bool lote, double conta, double original, double carteiraBanco, qsizetype parte,
                                            std::unique_ptr<kt::Query>* dados = nullptr);
    void largaAdiantados();

    void esquece()
    {
        contas.clear();
        liquidacoes.clear();
        liquidacoesDoArquivo.clear();
        contasDasLiquidacoes.clear();
        mora.reset();
        chavesProcuradas = false;
        tentativasDeChaves = 0;
        numerosProcurados = false;
        tentativasDeNumeros = 0;
        linhasPorNumero = 0;
        pedidoDosNumeros.reset();
        numeros.clear();
        chaves.clear();
        numerosDasChaves.clear();
        titulosDasChaves.clear();
        lugarDasChaves.clear();
        lotes.clear();
        gruposDeLotes = 0;
        calculados.clear();
    }

    // The answer kept for the key while LembraOcorrencias is on; asked every time otherwise.
    template <class Chave, class Valor, class Pergunta>
    Valor lembrado(QHash<Chave, Valor>& guardados, const Chave& chave, Pergunta pergunta)
    {
        if (!lembra)
            return pergunta();
        auto it = guardados.constFind(chave);
        if (it == guardados.constEnd())
            it = guardados.insert(chave, pergunta());
        return *it;
    }

    Impl(Formulario& formulario, kt::DataSet& linhas) : f(formulario), cdsRetorno(linhas)
    {
        qryLocalizaTitulo.SetSQL(sqlLocalizaTitulo());
        qryDadosLeitura.SetSQL(sqlLocalizaTituloNaLeitura());
        // One statement, opened once per line: its fields are made at the first open.
        qryDadosLeitura.PersistentFields = true;
    }

    const QVariant& moraDaConfiguracao()
    {
        if (!mora) {
            const kt::Result r = Conexao().exec(sql("/*PRG #7885*/\nSELECT max(calculo_mora) FROM kevra.config_kevra"));
            mora = textoDoValor(r, 0, 0);
        }
        return *mora;
    }

    kt::DataSet* lista() const { return f.linhaLista(); }

    double daLista(const char* campo) const
    {
        kt::DataSet* l = lista();
        return l && l->Active() ? numeroOuZero(l->FieldByName(QString::fromLatin1(campo))) : 0;
    }

    int mensagem(const QString& texto, TtipoMensagem tipo) const
    {
        return f.ExibeMensagem(texto, tipo);
    }

    // The first account a search finds, taken as the line's account.
    static bool achouConta(const QVariantList& linha, double& chaveConta, double& chaveContaOriginal,
                           double& cobrancaCaucionada)
    {
        if (linha.isEmpty())
            return false;
        chaveConta = numero(linha[0]);
        chaveContaOriginal = numero(linha[1]);
        cobrancaCaucionada = numero(linha[2]);
        return true;
    }
};

TCasamentoRetorno::TCasamentoRetorno(Formulario& formulario, kt::DataSet& cdsRetorno) : d_(new Impl(formulario, cdsRetorno)) {}
TCasamentoRetorno::~TCasamentoRetorno() = default;

void TCasamentoRetorno::ArquivoEmLeitura(const QString& caminho)
{
    d_->arquivo = caminho;
    d_->linhaAtual = -1;
}

void TCasamentoRetorno::LinhaEmLeitura(int linha) { d_->linhaAtual = linha; }

void TCasamentoRetorno::ChavesJuntas(bool juntas) { d_->chavesJuntas = juntas; }

void TCasamentoRetorno::IniciaLeitura(const QString& caminho)
{
    LembraOcorrencias(true);
    ArquivoEmLeitura(caminho);
}

void TCasamentoRetorno::EncerraLeitura() { LembraOcorrencias(false); }

namespace {

// A key as the server reads a bound number, for an array of them.
QByteArray textoDaChave(double chave)
{
    char texto[64];
    const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, chave);
    return QByteArray(texto, static_cast<int>(fim - texto));
}

QString listaDeChaves(const QList<double>& chaves)
{
    QByteArray lista = "{";
    for (double c : chaves) {
        if (lista.size() > 1)
            lista += ',';
        lista += textoDaChave(c);
    }
    return QString::fromLatin1(lista + '}');
}

// Where a line may hold a number: each place its digits appear, with the zeros before
// them (a field of digits, right-aligned).
std::vector<std::pair<qsizetype, qsizetype>> ondeEsta(const QString& linha, double numero)
{
    std::vector<std::pair<qsizetype, qsizetype>> lugares;
    if (!(numero > 0) || numero != std::floor(numero) || numero >= 1e15)
        return lugares;
    const QString procurado = QString::number(static_cast<qint64>(numero));
    for (qsizetype i = linha.indexOf(procurado); i >= 0; i = linha.indexOf(procurado, i + 1)) {
        if (i > 0 && linha[i - 1].isDigit() && linha[i - 1] != u'0')
            continue;   // the end of a larger number
        qsizetype inicio = i;
        while (inicio > 0 && linha[inicio - 1] == u'0')
            --inicio;
        lugares.emplace_back(inicio, i + procurado.size() - inicio);
    }
    return lugares;
}

} // namespace

// The keys that the other lines hold where the line being read holds `chaveTitulo`,
// looked up in one statement with the answers kept. A guess: a key never asked this way
// is asked alone, as before.
void TCasamentoRetorno::Impl::procuraChavesDoArquivo(double chaveTitulo, double empresa)
{
    if (!chavesJuntas || chavesProcuradas || arquivo.isEmpty() || linhaAtual < 0 || ++tentativasDeChaves > 3)
        return;
    try {
        const kt::layouts::retorno::LinhasRetorno linhas(arquivo);
        auto lugares = ondeEsta(linhaEmLeitura(linhas), chaveTitulo);
        if (lugares.empty() || lugares.size() > 3)
            return;
        QSet<double> vistas;
        QList<double> lista;
        for (const QString& l : linhas)
            for (const auto& [inicio, tamanho] : lugares) {
                const QStringView campo = QStringView(l).mid(inicio, tamanho);
                if (campo.size() != tamanho || tamanho > 15)
                    continue;
                bool digitos = true;
                for (QChar c : campo)
                    digitos = digitos && c.isDigit();
                if (!digitos)
                    continue;
                const double chave = static_cast<double>(campo.toLongLong());
                if (chave > 0 && !vistas.contains(chave)) {
                    vistas.insert(chave);
                    lista << chave;
                }
            }
        chavesProcuradas = true;
        if (lista.size() < 2)
            return;
        QHash<double, double> achadas;
        for (double c : std::as_const(lista))
            achadas.insert(c, 0);
        // A part at a time: for the keys of a whole file at once the server reckoned a scan
        // of every title cheaper than their index, on a host with years of titles. The
        // parts go together (one round trip inside the import's transaction).
        kt::Query q(&Conexao());
        q.SetSQL(sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber, ") + kNumerosDoTitulo +
                 sql(" FROM kevra_fin.titulo_receber t\n"
                     " WHERE t.sequencial_titulo_receber = ANY (CAST(:CHAVES AS numeric[]))\n   AND ") +
                 daEmpresa("t"));
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        std::vector<kt::Connection::Comando> partes;
        for (qsizetype inicio = 0; inicio < lista.size(); inicio += kTitulosPorParte) {
            q.ParamByName(QStringLiteral("CHAVES")).SetAsString(listaDeChaves(lista.mid(inicio, kTitulosPorParte)));
            partes.push_back(q.Comando());
        }
        const kt::Connection::Lote lidas = Conexao().execBatch(partes);
        lidas.confirma();
        QHash<double, NumerosDoTitulo> numerosAchados;
        for (const kt::Result& r : lidas.resultados) {
            for (int i = 0; i < r.rows(); ++i) {
                const double chave = QString::fromLatin1(r.text(i, 0)).toDouble();
                auto it = achadas.find(chave);
                if (it != achadas.end()) {
                    *it = chave;
                    numerosAchados.insert(chave, NumerosDoTitulo::DaLinha(r, i, 1));
                }
            }
        }
        QList<double> titulos;
        QHash<double, qsizetype> lugaresDosTitulos;
        for (double c : std::as_const(lista))
            if (achadas.value(c) != 0) {
                lugaresDosTitulos.insert(c, titulos.size());
                titulos << c;
            }
        chaves = std::move(achadas);
        numerosDasChaves = std::move(numerosAchados);
        titulosDasChaves = std::move(titulos);
        lugarDasChaves = std::move(lugaresDosTitulos);
        empresaDasChaves = empresa;
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // A guess that could not be made: every key is asked alone.
        chaves.clear();
        numerosDasChaves.clear();
        titulosDasChaves.clear();
        lugarDasChaves.clear();
    }
}

double TCasamentoRetorno::Impl::tituloDoNumeroNoArquivo(const QString& nossoNumero, const QString& digitos, double codigoBanco,
                                                         double empresa, double conta)
{
    if (!lembra || !chavesJuntas || arquivo.isEmpty() || linhaAtual < 0 || ++linhasPorNumero < 2)
        return 0;
    const PedidoDeNumeros pedido{bitsDoNumero(codigoBanco), bitsDoNumero(empresa), bitsDoNumero(conta > 0 ? conta : 0)};
    if (!(numerosProcurados && pedido == pedidoDosNumeros) && tentativasDeNumeros < 3) {
        ++tentativasDeNumeros;
        numerosProcurados = true;
        pedidoDosNumeros = pedido;
        numeros.clear();
        try {
            const kt::layouts::retorno::LinhasRetorno linhas(arquivo);
            const QString atual = linhaEmLeitura(linhas);
            const QString procurado = nossoNumero.trimmed();
            std::vector<qsizetype> lugares;
            for (qsizetype i = procurado.isEmpty() ? -1 : atual.indexOf(procurado); i >= 0 && lugares.size() <= 3;
                 i = atual.indexOf(procurado, i + 1))
                lugares.push_back(i);
            if (lugares.empty() || lugares.size() > 3)
                return 0;
            QSet<QString> vistos;
            QStringList lista;
            for (const QString& l : linhas)
                for (qsizetype inicio : lugares) {
                    const QString campo = l.mid(inicio, procurado.size());
                    if (campo.size() != procurado.size())
                        continue;
                    const QString lido = SomenteNumeros(campo);
                    if (lido.isEmpty() || lido.size() > 30)
                        continue;
                    const QString chave = comoNumeroLido(lido);
                    if (!vistos.contains(chave)) {
                        vistos.insert(chave);
                        lista << chave;
                    }
                }
            if (lista.size() < 2)
                return 0;
            const QString comando = titulosPorNumeros(conta > 0);
            for (qsizetype inicio = 0; inicio < lista.size(); inicio += kTitulosPorParte) {
                Valores v{{QStringLiteral("NUMEROS"), u'{' + lista.mid(inicio, kTitulosPorParte).join(u',') + u'}'},
                          {QStringLiteral("CODIGO_BANCO"), codigoBanco},
                          {QStringLiteral("EMPRESA"), empresa}};
                if (conta > 0)
                    v.insert(QStringLiteral("SEQ_CONTA"), conta);
                const kt::Result r = Conexao().exec(comando, v);
                for (int i = 0; i < r.rows(); ++i)
                    numeros.insert(QString::fromLatin1(r.text(i, 0)), r.isNull(i, 1) ? 0 : QString::fromLatin1(r.text(i, 1)).toDouble());
            }
            // The titles found join those of the keys, after them, so that their data are
            // asked together too.
            for (const QString& chave : std::as_const(lista)) {
                const double titulo = numeros.value(chave, 0);
                if (titulo > 0 && !lugarDasChaves.contains(titulo)) {
                    lugarDasChaves.insert(titulo, titulosDasChaves.size());
                    titulosDasChaves << titulo;
                }
            }
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (const std::exception&) {
            numeros.clear();   // every number is asked alone
        }
    }
    return pedido == pedidoDosNumeros ? numeros.value(comoNumeroLido(digitos), 0) : 0;
}

double TCasamentoRetorno::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                                   double SeqConta)
{
    double chave = 0;
    const double empresa = d_->daLista("CODIGO_EMPRESA");
    if (chaveTitulo > 0 && d_->lembra)
        d_->procuraChavesDoArquivo(chaveTitulo, empresa);
    const auto guardada = d_->lembra && d_->empresaDasChaves == empresa ? d_->chaves.constFind(chaveTitulo) : d_->chaves.constEnd();
    NumerosDoTitulo numerosPelaChave;
    const auto porChave = [&] {
        const QVariantList linha =
            primeiraLinha(sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber, ") + kNumerosDoTitulo +
                              sql(" FROM kevra_fin.titulo_receber t\n"
                                  " WHERE t.sequencial_titulo_receber = CAST(:CHAVE AS numeric)\n   AND ") +
                              daEmpresa("t"),
                          {{QStringLiteral("CHAVE"), chaveTitulo}, {QStringLiteral("EMPRESA"), empresa}});
        if (linha.isEmpty())
            return 0.0;
        numerosPelaChave = NumerosDoTitulo::DaLinha(linha, 1);
        return numero(linha[0]);
    };
    if (chaveTitulo > 0 && guardada != d_->chaves.constEnd()) {
        chave = *guardada;
        numerosPelaChave = d_->numerosDasChaves.value(chave);
        // No title by the keys asked together: asked alone before the searches by bank
        // number, which would match the line to another title or to none. A title found
        // alone that the keys asked together missed is an error, never a line without it.
        if (chave == 0 && porChave() != 0)
            throw Erro(QStringLiteral("O título de chave %1 existe, mas a consulta dos títulos do arquivo não o encontrou: "
                                      "a linha não foi importada. Importe o arquivo novamente.")
                           .arg(kt::FloatToStr(chaveTitulo)));
    } else if (chaveTitulo > 0) {
        chave = porChave();
    }
    // A key is believed only when the bank's number agrees: a key read from the wrong
    // place, cut or another system's names a real title, another one.
    if (chave > 0 && !numerosPelaChave.Concordam(codigoBanco, nossoNumero))
        throw ::retorno::NumeroDoBancoDivergente(chaveTitulo, nossoNumero, numerosPelaChave.proprio, numerosPelaChave.documento);
    // Compared as numbers: leading zeros and anything but digits do not count.
    const QString digitos = SomenteNumeros(nossoNumero);
    const Valores porNumero{
        {QStringLiteral("NOSSO_NUMERO"), digitos}, {QStringLiteral("CODIGO_BANCO"), codigoBanco}, {QStringLiteral("EMPRESA"), empresa}};
    if (chave == 0 && !digitos.isEmpty()) {
        chave = d_->tituloDoNumeroNoArquivo(nossoNumero, digitos, codigoBanco, empresa, SeqConta);
        if (chave == 0) {
            Valores v = porNumero;
            if (SeqConta > 0)
                v.insert(QStringLiteral("SEQ_CONTA"), SeqConta);
            chave = numero(primeiroValor(tituloPorNumero(true, SeqConta > 0), v));
        }
    }
    if (chave == 0 && !nossoNumero.isEmpty())
        chave = d_->porNumeroCalculado(codigoBanco, nossoNumero, empresa);
    if (chave == 0 && !digitos.isEmpty())
        chave = numero(primeiroValor(tituloPorNumero(false, false), porNumero));
    d_->f.ProcessaEventos();
    return chave;
}

// The first open title whose number, as the bank prints it, is the line's. While a file is
// read the numbers the host computes are read once for the bank and company; the stored
// numbers are asked line by line through their index.
double TCasamentoRetorno::Impl::porNumeroCalculado(double codigoBanco, const QString& nossoNumero, double empresa)
{
    const Valores valores{{QStringLiteral("NOSSO_NUMERO"), nossoNumero},
                          {QStringLiteral("CODIGO_BANCO"), codigoBanco},
                          {QStringLiteral("EMPRESA"), empresa}};
    if (!lembra || numeroCalculadoDoBanco(codigoBanco).isEmpty())
        return numero(primeiroValor(tituloPorNumeroCalculado(codigoBanco), valores));
    const double gravado = numero(primeiroValor(
        sql("/*PRG #7885*/\n") + titulosPeloNumeroGravado(codigoBanco) + sql(" ORDER BY 1 LIMIT 1"), valores));
    const QString banco = QString::number(codigoBanco, 'g', 17) + u'|' + QString::number(empresa, 'g', 17);
    auto it = calculados.constFind(banco);
    if (it == calculados.constEnd()) {
        const kt::Result r = Conexao().exec(sql("/*PRG #7885*/\n") + numerosCalculadosDoBanco(codigoBanco),
                                            {{QStringLiteral("CODIGO_BANCO"), codigoBanco}, {QStringLiteral("EMPRESA"), empresa}});
        QHash<QString, double> numeros;
        for (int i = 0; i < r.rows(); ++i)
            if (!r.isNull(i, 0))
                numeros.insert(QString::fromUtf8(r.text(i, 0)), QString::fromLatin1(r.text(i, 1)).toDouble());
        it = calculados.insert(banco, std::move(numeros));
    }
    const double calculado = it->value(nossoNumero, 0);
    if (gravado == 0 || calculado == 0)
        return gravado + calculado;
    return std::min(gravado, calculado);
}

double TCasamentoRetorno::LocalizaTituloFactoring(double /*codigoBanco: any bank*/, double identificadorTitulo)
{
    if (identificadorTitulo <= 0)
        return 0;
    return numero(primeiroValor(sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber FROM kevra_fin.titulo_receber t\n WHERE ") +
                                    comoNumero(QStringLiteral("t.identificador_titulo_banco")) +
                                    sql(" = CAST(:IDENTIFICADOR AS numeric)\n   AND ") + daEmpresa("t") +
                                    sql("\n ORDER BY t.sequencial_titulo_receber LIMIT 1"),
                                {{QStringLiteral("IDENTIFICADOR"), identificadorTitulo}, {QStringLiteral("EMPRESA"), d_->daLista("CODIGO_EMPRESA")}}));
}

void TCasamentoRetorno::LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                                           double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                                           double& cobrancaCaucionada, double carteirabanco)
{
    chaveContaOriginal = 0;
    const double chaveLida = chaveConta;
    chaveConta = 0;
    const QVariant banco(codigoBanco);
    const QVariant empresa(d_->daLista("CODIGO_EMPRESA"));
    const DadosDaConta dados{bitsDoNumero(codigoBanco), bitsDoNumero(numeroConta), identificacaoEmpresaBanco,
                             bitsDoNumero(chaveLida), bitsDoNumero(empresa.toDouble())};
    if (d_->lembra) {
        const auto achada = d_->contas.constFind(dados);
        if (achada != d_->contas.constEnd()) {
            chaveConta = achada->chave;
            chaveContaOriginal = achada->original;
            cobrancaCaucionada = achada->caucionada;
            if (achada->liquidacao) {
                const double liquidacao = contaDeLiquidacao(chaveContaOriginal, chaveTitulo, carteirabanco);
                if (liquidacao != 0)
                    chaveConta = liquidacao;
            }
            return;
        }
    }
    // A key read from the line names an account of the return's bank and company, or none.
    if (chaveLida > 0)
        Impl::achouConta(primeiraLinha(contaComoLinha(sql("  FROM kevra_fin.conta_corrente c\n"
                                                          "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"),
                                                      sql("c.sequencial_conta_corrente = CAST(:CHAVE AS numeric)\n"
                                                          "   AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n   AND ") +
                                                          daEmpresa("c")),
                                       {{QStringLiteral("CHAVE"), chaveLida}, {QStringLiteral("CODIGO_BANCO"), banco},
                                        {QStringLiteral("EMPRESA"), empresa}}),
                         chaveConta, chaveContaOriginal, cobrancaCaucionada);

    const QString numeroComoConta = sql(" = CAST(:NUMERO_CONTA AS numeric)");
    auto procura = [&](const QString& condicao, const char* parametro, const QVariant& valor) {
        if (chaveConta == 0)
            Impl::achouConta(primeiraLinha(contaAtivaDoBanco(condicao),
                                           {{QStringLiteral("CODIGO_BANCO"), banco},
                                            {QStringLiteral("EMPRESA"), empresa},
                                            {QString::fromLatin1(parametro), valor}}),
                             chaveConta, chaveContaOriginal, cobrancaCaucionada);
    };
    const QString identificacaoNumero = sql("CAST(:IDENTIFICACAO AS numeric)");
    const QString identificacaoTexto = sql("CAST(:IDENTIFICACAO AS varchar)");
    const QString digitosIdentificacao = sql("kevra.so_numero(c.identificacao_empresa_cobranca)");

    procura(comoNumero(QStringLiteral("c.numero_conta")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    procura(QStringLiteral("(%1 = %2 OR CAST(%3 AS numeric) = %2)")
                .arg(comoNumero(QStringLiteral("c.codigo_empresa_banco")), identificacaoNumero, digitosIdentificacao),
            "IDENTIFICACAO", ConverteValor(identificacaoEmpresaBanco, 0));
    procura(QStringLiteral("(c.codigo_empresa_banco = %1 OR %2 = %1)").arg(identificacaoTexto, digitosIdentificacao),
            "IDENTIFICACAO", identificacaoEmpresaBanco);

    if (chaveContaOriginal > 0) {
        if (d_->lembra)
            d_->contas.insert(dados, {chaveConta, chaveContaOriginal, cobrancaCaucionada, true});
        const double liquidacao = contaDeLiquidacao(chaveContaOriginal, chaveTitulo, carteirabanco);
        if (liquidacao != 0)
            chaveConta = liquidacao;
        return;   // an account was found: the searches below do not run
    }

    procura(comoNumero(QStringLiteral("concat(c.numero_conta, c.digito)")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    if (codigoBanco == 748)
        procura(comoNumero(QStringLiteral("c.codigo_cedente")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    // Found here (or not at all), the account has no settlement account looked up.
    if (d_->lembra)
        d_->contas.insert(dados, {chaveConta, chaveContaOriginal, cobrancaCaucionada, false});
}

double TCasamentoRetorno::contaDeLiquidacao(double conta, double titulo, double carteiraBanco)
{
    const auto pergunta = [&] {
        return numero(primeiroValor(daFuncaoDeRetorno("sequencial_conta_liquidacao"), {{QStringLiteral("CONTA"), conta},
                                                                                    {QStringLiteral("TITULO"), titulo},
                                                                                    {QStringLiteral("CARTEIRA"), carteiraBanco}}));
    };
    if (!d_->lembra)
        return pergunta();
    const ArgumentosDoRetorno argumentos = argumentosDoRetorno(conta, titulo, carteiraBanco);
    auto it = d_->liquidacoes.constFind(argumentos);
    if (it == d_->liquidacoes.constEnd()) {
        d_->pedeLiquidacoesDoArquivo(conta, titulo, carteiraBanco);
        it = d_->liquidacoes.constFind(argumentos);
        if (it == d_->liquidacoes.constEnd())
            it = d_->liquidacoes.insert(argumentos, pergunta());
    }
    return *it;
}

// The settlement accounts of an account and bank portfolio for the part of the titles the
// file's keys found that holds a title, in one statement that asks the host for each title
// on its own; once per account, bank portfolio and part, for up to four accounts and bank
// portfolios.
void TCasamentoRetorno::Impl::pedeLiquidacoesDoArquivo(double conta, double titulo, double carteiraBanco)
{
    const auto lugar = lugarDasChaves.constFind(titulo);
    if (titulosDasChaves.size() < 2 || lugar == lugarDasChaves.constEnd())
        return;
    const ContaECarteira par{bitsDoNumero(conta), bitsDoNumero(carteiraBanco)};
    const ParteDasLiquidacoes pedido{par, *lugar / kTitulosPorParte};
    if (liquidacoesDoArquivo.contains(pedido) || (!contasDasLiquidacoes.contains(par) && contasDasLiquidacoes.size() >= 4))
        return;
    liquidacoesDoArquivo.insert(pedido);
    contasDasLiquidacoes.insert(par);
    const QList<double> titulos = parteDasChaves(titulo);
    try {
        if (liquidacoesDoLoteAdiantado(conta, carteiraBanco, pedido.parte, titulos))
            return;
        std::optional<kt::Result> r = tomaAdiantado(false, conta, 0, carteiraBanco, pedido.parte);
        if (!r)
            r = Conexao().exec(liquidacoesDosTitulos(), {{QStringLiteral("TITULOS"), listaDeChaves(titulos)},
                                                         {QStringLiteral("CONTA"), conta},
                                                         {QStringLiteral("CARTEIRA"), carteiraBanco}});
        guardaLiquidacoes(*r, conta, carteiraBanco, titulos);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // Not asked together: every title is asked alone.
    }
}

// The settlement accounts of a part from the title data asked ahead for it with the
// account as original account and the same bank portfolio (the same call of the host's
// configuration): taken when every title of the part has its one row there; otherwise they
// are asked as before.
bool TCasamentoRetorno::Impl::liquidacoesDoLoteAdiantado(double conta, double carteiraBanco, qsizetype parte,
                                                         const QList<double>& titulos)
{
    const auto mesmo = [&](const Adiantado& a) {
        return a.lote && a.parte == parte && bitsDoNumero(a.original) == bitsDoNumero(conta) &&
               bitsDoNumero(a.carteiraBanco) == bitsDoNumero(carteiraBanco);
    };
    if (std::none_of(adiantados.begin(), adiantados.end(), mesmo))
        return false;
    recebeAdiantados();
    const auto it = std::find_if(adiantados.begin(), adiantados.end(), [&](const Adiantado& a) { return mesmo(a) && a.resposta; });
    if (it == adiantados.end())
        return false;
    const kt::Result& r = *it->resposta;
    int colunaTitulo = -1, colunaLiquidacao = -1;
    for (int c = 0; c < r.columns(); ++c) {
        const QString nome = r.columnName(c);
        if (nome.compare(QLatin1String("sequencial_titulo_receber"), Qt::CaseInsensitive) == 0)
            colunaTitulo = c;
        else if (nome.compare(QLatin1String("liquidacao_do_retorno"), Qt::CaseInsensitive) == 0)
            colunaLiquidacao = c;
    }
    if (colunaTitulo < 0 || colunaLiquidacao < 0)
        return false;
    QHash<double, std::optional<double>> achadas;   // no value: more than one row
    for (int i = 0; i < r.rows(); ++i) {
        const double t = QString::fromLatin1(r.text(i, colunaTitulo)).toDouble();
        const double liquidacao = r.isNull(i, colunaLiquidacao) ? 0 : QString::fromLatin1(r.text(i, colunaLiquidacao)).toDouble();
        if (achadas.contains(t))
            achadas[t].reset();
        else
            achadas.insert(t, liquidacao);
    }
    for (double t : titulos) {
        const auto a = achadas.constFind(t);
        if (a == achadas.constEnd() || !*a)
            return false;
    }
    for (double t : titulos)
        liquidacoes.insert(argumentosDoRetorno(conta, t, carteiraBanco), *achadas.value(t));
    return true;
}

void TCasamentoRetorno::Impl::guardaLiquidacoes(const kt::Result& r, double conta, double carteiraBanco,
                                                const QList<double>& titulos)
{
    QHash<double, double> achadas;
    for (double t : titulos)
        achadas.insert(t, 0);   // no row: no settlement account, as alone
    for (int i = 0; i < r.rows(); ++i) {
        const double t = QString::fromLatin1(r.text(i, 0)).toDouble();
        if (achadas.contains(t) && !r.isNull(i, 1))
            achadas[t] = QString::fromLatin1(r.text(i, 1)).toDouble();
    }
    for (auto it = achadas.cbegin(); it != achadas.cend(); ++it)
        liquidacoes.insert(argumentosDoRetorno(conta, it.key(), carteiraBanco), it.value());
}

std::unique_ptr<kt::Query> TCasamentoRetorno::Impl::consultaDoLote(const Lote& lote, const QList<double>& titulos)
{
    auto q = std::make_unique<kt::Query>(&Conexao(), QStringLiteral("qryLocalizaTitulo"));
    q->SetSQL(sqlLocalizaTitulosNaLeitura());
    q->ParamByName(QStringLiteral("TITULOS")).SetAsString(listaDeChaves(titulos));
    q->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(lote.conta);
    q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(lote.original);
    q->ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(lote.carteiraBanco);
    q->ParamByName(QStringLiteral("MORA")).SetValue(moraDaConfiguracao());
    return q;
}

void TCasamentoRetorno::Impl::abreLote(Lote& lote, const QList<double>& titulos)
{
    std::unique_ptr<kt::Query> dados;
    if (std::optional<kt::Result> r =
            tomaAdiantado(true, lote.conta, lote.original, lote.carteiraBanco, lote.parte, &dados)) {
        dados->OpenWith(*r);
    } else {
        dados = consultaDoLote(lote, titulos);
        dados->Open();
    }
    lote.dados = std::move(dados);
    guardaLinhasDoLote(lote, titulos);
}

void TCasamentoRetorno::Impl::guardaLinhasDoLote(Lote& lote, const QList<double>& titulos)
{
    kt::Query& q = *lote.dados;
    for (double t : titulos)
        lote.titulos.insert(t);
    const kt::Field& chave = q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++n;
        const double t = chave.AsFloat();
        lote.linhas.insert(t, lote.linhas.contains(t) ? -1 : n);
    }
}

// Sent once the first batch of a part is open (see Adiantado): for the next part, the
// title data of this part's batches, and the settlement accounts of the accounts and bank
// portfolios asked for in this part that those title data do not bring; each request a
// group of its own.
void TCasamentoRetorno::Impl::adiantaProximaParte(qsizetype parte)
{
    kt::Connection& c = Conexao();
    if (!lembra || !c.InTransaction())
        return;
    recebeAdiantados();
    if (c.GruposEnviados())
        return;   // another's groups: nothing is sent before their answer is taken
    const qsizetype proxima = parte + 1;
    if (proxima * kTitulosPorParte >= titulosDasChaves.size())
        return;
    // What was asked ahead for this part and not taken stays for its lines; earlier parts' goes.
    std::erase_if(adiantados, [parte](const Adiantado& a) { return a.parte < parte; });
    for (const Adiantado& a : adiantados)
        if (a.parte == proxima)
            return;
    const QList<double> titulos = titulosDasChaves.mid(proxima * kTitulosPorParte, kTitulosPorParte);
    const QString lista = listaDeChaves(titulos);
    std::vector<std::vector<kt::Connection::Comando>> grupos;
    const size_t antes = adiantados.size();
    for (const auto& l : lotes) {
        if (l->parte != parte || !l->dados)
            continue;
        const bool aberto = std::any_of(lotes.begin(), lotes.end(), [&l, proxima](const auto& o) {
            return o->parte == proxima && o->conta == l->conta && o->original == l->original &&
                   o->carteiraBanco == l->carteiraBanco;
        });
        if (aberto)
            continue;
        Adiantado a;
        a.lote = true;
        a.conta = l->conta;
        a.original = l->original;
        a.carteiraBanco = l->carteiraBanco;
        a.parte = proxima;
        a.dados = consultaDoLote(*l, titulos);
        grupos.push_back({a.dados->Comando()});
        adiantados.push_back(std::move(a));
    }
    for (const ParteDasLiquidacoes& p : liquidacoesDoArquivo) {
        if (p.parte != parte || liquidacoesDoArquivo.contains({p.par, proxima}))
            continue;
        // The title data asked for this account as original and this bank portfolio
        // bring these settlement accounts with them.
        const bool nosDados =
            std::any_of(adiantados.begin() + static_cast<qsizetype>(antes), adiantados.end(), [&p](const Adiantado& a) {
                return a.lote && bitsDoNumero(a.original) == p.par.first && bitsDoNumero(a.carteiraBanco) == p.par.second;
            });
        if (nosDados)
            continue;
        Adiantado a;
        a.conta = std::bit_cast<double>(p.par.first);
        a.carteiraBanco = std::bit_cast<double>(p.par.second);
        a.parte = proxima;
        kt::Query q(&c);
        q.SetSQL(liquidacoesDosTitulos());
        q.ParamByName(QStringLiteral("TITULOS")).SetAsString(lista);
        q.ParamByName(QStringLiteral("CONTA")).SetAsFloat(a.conta);
        q.ParamByName(QStringLiteral("CARTEIRA")).SetAsFloat(a.carteiraBanco);
        grupos.push_back({q.Comando()});
        adiantados.push_back(std::move(a));
    }
    if (grupos.empty())
        return;
    try {
        c.EnviaGrupos(std::move(grupos));
        adiantadosNoAr = true;
        inicioNoAr = static_cast<size_t>(antes);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // Not sent: the next part is asked when its lines come.
        adiantados.erase(adiantados.begin() + antes, adiantados.end());
    }
}

// The answer of what was asked ahead, kept with each request: a request whose group did
// not run (it failed, or came after one that did) keeps none and is asked when needed.
void TCasamentoRetorno::Impl::recebeAdiantados()
{
    if (!adiantadosNoAr)
        return;
    adiantadosNoAr = false;
    try {
        kt::Connection::Grupos g = Conexao().RecebeGrupos();
        size_t i = inicioNoAr;   // the groups' requests, in their order
        for (std::vector<kt::Result>& resultados : g.resultados) {
            if (i >= adiantados.size())
                break;
            if (!resultados.empty())
                adiantados[i].resposta = std::move(resultados.front());
            ++i;
        }
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // No answer: each request is asked when needed.
    }
}

// The answer asked ahead for a request, taken from what was kept (with the batch's
// statement for title data); none when it was not asked ahead or did not run.
std::optional<kt::Result> TCasamentoRetorno::Impl::tomaAdiantado(bool lote, double conta, double original, double carteiraBanco,
                                                                 qsizetype parte, std::unique_ptr<kt::Query>* dados)
{
    const auto mesmo = [&](const Adiantado& a) {
        return a.lote == lote && a.parte == parte && bitsDoNumero(a.conta) == bitsDoNumero(conta) &&
               bitsDoNumero(a.carteiraBanco) == bitsDoNumero(carteiraBanco) &&
               (!lote || bitsDoNumero(a.original) == bitsDoNumero(original));
    };
    auto it = std::find_if(adiantados.begin(), adiantados.end(), mesmo);
    if (it == adiantados.end())
        return std::nullopt;
    recebeAdiantados();
    it = std::find_if(adiantados.begin(), adiantados.end(), mesmo);
    std::optional<kt::Result> r = std::move(it->resposta);
    if (r && dados)
        *dados = std::move(it->dados);
    adiantados.erase(it);
    return r;
}

// The end of a reading (or of what it kept): the answer of what was asked ahead is taken
// and dropped. Never raises: it runs as a reading ends, however it ends; a lost session
// is raised by the next statement.
void TCasamentoRetorno::Impl::largaAdiantados()
{
    try {
        recebeAdiantados();
    } catch (...) {
    }
    adiantadosNoAr = false;
    adiantados.clear();
}

// The batch holding the title data of a title for these accounts and bank portfolio; made
// the first time, for the part of the titles the file's keys found that holds it, for up
// to four accounts, original accounts and bank portfolios. Null when the title is to be
// asked alone.
const kt::DataSet* TCasamentoRetorno::Impl::dadosDoLote(double conta, double original, double titulo, double carteiraBanco,
                                                       bool& temLinha)
{
    const auto lugar = lugarDasChaves.constFind(titulo);
    if (!lembra || titulosDasChaves.size() < 2 || lugar == lugarDasChaves.constEnd())
        return nullptr;
    const qsizetype parte = *lugar / kTitulosPorParte;
    Lote* lote = nullptr;
    bool grupoConhecido = false;
    for (const auto& l : lotes)
        if (l->conta == conta && l->original == original && l->carteiraBanco == carteiraBanco) {
            grupoConhecido = true;
            if (l->parte == parte)
                lote = l.get();
        }
    if (!lote) {
        if (!grupoConhecido && gruposDeLotes >= 4)
            return nullptr;
        if (!grupoConhecido)
            ++gruposDeLotes;
        auto novo = std::make_unique<Lote>();
        novo->conta = conta;
        novo->original = original;
        novo->carteiraBanco = carteiraBanco;
        novo->parte = parte;
        try {
            abreLote(*novo, parteDasChaves(titulo));
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (const std::exception&) {
            // Not asked together: every title is asked alone.
            novo->dados.reset();
            novo->linhas.clear();
            novo->titulos.clear();
        }
        lotes.push_back(std::move(novo));
        lote = lotes.back().get();
        adiantaProximaParte(parte);
    }
    if (!lote->dados || !lote->titulos.contains(titulo))
        return nullptr;
    const int linha = lote->linhas.value(titulo, 0);
    if (linha < 0)
        return nullptr;   // more than one row: asked alone, as the statement gives them
    temLinha = linha > 0;
    if (temLinha)
        lote->dados->SetRecNo(linha);
    return lote->dados.get();
}

bool TCasamentoRetorno::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                                         bool SetarDadosOcorrencia, bool SetarDadosParametros, bool SetarValorRecebimento,
                                         bool SetarDadosConta, bool SetarDadosAgencia)
{
    kt::DataSet& row = d_->cdsRetorno;
    auto campo = [&row, this](const char* nome) -> kt::Field& { return row.FieldByName(d_->nomeDoCampo(nome)); };

    const double carteiraBanco = numeroOuZero(campo("CARTEIRA_BANCO"));
    // A title whose key came with the file's other keys has its data in their batch.
    bool temLinha = false;
    const kt::DataSet* fonte = d_->dadosDoLote(ContaCorrente, ContaCorrenteOriginal, TituloReceber, carteiraBanco, temLinha);
    if (!fonte) {
        // While a file is read, the interest method comes as a parameter once known.
        kt::Query& q = d_->lembra ? d_->qryDadosLeitura : qryLocalizaTitulo();
        q.SetConnection(&Conexao());
        q.Close();
        q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(TituloReceber);
        q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(ContaCorrente);
        q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(ContaCorrenteOriginal);
        q.ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(carteiraBanco);
        if (d_->lembra)
            q.ParamByName(QStringLiteral("MORA")).SetValue(d_->moraDaConfiguracao());
        q.Open();
        temLinha = !q.IsEmpty();
        fonte = &q;
    }
    auto valor = [fonte, this](const char* nome) -> kt::Field& { return fonte->FieldByName(d_->nomeDoCampo(nome)); };

    const bool temTitulo = temLinha && !valor("SEQUENCIAL_TITULO_RECEBER").IsNull();
    const bool temConta = temLinha && !valor("SEQUENCIAL_CONTA_CORRENTE").IsNull();
    const bool achou = temTitulo && temConta;

    if (row.State() != kt::DataSetState::Insert && row.State() != kt::DataSetState::Edit)
        row.Edit();

    QDateTime referencia = !campo("DATA_OPERACAO").IsNull() ? campo("DATA_OPERACAO").AsDateTime()
                                                            : campo("DATA_MOVIMENTO").AsDateTime();
    if (!referencia.isValid())
        referencia = campo("DATA_CREDITO").AsDateTime();
    const QDateTime vencimento = temLinha ? dataOuZero(valor("DATA_VENCIMENTO")) : dataZero();
    campo("VENCIDO").SetAsInteger(referencia.isValid() && vencimento < referencia ? 1 : 0);
    campo("DATA_VENCIMENTO").SetAsDateTime(vencimento);
    campo("CARTEIRA_TITULO").SetAsFloat(temLinha ? numeroOuZero(valor("CARTEIRA_ESP_COBRANCA")) : 0);

    std::optional<int> instrucao;
    auto instrucaoInterna = [&]() {
        if (!instrucao) {
            kt::DataSet* lista = d_->lista();
            const int banco = lista && lista->Active() ? lista->FieldByName(QStringLiteral("CODIGO_BANCO")).AsInteger() : 0;
            instrucao = BuscaInstrucaoBanco(campo("CODIGO_OCORRENCIA").AsInteger(), banco);
        }
        return *instrucao;
    };
    if (SetarDadosOcorrencia) {
        const int codigo = instrucaoInterna();
        const auto descricao = [codigo] {
            return kt::VariantToStr(BuscaValorCampo(QStringLiteral("KEVRA_FIN.INSTRUCAO_COBRANCA"), QStringLiteral("DESCRICAO"),
                                                    QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"), QString(), codigo));
        };
        campo("DESCRICAO_OCORRENCIA").SetValue(d_->lembrado(d_->descricoes, codigo, descricao));
    }

    // The keys as the messages say them, written only for a message.
    const auto chaveTitulo = [TituloReceber] { return kt::FloatToStr(TituloReceber); };
    const auto chaveConta = [ContaCorrente] { return kt::FloatToStr(ContaCorrente); };
    if (!temLinha) {
        campo("OBS_IMPORTACAO").SetValue(QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") Chave Conta Corrente(") +
                                         chaveConta() + QStringLiteral(") não encontrados!"));
        return false;
    }
    if (instrucaoInterna() == 0) {
        campo("OBS_IMPORTACAO")
            .SetValue(QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") - Código Instrução (") +
                      campo("CODIGO_OCORRENCIA").AsString() +
                      QStringLiteral(") Não Cadastrado para esse Banco. Por favor Verifique no cadasro de Instrução Cobrança, "
                                     "Grade Instrução Banco !"));
        return achou;
    }
    if (!achou)
        campo("OBS_IMPORTACAO")
            .SetValue(!temTitulo ? QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") não encontrado!")
                                 : QStringLiteral("Chave Conta Corrente(") + chaveConta() + QStringLiteral(") não encontrados!"));

    if (valor("TIPO_DESCONTO_COBRANCA").AsString() == QLatin1String("I") &&
        numeroOuZero(valor("INSTRUCAO_ABATIMENTO_COBRANCA")) <= 0) {
        d_->mensagem(QStringLiteral("Nos parametros financeiros foi informado que quando houver desconto terá que gerar uma "
                                    "instrução de abatimento porém a mesma não foi configurada, por favor, informe-a na aba "
                                    "\"Cobrança, quadro Arquivos Remessa/Retorno, campo Forma de Desconto"),
                     alerta);
        Abort();
    }

    if (SetarDadosParametros) {
        for (const char* nome : {"CODIGO_EMPRESA", "CONTA_ACRESCIMO1", "CONTA_DESCONTO1", "CODIGO_TIPO_BAIXA", "CODIGO_HISTORICO"})
            campo(nome).SetAsFloat(numeroOuZero(valor(nome)));
        for (const char* nome : {"CODIGO_ESPECIE_MOVIMENTO", "NUMERO_TITULO", "VALOR_LIQUIDAR_RETORNO"})
            campo(nome).SetValue(valor(nome).AsString());
        campo("ATUALIZA_NOSSO_NUMERO").SetAsInteger(valor("NOSSO_NUMERO").AsString() == QLatin1String(".") ? 1 : 0);
    }

    if (SetarValorRecebimento && temTitulo) {
        const double aberto = kt::StrToFloat(valor("VALOR").AsString());
        const double pago = kt::StrToFloat(campo("VALOR_PAGO").AsString());
        const ::retorno::ValoresPagamento v =
            ::retorno::ValoresDoPagamento(aberto, pago,
                                        dataOuZero(campo("DATA_MOVIMENTO")) <= dataOuZero(valor("DATA_DESCONTO")) &&
                                            kt::StrToFloat(valor("QTD_RECEBIMENTO").AsString()) == 0,
                                        kt::StrToFloat(valor("DESCONTO").AsString()));
        campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
        campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
        campo("VALOR_BRUTO").SetAsFloat(v.bruto);
        campo("VALOR_TITULO").SetAsFloat(aberto);
        campo("VALOR_PAGO").SetAsFloat(pago);
        campo("VALOR_ABERTO").SetAsFloat(aberto);
    }

    if (SetarDadosConta) {
        poeNumeroDoTexto(campo("NUMERO_CONTA_CORRENTE"), valor("NUMERO_CONTA"));
        poeNumeroDoTexto(campo("DIGITO_CONTA_CORRENTE"), valor("DIGITO_CONTA"));
    }
    if (SetarDadosAgencia) {
        poeNumeroDoTexto(campo("NUMERO_AGENCIA"), valor("CODIGO_AGENCIA"));
        poeNumeroDoTexto(campo("DIGITO_AGENCIA"), valor("DIGITO_AGENCIA"));
    }
    return achou;
}

void TCasamentoRetorno::LembraOcorrencias(bool ligado)
{
    d_->largaAdiantados();
    d_->lembra = ligado;
    d_->instrucoes.clear();
    d_->liquidas.clear();
    d_->descricoes.clear();
    d_->esquece();
    if (!ligado) {
        d_->arquivo.clear();
        d_->linhaAtual = -1;
    }
}

int TCasamentoRetorno::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco)
{
    return d_->lembrado(d_->instrucoes, qMakePair(InstrucaoRecebida, Banco), [&] {
        return static_cast<int>(numero(primeiroValor(sql("/*PRG #7885*/\nSELECT pkg_instrucao_cobranca.troca_instrucao_cobranca("
                                                         "CAST(:BANCO AS numeric), CAST(:INSTRUCAO AS numeric), 'RET')"),
                                                     {{QStringLiteral("BANCO"), Banco}, {QStringLiteral("INSTRUCAO"), InstrucaoRecebida}})));
    });
}

int TCasamentoRetorno::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco)
{
    if (InstrucaoRecebida <= 0 || Banco <= 0)
        return 0;
    return d_->lembrado(d_->liquidas, qMakePair(InstrucaoRecebida, Banco), [&] {
        return static_cast<int>(numero(primeiroValor(
            sql("/*PRG #7885*/\n"
                "SELECT COALESCE(ib.liquida_titulo, 0)\n"
                "  FROM kevra_fin.instrucao_banco ib\n"
                "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = ib.codigo_instrucao_cobranca\n"
                " WHERE ib.codigo_banco = CAST(:BANCO AS numeric)\n"
                "   AND ") +
                comoNumero(QStringLiteral("ib.codigo_instrucao")) +
                sql(" = CAST(:INSTRUCAO AS numeric)\n"
                    "   AND COALESCE(ic.gera_remessa, 0) = 0\n"
                    " ORDER BY ib.codigo_instrucao_cobranca LIMIT 1"),
            {{QStringLiteral("BANCO"), Banco}, {QStringLiteral("INSTRUCAO"), InstrucaoRecebida}})));
    });
}

bool TCasamentoRetorno::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo)
{
    const double conta = d_->daLista("SEQUENCIAL_CONTA_CORRENTE");
    if (!ValidarPadraoNomeArquivo(conta))
        return true;
    const QString nome = QFileInfo(NomeArquivo).fileName().toUpper();
    const QString extensao = QFileInfo(NomeArquivo.trimmed()).suffix().toUpper().left(10);
    // The registered prefix is a pattern of its own (no escape character, as the host's
    // database reads it); the file name is only ever the value it is matched against.
    const QString padrao = sql("CAST(:NOME AS varchar) LIKE COALESCE(upper(%1.prefixo_retorno), '') || '%' ESCAPE ''\n"
                               "   AND upper(%1.extensao_retorno) = CAST(:EXTENSAO AS varchar)");
    const QVariant linha = primeiroValor(
        sql("/*PRG #7885*/\n"
            "SELECT 1 FROM kevra_fin.banco b\n"
            " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND ") +
            padrao.arg(QStringLiteral("b")) +
            sql("\nUNION ALL\n"
                "SELECT 1 FROM kevra_fin.conta_corrente c\n"
                "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                " WHERE a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
                "   AND (c.sequencial_conta_corrente = CAST(:CONTA AS numeric) OR CAST(:CONTA AS numeric) = 0)\n"
                "   AND ") +
            padrao.arg(QStringLiteral("c")) + sql("\n LIMIT 1"),
        {{QStringLiteral("CODIGO_BANCO"), CodigoBanco},
         {QStringLiteral("CONTA"), conta},
         {QStringLiteral("NOME"), nome},
         {QStringLiteral("EXTENSAO"), extensao}});
    return !linha.isNull();
}

bool TCasamentoRetorno::ValidarPadraoNomeArquivo(double SeqContaCorrente)
{
    if (SeqContaCorrente <= 0)
        return false;
    const QVariantList linha = primeiraLinha(sql("/*PRG #7885*/\nSELECT COALESCE(valida_prefixo_ext_retorno, 0)\n"
                                                 "  FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente = CAST(:CONTA AS numeric)"),
                                             {{QStringLiteral("CONTA"), SeqContaCorrente}});
    return linha.isEmpty() || numero(linha.first()) == 1;
}

QString TCasamentoRetorno::TipoComplemento(double ACod)
{
    return kt::VariantToStr(primeiroValor(sql("/*PRG #7885*/\nSELECT tipo_complemento FROM kevra_fin.instrucao_cobranca\n"
                                              " WHERE codigo_instrucao_cobranca = CAST(:CODIGO AS numeric)"),
                                          {{QStringLiteral("CODIGO"), ACod}}));
}

double TCasamentoRetorno::TipoBaixaContaRetorno(double titulo, double conta, double carteiraBanco)
{
    const QVariant v = primeiroValor(daFuncaoDeRetorno("codigo_tipo_baixa"), {{QStringLiteral("CONTA"), conta},
                                                                            {QStringLiteral("TITULO"), titulo},
                                                                            {QStringLiteral("CARTEIRA"), carteiraBanco}});
    return kt::VariantToStr(v).isEmpty() ? 0 : numero(v);
}

QString TCasamentoRetorno::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta)
{
    // Bank and accounts side by side: the bank's name is the fallback of every account.
    const QVariantList linha = primeiraLinha(
        sql("/*PRG #7885*/\n"
            "SELECT c.retorno_cobranca_eletronica AS da_conta, b.retorno_cobranca_eletronica AS do_banco,\n"
            "       c.sequencial_conta_corrente\n"
            "  FROM kevra_fin.banco b\n"
            " CROSS JOIN kevra_fin.conta_corrente c\n"
            "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
            " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND (CAST(:CONTA AS numeric) = 0 OR ") +
            comoNumero(QStringLiteral("c.numero_conta")) +
            sql(" = CAST(:CONTA AS numeric))\n"
                " ORDER BY c.sequencial_conta_corrente LIMIT 1"),
        {{QStringLiteral("CODIGO_BANCO"), codigo_banco}, {QStringLiteral("CONTA"), conta}});
    if (linha.isEmpty()) {
        seqConta = 0;
        return QString();
    }
    seqConta = numero(linha[2]);
    const QString daConta = TrimControles(kt::VariantToStr(linha[0]));
    return daConta.isEmpty() ? TrimControles(kt::VariantToStr(linha[1])) : daConta;
}

kt::Query& TCasamentoRetorno::qryLocalizaTitulo()
{
    // Set on every use: the connection is the data form's, which outlives no window.
    d_->qryLocalizaTitulo.SetConnection(&Conexao());
    return d_->qryLocalizaTitulo;
}
