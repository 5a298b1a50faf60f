#include "core/dataset.h"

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

bool IsIntegerType(FieldType t)
{
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32 || t == FieldType::Int64 ||
           t == FieldType::Bcd;
}

bool IsNumericType(FieldType t) { return IsIntegerType(t) || t == FieldType::Float; }

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isNumberVariant(const QVariant& v) { return IsNumberVariant(v); }

} // namespace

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

bool isIntegralVariant(const QVariant& v)
{
    return isNumberVariant(v) && v.typeId() != QMetaType::Float && v.typeId() != QMetaType::Double;
}

[[noreturn]] void erroForaDoIntervalo(const QString& campo, const QVariant& v)
{
    throw ErroConversao(QStringLiteral("O valor %1 está fora do intervalo do campo '%2'").arg(VariantToStr(v), campo));
}

} // namespace

// ---------------------------------------------------------------- Field

Field::Field(DataSet* dataSet, int index, FieldDef def) : ds_(dataSet), index_(index), def_(std::move(def))
{
    Required = def_.required;
}

QVariant Field::Value() const { return ds_->fieldValue(index_); }

const QVariant& Field::ValueRef() const { return ds_->fieldValueRef(index_); }

void Field::SetValue(const QVariant& valor) { ds_->poeValor(index_, Converte(valor)); }

namespace {

// The type a field keeps its values as (Unknown: none, any value goes as it is).
QMetaType::Type tipoGuardado(FieldType t)
{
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
    // A value already of the kept type converts to itself: it is moved in as it is.
    if (valor.typeId() == tipoGuardado(def_.type) && !valor.isNull())
        ds_->poeValor(index_, std::move(valor));
    else
        ds_->poeValor(index_, Converte(valor));
}

// A null converts to null whatever the field's type.
void Field::Clear() { ds_->poeValor(index_, QVariant()); }

void Field::SetAsString(const QString& v)
{
    if (def_.type == FieldType::String || def_.type == FieldType::Memo)
        ds_->poeValor(index_, QVariant(v));
    else
        SetValue(QVariant(v));
}

void Field::SetAsInteger(qint64 v)
{
    if (def_.type == FieldType::Int64 || def_.type == FieldType::Bcd)
        ds_->poeValor(index_, QVariant::fromValue(v));
    else
        SetValue(QVariant::fromValue(v));
}

void Field::SetAsFloat(double v)
{
    if (def_.type == FieldType::Float)
        ds_->poeValor(index_, QVariant(v));
    else
        SetValue(QVariant(v));
}

void Field::SetAsDateTime(const QDateTime& v)
{
    if (def_.type == FieldType::DateTime)
        ds_->poeValor(index_, QVariant(v));
    else
        SetValue(QVariant(v));
}

bool Field::IsNull() const { return isNull(ds_->fieldValueRef(index_)); }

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
            n = v.toLongLong();
        } else if (isNumberVariant(v)) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                erroForaDoIntervalo(def_.name, v);
            n = static_cast<qint64>(std::nearbyint(d));
        } else {
            n = StrToInt64(VariantToStr(v));
        }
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

qint64 Field::AsLargeInt() const
{
    const QVariant& v = ds_->fieldValueRef(index_);
    switch (def_.type) {
    case FieldType::String:
    case FieldType::Memo:
        return StrToInt64(AsString());
    default:
        break;
    }
    if (isNull(v))
        return 0;
    if (isIntegralVariant(v))
        return v.toLongLong();
    if (isNumberVariant(v))
        return static_cast<qint64>(std::nearbyint(v.toDouble()));
    if (v.typeId() == QMetaType::QDateTime)
        return static_cast<qint64>(std::floor(ParaDiaFracao(v.toDateTime())));
    return StrToInt64(VariantToStr(v));
}

int Field::AsInteger() const
{
    const qint64 n = AsLargeInt();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        erroForaDoIntervalo(def_.name, QVariant::fromValue(n));
    return static_cast<int>(n);
}

double Field::AsFloat() const
{
    if (def_.type == FieldType::String || def_.type == FieldType::Memo)
        return StrToFloat(AsString());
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
    return AsString().toUtf8();
}

QVariant Field::OldValue() const
{
    auto* r = ds_->currentRow();
    if (!r)
        return QVariant();
    if (r->status == UpdateStatus::Modified && !r->original.empty())
        return r->original[static_cast<size_t>(index_)];
    if (r->status == UpdateStatus::Inserted)
        return QVariant();
    return r->values[static_cast<size_t>(index_)];
}

QString Field::DisplayText() const { return DisplayTextOf(Value()); }

QString Field::DisplayTextOf(const QVariant& v) const
{
    if (OnGetText)
        return OnGetText(v);
    if (isNull(v))
        return QString();
    if (!DisplayFormat.isEmpty()) {
        if (IsNumericType(def_.type))
            return FormatFloat(DisplayFormat, v.toDouble());
        if (def_.type == FieldType::DateTime) {
            QString f = DisplayFormat;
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

QVariant RowView::Value(const QString& campo) const
{
    return valores_[static_cast<size_t>(ds_.FieldByName(campo).Index())];
}

QString RowView::AsString(const QString& campo) const { return VariantToStr(Value(campo)); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QString name) : name_(std::move(name)) {}

DataSet::~DataSet()
{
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
    fields_.push_back(std::make_unique<Field>(this, FieldCount(), def));
    indice_.Acrescenta(def.name);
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
    fields_.clear();
    indice_.Limpa();
}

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
    if (state_ == s)
        return;
    state_ = s;
    Notify(DataSetObserver::Event::StateChanged);
}

void DataSet::Open()
{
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
    state_ = DataSetState::Browse;
    rebuildView();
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
    ClearRows();
    state_ = DataSetState::Inactive;
    Notify(DataSetObserver::Event::Reset);
    if (AfterClose)
        AfterClose(*this);
}

void DataSet::ClearRows()
{
    rows_.clear();
    idsInOrder_ = true;
    changed_.clear();
    view_.clear();
    deleted_.clear();
    // The buffer's room too: with no row left the rows' memory goes back to the heap.
    ValoresLinha(AlocadorLinha(&reserva_)).swap(buffer_);
    cur_ = -1;
    eof_ = bof_ = true;
    modified_ = false;
}

void DataSet::CreateDataSet()
{
    if (Active())
        Close();
    ClearRows();
    Open();
}

void DataSet::EmptyDataSet()
{
    checkActive();
    ClearRows();
    state_ = DataSetState::Browse;
    Notify(DataSetObserver::Event::Reset);
}

bool DataSet::passes(const Row& r) const
{
    return !filtered_ || !filter_ || filter_(RowView(*this, r.values));
}

void DataSet::rebuildView(qint64 manter)
{
    const qint64 atual = manter >= 0 ? manter
                         : (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) ? view_[static_cast<size_t>(cur_)]->id
                                                                                : 0;
    view_.clear();
    view_.reserve(rows_.size());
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
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    if (view_.empty())
        eof_ = bof_ = true;
}

DataSet::Row* DataSet::currentRow() const
{
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size()))
        return nullptr;
    return view_[static_cast<size_t>(cur_)];
}

QVariant DataSet::fieldValue(int index) const { return fieldValueRef(index); }

const QVariant& DataSet::fieldValueRef(int index) const
{
    static const QVariant nulo;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_[static_cast<size_t>(index)];
    const Row* r = currentRow();
    if (!r)
        return nulo;
    return r->values[static_cast<size_t>(index)];
}

void DataSet::setFieldValue(int index, QVariant valor) { poeValor(index, std::move(valor)); }

namespace {

[[noreturn]] [[gnu::noinline, gnu::cold]] void erroForaDeEdicao(const QString& nome)
{
    throw Erro(QStringLiteral("%1: O conjunto de dados não está em modo de edição ou inserção")
                   .arg(nome.isEmpty() ? QStringLiteral("DataSet") : nome));
}

} // namespace

void DataSet::poeValor(int index, QVariant&& valor)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) [[unlikely]]
        erroForaDeEdicao(name_);
    Field& f = *fields_[static_cast<size_t>(index)];
    buffer_[static_cast<size_t>(index)].swap(valor);
    modified_ = true;
    if (f.OnChange)
        f.OnChange(f);
    if (controlsDisabled_ == 0 && !observers_.empty())
        Notify(DataSetObserver::Event::FieldChanged, cur_);
}

void DataSet::beforeMove()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
}

void DataSet::scrolled(bool notify)
{
    if (notify)
        Notify(DataSetObserver::Event::Scrolled, cur_);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::CheckBrowseMode()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::First()
{
    beforeMove();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    scrolled();
}

void DataSet::Last()
{
    beforeMove();
    cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    scrolled();
}

void DataSet::Next()
{
    beforeMove();
    if (cur_ + 1 < static_cast<int>(view_.size())) {
        ++cur_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

void DataSet::Prior()
{
    beforeMove();
    if (cur_ > 0) {
        --cur_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

int DataSet::MoveBy(int distancia)
{
    int feito = 0;
    while (distancia > 0 && !Eof()) {
        const int antes = cur_;
        Next();
        if (cur_ != antes)
            ++feito;
        --distancia;
    }
    while (distancia < 0 && !Bof()) {
        const int antes = cur_;
        Prior();
        if (cur_ != antes)
            --feito;
        ++distancia;
    }
    return feito;
}

int DataSet::RecordCount() const { return static_cast<int>(view_.size()); }

int DataSet::RecNo() const { return currentRow() ? cur_ + 1 : 0; }

void DataSet::SetRecNo(int recNo)
{
    beforeMove();
    if (view_.empty())
        return;
    cur_ = std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1;
    bof_ = eof_ = false;
    scrolled();
}

DataSet::Bookmark DataSet::GetBookmark() const
{
    const Row* r = currentRow();
    return r ? r->id : 0;
}

namespace {

// Position of the row with this id in rows kept in the order of their ids, or `n`.
template <typename Linhas>
size_t posicaoOrdenada(const Linhas& linhas, qint64 id)
{
    const auto it = std::lower_bound(linhas.begin(), linhas.end(), id, [](const auto& r, qint64 v) { return r->id < v; });
    return it != linhas.end() && (*it)->id == id ? static_cast<size_t>(it - linhas.begin()) : linhas.size();
}

template <typename Linhas>
size_t posicaoQualquer(const Linhas& linhas, qint64 id)
{
    for (size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i]->id == id)
            return i;
    return linhas.size();
}

} // namespace

int DataSet::ViewIndexOf(qint64 rowId) const
{
    // The view keeps the stored rows' order, so it is ordered by id whenever they are.
    const size_t i = idsInOrder_ ? posicaoOrdenada(view_, rowId) : posicaoQualquer(view_, rowId);
    return i < view_.size() ? static_cast<int>(i) : -1;
}

qint64 DataSet::CurrentRowId() const { return GetBookmark(); }

bool DataSet::BookmarkValid(Bookmark b) const { return b != 0 && ViewIndexOf(b) >= 0; }

void DataSet::GotoBookmark(Bookmark b)
{
    const int i = ViewIndexOf(b);
    if (i < 0)
        throw Erro(QStringLiteral("Registro não encontrado"));
    beforeMove();
    cur_ = i;
    bof_ = eof_ = false;
    scrolled();
}

void DataSet::Append()
{
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    buffer_.clear();
    buffer_.resize(fields_.size());
    insertAt_ = -1;
    state_ = DataSetState::Insert;
    if (OnNewRecord)
        OnNewRecord(*this);
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterInsert)
        AfterInsert(*this);
}

void DataSet::Insert()
{
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    buffer_.assign(fields_.size(), QVariant());
    insertAt_ = currentRow() ? cur_ : -1;
    state_ = DataSetState::Insert;
    if (OnNewRecord)
        OnNewRecord(*this);
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterInsert)
        AfterInsert(*this);
}

void DataSet::Edit()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (view_.empty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    buffer_ = currentRow()->values;
    state_ = DataSetState::Edit;
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterEdit)
        AfterEdit(*this);
}

size_t DataSet::rowIndexOf(qint64 id) const
{
    return idsInOrder_ ? posicaoOrdenada(rows_, id) : posicaoQualquer(rows_, id);
}

DataSet::LinhaGuardada DataSet::novaLinha()
{
    return LinhaGuardada(std::pmr::polymorphic_allocator<Row>(&reserva_).new_object<Row>(&reserva_),
                         DevolveLinha{&reserva_});
}

void DataSet::insertRow(size_t pos, LinhaGuardada r)
{
    const qint64 id = r->id;
    if ((pos > 0 && rows_[pos - 1]->id > id) || (pos < rows_.size() && rows_[pos]->id < id))
        idsInOrder_ = false;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(r));
}

void DataSet::Post()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Erro(QStringLiteral("%1: O conjunto de dados não está em modo de edição ou inserção")
                       .arg(name_.isEmpty() ? QStringLiteral("DataSet") : name_));
    if (BeforePost)
        BeforePost(*this);
    for (const auto& f : fields_)
        if (f->Required && isNull(buffer_[static_cast<size_t>(f->Index())]))
            throw Erro(QStringLiteral("O campo '%1' deve ter um valor").arg(f->Label()));

    int linhaNotificada = -1;
    DataSetObserver::Event evento = DataSetObserver::Event::RowChanged;
    if (state_ == DataSetState::Edit) {
        Row* r = currentRow();
        if (LogChanges && r->status == UpdateStatus::Unmodified) {
            r->original = r->values;
            r->status = UpdateStatus::Modified;
            r->seq = nextSeq_++;
            changed_.insert(r->id);
        }
        // A filter runs before the state goes back to browse and may read the buffer. The
        // row's old values go to the buffer, which keeps their room for the next edit.
        if (filtered_)
            r->values = buffer_;
        else
            r->values.swap(buffer_);
        linhaNotificada = cur_;
        if (filtered_) {
            rebuildView();
            evento = DataSetObserver::Event::Reset;
        }
    } else {
        auto nova = novaLinha();
        nova->id = nextId_++;
        nova->values = filtered_ ? buffer_ : std::move(buffer_);
        if (LogChanges) {
            nova->status = UpdateStatus::Inserted;
            nova->seq = nextSeq_++;
            changed_.insert(nova->id);
        }
        Row* p = nova.get();
        size_t pos = rows_.size();
        if (insertAt_ >= 0 && insertAt_ < static_cast<int>(view_.size()))
            pos = rowIndexOf(view_[static_cast<size_t>(insertAt_)]->id);
        insertRow(pos, std::move(nova));
        if (filtered_ || insertAt_ >= 0) {
            rebuildView();
            evento = DataSetObserver::Event::Reset;
            const int i = ViewIndexOf(p->id);
            if (i >= 0)
                cur_ = i;
        } else {
            // An append lands at the end of the view: no need to look for it.
            if (passes(*p)) {
                view_.push_back(p);
                cur_ = static_cast<int>(view_.size()) - 1;
            }
            evento = DataSetObserver::Event::RowInserted;
        }
        linhaNotificada = cur_;
        bof_ = eof_ = false;
    }
    buffer_.clear();
    state_ = DataSetState::Browse;
    modified_ = false;
    Notify(evento, linhaNotificada);
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterPost)
        AfterPost(*this);
}

void DataSet::Cancel()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    buffer_.clear();
    state_ = DataSetState::Browse;
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    Notify(DataSetObserver::Event::RowChanged, cur_);
    if (AfterCancel)
        AfterCancel(*this);
}

void DataSet::Delete()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (view_.empty())
        throw Erro(QStringLiteral("Não é possível executar esta operação em um conjunto de dados vazio"));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (state_ == DataSetState::Edit) {
        buffer_.clear();
        state_ = DataSetState::Browse;
        modified_ = false;
    }
    Row* r = currentRow();
    const size_t pos = rowIndexOf(r->id);
    if (LogChanges && r->status != UpdateStatus::Inserted) {
        DeletedRow d{r->id, 0, ValoresLinha(AlocadorLinha(&reserva_)), 0, 0};
        d.seq = r->status == UpdateStatus::Modified ? r->seq : nextSeq_++;
        d.original = r->status == UpdateStatus::Modified ? r->original : r->values;
        d.position = pos;
        d.after = pos > 0 ? rows_[pos - 1]->id : 0;
        deleted_.push_back(std::move(d));
    }
    changed_.erase(r->id);
    const int removida = cur_;
    view_.erase(view_.begin() + cur_);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos));
    if (cur_ >= static_cast<int>(view_.size()))
        cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = view_.empty();
    bof_ = view_.empty();
    Notify(DataSetObserver::Event::RowRemoved, removida);
    if (AfterDelete)
        AfterDelete(*this);
    scrolled(false);
}

namespace {

bool valoresIguais(const QVariant& campo, const QVariant& procurado, const LocateOptions& o)
{
    const bool n1 = isNull(campo), n2 = isNull(procurado);
    if (n1 || n2) {
        if (n1 && n2)
            return true;
        // An empty text matches a null text.
        const QVariant& outro = n1 ? procurado : campo;
        return outro.typeId() == QMetaType::QString && outro.toString().isEmpty();
    }
    if (isNumberVariant(campo) && isNumberVariant(procurado)) {
        if (isIntegralVariant(campo) && isIntegralVariant(procurado))
            return campo.toLongLong() == procurado.toLongLong();
        return campo.toDouble() == procurado.toDouble();
    }
    if (isNumberVariant(campo) && procurado.typeId() == QMetaType::QString) {
        double d = 0;
        return TryStrToFloat(procurado.toString(), d) && d == campo.toDouble();
    }
    if (campo.typeId() == QMetaType::QDateTime || procurado.typeId() == QMetaType::QDateTime)
        return campo.toDateTime() == procurado.toDateTime();
    const QString a = VariantToStr(campo), b = VariantToStr(procurado);
    const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

} // namespace

bool SameValue(const QVariant& a, const QVariant& b) { return valoresIguais(a, b, LocateOptions{}); }

bool DataSet::Locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    CheckBrowseMode();
    const QStringList nomes = fields.split(u';', Qt::SkipEmptyParts);
    if (nomes.size() != values.size())
        throw Erro(QStringLiteral("Locate: %1 campos e %2 valores").arg(nomes.size()).arg(values.size()));
    std::vector<int> idx;
    for (const QString& n : nomes)
        idx.push_back(FieldByName(n.trimmed()).Index());
    for (size_t i = 0; i < view_.size(); ++i) {
        bool ok = true;
        for (size_t k = 0; k < idx.size() && ok; ++k)
            ok = valoresIguais(view_[i]->values[static_cast<size_t>(idx[k])], values[static_cast<qsizetype>(k)], options);
        if (ok) {
            if (BeforeScroll)
                BeforeScroll(*this);
            cur_ = static_cast<int>(i);
            bof_ = eof_ = false;
            scrolled();
            return true;
        }
    }
    return false;
}

namespace {

// Nulls first; numbers as numbers, dates as dates, texts as the locale orders them.
int comparaValores(const QVariant& a, const QVariant& b, FieldType tipo)
{
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsNumericType(tipo) || tipo == FieldType::Boolean) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (tipo == FieldType::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

void DataSet::sortView()
{
    if (sortField_.isEmpty())
        return;
    const int f = FieldIndex(sortField_);
    if (f < 0)
        return;
    const FieldType tipo = fields_[static_cast<size_t>(f)]->DataType();
    const bool desc = sortOrder_ == Qt::DescendingOrder;
    const auto i = static_cast<size_t>(f);
    std::stable_sort(view_.begin(), view_.end(), [&](const Row* x, const Row* y) {
        const QVariant& a = i < x->values.size() ? x->values[i] : QVariant();
        const QVariant& b = i < y->values.size() ? y->values[i] : QVariant();
        const int c = comparaValores(a, b, tipo);
        return desc ? c > 0 : c < 0;
    });
}

void DataSet::SetSort(const QString& campo, Qt::SortOrder ordem)
{
    if (sortField_.compare(campo, Qt::CaseInsensitive) == 0 && sortOrder_ == ordem)
        return;
    sortField_ = campo;
    sortOrder_ = ordem;
    if (!Active())
        return;
    CheckBrowseMode();
    // The current row stays current; the view is rebuilt in the fetch order first, so that
    // clearing the order brings that order back.
    rebuildView();
    if (!view_.empty()) {
        bof_ = cur_ == 0;
        eof_ = false;
    }
    Notify(DataSetObserver::Event::Reset);
}

void DataSet::SetFilter(Filter filtro)
{
    filter_ = std::move(filtro);
    if (filtered_ && Active()) {
        CheckBrowseMode();
        rebuildView();
        Notify(DataSetObserver::Event::Reset);
        First();
    }
}

void DataSet::SetFiltered(bool filtrado)
{
    if (filtered_ == filtrado)
        return;
    filtered_ = filtrado;
    if (Active()) {
        CheckBrowseMode();
        rebuildView();
        Notify(DataSetObserver::Event::Reset);
        First();
    }
}

int DataSet::ChangeCount() const
{
    return static_cast<int>(deleted_.size() + changed_.size());
}

UpdateStatus DataSet::CurrentUpdateStatus() const
{
    const Row* r = currentRow();
    return r ? r->status : UpdateStatus::Unmodified;
}

std::vector<PendingChange> DataSet::PendingChanges() const
{
    std::vector<std::pair<qint64, PendingChange>> lista;
    lista.reserve(changed_.size() + deleted_.size());
    changed_.forEach([&](qint64 id) {
        const size_t i = rowIndexOf(id);
        if (i >= rows_.size())
            return;
        const Row* r = rows_[i].get();
        PendingChange c;
        c.rowId = r->id;
        c.status = r->status;
        if (r->status == UpdateStatus::Modified)
            c.oldValues.assign(r->original.begin(), r->original.end());
        c.newValues.assign(r->values.begin(), r->values.end());
        lista.emplace_back(r->seq, std::move(c));
    });
    for (const auto& d : deleted_) {
        PendingChange c;
        c.rowId = d.id;
        c.status = UpdateStatus::Deleted;
        c.oldValues.assign(d.original.begin(), d.original.end());
        lista.emplace_back(d.seq, std::move(c));
    }
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PendingChange> r;
    r.reserve(lista.size());
    for (auto& p : lista)
        r.push_back(std::move(p.second));
    return r;
}

void DataSet::CommitChange(qint64 rowId, UpdateStatus status)
{
    if (status == UpdateStatus::Deleted) {
        deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(), [&](const DeletedRow& d) { return d.id == rowId; }),
                       deleted_.end());
        return;
    }
    const size_t i = rowIndexOf(rowId);
    if (i < rows_.size()) {
        rows_[i]->status = UpdateStatus::Unmodified;
        rows_[i]->original.clear();
        rows_[i]->seq = 0;
    }
    changed_.erase(rowId);
}

void DataSet::RevertChange(qint64 rowId, UpdateStatus status)
{
    // Taken before any row goes away: the view may point to it.
    const qint64 atual = CurrentRowId();
    if (status == UpdateStatus::Deleted) {
        auto it = std::find_if(deleted_.begin(), deleted_.end(), [&](const DeletedRow& d) { return d.id == rowId; });
        if (it == deleted_.end())
            return;
        auto r = novaLinha();
        r->id = it->id;
        r->values = std::move(it->original);
        size_t pos = 0;
        if (it->after != 0) {
            const size_t a = rowIndexOf(it->after);
            pos = a < rows_.size() ? a + 1 : std::min(it->position, rows_.size());
        }
        insertRow(pos, std::move(r));
        deleted_.erase(it);
    } else {
        const size_t i = rowIndexOf(rowId);
        if (i >= rows_.size())
            return;
        changed_.erase(rowId);
        if (rows_[i]->status == UpdateStatus::Inserted) {
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (rows_[i]->status == UpdateStatus::Modified) {
            rows_[i]->values = rows_[i]->original;
            rows_[i]->original.clear();
            rows_[i]->status = UpdateStatus::Unmodified;
            rows_[i]->seq = 0;
        }
    }
    if (Active()) {
        rebuildView(atual);
        eof_ = view_.empty();
        bof_ = view_.empty();
        Notify(DataSetObserver::Event::Reset);
    }
}

UpdateStatus DataSet::UpdateStatusAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return UpdateStatus::Unmodified;
    return view_[static_cast<size_t>(row)]->status;
}

UpdateStatus DataSet::UpdateStatusOf(qint64 rowId) const
{
    for (const auto& d : deleted_)
        if (d.id == rowId)
            return UpdateStatus::Deleted;
    const size_t i = rowIndexOf(rowId);
    return i < rows_.size() ? rows_[i]->status : UpdateStatus::Unmodified;
}

void DataSet::SetPendingValues(qint64 rowId, const std::vector<QVariant>& valores)
{
    const size_t i = rowIndexOf(rowId);
    if (i >= rows_.size() || rows_[i]->status == UpdateStatus::Unmodified)
        return;
    rows_[i]->values.assign(valores.begin(), valores.end());
    rows_[i]->values.resize(fields_.size());
    if (Active())
        Notify(DataSetObserver::Event::RowChanged, ViewIndexOf(rowId));
}

void DataSet::SetOriginalValues(qint64 rowId, const std::vector<QVariant>& valores)
{
    for (auto& d : deleted_)
        if (d.id == rowId) {
            d.original.assign(valores.begin(), valores.end());
            d.original.resize(fields_.size());
            return;
        }
    const size_t i = rowIndexOf(rowId);
    if (i < rows_.size() && rows_[i]->status == UpdateStatus::Modified) {
        rows_[i]->original.assign(valores.begin(), valores.end());
        rows_[i]->original.resize(fields_.size());
    }
}

void DataSet::RefreshRow(qint64 rowId, const std::vector<QVariant>& valores)
{
    if (UpdateStatusOf(rowId) == UpdateStatus::Deleted)
        RevertChange(rowId, UpdateStatus::Deleted);
    const size_t i = rowIndexOf(rowId);
    if (i >= rows_.size())
        return;
    Row& r = *rows_[i];
    r.values.assign(valores.begin(), valores.end());
    r.values.resize(fields_.size());
    r.original.clear();
    r.status = UpdateStatus::Unmodified;
    r.seq = 0;
    changed_.erase(rowId);
    if (Active()) {
        rebuildView();
        eof_ = view_.empty();
        bof_ = view_.empty();
        Notify(DataSetObserver::Event::Reset);
    }
}

void DataSet::MergeChangeLog()
{
    deleted_.clear();
    changed_.clear();
    for (auto& r : rows_) {
        r->status = UpdateStatus::Unmodified;
        r->original.clear();
        r->seq = 0;
    }
}

void DataSet::CancelUpdates()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Cancel();
    auto changes = PendingChanges();
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        RevertChange(it->rowId, it->status);
}

void DataSet::AppendRaw(std::vector<QVariant> valores)
{
    ValoresLinha linha{AlocadorLinha(&reserva_)};
    linha.reserve(std::max(fields_.size(), valores.size()));
    linha.assign(std::make_move_iterator(valores.begin()), std::make_move_iterator(valores.end()));
    AppendRaw(std::move(linha));
}

void DataSet::AppendRaw(ValoresLinha&& valores)
{
    valores.resize(fields_.size());
    auto r = novaLinha();
    r->id = nextId_++;
    r->values = std::move(valores);
    Row* p = r.get();
    rows_.push_back(std::move(r));
    if (Active() && passes(*p)) {
        view_.push_back(p);
        if (cur_ < 0) {
            cur_ = 0;
            eof_ = bof_ = false;
        }
        Notify(DataSetObserver::Event::RowInserted, static_cast<int>(view_.size()) - 1);
    }
}

void DataSet::ReserveRows(size_t n) { rows_.reserve(n); }

QVariant DataSet::ValueAt(int row, int field) const
{
    if (row == cur_ && (state_ == DataSetState::Edit))
        return buffer_[static_cast<size_t>(field)];
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return QVariant();
    return view_[static_cast<size_t>(row)]->values[static_cast<size_t>(field)];
}

void DataSet::SetValueAt(int row, int field, const QVariant& valor)
{
    if (row != cur_)
        SetRecNo(row + 1);
    Edit();
    Fields(field).SetValue(valor);
}

void DataSet::EnableControls()
{
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        Notify(DataSetObserver::Event::Reset);
}

void DataSet::AddObserver(DataSetObserver* o)
{
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void DataSet::RemoveObserver(DataSetObserver* o)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void DataSet::Notify(DataSetObserver::Event e, int row)
{
    if (controlsDisabled_ > 0 || observers_.empty())
        return;
    const auto copia = observers_;
    for (auto* o : copia)
        o->dataSetEvent(*this, e, row);
}

// ---------------------------------------------------------------- FieldFilter

namespace {

// -1, 0 or 1; nullopt when the two cannot be compared.
std::optional<int> comparaValores(const Field& f, const QVariant& campo, const QVariant& procurado, Qt::CaseSensitivity cs)
{
    if (IsNumericType(f.DataType())) {
        double a = campo.toDouble(), b = 0;
        if (isNumberVariant(procurado))
            b = procurado.toDouble();
        else if (!TryStrToFloat(VariantToStr(procurado).trimmed(), b))
            return std::nullopt;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (f.DataType() == FieldType::DateTime) {
        QDateTime b;
        try {
            b = f.Converte(procurado).toDateTime();
        } catch (const ErroConversao&) {
            return std::nullopt;
        }
        const QDateTime a = campo.toDateTime();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int c = VariantToStr(campo).compare(VariantToStr(procurado), cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

DataSet::Filter FieldFilter(const DataSet& ds, const QString& campo, FilterOperator operador, const QVariant& valor,
                            Qt::CaseSensitivity caixa)
{
    const int indice = ds.FieldByName(campo).Index();
    const bool numerico = IsNumericType(ds.Fields(indice).DataType());
    const bool deTexto =
        operador == FilterOperator::StartsWith || operador == FilterOperator::EndsWith || operador == FilterOperator::Contains;
    if (deTexto && numerico)
        operador = FilterOperator::Equal;
    const QString texto = VariantToStr(valor);
    // The field is looked up on each row: a reopened query rebuilds its fields.
    const DataSet* dados = &ds;
    return [dados, indice, operador, valor, texto, caixa](const RowView& linha) {
        const QVariant v = linha.Value(indice);
        // An empty text is null, as the database has it: it matches nothing.
        if (isNull(v) || indice >= dados->FieldCount() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return false;
        const Field& f = dados->Fields(indice);
        switch (operador) {
        case FilterOperator::StartsWith: return f.DisplayTextOf(v).startsWith(texto, caixa);
        case FilterOperator::EndsWith: return f.DisplayTextOf(v).endsWith(texto, caixa);
        case FilterOperator::Contains: return f.DisplayTextOf(v).contains(texto, caixa);
        default: break;
        }
        const std::optional<int> c = comparaValores(f, v, valor, caixa);
        if (!c)
            return false;
        switch (operador) {
        case FilterOperator::Equal: return *c == 0;
        case FilterOperator::Less: return *c < 0;
        case FilterOperator::LessEqual: return *c <= 0;
        case FilterOperator::Greater: return *c > 0;
        case FilterOperator::GreaterEqual: return *c >= 0;
        case FilterOperator::NotEqual: return *c != 0;
        default: return false;
        }
    };
}

} // namespace kt
