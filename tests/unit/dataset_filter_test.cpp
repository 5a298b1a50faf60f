// Field filters built from a field, an operator and a value, and the change-log
// operations that reconciling a refused change uses.
#include "core/dataset.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

// Four rows in a fixed order, which the expected lists below follow. The last row is null in each
// field and appears in none of those lists, so a null cell must fail even NotEqual and Less. The
// constructor does not merge the log, so the rows start as pending inserts.
struct Contas : DataSet {
    Contas()
    {
        AddField(QStringLiteral("CONTA"), FieldType::String, 20);
        AddField(QStringLiteral("NUMERO"), FieldType::Int32);
        AddField(QStringLiteral("VALOR"), FieldType::Float);
        AddField(QStringLiteral("DATA"), FieldType::DateTime);
        CreateDataSet();
        linha(QStringLiteral("Conta D'Ávila"), 12, 1.5, QDate(2026, 1, 10));
        linha(QStringLiteral("conta 100%"), 120, 20, QDate(2026, 2, 1));
        linha(QStringLiteral("Caixa"), 7, -3, QDate(2025, 12, 31));
        linha(QString(), QVariant(), QVariant(), QVariant());
    }
    void linha(const QVariant& c, const QVariant& n, const QVariant& v, const QVariant& d)
    {
        Append();
        FieldByName(QStringLiteral("CONTA")).SetValue(c);
        FieldByName(QStringLiteral("NUMERO")).SetValue(n);
        FieldByName(QStringLiteral("VALOR")).SetValue(v);
        FieldByName(QStringLiteral("DATA")).SetValue(d);
        Post();
    }
    // Walks the cursor from First to Eof, so it returns just the rows the active filter lets
    // through, in dataset order. It leaves the cursor at the end.
    QStringList visiveis()
    {
        QStringList r;
        for (First(); !Eof(); Next())
            r << FieldByName(QStringLiteral("CONTA")).AsString();
        return r;
    }
};

TEST(FieldFilter, OperatorsByFieldType)
{
    // The value is a QVariant so one operator can be tried with a typed value and with text that
    // the filter has to convert to the field's type.
    struct Caso {
        const char* campo;
        FilterOperator op;
        QVariant valor;
        Qt::CaseSensitivity caixa;
        QStringList esperado;
    };
    const QString avila = QStringLiteral("Conta D'Ávila"), cem = QStringLiteral("conta 100%"), caixa = QStringLiteral("Caixa");
    const auto S = Qt::CaseSensitive, I = Qt::CaseInsensitive;
    // The text "1,5" has to be read as 1.5, so GreaterEqual keeps 1.5 and 20 and drops -3. Text
    // that cannot be converted, such as "doze" or day 32, matches no row; it neither throws nor
    // lets every row through.
    const std::vector<Caso> casos = {
        {"CONTA", FilterOperator::StartsWith, QStringLiteral("Conta"), S, {avila}},
        {"CONTA", FilterOperator::StartsWith, QStringLiteral("CONTA"), I, {avila, cem}},
        {"CONTA", FilterOperator::Contains, QStringLiteral("D'Á"), S, {avila}},
        // Wildcards typed by the user are plain characters.
        {"CONTA", FilterOperator::EndsWith, QStringLiteral("%"), S, {cem}},
        {"CONTA", FilterOperator::Contains, QStringLiteral("_"), S, {}},
        {"CONTA", FilterOperator::Equal, QStringLiteral("caixa"), I, {caixa}},
        {"CONTA", FilterOperator::Less, QStringLiteral("Co"), S, {caixa}},
        {"CONTA", FilterOperator::NotEqual, QStringLiteral("Caixa"), S, {avila, cem}},
        // A text operator on a number compares for equality.
        {"NUMERO", FilterOperator::Contains, QStringLiteral("12"), S, {avila}},
        {"NUMERO", FilterOperator::StartsWith, 12, S, {avila}},
        {"NUMERO", FilterOperator::Greater, QStringLiteral("12"), S, {cem}},
        {"NUMERO", FilterOperator::LessEqual, 12, S, {avila, caixa}},
        {"NUMERO", FilterOperator::Equal, QStringLiteral("doze"), S, {}},
        {"VALOR", FilterOperator::GreaterEqual, QStringLiteral("1,5"), S, {avila, cem}},
        {"VALOR", FilterOperator::Less, 0, S, {caixa}},
        {"DATA", FilterOperator::Less, QStringLiteral("01/01/2026"), S, {caixa}},
        {"DATA", FilterOperator::Equal, QDate(2026, 2, 1), S, {cem}},
        {"DATA", FilterOperator::Equal, QStringLiteral("32/01/2026"), S, {}},
    };
    Contas c;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.campo) + " " + caso.valor.toString().toStdString());
        // The filter is built against the dataset that holds the field. Each pass replaces the
        // previous filter, and switching filtering off afterwards lets the next case start from
        // all four rows.
        c.SetFilter(FieldFilter(c, QString::fromLatin1(caso.campo), caso.op, caso.valor, caso.caixa));
        c.SetFiltered(true);
        EXPECT_EQ(c.visiveis(), caso.esperado);
        c.SetFiltered(false);
    }
    // The last case matched nothing, so a count of 4 shows that filtering only hid the rows.
    EXPECT_EQ(c.RecordCount(), 4);
}

TEST(ChangeLog, ReconcileOperationsKeepOrEndTheChange)
{
    Contas c;
    // Ends the four pending inserts. Without this the edit below would stay part of an insert and
    // the status would not be Modified.
    c.MergeChangeLog();
    c.First();
    // The row is followed by id, since the id still names it after it is deleted and brought back.
    const qint64 id = c.CurrentRowId();
    c.Edit();
    c.FieldByName(QStringLiteral("VALOR")).SetValue(9);
    c.Post();
    ASSERT_EQ(c.UpdateStatusOf(id), UpdateStatus::Modified);
    EXPECT_EQ(c.UpdateStatusAt(0), UpdateStatus::Modified);

    // The values are indexed by field order, so 2 is VALOR. The vector is a copy: changing it does
    // nothing until SetPendingValues hands it back, which moves the row from 9 to 10 and keeps the
    // change pending.
    std::vector<QVariant> novos = c.PendingChanges()[0].newValues;
    novos[2] = 10.0;
    c.SetPendingValues(id, novos);
    EXPECT_EQ(c.UpdateStatusOf(id), UpdateStatus::Modified);
    EXPECT_EQ(c.FieldByName(QStringLiteral("VALOR")).AsFloat(), 10.0);

    std::vector<QVariant> antigos = c.PendingChanges()[0].oldValues;
    antigos[2] = 5.0;
    // Replaces the values the change is measured against, so OldValue reads 5 instead of the 1.5
    // the row was loaded with.
    c.SetOriginalValues(id, antigos);
    EXPECT_EQ(c.FieldByName(QStringLiteral("VALOR")).OldValue().toDouble(), 5.0);

    // Takes the given values as the row's current ones and drops its change, so the pending 10
    // gives way to 5 and the log is empty.
    c.RefreshRow(id, antigos);
    EXPECT_EQ(c.UpdateStatusOf(id), UpdateStatus::Unmodified);
    EXPECT_EQ(c.ChangeCount(), 0);
    c.First();
    EXPECT_EQ(c.FieldByName(QStringLiteral("VALOR")).AsFloat(), 5.0);

    // A refreshed delete brings the row back with the database's values.
    c.Delete();
    EXPECT_EQ(c.UpdateStatusOf(id), UpdateStatus::Deleted);
    antigos[2] = 6.0;
    c.RefreshRow(id, antigos);
    EXPECT_EQ(c.RecordCount(), 4);
    EXPECT_EQ(c.ChangeCount(), 0);
    // The row is looked up by its new value because its position after coming back is not assumed.
    // The next check reads the current row, so a failed search has to stop the test.
    ASSERT_TRUE(c.Locate(QStringLiteral("VALOR"), 6.0));
    EXPECT_EQ(c.CurrentRowId(), id);
}

} // namespace
