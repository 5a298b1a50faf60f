/*
 * Turns C++ values into the text or bytes libpq sends, and wraps what libpq gives back. BindValue
 * chooses a type number and a text for a QVariant; PoeNoArray can append that text to an array
 * literal, whose element type TipoDeArray names from the number. Result owns one libpq result and
 * frees it once, however often it is moved, while Parte builds a second, independent result from
 * part of it. ServerName::parse only splits text and contacts no server.
 */
#include "core/db/connection.h"

#include "core/data_hora.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdio>

// The values a connection hands the server and takes back: the server's name as the host
// writes it, a statement's result, the binding of a parameter, and the arrays and
// identifiers built from them.

namespace kt {

namespace {

// PostgreSQL's fixed numbers for its built-in types. BindValue assigns them and TipoDeArray maps
// them back to names, except kBytea, which has no name there.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kNumeric = 1700, kTimestamp = 1114;

// to_chars writes the shortest digits that read back as the same double, with a point in every
// locale: 0.1 gives "0.1". That form fits well inside 64 bytes, so ec is not consulted.
QByteArray textoDouble(double d)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, static_cast<int>(p - buf));
}

// "yyyy-MM-dd HH:mm:ss.zzz" of a local date-time, written without building a formatter.
QByteArray textoDataHora(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Within years 1 to 9999 the text below is exactly 23 characters, so it fits the buffer and n
    // is its true length. Other years, and invalid dates or times, take Qt's formatter.
    if (!d.isValid() || !t.isValid() || d.year() < 1 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second(), t.msec());
    return QByteArray(buf, n);
}

} // namespace

// ---------------------------------------------------------------- ServerName

ServerName ServerName::parse(const QString& texto)
{
    ServerName s;
    const QString t = texto.trimmed();
    // The last slash divides: "srv:5433/base" gives host "srv", port "5433" and database "base".
    // Without a slash the whole text is the database, and host and port stay unset.
    const qsizetype barra = t.lastIndexOf(u'/');
    QString hostPorta;
    if (barra < 0) {
        s.database = t;
    } else {
        hostPorta = t.left(barra);
        s.database = t.mid(barra + 1);
    }
    const qsizetype doisPontos = hostPorta.lastIndexOf(u':');
    if (doisPontos >= 0) {
        const QString porta = hostPorta.mid(doisPontos + 1);
        static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
        // Only digits after the colon make a port; "srv:abc/base" keeps "srv:abc" as its host.
        if (digitos.match(porta).hasMatch()) {
            s.port = porta;
            hostPorta = hostPorta.left(doisPontos);
        }
    }
    s.host = hostPorta;
    return s;
}

// ---------------------------------------------------------------- Result

Result::Result(pg_result* r) : res_(r) {}
// The source is left null so that its destructor does not free the result a second time.
Result::Result(Result&& o) noexcept : res_(o.res_) { o.res_ = nullptr; }
Result& Result::operator=(Result&& o) noexcept
{
    // Without this test, a move onto itself would free the result and leave the object empty.
    if (this != &o) {
        if (res_)
            PQclear(res_);
        res_ = o.res_;
        o.res_ = nullptr;
    }
    return *this;
}
Result::~Result()
{
    if (res_)
        PQclear(res_);
}
// An empty Result counts as 0 rows and 0 columns, so loops over it do nothing.
int Result::rows() const { return res_ ? PQntuples(res_) : 0; }
int Result::columns() const { return res_ ? PQnfields(res_) : 0; }
QString Result::columnName(int c) const { return QString::fromUtf8(PQfname(res_, c)); }
unsigned int Result::columnType(int c) const { return PQftype(res_, c); }
int Result::columnModifier(int c) const { return PQfmod(res_, c); }
bool Result::isNull(int r, int c) const { return PQgetisnull(res_, r, c) != 0; }
// The pointer belongs to the libpq result and dies with it. A null field also reads as empty text
// here; only isNull tells the two apart.
const char* Result::text(int r, int c) const { return PQgetvalue(res_, r, c); }
int Result::length(int r, int c) const { return PQgetlength(res_, r, c); }
qint64 Result::affectedRows() const
{
    if (!res_)
        return 0;
    const char* t = PQcmdTuples(res_);
    // libpq gives an empty text for a command that has no row count, and that becomes 0.
    return (t && *t) ? QByteArray(t).toLongLong() : 0;
}

// Copies the first "colunas" columns with one row, or with no row when linha is negative. In a
// result of 5 rows, linha 4 is accepted and 5 throws.
Result Result::Parte(int linha, int colunas) const
{
    if (!res_ || colunas < 0 || colunas > PQnfields(res_) || linha >= PQntuples(res_))
        throw Erro(QStringLiteral("Parte de um resultado fora dele."));
    std::vector<PGresAttDesc> atributos(static_cast<size_t>(colunas));
    for (int c = 0; c < colunas; ++c) {
        PGresAttDesc& a = atributos[static_cast<size_t>(c)];
        a.name = PQfname(res_, c);
        a.tableid = PQftable(res_, c);
        a.columnid = PQftablecol(res_, c);
        a.format = PQfformat(res_, c);
        a.typid = PQftype(res_, c);
        a.typlen = PQfsize(res_, c);
        a.atttypmod = PQfmod(res_, c);
    }
    PGresult* r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    if (!r)
        throw std::bad_alloc();
    // Ownership passes to parte at once, so the throws below free the new result.
    Result parte(r);
    // libpq copies the descriptions and their names, so the part outlives the result it came from.
    if (!PQsetResultAttrs(r, colunas, atributos.data()))
        throw std::bad_alloc();
    if (linha >= 0)
        for (int c = 0; c < colunas; ++c) {
            // Setting a field of row 0 while the result has no rows adds that row; the later
            // columns fill it.
            const bool nulo = PQgetisnull(res_, linha, c) != 0;
            // A null is set by its length -1; an empty text by an empty value.
            if (!PQsetvalue(r, 0, c, nulo ? nullptr : PQgetvalue(res_, linha, c), nulo ? -1 : PQgetlength(res_, linha, c)))
                throw std::bad_alloc();
        }
    return parte;
}

// ---------------------------------------------------------------- binding

BoundValue BindValue(const QVariant& v)
{
    BoundValue b;
    if (!v.isValid() || v.isNull())
        return b;
    b.isNull = false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        b.oid = kBool;
        b.data = v.toBool() ? "t" : "f";
        break;
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Each of these types fits a signed 64-bit number. ULongLong does not, since it reaches
        // 18446744073709551615, and so goes as numeric.
        b.oid = kInt8;
        b.data = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::ULongLong:
        b.oid = kNumeric;
        b.data = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw Erro(QStringLiteral("Valor numérico inválido para o banco de dados"));
        b.oid = kNumeric;
        b.data = textoDouble(d);
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        b.oid = kTimestamp;
        // A date-time in another time zone keeps its date and clock reading; the instant is not
        // converted to local time.
        b.data = textoDataHora(dt.timeSpec() == Qt::LocalTime ? dt : DataHoraLocal(dt.date(), dt.time()));
        break;
    }
    case QMetaType::QDate:
        // A timestamp given as a bare date is read by the server as midnight.
        b.oid = kTimestamp;
        b.data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        break;
    case QMetaType::QByteArray:
        b.oid = kBytea;
        b.binary = true;
        b.data = v.toByteArray();
        break;
    case QMetaType::QString: {
        // An empty text is bound as null: the host's data and queries treat them alike.
        const QString s = v.toString();
        if (s.isEmpty()) {
            b.isNull = true;
            break;
        }
        b.oid = 0;   // unknown: the server takes the type the context asks for
        b.data = s.toUtf8();
        break;
    }
    default:
        // Other types go as their Qt text; one that has no text becomes null.
        b.oid = 0;
        b.data = v.toString().toUtf8();
        if (b.data.isEmpty())
            b.isNull = true;
        break;
    }
    return b;
}

// Expects the opening brace to be in the array already: a length above 1 means an element came
// before, so a comma is due. The closing brace is left to the caller. Elements are quoted, which
// keeps commas and braces as data and the text "NULL" distinct from a null.
void PoeNoArray(QByteArray& array, const BoundValue& b)
{
    if (array.size() > 1)
        array += ',';
    if (b.isNull) {
        array += "NULL";
        return;
    }
    array += '"';
    for (const char c : b.data) {
        if (c == '"' || c == '\\')
            array += '\\';
        array += c;
    }
    array += '"';
}

QByteArray TipoDeArray(unsigned int oid)
{
    switch (oid) {
    case 0: return QByteArrayLiteral("text");
    case kBool: return QByteArrayLiteral("bool");
    case kInt8: return QByteArrayLiteral("int8");
    case kTimestamp: return QByteArrayLiteral("timestamp");
    case kNumeric: return QByteArrayLiteral("numeric");
    default: return {};
    }
}

// Accepts one unquoted ASCII name or two joined by a dot: "kevra_fis.empresa" matches, "a.b.c" and
// "1a" do not.
bool IsIdentifier(const QString& nome)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(nome).hasMatch();
}

} // namespace kt
