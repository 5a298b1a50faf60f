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
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeTexto(vaga, index_, v); });
    else
        SetValue(QVariant(v.toString()));
}

void Field::SetAsLatin1(QLatin1StringView v)
{
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeLatin1(vaga, index_, v); });
    else
        SetValue(QVariant(QString(v)));
}

void Field::SetAsTextoPorChave(const TextoPorChave& fonte, QByteArrayView chave)
{
    if (ehTexto(def_.type))
        ds_->escreve(index_, [this, &fonte, chave](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) {
            colunas.PoePorChave(vaga, index_, fonte, chave);
        });
    else
        SetValue(QVariant(fonte.Texto(chave)));
}

void Field::SetAsData(QDate dia)
{
    if (def_.type == FieldType::DateTime)
        ds_->escreve(index_, [this, dia](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeDia(vaga, index_, dia); });
    else
        SetValue(QVariant(DataHoraLocal(dia)));
}

void Field::SetAsInteger(qint64 v)
{
    if (def_.type == FieldType::Int64 || def_.type == FieldType::Bcd)
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeInteiro(vaga, index_, v); });
    else
        SetValue(QVariant::fromValue(v));
}

void Field::SetAsFloat(double v)
{
    if (def_.type == FieldType::Float) {
        ds_->escreve(index_, [this, v](ColunasTipadas& colunas, ColunasTipadas::Vaga vaga) { colunas.PoeReal(vaga, index_, v); });
        return;
    }
    // An integer field takes the number rounded as the conversion rounds it, when its
    // type holds it (otherwise the conversion says why not).
    if (IsIntegerType(def_.type) && std::isfinite(v) && std::fabs(v) <= 9.2e18) {
        const auto n = static_cast<qint64>(std::nearbyint(v));
        bool cabe = true;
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

void Field::CopiaDe(const Field& origem)
{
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
    return vaga == ColunasTipadas::kNenhuma || ds_->colunas_.Nulo(vaga, index_);
}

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

bool Field::TextoVista(QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const
{
    const ColunasTipadas::Vaga vaga = ds_->vagaAtual();
    return vaga != ColunasTipadas::kNenhuma && ds_->colunas_.LeVista(vaga, index_, latin1, utf16, ehLatin1);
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
    if (ehTexto(def_.type)) {
        const ColunasTipadas::Vaga vaga = ds_->vagaAtual();
        QString texto;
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
    if (const ColunasTipadas::Vaga vaga = ds_->vagaAtual(); vaga != ColunasTipadas::kNenhuma) {
        double d = 0;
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
    return AsString().toUtf8();
}

QVariant Field::OldValue() const
{
    auto* r = ds_->currentRow();
    if (!r)
        return QVariant();
    if (r->status == UpdateStatus::Modified && r->original != ColunasTipadas::kNenhuma)
        return ds_->colunas_.Valor(r->original, index_);
    if (r->status == UpdateStatus::Inserted)
        return QVariant();
    return ds_->colunas_.Valor(r->vaga, index_);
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

QVariant RowView::Value(const QString& campo) const { return Value(ds_.FieldByName(campo).Index()); }

QVariant RowView::Value(int indice) const { return ds_.colunas_.Valor(vaga_, indice); }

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
    colunas_.AcrescentaColuna(def.type);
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
    indice_.Limpa();
    colunas_.Limpa();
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
    // The room of the lists too: a large dataset closed or emptied gives its memory back.
    std::vector<LinhaGuardada>().swap(rows_);
    idsInOrder_ = true;
    changed_.clear();
    std::vector<Row*>().swap(view_);
    std::vector<DeletedRow>().swap(deleted_);
    buffer_ = kSemVaga;
    modeloNovaLinha_ = kSemVaga;
    editaNoLugar_ = false;
    desfazer_ = kSemVaga;
    guardadas_.clear();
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
    return !filtered_ || !filter_ || filter_(RowView(*this, r.vaga));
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

QVariant DataSet::fieldValue(int index) const
{
    const Vaga vaga = vagaAtual();
    return vaga == kSemVaga ? QVariant() : colunas_.Valor(vaga, index);
}

DataSet::Vaga DataSet::vagaAtual() const
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_;
    const Row* r = currentRow();
    return r ? r->vaga : kSemVaga;
}

const QVariant& DataSet::fieldValueRef(int index) const
{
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

template <class Escreve>
void DataSet::escreve(int index, Escreve&& escreveValor)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) [[unlikely]]
        erroForaDeEdicao(name_);
    Field& f = *fields_[static_cast<size_t>(index)];
    if (editaNoLugar_)
        guardaAntes(index);
    escreveValor(colunas_, buffer_);
    modified_ = true;
    if (f.OnChange)
        f.OnChange(f);
    if (controlsDisabled_ == 0 && !observers_.empty())
        Notify(DataSetObserver::Event::FieldChanged, cur_);
}

void DataSet::guardaAntes(int index)
{
    const auto i = static_cast<size_t>(index);
    if (guardada_.size() <= i)
        guardada_.resize(fields_.size() > i ? fields_.size() : i + 1, 0);
    if (guardada_[i])
        return;
    if (desfazer_ == kSemVaga)
        desfazer_ = colunas_.Nova();
    colunas_.CopiaCelulaEntre(buffer_, desfazer_, index);
    guardada_[i] = 1;
    guardadas_.push_back(index);
}

void DataSet::terminaNoLugar(bool restaura)
{
    for (const int c : guardadas_) {
        if (restaura)
            colunas_.CopiaCelulaEntre(desfazer_, buffer_, c);
        colunas_.Anula(desfazer_, c);
        guardada_[static_cast<size_t>(c)] = 0;
    }
    guardadas_.clear();
    editaNoLugar_ = false;
}

void DataSet::poeValor(int index, const QVariant& valor)
{
    escreve(index, [index, &valor](ColunasTipadas& colunas, Vaga vaga) { colunas.Poe(vaga, index, valor); });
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
    buffer_ = novaVaga();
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
    buffer_ = novaVaga();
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
    Row* r = currentRow();
    if (LogChanges && r->status == UpdateStatus::Unmodified) {
        // The post keeps the row's slot as its old values: the edit goes to a copy.
        buffer_ = colunas_.Copia(r->vaga);
    } else {
        buffer_ = r->vaga;
        editaNoLugar_ = true;
    }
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
    return LinhaGuardada(std::pmr::polymorphic_allocator<Row>(&reserva_).new_object<Row>(), DevolveLinha{&reserva_});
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
        if (f->Required && colunas_.Nulo(buffer_, f->Index()))
            throw Erro(QStringLiteral("O campo '%1' deve ter um valor").arg(f->Label()));

    int linhaNotificada = -1;
    DataSetObserver::Event evento = DataSetObserver::Event::RowChanged;
    if (state_ == DataSetState::Edit) {
        Row* r = currentRow();
        if (editaNoLugar_) {
            terminaNoLugar(false);
        } else if (LogChanges && r->status == UpdateStatus::Unmodified) {
            // The values it had stay, as the old values of the change.
            r->original = r->vaga;
            r->status = UpdateStatus::Modified;
            r->seq = nextSeq_++;
            changed_.insert(r->id);
        } else {
            colunas_.Libera(r->vaga);
        }
        // A filter runs before the state goes back to browse and may read the buffer,
        // which is now the row's values.
        r->vaga = buffer_;
        linhaNotificada = cur_;
        if (filtered_) {
            rebuildView();
            evento = DataSetObserver::Event::Reset;
        }
    } else {
        auto nova = novaLinha();
        nova->id = nextId_++;
        nova->vaga = buffer_;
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
    buffer_ = kSemVaga;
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
    if (editaNoLugar_)
        terminaNoLugar(true);
    else
        colunas_.Libera(buffer_);
    buffer_ = kSemVaga;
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
        if (editaNoLugar_)
            terminaNoLugar(true);
        else
            colunas_.Libera(buffer_);
        buffer_ = kSemVaga;
        state_ = DataSetState::Browse;
        modified_ = false;
    }
    Row* r = currentRow();
    const size_t pos = rowIndexOf(r->id);
    if (LogChanges && r->status != UpdateStatus::Inserted) {
        DeletedRow d{r->id, 0, kSemVaga, 0, 0};
        d.seq = r->status == UpdateStatus::Modified ? r->seq : nextSeq_++;
        // The values before any pending change are the old values of the deletion.
        if (r->status == UpdateStatus::Modified && r->original != kSemVaga) {
            d.original = r->original;
            colunas_.Libera(r->vaga);
        } else {
            d.original = r->vaga;
            colunas_.Libera(r->original);
        }
        d.position = pos;
        d.after = pos > 0 ? rows_[pos - 1]->id : 0;
        deleted_.push_back(d);
    } else {
        colunas_.Libera(r->vaga);
        colunas_.Libera(r->original);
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
            ok = valoresIguais(colunas_.Valor(view_[i]->vaga, idx[k]), values[static_cast<qsizetype>(k)], options);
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
    // Each row's value read once, then the rows ordered by them.
    std::vector<QVariant> valores;
    valores.reserve(view_.size());
    for (const Row* r : view_)
        valores.push_back(colunas_.Valor(r->vaga, f));
    std::vector<size_t> ordem(view_.size());
    for (size_t i = 0; i < ordem.size(); ++i)
        ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t x, size_t y) {
        const int c = comparaValores(valores[x], valores[y], tipo);
        return desc ? c > 0 : c < 0;
    });
    std::vector<Row*> ordenadas;
    ordenadas.reserve(view_.size());
    for (size_t i : ordem)
        ordenadas.push_back(view_[i]);
    view_.swap(ordenadas);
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

std::vector<DataSet::PendingRef> DataSet::PendingOrder() const
{
    std::vector<std::pair<qint64, PendingRef>> lista;
    lista.reserve(changed_.size() + deleted_.size());
    changed_.forEach([&](qint64 id) {
        const size_t i = rowIndexOf(id);
        if (i < rows_.size())
            lista.push_back({rows_[i]->seq, {id, rows_[i]->status}});
    });
    for (const auto& d : deleted_)
        lista.push_back({d.seq, {d.id, UpdateStatus::Deleted}});
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PendingRef> r;
    r.reserve(lista.size());
    for (const auto& p : lista)
        r.push_back(p.second);
    return r;
}

PendingChange DataSet::PendingChangeOf(const PendingRef& alteracao) const
{
    PendingChange c;
    c.rowId = alteracao.rowId;
    c.status = alteracao.status;
    if (alteracao.status == UpdateStatus::Deleted) {
        for (const auto& d : deleted_)
            if (d.id == alteracao.rowId)
                c.oldValues = valoresDe(d.original);
        return c;
    }
    const size_t i = rowIndexOf(alteracao.rowId);
    if (i >= rows_.size())
        return c;
    const Row* r = rows_[i].get();
    c.status = r->status;
    if (r->status == UpdateStatus::Modified && r->original != kSemVaga)
        c.oldValues = valoresDe(r->original);
    c.newValues = valoresDe(r->vaga);
    return c;
}

QVariant DataSet::ValueOf(qint64 rowId, int field) const
{
    const size_t i = rowIndexOf(rowId);
    return i < rows_.size() ? colunas_.Valor(rows_[i]->vaga, field) : QVariant();
}

void DataSet::SetPendingValue(qint64 rowId, int field, const QVariant& valor)
{
    const size_t i = rowIndexOf(rowId);
    if (i >= rows_.size() || rows_[i]->status == UpdateStatus::Unmodified)
        return;
    colunas_.Poe(rows_[i]->vaga, field, Fields(field).Converte(valor));
    if (Active())
        Notify(DataSetObserver::Event::RowChanged, ViewIndexOf(rowId));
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
        if (r->status == UpdateStatus::Modified && r->original != kSemVaga)
            c.oldValues = valoresDe(r->original);
        c.newValues = valoresDe(r->vaga);
        lista.emplace_back(r->seq, std::move(c));
    });
    for (const auto& d : deleted_) {
        PendingChange c;
        c.rowId = d.id;
        c.status = UpdateStatus::Deleted;
        c.oldValues = valoresDe(d.original);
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
        deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(),
                                      [&](const DeletedRow& d) {
                                          if (d.id != rowId)
                                              return false;
                                          colunas_.Libera(d.original);
                                          return true;
                                      }),
                       deleted_.end());
        return;
    }
    const size_t i = rowIndexOf(rowId);
    if (i < rows_.size()) {
        rows_[i]->status = UpdateStatus::Unmodified;
        colunas_.Libera(rows_[i]->original);
        rows_[i]->original = kSemVaga;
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
        r->vaga = it->original;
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
            colunas_.Libera(rows_[i]->vaga);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (rows_[i]->status == UpdateStatus::Modified) {
            if (rows_[i]->original != kSemVaga) {
                colunas_.Libera(rows_[i]->vaga);
                rows_[i]->vaga = rows_[i]->original;
            }
            rows_[i]->original = kSemVaga;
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
    poeValores(rows_[i]->vaga, valores);
    if (Active())
        Notify(DataSetObserver::Event::RowChanged, ViewIndexOf(rowId));
}

void DataSet::SetOriginalValues(qint64 rowId, const std::vector<QVariant>& valores)
{
    for (auto& d : deleted_)
        if (d.id == rowId) {
            poeValores(d.original, valores);
            return;
        }
    const size_t i = rowIndexOf(rowId);
    if (i < rows_.size() && rows_[i]->status == UpdateStatus::Modified) {
        if (rows_[i]->original == kSemVaga)
            rows_[i]->original = colunas_.Nova();
        poeValores(rows_[i]->original, valores);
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
    poeValores(r.vaga, valores);
    colunas_.Libera(r.original);
    r.original = kSemVaga;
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
    for (const DeletedRow& d : deleted_)
        colunas_.Libera(d.original);
    deleted_.clear();
    changed_.clear();
    for (auto& r : rows_) {
        r->status = UpdateStatus::Unmodified;
        colunas_.Libera(r->original);
        r->original = kSemVaga;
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

void DataSet::AppendRaw(const ValoresLinha& valores)
{
    auto r = novaLinha();
    r->id = nextId_++;
    r->vaga = colunas_.Nova();
    const size_t n = std::min(valores.size(), fields_.size());
    for (size_t i = 0; i < n; ++i)
        if (valores[i].isValid())
            colunas_.Poe(r->vaga, static_cast<int>(i), valores[i]);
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

void DataSet::SetNewRowValue(const QString& campo, const QVariant& valor)
{
    for (auto& v : valoresNovaLinha_)
        if (v.first.compare(campo, Qt::CaseInsensitive) == 0) {
            v.second = valor;
            colunas_.Libera(modeloNovaLinha_);
            modeloNovaLinha_ = kSemVaga;
            return;
        }
    valoresNovaLinha_.emplace_back(campo, valor);
    colunas_.Libera(modeloNovaLinha_);
    modeloNovaLinha_ = kSemVaga;
}

void DataSet::ClearNewRowValues()
{
    valoresNovaLinha_.clear();
    colunas_.Libera(modeloNovaLinha_);
    modeloNovaLinha_ = kSemVaga;
}

DataSet::Vaga DataSet::novaVaga()
{
    if (valoresNovaLinha_.empty())
        return colunas_.Nova();
    if (modeloNovaLinha_ == kSemVaga) {
        // Converted and checked as SetValue would (a field the dataset lacks is an error).
        const Vaga modelo = colunas_.Nova();
        colunasNovaLinha_.clear();
        try {
            for (const auto& [campo, valor] : valoresNovaLinha_) {
                const Field& f = FieldByName(campo);
                colunas_.Poe(modelo, f.Index(), f.Converte(valor));
                if (std::find(colunasNovaLinha_.begin(), colunasNovaLinha_.end(), f.Index()) == colunasNovaLinha_.end())
                    colunasNovaLinha_.push_back(f.Index());
            }
        } catch (...) {
            colunas_.Libera(modelo);
            throw;
        }
        modeloNovaLinha_ = modelo;
    }
    return colunas_.Copia(modeloNovaLinha_, colunasNovaLinha_);
}

void DataSet::ReserveRows(size_t n)
{
    rows_.reserve(n);
    colunas_.Reserva(n);
}

QVariant DataSet::ValueAt(int row, int field) const
{
    if (row == cur_ && (state_ == DataSetState::Edit))
        return colunas_.Valor(buffer_, field);
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return QVariant();
    return colunas_.Valor(view_[static_cast<size_t>(row)]->vaga, field);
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
