/*
 * Loads a query's rows into an in-memory dataset and writes the user's changes back to one table.
 * Open copies rows and field settings from the provider's query and closes it; ApplyUpdates turns
 * each pending change into an INSERT, UPDATE or DELETE through the provider. Refused rows are
 * collected, handed to the reconcile handler, and sent once more if it corrects or merges them.
 * Local rows count as saved only after the commit, and recusadas_ remembers which were refused in
 * the latest apply.
 */
#include "core/client_dataset.h"

#include "core/erros.h"

#include <algorithm>

namespace kt {

namespace {

bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Field names go into the SQL text unquoted, so one that is not a plain identifier is refused
// here.
QString nomeDeCampo(const Field& f)
{
    if (!IsIdentifier(f.FieldName()))
        throw Erro(QStringLiteral("Nome de campo inválido para gravação: '%1'").arg(f.FieldName()));
    return f.FieldName();
}

// "k1 = $n AND k2 IS NULL" over the key fields' old values.
QString clausulaChave(const DataSet& campos, const std::vector<QVariant>& antigos, std::vector<QVariant>& valores,
                      const QString& tabela)
{
    // Values are appended to the caller's list and numbered by its size, so the placeholders go on
    // from those already there: after two SET values the first key value is $3. The old values
    // must be in field order, one for each field.
    QStringList partes;
    for (int i = 0; i < campos.FieldCount(); ++i) {
        const Field& f = campos.Fields(i);
        if (!f.Flags.inKey)
            continue;
        const QVariant& v = antigos[static_cast<size_t>(i)];
        // A comparison with NULL by "=" matches no row, so a null key part needs IS NULL and takes
        // no placeholder.
        if (nulo(v)) {
            partes << nomeDeCampo(f) + QStringLiteral(" IS NULL");
        } else {
            valores.push_back(v);
            partes << QStringLiteral("%1 = $%2").arg(nomeDeCampo(f)).arg(valores.size());
        }
    }
    if (partes.isEmpty())
        throw Erro(QStringLiteral("%1: nenhum campo chave para localizar o registro").arg(tabela));
    return partes.join(QStringLiteral(" AND "));
}

// One name serves every row, because ApplyChange releases the savepoint before it handles the next
// one.
const char* const kSavepoint = "kt_provider";

} // namespace

// Replaces the whole flag set of the named fields and drops their required mark; an unnamed field
// is left as it is.
void SetFieldFlags(DataSet& ds, const QStringList& campos, ProviderFlags flags)
{
    for (const QString& nome : campos) {
        Field& f = ds.FieldByName(nome.trimmed());
        f.Flags = flags;
        f.SetRequired(false);
    }
}

void SetKeyFields(DataSet& ds, const QStringList& chaves)
{
    QStringList nomes;
    for (const QString& c : chaves)
        nomes << c.trimmed().toUpper();
    // A field that is not named loses only inWhere; its inKey and inUpdate stay as they were set
    // before.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field& f = ds.Fields(i);
        if (nomes.contains(f.FieldName().toUpper()))
            f.Flags = ProviderFlags{true, true, true};
        else
            f.Flags.inWhere = false;
    }
}

// An entry that holds a NULL still counts as a conflict: what matters is that the database's value
// is present and differs, not what it is.
bool ReconcileRow::HasConflicts() const
{
    for (const auto& v : curValues)
        if (v)
            return true;
    return false;
}

// ---------------------------------------------------------------- Provider

QString Provider::UpdateTableName() const
{
    // The handler starts from TableName and may replace it, so the trimming and the identifier
    // check come after it.
    QString tabela = TableName;
    if (OnGetTableName)
        OnGetTableName(tabela);
    tabela = tabela.trimmed();
    if (!IsIdentifier(tabela))
        throw Erro(QStringLiteral("Nome de tabela inválido para gravação: '%1'").arg(tabela));
    return tabela;
}

Connection& Provider::GetConnection() const
{
    if (!DataSet || !DataSet->GetConnection())
        throw Erro(QStringLiteral("Provedor sem consulta ou sem conexão"));
    return *DataSet->GetConnection();
}

// Builds the statement for one change and runs it. Field names and table go in as checked text,
// values as $n parameters. Inside a transaction a savepoint surrounds the statement, so a refusal
// undoes this row alone and the rows applied before it remain.
void Provider::ApplyChange(const kt::DataSet& campos, const PendingChange& alteracao) const
{
    const QString tabela = UpdateTableName();
    std::vector<QVariant> valores;
    QString sql;
    bool umRegistro = true;   // UPDATE and DELETE must touch exactly one row
    switch (alteracao.status) {
    case UpdateStatus::Inserted: {
        QStringList colunas, marcas;
        for (int i = 0; i < campos.FieldCount(); ++i) {
            const Field& f = campos.Fields(i);
            const QVariant& v = alteracao.newValues[static_cast<size_t>(i)];
            // A null value is left out of the INSERT, so the column takes the table's default. If
            // nothing is left, the statement becomes DEFAULT VALUES.
            if (!f.Flags.inUpdate || nulo(v))
                continue;
            colunas << nomeDeCampo(f);
            valores.push_back(v);
            marcas << QStringLiteral("$%1").arg(valores.size());
        }
        sql = colunas.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabela)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(tabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
        umRegistro = false;
        break;
    }
    case UpdateStatus::Modified: {
        QStringList atribuicoes;
        for (int i = 0; i < campos.FieldCount(); ++i) {
            const Field& f = campos.Fields(i);
            const QVariant& novo = alteracao.newValues[static_cast<size_t>(i)];
            // Only changed fields are assigned, so another user's change to a different column is
            // not overwritten. A field changed to null is still assigned, as a bound null.
            if (!f.Flags.inUpdate || SameValue(alteracao.oldValues[static_cast<size_t>(i)], novo))
                continue;
            valores.push_back(novo);
            atribuicoes << QStringLiteral("%1 = $%2").arg(nomeDeCampo(f)).arg(valores.size());
        }
        if (atribuicoes.isEmpty())
            return;   // nothing the table holds has changed
        // The key comes from the old values, so a row whose key was edited is still found. The SET
        // values must be in the list first: two changed columns and one key give "SET a = $1, b =
        // $2 WHERE k = $3".
        const QString onde = clausulaChave(campos, alteracao.oldValues, valores, tabela);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tabela, atribuicoes.join(QStringLiteral(", ")), onde);
        break;
    }
    case UpdateStatus::Deleted:
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, clausulaChave(campos, alteracao.oldValues, valores, tabela));
        break;
    case UpdateStatus::Unmodified:
        return;
    }

    Connection& c = GetConnection();
    // A savepoint exists only within a transaction; outside one the statement runs without it.
    const bool protegido = c.InTransaction();
    if (protegido)
        c.Savepoint(kSavepoint);
    qint64 atingidos = 0;
    try {
        atingidos = c.execRaw(sql.toUtf8(), valores).affectedRows();
    } catch (...) {
        if (protegido) {
            c.RollbackToSavepoint(kSavepoint);
            c.ReleaseSavepoint(kSavepoint);
        }
        throw;
    }
    // The statement succeeded but hit the wrong number of rows. None means that the old key no
    // longer finds the row; two or more mean that the key fields do not identify one row. Within a
    // transaction the effect is taken back before raising.
    if (umRegistro && atingidos != 1) {
        if (protegido) {
            c.RollbackToSavepoint(kSavepoint);
            c.ReleaseSavepoint(kSavepoint);
        }
        if (atingidos == 0)
            throw DatabaseError(QStringLiteral("Registro não encontrado ou alterado por outro usuário."), QStringLiteral("02000"));
        throw DatabaseError(QStringLiteral("A chave localiza %1 registros em %2; nada foi gravado.").arg(atingidos).arg(tabela),
                            QStringLiteral("21000"));
    }
    if (protegido)
        c.ReleaseSavepoint(kSavepoint);
}

OptionalValues Provider::CurrentValues(const kt::DataSet& campos, const std::vector<QVariant>& antigos) const
{
    const QString tabela = UpdateTableName();
    std::vector<QVariant> valores;
    const QString onde = clausulaChave(campos, antigos, valores, tabela);
    Result r = GetConnection().execRaw(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(tabela, onde).toUtf8(), valores);
    // An empty result tells the caller that the row is gone or not unique; callers test it with
    // empty() or loop over nothing.
    if (r.rows() != 1)
        return {};
    // Each entry has two levels: no value means the column was not read or could not be converted,
    // while an entry holding an invalid variant means that the database has NULL.
    OptionalValues atuais(static_cast<size_t>(campos.FieldCount()));
    for (int c = 0; c < r.columns(); ++c) {
        const Field* f = campos.FindField(r.columnName(c));
        if (!f)
            continue;
        QVariant v;
        if (!r.isNull(0, c)) {
            const FieldDef d = MapColumn(r.columnName(c), r.columnType(c), r.columnModifier(c));
            try {
                v = f->Converte(ParseValue(d.type, r.columnType(c), r.text(0, c), r.length(0, c)));
            } catch (const ErroConversao&) {
                continue;
            }
        }
        atuais[static_cast<size_t>(f->Index())] = v;
    }
    return atuais;
}

// ---------------------------------------------------------------- ClientDataSet

ClientDataSet::ClientDataSet(QString name, Provider* provider) : DataSet(std::move(name)), provider_(provider) {}

// The parameters belong to the provider's query, so they must be set before Open, which runs it.
Param& ClientDataSet::ParamByName(const QString& nome)
{
    if (!provider_ || !provider_->DataSet)
        throw Erro(QStringLiteral("%1: nenhum provedor de dados").arg(Name()));
    return provider_->DataSet->ParamByName(nome);
}

void ClientDataSet::Open()
{
    if (Active())
        return;
    // Without a provider it is a dataset of its own rows (CreateDataSet).
    if (!provider_ || !provider_->DataSet) {
        DataSet::Open();
        return;
    }
    if (BeforeOpen)
        BeforeOpen(*this);
    Query& q = *provider_->DataSet;
    q.Close();
    // The rows are taken a part at a time when the statement reads them so (a cursor's
    // parts): the statement's dataset and this one never hold them all at once.
    const bool camposProprios = !PersistentFields || FieldCount() == 0;
    // Shared with copia: false until the first part arrives, so that the fields are laid out once
    // and later parts only append rows.
    bool comCampos = false;
    std::vector<int> destino;
    const auto copia = [&](Query& de) {
        if (!comCampos) {
            comCampos = true;
            ClearRows();
            if (camposProprios) {
                ClearFields();
                for (int i = 0; i < de.FieldCount(); ++i)
                    AddField(de.Fields(i).Def());
            }
            // Maps each query column to a field here, by name. With fields ID and NOME and a query
            // giving NOME, X, ID the map is 1, -1, 0, and X is dropped.
            destino.assign(static_cast<size_t>(de.FieldCount()), -1);
            for (int i = 0; i < de.FieldCount(); ++i)
                destino[static_cast<size_t>(i)] = FieldIndex(de.Fields(i).FieldName());
        }
        // A part is handed on before the statement opens: its rows as fetched.
        const bool aberta = de.Active();
        const size_t linhas = aberta ? static_cast<size_t>(de.RecordCount()) : de.FetchedRowCount();
        // Room is reserved for the first part only, since the number of rows still to come is not
        // known.
        if (RecordCount() == 0 && FetchedRowCount() == 0)
            ReserveRows(linhas);
        for (size_t r = 0; r < linhas; ++r) {
            ValoresLinha valores = NewRawRow();
            for (int i = 0; i < de.FieldCount(); ++i)
                if (const int d = destino[static_cast<size_t>(i)]; d >= 0)
                    valores[static_cast<size_t>(d)] =
                        Fields(d).Converte(aberta ? de.ValueAt(static_cast<int>(r), i) : de.FetchedValueAt(r, i));
            AppendRaw(std::move(valores));
        }
    };
    try {
        q.OpenPorPartes(copia);
    } catch (...) {
        if (comCampos)
            ClearRows();   // no part of an answer that failed
        throw;
    }
    // This call also lays out the fields when no part was handed over, so an empty answer still
    // gives a dataset with its columns.
    copia(q);   // what was read at once (nothing is left of a cursor's parts)
    // The fields as the statement shows them once it is open (its AfterOpen has run).
    if (camposProprios) {
        // Fields made from the query have its column order, so the same index is the same field on
        // both sides.
        for (int i = 0; i < q.FieldCount() && i < FieldCount(); ++i) {
            const Field& origem = q.Fields(i);
            Field& f = Fields(i);
            f.DisplayLabel = origem.DisplayLabel;
            f.DisplayFormat = origem.DisplayFormat;
            f.EditMask = origem.EditMask;
            f.Visible = origem.Visible;
            f.ReadOnly = origem.ReadOnly;
            f.SetRequired(origem.Required());
            f.DisplayWidth = origem.DisplayWidth;
            f.Flags = origem.Flags;
            f.OnGetText = origem.OnGetText;
        }
    }
    q.Close();
    OpenWithRows();
    if (AfterOpen)
        AfterOpen(*this);
}

void ClientDataSet::Refresh()
{
    // The position is kept by number, not by key: if rows were added or removed, the current
    // record may be another one.
    const int recNo = RecNo();
    Close();
    Open();
    if (recNo > 0 && !IsEmpty())
        SetRecNo(recNo);
}

void ClientDataSet::ReadRights()
{
    if (!provider_)
        throw Erro(QStringLiteral("%1: nenhum provedor de dados").arg(Name()));
    Rights = LeDireitos(provider_->GetConnection());
}

void ClientDataSet::verificaDireito(const PendingChange& alteracao) const
{
    if (!CheckRights)
        return;
    // This is the SQLSTATE for insufficient privilege. Raised as a DatabaseError, a missing right
    // is handled by aplica like a refusal from the server, row by row.
    const QString negado = QStringLiteral("42501");
    if (alteracao.status == UpdateStatus::Inserted && Rights.NO_Insert)
        throw DatabaseError(QStringLiteral("Usuário sem permissão para incluir registros."), negado);
    if (alteracao.status == UpdateStatus::Modified && Rights.NO_Update)
        throw DatabaseError(QStringLiteral("Usuário sem permissão para alterar registros."), negado);
    if (alteracao.status == UpdateStatus::Deleted && Rights.NO_Delete)
        throw DatabaseError(QStringLiteral("Usuário sem permissão para excluir registros."), negado);
}

// Sends the changes in one transaction and returns those refused. Leaving by an exception skips
// the commit and the local bookkeeping below, so the rows stay pending.
std::vector<ClientDataSet::Recusa> ClientDataSet::aplica(const std::vector<PendingChange>& alteracoes, int maxErrors)
{
    TransacaoPropria transacao(provider_->GetConnection());
    std::vector<const PendingChange*> feitas;
    std::vector<Recusa> recusas;
    for (const PendingChange& a : alteracoes) {
        try {
            verificaDireito(a);
            // The handler works on a copy. Values it changes are written back to the local row, so
            // that the dataset shows what was saved; a deleted row has none to show.
            if (provider_->BeforeUpdateRecord) {
                PendingChange ajustada = a;
                provider_->BeforeUpdateRecord(*this, ajustada);
                if (a.status != UpdateStatus::Deleted && ajustada.newValues != a.newValues)
                    SetPendingValues(a.rowId, ajustada.newValues);
                provider_->ApplyChange(*this, ajustada);
            } else {
                provider_->ApplyChange(*this, a);
            }
            feitas.push_back(&a);
        } catch (const ConnectionLost&) {
            throw;   // not a refusal of this row: the whole apply is gone
        } catch (const DatabaseError& e) {
            recusas.push_back({a, {e.mensagem(), QString(), e.sqlState()}});
            // A negative maxErrors accepts any number of refusals, 0 stops at the first, and 2
            // stops at the third.
            if (maxErrors >= 0 && static_cast<int>(recusas.size()) > maxErrors)
                throw;
        }
    }
    // The local changes are settled only after the commit; done earlier, a failed commit would
    // leave rows marked as saved that the database does not have.
    transacao.Commit();
    for (const PendingChange* a : feitas) {
        CommitChange(a->rowId, a->status);
        // A row refused in the first pass and accepted when sent again must no longer count as
        // refused.
        recusadas_.erase(std::remove(recusadas_.begin(), recusadas_.end(), a->rowId), recusadas_.end());
    }
    for (const Recusa& r : recusas)
        recusadas_.push_back(r.alteracao.rowId);
    return recusas;
}

// Lays out a refused change for the handler, with entries only where they say something: an insert
// has no old values and only its non-null new ones, an edit only the new values that differ, a
// deletion no new values.
ReconcileRow ClientDataSet::linhaRecusada(const PendingChange& a) const
{
    const size_t n = static_cast<size_t>(FieldCount());
    ReconcileRow l;
    l.rowId = a.rowId;
    l.kind = a.status == UpdateStatus::Inserted ? UpdateKind::Insert
             : a.status == UpdateStatus::Deleted ? UpdateKind::Delete
                                                 : UpdateKind::Modify;
    l.oldValues.resize(n);
    l.newValues.resize(n);
    l.curValues.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (l.kind != UpdateKind::Insert)
            l.oldValues[i] = a.oldValues[i];
        if (l.kind == UpdateKind::Insert && !nulo(a.newValues[i]))
            l.newValues[i] = a.newValues[i];
        if (l.kind == UpdateKind::Modify && !SameValue(a.oldValues[i], a.newValues[i]))
            l.newValues[i] = a.newValues[i];
    }
    if (l.kind != UpdateKind::Insert) {
        OptionalValues atuais;
        try {
            atuais = provider_->CurrentValues(*this, a.oldValues);
        } catch (const std::exception&) {
            // Without the database's values the row is reconciled on what it has.
        }
        // Only values that differ from the ones first read are kept, which is what HasConflicts
        // looks for.
        for (size_t i = 0; i < atuais.size() && i < n; ++i)
            if (atuais[i] && !SameValue(*atuais[i], a.oldValues[i]))
                l.curValues[i] = atuais[i];
    }
    return l;
}

// Carries out the handler's choice for each refused row. Corrected and merged changes are
// collected in reenvio; when it is null they are stored in the local row but not sent again.
void ClientDataSet::reconcilia(const std::vector<Recusa>& recusas, std::vector<PendingChange>* reenvio)
{
    for (const Recusa& r : recusas) {
        ReconcileRow linha = linhaRecusada(r.alteracao);
        // Without a handler the row is skipped: its change stays pending for a later apply.
        const ReconcileAction acao =
            OnReconcileError ? OnReconcileError(*this, linha, r.erro) : ReconcileAction::Skip;
        const qint64 id = r.alteracao.rowId;
        switch (acao) {
        case ReconcileAction::Skip:
            break;
        // The remaining refusals are left untouched, but changes already collected in reenvio are
        // still sent by ApplyUpdates.
        case ReconcileAction::Abort:
            return;
        case ReconcileAction::Cancel:
            RevertChange(id, r.alteracao.status);
            break;
        case ReconcileAction::Refresh: {
            OptionalValues atuais;
            if (r.alteracao.status != UpdateStatus::Inserted) {
                try {
                    atuais = provider_->CurrentValues(*this, r.alteracao.oldValues);
                } catch (const std::exception&) {
                }
            }
            // An insert has no database row to refresh from, and a row that is gone or could not
            // be read gives nothing either, so the change is just reverted.
            if (atuais.empty()) {
                RevertChange(id, r.alteracao.status);
                break;
            }
            // The old values fill in for columns whose current value could not be read.
            std::vector<QVariant> valores = r.alteracao.oldValues;
            for (size_t i = 0; i < atuais.size(); ++i)
                if (atuais[i])
                    valores[i] = *atuais[i];
            RefreshRow(id, valores);
            break;
        }
        case ReconcileAction::Correct: {
            PendingChange nova = r.alteracao;
            if (nova.status != UpdateStatus::Deleted) {
                // Only entries that hold a value replace the user's; the rest of the change goes
                // again as it was. The old values stay, so the row is located by the same key.
                for (size_t i = 0; i < linha.newValues.size() && i < nova.newValues.size(); ++i)
                    if (linha.newValues[i])
                        nova.newValues[i] = Fields(static_cast<int>(i)).Converte(*linha.newValues[i]);
                SetPendingValues(id, nova.newValues);
            }
            if (reenvio)
                reenvio->push_back(std::move(nova));
            break;
        }
        case ReconcileAction::Merge: {
            PendingChange nova = r.alteracao;
            if (nova.status != UpdateStatus::Inserted) {
                // The database's values under the user's changes: a field the user did
                // not touch takes the database's value too.
                for (size_t i = 0; i < linha.curValues.size() && i < nova.oldValues.size(); ++i) {
                    if (!linha.curValues[i])
                        continue;
                    // Must run before the old value is replaced below, since it compares the two.
                    // With old 10, user 10 and database 12, both become 12 and the field is not
                    // assigned; with old 10, user 15 and database 12, old becomes 12 and the 15 is
                    // sent.
                    if (nova.status == UpdateStatus::Modified && SameValue(nova.oldValues[i], nova.newValues[i]))
                        nova.newValues[i] = *linha.curValues[i];
                    nova.oldValues[i] = *linha.curValues[i];
                }
                SetOriginalValues(id, nova.oldValues);
                if (nova.status == UpdateStatus::Modified)
                    SetPendingValues(id, nova.newValues);
            }
            if (reenvio)
                reenvio->push_back(std::move(nova));
            break;
        }
        }
    }
}

// Answers for the latest ApplyUpdates, which empties the list when it starts.
bool ClientDataSet::WasRefused(qint64 rowId) const
{
    return std::find(recusadas_.begin(), recusadas_.end(), rowId) != recusadas_.end();
}

// Applies the pending changes, reconciles the refused ones and sends the corrected or merged ones
// a second time. The result adds the refusals of both passes, so a row refused twice counts twice:
// three refusals, with one of them refused again, give 4.
int ClientDataSet::ApplyUpdates(int maxErrors)
{
    if (!Active())
        throw Erro(QStringLiteral("%1: Não é possível executar esta operação em um conjunto de dados fechado").arg(Name()));
    if (!provider_)
        throw Erro(QStringLiteral("%1: nenhum provedor de dados").arg(Name()));
    CheckBrowseMode();
    recusadas_.clear();
    const std::vector<PendingChange> alteracoes = PendingChanges();
    if (alteracoes.empty())
        return 0;
    // The rights are read once for both passes, before the first row is checked.
    if (CheckRights)
        ReadRights();
    int recusadas = 0;
    try {
        std::vector<Recusa> recusas = aplica(alteracoes, maxErrors);
        recusadas = static_cast<int>(recusas.size());
        std::vector<PendingChange> reenvio;
        reconcilia(recusas, &reenvio);
        // A corrected or merged change goes once more now; refused again, it is
        // reconciled again and stays as the user leaves it.
        if (!reenvio.empty()) {
            // This pass has a transaction of its own: the rows of the first are already committed
            // and stay so if this one raises.
            std::vector<Recusa> denovo = aplica(reenvio, maxErrors);
            recusadas += static_cast<int>(denovo.size());
            reconcilia(denovo, nullptr);
        }
    } catch (...) {
        // Observers are told on failure too, because local rows may already have been settled or
        // given adjusted values before the exception.
        Notify(DataSetObserver::Event::Reset);
        throw;
    }
    Notify(DataSetObserver::Event::Reset);
    return recusadas;
}

} // namespace kt
