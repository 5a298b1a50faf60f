#pragma once
// The data chain of the module's windows: a Query (the statement), a Provider over it
// (the table the changes go to and how they are written) and a ClientDataSet that holds
// the rows, logs the user's changes and applies them through the provider.
//
// ApplyUpdates sends the change log in the order of the changes, in one read-committed
// transaction: INSERT of the fields that take part in updates and hold a value; UPDATE
// of the fields that changed, the row located by the old values of the key fields only;
// DELETE by key. Every value is bound, every name checked. A change that the database
// refuses, or that the user's rights deny, stays in the log. Once the transaction has
// committed, the applied changes leave the log and each refused one goes to
// OnReconcileError, whose answer decides what happens to it; until then nothing looks
// saved.

#include "core/dataset.h"
#include "core/db/query.h"
#include "core/direitos.h"

#include <functional>
#include <optional>
#include <vector>

namespace kt {

enum class UpdateKind { Modify, Insert, Delete };

// Skip leaves the change pending; Abort leaves it and every later refused change pending;
// Cancel drops it (the row gets its old values back); Refresh drops it and takes the
// database's values; Correct keeps the corrected new values and Merge takes the
// database's values as the old ones, and both send the change again at once.
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

using OptionalValues = std::vector<std::optional<QVariant>>;

// A refused row as the reconcile handler sees it, one entry per field. Unassigned
// entries (nullopt): old values of an insert, new values of a delete, new values of the
// fields a modify did not touch (and empty fields of an insert), and database values
// that equal the old ones or that the table does not have.
struct ReconcileRow {
    qint64 rowId = 0;
    UpdateKind kind = UpdateKind::Modify;
    OptionalValues oldValues;
    OptionalValues newValues;   // Correct takes the values written here
    OptionalValues curValues;
    bool HasConflicts() const;
};

struct ReconcileError {
    QString message;
    QString context;
    QString sqlState;
};

// The provider flags of the named fields; the fields are made not required.
void SetFieldFlags(DataSet& ds, const QStringList& campos, ProviderFlags flags);
// The named fields become the key (update, where and key); every other field leaves the
// where clause.
void SetKeyFields(DataSet& ds, const QStringList& chaves);

class ClientDataSet;
using ReconcileHandler = std::function<ReconcileAction(ClientDataSet&, ReconcileRow&, const ReconcileError&)>;

class Provider {
public:
    explicit Provider(Query* dataSet = nullptr) : DataSet(dataSet) {}

    Query* DataSet;
    QString TableName;
    // The window's say on the table name, after TableName.
    std::function<void(QString& tableName)> OnGetTableName;
    // Runs inside the apply's transaction right before a change is written; it may take
    // locks and change the new values of an insert or a modify, which the row then takes.
    // An error refuses the change as the database would.
    std::function<void(const kt::DataSet& campos, PendingChange& alteracao)> BeforeUpdateRecord;

    QString UpdateTableName() const;
    Connection& GetConnection() const;

    // Writes one change inside the current transaction (under a savepoint of its own);
    // raises DatabaseError when the database refuses it or it does not touch exactly one
    // row, Erro when the fields cannot locate a row (no key field, a bad name).
    void ApplyChange(const kt::DataSet& campos, const PendingChange& alteracao) const;
    // The database's values of the row with these old key values, per field (nullopt for
    // a field the table does not have); empty when the row is not there.
    OptionalValues CurrentValues(const kt::DataSet& campos, const std::vector<QVariant>& antigos) const;
};

class ClientDataSet : public DataSet {
public:
    explicit ClientDataSet(QString name = QString(), Provider* provider = nullptr);

    void SetProvider(Provider* p) { provider_ = p; }
    Provider* GetProvider() const { return provider_; }

    // The statement's parameters, on the provider's query.
    Param& ParamByName(const QString& nome);

    // Runs the provider's query and takes its fields (with their display settings and
    // provider flags) and rows; the query is closed again. Without a provider it keeps
    // its own rows, as a plain dataset.
    void Open() override;
    // Reads the rows again, keeping the position; pending changes are dropped.
    void Refresh();

    // Applies the change log; maxErrors -1: every refused change is reconciled; 0 or
    // more: past that many refusals the whole apply is rolled back and the last refusal
    // raised. Returns the number of refusals. Inside a transaction of the caller's the
    // applied changes leave the log at once and the caller owns the commit.
    int ApplyUpdates(int maxErrors = -1);
    ReconcileHandler OnReconcileError;
    // Whether the row's change was refused in the last apply (whatever the reconcile
    // handler then did with it).
    bool WasRefused(qint64 rowId) const;

    // With CheckRights the rights are read again at every apply, and a change they deny
    // is refused like one the database refuses.
    bool CheckRights = false;
    Direitos Rights;
    void ReadRights();

    // Keep the fields defined before the first open.
    bool PersistentFields = false;
    int PacketRecords = -1;   // every row is fetched at once, whatever it says

private:
    struct Recusa {
        PendingChange alteracao;
        ReconcileError erro;
    };
    std::vector<Recusa> aplica(const std::vector<PendingChange>& alteracoes, int maxErrors);
    void reconcilia(const std::vector<Recusa>& recusas, std::vector<PendingChange>* reenvio);
    ReconcileRow linhaRecusada(const PendingChange& alteracao) const;
    void verificaDireito(const PendingChange& alteracao) const;

    Provider* provider_;
    std::vector<qint64> recusadas_;
};

} // namespace kt
