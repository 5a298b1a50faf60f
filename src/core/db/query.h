#pragma once
// A statement with :name parameters on a connection; opening it fetches its rows into
// the dataset it is, with the module's type mapping:
//   numeric with decimals (or without precision) -> Float
//   numeric(p,0): p <= 2 Int8, p <= 4 Int16, p <= 8 Int32, larger keeps Bcd (64-bit)
//   smallint/integer/bigint -> Int16/Int32/Int64; timestamp and date -> DateTime

#include "core/dataset.h"
#include "core/db/connection.h"
#include "core/db/sql_params.h"

#include <QMap>

#include <functional>

// A statement written in the source as UTF-8 text, as the module's statements are.
inline QString sql(const char* s) { return QString::fromUtf8(s); }

namespace kt {

class Param {
public:
    explicit Param(QString name = QString()) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& v)
    {
        value_ = v;
        bound_ = true;
    }
    void Clear()
    {
        value_ = QVariant();
        bound_ = true;
    }
    bool Bound() const { return bound_; }
    QString AsString() const { return value_.toString(); }
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsInteger(qint64 v) { SetValue(QVariant::fromValue(v)); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }

private:
    QString name_;
    QVariant value_;
    bool bound_ = false;
};

FieldDef MapColumn(const QString& name, unsigned int oid, int modifier);
QVariant ParseValue(FieldType type, unsigned int oid, const char* text, int length);

class Query : public DataSet {
public:
    explicit Query(Connection* connection = nullptr, QString name = QString());

    void SetConnection(Connection* c) { connection_ = c; }
    Connection* GetConnection() const { return connection_; }

    void SetSQL(const QString& sql);
    const QString& SQL() const { return sql_; }

    int ParamCount() const { return static_cast<int>(params_.size()); }
    Param& Params(int i) { return params_[static_cast<size_t>(i)]; }
    Param& ParamByName(const QString& nome);
    Param* FindParam(const QString& nome);

    void Open() override;
    // Opens as Open does and, while a cursor reads the rows (LinhasPorParte), hands each
    // part to `parte` as soon as it is fetched (FetchedRowCount, FetchedValueAt: the dataset
    // is not open yet) and drops it: a reader that keeps the rows elsewhere never holds them
    // twice. Rows read at once stay in the dataset, as Open leaves them, and so do those of
    // a filtered dataset and of a Fetch of a test double.
    void OpenPorPartes(const std::function<void(Query&)>& parte);
    void Close() override;
    // Runs a statement that returns no rows; the number of rows it changed.
    qint64 ExecSQL();
    // Re-runs the statement and goes back to the same row position.
    void Refresh();

    // The statement with its values, for Connection::execBatch.
    Connection::Comando Comando() const { return {parsed_.text, BoundValues()}; }
    // Opens with the rows of this statement's result, run elsewhere (execBatch).
    void OpenWith(const Result& r);

    // Keep the fields defined before the first open (display settings survive a reopen).
    bool PersistentFields = false;
    // A statement of many rows is read through a cursor this many rows at a time, so that
    // the server's whole answer is never held in memory at once (0: the answer at once).
    int LinhasPorParte = 0;

protected:
    // Fills fields and rows; a test double may override it.
    virtual void Fetch();
    // Fields and rows from a result.
    void Fill(const Result& r);
    // The fields of a result's columns (defined now unless they are kept), and its rows
    // appended to those there are.
    std::vector<int> camposDe(const Result& r);
    void acrescentaLinhas(const Result& r, const std::vector<int>& destino);
    std::vector<QVariant> BoundValues() const;
    const ParsedSql& Parsed() const { return parsed_; }

private:
    Connection* connection_;
    const std::function<void(Query&)>* parte_ = nullptr;   // while OpenPorPartes runs
    QString sql_;
    ParsedSql parsed_;
    std::vector<Param> params_;
};

} // namespace kt
