/*
 * Moves the cursor through the visible rows, finds rows by id or value, sorts and filters the
 * view, and tells observers what happened. cur_ is a zero-based index into view_, or -1 with no
 * current row; bof_ and eof_ record that a move reached or tried to pass an end. A move usually
 * runs beforeMove, sets these three, and ends in scrolled. Sorting and filtering change only
 * view_, while rows_ keeps its own order. FieldFilter builds a ready-made condition to give to
 * SetFilter.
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

// Settling an edit may post it and throw; the move is then given up before BeforeScroll runs and
// before the caller touches the cursor.
void DataSet::beforeMove()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
}

// Delete passes false because its own event already told observers.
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
        // Only a changed record is worth posting; an untouched one is dropped, so looking at a row
        // in edit mode leaves no log entry.
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::First()
{
    beforeMove();
    // The view is read after beforeMove, since posting an edit may have added or removed visible
    // rows.
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    scrolled();
}

void DataSet::Last()
{
    beforeMove();
    // An empty view gives -1 here, the same value First uses.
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
        // On the last row the cursor stays and only eof_ changes, without AfterScroll. A loop that
        // runs until Eof thus handles the last row before it stops: with 3 rows, the third Next
        // from row 0 leaves cur_ at 2.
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

// Returns the rows really moved, negative when going back. From row 1 of 3 (counted from 0),
// MoveBy(5) reaches row 2, the next step only sets eof_, and the result is 1.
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
    // Out-of-range numbers go to the nearest end: record 10 of 4 gives cur_ 3, and record 0 gives
    // cur_ 0.
    cur_ = std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1;
    bof_ = eof_ = false;
    scrolled();
}

// The bookmark is the row's id and not its position, so it holds across sorting and filtering.
// Zero means no row.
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
    // lower_bound stops at the first id that is not smaller, which need not be the one asked for:
    // among 2, 5, 9, looking for 6 stops at 9, and the size 3 is returned as not found.
    const auto it = std::lower_bound(linhas.begin(), linhas.end(), id, [](const auto& r, qint64 v) { return r->id < v; });
    return it != linhas.end() && (*it)->id == id ? static_cast<size_t>(it - linhas.begin()) : linhas.size();
}

// The same result by a full scan, for rows whose ids are out of order.
template <typename Linhas>
size_t posicaoQualquer(const Linhas& linhas, qint64 id)
{
    for (size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i]->id == id)
            return i;
    return linhas.size();
}

} // namespace

// -1 covers a row hidden by the filter as well as one that does not exist.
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
    // Checked before beforeMove, so a bad bookmark throws without posting or cancelling an open
    // edit.
    const int i = ViewIndexOf(b);
    if (i < 0)
        throw Erro(QStringLiteral("Registro não encontrado"));
    beforeMove();
    cur_ = i;
    bof_ = eof_ = false;
    scrolled();
}

// Returns rows_.size() when there is no such row; callers must test for it before using the index.
size_t DataSet::rowIndexOf(qint64 id) const
{
    return idsInOrder_ ? posicaoOrdenada(rows_, id) : posicaoQualquer(rows_, id);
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
        // Whole numbers are compared as 64-bit integers, because a double cannot tell
        // 9007199254740993 from 9007199254740992.
        if (isIntegralVariant(campo) && isIntegralVariant(procurado))
            return campo.toLongLong() == procurado.toLongLong();
        return campo.toDouble() == procurado.toDouble();
    }
    // A text that is not a number matches no numeric value. The reverse case, a text field and a
    // number, goes on to the text comparison below.
    if (isNumberVariant(campo) && procurado.typeId() == QMetaType::QString) {
        double d = 0;
        return TryStrToFloat(procurado.toString(), d) && d == campo.toDouble();
    }
    if (campo.typeId() == QMetaType::QDateTime || procurado.typeId() == QMetaType::QDateTime)
        return campo.toDateTime() == procurado.toDateTime();
    // The options matter only here: numbers and dates ignore them. With partialKey and
    // caseInsensitive, "Maria" matches "mar".
    const QString a = VariantToStr(campo), b = VariantToStr(procurado);
    const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

} // namespace

bool SameValue(const QVariant& a, const QVariant& b) { return valoresIguais(a, b, LocateOptions{}); }

// Searches the view from its first row and stops at the first one where all fields match. Without
// a match the cursor does not move, though an open edit has been settled by then.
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
            // Called directly and not through beforeMove, as the edit was already settled before
            // the search.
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
    // Two nulls tie, which a consistent ordering for the sort requires.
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

// Reorders the pointers in view_ only. With no sort field, or one the dataset does not have, the
// view keeps the order it came in.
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
    // Sorting positions lets the values stay put: 30, 10, 20 gives the order 1, 2, 0.
    std::vector<size_t> ordem(view_.size());
    for (size_t i = 0; i < ordem.size(); ++i)
        ordem[i] = i;
    // Descending turns the test round instead of reversing the result, so equal rows keep their
    // previous order both ways; nulls then come last.
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t x, size_t y) {
        const int c = comparaValores(valores[x], valores[y], tipo);
        return desc ? c > 0 : c < 0;
    });
    Visiveis ordenadas;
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
    // Settled before the rebuild, so that the edit ends while cur_ still points to its row.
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

// The condition has no effect on the view until filtering is on. Unlike SetSort, this goes to the
// first row, since the current one may no longer be visible.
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

void DataSet::EnableControls()
{
    // Calls nest: only the one that brings the counter to zero sends a Reset, making up for the
    // events Notify dropped meanwhile. A surplus call does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        Notify(DataSetObserver::Event::Reset);
}

// An observer is listed once however often it is added. Only the pointer is kept, so it must be
// removed before it is destroyed.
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
    // Observers may add or remove observers while handling the event; the copy keeps this loop
    // valid, and the change counts from the next event.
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
            // Converted by the field's own rules, and a value it rejects counts as not comparable
            // instead of stopping the filter.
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

// An unknown field is reported here, when the filter is built, and not on each row. The filter
// keeps a pointer to ds, so it must not be used after ds is gone.
DataSet::Filter FieldFilter(const DataSet& ds, const QString& campo, FilterOperator operador, const QVariant& valor,
                            Qt::CaseSensitivity caixa)
{
    const int indice = ds.FieldByName(campo).Index();
    const bool numerico = IsNumericType(ds.Fields(indice).DataType());
    const bool deTexto =
        operador == FilterOperator::StartsWith || operador == FilterOperator::EndsWith || operador == FilterOperator::Contains;
    // On a number the text operators mean equality: StartsWith with 12 finds 12 but not 120.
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
        // Text operators work on the displayed text, so a date is matched as it is shown.
        case FilterOperator::StartsWith: return f.DisplayTextOf(v).startsWith(texto, caixa);
        case FilterOperator::EndsWith: return f.DisplayTextOf(v).endsWith(texto, caixa);
        case FilterOperator::Contains: return f.DisplayTextOf(v).contains(texto, caixa);
        default: break;
        }
        const std::optional<int> c = comparaValores(f, v, valor, caixa);
        // Not comparable means no match for any operator, NotEqual included: "abc" against a
        // numeric field hides every row.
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
