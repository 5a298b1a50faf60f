/*
 * Changes the rows of a dataset and keeps the log of changes not yet committed. Edit, Append and
 * Insert set up the value slot buffer_; Post hands it to a row and Cancel drops it. With
 * LogChanges on, a changed row carries a status, a seq number and, when modified, its old values
 * in original, while its id goes into changed_; a deleted row leaves an entry in deleted_. The
 * Pending methods read that log in seq order, CommitChange accepts one entry and RevertChange
 * undoes it. Slots are handed over or released by hand, so a move must also clear the place they
 * came from.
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

void DataSet::Append() { comecaInsercao(true); }

void DataSet::Insert() { comecaInsercao(false); }

// An open edit is settled first, because buffer_ holds one record at a time. The slot is taken
// before state_ changes, so a throw in novaVaga leaves the dataset in browse mode. No row exists
// until Post.
void DataSet::comecaInsercao(bool noFim)
{
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    buffer_ = novaVaga();
    // A position in the view, kept for Post; -1 means the end, also when Insert finds no current
    // row.
    insertAt_ = !noFim && currentRow() ? cur_ : -1;
    state_ = DataSetState::Insert;
    if (OnNewRecord)
        OnNewRecord(*this);
    // Cleared after OnNewRecord, so values filled in by the handler do not count as a change:
    // CheckBrowseMode cancels a record left at that point instead of posting it.
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterInsert)
        AfterInsert(*this);
}

// Does nothing during an edit or insertion. On an empty view it starts an insertion, so the caller
// may end up in the Insert state.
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
    // Read after BeforeEdit, since the handler may move the cursor.
    Row* r = currentRow();
    if (LogChanges && r->status == UpdateStatus::Unmodified) {
        // The post keeps the row's slot as its old values: the edit goes to a copy.
        buffer_ = colunas_.Copia(r->vaga);
    } else {
        // No copy is needed: either changes are not logged or the row already has a pending one.
        // The buffer is now the row's own slot, and editaNoLugar_ keeps descartaEdicao from
        // releasing it.
        buffer_ = r->vaga;
        editaNoLugar_ = true;
    }
    state_ = DataSetState::Edit;
    modified_ = false;
    Notify(DataSetObserver::Event::StateChanged);
    if (AfterEdit)
        AfterEdit(*this);
}

// The deleter gets the same memory resource the row was built from, so a row must not outlive
// reserva_.
DataSet::LinhaGuardada DataSet::novaLinha()
{
    return LinhaGuardada(std::pmr::polymorphic_allocator<Row>(&reserva_).new_object<Row>(), DevolveLinha{&reserva_});
}

void DataSet::insertRow(size_t pos, LinhaGuardada r)
{
    const qint64 id = r->id;
    // Comparing the two neighbours is enough, as the rest was in order before. With ids 1, 2, 3,
    // putting id 4 at position 1 finds 2 < 4 and clears the flag; at position 3 it stays. Once
    // cleared, lookups by id scan instead of using a binary search.
    if ((pos > 0 && rows_[pos - 1]->id > id) || (pos < rows_.size() && rows_[pos]->id < id))
        idsInOrder_ = false;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(r));
}

// Turns the buffer into the row's values, or into a new row. The checks come before anything is
// changed, so an exception from BeforePost or from a required field leaves the edit open, to be
// corrected and posted again.
void DataSet::Post()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Erro(QStringLiteral("%1: O conjunto de dados não está em modo de edição ou inserção")
                       .arg(name_.isEmpty() ? QStringLiteral("DataSet") : name_));
    if (BeforePost)
        BeforePost(*this);
    // The count of required fields skips the whole loop when there are none.
    for (size_t i = 0; obrigatorios_ > 0 && i < fields_.size(); ++i)
        if (const Field* f = fields_[i].get(); f->Required() && colunas_.Nulo(buffer_, f->Index()))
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
            // Only the first change gets a number; later edits of the row keep its place in the
            // log. If the row had slot 5 and the buffer is slot 8, original becomes 5 and vaga
            // becomes 8 below.
            r->status = UpdateStatus::Modified;
            r->seq = nextSeq_++;
            changed_.insert(r->id);
        } else {
            // The edit was made on a copy but no old values are to be kept, so the row's former
            // slot is released before vaga is replaced.
            colunas_.Libera(r->vaga);
        }
        // A filter runs before the state goes back to browse and may read the buffer,
        // which is now the row's values.
        r->vaga = buffer_;
        linhaNotificada = cur_;
        // The new values may take the row out of the filter, so the whole view is rebuilt and
        // observers get a Reset.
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
        // Kept because the move into insertRow empties nova; the row itself stays at the same
        // address.
        Row* p = nova.get();
        size_t pos = rows_.size();
        // A view position is not a stored position when a filter hides rows, so it is translated
        // through the row's id.
        if (insertAt_ >= 0 && insertAt_ < static_cast<int>(view_.size()))
            pos = rowIndexOf(view_[static_cast<size_t>(insertAt_)]->id);
        insertRow(pos, std::move(nova));
        if (filtered_ || insertAt_ >= 0) {
            rebuildView();
            evento = DataSetObserver::Event::Reset;
            // The filter may hide the new row; the cursor then stays where rebuildView left it.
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
    // The slot now belongs to the row, so it is forgotten here and not released.
    buffer_ = kSemVaga;
    state_ = DataSetState::Browse;
    modified_ = false;
    // Sent once the state is back to browse, so observers that read the dataset find the edit
    // finished.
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
    descartaEdicao();
    Notify(DataSetObserver::Event::StateChanged);
    Notify(DataSetObserver::Event::RowChanged, cur_);
    if (AfterCancel)
        AfterCancel(*this);
}

// Drops the edit without events, so that Delete can use it without firing the Cancel handlers. A
// buffer that is the row's own slot must not be released, or the row would lose its values.
void DataSet::descartaEdicao()
{
    if (editaNoLugar_)
        terminaNoLugar(true);
    else
        colunas_.Libera(buffer_);
    buffer_ = kSemVaga;
    state_ = DataSetState::Browse;
    modified_ = false;
}

// During an insertion there is no stored row yet, so deleting amounts to Cancel and the delete
// events do not fire.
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
    if (state_ == DataSetState::Edit)
        descartaEdicao();
    Row* r = currentRow();
    const size_t pos = rowIndexOf(r->id);
    // A row that is itself a pending insertion leaves no trace in the log: its insertion and
    // deletion cancel out.
    if (LogChanges && r->status != UpdateStatus::Inserted) {
        DeletedRow d{r->id, 0, kSemVaga, 0, 0};
        // A row modified with seq 3 and then deleted keeps 3; an unmodified one takes the next
        // number.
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
        // The row before it in stored order lets RevertChange find the place again after other
        // rows come and go. Zero means it was the first row.
        d.after = pos > 0 ? rows_[pos - 1]->id : 0;
        deleted_.push_back(d);
    } else {
        colunas_.Libera(r->vaga);
        colunas_.Libera(r->original);
    }
    // A deleted row is counted in deleted_ only, so ChangeCount does not count it twice.
    changed_.erase(r->id);
    const int removida = cur_;
    // The view holds plain pointers to rows owned by rows_, so its entry goes first; r is not
    // valid after the second erase.
    view_.erase(view_.begin() + cur_);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos));
    // Deleting the last of three rows moves the cursor from 2 to 1; deleting the only row leaves
    // -1.
    if (cur_ >= static_cast<int>(view_.size()))
        cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = view_.empty();
    bof_ = view_.empty();
    Notify(DataSetObserver::Event::RowRemoved, removida);
    if (AfterDelete)
        AfterDelete(*this);
    // Observers already know from RowRemoved, so only AfterScroll runs.
    scrolled(false);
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

// Gives ids and statuses without copying values; PendingChangeOf fetches those for one entry at a
// time.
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

// Reads the values at the time of the call, and takes the status from the row rather than from the
// reference. An insertion has no old values and a deletion no new ones; for an id no longer
// stored, the result has neither.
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

// Looks in the stored rows, so a row hidden by the filter is found too; an unknown id gives an
// invalid QVariant.
QVariant DataSet::ValueOf(qint64 rowId, int field) const
{
    const size_t i = rowIndexOf(rowId);
    return i < rows_.size() ? colunas_.Valor(rows_[i]->vaga, field) : QVariant();
}

// Changes a row that already has a pending change, leaving its status, old values and seq alone.
// Unmodified rows are skipped, as writing to them would make a change the log does not show.
void DataSet::SetPendingValue(qint64 rowId, int field, const QVariant& valor)
{
    const size_t i = rowIndexOf(rowId);
    if (i >= rows_.size() || rows_[i]->status == UpdateStatus::Unmodified)
        return;
    colunas_.Poe(rows_[i]->vaga, field, Fields(field).Converte(valor));
    // The position is -1 when the filter hides the row.
    if (Active())
        Notify(DataSetObserver::Event::RowChanged, ViewIndexOf(rowId));
}

// The same order as PendingOrder, but with the values copied in, so the result stays usable while
// the log is being changed.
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

// Makes the current values the baseline of one row, or forgets one deletion. The view is not
// rebuilt and observers are not told.
void DataSet::CommitChange(qint64 rowId, UpdateStatus status)
{
    if (status == UpdateStatus::Deleted) {
        deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(),
                                      [&](const DeletedRow& d) {
                                          // The test also releases the slot. That works because
                                          // remove_if applies it exactly once to each element.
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
        // The row returns under its old id, so a bookmark taken before the deletion finds it
        // again.
        r->id = it->id;
        // The slot passes from the log entry to the row, which is why the entry is erased below
        // without releasing it.
        r->vaga = it->original;
        size_t pos = 0;
        // Without its former neighbour the row goes to its old position, limited to the end:
        // position 4 among 3 rows becomes 3.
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
            // The view may still point to this row until rebuildView runs below, so nothing in
            // between may go through view_.
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (rows_[i]->status == UpdateStatus::Modified) {
            if (rows_[i]->original != kSemVaga) {
                colunas_.Libera(rows_[i]->vaga);
                rows_[i]->vaga = rows_[i]->original;
            }
            // Cleared because vaga now owns that slot; otherwise a later release of original would
            // free the row's current values.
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

// Deletions are searched first, since a deleted row is no longer in rows_. An unknown id counts as
// Unmodified.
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

// Replaces the old values of a deletion or modification; inserted and unmodified rows are left
// alone.
void DataSet::SetOriginalValues(qint64 rowId, const std::vector<QVariant>& valores)
{
    for (auto& d : deleted_)
        if (d.id == rowId) {
            poeValores(d.original, valores);
            return;
        }
    const size_t i = rowIndexOf(rowId);
    if (i < rows_.size() && rows_[i]->status == UpdateStatus::Modified) {
        // A modified row may lack old values; it gets a slot here, and its pending change reports
        // them from then on.
        if (rows_[i]->original == kSemVaga)
            rows_[i]->original = colunas_.Nova();
        poeValores(rows_[i]->original, valores);
    }
}

// Takes the given values as the row's settled state and drops its pending change. A deleted row is
// brought back first, so that there is a row to write to.
void DataSet::RefreshRow(qint64 rowId, const std::vector<QVariant>& valores)
{
    if (UpdateStatusOf(rowId) == UpdateStatus::Deleted)
        RevertChange(rowId, UpdateStatus::Deleted);
    // Looked up after the revert, which may have inserted the row and shifted positions.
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
        // The new values may change whether the row passes the filter.
        rebuildView();
        eof_ = view_.empty();
        bof_ = view_.empty();
        Notify(DataSetObserver::Event::Reset);
    }
}

// Accepts every pending change at once: current values become the baseline, insertions turn into
// ordinary rows, and the slots of old values are released before their entries are lost.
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

// An open edit is dropped first, so it cannot be posted over reverted rows.
void DataSet::CancelUpdates()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Cancel();
    auto changes = PendingChanges();
    // Newest first, so each deletion finds the neighbour it had. From A, B, C, delete B (after A)
    // and then A: going back, A returns to position 0 and B lands right after it. In the other
    // order B would miss A and end up after C.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        RevertChange(it->rowId, it->status);
}

// Adds a row as it comes, with no conversion, no check of required fields and no log entry. Of 5
// values for 3 fields the first 3 are used; missing or invalid ones are not written.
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
        // The first visible row becomes the current one, so the dataset no longer stands at both
        // ends.
        if (cur_ < 0) {
            cur_ = 0;
            eof_ = bof_ = false;
        }
        Notify(DataSetObserver::Event::RowInserted, static_cast<int>(view_.size()) - 1);
    }
}

// The name is checked only when novaVaga builds the model. A changed value makes the cached model
// stale, so it is released and rebuilt for the next new row.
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

// Builds one model slot from the configured values and hands out copies of it, so names are
// resolved and values converted once, not for each new row.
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
                // Two entries may lead to the same field; the later value wins and the column is
                // listed once.
                if (std::find(colunasNovaLinha_.begin(), colunasNovaLinha_.end(), f.Index()) == colunasNovaLinha_.end())
                    colunasNovaLinha_.push_back(f.Index());
            }
        } catch (...) {
            // The model is stored only when complete, so a failed one is released here and the
            // next call tries again.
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
    // The row being edited shows its unposted values. A record being inserted has no row in the
    // view yet, so its buffer is not shown here.
    if (row == cur_ && (state_ == DataSetState::Edit))
        return colunas_.Valor(buffer_, field);
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return QVariant();
    return colunas_.Valor(view_[static_cast<size_t>(row)]->vaga, field);
}

// Counts in stored order, regardless of filter and sort.
QVariant DataSet::FetchedValueAt(size_t row, int field) const
{
    return row < rows_.size() ? colunas_.Valor(rows_[row]->vaga, field) : QVariant();
}

// Rows count from 0 and record numbers from 1, so row 4 is record 5. Moving to another row settles
// an open edit there, and the new value stays in the buffer until Post.
void DataSet::SetValueAt(int row, int field, const QVariant& valor)
{
    if (row != cur_)
        SetRecNo(row + 1);
    Edit();
    Fields(field).SetValue(valor);
}

} // namespace kt
