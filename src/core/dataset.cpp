/*
 * Keeps a table in memory: rows whose values sit in typed columns, and a cursor over the rows that
 * pass the filter. rows_ owns the rows, view_ points into them, and each row names its values by a
 * slot (vaga) of colunas_. The setters of Field convert a value when needed and end in
 * DataSet::escreve, which demands Edit or Insert, writes to the slot buffer_ and tells the
 * observers. Text and number reads try the typed cell of the current slot first and fall back on a
 * QVariant. Fields can be added or cleared just while the dataset is closed.
 */
#include "core/dataset.h"
#include "core/dataset_partes.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/formato.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kt {

const char* FieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Int8: return "ShortInt";
    case FieldType::Int16: return "SmallInt";
    case FieldType::Int32: return "Integer";
    case FieldType::Int64: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Bcd: return "FMTBcd";
    case FieldType::String: return "String";
    case FieldType::Memo: return "Memo";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
    }
    return "Unknown";
}

// Bcd counts as an integer because its values are kept as 64-bit integers.
bool IsIntegerType(FieldType t)
{
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32 || t == FieldType::Int64 ||
           t == FieldType::Bcd;
}

bool IsNumericType(FieldType t) { return IsIntegerType(t) || t == FieldType::Float; }

// Goes by the type held and not by the content: a Bool is a number here, the text "12" is not.
bool IsNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

namespace {

[[noreturn]] void erroForaDoIntervalo(const QString& campo, const QVariant& v)
{
    throw ErroConversao(QStringLiteral("O valor %1 está fora do intervalo do campo '%2'").arg(VariantToStr(v), campo));
}

} // namespace

// ---------------------------------------------------------------- Field

Field::Field(DataSet* dataSet, int index, FieldDef def) : ds_(dataSet), index_(index), def_(std::move(def))
{
    // Through the setter, so that a required field enters the dataset's count.
    SetRequired(def_.required);
}

// The dataset keeps a count of its required fields, so it moves only on a real change; setting
// true twice must not count the field twice.
void Field::SetRequired(bool obrigatorio)
{
    if (obrigatorio != required_)
        ds_->obrigatorios_ += obrigatorio ? 1 : -1;
    required_ = obrigatorio;
}

QVariant Field::Value() const { return ds_->fieldValue(index_); }

const QVariant& Field::ValueRef() const { return ds_->fieldValueRef(index_); }

// The conversion comes first: a value that cannot be converted throws before the row is touched.
void Field::SetValue(const QVariant& valor) { ds_->poeValor(index_, Converte(valor)); }

namespace {

// The type a field keeps its values as (Unknown: none, any value goes as it is).
QMetaType::Type tipoGuardado(FieldType t)
{
    // Must agree with what Converte returns for each type, since SetValue skips the conversion on
    // the strength of this table. Int8, for instance, is SChar in both.
    switch (t) {
    case FieldType::String:
    case FieldType::Memo: return QMetaType::QString;
    case FieldType::Boolean: return QMetaType::Bool;
    case FieldType::Int8: return QMetaType::SChar;
    case FieldType::Int16: return QMetaType::Short;
    case FieldType::Int32: return QMetaType::Int;
    case FieldType::Int64:
    case FieldType::Bcd: return QMetaType::LongLong;
    case FieldType::Float: return QMetaType::Double;
    case FieldType::DateTime: return QMetaType::QDateTime;
    case FieldType::Blob: return QMetaType::QByteArray;
    case FieldType::Unknown: break;
    }
    return QMetaType::UnknownType;
}

} // namespace

void Field::SetValue(QVariant&& valor)
{
    // A value already of the kept type converts to itself: it goes in as it is.
    if (valor.typeId() == tipoGuardado(def_.type) && !valor.isNull())
        ds_->poeValor(index_, valor);
    else
        ds_->poeValor(index_, Converte(valor));
}

// A null converts to null whatever the field's type.
void Field::Clear()
{
    ds_->escreve(index_, [this](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.Anula(vaga, index_); });
}

namespace {

bool ehTexto(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

} // namespace

void Field::SetAsString(const QString& v) { SetAsTexto(v); }

void Field::SetAsTexto(QStringView v)
{
    // PoeTexto stores nothing on a column of another kind and its result is dropped here, hence
    // the test of the type first. The view need only live through this call, as the write happens
    // inside it.
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeTexto(vaga, index_, v); });
    else
        SetValue(QVariant(v.toString()));
}

void Field::poeLatin1(QLatin1StringView v)
{
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeLatin1(vaga, index_, v); });
    else
        SetValue(QVariant(QString(v)));
}

void Field::SetAsTextoPorChave(const TextoPorChave& fonte, QByteArrayView chave)
{
    // A text field keeps the key and asks the source at each reading, so the source must outlive
    // the stored rows. Another type needs the text at once to convert it.
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, &fonte, chave](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) {
            colunas.PoePorChave(vaga, index_, fonte, chave);
        });
    else
        SetValue(QVariant(fonte.Texto(chave)));
}

void Field::poeDia(QDate dia)
{
    if (def_.type == FieldType::DateTime)
        ds_->escreve(index_, [this, dia](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeDia(vaga, index_, dia); });
    else
        SetValue(QVariant(DataHoraLocal(dia)));
}

void Field::SetAsInteger(qint64 v)
{
    // These two types hold the full 64 bits, so there is nothing to check. The narrower ones go
    // through Converte for their range.
    if (def_.type == FieldType::Int64 || def_.type == FieldType::Bcd)
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeInteiro(vaga, index_, v); });
    else
        SetValue(QVariant::fromValue(v));
}

void Field::poeReal(double v)
{
    if (def_.type == FieldType::Float) {
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeReal(vaga, index_, v); });
        return;
    }
    // An integer field takes the number rounded as the conversion rounds it, when its
    // type holds it (otherwise the conversion says why not).
    if (IsIntegerType(def_.type) && std::isfinite(v) && std::fabs(v) <= 9.2e18) {
        // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        const auto n = static_cast<qint64>(std::nearbyint(v));
        bool cabe = true;
        // The number fits when narrowing leaves it unchanged: 300 as an Int8 becomes 44, so it
        // goes on to SetValue, which raises the range error.
        switch (def_.type) {
        case FieldType::Int8: cabe = n == static_cast<qint8>(n); break;
        case FieldType::Int16: cabe = n == static_cast<qint16>(n); break;
        case FieldType::Int32: cabe = n == static_cast<qint32>(n); break;
        default: break;
        }
        if (cabe) {
            ds_->escreve(index_, [this, n](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeInteiro(vaga, index_, n); });
            return;
        }
    }
    SetValue(QVariant(v));
}

void Field::poeDecimal(qint64 n, bool centavos)
{
    // With centavos the integer counts hundredths: 1234 stands for 12.34. A Float column is given
    // the integer and the flag and does the rest itself.
    if (def_.type != FieldType::Float) {
        SetAsFloat(centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n));
        return;
    }
    ds_->escreve(index_, [this, n, centavos](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) {
        colunas.PoeDecimal(vaga, index_, n, centavos);
    });
}

void Field::CopiaDe(const Field& origem)
{
    // A cell can be copied as it is just within one dataset and one type, from column to column of
    // the slot being edited. Anything else is read as a value and converted.
    if (&origem.Owner() != ds_ || origem.DataType() != def_.type) {
        SetValue(origem.Value());
        return;
    }
    ds_->escreve(index_, [this, &origem](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) {
        colunas.CopiaCelula(vaga, origem.Index(), index_);
    });
}

void Field::SetAsDateTime(const QDateTime& v)
{
    if (def_.type == FieldType::DateTime)
        ds_->poeValor(index_, QVariant(v));
    else
        SetValue(QVariant(v));
}

bool Field::IsNull() const
{
    const ColunasTipadas::Vaga vaga = ds_->vagaAtual();
    // With no current row a field reads as null.
    return vaga == ColunasTipadas::kNenhuma || ds_->colunas_.Nulo(vaga, index_);
}

// Returns the value in the type the field keeps, or an empty QVariant for null. It changes nothing
// in the dataset, so a throw from here leaves the row as it was.
QVariant Field::Converte(const QVariant& v) const
{
    if (isNull(v))
        return QVariant();
    switch (def_.type) {
    case FieldType::String:
    case FieldType::Memo:
        return v.typeId() == QMetaType::QString ? v : QVariant(VariantToStr(v));
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::QString) {
            // Text is accepted as TRUE, T, 1, FALSE, F or 0, in either case and with blanks around
            // it; any other text raises an error instead of counting as false.
            const QString s = v.toString().trimmed().toUpper();
            if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("0"))
                return false;
            throw ErroConversao(QStringLiteral("'%1' não é um valor lógico válido").arg(v.toString()));
        }
        return v.toBool();
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Bcd: {
        qint64 n = 0;
        if (v.typeId() == QMetaType::QString) {
            n = StrToInt64(v.toString());
        } else if (isIntegralVariant(v)) {
            // Integers are not taken through a double, which loses digits above 2^53.
            n = v.toLongLong();
        } else if (isNumberVariant(v)) {
            const double d = v.toDouble();
            // The test for finite is needed on its own: a NaN compares false with the bound and
            // would reach the cast.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                erroForaDoIntervalo(def_.name, v);
            n = static_cast<qint64>(std::nearbyint(d));
        } else {
            n = StrToInt64(VariantToStr(v));
        }
        // The range is checked on the 64-bit number before it is narrowed, so 200 for an Int8
        // raises an error and does not wrap to -56.
        switch (def_.type) {
        case FieldType::Int8:
            if (n < -128 || n > 127)
                erroForaDoIntervalo(def_.name, v);
            return QVariant::fromValue(static_cast<qint8>(n));
        case FieldType::Int16:
            if (n < -32768 || n > 32767)
                erroForaDoIntervalo(def_.name, v);
            return QVariant::fromValue(static_cast<qint16>(n));
        case FieldType::Int32:
            if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                erroForaDoIntervalo(def_.name, v);
            return QVariant::fromValue(static_cast<qint32>(n));
        default:
            return QVariant::fromValue(n);
        }
    }
    case FieldType::Float:
        // The usual numbers read in place (what toDouble gives them, without its conversion).
        switch (v.typeId()) {
        case QMetaType::Double: return QVariant(*static_cast<const double*>(v.constData()));
        case QMetaType::Int: return QVariant(static_cast<double>(*static_cast<const int*>(v.constData())));
        case QMetaType::LongLong: return QVariant(static_cast<double>(*static_cast<const qlonglong*>(v.constData())));
        case QMetaType::QString: return StrToFloat(v.toString());
        default: break;
        }
        if (isNumberVariant(v))
            return v.toDouble();
        if (v.typeId() == QMetaType::QDateTime)
            return ParaDiaFracao(v.toDateTime());
        return StrToFloat(VariantToStr(v));
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return DataHoraLocal(v.toDate());
        if (v.typeId() == QMetaType::QString)
            return StrToDateTime(v.toString());
        if (isNumberVariant(v))
            return DeDiaFracao(v.toDouble());
        throw ErroConversao(QStringLiteral("'%1' não é uma data e hora válida").arg(VariantToStr(v)));
    case FieldType::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        return v.toString().toUtf8();
    case FieldType::Unknown:
        return v;
    }
    return v;
}

// Points at the string inside the dataset's own value, to spare a copy. It must not be kept past a
// later read or write of the field; null when the field is no text or holds none.
const QString* Field::TextoGuardado() const
{
    if (def_.type != FieldType::String && def_.type != FieldType::Memo)
        return nullptr;
    const QVariant& v = ds_->fieldValueRef(index_);
    if (v.typeId() != QMetaType::QString || v.isNull())
        return nullptr;
    return static_cast<const QString*>(v.constData());
}

QString Field::AsString() const
{
    if (ehTexto(def_.type)) {
        const ColunasTipadas::Vaga vaga = ds_->vagaAtual();
        QString texto;
        // Fails for a null cell or one holding an exception value; the QVariant below then settles
        // it.
        if (vaga != ColunasTipadas::kNenhuma && ds_->colunas_.LeTexto(vaga, index_, texto))
            return texto;
    }
    const QVariant& v = ds_->fieldValueRef(index_);
    if (isNull(v))
        return QString();
    if (def_.type == FieldType::String || def_.type == FieldType::Memo) {
        if (v.typeId() == QMetaType::QString)
            return *static_cast<const QString*>(v.constData());
        return v.toString();
    }
    return VariantToStr(v);
}

// Null gives 0, so a caller that must tell null from zero asks IsNull. Text is parsed, and a
// fraction is rounded as in Converte.
qint64 Field::AsLargeInt() const
{
    switch (def_.type) {
    case FieldType::String:
    case FieldType::Memo:
        return StrToInt64(AsString());
    default:
        break;
    }
    if (const ColunasTipadas::Vaga vaga = ds_->vagaAtual(); vaga != ColunasTipadas::kNenhuma) {
        qint64 n = 0;
        if (ds_->colunas_.LeInteiro(vaga, index_, n))
            return n;
        double d = 0;
        if (def_.type == FieldType::Float && ds_->colunas_.LeReal(vaga, index_, d))
            return static_cast<qint64>(std::nearbyint(d));
    }
    const QVariant& v = ds_->fieldValueRef(index_);
    if (isNull(v))
        return 0;
    if (isIntegralVariant(v))
        return v.toLongLong();
    if (isNumberVariant(v))
        return static_cast<qint64>(std::nearbyint(v.toDouble()));
    // Rounded down, not to the nearest: the time is the fraction of the day, and 18:00 (.75) would
    // otherwise count as the next day.
    if (v.typeId() == QMetaType::QDateTime)
        return static_cast<qint64>(std::floor(ParaDiaFracao(v.toDateTime())));
    return StrToInt64(VariantToStr(v));
}

int Field::AsInteger() const
{
    const qint64 n = AsLargeInt();
    // Raises an error for a number beyond 32 bits, which a bare cast would cut silently.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        erroForaDoIntervalo(def_.name, QVariant::fromValue(n));
    return static_cast<int>(n);
}

double Field::asFloat() const
{
    if (def_.type == FieldType::String || def_.type == FieldType::Memo)
        return StrToFloat(AsString());
    if (const ColunasTipadas::Vaga vaga = ds_->vagaAtual(); vaga != ColunasTipadas::kNenhuma) {
        double d = 0;
        // Read from the typed cell when it can be, without building a QVariant; null and the rarer
        // kinds are settled below, null as 0.
        if (ds_->colunas_.LeReal(vaga, index_, d))
            return d;
    }
    const QVariant& v = ds_->fieldValueRef(index_);
    if (isNull(v))
        return 0;
    if (isNumberVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QDateTime)
        return ParaDiaFracao(v.toDateTime());
    return StrToFloat(VariantToStr(v));
}

QDateTime Field::AsDateTime() const
{
    const QVariant& v = ds_->fieldValueRef(index_);
    if (def_.type == FieldType::String || def_.type == FieldType::Memo)
        return StrToDateTime(AsString());
    if (isNull(v))
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return DataHoraLocal(v.toDate());
    if (isNumberVariant(v))
        return DeDiaFracao(v.toDouble());
    return StrToDateTime(VariantToStr(v));
}

bool Field::AsBoolean() const
{
    const QVariant& v = ds_->fieldValueRef(index_);
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::QString)
        return Converte(v).toBool();
    return v.toBool();
}

QByteArray Field::AsBytes() const
{
    const QVariant& v = ds_->fieldValueRef(index_);
    if (isNull(v))
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // A value that is not bytes is given as the UTF-8 of its text.
    return AsString().toUtf8();
}

QVariant Field::OldValue() const
{
    auto* r = ds_->currentRow();
    if (!r)
        return QVariant();
    // A modified row keeps its earlier values in a slot of their own. An inserted row has none, so
    // its fields give null, and in an untouched row the old value is the present one.
    if (r->status == UpdateStatus::Modified && r->original != ColunasTipadas::kNenhuma)
        return ds_->colunas_.Valor(r->original, index_);
    if (r->status == UpdateStatus::Inserted)
        return QVariant();
    return ds_->colunas_.Valor(r->vaga, index_);
}

QString Field::DisplayText() const { return DisplayTextOf(Value()); }

QString Field::DisplayTextOf(const QVariant& v) const
{
    // The handler replaces all the formatting below and is called for null values too.
    if (OnGetText)
        return OnGetText(v);
    if (isNull(v))
        return QString();
    if (!DisplayFormat.isEmpty()) {
        if (IsNumericType(def_.type))
            return FormatFloat(DisplayFormat, v.toDouble());
        if (def_.type == FieldType::DateTime) {
            QString f = DisplayFormat;
            // Turns the format's letters into Qt's: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy HH:mm".
            // Months go first, told by the slash beside them; were "nn" turned into "mm" earlier,
            // minutes next to a slash would be taken for months.
            f.replace(QLatin1String("mm/"), QLatin1String("MM/")).replace(QLatin1String("/mm"), QLatin1String("/MM"));
            f.replace(QLatin1String("nn"), QLatin1String("mm")).replace(QLatin1String("hh"), QLatin1String("HH"));
            return Converte(v).toDateTime().toString(f);
        }
    }
    if (def_.type == FieldType::String || def_.type == FieldType::Memo)
        return v.toString();
    return VariantToStr(v);
}

// ---------------------------------------------------------------- RowView

QVariant RowView::Value(const QString& campo) const { return Value(ds_.FieldByName(campo).Index()); }

// Reads the slot of its own row and not the cursor's, so a filter can look at rows that are not
// current.
QVariant RowView::Value(int indice) const { return ds_.colunas_.Valor(vaga_, indice); }

QString RowView::AsString(const QString& campo) const { return VariantToStr(Value(campo)); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QString name) : name_(std::move(name)) {}

DataSet::~DataSet()
{
    // Walks a copy, because an observer may leave the list while it is being told.
    const auto copia = observers_;
    for (auto* o : copia)
        o->dataSetEvent(*this, DataSetObserver::Event::Destroyed, -1);
}

Field& DataSet::AddField(const FieldDef& def)
{
    if (Active())
        throw Erro(QStringLiteral("Não é possível incluir campos em '%1' aberto").arg(name_));
    if (indice_.Contem(def.name))
        throw Erro(QStringLiteral("Campo '%1' duplicado em '%2'").arg(def.name, name_));
    // The field's index is its position in fields_, indice_ and colunas_ alike, so the three must
    // grow together and in the same order.
    fields_.push_back(std::make_unique<Field>(this, FieldCount(), def));
    indice_.Acrescenta(def.name);
    colunas_.AcrescentaColuna(def.type);
    // The slot kept as a model for new rows dates from before this column, so it is released and
    // forgotten.
    colunas_.Libera(modeloNovaLinha_);
    modeloNovaLinha_ = kSemVaga;
    return *fields_.back();
}

Field& DataSet::AddField(const QString& name, FieldType type, int size)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return AddField(d);
}

void DataSet::ClearFields()
{
    if (Active())
        throw Erro(QStringLiteral("Não é possível remover campos de '%1' aberto").arg(name_));
    // The rows' values go with their columns.
    ClearRows();
    fields_.clear();
    // Nothing here calls SetRequired(false) for the fields just dropped, so their count is reset
    // by hand.
    obrigatorios_ = 0;
    indice_.Limpa();
    colunas_.Limpa();
}

// Gives null for an unknown name; FieldByName raises an error instead.
Field* DataSet::FindField(const QString& name) const
{
    const int i = indice_.Procura(name);
    return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

Field& DataSet::FieldByName(const QString& name) const
{
    Field* f = FindField(name);
    if (!f)
        throw Erro(QStringLiteral("%1: Campo '%2' não encontrado").arg(name_.isEmpty() ? QStringLiteral("DataSet") : name_, name));
    return *f;
}

int DataSet::FieldIndex(const QString& name) const { return indice_.Procura(name); }

QStringList DataSet::FieldNames() const
{
    QStringList r;
    for (const auto& f : fields_)
        r << f->FieldName();
    return r;
}

void DataSet::checkActive() const
{
    if (!Active())
        throw Erro(QStringLiteral("%1: Não é possível executar esta operação em um conjunto de dados fechado")
                       .arg(name_.isEmpty() ? QStringLiteral("DataSet") : name_));
}

void DataSet::setState(DataSetState s)
{
    // Observers hear of real changes only. Opening, closing and emptying set state_ directly and
    // send Reset in place of this event.
    if (state_ == s)
        return;
    state_ = s;
    Notify(DataSetObserver::Event::StateChanged);
}

void DataSet::Open()
{
    // Opening an open dataset does nothing, and its handlers are not called.
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    OpenWithRows();
    if (AfterOpen)
        AfterOpen(*this);
}

void DataSet::OpenWithRows()
{
    // The rows must already be in rows_. The state is set before the view is built, so a filter
    // that asks finds the dataset open.
    state_ = DataSetState::Browse;
    rebuildView();
    // Opening starts at the first row, whatever row rebuildView settled on. Begin is then true in
    // any case, end just when there are no rows.
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    Notify(DataSetObserver::Event::Reset);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // BeforeClose still sees the rows; observers and AfterClose find them gone.
    ClearRows();
    state_ = DataSetState::Inactive;
    Notify(DataSetObserver::Event::Reset);
    if (AfterClose)
        AfterClose(*this);
}

void DataSet::ClearRows()
{
    // The room of the lists too: a large dataset closed or emptied gives its memory back.
    Linhas().swap(rows_);
    idsInOrder_ = true;
    changed_.clear();
    // The view holds bare pointers to the rows released above, so nothing may read it before it is
    // emptied here.
    Visiveis().swap(view_);
    std::vector<DeletedRow>().swap(deleted_);
    // These slots are only forgotten, not released one by one: LiberaTodas below takes them all
    // back.
    buffer_ = kSemVaga;
    modeloNovaLinha_ = kSemVaga;
    editaNoLugar_ = false;
    desfazer_ = kSemVaga;
    guardadas_.clear();
    // Cleared together with guardadas_: a flag left on would make guardaAntes skip saving that
    // field in the next edit.
    std::fill(guardada_.begin(), guardada_.end(), 0);
    colunas_.LiberaTodas();
    cur_ = -1;
    eof_ = bof_ = true;
    modified_ = false;
}

void DataSet::CreateDataSet()
{
    if (Active())
        Close();
    // Close does nothing for a dataset that was not open, and rows may have been put there before
    // opening; they go too.
    ClearRows();
    Open();
}

void DataSet::EmptyDataSet()
{
    checkActive();
    ClearRows();
    // The dataset stays open and an edit under way is dropped, without calling the open or close
    // handlers.
    state_ = DataSetState::Browse;
    Notify(DataSetObserver::Event::Reset);
}

bool DataSet::passes(const Row& r) const
{
    // A row passes when filtering is off or no filter function is set.
    return !filtered_ || !filter_ || filter_(RowView(*this, r.vaga));
}

void DataSet::rebuildView(qint64 manter)
{
    // Taken before the view is cleared. The row to stay on is the one asked for or, with a
    // negative manter, the current one; 0 means none.
    const qint64 atual = manter >= 0 ? manter
                         : (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) ? view_[static_cast<size_t>(cur_)]->id
                                                                                : 0;
    view_.clear();
    view_.reserve(rows_.size());
    // Rows are taken in the order of rows_ and sorted afterwards. The cursor is found again by id,
    // since a row's position may have changed.
    for (const auto& r : rows_)
        if (passes(*r))
            view_.push_back(r.get());
    sortView();
    cur_ = -1;
    if (atual) {
        for (size_t i = 0; i < view_.size(); ++i)
            if (view_[i]->id == atual) {
                cur_ = static_cast<int>(i);
                break;
            }
    }
    // The row was filtered out, or there was none to keep: the cursor goes to the first.
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    if (view_.empty())
        eof_ = bof_ = true;
}

DataSet::Row* DataSet::currentRow() const
{
    // The cursor is -1 or out of range when there is no row, so callers must be ready for null.
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size()))
        return nullptr;
    return view_[static_cast<size_t>(cur_)];
}

QVariant DataSet::fieldValue(int index) const
{
    const Vaga vaga = vagaAtual();
    return vaga == kSemVaga ? QVariant() : colunas_.Valor(vaga, index);
}

const QVariant& DataSet::fieldValueRef(int index) const
{
    // Lives on after the call, so a reference can be returned even with no row.
    static const QVariant nulo;
    const Vaga vaga = vagaAtual();
    if (vaga == kSemVaga)
        return nulo;
    return colunas_.Ref(vaga, index);
}

std::vector<QVariant> DataSet::valoresDe(Vaga vaga) const
{
    std::vector<QVariant> valores;
    valores.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
        valores.push_back(colunas_.Valor(vaga, static_cast<int>(i)));
    return valores;
}

// Values in field order; a field past the end of the list is null.
void DataSet::poeValores(Vaga vaga, const std::vector<QVariant>& valores)
{
    for (size_t i = 0; i < fields_.size(); ++i)
        colunas_.Poe(vaga, static_cast<int>(i), i < valores.size() ? valores[i] : QVariant());
}

namespace {

[[noreturn]] [[gnu::noinline, gnu::cold]] void erroForaDeEdicao(const QString& nome)
{
    throw Erro(QStringLiteral("%1: O conjunto de dados não está em modo de edição ou inserção")
                   .arg(nome.isEmpty() ? QStringLiteral("DataSet") : nome));
}

} // namespace

// The common path of field writes, with escreveValor putting the value in the slot it is given.
// The order matters: the state is checked before anything changes, the old value is saved before
// it is overwritten, and the handler and observers run once the new one is in place.
template <class Escreve>
void DataSet::escreve(int index, Escreve&& escreveValor)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) [[unlikely]]
        erroForaDeEdicao(name_);
    Field& f = *fields_[static_cast<size_t>(index)];
    // In an edit made directly on the row's own slot there is no other copy of the old value to go
    // back to.
    if (editaNoLugar_)
        guardaAntes(index);
    escreveValor(colunas_, buffer_);
    modified_ = true;
    if (f.OnChange)
        f.OnChange(f);
    // Disabled controls silence the observers only; modified_ is set and OnChange called all the
    // same.
    if (controlsDisabled_ == 0 && !observers_.empty())
        Notify(DataSetObserver::Event::FieldChanged, cur_);
}

void DataSet::guardaAntes(int index)
{
    const auto i = static_cast<size_t>(index);
    if (guardada_.size() <= i)
        guardada_.resize(fields_.size() > i ? fields_.size() : i + 1, 0);
    // Only the first change of a field in an edit is saved: after 10, 20 and 30, undoing must give
    // 10 and not 20.
    if (guardada_[i])
        return;
    // One spare slot holds the saved values; it is made when first needed and kept for later
    // edits.
    if (desfazer_ == kSemVaga)
        desfazer_ = colunas_.Nova();
    colunas_.CopiaCelulaEntre(buffer_, desfazer_, index);
    guardada_[i] = 1;
    guardadas_.push_back(index);
}

// Ends an edit made in place, putting the saved values back when restaura is true. It visits just
// the columns changed, so a wide row with one change costs one copy.
void DataSet::terminaNoLugar(bool restaura)
{
    for (const int c : guardadas_) {
        if (restaura)
            colunas_.CopiaCelulaEntre(desfazer_, buffer_, c);
        // Emptied in both cases, so the spare slot does not go on holding old values, such as a
        // reference to a text.
        colunas_.Anula(desfazer_, c);
        guardada_[static_cast<size_t>(c)] = 0;
    }
    guardadas_.clear();
    editaNoLugar_ = false;
}

void DataSet::poeValor(int index, const QVariant& valor)
{
    // The value must already be of the field's type: no conversion happens from here on.
    escreve(index, [index, &valor](ColunasTipadas& colunas, Vaga vaga) { colunas.Poe(vaga, index, valor); });
}

} // namespace kt
