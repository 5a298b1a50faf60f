#include "retorno/casamento_partes.h"

#include "core/erros.h"

#include <charconv>
#include <cmath>

namespace casamento_retorno {

// The first row of a statement run with its values; empty without rows.
QVariantList primeiraLinha(kt::Connection& conexao, const QString& comando, const Valores& valores)
{
    kt::Query q(&conexao);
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

QVariant primeiroValor(kt::Connection& conexao, const QString& comando, const Valores& valores)
{
    const QVariantList linha = primeiraLinha(conexao, comando, valores);
    return linha.isEmpty() ? QVariant() : linha.first();
}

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

void poeNumeroDoTexto(kt::Field& destino, const kt::Field& origem)
{
    try {
        destino.SetValue(origem.Value());
    } catch (const ErroConversao&) {
        destino.Clear();
    }
}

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

} // namespace casamento_retorno
