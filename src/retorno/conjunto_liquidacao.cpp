/*
 * Rewrites the settlement statements of several rows, alike but for their values, as statements
 * that write all the rows at once from arrays. EmConjunto compares the rows, gathers each value
 * position into an array and has emConjuntoDe rewrite the SQL; false means that the rows cannot go
 * together. The calls then follow a fixed order: Sorteio gives the statement that draws the
 * sequence keys, DistribuiChaves shares out its result, and Comandos pairs the rewritten SQL with
 * the arrays. The sets carry the state between these steps, and UltimoRecebimento also depends on
 * the distributed keys.
 */
#include "retorno/conjunto_liquidacao.h"

#include "core/servico_instalavel.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace retorno {

using Montado = TBlocoLiquidacao::Montado;

namespace {

// The ')' that closes the '(' at `abre`, past quoted literals; -1 when none does.
qsizetype fechaDoParentese(const QByteArray& s, qsizetype abre)
{
    // Counts the open levels from `abre`, which must be at a '('. In (a, f(')')) the quoted
    // parenthesis is skipped and the result is 10, the last character. A doubled quote inside a
    // literal reads as two literals side by side, which ends at the same place.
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
                        QHash<QByteArray, int>& ultimaDa, ConjuntoDeLinhas::Forma& f)
{
    static const QRegularExpression chave(QStringLiteral("(nextval|currval)\\('([A-Za-z0-9_.]+)'\\)"));
    static const QRegularExpression valor(QStringLiteral("\\$([0-9]+)"));
    static const QRegularExpression convertido(QStringLiteral("CAST\\(\\$[0-9]+ AS "));
    const QString texto = QString::fromUtf8(sql);
    QString corpo;
    qsizetype de = 0;
    for (auto it = chave.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray sequencia = m.captured(2).toUtf8();
        int coluna;
        if (m.captured(1) == u"nextval") {
            // The column number is the position in `sequencias`, which is shared by all the
            // statements of the set. The first nextval('s') becomes kt_k0, and a currval('s') in a
            // later statement also becomes kt_k0; after a second nextval('s') it would become
            // kt_k1.
            coluna = static_cast<int>(sequencias.size());
            sequencias.push_back(sequencia);
            ultimaDa.insert(sequencia, coluna);
        } else if (ultimaDa.contains(sequencia)) {
            coluna = ultimaDa.value(sequencia);
        } else {
            return {};   // a key drawn before these rows
        }
        // A key used twice in one statement is still passed as a single array.
        if (std::find(f.chaves.begin(), f.chaves.end(), coluna) == f.chaves.end())
            f.chaves.push_back(coluna);
        // `de` marks the end of what was already copied, so the text between two matches goes over
        // unchanged.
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
    // A $n outside a CAST($n AS ...) makes the counts differ, and the statement is refused: its
    // type would otherwise depend on the array's element type.
    if (valores != comCast)
        return {};
    corpo.replace(valor, QStringLiteral("kt_u.kt_p\\1"));

    f.valores = static_cast<int>(tipos.size());
    // Without values or keys there is nothing to take from the rows, so only this one known call
    // is accepted; any other such statement is refused.
    if (tipos.empty() && f.chaves.empty()) {
        // The due-date switch: the same for every row, so once for them all.
        if (!corpo.contains(QStringLiteral("pkg_titulo_receber.set_valida_vencimento(")) || !corpo.startsWith(u"SELECT "))
            return {};
        f.umaVez = true;
        return corpo.toUtf8();
    }
    QString colunas, arrays;
    int n = 0;
    for (const QByteArray& tipo : tipos) {
        ++n;
        arrays += QStringLiteral("%1CAST($%2 AS %3[])").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n).arg(QString::fromLatin1(tipo));
        colunas += QStringLiteral("%1kt_p%2").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n);
    }
    // Key arrays are numbered after the values: two values and key column 3 use $1, $2 and $3,
    // named kt_p1, kt_p2 and kt_k3. Comandos must add its values in this same order.
    for (const int coluna : f.chaves) {
        ++n;
        arrays += QStringLiteral("%1CAST($%2 AS numeric[])").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(n);
        colunas += QStringLiteral("%1kt_k%2").arg(n > 1 ? QStringLiteral(", ") : QString()).arg(coluna);
    }
    const QString linhas = QStringLiteral(" FROM unnest(%1) WITH ORDINALITY AS kt_u(%2, kt_o)").arg(arrays, colunas);
    const QByteArray c = corpo.toUtf8();
    QByteArray inicio = c;
    // A leading comment is skipped only to recognise the kind of statement; the positions below
    // are searched in `c`, which keeps it.
    if (inicio.startsWith("/*"))
        inicio = inicio.mid(inicio.indexOf("*/") + 2).trimmed();
    if (inicio.startsWith("UPDATE ")) {
        const qsizetype onde = c.indexOf(" WHERE ");
        if (onde < 0)
            return {};
        // The rows become the FROM of the UPDATE, placed between SET and WHERE, so both parts can
        // refer to kt_u.
        return c.left(onde) + linhas.toUtf8() + c.mid(onde);
    }
    if (!inicio.startsWith("INSERT INTO "))
        return {};
    const qsizetype valoresEm = c.indexOf(" VALUES (");
    if (valoresEm >= 0) {
        // The 8 steps from the blank before VALUES to its '(' and the 9 used below go to the first
        // character inside. VALUES (a, b) becomes SELECT a, b FROM the rows, and any text after
        // the closing parenthesis follows the ORDER BY.
        const qsizetype fim = fechaDoParentese(c, valoresEm + 8);
        if (fim < 0)
            return {};
        return c.left(valoresEm) + " SELECT " + c.mid(valoresEm + 9, fim - valoresEm - 9) + linhas.toUtf8() +
               " ORDER BY kt_u.kt_o" + c.mid(fim + 1);
    }
    // INSERT ... SELECT ... FROM (the row's values) alias: the values taken row by row.
    const qsizetype de2 = c.indexOf(" FROM (");
    if (de2 < 0)
        return {};
    // The 6 reaches the '(' after FROM. LATERAL is what lets the subquery read the columns of
    // kt_u.
    const qsizetype fim = fechaDoParentese(c, de2 + 6);
    static const QRegularExpression apelido(QStringLiteral("^\\s*[a-z_]+\\s*$"));
    // Only an alias may follow the subquery, because ORDER BY is added at the very end; a WHERE or
    // another clause there has the statement refused.
    if (fim < 0 || !apelido.match(QString::fromUtf8(c.mid(fim + 1))).hasMatch())
        return {};
    return c.left(de2) + linhas.toUtf8() + " CROSS JOIN LATERAL" + c.mid(de2 + 5) + " ORDER BY kt_u.kt_o";
}

} // namespace

} // namespace retorno

TEscritasEmConjunto& TEscritasEmConjunto::atual() { return kt::ServicoInstalavel<TEscritasEmConjunto>::atual(); }

std::unique_ptr<TEscritasEmConjunto> TEscritasEmConjunto::instala(std::unique_ptr<TEscritasEmConjunto> servico)
{
    return kt::ServicoInstalavel<TEscritasEmConjunto>::instala(std::move(servico));
}

namespace retorno {

bool MesmaForma(const Montado& a, const Montado& b)
{
    // Values are not compared, only their number: the SQL of the first row will stand for all the
    // rows, so the texts must be identical.
    if (a.comandos.size() != b.comandos.size() || a.recebimento != b.recebimento || a.lancado != b.lancado)
        return false;
    for (size_t i = 0; i < a.comandos.size(); ++i)
        if (a.comandos[i].sql != b.comandos[i].sql || a.comandos[i].valores.size() != b.comandos[i].valores.size())
            return false;
    return true;
}

bool EmConjunto(const std::vector<const Montado*>& linhas, ConjuntoDeLinhas& c)
{
    // Starts from an empty set. After a false return `c` may be partly filled and must not be
    // used; its `linhas` are set only on success.
    c = {};
    if (linhas.size() < 2 || !TEscritasEmConjunto::atual().Ligadas())
        return false;
    const Montado& primeira = *linhas.front();
    for (const Montado* m : linhas)
        if (!m->emConjunto || !MesmaForma(primeira, *m))
            return false;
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
                    // The arrays are sent as text, so a value bound in binary cannot join one.
                    if (b.binary)
                        return false;
                    // A null gives no type, so the type comes from the rows that have a value:
                    // null, 12, null takes the type of 12. The null still goes into the array
                    // below, which keeps position j of each array belonging to row j.
                    if (!b.isNull) {
                        if (visto[i] && oids[i] != b.oid)
                            return false;   // a value bound as another type by another row
                        oids[i] = b.oid;
                        visto[i] = true;
                    }
                    kt::PoeNoArray(arrays[i], b);
                }
            }
            for (size_t i = 0; i < quantos; ++i) {
                tipos[i] = kt::TipoDeArray(oids[i]);
                if (tipos[i].isEmpty())
                    return false;
                arrays[i] += '}';
            }
            ConjuntoDeLinhas::Forma f;
            // The size before the rewriting tells how many keys this statement drew.
            const size_t antes = c.sequencias.size();
            f.sql = emConjuntoDe(primeira.comandos[k].sql, tipos, c.sequencias, ultimaDa, f);
            if (f.sql.isEmpty())
                return false;
            // The receipt statement must draw exactly one key, or its column would be ambiguous.
            // With 2 columns before and 3 after, the receipt's key is column 2.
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
    c.linhas = linhas;
    return true;
}

kt::Connection::Comando Sorteio(const std::vector<ConjuntoDeLinhas*>& conjuntos)
{
    // Builds one array of names and one of counts, an entry for each drawn column: 3 rows drawing
    // from a and b give {a,b} and {3,3}. The names need no quoting because the pattern that found
    // them admits only letters, digits, underscores and dots.
    QByteArray nomes = "{", quantos = "{";
    for (const ConjuntoDeLinhas* c : conjuntos) {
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
    // Returns one line per column, in the order of the arrays. Sorting the keys inside each line
    // gives the first row the lowest key and the last row the highest.
    return {QByteArrayLiteral("SELECT ARRAY(SELECT nextval(CAST(s.nome AS regclass)) FROM generate_series(1, s.n) ORDER BY 1)::text"
                              "  FROM unnest(CAST($1 AS text[]), CAST($2 AS int[])) WITH ORDINALITY AS s(nome, n, o) ORDER BY s.o"),
            {QVariant(QString::fromUtf8(nomes)), QVariant(QString::fromUtf8(quantos))}};
}

bool DistribuiChaves(const std::vector<ConjuntoDeLinhas*>& conjuntos, const kt::Result& r)
{
    // `linha` runs on across the sets, so `conjuntos` must be the same list, in the same order,
    // that Sorteio received.
    int linha = 0;
    for (ConjuntoDeLinhas* c : conjuntos) {
        c->chaves.clear();
        for (size_t s = 0; s < c->sequencias.size(); ++s, ++linha) {
            if (linha >= r.rows() || r.isNull(linha, 0))
                return false;
            QByteArray t(r.text(linha, 0));
            if (!t.startsWith('{') || !t.endsWith('}'))
                return false;
            QList<QByteArray> chaves = t.mid(1, t.size() - 2).split(',');
            // {41,42,43} serves a set of 3 rows, with 41 for the first; another count would leave
            // rows without a key or shift them. On false some sets may already hold keys, so none
            // should be used.
            if (static_cast<size_t>(chaves.size()) != c->linhas.size())
                return false;
            c->chaves.push_back(std::move(chaves));
        }
    }
    // A result with more lines than columns is refused too. Sets that draw no keys expect no lines
    // at all.
    return linha == r.rows();
}

std::vector<kt::Connection::Comando> Comandos(const ConjuntoDeLinhas& c)
{
    std::vector<kt::Connection::Comando> comandos;
    comandos.reserve(c.formas.size());
    for (size_t k = 0; k < c.formas.size(); ++k) {
        const ConjuntoDeLinhas::Forma& f = c.formas[k];
        kt::Connection::Comando comando{f.sql, {}};
        // A statement that runs once has no parameters. For the others DistribuiChaves must have
        // succeeded first, since the key columns index c.chaves. A column used by several
        // statements is sent to each with the same keys, which keeps their rows tied together.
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

double UltimoRecebimento(const ConjuntoDeLinhas& c)
{
    // Gives the key of the last row of the set, which is also the highest because Sorteio sorts
    // them; 0 when the set has no receipt statement.
    return c.chaveRecebimento < 0 ? 0 : c.chaves[static_cast<size_t>(c.chaveRecebimento)].back().toDouble();
}

} // namespace retorno
