#pragma once
// The module's dataset: typed fields by case-insensitive name, a cursor, the edit states
// with Append/Insert/Edit/Post/Cancel/Delete, Locate, a predicate filter and a change log
// with old and new values. Queries fetch into it; providers apply its change log; a Qt
// item model shows it in a grid. Method names follow the data-access vocabulary the
// rest of the module is written in (First, Next, Eof, FieldByName...).

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/colunas_tipadas.h"
#include "core/ids_alterados.h"
#include "core/indice_campos.h"
#include "core/regioes_grandes.h"
#include "core/reserva_linhas.h"
#include "core/tipos_campo.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kt {

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

const char* FieldTypeName(FieldType t);
bool IsNumericType(FieldType t);
bool IsIntegerType(FieldType t);
// True for a value that holds a number (booleans count, as the data layer stores them).
bool IsNumberVariant(const QVariant& v);

// How a provider uses a field when it applies changes.
struct ProviderFlags {
    bool inUpdate = true;   // written by INSERT and UPDATE
    bool inWhere = false;   // compared in the WHERE of UPDATE and DELETE (besides the key)
    bool inKey = false;     // part of the key
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;          // characters of a text field (0: unlimited)
    int precision = 0;
    int scale = 0;
    bool required = false;
    QString origin;        // the table column it comes from, when known
};

class DataSet;

class Field {
public:
    Field(DataSet* dataSet, int index, FieldDef def);

    const QString& FieldName() const { return def_.name; }
    FieldType DataType() const { return def_.type; }
    int Index() const { return index_; }
    int Size() const { return def_.size; }
    int Precision() const { return def_.precision; }
    int Scale() const { return def_.scale; }
    const FieldDef& Def() const { return def_; }
    DataSet& Owner() const { return *ds_; }

    QVariant Value() const;
    // The value as the row's store gives it: valid until the field is written, the row
    // or the dataset changes, or the same field of another row is read.
    const QVariant& ValueRef() const;
    void SetValue(const QVariant& valor);
    bool IsNull() const;
    void Clear();

    QString AsString() const;
    // The text of a text field as ValueRef holds it, or null when the value is not kept
    // as text (a null, another type): a caller that only reads it then takes AsString.
    const QString* TextoGuardado() const;
    // The characters of a text field where the row's store keeps them, without a copy
    // (Latin-1 or UTF-16; valid until the dataset changes); false for a null, a text kept
    // as a key (SetAsTextoPorChave) or a value of another type.
    bool TextoVista(QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    // The same as SetValue of the value; a value of the field's own type goes straight
    // to the row, without a converted copy.
    void SetAsString(const QString& v);
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    // SetAsFloat of n, or of n / 100 with `centavos`, without the double on the way.
    void SetAsDecimal(qint64 n, bool centavos);
    void SetAsDateTime(const QDateTime& v);
    // SetValue of a value taken over (a temporary the caller built).
    void SetValue(QVariant&& valor);
    // The same as SetAsString of the text, without a QString of it.
    void SetAsTexto(QStringView v);
    void SetAsLatin1(QLatin1StringView v);
    // The same as SetAsDateTime of the day at midnight, local time.
    void SetAsData(QDate dia);
    // A text field kept as a key: reading it gives fonte.Texto(chave) (shown, compared,
    // stored); what the rows hold is the key. Any other field takes that text.
    void SetAsTextoPorChave(const TextoPorChave& fonte, QByteArrayView chave);
    // SetValue of another field's value (of this row when it is of the same dataset).
    void CopiaDe(const Field& origem);

    // The value before this row's pending change (the current value when unchanged).
    QVariant OldValue() const;
    // Text shown in grids and edits: DisplayFormat applied to numbers and dates.
    QString DisplayText() const;
    // The same text for a value of this field in any row.
    QString DisplayTextOf(const QVariant& valor) const;

    QString DisplayLabel;     // column caption; the field name when empty
    QString DisplayFormat;
    QString EditMask;
    bool Visible = true;
    bool ReadOnly = false;
    // A value the row must have when it is posted.
    bool Required() const { return required_; }
    void SetRequired(bool obrigatorio);
    int DisplayWidth = 0;
    ProviderFlags Flags;
    std::function<void(Field&)> OnChange;
    // The text grids, edits and prints show for a value, in place of the one above.
    std::function<QString(const QVariant&)> OnGetText;

    QString Label() const { return DisplayLabel.isEmpty() ? def_.name : DisplayLabel; }

    // Converts a value to this field's type (raises ErroConversao when it does not fit).
    QVariant Converte(const QVariant& valor) const;

private:
    // The setters' full routines, when the value does not go straight to its cell.
    void poeReal(double v);
    void poeDecimal(qint64 n, bool centavos);
    void poeLatin1(QLatin1StringView v);
    void poeDia(QDate dia);
    double asFloat() const;

    DataSet* ds_;
    bool required_ = false;
    int index_;
    FieldDef def_;
};

// The values of one row in field order, as a fetch builds them (AppendRaw).
using ValoresLinha = std::vector<QVariant>;

// A read-only view of one stored row, for filters and providers.
class RowView {
public:
    RowView(const DataSet& ds, ColunasTipadas::Vaga vaga) : ds_(ds), vaga_(vaga) {}
    QVariant Value(const QString& campo) const;
    QVariant Value(int indice) const;
    QString AsString(const QString& campo) const;

private:
    const DataSet& ds_;
    ColunasTipadas::Vaga vaga_;
};

// Equality of two stored values as Locate sees it: numbers by value, an empty text
// equal to null. Providers use it to tell which fields a change touched.
bool SameValue(const QVariant& a, const QVariant& b);

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// One pending change of the log, as a provider sees it.
struct PendingChange {
    qint64 rowId = 0;
    UpdateStatus status = UpdateStatus::Unmodified;
    std::vector<QVariant> oldValues;   // empty for an insert
    std::vector<QVariant> newValues;   // empty for a delete
};

class DataSetObserver {
public:
    // Destroyed: the dataset is going away; the observer must forget it.
    enum class Event { Reset, RowChanged, RowInserted, RowRemoved, Scrolled, StateChanged, FieldChanged, Destroyed };
    virtual ~DataSetObserver() = default;
    // `row` is the 0-based visible row the event concerns, or -1.
    virtual void dataSetEvent(DataSet& ds, Event event, int row) = 0;
};

class DataSet {
public:
    using Handler = std::function<void(DataSet&)>;
    using Filter = std::function<bool(const RowView&)>;

    explicit DataSet(QString name = QString());
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    virtual ~DataSet();

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    // Structure.
    Field& AddField(const FieldDef& def);
    Field& AddField(const QString& name, FieldType type, int size = 0);
    void ClearFields();
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int i) const { return *fields_[static_cast<size_t>(i)]; }
    Field* FindField(const QString& name) const;
    Field& FieldByName(const QString& name) const;
    int FieldIndex(const QString& name) const;
    QStringList FieldNames() const;

    // Life cycle. Open/Close of a plain dataset keep its rows in memory.
    virtual void Open();
    virtual void Close();
    void SetActive(bool ativo) { ativo ? Open() : Close(); }
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    void CreateDataSet();
    // Removes every row and the change log; stays open.
    void EmptyDataSet();

    // Navigation over the visible rows.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distancia);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecordCount() const;
    int RecNo() const;                  // 1-based; 0 when there is no current row
    void SetRecNo(int recNo);
    bool IsEmpty() const { return RecordCount() == 0; }

    using Bookmark = qint64;
    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark b) const;
    void GotoBookmark(Bookmark b);

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    void CheckBrowseMode();

    bool Locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool Locate(const QString& field, const QVariant& value, LocateOptions options = {})
    {
        return Locate(field, QVariantList{value}, options);
    }

    // Orders the visible rows by one field, in memory (a grid's click on a column title);
    // an empty name keeps the order the rows were fetched in. The order is kept by the
    // field's name across reopens; rows added later go where they are added.
    void SetSort(const QString& campo, Qt::SortOrder ordem = Qt::AscendingOrder);
    const QString& SortField() const { return sortField_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    void SetFilter(Filter filtro);
    void SetFiltered(bool filtrado);
    bool Filtered() const { return filtered_; }

    // Change log.
    int ChangeCount() const;
    UpdateStatus CurrentUpdateStatus() const;
    // Status of visible row i (0-based), and of any stored or deleted row by id.
    UpdateStatus UpdateStatusAt(int row) const;
    UpdateStatus UpdateStatusOf(qint64 rowId) const;
    std::vector<PendingChange> PendingChanges() const;
    // The same changes in the same order without their values (the row and the kind of
    // each), and one change with its values: a large log is handed over a part at a time.
    struct PendingRef {
        qint64 rowId = 0;
        UpdateStatus status = UpdateStatus::Unmodified;
    };
    std::vector<PendingRef> PendingOrder() const;
    PendingChange PendingChangeOf(const PendingRef& alteracao) const;
    // A field's value of a stored row by its id (null when there is none), and the same
    // set in a row whose change is pending (converted to the field's type).
    QVariant ValueOf(qint64 rowId, int field) const;
    void SetPendingValue(qint64 rowId, int field, const QVariant& valor);
    // A change was applied: the row keeps its values and leaves the log.
    void CommitChange(qint64 rowId, UpdateStatus status);
    // A change is dropped: the row goes back to its old values (an insert disappears).
    void RevertChange(qint64 rowId, UpdateStatus status);
    // Reconciling a refused change: new values of a pending insert or modify (it stays
    // pending); old values of a pending modify or delete (it stays pending); or the values
    // the database holds, which end the change (a delete is undone first).
    void SetPendingValues(qint64 rowId, const std::vector<QVariant>& valores);
    void SetOriginalValues(qint64 rowId, const std::vector<QVariant>& valores);
    void RefreshRow(qint64 rowId, const std::vector<QVariant>& valores);
    void MergeChangeLog();
    void CancelUpdates();
    bool LogChanges = true;

    // Fetching: appends a stored row without events and without logging it.
    void AppendRaw(const ValoresLinha& valores);
    // A row of nulls as wide as the dataset, for AppendRaw.
    ValoresLinha NewRawRow() const { return ValoresLinha(fields_.size()); }
    void ReserveRows(size_t n);
    // Values every row appended or inserted starts with, before OnNewRecord and AfterInsert
    // (a form's defaults that do not change from one row to the next), by field name;
    // a value is converted to its field's type when the first row takes it. Kept across
    // reopens; ClearNewRowValues drops them.
    void SetNewRowValue(const QString& campo, const QVariant& valor);
    void ClearNewRowValues();
    // Bytes the rows' values hold (the store of their columns).
    size_t BytesDasLinhas() const { return colunas_.Bytes(); }
    // Position in the visible rows of the stored row with this id, or -1.
    int ViewIndexOf(qint64 rowId) const;
    qint64 CurrentRowId() const;

    // Values of visible row i (0-based), for grids and reports.
    QVariant ValueAt(int row, int field) const;
    // The rows fetched before the dataset opens (a part handed on while a cursor reads, see
    // Query::OpenPorPartes), and a value of one of them (0-based, in their order).
    size_t FetchedRowCount() const { return rows_.size(); }
    QVariant FetchedValueAt(size_t row, int field) const;
    void SetValueAt(int row, int field, const QVariant& valor);

    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    // Enabled again without the reset EnableControls sends, after a walk through the rows
    // that changed nothing and came back to the row it started on: the grids show what
    // they showed, and a grid that follows the cursor did not follow every row.
    void EnableControlsUnchanged()
    {
        if (controlsDisabled_ > 0)
            --controlsDisabled_;
    }
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }
    void AddObserver(DataSetObserver* o);
    void RemoveObserver(DataSetObserver* o);

    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Handler BeforeInsert, AfterInsert, OnNewRecord;
    Handler BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Handler BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;

protected:
    // For subclasses that fill the rows themselves (queries, client datasets).
    void OpenWithRows();
    void ClearRows();
    void Notify(DataSetObserver::Event e, int row = -1);

private:
    friend class Field;
    friend class RowView;
    using Vaga = ColunasTipadas::Vaga;
    static constexpr Vaga kSemVaga = ColunasTipadas::kNenhuma;
    struct Row {
        qint64 id = 0;
        Vaga vaga = kSemVaga;             // its values in the store
        Vaga original = kSemVaga;         // the values before its pending change, once modified
        UpdateStatus status = UpdateStatus::Unmodified;
        qint64 seq = 0;                   // order of the first logged change
    };
    struct DeletedRow {
        qint64 id;
        qint64 seq;
        Vaga original;
        size_t position;                  // index in rows_ it had
        qint64 after;                     // id of the row before it, 0 for the first
    };

    QVariant fieldValue(int index) const;
    // The same value as the store holds it (a null value when there is no current row):
    // the field readers convert from it without copying it first.
    const QVariant& fieldValueRef(int index) const;
    // The slot of the current row's values (the edit buffer while editing), or kSemVaga.
    Vaga vagaAtual() const;
    // Writes the edit buffer's value of a field: escreve(store, slot) does the write.
    template <class Escreve>
    void escreve(int index, Escreve&& escreveValor);
    // A field's value may go straight to the edit buffer's store: writing it is nothing but
    // storing it (no edit in place to undo, no OnChange to call, no grid to tell).
    bool escritaDireta(const Field& f) const
    {
        return (state_ == DataSetState::Edit || state_ == DataSetState::Insert) && !editaNoLugar_ && !f.OnChange
               && (controlsDisabled_ > 0 || observers_.empty());
    }
    // A value already of the field's kept type (nothing to convert).
    void poeValor(int index, const QVariant& valor);
    std::vector<QVariant> valoresDe(Vaga vaga) const;
    void poeValores(Vaga vaga, const std::vector<QVariant>& valores);
    Row* currentRow() const;
    void rebuildView(qint64 manter = -1);   // keeps the row with this id current
    bool passes(const Row& r) const;
    void scrolled(bool notify = true);
    void beforeMove();
    void checkActive() const;
    void setState(DataSetState s);
    size_t rowIndexOf(qint64 id) const;
    // Rows live in the dataset's memory too, each beside its values.
    struct DevolveLinha {
        ReservaLinhas* reserva;
        void operator()(Row* r) const { std::pmr::polymorphic_allocator<Row>(reserva).delete_object(r); }
    };
    using LinhaGuardada = std::unique_ptr<Row, DevolveLinha>;
    LinhaGuardada novaLinha();
    void insertRow(size_t pos, LinhaGuardada r);

    QString name_;
    std::vector<std::unique_ptr<Field>> fields_;
    IndiceCampos indice_;                 // field positions by name
    // The values of the rows, of the edit buffer and the log's old values, a column per field.
    ColunasTipadas colunas_;
    // Where the rows live: declared before them, so that it goes after them.
    mutable ReservaLinhas reserva_;
    // The rows and the visible ones: arrays of a pointer a row, which a return of a million
    // rows keeps in regions of its own (regioes_grandes.h).
    using Linhas = std::vector<LinhaGuardada, AlocadorGrande<LinhaGuardada>>;
    using Visiveis = std::vector<Row*, AlocadorGrande<Row*>>;
    Linhas rows_;
    Visiveis view_;                       // visible rows, in order
    bool idsInOrder_ = true;              // rows_ ordered by id: lookups by id bisect
    // Ids of the stored rows the log holds.
    IdsAlterados changed_;
    std::vector<DeletedRow> deleted_;
    Vaga buffer_ = kSemVaga;              // edit/insert buffer
    // An edit of a row whose old values the log does not keep is made in the row's own slot
    // (buffer_ is then the row's): each cell it changes is first kept in desfazer_, and
    // Cancel puts those back.
    bool editaNoLugar_ = false;
    Vaga desfazer_ = kSemVaga;
    std::vector<int> guardadas_;          // the columns desfazer_ holds, in order
    std::vector<char> guardada_;          // by column: desfazer_ holds its old value
    void guardaAntes(int index);
    void terminaNoLugar(bool restaura);
    // The edit buffer let go (the row keeps what it had before the edit), back to browsing.
    void descartaEdicao();
    // SetNewRowValue's values, and the slot that holds them (made at the first append).
    std::vector<std::pair<QString, QVariant>> valoresNovaLinha_;
    Vaga modeloNovaLinha_ = kSemVaga;
    std::vector<int> colunasNovaLinha_;   // the columns the model sets
    Vaga novaVaga();
    // Append (at the end) and Insert (before the current row): a new row being edited.
    void comecaInsercao(bool noFim);
    int cur_ = -1;                        // index in view_
    bool eof_ = true, bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    int insertAt_ = -1;                   // view position for Insert, -1 = append
    qint64 nextId_ = 1;
    qint64 nextSeq_ = 1;
    Filter filter_;
    bool filtered_ = false;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    void sortView();
    int controlsDisabled_ = 0;
    std::vector<DataSetObserver*> observers_;
    int obrigatorios_ = 0;                // fields Required: Post checks them only when there are some
};

// Filters built from a field, an operator and a value, never from an expression text, so
// that typed text is only ever a value. Text operators on a numeric field compare for
// equality (as the lookup's client search does); comparisons follow the field's type; a
// null field matches nothing; a value that does not convert to the field's type matches
// nothing. Wildcard characters in the value are plain characters.
enum class FilterOperator { StartsWith, EndsWith, Contains, Equal, Less, LessEqual, Greater, GreaterEqual, NotEqual };

// The setters a reader calls for every field of every row: the value straight to its cell
// when it can go there, the full routine otherwise.
// The number of the row being edited, read where the store keeps it.
inline double Field::AsFloat() const
{
    if (def_.type != FieldType::String && def_.type != FieldType::Memo) {
        double d;
        if (const ColunasTipadas::Vaga vaga = ds_->vagaAtual(); vaga != ColunasTipadas::kNenhuma && ds_->colunas_.LeRealDireto(vaga, index_, d))
            return d;
    }
    return asFloat();
}

inline bool Field::TextoVista(QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const
{
    const ColunasTipadas::Vaga vaga = ds_->vagaAtual();
    return vaga != ColunasTipadas::kNenhuma && ds_->colunas_.LeVista(vaga, index_, latin1, utf16, ehLatin1);
}

// The slot of the values the fields read: the edit buffer's while a row is edited or
// inserted, else the current row's (none without one).
inline DataSet::Vaga DataSet::vagaAtual() const
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_;
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size()))
        return kSemVaga;
    return view_[static_cast<size_t>(cur_)]->vaga;
}

inline void Field::SetAsFloat(double v)
{
    if (ds_->escritaDireta(*this) && ds_->colunas_.PoeRealDireto(ds_->buffer_, index_, v)) {
        ds_->modified_ = true;
        return;
    }
    poeReal(v);
}

inline void Field::SetAsDecimal(qint64 n, bool centavos)
{
    if (ds_->escritaDireta(*this) && ds_->colunas_.PoeDecimalDireto(ds_->buffer_, index_, n, centavos)) {
        ds_->modified_ = true;
        return;
    }
    poeDecimal(n, centavos);
}

inline void Field::SetAsData(QDate dia)
{
    if (ds_->escritaDireta(*this) && ds_->colunas_.PoeDiaDireto(ds_->buffer_, index_, dia)) {
        ds_->modified_ = true;
        return;
    }
    poeDia(dia);
}

inline void Field::SetAsLatin1(QLatin1StringView v)
{
    if ((def_.type == FieldType::String || def_.type == FieldType::Memo) && ds_->escritaDireta(*this)) {
        ds_->colunas_.PoeLatin1(ds_->buffer_, index_, v);
        ds_->modified_ = true;
        return;
    }
    poeLatin1(v);
}

DataSet::Filter FieldFilter(const DataSet& ds, const QString& campo, FilterOperator operador, const QVariant& valor,
                            Qt::CaseSensitivity caixa = Qt::CaseSensitive);

} // namespace kt
