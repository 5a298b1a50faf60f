/*
 * Turns a line of a bank return into the SQL statements that post it, and keeps the same payment
 * from being posted twice. The named parameters and the payment set on the block feed monta, which
 * builds an ordered list of statements; ExecSQL sends that list for a single line. For several
 * lines of equal shape, EmConjunto folds their lists into statements over arrays, Sorteio draws
 * their keys beforehand, DistribuiChaves hands the keys out and Comandos gives the statements to
 * send. Both ways write a ledger row keyed by the payment's identity, and a clash on that key
 * comes back as PagamentoJaLancado. Parameters keep their values from one line to the next until
 * LimpaParametros. The instruction validator at the end stands apart and writes nothing.
 */
#include "retorno/bloco_liquidacao.h"

#include "core/erros.h"
#include "layouts/numero_banco.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <cmath>

namespace {

using Extras = std::vector<std::pair<QString, QVariant>>;

QVariant nulo() { return QVariant(); }

// A date of the year 1900 or earlier is the platform's empty date: no date.
QVariant semDataVazia(const QVariant& v)
{
    if (v.isNull())
        return nulo();
    const QDateTime d = v.toDateTime();
    // The whole year 1900 counts as empty: 31/12/1900 becomes null and 01/01/1901 is kept. Text
    // that does not read as a date also ends as null, not as an error.
    if (!d.isValid() || d.date().year() <= 1900)
        return nulo();
    return d;
}

// ROUND(x, 2) as the host writes a number: shortest form, decimal comma.
QString textoAbatimento(double valor)
{
    // Two decimals are always written first, so that the stripping of zeros stops at the point at
    // the latest: 12.5 goes "12.50", "12.5", "12,5", and 100 goes "100.00", "100.", "100", keeping
    // its own zeros.
    QString t = QString::number(std::round(valor * 100.0) / 100.0, 'f', 2);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    t.replace(u'.', u',');
    return t;
}

// The values a payment is identified by: the parameter that carries each, the column the
// identity below reads it from, and its type.
struct ValorDaIdentidade {
    const char* parametro;
    const char* coluna;
    const char* tipo;
    // A function and not a pointer to a field, because the payment's number is worked out from two
    // fields while the other values are read as they are.
    QVariant (*valor)(const TBlocoLiquidacao::Pagamento&);
};
// One instance per field gives the table below plain function pointers of a single type.
template <QVariant TBlocoLiquidacao::Pagamento::*campo>
QVariant doPagamento(const TBlocoLiquidacao::Pagamento& p)
{
    return p.*campo;
}
// An empty number goes out as null. The identity treats null and empty alike, and falls back on
// the line's control field for both.
QVariant numeroDoPagamento(const TBlocoLiquidacao::Pagamento& p)
{
    const QString n = TBlocoLiquidacao::NumeroDoPagamento(p.banco, p.nossoNumero);
    return n.isEmpty() ? QVariant() : QVariant(n);
}
// The statements below are generated from this table, so a value added here reaches them together
// with its parameter, type and column. The column names must stay those that kIdentidadePagamento
// reads from v. P_NOSSO_NUMERO and P_TITULO take no part in the identity, but insereLancado stores
// them in the ledger's row.
const ValorDaIdentidade kValoresDaIdentidade[] = {
    {"P_BANCO", "banco", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::banco>},
    {"P_CONTA_ORIGINAL", "conta_original", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::contaOriginal>},
    {"P_CONTA", "conta", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::conta>},
    {"P_NUMERO", "numero", "varchar", numeroDoPagamento},
    {"P_NOSSO_NUMERO", "nosso_numero", "varchar", doPagamento<&TBlocoLiquidacao::Pagamento::nossoNumero>},
    {"P_TITULO", "titulo", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::titulo>},
    {"P_SEU_NUMERO", "seu_numero", "varchar", doPagamento<&TBlocoLiquidacao::Pagamento::seuNumero>},
    {"P_OCORRENCIA", "ocorrencia", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::ocorrencia>},
    {"P_DATA_MOVIMENTO", "data_movimento", "timestamp", doPagamento<&TBlocoLiquidacao::Pagamento::dataMovimento>},
    {"P_DATA_CREDITO", "data_credito", "timestamp", doPagamento<&TBlocoLiquidacao::Pagamento::dataCredito>},
    {"P_DATA_OPERACAO", "data_operacao", "timestamp", doPagamento<&TBlocoLiquidacao::Pagamento::dataOperacao>},
    {"P_VALOR", "valor", "numeric", doPagamento<&TBlocoLiquidacao::Pagamento::valor>},
};

// The payment's identity (kevra/db/660_pagamento_lancado.sql) from the values v of a
// payment, as the bank keys it: its bank, the line's collection account, the bank's number
// as the bank defines it (NumeroDoPagamento, marked 'N') or, for a line without one, what
// the bank sent instead, the line's control field (marked 'C'), never the title it was
// matched to; the occurrence, its day and the amount paid. migracoes/002_identidade_pagamento.sql
// brings the rows of earlier versions to it.
const char* const kIdentidadePagamento = R"(v.banco AS codigo_banco,
       COALESCE(NULLIF(v.conta_original, 0), NULLIF(v.conta, 0), 0) AS sequencial_conta_corrente,
       CASE WHEN COALESCE(v.numero, '') <> '' THEN 'N' || v.numero
            ELSE 'C' || regexp_replace(COALESCE(v.seu_numero, ''), '\s', '', 'g')
       END AS numero_pagamento,
       COALESCE(v.ocorrencia, 0) AS codigo_ocorrencia,
       date_trunc('day', COALESCE(v.data_movimento, v.data_credito, v.data_operacao, TIMESTAMP '1900-01-01 00:00:00'))
         AS data_ocorrencia,
       round(COALESCE(v.valor, 0), 2) AS valor)";

// The identity of one payment, from its parameters.
QString identidadeDoPagamento()
{
    // Each value becomes a typed column of a one-row subquery, for example CAST(:P_VALOR AS
    // numeric) AS valor, so that the shared identity text can read v.valor here just as it does
    // from the arrays of several payments.
    QStringList valores;
    for (const ValorDaIdentidade& v : kValoresDaIdentidade)
        valores << QStringLiteral("CAST(:%1 AS %2) AS %3").arg(QLatin1String(v.parametro), QLatin1String(v.tipo), QLatin1String(v.coluna));
    return QStringLiteral("SELECT %1 FROM (SELECT %2) v").arg(QString::fromUtf8(kIdentidadePagamento), valores.join(u", "));
}

// The identities of several payments, each with its place in the list (ordem, from 1), from
// parameters that carry one array per value.
QString identidadesDosPagamentos()
{
    // The two lists are filled in the same loop because unnest pairs them by position: the n-th
    // array becomes the n-th column name, and the n-th elements of the arrays form row n. WITH
    // ORDINALITY adds its counter as the last column, which is why ordem closes the list. The
    // arrays must be of equal length, or the shorter ones would be filled up with nulls.
    QStringList arrays, colunas;
    for (const ValorDaIdentidade& v : kValoresDaIdentidade) {
        arrays << QStringLiteral("CAST(:%1 AS %2[])").arg(QLatin1String(v.parametro), QLatin1String(v.tipo));
        colunas << QLatin1String(v.coluna);
    }
    return QStringLiteral("SELECT v.ordem, %1 FROM unnest(%2) WITH ORDINALITY AS v(%3, ordem)")
        .arg(QString::fromUtf8(kIdentidadePagamento), arrays.join(u", "), colunas.join(u", "));
}

// An element of an array literal, quoted whatever it holds.
void poeNoArrayDeValores(QByteArray& a, const kt::BoundValue& b)
{
    // The array already holds its opening brace, so a size above 1 means that an element came
    // before and a comma is due.
    if (a.size() > 1)
        a += ',';
    // NULL must stand without quotes: in quotes PostgreSQL would read it as the four-letter text.
    if (b.isNull) {
        a += "NULL";
        return;
    }
    a += '"';
    // Inside quotes only the quote and the backslash have a meaning of their own, so commas,
    // braces and spaces in a value pass as they are. A value a"b is written as "a\"b".
    for (const char c : b.data) {
        if (c == '"' || c == '\\')
            a += '\\';
        a += c;
    }
    a += '"';
}

// An array literal of the values, each written as a statement's parameter would be.
QString literalDeArray(const std::vector<QVariant>& valores)
{
    QByteArray a("{");
    for (const QVariant& v : valores) {
        const kt::BoundValue b = kt::BindValue(v);
        // The literal is text, and the bytes of a binary value cannot be placed in it as they
        // stand.
        if (!b.isNull && b.binary)
            throw Erro(QStringLiteral("Valor binário não cabe na consulta dos pagamentos lançados."));
        poeNoArrayDeValores(a, b);
    }
    a += '}';
    return QString::fromUtf8(a);
}

// The ledger's row of the payment, with the receipt the statements before it inserted.
QString insereLancado(bool fatura)
{
    // The keys are read back with currval, so this must run in the same session after the
    // statements that drew them, with no other draw from those sequences in between. An invoice
    // receipt fills only its own key, and a title receipt fills the movement's and the receipt's.
    // SEQUENCIAL_RETORNO comes from the block's parameters, while the P_ values come from the
    // payment.
    return QStringLiteral(
               "INSERT INTO kevra_fin.pagamento_lancado"
               " (codigo_banco, sequencial_conta_corrente, numero_pagamento, codigo_ocorrencia, data_ocorrencia, valor,"
               "  nosso_numero, sequencial_titulo_receber, sequencial_retorno, id_arquivo_retorno, linha,"
               "  sequencial_movimento_bancario, id_recebimento_titulo, sequencial_recebimento_fatura)"
               " SELECT i.codigo_banco, i.sequencial_conta_corrente, i.numero_pagamento, i.codigo_ocorrencia, i.data_ocorrencia,"
               "        i.valor, CAST(:P_NOSSO_NUMERO AS varchar), CAST(:P_TITULO AS numeric), CAST(:SEQUENCIAL_RETORNO AS numeric),"
               "        CAST(:P_ID AS numeric), CAST(:P_LINHA AS numeric), %1"
               "   FROM (%2) i")
        .arg(fatura ? QStringLiteral("NULL, NULL, currval('kevra_fin.sq_recebimento_fatura')")
                    : QStringLiteral("currval('kevra_fin.sq_movimento_bancario'), currval('kevra_fin.sq_receb_titulo'), NULL"),
             identidadeDoPagamento());
}

// The ledger's key: the payment's identity.
const char* const kChaveDoLivro[] = {"codigo_banco", "sequencial_conta_corrente", "numero_pagamento", "codigo_ocorrencia",
                                     "data_ocorrencia", "valor"};

// The ledger's row of each identity of i, looked up by the ledger's key, one identity at a
// time. As a plain join the planner may hash the whole ledger instead (for a list of a
// round trip's payments a scan can look cheaper than their lookups, and a run's own
// postings are not in the statistics): a run would read the ledger once per round trip.
// A subquery with LIMIT is never merged into the join, so each identity is one lookup by
// the key, which it fills whole.
QString noLivro(const QString& colunas, const QString& identidades)
{
    // Builds the comparison from the ledger's key columns, such as p.valor = i.valor, joined with
    // AND. An identity with no ledger row gives no row in the answer, because the lateral join
    // drops it: absence means not posted.
    QStringList chave;
    for (const char* c : kChaveDoLivro)
        chave << QStringLiteral("p.%1 = i.%1").arg(QLatin1String(c));
    return QStringLiteral("(SELECT %1 FROM (%2) i"
                          "  CROSS JOIN LATERAL (SELECT p.sequencial_retorno, p.linha FROM kevra_fin.pagamento_lancado p"
                          "                       WHERE %3 LIMIT 1) p)")
        .arg(colunas, identidades, chave.join(QStringLiteral(" AND ")));
}

// The return and line that posted the payment of the same identity. In parentheses, so
// that the session never keeps it prepared: it is planned with its values every time.
QString quemLancou() { return noLivro(QStringLiteral("p.sequencial_retorno, p.linha"), identidadeDoPagamento()); }

// The same for several payments, each answered with its place in the list.
QString quemLancouCada() { return noLivro(QStringLiteral("i.ordem, p.sequencial_retorno, p.linha"), identidadesDosPagamentos()); }

} // namespace

// A null number gives an empty text, which sends the identity to the control field. The bank
// passes through double because it may arrive as a numeric value, and a null bank is taken as 0.
QString TBlocoLiquidacao::NumeroDoPagamento(const QVariant& banco, const QVariant& nossoNumero)
{
    if (nossoNumero.isNull())
        return QString();
    return kt::layouts::NumeroCanonico(static_cast<int>(banco.toDouble()), nossoNumero.toString());
}

// Writes a number without decimals or exponent, so that a key such as 12345678 does not come out
// as 1.23457e+07. Text that is not a number is returned as it is, and null gives an empty text.
QString TBlocoLiquidacao::TextoDoNumero(const QVariant& v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'f', 0) : v.toString();
}

// The base class is built before the members, so the message still reads both texts before they
// are moved into retorno_ and linha_. A line with no number is shown as "sem número".
TBlocoLiquidacao::PagamentoJaLancado::PagamentoJaLancado(QString retorno, QString linha)
    : Erro(QStringLiteral(" Pagamento já lançado pelo retorno %1 (linha %2): a linha não foi lançada de novo. Se for um segundo "
                          "pagamento do título, do mesmo valor e no mesmo dia, confira-o com o banco e lance-o à mão.")
               .arg(retorno, linha.isEmpty() ? QStringLiteral("sem número") : linha)),
      retorno_(std::move(retorno)),
      linha_(std::move(linha))
{
}

TBlocoLiquidacao::TBlocoLiquidacao(kt::Connection* conexao) : conexao_(conexao)
{
    // The index is taken before the parameter is added, so it is the position the parameter is
    // about to fill. The map holds positions and not addresses, so growth of the list during this
    // loop does no harm.
    for (const QString& n : NomesParametros()) {
        indice_.insert(n, params_.size());
        params_.emplace_back(n);
    }
}

const QStringList& TBlocoLiquidacao::NomesParametros()
{
    // The names must be in upper case: ParamByName falls back to upper case, and valor looks for
    // the exact text. A name that a statement uses but that is in neither this list nor the
    // statement's extras is sent as null without an error.
    static const QStringList nomes = {
        "ATUALIZA_NOSSO_NUMERO", "NOSSO_NUMERO", "SEQUENCIAL_TITULO_RECEBER", "BAIXADO",
        "NOSSO_NUMERO_BCOCORRESPONDENTE", "CARTEIRA_RETORNO_BANCO", "IDENTIFICADOR_TITULO_BANCO",
        "RETORNA_TIT_CARTEIRA_COBRANCA", "SITUACAO", "SEQUENCIAL_RETORNO", "INSERE_INSTRUCAO", "INSTRUCAO_RETORNADA",
        "COMPLEMENTO", "OBS_INSTRUCAO", "DATA_OPERACAO", "DATA_CREDITO", "INSERE_RECEBIMENTO_FATURA",
        "CODIGO_TIPO_BAIXA", "LIQUIDACAO_PARCIAL", "VALOR_DESCONTO", "VALOR_PAGO", "INSERE_INSTRUCAO_ABATIMENTO",
        "VALOR_BRUTO", "VALOR_ACRESCIMO", "CONTA_ACRESCIMO1", "CONTA_DESCONTO1", "INSERE_RECEBIMENTO",
        "CODIGO_HISTORICO", "SEQUENCIAL_CONTA_CORRENTE", "NUMERO_TITULO", "CODIGO_ESPECIE_MOVIMENTO",
        "CODIGO_EMPRESA", "INSTRUCAO_ABATIMENTO_COBRANCA"};
    return nomes;
}

// The name is tried as written first, so only callers that use another case pay for the
// conversion. An unknown name is an error here, unlike in valor, so that a misspelt assignment
// does not get lost.
kt::Param& TBlocoLiquidacao::ParamByName(const QString& nome)
{
    // The names are kept in upper case, as nearly every caller writes them.
    auto i = indice_.constFind(nome);
    if (i == indice_.constEnd())
        i = indice_.constFind(nome.toUpper());
    if (i == indice_.constEnd())
        throw Erro(QStringLiteral("Parâmetro %1 não existe!").arg(nome));
    return params_[*i];
}

// The payment is dropped along with the values; otherwise a following line without one would be
// entered in the ledger under the previous payment. The parameter names, the login's id and the
// parsed statements stay, since they do not depend on the line.
void TBlocoLiquidacao::LimpaParametros()
{
    for (kt::Param& p : params_)
        p.Clear();
    temPagamento_ = false;
    pagamento_ = {};
}

// The flag is what makes monta add the ledger's statement after a receipt. Without it the receipt
// is posted with no ledger row, and a repeat of it would not be noticed. Call it after
// LimpaParametros, which clears it.
void TBlocoLiquidacao::DefinePagamento(const Pagamento& pagamento)
{
    pagamento_ = pagamento;
    temPagamento_ = true;
}

std::vector<std::pair<QString, QVariant>> TBlocoLiquidacao::extrasDoPagamento(const Pagamento& p)
{
    std::vector<std::pair<QString, QVariant>> extras;
    for (const ValorDaIdentidade& v : kValoresDaIdentidade)
        extras.emplace_back(QLatin1String(v.parametro), v.valor(p));
    // These two tell which line the payment came from and are kept out of the identity table, so
    // that the same payment arriving again on another line still meets the ledger's key.
    extras.emplace_back(QStringLiteral("P_ID"), p.idLinha);
    extras.emplace_back(QStringLiteral("P_LINHA"), p.linha);
    return extras;
}

// Prepares the lookup and leaves opening it to the caller. The list of values also holds P_ID and
// P_LINHA, which this statement does not name, hence the test before each one is set.
void TBlocoLiquidacao::ConsultaPagamento(kt::Query& q, const Pagamento& pagamento)
{
    q.SetSQL(quemLancou());
    for (const auto& [nome, v] : extrasDoPagamento(pagamento))
        if (q.FindParam(nome))
            q.ParamByName(nome).SetValue(v);
}

kt::Connection::Comando TBlocoLiquidacao::ConsultaPagamentos(kt::Connection* conexao, const std::vector<Pagamento>& pagamentos)
{
    kt::Query q(conexao);
    q.SetSQL(quemLancouCada());
    // Turns the list of payments on its side: one array per value, with one element per payment.
    // Three payments give twelve arrays of three elements. A null value still takes its place in
    // the array, so element n belongs to the same payment in each of them.
    for (const ValorDaIdentidade& v : kValoresDaIdentidade) {
        std::vector<QVariant> valores;
        valores.reserve(pagamentos.size());
        for (const Pagamento& p : pagamentos)
            valores.push_back(v.valor(p));
        q.ParamByName(QLatin1String(v.parametro)).SetValue(literalDeArray(valores));
    }
    return q.Comando();
}

// The map is keyed by the payment's index in the list given to ConsultaPagamentos. A payment
// missing from it has not been posted.
std::map<int, TBlocoLiquidacao::Lancamento> TBlocoLiquidacao::LancadosNaConsulta(const kt::Result& r)
{
    const auto texto = [&r](int linha, int coluna) {
        return r.isNull(linha, coluna) ? QString() : TextoDoNumero(QByteArray(r.text(linha, coluna)).toDouble());
    };
    std::map<int, Lancamento> lancados;
    // The place counts from 1 and the index from 0: an answer with place 3 speaks of
    // pagamentos[2].
    for (int i = 0; i < r.rows(); ++i)
        lancados[QByteArray(r.text(i, 0)).toInt() - 1] = {texto(i, 1), texto(i, 2)};
    return lancados;
}

// Never returns. An error other than a unique violation is thrown on unchanged; a violation
// becomes PagamentoJaLancado, naming the return and line that hold the payment.
void TBlocoLiquidacao::recusaPagamento(const Pagamento& pagamento, const std::exception_ptr& erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const kt::DatabaseError& e) {
        // 23505 is PostgreSQL's code for a unique violation. An exception that is not a
        // DatabaseError does not enter this handler and goes straight to the caller.
        if (e.sqlState() != QLatin1String("23505"))
            throw;
    }
    // The statement's savepoint is gone with it: the transaction goes on, and the posting
    // the key met is committed (or is this run's own).
    kt::Query q(conexao_);
    ConsultaPagamento(q, pagamento);
    q.Open();
    // The refusal stands even when the lookup finds no ledger row; the return is then shown as "?"
    // and the line as without number.
    if (q.IsEmpty())
        throw PagamentoJaLancado(QStringLiteral("?"), QString());
    throw PagamentoJaLancado(TextoDoNumero(q.Fields(0).Value()), TextoDoNumero(q.Fields(1).Value()));
}

// An unknown name reads as null and raises nothing, because the statement builders ask here for
// each placeholder that the extras do not supply.
QVariant TBlocoLiquidacao::valor(const QString& nome) const
{
    const auto i = indice_.constFind(nome);
    return i == indice_.constEnd() ? nulo() : params_[*i].Value();
}

// A null parameter equals nothing, not even 0. Flags compared with 1 are thus off when not filled,
// while BAIXADO, tested as "not equal to 0", is on when not filled.
bool TBlocoLiquidacao::igual(const QString& nome, double v) const
{
    const QVariant x = valor(nome);
    return !x.isNull() && x.toDouble() == v;
}

double TBlocoLiquidacao::numero(const QString& nome) const
{
    return valor(nome).toDouble();
}

// Fills each placeholder from the extras first and from the block's parameters otherwise, so an
// extra of the same name wins. The names are compared exactly, including case.
qint64 TBlocoLiquidacao::executa(const QString& sql, const Extras& extras)
{
    kt::Query q(conexao_);
    q.SetSQL(sql);
    for (int i = 0; i < q.ParamCount(); ++i) {
        kt::Param& p = q.Params(i);
        bool achou = false;
        for (const auto& [nome, v] : extras) {
            if (nome == p.Name()) {
                p.SetValue(v);
                achou = true;
            }
        }
        if (!achou)
            p.SetValue(valor(p.Name()));
    }
    return q.ExecSQL();
}

// Gives the first column of the first row. An answer without rows and a null value cannot be told
// apart: both come back as null. Only the extras are bound here, not the block's parameters.
QVariant TBlocoLiquidacao::consulta(const QString& sql, const Extras& extras)
{
    kt::Query q(conexao_);
    q.SetSQL(sql);
    for (const auto& [nome, v] : extras)
        q.ParamByName(nome).SetValue(v);
    q.Open();
    return q.IsEmpty() ? nulo() : q.Fields(0).Value();
}

// Leaves out the roles of the statements, which serve only ExecSQL when it has to end a suspension
// after a failure.
TBlocoLiquidacao::Montado TBlocoLiquidacao::Monta() { return monta(nullptr); }

// Builds the line's statements without writing anything; at most it reads the login's id and the
// server's day. The order of the list is part of the result: recebimento and lancado are positions
// in it, and statements that use currval must follow the ones that draw the key.
TBlocoLiquidacao::Montado TBlocoLiquidacao::monta(std::vector<Papel>* papeisDe)
{
    Montado m;
    std::vector<Papel> semPapeis;
    std::vector<Papel>& papeis = papeisDe ? *papeisDe : semPapeis;
    std::vector<kt::Connection::Comando>& comandos = m.comandos;
    const QString titulo = QStringLiteral("CAST(:SEQUENCIAL_TITULO_RECEBER AS numeric)");

    // The statements of the row go to the server together (Connection::execBatch): none
    // of them needs the answer of another one before it is sent. The keys a statement
    // takes from a sequence are drawn inside it, in the order they always were (a row's
    // instruction, its movement, its receipt, its rebate instruction), and the statements
    // that refer to them read them back with currval.
    int suspensoes = 0;
    // Statement and role are added together, so the position of a failed statement also finds its
    // role. A statement added without a role counts as standing outside any suspension.
    const auto poe = [&](const QString& sql, const Extras& extras = {}, Papel papel = {}) {
        comandos.push_back(comando(sql, extras));
        papeis.push_back(papel);
    };
    // Wraps the statements of f between switching the due-date check off and on again. The
    // statement that switches it off is marked apart from those inside, because if it fails there
    // is nothing to restore.
    const auto suspenso = [&](const std::function<void(int)>& f) {
        const int n = suspensoes++;
        poe(QStringLiteral("SELECT pkg_titulo_receber.set_valida_vencimento(0)"), {}, {n, true});
        f(n);
        poe(QStringLiteral("SELECT pkg_titulo_receber.set_valida_vencimento(1)"));
    };

    // Does not depend on BAIXADO: the statement itself leaves a title with data_baixa alone. It
    // also keeps a number that is already there, unless that number is just ".".
    if (igual(QStringLiteral("ATUALIZA_NOSSO_NUMERO"), 1)) {
        suspenso([&](int n) {
            poe(QStringLiteral("/*PRG #7885*/ UPDATE kevra_fin.titulo_receber"
                               "   SET numero_titulo_banco = CAST(:NOSSO_NUMERO AS varchar)"
                               " WHERE sequencial_titulo_receber = %1"
                               "   AND (numero_titulo_banco IS NULL OR numero_titulo_banco = '.')"
                               "   AND data_baixa IS NULL")
                    .arg(titulo),
                {}, {n, false});
        });
    }

    // A settled title refuses these changes (the host's triggers), so they wait for the
    // titles still open.
    const bool baixado = !igual(QStringLiteral("BAIXADO"), 0);
    // BAIXADO has to be filled with 0 for the title to count as open. When it is null the title is
    // taken as settled, and the portfolio changes, the receipt and the rebate are all left out.
    if (!baixado) {
        suspenso([&](int n) {
            poe(QStringLiteral("/*PRG #7885*/ UPDATE kevra_fin.titulo_receber"
                               "   SET nosso_numero_bcocorrespondente = CAST(:NOSSO_NUMERO_BCOCORRESPONDENTE AS varchar),"
                               "       carteira_retorno_banco = CAST(:CARTEIRA_RETORNO_BANCO AS numeric)"
                               " WHERE sequencial_titulo_receber = %1"
                               "   AND nosso_numero_bcocorrespondente IS NULL AND data_baixa IS NULL"
                               "   AND (nosso_numero_bcocorrespondente <> CAST(:NOSSO_NUMERO_BCOCORRESPONDENTE AS varchar)"
                               "        OR carteira_retorno_banco <> CAST(:CARTEIRA_RETORNO_BANCO AS numeric))")
                    .arg(titulo),
                {}, {n, false});
            // Sent only with an identifier: a condition on the value alone would have the
            // server plan the statement again at every row.
            if (!valor(QStringLiteral("IDENTIFICADOR_TITULO_BANCO")).isNull())
                poe(QStringLiteral("/*PRG #7885*/ UPDATE kevra_fin.titulo_receber"
                                   "   SET identificador_titulo_banco = CAST(:IDENTIFICADOR_TITULO_BANCO AS numeric)::text"
                                   " WHERE sequencial_titulo_receber = %1"
                                   "   AND identificador_titulo_banco IS NULL")
                        .arg(titulo),
                    {}, {n, false});
            // Has no condition on the former value, so each line of an open title writes flag,
            // user and time again. clock_timestamp gives the moment of the statement, where now()
            // would repeat the start of the transaction.
            poe(QStringLiteral("UPDATE kevra_fin.titulo_receber"
                               "   SET retornado_carteira_cobranca = CAST(:RETORNA_TIT_CARTEIRA_COBRANCA AS numeric),"
                               "       usuario_retorno_carteira = trim(session_user),"
                               "       data_retorno_carteira = clock_timestamp()::timestamp(0)"
                               " WHERE sequencial_titulo_receber = %1")
                    .arg(titulo),
                {}, {n, false});
        });
    }

    // Sent for settled titles too, so that their lines in the return also get their situation. It
    // marks each line that the title has in this return, not just the one being posted.
    poe(QStringLiteral("/*PRG #7885*/ UPDATE kevra_fin.arquivo_retorno"
                       "   SET situacao = CAST(:SITUACAO AS varchar)"
                       " WHERE sequencial_titulo_receber = %1"
                       "   AND sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)")
            .arg(titulo));

    // The instructions record the login's numeric id, as the host's other screens do.
    const QString insereInstrucao = QStringLiteral(
        "/*PRG #7885*/ INSERT INTO kevra_fin.instrucao_titulo"
        " (data, usuario, sequencial_instrucao_receber, codigo_instrucao_cobranca, sequencial_titulo_receber,"
        "  sequencial_retorno, complemento, observacao)"
        " VALUES (date_trunc('day', clock_timestamp())::timestamp(0),"
        "  CAST(:USUARIO_OID AS text),"
        "  nextval('kevra_fin.sq_instrucao_titulo'), CAST(:CODIGO AS numeric), %1, CAST(:SEQUENCIAL_RETORNO AS numeric),"
        "  CAST(:COMPLEMENTO_INSTRUCAO AS varchar), CAST(:OBSERVACAO AS varchar))")
                                          .arg(titulo);

    // The login's id, the same for every row: read once, not by every instruction.
    const bool abatimento = !baixado && igual(QStringLiteral("INSERE_INSTRUCAO_ABATIMENTO"), 1);
    // Read at the first line that inserts an instruction, and kept by the block from then on. A
    // flag of its own records the reading, so that an empty answer is not asked for again.
    if ((igual(QStringLiteral("INSERE_INSTRUCAO"), 1) || abatimento) && !usuarioLido_) {
        usuarioOid_ = consulta(QStringLiteral("SELECT oid::text FROM pg_roles WHERE rolname = session_user"));
        usuarioLido_ = true;
    }
    const std::pair<QString, QVariant> usuario{QStringLiteral("USUARIO_OID"), usuarioOid_};

    if (igual(QStringLiteral("INSERE_INSTRUCAO"), 1)) {
        // Cut to 100 characters, and to "-" when there is nothing: a null parameter gives an empty
        // text here too, so the instruction is never stored without a complement.
        const QString complemento = valor(QStringLiteral("COMPLEMENTO")).toString().left(100);
        poe(insereInstrucao,
            {{QStringLiteral("CODIGO"), valor(QStringLiteral("INSTRUCAO_RETORNADA"))},
             {QStringLiteral("COMPLEMENTO_INSTRUCAO"), complemento.isEmpty() ? QStringLiteral("-") : complemento},
             {QStringLiteral("OBSERVACAO"), valor(QStringLiteral("OBS_INSTRUCAO")).toString().left(1024)}, usuario});
    }

    // Empty dates are turned into null before the choices below; otherwise an 1899 date would pass
    // for a real one and date the receipt.
    QVariant dataOperacao = semDataVazia(valor(QStringLiteral("DATA_OPERACAO")));
    QVariant dataCredito = semDataVazia(valor(QStringLiteral("DATA_CREDITO")));
    // Without either date the settlement is dated by the server's day (a settled title has
    // no settlement to date).
    if (!baixado && dataOperacao.isNull() && dataCredito.isNull())
        dataCredito = consulta(QStringLiteral("SELECT date_trunc('day', clock_timestamp())::timestamp(0)"));
    // Each date falls back on the other, with opposite preference. With operation on 05/03 and
    // credit on 06/03, the receipt is dated 05/03 and the bank movement 06/03; with the credit
    // date alone, both are dated 06/03.
    const QVariant dataRecebimento = dataOperacao.isNull() ? dataCredito : dataOperacao;
    const QVariant dataMovimento = dataCredito.isNull() ? dataOperacao : dataCredito;

    // Names for fields of the result, so setting them below records the positions in m itself. A
    // negative value means that the line has no such statement.
    int& recebimento = m.recebimento;
    int& lancado = m.lancado;
    bool comAbatimento = false;
    if (!baixado) {
        const bool parcialOuAbatimento =
            igual(QStringLiteral("LIQUIDACAO_PARCIAL"), 1) || igual(QStringLiteral("INSERE_INSTRUCAO_ABATIMENTO"), 1);
        const QVariant desconto = valor(QStringLiteral("VALOR_DESCONTO"));
        const double descontoNum = desconto.isNull() ? 0 : desconto.toDouble();
        // With gross 100, discount 10 and paid 90, an ordinary settlement is written as gross 100,
        // discount 10, net 90. A partial one, or one with a rebate instruction, is written as
        // gross 90, discount 0, net 90: the difference is kept out of the receipt.
        const QVariant bruto = descontoNum > 0 && parcialOuAbatimento ? valor(QStringLiteral("VALOR_PAGO"))
                                                                      : valor(QStringLiteral("VALOR_BRUTO"));
        const QVariant desconto1 = parcialOuAbatimento ? QVariant(0.0) : desconto;
        const QVariant acrescimo = valor(QStringLiteral("VALOR_ACRESCIMO"));
        // An increase of exactly 0 goes without an account, while a null increase keeps
        // CONTA_ACRESCIMO1.
        const QVariant contaAcrescimo =
            !acrescimo.isNull() && acrescimo.toDouble() == 0 ? nulo() : valor(QStringLiteral("CONTA_ACRESCIMO1"));
        const Extras comuns = {{QStringLiteral("BRUTO"), bruto},
                               {QStringLiteral("DESCONTO1"), desconto1},
                               {QStringLiteral("CONTA_ACRESCIMO"), contaAcrescimo},
                               {QStringLiteral("DATA_RECEBIMENTO"), dataRecebimento}};

        // The invoice receipt comes first: when both flags are on, only this one is written. It
        // leaves recebimento unset, so such a line is not posted in a group, gets no rebate
        // relation and reports 0 as its last receipt.
        if (igual(QStringLiteral("INSERE_RECEBIMENTO_FATURA"), 1)) {
            Extras e = comuns;
            // No discount account when the discount is null, zero or negative, or when the line is
            // partial or has a rebate, since the discount written is then not an ordinary one.
            e.emplace_back(QStringLiteral("CONTA_DESCONTO"),
                           parcialOuAbatimento || descontoNum <= 0 ? nulo() : valor(QStringLiteral("CONTA_DESCONTO1")));
            poe(QStringLiteral(
                    "INSERT INTO kevra_fin.recebimento_fatura"
                    " (sequencial_recebimento_fatura, sequencial_titulo_receber, codigo_tipo_baixa, data, valor_bruto,"
                    "  valor_liquido, acrescimo1, acrescimo2, desconto1, desconto2, conta_acrescimo1,"
                    "  conta_acrescimo2, data_base, conta_desconto1, conta_desconto2)"
                    " VALUES (nextval('kevra_fin.sq_recebimento_fatura'), %1, CAST(:CODIGO_TIPO_BAIXA AS numeric),"
                    "  CAST(:DATA_RECEBIMENTO AS timestamp), CAST(:BRUTO AS numeric), CAST(:VALOR_PAGO AS numeric),"
                    "  CAST(:VALOR_ACRESCIMO AS numeric), 0, CAST(:DESCONTO1 AS numeric), 0,"
                    "  CAST(:CONTA_ACRESCIMO AS numeric), NULL, CAST(:DATA_RECEBIMENTO AS timestamp),"
                    "  CAST(:CONTA_DESCONTO AS numeric), NULL)")
                    .arg(titulo),
                e);
            m.lancou = true;
            if (temPagamento_) {
                // The position is read before the statement is added, so it is the place the
                // statement will take. A failure at exactly this place is what gets read as a
                // payment already posted.
                lancado = static_cast<int>(comandos.size());
                poe(insereLancado(true), extrasDoPagamento(pagamento_));
            }
        } else if (igual(QStringLiteral("INSERE_RECEBIMENTO"), 1)) {
            // The movement goes before the receipt because the receipt reads the movement's key
            // back with currval. In the other order it would take the movement of an earlier line,
            // or fail if the session had drawn none.
            poe(QStringLiteral(
                    "/*PRG #7885*/ INSERT INTO kevra_fin.movimento_bancario"
                    " (sequencial_movimento_bancario, origem, codigo_historico, valor, sequencial_conta_corrente, data,"
                    "  documento, codigo_especie_movimento, codigo_empresa)"
                    " VALUES (nextval('kevra_fin.sq_movimento_bancario'), 'R', CAST(:CODIGO_HISTORICO AS numeric),"
                    "  CAST(:VALOR_PAGO AS numeric), CAST(:SEQUENCIAL_CONTA_CORRENTE AS numeric),"
                    "  CAST(:DATA_MOVIMENTO AS timestamp), CAST(:NUMERO_TITULO AS varchar),"
                    "  CAST(:CODIGO_ESPECIE_MOVIMENTO AS varchar), CAST(:CODIGO_EMPRESA AS numeric))"),
                {{QStringLiteral("DATA_MOVIMENTO"), dataMovimento}});
            // Differs from the invoice receipt for a null discount: here that keeps
            // CONTA_DESCONTO1, and only a discount given as 0, a partial settlement or a rebate
            // clears it.
            const QVariant contaDesconto = parcialOuAbatimento || (!desconto.isNull() && descontoNum == 0)
                                               ? nulo()
                                               : valor(QStringLiteral("CONTA_DESCONTO1"));
            Extras e = comuns;
            e.emplace_back(QStringLiteral("CONTA_DESCONTO"), contaDesconto);
            // Marks the statement whose RETURNING gives the new receipt's key, which Concluido
            // reads from the result at the same position.
            recebimento = static_cast<int>(comandos.size());
            poe(QStringLiteral(
                    "/*PRG #7885*/ INSERT INTO kevra_fin.recebimento_titulo"
                    " (sequencial_titulo_receber, sequencial_movimento_bancario, codigo_tipo_baixa, data, valor_bruto,"
                    "  valor_liquido, acrescimo1, conta_acrescimo1, desconto1, conta_desconto1, usuario,"
                    "  id_recebimento_titulo)"
                    " VALUES (%1, currval('kevra_fin.sq_movimento_bancario'), CAST(:CODIGO_TIPO_BAIXA AS numeric),"
                    "  CAST(:DATA_RECEBIMENTO AS timestamp), CAST(:BRUTO AS numeric), CAST(:VALOR_PAGO AS numeric),"
                    "  CAST(:VALOR_ACRESCIMO AS numeric), CAST(:CONTA_ACRESCIMO AS numeric),"
                    "  CAST(:DESCONTO1 AS numeric), CAST(:CONTA_DESCONTO AS numeric), trim(session_user),"
                    "  nextval('kevra_fin.sq_receb_titulo'))"
                    " RETURNING id_recebimento_titulo")
                    .arg(titulo),
                e);
            m.lancou = true;
            if (temPagamento_) {
                lancado = static_cast<int>(comandos.size());
                poe(insereLancado(false), extrasDoPagamento(pagamento_));
            }
        }

        // Needs a discount above zero, and does not need a receipt. The discount itself goes into
        // the complement as text, so 10.50 is stored as "10,5".
        if (igual(QStringLiteral("INSERE_INSTRUCAO_ABATIMENTO"), 1) && descontoNum > 0) {
            comAbatimento = true;
            poe(insereInstrucao, {{QStringLiteral("CODIGO"), valor(QStringLiteral("INSTRUCAO_ABATIMENTO_COBRANCA"))},
                                  {QStringLiteral("COMPLEMENTO_INSTRUCAO"), textoAbatimento(descontoNum).left(100)},
                                  {QStringLiteral("OBSERVACAO"), nulo()}, usuario});
            // The rebate belongs to the receipt of this row; a row that wrote no title
            // receipt has none to relate it to (and must never take another title's).
            if (recebimento >= 0) {
                // If the line also inserted its returned instruction, two keys were drawn from
                // sq_instrucao_titulo. currval gives the later one, which is the rebate's, because
                // that insert comes immediately before this statement.
                poe(QStringLiteral("/*PRG #7885*/ INSERT INTO kevra_fin.relac_abatimento_cobranca"
                                   " (id_relac_abatimento_cobranca, sequencial_instrucao_receber, id_recebimento_titulo)"
                                   " VALUES (nextval('kevra_fin.sq_relac_abatimento_cobranca'),"
                                   "  currval('kevra_fin.sq_instrucao_titulo'), currval('kevra_fin.sq_receb_titulo'))"));
            }
        }
    }

    m.temPagamento = temPagamento_;
    // A copy, so that the result can be sent, or its refusal explained, after the block has been
    // cleared and filled for another line.
    m.pagamento = pagamento_;
    // Only a title receipt with its ledger row and without a rebate may join a group. Other lines
    // are left to be posted one at a time.
    m.emConjunto = recebimento >= 0 && lancado >= 0 && !comAbatimento;
    return m;
}

void TBlocoLiquidacao::ExecSQL()
{
    // Cleared before anything is built, so that a failure does not leave the previous line's
    // receipt to be read as this one's.
    ultimoRecebimento_ = 0;
    lancou_ = false;
    std::vector<Papel> papeis;
    const Montado m = monta(&papeis);
    kt::Connection::Lote lote = conexao_->execBatch(m.comandos);
    if (lote.ok()) {
        Concluido(m, lote.resultados);
        return;
    }
    // recusaPagamento throws in each of its paths, so what follows deals only with failures of
    // other statements.
    if (lote.falhou == m.lancado)
        recusaPagamento(m.pagamento, lote.erro);
    // A statement that failed while the due-date check was suspended restores it.
    const Papel& falhou = papeis[static_cast<size_t>(lote.falhou)];
    // A failure of the switching statement itself left the check on, so only the statements inside
    // the suspension call for a restore.
    if (falhou.suspensao >= 0 && !falhou.suspende) {
        // A failure of the restore is dropped, so that it does not take the place of the error
        // that stopped the batch.
        try {
            executa(QStringLiteral("SELECT pkg_titulo_receber.set_valida_vencimento(1)"));
        } catch (...) {
        }
    }
    lote.confirma();
}

// Takes over the outcome of a line whose statements have run. The receipt's key is read only when
// its statement returned exactly one row with a value; otherwise the last receipt stays 0.
void TBlocoLiquidacao::Concluido(const Montado& m, const std::vector<kt::Result>& resultados)
{
    ultimoRecebimento_ = 0;
    lancou_ = m.lancou;
    if (m.recebimento >= 0 && static_cast<int>(resultados.size()) > m.recebimento) {
        const kt::Result& r = resultados[static_cast<size_t>(m.recebimento)];
        if (r.rows() == 1 && !r.isNull(0, 0))
            ultimoRecebimento_ = QByteArray(r.text(0, 0)).toDouble();
    }
}

// Never returns normally. comando is the position of the failed statement in the line's list; a
// negative one matches no statement, and the error is thrown on as it came.
void TBlocoLiquidacao::Falhou(const Montado& m, int comando, const std::exception_ptr& erro)
{
    ultimoRecebimento_ = 0;
    lancou_ = false;
    // The group's savepoint undid the row, the suspended due-date check with it.
    if (comando >= 0 && comando == m.lancado)
        recusaPagamento(m.pagamento, erro);
    std::rethrow_exception(erro);
}

namespace {

// One setting for the whole process, not for each block. When it is off, EmConjunto refuses and
// the caller is left with the lines one by one.
bool escritasEmConjunto = true;
// Only ever added to by ContaEscritasEmConjunto, so what one run wrote is the difference between
// two readings.
qint64 linhasEmConjunto = 0;

// The type of the array that carries a parameter's values to the rows' statement: the type
// each row binds it as, so that every value reaches its cast as it does alone (empty for a
// type not carried so).
QByteArray tipoDoArrayDeValores(unsigned int oid)
{
    // The cases are PostgreSQL's own type numbers. 0 stands both for a value bound without a type
    // and for a column in which each line is null, and both travel as text until the statement's
    // cast. A type not listed gives an empty name, which makes EmConjunto refuse the group.
    switch (oid) {
    case 0: return QByteArrayLiteral("text");
    case 16: return QByteArrayLiteral("bool");
    case 20: return QByteArrayLiteral("int8");
    case 1114: return QByteArrayLiteral("timestamp");
    case 1700: return QByteArrayLiteral("numeric");
    default: return {};
    }
}

// The ')' that closes the '(' at `abre`, past quoted literals; -1 when none does.
qsizetype fechaDoParentese(const QByteArray& s, qsizetype abre)
{
    // `abre` must be the position of a '(', so the level rises to 1 at once. In (f(1), 'a)') the
    // inner pair goes to 2 and back, the quoted ')' is skipped and the last one closes. A doubled
    // quote inside a literal ends it and starts it again at once, so it needs no case of its own.
    int nivel = 0;
    for (qsizetype i = abre; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'') {
            i = s.indexOf('\'', i + 1);
            if (i < 0)
                return -1;
        } else if (c == '(') {
            ++nivel;
        } else if (c == ')' && --nivel == 0) {
            return i;
        }
    }
    return -1;
}

// One row's statement as the statement of all the rows: its $n becomes the n-th column of
// the rows' values, a key it draws (nextval) a new column of keys drawn for the rows, a key
// it reads back (currval) the last column drawn from that sequence. The rows' values come
// in order of the ordinal of their arrays. Empty for a statement of a form not known here.
QByteArray emConjuntoDe(const QByteArray& sql, const std::vector<QByteArray>& tipos, std::vector<QByteArray>& sequencias,
                        QHash<QByteArray, int>& ultimaDa, TBlocoLiquidacao::Conjunto::Forma& f)
{
    static const QRegularExpression chave(QStringLiteral("(nextval|currval)\\('([A-Za-z0-9_.]+)'\\)"));
    static const QRegularExpression valor(QStringLiteral("\\$([0-9]+)"));
    static const QRegularExpression convertido(QStringLiteral("CAST\\(\\$[0-9]+ AS "));
    const QString texto = QString::fromUtf8(sql);
    QString corpo;
    qsizetype de = 0;
    // The sequences and their last columns are carried from statement to statement of the group.
    // For lines without an instruction, the movement draws column 0, the receipt reads column 0
    // and draws column 1, and the ledger's row reads both.
    for (auto it = chave.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray sequencia = m.captured(2).toUtf8();
        int coluna;
        if (m.captured(1) == u"nextval") {
            coluna = static_cast<int>(sequencias.size());
            sequencias.push_back(sequencia);
            ultimaDa.insert(sequencia, coluna);
        } else if (ultimaDa.contains(sequencia)) {
            coluna = ultimaDa.value(sequencia);
        } else {
            return {};   // a key drawn before these rows
        }
        // A column is listed once per statement however often the statement reads it, since each
        // listed column becomes one array parameter.
        if (std::find(f.chaves.begin(), f.chaves.end(), coluna) == f.chaves.end())
            f.chaves.push_back(coluna);
        corpo += texto.mid(de, m.capturedStart() - de) + QStringLiteral("kt_u.kt_k%1").arg(coluna);
        de = m.capturedEnd();
    }
    corpo += texto.mid(de);
    // Every value reaches the statement through a cast of its own, as the rows' arrays do.
    int valores = 0;
    for (auto it = valor.globalMatch(corpo); it.hasNext(); it.next())
        ++valores;
    int comCast = 0;
    for (auto it = convertido.globalMatch(corpo); it.hasNext(); it.next())
        ++comCast;
    // A bare $n could take its type from its surroundings in a single line's statement, but from
    // the array it would arrive with the array's type. The counts differ as soon as one
    // placeholder stands without its cast, and the statement is refused.
    if (valores != comCast)
        return {};
    // Done after the counting, which looks for the $ signs. CAST($3 AS numeric) becomes
    // CAST(kt_u.kt_p3 AS numeric).
    corpo.replace(valor, QStringLiteral("kt_u.kt_p\\1"));

    f.valores = static_cast<int>(tipos.size());
    if (tipos.empty() && f.chaves.empty()) {
        // The due-date switch: the same for every row, so once for them all.
        if (!corpo.contains(QStringLiteral("pkg_titulo_receber.set_valida_vencimento(")) || !corpo.startsWith(u"SELECT "))
            return {};
        // The check is thus switched off once, the updates of the whole group run, and it is
        // switched on once. Other statements without values or keys are refused, since running
        // them once might not equal running them per line.
        f.umaVez = true;
        return corpo.toUtf8();
    }
    QString colunas, arrays;
    int n = 0;
    // Two values and key column 1 give unnest of $1, $2 and $3 under the names kt_p1, kt_p2 and
    // kt_k1, followed by kt_o. The numbering runs on from the values to the keys, and Comandos
    // must supply them in that order.
    for (const QByteArray& tipo : tipos) {
        ++n;
        arrays += QStringLiteral("%1CAST($%2 AS %3[])").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n).arg(QString::fromLatin1(tipo));
        colunas += QStringLiteral("%1kt_p%2").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n);
    }
    for (const int coluna : f.chaves) {
        ++n;
        arrays += QStringLiteral("%1CAST($%2 AS numeric[])").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n);
        colunas += QStringLiteral("%1kt_k%2").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(coluna);
    }
    const QString linhas = QStringLiteral(" FROM unnest(%1) WITH ORDINALITY AS kt_u(%2, kt_o)").arg(arrays, colunas);
    const QByteArray c = corpo.toUtf8();
    QByteArray inicio = c;
    // The leading comment is passed over only to recognise the kind of statement; the text
    // returned still carries it.
    if (inicio.startsWith("/*"))
        inicio = inicio.mid(inicio.indexOf("*/") + 2).trimmed();
    if (inicio.startsWith("UPDATE ")) {
        const qsizetype onde = c.indexOf(" WHERE ");
        if (onde < 0)
            return {};
        // The lines' values go in as the FROM of the UPDATE, between SET and WHERE, so both parts
        // can read the columns of kt_u.
        return c.left(onde) + linhas.toUtf8() + c.mid(onde);
    }
    if (!inicio.startsWith("INSERT INTO "))
        return {};
    const qsizetype valoresEm = c.indexOf(" VALUES (");
    if (valoresEm >= 0) {
        // The text searched for has nine characters with the parenthesis last, so the parenthesis
        // is 8 further on and the list of values begins at 9.
        const qsizetype fim = fechaDoParentese(c, valoresEm + 8);
        if (fim < 0)
            return {};
        // VALUES (a, b) becomes SELECT a, b over the lines, in the order they were given. What
        // follows the closing parenthesis, such as the receipt's RETURNING, is kept at the end.
        return c.left(valoresEm) + " SELECT " + c.mid(valoresEm + 9, fim - valoresEm - 9) + linhas.toUtf8() +
               " ORDER BY kt_u.kt_o" + c.mid(fim + 1);
    }
    // INSERT ... SELECT ... FROM (the row's values) alias: the values taken row by row.
    const qsizetype de2 = c.indexOf(" FROM (");
    if (de2 < 0)
        return {};
    const qsizetype fim = fechaDoParentese(c, de2 + 6);
    static const QRegularExpression apelido(QStringLiteral("^\\s*[a-z_]+\\s*$"));
    // Only a bare alias may follow the subquery, because the ORDER BY is appended right after it;
    // a further clause there could end up in the wrong place.
    if (fim < 0 || !apelido.match(QString::fromUtf8(c.mid(fim + 1))).hasMatch())
        return {};
    // LATERAL lets the subquery with the line's values read the columns of kt_u, so it is worked
    // out once for each line.
    return c.left(de2) + linhas.toUtf8() + " CROSS JOIN LATERAL" + c.mid(de2 + 5) + " ORDER BY kt_u.kt_o";
}

} // namespace

void TBlocoLiquidacao::DefineEscritasEmConjunto(bool sim) { escritasEmConjunto = sim; }
bool TBlocoLiquidacao::EscritasEmConjunto() { return escritasEmConjunto; }
qint64 TBlocoLiquidacao::LinhasEscritasEmConjunto() { return linhasEmConjunto; }
void TBlocoLiquidacao::ContaEscritasEmConjunto(qint64 linhas) { linhasEmConjunto += linhas; }

// Compares the texts, the number of values and the positions of the receipt and ledger statements,
// but not the types of the values, which EmConjunto checks as it binds them. A line with an extra
// statement, such as the one for the title's identifier, has another shape.
bool TBlocoLiquidacao::MesmaForma(const Montado& a, const Montado& b)
{
    if (a.comandos.size() != b.comandos.size() || a.recebimento != b.recebimento || a.lancado != b.lancado)
        return false;
    for (size_t i = 0; i < a.comandos.size(); ++i)
        if (a.comandos[i].sql != b.comandos[i].sql || a.comandos[i].valores.size() != b.comandos[i].valores.size())
            return false;
    return true;
}

// All or nothing: a single line that does not fit makes it return false. c may then be half filled
// and must not be used; the caller can still post the lines one by one.
bool TBlocoLiquidacao::EmConjunto(const std::vector<const Montado*>& linhas, Conjunto& c)
{
    c = {};
    if (linhas.size() < 2 || !escritasEmConjunto)
        return false;
    const Montado& primeira = *linhas.front();
    for (const Montado* m : linhas)
        if (!m->emConjunto || !MesmaForma(primeira, *m))
            return false;
    // Lives as long as the whole group, so that a currval finds the key drawn by an earlier
    // statement of the same lines.
    QHash<QByteArray, int> ultimaDa;
    try {
        for (size_t k = 0; k < primeira.comandos.size(); ++k) {
            const size_t quantos = primeira.comandos[k].valores.size();
            std::vector<QByteArray> tipos(quantos);
            std::vector<QByteArray> arrays(quantos, QByteArrayLiteral("{"));
            std::vector<unsigned int> oids(quantos, 0);
            std::vector<bool> visto(quantos, false);
            for (const Montado* m : linhas) {
                for (size_t i = 0; i < quantos; ++i) {
                    const kt::BoundValue b = kt::BindValue(m->comandos[k].valores[i]);
                    if (b.binary)
                        return false;
                    // A null says nothing about the type, so it neither sets nor contradicts it:
                    // with null in the first line and a numeric in the second, the array is
                    // numeric.
                    if (!b.isNull) {
                        if (visto[i] && oids[i] != b.oid)
                            return false;   // a value bound as another type by another row
                        oids[i] = b.oid;
                        visto[i] = true;
                    }
                    poeNoArrayDeValores(arrays[i], b);
                }
            }
            for (size_t i = 0; i < quantos; ++i) {
                tipos[i] = tipoDoArrayDeValores(oids[i]);
                if (tipos[i].isEmpty())
                    return false;
                arrays[i] += '}';
            }
            Conjunto::Forma f;
            const size_t antes = c.sequencias.size();
            f.sql = emConjuntoDe(primeira.comandos[k].sql, tipos, c.sequencias, ultimaDa, f);
            if (f.sql.isEmpty())
                return false;
            // The receipt must draw exactly one key, which then sits at the column numbered by the
            // count before it. If the movement drew column 0, antes is 1 and so is
            // chaveRecebimento.
            if (static_cast<int>(k) == primeira.recebimento) {
                if (c.sequencias.size() != antes + 1)
                    return false;
                c.chaveRecebimento = static_cast<int>(antes);
            }
            c.formas.push_back(std::move(f));
            c.arrays.push_back(std::move(arrays));
        }
    } catch (const std::exception&) {
        return false;   // a value no row can bind: each row fails on it alone
    }
    // Keeps pointers and not copies, so the lines must stay where they are for as long as the
    // group is in use.
    c.linhas = linhas;
    return true;
}

// One statement draws the keys of all the given groups and answers with one row per sequence, in
// the order asked. Two sequences for three lines send the counts {3,3} and bring back two arrays
// of three keys. The names need no quotes in the literal: emConjuntoDe accepts only letters,
// digits, underscores and points.
kt::Connection::Comando TBlocoLiquidacao::Sorteio(const std::vector<Conjunto*>& conjuntos)
{
    QByteArray nomes = "{", quantos = "{";
    for (const Conjunto* c : conjuntos) {
        for (const QByteArray& s : c->sequencias) {
            if (nomes.size() > 1) {
                nomes += ',';
                quantos += ',';
            }
            nomes += s;
            quantos += QByteArray::number(static_cast<qulonglong>(c->linhas.size()));
        }
    }
    nomes += '}';
    quantos += '}';
    return {QByteArrayLiteral("SELECT ARRAY(SELECT nextval(CAST(s.nome AS regclass)) FROM generate_series(1, s.n) ORDER BY 1)::text"
                              "  FROM unnest(CAST($1 AS text[]), CAST($2 AS int[])) WITH ORDINALITY AS s(nome, n, o) ORDER BY s.o"),
            {QVariant(QString::fromUtf8(nomes)), QVariant(QString::fromUtf8(quantos))}};
}

// Walks the answer in the order in which Sorteio asked, so it must get the same groups in the same
// order. It returns false for a missing, null or malformed row, or when the number of keys is not
// that of the lines; the keys are then incomplete and must not be used.
bool TBlocoLiquidacao::DistribuiChaves(const std::vector<Conjunto*>& conjuntos, const kt::Result& r)
{
    int linha = 0;
    for (Conjunto* c : conjuntos) {
        c->chaves.clear();
        for (size_t s = 0; s < c->sequencias.size(); ++s, ++linha) {
            if (linha >= r.rows() || r.isNull(linha, 0))
                return false;
            QByteArray t(r.text(linha, 0));
            if (!t.startsWith('{') || !t.endsWith('}'))
                return false;
            // For three lines, "{101,102,103}" gives 101 to the first and 103 to the last. Sorteio
            // sorts the keys, so they rise with the order of the lines.
            QList<QByteArray> chaves = t.mid(1, t.size() - 2).split(',');
            if (static_cast<size_t>(chaves.size()) != c->linhas.size())
                return false;
            c->chaves.push_back(std::move(chaves));
        }
    }
    // Rows left over mean that the answer does not belong to these groups, and it is refused as
    // well.
    return linha == r.rows();
}

// Needs the keys, so it comes after a DistribuiChaves that returned true. The arrays of values go
// first and those of the keys after them, matching the numbering of the parameters in
// emConjuntoDe; a statement that runs once for the group takes none.
std::vector<kt::Connection::Comando> TBlocoLiquidacao::Comandos(const Conjunto& c)
{
    std::vector<kt::Connection::Comando> comandos;
    comandos.reserve(c.formas.size());
    for (size_t k = 0; k < c.formas.size(); ++k) {
        const Conjunto::Forma& f = c.formas[k];
        kt::Connection::Comando comando{f.sql, {}};
        if (!f.umaVez) {
            for (const QByteArray& a : c.arrays[k])
                comando.valores.emplace_back(QString::fromUtf8(a));
            for (const int coluna : f.chaves)
                comando.valores.emplace_back(QString::fromUtf8("{" + c.chaves[static_cast<size_t>(coluna)].join(',') + "}"));
        }
        comandos.push_back(std::move(comando));
    }
    return comandos;
}

// Leaves the block as if the lines had been posted one after another, with the result of the last.
// The receipt's key is already known from the draw, so no result has to be read.
void TBlocoLiquidacao::Concluido(const Conjunto& c)
{
    lancou_ = c.linhas.back()->lancou;
    ultimoRecebimento_ = c.chaveRecebimento < 0 ? 0 : c.chaves[static_cast<size_t>(c.chaveRecebimento)].back().toDouble();
}

kt::Connection::Comando TBlocoLiquidacao::comando(const QString& sql, const Extras& extras)
{
    // Each distinct text is parsed once and its positional form kept, since the lines of a run
    // repeat the same statements. Values must therefore travel as parameters: written into the
    // text, they would add an entry for each line.
    auto achado = analisados_.constFind(sql);
    if (achado == analisados_.constEnd())
        achado = analisados_.insert(sql, kt::ParseNamedParams(sql));
    kt::Connection::Comando c;
    c.sql = achado->text;
    c.valores.reserve(static_cast<size_t>(achado->names.size()));
    for (const QString& nome : achado->names) {
        bool achou = false;
        QVariant v;
        for (const auto& [extra, valorExtra] : extras) {
            if (extra == nome) {
                v = valorExtra;
                achou = true;
            }
        }
        // An extra wins over a parameter of the same name, as in executa. A name found in neither
        // place goes out as null.
        c.valores.push_back(achou ? v : valor(nome));
    }
    return c;
}

TValidaInstrucao::TValidaInstrucao(kt::Connection* conexao) : conexao_(conexao) {}

// Knows two parameters and ignores the case of their names; another name is an error.
kt::Param& TValidaInstrucao::ParamByName(const QString& nome)
{
    if (nome.compare(codigo_.Name(), Qt::CaseInsensitive) == 0)
        return codigo_;
    if (nome.compare(complemento_.Name(), Qt::CaseInsensitive) == 0)
        return complemento_;
    throw Erro(QStringLiteral("Parâmetro %1 não existe!").arg(nome));
}

// Checks that the complement suits the type its instruction asks for. It stores nothing: returning
// means accepted, and a refusal is an exception.
void TValidaInstrucao::ExecSQL()
{
    const QString chave = codigo_.Value().toString();
    auto achado = tipos_.constFind(chave);
    // The type is read once per code and kept, so a later change in the table is not seen by this
    // object. An unknown code is kept with an empty type, which leads to no check below.
    if (achado == tipos_.constEnd()) {
        kt::Query tipo(conexao_);
        tipo.SetSQL(QStringLiteral("SELECT tipo_complemento FROM kevra_fin.instrucao_cobranca"
                                   " WHERE codigo_instrucao_cobranca = CAST(:codigo AS numeric)"));
        tipo.ParamByName(QStringLiteral("codigo")).SetValue(codigo_.Value());
        tipo.Open();
        achado = tipos_.insert(chave, tipo.IsEmpty() ? QString() : tipo.Fields(0).AsString().trimmed());
    }
    const QString t = *achado;
    QString complemento = complemento_.Value().toString();
    // The same "-" that monta writes for an empty complement, so the check sees the text that
    // would be stored.
    if (complemento.isEmpty())
        complemento = QStringLiteral("-");
    if (t == u"D") {
        kt::Query q(conexao_);
        q.SetSQL(QStringLiteral("SELECT to_date(CAST(:c AS varchar), 'DD/MM/YYYY')"));
        q.ParamByName(QStringLiteral("c")).SetValue(complemento);
        // The answer is not read: opening the query is the check, since the server raises an error
        // for text that it cannot take as a date, such as "abc".
        q.Open();
    } else if (t == u"N") {
        kt::Query q(conexao_);
        q.SetSQL(QStringLiteral("SELECT kevra_fin.numero_complemento(CAST(:c AS varchar))"));
        q.ParamByName(QStringLiteral("c")).SetValue(complemento);
        q.Open();
        // The server's function can also answer null instead of raising an error, and that is a
        // refusal too. Types other than D and N accept whatever text they are given.
        if (q.IsEmpty() || q.Fields(0).IsNull())
            throw Erro(QStringLiteral("O complemento \"%1\" não é um número válido.").arg(complemento));
    }
}
