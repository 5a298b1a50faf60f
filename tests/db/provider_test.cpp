// The query, provider and client dataset chain against the real database.
#include "core/client_dataset.h"
#include "core/global_library.h"
#include "support/cadastro_teste.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

using namespace kt;
using kt::teste::LinhaCadastro;

namespace {

// Each row is id, nome, valor and codigo. LinhasDoCadastro() gives the rows back as text in that
// order, the amount with two decimals, so the first one reads "1|Ana|10.00|1".
const std::vector<LinhaCadastro> kTres = {
    {1, QStringLiteral("Ana"), 10.0, 1}, {2, QStringLiteral("Bruno"), 20.0, 2}, {3, QStringLiteral("Carla"), 30.0, 3}};

// The chain as a list window builds it: the key is ID, the computed column stays out.
struct Cadeia {
    // The declaration order matters: the provider takes the query's address and the client dataset
    // the provider's, so each must exist before the next and outlive it.
    Query qry{&Conexao(), QStringLiteral("Main_QRY")};
    Provider dsp{&qry};
    ClientDataSet cds{QStringLiteral("Main_CDS"), &dsp};

    Cadeia()
    {
        qry.SetSQL(QStringLiteral("SELECT id, nome, valor, data, codigo, nome || '!' AS calculado"
                                  "  FROM kevra_fin.kt_cadastro ORDER BY id"));
        // Changes are written to this table, which is named apart from the SELECT.
        dsp.TableName = QStringLiteral("kevra_fin.kt_cadastro");
        // Has to be set before cds.Open(), because the key and the flags are put on the fields
        // while the query opens and pass from there to the client dataset.
        qry.AfterOpen = [](DataSet& d) {
            SetKeyFields(d, {QStringLiteral("ID")});
            SetFieldFlags(d, {QStringLiteral("CALCULADO")}, ProviderFlags{false, false, false});
        };
        // Opens the query through the provider, takes its rows and leaves the query closed. From
        // then on the rows are a local copy, which is what lets the tests change the table behind
        // its back.
        cds.Open();
    }
    // Leaves one pending modify in the log and writes nothing to the database until ApplyUpdates.
    // A missing id fails the test, but the ASSERT leaves only this helper and the caller goes on.
    void edita(int id, const QString& campo, const QVariant& valor)
    {
        ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), id));
        cds.Edit();
        cds.FieldByName(campo).SetValue(valor);
        cds.Post();
    }
    // Delete acts on the current row, so the row must be located first; otherwise another row
    // would go.
    void exclui(int id)
    {
        ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), id));
        cds.Delete();
    }
    // VALOR and DATA are left unassigned, so a saved row has an empty amount, as in "4|Novo||4".
    void inclui(int id, const QString& nome, int codigo)
    {
        cds.Append();
        cds.FieldByName(QStringLiteral("ID")).SetValue(id);
        cds.FieldByName(QStringLiteral("NOME")).SetValue(nome);
        cds.FieldByName(QStringLiteral("CODIGO")).SetValue(codigo);
        // A value in the computed column must not reach the INSERT, as its update flag is off; the
        // tests that save such a row depend on that.
        cds.FieldByName(QStringLiteral("CALCULADO")).SetValue(QStringLiteral("ignorado"));
        cds.Post();
    }
    QVariant valor(int id, const QString& campo)
    {
        if (!cds.Locate(QStringLiteral("ID"), id))
            return QStringLiteral("<sem linha>");
        return cds.FieldByName(campo).Value();
    }
};

// One call of the reconcile handler. The row is a copy, because the handler only gets a reference
// and the tests look at it after ApplyUpdates has returned.
struct Chamada {
    UpdateKind kind;
    QString message;
    QString sqlState;
    ReconcileRow row;
};

class Provedor : public ::testing::Test {
protected:
    // Every test starts from the same three rows and with no rights stored for the login. Tests
    // that loop over cases prepare the table again themselves, since an earlier case may have
    // saved changes.
    void SetUp() override
    {
        teste::PreparaCadastro(kTres);
        teste::RemoveDireitos();
    }
};

TEST_F(Provedor, OpenTakesTypesAndTheFlagsSetAfterTheQueryOpens)
{
    Cadeia c;
    EXPECT_EQ(c.cds.RecordCount(), 3);
    // The query is closed once its rows have been taken; the client dataset works without it.
    EXPECT_FALSE(c.qry.Active());
    EXPECT_EQ(c.cds.FieldByName(QStringLiteral("VALOR")).DataType(), FieldType::Float);
    EXPECT_EQ(c.cds.FieldByName(QStringLiteral("CODIGO")).DataType(), FieldType::Int16);
    EXPECT_EQ(c.cds.FieldByName(QStringLiteral("DATA")).DataType(), FieldType::DateTime);
    EXPECT_TRUE(c.cds.FieldByName(QStringLiteral("ID")).Flags.inKey);
    EXPECT_FALSE(c.cds.FieldByName(QStringLiteral("NOME")).Flags.inKey);
    EXPECT_FALSE(c.cds.FieldByName(QStringLiteral("CALCULADO")).Flags.inUpdate);
}

// A query read through a cursor gives the client dataset the same rows, types and flags
// (those set after the query opens among them) a part at a time; the rows are changed and
// applied as any others.
TEST_F(Provedor, ACursorReadQueryGivesItsRowsAPartAtATimeWithTheirTypesAndFlags)
{
    // Built by hand instead of with Cadeia, whose constructor already opens the dataset: the part
    // size has to be set before that.
    Query qry{&Conexao(), QStringLiteral("Main_QRY")};
    Provider dsp{&qry};
    ClientDataSet cds{QStringLiteral("Main_CDS"), &dsp};
    qry.SetSQL(QStringLiteral("SELECT id, nome, valor, data, codigo, nome || '!' AS calculado FROM kevra_fin.kt_cadastro ORDER BY id"));
    // Three rows in parts of two make one full part and one of a single row, so the read has to go
    // past the first part and end on a short one.
    qry.LinhasPorParte = 2;
    dsp.TableName = QStringLiteral("kevra_fin.kt_cadastro");
    qry.AfterOpen = [](DataSet& d) {
        SetKeyFields(d, {QStringLiteral("ID")});
        SetFieldFlags(d, {QStringLiteral("CALCULADO")}, ProviderFlags{false, false, false});
    };
    cds.Open();
    // The same SELECT read whole, as the measure for the columns, types, flags and values below.
    Cadeia inteira;
    // An ASSERT because the loop below reads rows 0 to 2 by position.
    ASSERT_EQ(cds.RecordCount(), 3);
    EXPECT_FALSE(qry.Active());
    EXPECT_EQ(cds.FieldNames(), inteira.cds.FieldNames());
    for (int i = 0; i < cds.FieldCount(); ++i) {
        EXPECT_EQ(cds.Fields(i).DataType(), inteira.cds.Fields(i).DataType()) << i;
        EXPECT_EQ(cds.Fields(i).Flags.inKey, inteira.cds.Fields(i).Flags.inKey) << i;
        EXPECT_EQ(cds.Fields(i).Flags.inUpdate, inteira.cds.Fields(i).Flags.inUpdate) << i;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(cds.ValueAt(r, i), inteira.cds.ValueAt(r, i)) << r << " " << i;
    }
    // Row 3 comes from the second part, so this also shows that a row fetched later can be changed
    // and saved.
    ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), 3));
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("Carla Lida"));
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(), 0);
    EXPECT_EQ(teste::LinhasDoCadastro().value(2), QStringLiteral("3|Carla Lida|30.00|3"));
}

// Insert, update and delete in one read-committed transaction; the update writes only
// the field it changed and finds the row by key alone, so another user's change of
// another field survives; values with quotes and semicolons are plain values.
TEST_F(Provedor, AppliesTheLogByKeyInOneReadCommittedTransaction)
{
    Cadeia c;
    auto outra = teste::OutraConexao();
    // Done after the chain has loaded 20 for this row. An update that wrote every field would put
    // the 20 back, so the 99.00 expected below proves that only NOME was sent.
    outra->exec(QStringLiteral("UPDATE kevra_fin.kt_cadastro SET valor = 99 WHERE id = 2"));
    // Emptied after the other connection's UPDATE, so that the operations counted below are those
    // of ApplyUpdates alone.
    outra->exec(QStringLiteral("DELETE FROM kevra_fin.kt_cadastro_trilha"));

    const QString estranho = QStringLiteral("D'Ávila'); DELETE FROM kt_cadastro; --");
    c.edita(2, QStringLiteral("NOME"), estranho);
    c.exclui(3);
    c.inclui(4, QStringLiteral("Novo"), 4);
    ASSERT_EQ(c.cds.ChangeCount(), 3);

    EXPECT_EQ(c.cds.ApplyUpdates(), 0);
    EXPECT_EQ(c.cds.ChangeCount(), 0);
    EXPECT_EQ(teste::LinhasDoCadastro(),
              (QStringList{QStringLiteral("1|Ana|10.00|1"), QStringLiteral("2|") + estranho + QStringLiteral("|99.00|2"),
                           QStringLiteral("4|Novo||4")}));
    // One distinct transaction means the three changes went together, and equal minimum and
    // maximum mean they share one isolation level. The operations are sorted by name, so the list
    // says nothing about the order they ran in.
    Result t = Conexao().exec(QStringLiteral(
        "SELECT count(DISTINCT transacao), min(isolamento), max(isolamento), string_agg(operacao, ',' ORDER BY operacao)"
        "  FROM kevra_fin.kt_cadastro_trilha"));
    EXPECT_STREQ(t.text(0, 0), "1");
    EXPECT_STREQ(t.text(0, 1), "read committed");
    EXPECT_STREQ(t.text(0, 2), "read committed");
    EXPECT_STREQ(t.text(0, 3), "DELETE,INSERT,UPDATE");
    EXPECT_FALSE(Conexao().InTransaction());
}

TEST_F(Provedor, RefusedChangeStaysPendingWhileTheOthersAreSaved)
{
    Cadeia c;
    std::vector<Chamada> chamadas;
    // Skip leaves the refused change in the log and lets the rest go on.
    c.cds.OnReconcileError = [&](ClientDataSet&, ReconcileRow& r, const ReconcileError& e) {
        chamadas.push_back({r.kind, e.message, e.sqlState, r});
        return ReconcileAction::Skip;
    };
    c.inclui(1, QStringLiteral("Duplicada"), 8);   // the key exists
    // Logged after the insert that will be refused, so its being saved shows that one refusal
    // doesn't undo or stop the changes that follow.
    c.edita(2, QStringLiteral("NOME"), QStringLiteral("Beto"));

    // The result is the number of refused changes, not of saved ones.
    EXPECT_EQ(c.cds.ApplyUpdates(), 1);
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].kind, UpdateKind::Insert);
    EXPECT_EQ(chamadas[0].sqlState, QStringLiteral("23505"));
    EXPECT_FALSE(chamadas[0].message.isEmpty());
    // An insert has no old values; its empty fields are unassigned.
    const int nome = c.cds.FieldIndex(QStringLiteral("NOME")), data = c.cds.FieldIndex(QStringLiteral("DATA"));
    EXPECT_FALSE(chamadas[0].row.oldValues[static_cast<size_t>(nome)].has_value());
    EXPECT_EQ(chamadas[0].row.newValues[static_cast<size_t>(nome)], QVariant(QStringLiteral("Duplicada")));
    EXPECT_FALSE(chamadas[0].row.newValues[static_cast<size_t>(data)].has_value());

    EXPECT_EQ(c.cds.ChangeCount(), 1);
    EXPECT_EQ(c.cds.PendingChanges()[0].status, UpdateStatus::Inserted);
    EXPECT_EQ(teste::LinhasDoCadastro()[1], QStringLiteral("2|Beto|20.00|2"));
    // Applied again, it is refused again: it never looks saved.
    EXPECT_EQ(c.cds.ApplyUpdates(), 1);
    EXPECT_EQ(c.cds.ChangeCount(), 1);
}

// What each answer of the reconcile handler does to a refused modify (code -5 breaks
// the table's check) after another user changed the row's amount to 77.
TEST_F(Provedor, ReconcileActions)
{
    // One answer, or series of answers, with what must be left after it: the changes still
    // pending, CODIGO and VALOR in the local row, and the row in the database.
    struct Caso {
        const char* nome;
        std::vector<ReconcileAction> respostas;   // per call
        int pendentes;
        QVariant codigoNaLinha, valorNaLinha;
        QString linhaNoBanco;
    };
    // The local row was loaded with 10 and the database then got 77, so VALOR tells which answers
    // take in the database's values: Refresh and Merge show 77.0, the others keep 10.0. CODIGO
    // tells whether the user's -5 was kept, undone to 1 or corrected to 9.
    const std::vector<Caso> casos = {
        {"Skip", {ReconcileAction::Skip}, 1, -5, 10.0, QStringLiteral("1|Ana|77.00|1")},
        {"Cancel", {ReconcileAction::Cancel}, 0, 1, 10.0, QStringLiteral("1|Ana|77.00|1")},
        {"Refresh", {ReconcileAction::Refresh}, 0, 1, 77.0, QStringLiteral("1|Ana|77.00|1")},
        // Corrected to 9 and sent again at once; only the touched field is written.
        {"Correct", {ReconcileAction::Correct}, 0, 9, 10.0, QStringLiteral("1|Ana|77.00|9")},
        // The database's values become the old ones; sent again it is still refused.
        {"Merge", {ReconcileAction::Merge, ReconcileAction::Skip}, 1, -5, 77.0, QStringLiteral("1|Ana|77.00|1")},
        {"Abort", {ReconcileAction::Abort}, 2, -5, 10.0, QStringLiteral("1|Ana|77.00|1")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::PreparaCadastro(kTres);
        Cadeia c;
        // Must come after the chain has loaded, or the local row would already hold 77 and there
        // would be no conflict to show.
        teste::OutraConexao()->exec(QStringLiteral("UPDATE kevra_fin.kt_cadastro SET valor = 77 WHERE id = 1"));
        const size_t codigo = static_cast<size_t>(c.cds.FieldIndex(QStringLiteral("CODIGO")));
        const size_t valor = static_cast<size_t>(c.cds.FieldIndex(QStringLiteral("VALOR")));
        std::vector<Chamada> chamadas;
        c.cds.OnReconcileError = [&](ClientDataSet&, ReconcileRow& r, const ReconcileError& e) {
            // Recorded before the answer is worked out, for two reasons: the copy keeps the -5
            // that Correct overwrites below, and the list is never empty when its size is used as
            // an index.
            chamadas.push_back({r.kind, e.message, e.sqlState, r});
            // The call number picks the answer and the last one repeats. For Merge then Skip, call
            // 1 gives min(1, 2) - 1 = 0, Merge; call 2 gives 1, Skip; a third would give Skip
            // again.
            const ReconcileAction a = caso.respostas[std::min(chamadas.size(), caso.respostas.size()) - 1];
            if (a == ReconcileAction::Correct)
                r.newValues[codigo] = 9;
            return a;
        };
        c.edita(1, QStringLiteral("CODIGO"), -5);
        // A second change that the check would refuse too. Abort must stop before the handler is
        // asked about it, hence two pending changes but a single call.
        if (std::string(caso.nome) == "Abort")
            c.edita(2, QStringLiteral("CODIGO"), -6);

        c.cds.ApplyUpdates();
        ASSERT_FALSE(chamadas.empty());
        EXPECT_EQ(chamadas.size(), caso.respostas.size());
        // The first refusal shows the other user's amount as the conflicting value.
        EXPECT_EQ(chamadas[0].kind, UpdateKind::Modify);
        EXPECT_EQ(chamadas[0].sqlState, QStringLiteral("23514"));
        EXPECT_EQ(chamadas[0].row.curValues[valor], QVariant(77.0));
        // Only fields that differ from the old values carry a current one. CODIGO is still 1 in
        // the database, as it was loaded, so it has none; likewise VALOR has no new value because
        // the user never touched it.
        EXPECT_FALSE(chamadas[0].row.curValues[codigo].has_value());
        EXPECT_FALSE(chamadas[0].row.newValues[valor].has_value());
        EXPECT_EQ(chamadas[0].row.newValues[codigo]->toInt(), -5);

        EXPECT_EQ(c.cds.ChangeCount(), caso.pendentes);
        EXPECT_EQ(c.valor(1, QStringLiteral("CODIGO")).toInt(), caso.codigoNaLinha.toInt());
        EXPECT_EQ(c.valor(1, QStringLiteral("VALOR")).toDouble(), caso.valorNaLinha.toDouble());
        EXPECT_EQ(teste::LinhasDoCadastro()[0], caso.linhaNoBanco);
        if (std::string(caso.nome) == "Merge") {
            ASSERT_EQ(chamadas.size(), 2u);
            EXPECT_FALSE(chamadas[1].row.curValues[valor].has_value());   // old values now match the database
            EXPECT_EQ(c.cds.PendingChanges()[0].oldValues[valor].toDouble(), 77.0);
        }
    }
}

// With a limit of 0, the first refusal undoes the whole batch, and the caller gets an exception
// instead of calls to the handler.
TEST_F(Provedor, PastMaxErrorsNothingIsSavedAndTheErrorIsRaised)
{
    Cadeia c;
    bool reconciliado = false;
    c.cds.OnReconcileError = [&](ClientDataSet&, ReconcileRow&, const ReconcileError&) {
        reconciliado = true;
        return ReconcileAction::Skip;
    };
    c.edita(1, QStringLiteral("NOME"), QStringLiteral("Aninha"));
    // The refused change sits between two good ones, so row 1, already accepted by then, has to be
    // rolled back as well.
    c.edita(2, QStringLiteral("CODIGO"), -1);
    c.edita(3, QStringLiteral("NOME"), QStringLiteral("Carlinha"));
    EXPECT_THROW(c.cds.ApplyUpdates(0), DatabaseError);
    EXPECT_FALSE(reconciliado);
    // All three changes stay in the log, the good ones included, so they can be applied again.
    EXPECT_EQ(c.cds.ChangeCount(), 3);
    EXPECT_EQ(teste::LinhasDoCadastro(), (QStringList{QStringLiteral("1|Ana|10.00|1"), QStringLiteral("2|Bruno|20.00|2"),
                                                      QStringLiteral("3|Carla|30.00|3")}));
    EXPECT_FALSE(Conexao().InTransaction());
}

// The rights of the login deny a change the way the database refuses one.
TEST_F(Provedor, RightsDenyChangesLikeTheDatabase)
{
    // The rights stored for the login, with nullopt for no row at all, whether the dataset checks
    // them, and the refusal messages in the order they must arrive.
    struct Caso {
        const char* nome;
        std::optional<teste::DireitosTeste> direitos;
        bool verifica;
        QStringList recusas;
    };
    const QString inclui = QStringLiteral("Usuário sem permissão para incluir registros.");
    const QString altera = QStringLiteral("Usuário sem permissão para alterar registros.");
    const QString exclui = QStringLiteral("Usuário sem permissão para excluir registros.");
    // The three numbers are for insert, update and delete. Only 1 denies; NULL, 0 and 2 allow.
    // With all three denied, the messages follow the order of the changes below: modify, delete,
    // insert.
    const std::vector<Caso> casos = {
        {"no row", std::nullopt, true, {}},
        {"all NULL", teste::DireitosTeste{}, true, {}},
        {"all 0", teste::DireitosTeste{0, 0, 0}, true, {}},
        {"insert 1", teste::DireitosTeste{1, 0, 0}, true, {inclui}},
        {"update 1", teste::DireitosTeste{std::nullopt, 1, std::nullopt}, true, {altera}},
        {"delete 1", teste::DireitosTeste{0, std::nullopt, 1}, true, {exclui}},
        {"all 1", teste::DireitosTeste{1, 1, 1}, true, {altera, exclui, inclui}},
        {"2 is not a denial", teste::DireitosTeste{2, 2, 2}, true, {}},
        {"not checked", teste::DireitosTeste{1, 1, 1}, false, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::PreparaCadastro(kTres);
        if (caso.direitos)
            teste::DefineDireitos(*caso.direitos);
        else
            teste::RemoveDireitos();
        Cadeia c;
        c.cds.CheckRights = caso.verifica;
        QStringList recusas;
        c.cds.OnReconcileError = [&](ClientDataSet&, ReconcileRow&, const ReconcileError& e) {
            recusas << e.message;
            return ReconcileAction::Skip;
        };
        c.edita(1, QStringLiteral("NOME"), QStringLiteral("Aninha"));
        c.exclui(2);
        c.inclui(9, QStringLiteral("Nova"), 9);
        const int recusadas = c.cds.ApplyUpdates();
        // The handler is called once for each refused change, so its messages and the returned
        // count must agree.
        EXPECT_EQ(recusadas, recusas.size());
        EXPECT_EQ(recusas, caso.recusas);
        EXPECT_EQ(c.cds.ChangeCount(), caso.recusas.size());
        const QStringList banco = teste::LinhasDoCadastro();
        EXPECT_EQ(banco.contains(QStringLiteral("1|Aninha|10.00|1")), !caso.recusas.contains(altera));
        // Not negated like its neighbours: a refused delete is the one that leaves its old row in
        // the table.
        EXPECT_EQ(banco.contains(QStringLiteral("2|Bruno|20.00|2")), caso.recusas.contains(exclui));
        EXPECT_EQ(banco.contains(QStringLiteral("9|Nova||9")), !caso.recusas.contains(inclui));
    }
    // The rights live in the database and would otherwise still deny changes in tests that don't
    // use this fixture.
    teste::RemoveDireitos();
}

TEST_F(Provedor, ChangeOfARowAnotherUserDeletedIsRefused)
{
    for (const bool exclusao : {false, true}) {
        SCOPED_TRACE(exclusao ? "delete" : "modify");
        teste::PreparaCadastro(kTres);
        Cadeia c;
        // Removed after loading, so the local row still exists and can be edited or deleted, but
        // its key finds nothing in the table.
        teste::OutraConexao()->exec(QStringLiteral("DELETE FROM kevra_fin.kt_cadastro WHERE id = 1"));
        std::vector<Chamada> chamadas;
        c.cds.OnReconcileError = [&](ClientDataSet&, ReconcileRow& r, const ReconcileError& e) {
            chamadas.push_back({r.kind, e.message, e.sqlState, r});
            return ReconcileAction::Skip;
        };
        if (exclusao)
            c.exclui(1);
        else
            c.edita(1, QStringLiteral("NOME"), QStringLiteral("Aninha"));
        EXPECT_EQ(c.cds.ApplyUpdates(), 1);
        ASSERT_EQ(chamadas.size(), 1u);
        EXPECT_EQ(chamadas[0].kind, exclusao ? UpdateKind::Delete : UpdateKind::Modify);
        EXPECT_EQ(chamadas[0].message, QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
        // With the row gone there are no current values to set against the old ones, so a handler
        // can't rely on conflicts to recognise this case; the message tells it.
        EXPECT_FALSE(chamadas[0].row.HasConflicts());
        EXPECT_EQ(c.cds.ChangeCount(), 1);
    }
}

TEST_F(Provedor, TableNameAndKeyAreCheckedBeforeAnythingIsWritten)
{
    {
        Cadeia c;
        // Anything that isn't a plain table name makes ApplyUpdates throw before writing, and the
        // edit stays pending.
        c.dsp.TableName = QStringLiteral("kevra_fin.kt_cadastro; DROP TABLE kevra_fin.kt_cadastro");
        c.edita(1, QStringLiteral("NOME"), QStringLiteral("Aninha"));
        EXPECT_THROW(c.cds.ApplyUpdates(), Erro);
        EXPECT_EQ(c.cds.ChangeCount(), 1);
        // The window's table-name event has the last say.
        c.dsp.OnGetTableName = [](QString& t) { t = QStringLiteral("kevra_fin.kt_cadastro"); };
        // TableName still holds the bad text; the name given by the event replaces it, and the
        // change kept from the failed attempt is now saved.
        EXPECT_EQ(c.cds.ApplyUpdates(), 0);
        EXPECT_EQ(teste::LinhasDoCadastro()[0], QStringLiteral("1|Aninha|10.00|1"));
    }
    {
        Cadeia c;
        // Cleared on the client dataset's own field after opening, which shows that these flags
        // decide the key, not those of the query. Without a key no row could be singled out, so
        // nothing is sent.
        c.cds.FieldByName(QStringLiteral("ID")).Flags.inKey = false;
        // Rows 2 and 3 are used because the block above has already saved a new name in row 1 and
        // the table isn't prepared again.
        c.edita(2, QStringLiteral("NOME"), QStringLiteral("Beto"));
        c.edita(3, QStringLiteral("NOME"), QStringLiteral("Carlinha"));
        EXPECT_THROW(c.cds.ApplyUpdates(), Erro);
        EXPECT_EQ(c.cds.ChangeCount(), 2);
        EXPECT_EQ(teste::LinhasDoCadastro()[1], QStringLiteral("2|Bruno|20.00|2"));
    }
}

} // namespace
