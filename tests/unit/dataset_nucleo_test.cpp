/*
 * Tests the in-memory DataSet: its cursor, edit states, conversions, filters, field lookup, typed
 * setters and change log. Tests on the Titulos fixture start from three merged rows with the
 * cursor on the first; the others build their own dataset. An edit runs from Append, Insert or
 * Edit through the field setters to Post or Cancel, and with logging on a posted one becomes a
 * pending change. PendingChanges lists those changes until they are merged, committed, reverted or
 * cancelled. Several helpers read rows by moving the cursor, so tests reposition it before editing
 * again.
 */
#include "core/dataset.h"
#include "core/erros.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <vector>

using namespace kt;

namespace {

// Row i holds code i, name "Cliente i" and value i * 10.5, so the values are 10.5, 21 and 31.5.
// Tests rely on these numbers and on the log being empty at the start.
struct Titulos : ::testing::Test {
    DataSet ds{QStringLiteral("cdsTitulos")};
    void SetUp() override
    {
        // The order of these calls sets the field indexes used on old and new values: CODIGO 0,
        // NOME 1, VALOR 2, VALOR_TEXTO 3. Fields are added before CreateDataSet opens the dataset.
        ds.AddField(QStringLiteral("CODIGO"), FieldType::Int32);
        ds.AddField(QStringLiteral("NOME"), FieldType::String, 60);
        ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
        ds.AddField(QStringLiteral("VALOR_TEXTO"), FieldType::String, 13);
        ds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            ds.Append();
            ds.FieldByName(QStringLiteral("codigo")).SetAsInteger(i);
            ds.FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("Cliente %1").arg(i));
            ds.FieldByName(QStringLiteral("valor")).SetAsFloat(i * 10.5);
            // Pads to 13 digits with zeros: row 2 gives 2 * 1050 = 2100, stored as 0000000002100,
            // which fills the field's 13 characters exactly.
            ds.FieldByName(QStringLiteral("valor_texto")).SetAsString(QStringLiteral("%1").arg(i * 1050, 13, 10, QChar(u'0')));
            ds.Post();
        }
        // Turns the three inserts into unchanged rows. Otherwise each test would start with three
        // pending changes, and edits would count as inserts.
        ds.MergeChangeLog();
        ds.First();
    }
    // Reads the codes by moving the cursor, which ends on the last row with Eof set. A caller that
    // needs a certain row must position again afterwards.
    QList<int> codigos()
    {
        QList<int> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r << ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
        return r;
    }
};

TEST_F(Titulos, CursorWalksFirstToEof)
{
    EXPECT_EQ(codigos(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);   // Eof stays on the last row
    ds.First();
    EXPECT_TRUE(ds.Bof());
    // Prior on the first row does not move and does not throw; Bof stays set.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(Titulos, FieldConversionsFollowTheirTypes)
{
    ds.SetRecNo(2);
    // Names are matched in any case, and 2 * 10.5 is shown as "21", without a decimal part.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Valor")).AsString(), QStringLiteral("21"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR_TEXTO")).AsInteger(), 2100);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("VALOR_TEXTO")).AsFloat(), 2100);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NOME")).AsInteger(), ErroConversao);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("INEXISTENTE")), Erro);
    // A null number reads 0; a null text read as a number is a conversion error.
    ds.Edit();
    ds.FieldByName(QStringLiteral("VALOR")).Clear();
    ds.FieldByName(QStringLiteral("VALOR_TEXTO")).Clear();
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsFloat(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsString(), QString());
    EXPECT_THROW(ds.FieldByName(QStringLiteral("VALOR_TEXTO")).AsInteger(), ErroConversao);
}

TEST_F(Titulos, ChangeLogKeepsOldAndNewValues)
{
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Alterado"));
    // The old value can be read during the edit, before Post puts the change in the log.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).OldValue().toString(), QStringLiteral("Cliente 2"));
    ds.Post();
    ds.SetRecNo(3);
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
    ds.Post();
    ASSERT_EQ(ds.ChangeCount(), 3);
    // A copy of the log, so its row ids can still be used after the revert below has changed the
    // log itself. Entries come in the order the changes were made: edit, delete, insert.
    const auto c = ds.PendingChanges();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].status, UpdateStatus::Modified);
    EXPECT_EQ(c[0].oldValues[1].toString(), QStringLiteral("Cliente 2"));
    EXPECT_EQ(c[0].newValues[1].toString(), QStringLiteral("Alterado"));
    EXPECT_EQ(c[1].status, UpdateStatus::Deleted);
    EXPECT_EQ(c[1].oldValues[0].toInt(), 3);
    EXPECT_EQ(c[2].status, UpdateStatus::Inserted);

    // Reverting only the delete brings that row back in its place and keeps the others.
    ds.RevertChange(c[1].rowId, UpdateStatus::Deleted);
    EXPECT_EQ(codigos(), (QList<int>{1, 2, 3, 9}));
    EXPECT_EQ(ds.ChangeCount(), 2);
    // Undoes the two changes left: the row with code 9 disappears and row 2 gets its old name
    // back.
    ds.CancelUpdates();
    EXPECT_EQ(codigos(), (QList<int>{1, 2, 3}));
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Cliente 2"));
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(Titulos, EditingAnInsertedRowStaysAnInsert)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(7);
    ds.Post();
    // The cursor is still on the row just posted, so this edits the pending insert. The second
    // Post must update that entry and not add a Modified one beside it.
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Novo"));
    ds.Post();
    auto c = ds.PendingChanges();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].status, UpdateStatus::Inserted);
    ds.Delete();   // deleting an unsent insert leaves nothing to send
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// An edit of a row whose old values the log does not keep (a row not sent yet, or any row
// without the log) writes the row's own cells: Cancel must give back every cell it changed,
// texts shared with other rows and a value the store keeps apart included, and leave the others.
TEST_F(Titulos, EditSemCopiaCancelaEPostaComoComCopia)
{
    // Flattens all cells into one list, row by row, so field f of row r (from 0) is at r *
    // FieldCount + f. It moves the cursor to the end, which is why Last comes before each Edit
    // below.
    const auto valores = [this] {
        QList<QVariant> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int f = 0; f < ds.FieldCount(); ++f)
                r << ds.Fields(f).Value();
        return r;
    };
    // Both passes need the three fixture rows to start with; the delete at the end of the first
    // pass restores that state for the second.
    for (const bool log : {true, false}) {
        SCOPED_TRACE(log ? "linha inserida, com log" : "sem log");
        ds.LogChanges = log;
        ds.Append();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(7);
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Cliente 1"));   // the text of row 1
        ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(2.5);
        ds.Post();
        const QList<QVariant> antes = valores();
        ds.Last();
        ds.Edit();
        // Two writes to the same cell: Cancel has to return to the text from before Edit, not to
        // the one left by the first write.
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outro nome bem mais longo"));
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Cliente 2"));   // written twice
        ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(std::numeric_limits<double>::quiet_NaN());   // kept apart
        ds.FieldByName(QStringLiteral("CODIGO")).Clear();
        ds.FieldByName(QStringLiteral("VALOR_TEXTO")).SetAsString(QStringLiteral("0000000000001"));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Cliente 2"));
        // The snapshot was taken before the NaN, the null and the new texts went in, so any cell
        // not restored makes the lists differ.
        ds.Cancel();
        EXPECT_EQ(valores(), antes);
        // Posted, the edit stays; the other rows keep theirs.
        ds.Last();
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Cliente 2"));
        ds.FieldByName(QStringLiteral("VALOR")).Clear();
        ds.Post();
        QList<QVariant> esperados = antes;
        const int largura = ds.FieldCount();
        // With four fields the fourth row starts at 3 * 4 = 12, so NOME is cell 13 and VALOR cell
        // 14.
        esperados[3 * largura + 1] = QStringLiteral("Cliente 2");
        // The expected null is taken from the field itself, so the comparison does not depend on
        // how a null is represented. The next line checks that it really is null.
        esperados[3 * largura + 2] = ds.FieldByName(QStringLiteral("VALOR")).Value();
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("VALOR")).IsNull());
        EXPECT_EQ(valores(), esperados);
        // An edit then a delete: the row goes, the others stay as they were.
        ds.Last();
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Apagado"));
        // Delete is called with the edit still open. The unposted name must go with the row,
        // leaving the first 12 cells untouched.
        ds.Delete();
        EXPECT_EQ(valores(), antes.mid(0, 3 * largura));
        EXPECT_EQ(ds.RecordCount(), 3);
    }
}

TEST_F(Titulos, InsertPlacesBeforeCurrentAndCancelDiscards)
{
    ds.SetRecNo(2);
    // The new row takes position 2 and pushes the old row 2 to position 3, hence the order 1, 5,
    // 2, 3.
    ds.Insert();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(codigos(), (QList<int>{1, 5, 2, 3}));
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(6);
    // Cancelling an append removes the row altogether, so the count stays at the three fixture
    // rows plus the inserted one.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 4);
    // Moving away posts a modified row.
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Movido"));
    ds.Next();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Movido"));
}

TEST_F(Titulos, BeforePostAbortKeepsTheEdit)
{
    // Abort throws EAbort out of the handler and through Post. The dataset stays in Insert with
    // the row still open, so filling in the name and posting again succeeds.
    ds.BeforePost = [](DataSet& d) {
        if (d.FieldByName(QStringLiteral("NOME")).AsString().isEmpty())
            Abort();
    };
    ds.Append();
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("ok"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(Titulos, LocateAndPredicateFilter)
{
    EXPECT_TRUE(ds.Locate(QStringLiteral("NOME"), QStringLiteral("cliente 3"), {.caseInsensitive = true}));
    EXPECT_EQ(ds.RecNo(), 3);
    // Field names separated by semicolons are paired in order with the values of the list, and all
    // of them must match.
    EXPECT_TRUE(ds.Locate(QStringLiteral("CODIGO;NOME"), QVariantList{2, QStringLiteral("Cliente 2")}));
    EXPECT_EQ(ds.RecNo(), 2);
    // A search that finds nothing leaves the cursor where it was, on row 2.
    EXPECT_FALSE(ds.Locate(QStringLiteral("CODIGO"), 99));
    EXPECT_EQ(ds.RecNo(), 2);
    // A filter is a predicate on the row: typed text is only ever a value to compare.
    const QString digitado = QStringLiteral("Cliente 1' OR '1'='1");
    // The text is captured by value, so the predicate keeps its own copy for as long as the
    // dataset holds it.
    ds.SetFilter([digitado](const RowView& r) { return r.AsString(QStringLiteral("NOME")) == digitado; });
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 0);
    // Filtering is still on, so the new predicate applies at once, without another SetFiltered
    // call.
    ds.SetFilter([](const RowView& r) { return r.Value(QStringLiteral("CODIGO")).toInt() >= 2; });
    EXPECT_EQ(codigos(), (QList<int>{2, 3}));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(DataSetEstados, EditOnEmptyInsertsAndDeleteOnEmptyRaises)
{
    DataSet ds;
    ds.AddField(QStringLiteral("A"), FieldType::Int16);
    // Moving the cursor before CreateDataSet is an error, even though a field is already defined.
    EXPECT_THROW(ds.First(), Erro);
    ds.CreateDataSet();
    // With no rows, both ends are reached at once.
    EXPECT_TRUE(ds.Eof() && ds.Bof() && ds.IsEmpty());
    EXPECT_THROW(ds.Delete(), Erro);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("A")).SetAsInteger(1), Erro);
    // There is no row to edit, so Edit opens a new one and the state becomes Insert. The setter
    // just above threw because no edit was open.
    ds.Edit();
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    // An Int16 ends at 32767, so 40000 is refused and not wrapped. The refusal leaves the edit
    // open for the next value.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("A")).SetAsInteger(40000), ErroConversao);
    ds.FieldByName(QStringLiteral("A")).SetValue(QStringLiteral("12"));
    // The text is converted when it is stored: the cell holds a short, not the string that was
    // given.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("A")).Value().typeId(), QMetaType::Short);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

} // namespace

namespace {

// Fields found by name in any case, among many fields with names alike, names outside
// ASCII included, after the fields are cleared and added again too.
TEST(CamposPorNome, QualquerCaixaEntreMuitosCampos)
{
    DataSet ds(QStringLiteral("cdsMuitos"));
    // The second pass repeats everything after ClearFields, so a lookup entry left from the first
    // pass would show up as a wrong index.
    for (int vez = 0; vez < 2; ++vez) {
        ds.ClearFields();
        for (int i = 0; i < 150; ++i)
            ds.AddField(QStringLiteral("Valor_%1").arg(i), FieldType::Float);
        ds.AddField(QString::fromUtf8("DESCRIÇÃO"), FieldType::String);
        ds.AddField(QString::fromUtf8("ıd"), FieldType::String);
        for (int i = 0; i < 150; ++i) {
            const QString nome = QStringLiteral("valor_%1").arg(i);
            ASSERT_NE(ds.FindField(nome), nullptr) << nome.toStdString();
            EXPECT_EQ(ds.FindField(nome)->Index(), i);
            EXPECT_EQ(ds.FieldIndex(nome.toUpper()), i);
        }
        EXPECT_EQ(ds.FieldIndex(QString::fromUtf8("descrição")), 150);
        EXPECT_EQ(ds.FieldIndex(QStringLiteral("ID")), 151);      // the upper case of "ıd"
        // Near misses: the numbers stop at 149, and neither a prefix nor a tail of a name may
        // match. For a missing name FindField returns null, FieldIndex returns -1 and FieldByName
        // throws.
        EXPECT_EQ(ds.FindField(QStringLiteral("VALOR_150")), nullptr);
        EXPECT_EQ(ds.FindField(QStringLiteral("VALOR_")), nullptr);
        EXPECT_EQ(ds.FindField(QString()), nullptr);
        EXPECT_EQ(ds.FieldIndex(QStringLiteral("ALOR_1")), -1);
        EXPECT_THROW(ds.FieldByName(QStringLiteral("VALORX1")), Erro);
    }
}

// The change log over many rows: changes of rows far apart and out of order, of rows
// older than every change held, and rows leaving and coming back to the log, listed in
// the order they were first made.
TEST(LogDeAlteracoes, MuitasLinhasForaDeOrdem)
{
    DataSet ds(QStringLiteral("cdsMuitas"));
    ds.AddField(QStringLiteral("N"), FieldType::Int32);
    ds.CreateDataSet();
    for (int i = 1; i <= 300; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(i);
        ds.Post();
    }
    // Every appended row counts as a change until the merge.
    EXPECT_EQ(ds.ChangeCount(), 300);
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.PendingChanges().empty());

    // Takes a record number, which equals the row id only while no earlier row has gone. The later
    // call for row 5 still holds after the delete of row 10, since 10 comes after it.
    const auto altera = [&](int n, int valor) {
        ds.SetRecNo(n);
        ds.Edit();
        ds.Fields(0).SetAsInteger(valor);
        ds.Post();
    };
    // Row ids are 1..300 in order: rows 250, 3, 130, 64, 65, 1, 300, then 250 again.
    for (int n : {250, 3, 130, 64, 65, 1, 300, 250})
        altera(n, 1000 + n);
    ds.SetRecNo(10);
    ds.Delete();                      // row id 10
    ds.Append();
    ds.Fields(0).SetAsInteger(301);
    ds.Post();                        // row id 301
    // Commit and revert each take one entry out of the middle of the log, and the entries around
    // it must keep their order.
    ds.CommitChange(130, UpdateStatus::Modified);
    ds.RevertChange(64, UpdateStatus::Modified);

    // Eight edits touch seven rows, two of which have left the log, so five Modified entries
    // remain, plus the delete and the insert. Row 250 stays first although it was also edited
    // last.
    struct Esperada {
        qint64 id;
        UpdateStatus status;
    } esperadas[] = {{250, UpdateStatus::Modified}, {3, UpdateStatus::Modified},  {65, UpdateStatus::Modified},
                     {1, UpdateStatus::Modified},   {300, UpdateStatus::Modified}, {10, UpdateStatus::Deleted},
                     {301, UpdateStatus::Inserted}};
    const std::vector<PendingChange> log = ds.PendingChanges();
    ASSERT_EQ(log.size(), std::size(esperadas));
    EXPECT_EQ(ds.ChangeCount(), static_cast<int>(std::size(esperadas)));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].rowId, esperadas[i].id) << i;
        EXPECT_EQ(log[i].status, esperadas[i].status) << i;
    }
    // The second edit of row 250 joins the first entry: the old value is still the one from before
    // both edits, and the new one is 1000 + 250.
    EXPECT_EQ(log[0].oldValues[0].toInt(), 250);
    EXPECT_EQ(log[0].newValues[0].toInt(), 1250);
    EXPECT_EQ(ds.UpdateStatusOf(130), UpdateStatus::Unmodified);
    EXPECT_EQ(ds.UpdateStatusOf(64), UpdateStatus::Unmodified);

    // Emptied one by one, then a change again: the log holds only that one.
    for (const PendingChange& c : log)
        ds.CommitChange(c.rowId, c.status);
    EXPECT_EQ(ds.ChangeCount(), 0);
    altera(5, 5005);
    ASSERT_EQ(ds.PendingChanges().size(), 1u);
    EXPECT_EQ(ds.PendingChanges()[0].rowId, 5);
    // Row 5 goes from 5005 back to 5, the value it had at the merge.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.SetRecNo(5);
    EXPECT_EQ(ds.Fields(0).AsInteger(), 5);
}

// The typed setters and the setter of a value taken over store what SetValue of the same
// value stores, for every field type: the same type, the same value, the same refusal.
TEST(SetoresTipados, GuardamOQueSetValueGuarda)
{
    // Includes types that cannot take some of the values below, so refusals are compared as well
    // as stored values.
    const FieldType tipos[] = {FieldType::Boolean, FieldType::Int8,   FieldType::Int16, FieldType::Int32,
                               FieldType::Int64,   FieldType::Float,  FieldType::Bcd,   FieldType::String,
                               FieldType::Memo,    FieldType::DateTime, FieldType::Blob, FieldType::Unknown};
    const QDateTime dia(QDate(2025, 1, 15), QTime(0, 0));
    // One value and two ways to store it: SetValue receives valor, while define calls the setter
    // under test with the same value.
    struct Setor {
        const char* nome;
        QVariant valor;                           // what SetValue is given
        std::function<void(Field&)> define;       // the other way to set it
    };
    // The typed nulls are variants that carry a type but no value; they must end up just as they
    // do through the copying setter.
    const std::vector<Setor> setores = {
        {"SetAsFloat", QVariant(12.0), [](Field& f) { f.SetAsFloat(12.0); }},
        {"SetAsFloat fração", QVariant(0.25), [](Field& f) { f.SetAsFloat(0.25); }},
        {"SetAsInteger", QVariant::fromValue<qint64>(7), [](Field& f) { f.SetAsInteger(7); }},
        {"SetAsInteger grande", QVariant::fromValue<qint64>(5000000000), [](Field& f) { f.SetAsInteger(5000000000); }},
        {"SetAsString", QVariant(QStringLiteral("12")), [](Field& f) { f.SetAsString(QStringLiteral("12")); }},
        {"SetAsString nulo", QVariant(QString()), [](Field& f) { f.SetAsString(QString()); }},
        {"SetAsDateTime", QVariant(dia), [dia](Field& f) { f.SetAsDateTime(dia); }},
        {"Clear", QVariant(), [](Field& f) { f.Clear(); }},
        {"SetValue(&&) double", QVariant(3.5), [](Field& f) { f.SetValue(QVariant(3.5)); }},
        {"SetValue(&&) texto", QVariant(QStringLiteral("S")), [](Field& f) { f.SetValue(QVariant(QStringLiteral("S"))); }},
        {"SetValue(&&) nulo tipado", QVariant(QMetaType::fromType<double>()),
         [](Field& f) { f.SetValue(QVariant(QMetaType::fromType<double>())); }},
        {"SetValue(&&) data nula", QVariant(QMetaType::fromType<QDateTime>()),
         [](Field& f) { f.SetValue(QVariant(QMetaType::fromType<QDateTime>())); }},
        {"SetValue(&&) inteiro", QVariant(1), [](Field& f) { f.SetValue(QVariant(1)); }},
    };
    // Two one-field datasets of the same type run side by side: a always goes through SetValue, b
    // through the other setter.
    for (FieldType tipo : tipos) {
        DataSet a, b;
        a.AddField(QStringLiteral("C"), tipo);
        b.AddField(QStringLiteral("C"), tipo);
        a.CreateDataSet();
        b.CreateDataSet();
        for (const Setor& s : setores) {
            const std::string caso = std::string(FieldTypeName(tipo)) + " " + s.nome;
            // Each setter gets a new row, cancelled at the end of the pass, so no value from the
            // previous setter can hide a difference.
            a.Append();
            b.Append();
            // Only conversion errors count as a refusal; any other exception escapes and fails the
            // test. The cells are compared after a refusal too.
            bool recusouA = false, recusouB = false;
            try {
                a.Fields(0).SetValue(s.valor);
            } catch (const ErroConversao&) {
                recusouA = true;
            }
            try {
                s.define(b.Fields(0));
            } catch (const ErroConversao&) {
                recusouB = true;
            }
            EXPECT_EQ(recusouA, recusouB) << caso;
            // Type and null state are checked apart from the value because variants of different
            // numeric types can compare equal, such as an int 12 and a double 12. The references
            // are used before Cancel drops the rows.
            const QVariant& va = a.Fields(0).ValueRef();
            const QVariant& vb = b.Fields(0).ValueRef();
            EXPECT_EQ(va.typeId(), vb.typeId()) << caso;
            EXPECT_EQ(va.isNull(), vb.isNull()) << caso;
            EXPECT_EQ(va, vb) << caso;
            EXPECT_EQ(a.Modified(), b.Modified()) << caso;
            a.Cancel();
            b.Cancel();
        }
    }
}

// A number of any type in a Float field is kept as the double of its value.
TEST(SetoresTipados, NumeroDeOutroTipoNumCampoFloat)
{
    DataSet ds;
    ds.AddField(QStringLiteral("V"), FieldType::Float);
    ds.CreateDataSet();
    ds.Append();
    // The large qint64 is 2^53 + 1, which a double cannot hold, so it rounds to the even neighbour
    // 2^53. The smallest int is written as a subtraction because 2147483648 alone does not fit an
    // int.
    const struct {
        QVariant valor;
        double esperado;
    } casos[] = {
        {QVariant(7), 7},
        {QVariant(-2147483647 - 1), -2147483648.0},
        {QVariant::fromValue<qint64>(-5000000000), -5e9},
        {QVariant::fromValue<qint64>(9007199254740993), 9007199254740992.0},   // rounded as toDouble does
        {QVariant(2.5), 2.5},
        {QVariant(true), 1},
        {QVariant::fromValue<qint16>(-3), -3},
        {QVariant::fromValue<quint32>(4000000000u), 4e9},
        {QVariant(QStringLiteral("12")), 12},
    };
    // All cases write to the same open row, each replacing the value before it.
    for (const auto& c : casos) {
        ds.Fields(0).SetValue(c.valor);
        EXPECT_EQ(ds.Fields(0).ValueRef().typeId(), QMetaType::Double) << c.valor.toString().toStdString();
        EXPECT_EQ(ds.Fields(0).AsFloat(), c.esperado) << c.valor.toString().toStdString();
        EXPECT_EQ(ds.Fields(0).AsFloat(), c.valor.toDouble()) << c.valor.toString().toStdString();
    }
}

// A field's change handler and the dataset's observers hear every set, the typed ones too.
TEST(SetoresTipados, AvisamOnChangeEObservadores)
{
    // The comparison adds 1 for a FieldChanged event and 0 for any other, so events from Append or
    // Post do not affect the count. Declared before the dataset, the observer outlives it.
    struct Contador : DataSetObserver {
        int campos = 0;
        void dataSetEvent(DataSet&, Event e, int) override { campos += e == Event::FieldChanged; }
    } observador;
    DataSet ds;
    ds.AddField(QStringLiteral("V"), FieldType::Float);
    ds.AddField(QStringLiteral("T"), FieldType::String);
    ds.CreateDataSet();
    ds.AddObserver(&observador);
    QVariantList vistos;
    // Set on the first field only, so it sees three values, with Clear reported as a null. The
    // observer also hears the text field and reaches 4.
    ds.Fields(0).OnChange = [&](Field& f) { vistos << f.Value(); };
    ds.Append();
    ds.Fields(0).SetAsFloat(1.5);
    ds.Fields(0).Clear();
    ds.Fields(0).SetValue(QVariant(2.5));
    ds.Fields(1).SetAsString(QStringLiteral("x"));
    EXPECT_EQ(vistos, (QVariantList{1.5, QVariant(), 2.5}));
    EXPECT_EQ(observador.campos, 4);
    // While controls are disabled the set still happens but the observer is not told, so the count
    // stays at 4.
    ds.DisableControls();
    ds.Fields(1).SetAsString(QStringLiteral("y"));
    EXPECT_EQ(observador.campos, 4);
    ds.EnableControls();
    ds.Post();
    ds.RemoveObserver(&observador);
    EXPECT_THROW(ds.Fields(0).SetAsFloat(1), Erro);   // not in edit
}

} // namespace
