/*
 * Runs a statement through a Connection and turns the text values of its result into typed dataset
 * rows. SetSQL parses the statement and prepares its parameters; Open then calls Fetch, which
 * takes the answer at once or in parts through a cursor. Either way camposDe ties result columns
 * to fields, with MapColumn choosing the types, and acrescentaLinhas converts the cells with
 * ParseValue. OpenWith enters the same path with a result obtained elsewhere, while ExecSQL leaves
 * the dataset's rows alone.
 */
#include "core/db/query.h"

#include "core/data_hora.h"
#include "core/erros.h"

#include <QDateTime>
#include <QScopeGuard>

#include <cctype>
#include <charconv>
#include <cstring>
#include <cstdlib>

#include <libpq-fe.h>

namespace kt {

namespace {

// Type OIDs of PostgreSQL's built-in types, which are the same in every database; a type outside
// this list falls to the default of MapColumn and becomes a String.
constexpr unsigned int kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
                       kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043,
                       kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;

bool digitos(const char* t, int de, int ate)
{
    for (int i = de; i < ate; ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

// Makes no check of its own: the range must have passed digitos first. An empty range gives 0,
// which HoraDoTexto relies on when there is no fraction.
int numero(const char* t, int de, int ate)
{
    int n = 0;
    for (int i = de; i < ate; ++i)
        n = n * 10 + (t[i] - '0');
    return n;
}

// The date of "yyyy-mm-dd[ hh:mi:ss[.ffffff]]".
QDate DataDoTexto(const char* t, int n)
{
    // The length is tested first so that the fixed positions are never read past the text. Reading
    // the digits in place avoids building a string for each cell; text of another shape goes to
    // Qt's parser.
    if (n >= 10 && t[4] == '-' && t[7] == '-' && digitos(t, 0, 4) && digitos(t, 5, 7) && digitos(t, 8, 10))
        return QDate(numero(t, 0, 4), numero(t, 5, 7), numero(t, 8, 10));
    return QDate::fromString(QString::fromLatin1(t, qMin(n, 10)), QStringLiteral("yyyy-MM-dd"));
}

// The time of the same text, to the millisecond; midnight without one.
QTime HoraDoTexto(const char* t, int n)
{
    if (n < 19)
        return QTime(0, 0);
    const bool fracao = n > 20 && t[19] == '.';
    // At most three decimals are used, so the rest is cut off, not rounded: ".123456" gives 123
    // ms.
    const int casas = fracao ? qMin(n - 20, 3) : 0;
    if (t[13] == ':' && t[16] == ':' && digitos(t, 11, 13) && digitos(t, 14, 16) && digitos(t, 17, 19) &&
        digitos(t, 20, 20 + casas)) {
        int ms = numero(t, 20, 20 + casas);
        // Scales a short fraction up to milliseconds: for ".5" casas is 1 and ms starts at 5, then
        // two rounds make it 500.
        for (int i = casas; fracao && i < 3; ++i)
            ms *= 10;
        return QTime(numero(t, 11, 13), numero(t, 14, 16), numero(t, 17, 19), ms);
    }
    const QString s = QString::fromLatin1(t, n);
    QTime hora = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (fracao) {
        const int ms = QStringView(s).mid(20, 3).toString().leftJustified(3, u'0').toInt();
        hora = hora.addMSecs(ms);
    }
    return hora;
}

} // namespace

FieldDef MapColumn(const QString& name, unsigned int oid, int modifier)
{
    FieldDef d;
    d.name = name;
    switch (oid) {
    case kBool:
        d.type = FieldType::Boolean;
        break;
    case kInt2:
        d.type = FieldType::Int16;
        break;
    case kInt4:
    case kOid:
        d.type = FieldType::Int32;
        break;
    case kInt8:
        d.type = FieldType::Int64;
        break;
    case kFloat4:
    case kFloat8:
        d.type = FieldType::Float;
        break;
    case kNumeric:
        // PostgreSQL packs precision and scale as ((p << 16) | s) + 4, and -1 means none declared.
        // For numeric(10,2) the modifier is 655366: less 4 it is 655362, whose high half is 10 and
        // low half 2.
        if (modifier < 4) {
            d.type = FieldType::Float;   // no declared precision: decimals possible
        } else {
            const int p = ((modifier - 4) >> 16) & 0xFFFF;
            const int s = (modifier - 4) & 0xFFFF;
            d.precision = p;
            d.scale = s;
            // Each limit is a number of digits that surely fits the type: 99 in Int8, 9999 in
            // Int16, 99999999 in Int32.
            if (s > 0)
                d.type = FieldType::Float;
            else if (p <= 2)
                d.type = FieldType::Int8;
            else if (p <= 4)
                d.type = FieldType::Int16;
            else if (p <= 8)
                d.type = FieldType::Int32;
            else
                d.type = FieldType::Bcd;
        }
        break;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        d.type = FieldType::DateTime;
        break;
    case kTime:
        d.type = FieldType::String;
        break;
    case kBytea:
        d.type = FieldType::Blob;
        break;
    case kText:
        d.type = FieldType::Memo;
        break;
    case kVarchar:
    case kBpchar:
        d.type = FieldType::String;
        // The modifier counts 4 more than the declared length, so varchar(30) comes as 34. Size 0
        // stands for no declared length.
        d.size = modifier > 4 ? modifier - 4 : 0;
        break;
    case kChar:
    case kName:
    default:
        d.type = FieldType::String;
        break;
    }
    return d;
}

// Expects a value that is not null; acrescentaLinhas skips nulls before calling. The field's type
// picks the conversion, and the OID matters only for telling timestamptz from the other date
// types.
QVariant ParseValue(FieldType type, unsigned int oid, const char* text, int length)
{
    switch (type) {
    case FieldType::Boolean:
        return QVariant(text[0] == 't');
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Bcd: {
        qint64 v = 0;
        const char* fim = text + length;
        auto [p, ec] = std::from_chars(text, fim, v);
        // A stop at the decimal point is accepted and drops the decimals: "12.00" gives 12. Other
        // leftovers, such as the exponent in "1e3", send the text through strtod, which gives
        // 1000.
        if (ec != std::errc() || (p != fim && *p != '.')) {
            const double d = std::strtod(text, nullptr);
            v = static_cast<qint64>(d);
        }
        switch (type) {
        case FieldType::Int8:
            return QVariant::fromValue(static_cast<qint8>(v));
        case FieldType::Int16:
            return QVariant::fromValue(static_cast<qint16>(v));
        case FieldType::Int32:
            return QVariant::fromValue(static_cast<qint32>(v));
        default:
            return QVariant::fromValue(v);
        }
    }
    case FieldType::Float: {
        double v = 0;
        // from_chars ignores the locale, so the point is the decimal separator even where the
        // system uses a comma.
        std::from_chars(text, text + length, v);
        return QVariant(v);
    }
    case FieldType::DateTime: {
        // "yyyy-mm-dd[ hh:mi:ss[.ffffff]][+tz]"
        if (oid == kTimestamptz) {
            const QString s = QString::fromLatin1(text, length);
            QString iso = s;
            iso.replace(u' ', u'T');
            // Completes an offset of hours alone, as in "2024-03-15 10:20:30-03", which becomes
            // "2024-03-15T10:20:30-03:00". An offset with minutes has a colon in that position and
            // stays as it is.
            if (iso.size() >= 3 && (iso[iso.size() - 3] == u'+' || iso[iso.size() - 3] == u'-'))
                iso += QStringLiteral(":00");
            QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            dt = dt.toLocalTime();
            // Rebuilt from date and time alone, so the value carries local time and no trace of
            // the server's offset.
            return QDateTime(dt.date(), dt.time());
        }
        return DataHoraLocal(DataDoTexto(text, length), HoraDoTexto(text, length));
    }
    case FieldType::Blob: {
        size_t n = 0;
        // libpq allocates this buffer, so it is copied into the QByteArray and then released with
        // PQfreemem. The input is read up to its terminating zero, not by length.
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        QByteArray r(reinterpret_cast<const char*>(b), static_cast<qsizetype>(n));
        PQfreemem(b);
        return r;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

Query::Query(Connection* connection, QString name) : DataSet(std::move(name)), connection_(connection) {}

void Query::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    sql_ = sql;
    // names[k] belongs to $k+1, and params_ is built in the same order; BoundValues depends on
    // this to send each value to its placeholder.
    parsed_ = ParseNamedParams(sql);
    std::vector<Param> novos;
    for (const QString& n : parsed_.names) {
        Param p(n);
        // A parameter keeps its value when the new statement names it again.
        for (const Param& antigo : params_)
            if (antigo.Name().compare(n, Qt::CaseInsensitive) == 0 && antigo.Bound())
                p.SetValue(antigo.Value());
        novos.push_back(std::move(p));
    }
    params_ = std::move(novos);
}

Param* Query::FindParam(const QString& nome)
{
    for (Param& p : params_)
        if (p.Name().compare(nome, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Query::ParamByName(const QString& nome)
{
    Param* p = FindParam(nome);
    if (!p)
        throw Erro(QStringLiteral("%1: Parâmetro '%2' não encontrado").arg(Name().isEmpty() ? QStringLiteral("Query") : Name(), nome));
    return *p;
}

std::vector<QVariant> Query::BoundValues() const
{
    std::vector<QVariant> v;
    v.reserve(params_.size());
    for (const Param& p : params_) {
        // Unbound is not the same as null: Param::Clear binds a null, which passes here, while a
        // parameter never set stops the statement before it is sent.
        if (!p.Bound())
            throw Erro(QStringLiteral("%1: Parâmetro '%2' sem valor").arg(Name().isEmpty() ? QStringLiteral("Query") : Name(), p.Name()));
        v.push_back(p.Value());
    }
    return v;
}

namespace {

// A statement that only reads (SELECT after any comments), which a cursor may run.
bool soLeitura(const QByteArray& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\r' || sql[i] == '\t'))
            ++i;
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const qsizetype fim = sql.indexOf("*/", i + 2);
            if (fim < 0)
                return false;
            i = fim + 2;
            continue;
        }
        break;
    }
    // The character after the word must not be a letter or digit, so "SELECTED" is refused. The n
    // - i == 6 test comes first and keeps at() inside the text when SELECT is all there is.
    return sql.mid(i, 7).toUpper().startsWith("SELECT") && (n - i == 6 || !std::isalnum(static_cast<unsigned char>(sql.at(i + 6))));
}

} // namespace

void Query::Fetch()
{
    if (!connection_)
        throw Erro(QStringLiteral("%1: consulta sem conexão").arg(Name()));
    if (LinhasPorParte <= 0 || !soLeitura(parsed_.text)) {
        const Result r = connection_->execRaw(parsed_.text, BoundValues());
        Fill(r);
        return;
    }
    // Through a cursor, a part of the rows at a time: the server's answer is never held
    // whole beside the rows made of it (in a transaction of its own when the caller has
    // none; the cursor reads what the one statement would).
    TransacaoPropria transacao(*connection_);
    // The parameters are bound here, once; the later FETCH commands carry none. The cursor's name
    // is fixed, so a connection can have one such reading in progress at a time.
    connection_->execRaw("DECLARE kt_linhas_por_parte NO SCROLL CURSOR FOR " + parsed_.text, BoundValues());
    bool aberto = true;
    // Declared after transacao and therefore destroyed before it: on an exception the cursor is
    // closed while the transaction object still exists.
    const auto fecha = qScopeGuard([&] {
        if (aberto) {
            try {
                connection_->execRaw("CLOSE kt_linhas_por_parte", {});
            } catch (const std::exception&) {
                // The error that stopped the reading is the one to report.
            }
        }
    });
    const QByteArray busca = "FETCH FORWARD " + QByteArray::number(LinhasPorParte) + " FROM kt_linhas_por_parte";
    std::vector<int> destino;
    for (bool primeira = true;; primeira = false) {
        const Result r = connection_->execRaw(busca, {});
        // The columns are mapped on the first part only. Mapping them again could clear the fields
        // that earlier rows were built on.
        if (primeira)
            destino = camposDe(r);
        acrescentaLinhas(r, destino);
        if (parte_) {
            (*parte_)(*this);
            ClearRows();
        }
        // A short part marks the end. With parts of 1000, 2500 rows take three fetches (1000,
        // 1000, 500), and 2000 rows also take three, the last one empty. The handler is called for
        // that empty part too.
        if (r.rows() < LinhasPorParte)
            break;
    }
    // Cleared before the CLOSE, so that if this one fails the guard does not send it again.
    aberto = false;
    connection_->execRaw("CLOSE kt_linhas_por_parte", {});
    transacao.Commit();
}

void Query::OpenWith(const Result& r)
{
    if (Active())
        Close();
    if (BeforeOpen)
        BeforeOpen(*this);
    ClearRows();
    Fill(r);
    OpenWithRows();
    if (AfterOpen)
        AfterOpen(*this);
}

void Query::Fill(const Result& r) { acrescentaLinhas(r, camposDe(r)); }

std::vector<int> Query::camposDe(const Result& r)
{
    const int nc = r.columns();
    // -1 marks a column without a field; acrescentaLinhas skips its cells. That happens when the
    // fields are kept and none has the column's name.
    std::vector<int> destino(static_cast<size_t>(nc), -1);
    if (!PersistentFields || FieldCount() == 0) {
        ClearFields();
        for (int c = 0; c < nc; ++c) {
            FieldDef d = MapColumn(r.columnName(c), r.columnType(c), r.columnModifier(c));
            // A repeated column name keeps the column as NAME_1, NAME_2...: the first one
            // answers to the name, and every column keeps its position.
            if (FindField(d.name)) {
                const QString base = d.name;
                // Tries suffixes until a name is free: three columns named ID become ID, ID_1 and
                // ID_2.
                for (int n = 1; FindField(d.name); ++n)
                    d.name = base + u'_' + QString::number(n);
            }
            destino[static_cast<size_t>(c)] = AddField(d).Index();
        }
    } else {
        for (int c = 0; c < nc; ++c)
            if (Field* f = FindField(r.columnName(c)))
                destino[static_cast<size_t>(c)] = f->Index();
    }
    return destino;
}

void Query::acrescentaLinhas(const Result& r, const std::vector<int>& destino)
{
    const int nc = r.columns();
    std::vector<FieldType> tipos(static_cast<size_t>(nc));
    for (int c = 0; c < nc; ++c)
        tipos[static_cast<size_t>(c)] =
            destino[static_cast<size_t>(c)] >= 0 ? Fields(destino[static_cast<size_t>(c)]).DataType() : FieldType::Unknown;
    const int nr = r.rows();
    ReserveRows(static_cast<size_t>(RecordCount() + nr));
    // A column whose text is the same as in the row before takes that row's value: the
    // conversion depends on the text alone, and the rows share one copy of it (columns of
    // the account, the company or the totals repeat on every row).
    struct Anterior {
        const char* texto = nullptr;
        int tamanho = 0;
        QVariant valor;
    };
    // Lives only for this call, because the stored pointers refer to text owned by r. A null cell
    // leaves the entry untouched, so in A, null, A the third row still reuses the first
    // conversion.
    std::vector<Anterior> anteriores(static_cast<size_t>(nc));
    for (int i = 0; i < nr; ++i) {
        ValoresLinha linha = NewRawRow();
        for (int c = 0; c < nc; ++c) {
            const int d = destino[static_cast<size_t>(c)];
            if (d < 0 || r.isNull(i, c))
                continue;
            const char* texto = r.text(i, c);
            const int tamanho = r.length(i, c);
            Anterior& a = anteriores[static_cast<size_t>(c)];
            if (!a.texto || a.tamanho != tamanho || std::memcmp(a.texto, texto, static_cast<size_t>(tamanho)) != 0) {
                a.valor = ParseValue(tipos[static_cast<size_t>(c)], r.columnType(c), texto, tamanho);
                a.texto = texto;
                a.tamanho = tamanho;
            }
            linha[static_cast<size_t>(d)] = a.valor;
        }
        AppendRaw(std::move(linha));
    }
}

void Query::Open()
{
    if (Active())
        return;
    // Runs before the parameters are read in Fetch, so a handler can still set their values.
    if (BeforeOpen)
        BeforeOpen(*this);
    ClearRows();
    Fetch();
    OpenWithRows();
    if (AfterOpen)
        AfterOpen(*this);
}

void Query::OpenPorPartes(const std::function<void(Query&)>& parte)
{
    // A filtered dataset shows only some of its rows: those are handed on once it is open.
    if (!Filtered())
        parte_ = &parte;
    // parte_ points to the caller's function, so it must not outlive this call; the guard clears
    // it even when Open throws. On a dataset already open, Open returns at once and the handler is
    // not called.
    const auto solta = qScopeGuard([this] { parte_ = nullptr; });
    Open();
}

void Query::Close() { DataSet::Close(); }

qint64 Query::ExecSQL()
{
    if (!connection_)
        throw Erro(QStringLiteral("%1: consulta sem conexão").arg(Name()));
    Result r = connection_->execRaw(parsed_.text, BoundValues());
    return r.affectedRows();
}

void Query::Refresh()
{
    // The position is read before Close, and Close must come before Open, which does nothing on an
    // open dataset.
    const int recNo = RecNo();
    Close();
    Open();
    if (recNo > 0 && !IsEmpty())
        SetRecNo(recNo);
}

} // namespace kt
