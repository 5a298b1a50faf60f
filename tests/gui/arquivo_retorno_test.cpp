// The return list as a real window over the real database: the search and its refusal,
// the situations and counts of the returns, the pending-returns warning and its window,
// registering a new return, ignoring and deleting returns, and the host's window export.
#include "core/global_library.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/kv_data_control.h"
#include "gui/retorno_telas.h"
#include "host/exports.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

using namespace kt;
using namespace kt::teste;

namespace {

// The tests search by this fixed day rather than by today, so their results do not change with the
// day they run on. The demo's own returns stay out of the way: a search over 9 and 10 November
// finds just the four rows the tests create.
const QDate kDia(2026, 11, 10);
// Base time for the test returns. Offsets from it give a known order within the day: 3600 seconds
// later is 10:30, 7200 seconds later is 11:30.
const QDateTime kManha(kDia, QTime(9, 30));

// The reset before each test lets them reuse keys such as 72001 without collisions. GoogleTest
// calls TearDown even when an ASSERT ends the body early, so the module's windows are released in
// that case too.
struct ListaRetorno : ::testing::Test {
    void SetUp() override { RecomecaJanelasRetorno(); }
    void TearDown() override { LiberaJanelasDoModulo(); }
};

// Column c of every row the grid shows.
QStringList Coluna(const QAbstractItemModel& m, int c)
{
    QStringList t;
    // data() is called with its default display role, so the strings are what the grid shows,
    // formatting included, and a cell without a value becomes an empty string.
    for (int r = 0; r < m.rowCount(); ++r)
        t << m.data(m.index(r, c)).toString();
    return t;
}

// Runs a query that takes its key as :K and gives its one value as text. The key is bound as a
// double, hence the CAST(:K AS numeric) in the queries; a query may use :K more than once.
QString ValorSql(const char* consulta, double chave)
{
    return Valor(QString::fromUtf8(consulta), {{QStringLiteral("K"), chave}}).toString();
}

// Three returns of account 1 on one day (pending with a log, processed, ignored) and one
// of the day before.
void TresRetornosDoDia()
{
    // The last argument of CriaLogRetorno marks the return as processed. It is 0 here, so a log
    // alone leaves 72001 pending.
    CriaRetorno(72001, 1, kManha);
    CriaLinhaRetorno(72001, 72001, 2);
    CriaLogRetorno(72001, 72001, 1, 0, 0, 0);
    CriaRetorno(72002, 1, kManha.addSecs(3600));
    CriaLinhaRetorno(72002, 72002, 2);
    CriaLinhaRetorno(72003, 72002, 3);
    // The last 1 makes this return processed; the 2 and the 1 before it come back in the grid as
    // Importados 2 and Rejeitados 1, which add up to the Total of 3.
    CriaLogRetorno(72002, 72002, 2, 2, 1, 1);
    // The final 1 sets the return's excluded flag. It gets no log on purpose: its count cells show
    // how the grid treats a return that has none.
    CriaRetorno(72003, 1, kManha.addSecs(7200), 0, 1);
    CriaRetorno(72004, 1, kManha.addDays(-1));
}

TEST_F(ListaRetorno, SearchListsTheReturnsOfTheDayWithTheirSituation)
{
    TresRetornosDoDia();
    // ListaRetornos hands back a list that has already searched with this bank and period, so the
    // rows can be checked without a click on B_Localiza.
    auto lista = ListaRetornos(237, kDia, kDia);
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Arquivo de Retorno"));
    EXPECT_EQ(lista->comboEmpresas->currentText(), QStringLiteral("( 01) Comércio de Tecidos São João Ltda"));
    EXPECT_EQ(lista->comboEmpresas->itemText(lista->comboEmpresas->count() - 1), QStringLiteral("< Todas >"));
    EXPECT_EQ(lista->lblBanco->text(), QStringLiteral("BANCO BRADESCO S.A."));
    // The later searches refill this same model, so the reference stays usable after the clicks,
    // as long as the list itself lives.
    const QAbstractItemModel& m = *lista->Main_DTS;
    EXPECT_EQ(Titulos(m), (QStringList{QStringLiteral("Nº Retorno"), QStringLiteral("Data"), QStringLiteral("Nome do Arquivo"),
                                       QStringLiteral("Situação"), QStringLiteral("Importados"), QStringLiteral("Rejeitados"),
                                       QStringLiteral("Ignorado"), QStringLiteral("Total")}));
    // Newest first; the day before is outside the period.
    EXPECT_EQ(Coluna(m, 0), (QStringList{QStringLiteral("72003"), QStringLiteral("72002"), QStringLiteral("72001")}));
    EXPECT_EQ(Coluna(m, 3), (QStringList{QStringLiteral("Excluída"), QStringLiteral("Processada"), QStringLiteral("Pendente")}));
    // An empty cell and a zero mean different things. Row 0 is 72003, which has no log and so no
    // count; row 2 is 72001, whose log holds a count of 0.
    EXPECT_EQ(Coluna(m, 4), (QStringList{QString(), QStringLiteral("2"), QStringLiteral("0")}));
    EXPECT_EQ(Coluna(m, 5), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("0")}));
    // This column shows 0 even for 72003, whose excluded flag is 1, so it does not repeat that
    // flag; the situation column is what tells the user the return is excluded.
    EXPECT_EQ(Coluna(m, 6), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(Coluna(m, 7), (QStringList{QString(), QStringLiteral("3"), QStringLiteral("0")}));
    const QList<QColor> cores = {m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(),
                                 m.data(m.index(1, 0), Qt::ForegroundRole).value<QColor>(),
                                 m.data(m.index(2, 0), Qt::ForegroundRole).value<QColor>()};
    // The colour follows the situation in row order: grey for the excluded return, black for the
    // processed one, red for the pending one.
    EXPECT_EQ(cores, (QList<QColor>{QColor(0x80, 0x80, 0x80), QColor(Qt::black), QColor(Qt::red)}));
    EXPECT_EQ(lista->cxGrid1->palette().color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
    Captura(*lista, QStringLiteral("retorno_lista"));

    // The period of two days takes the day before too.
    lista->cxDataInicial->setDate(kDia.addDays(-1));
    lista->B_Localiza->Click();
    // The three rows of 10 November plus 72004 of 9 November: both ends of the period are
    // included.
    EXPECT_EQ(m.rowCount(), 4);

    // "< Todas >" is company 0, for which no return is registered.
    lista->comboEmpresas->setCurrentIndex(lista->comboEmpresas->count() - 1);
    EXPECT_EQ(lista->EmpresaSelecionada(), 0);
    lista->B_Localiza->Click();
    EXPECT_EQ(m.rowCount(), 0);
    // A search that finds nothing leaves the grid empty without telling the user so in a message.
    EXPECT_TRUE(Mostradas().isEmpty());
}

TEST_F(ListaRetorno, FinalDateBeforeTheInitialRefusesTheSearch)
{
    TresRetornosDoDia();
    auto lista = ListaRetornos(237, kDia, kDia);
    // The unchanged count checked at the end proves something only if the first search did find
    // three rows, so the test stops here if it did not.
    ASSERT_EQ(lista->Main_DTS->rowCount(), 3);
    // The period now runs from 10 November back to 9 November.
    lista->cxDataFinal->setDate(kDia.addDays(-1));
    lista->B_Localiza->Click();
    // An ASSERT, since the next lines index the first message and would read past the end of an
    // empty list.
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("A Data Inicial não poderá ser maior que a Data Final! Por favor, verifique! "));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_EQ(lista->Main_DTS->rowCount(), 3);   // the list as it was
}

TEST_F(ListaRetorno, ShowTakesTheCompanysDefaultBankAndToday)
{
    // The parameter has to be in place before the form is shown, as showing it is what fills the
    // bank field.
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET banco_padrao = 341 WHERE codigo_empresa = 1"));
    // The form is built directly here: ListaRetornos would set a bank and a period of its own and
    // hide the defaults under test.
    TF_ArquivoRetorno lista;
    MostraAtiva(lista);
    EXPECT_EQ(lista.nedtCodBanco->Value(), 341);
    EXPECT_EQ(lista.lblBanco->text(), QStringLiteral("BANCO ITAU S.A."));
    // The expected day comes from the database server, not from the workstation's clock.
    EXPECT_EQ(lista.cxDataInicial->date(), DataHoraServidor(Conexao()).date());
    EXPECT_EQ(lista.cxDataFinal->date(), DataHoraServidor(Conexao()).date());
    EXPECT_FALSE(lista.Main_CDS.Active());   // empty until the first search
    EXPECT_TRUE(Mostradas().isEmpty());

    // A bank the lookup does not know: its text in the box and beside the field.
    lista.nedtCodBanco->SetValue(999);
    // The test calls the field's exit handler itself instead of moving the focus; the handler
    // looks the bank up and fills the label.
    lista.nedtCodBancoExit();
    const QString desconhecido = QStringLiteral("Banco Não Encontrado ou sem Rotina de Retorno cadastrada");
    EXPECT_EQ(Mostradas(), QStringList{desconhecido});
    EXPECT_EQ(lista.lblBanco->text(), desconhecido);
}

TEST_F(ListaRetorno, WarningGroupFollowsThePendingReturnsOfTheCompany)
{
    auto lista = ListaRetornos(237, kDia, kDia);
    // No return of company 1 was created for kDia, yet the group shows: the warning does not
    // depend on the period searched.
    EXPECT_TRUE(lista->gbAtencao->isVisible());   // the demo's pending returns of company 1
    EXPECT_EQ(lista->lblAtencao->text(), QStringLiteral("Exitem arquivos de retornos pendentes de processamento."));
    EXPECT_EQ(lista->btnVerAtencao->text(), QStringLiteral("Verificar Casos"));

    // The combo keeps the company code as a double in its item data, so the item is found by 12.0
    // and not by its text.
    lista->comboEmpresas->setCurrentIndex(lista->comboEmpresas->findData(12.0));
    lista->comboEmpresasExit();
    EXPECT_FALSE(lista->gbAtencao->isVisible());
    // A return reaches its company through its account, so company 12 needs an account before a
    // return can count as its own.
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                           " numero_conta, nome) VALUES (72010, 12, 1, '998877', 'Açoforte Bradesco')"));
    CriaRetorno(72010, 72010, kManha);
    // Leaving the combo again, with the company unchanged, is enough to look up the pending
    // returns afresh.
    lista->comboEmpresasExit();
    EXPECT_TRUE(lista->gbAtencao->isVisible());
    EXPECT_TRUE(lista->gbAtencao->isEnabled());

    // Processed, it is no longer pending.
    CriaLogRetorno(72010, 72010, 0, 0, 0, 1);
    // The search refreshes the warning as well, so the group disappears without the combo being
    // left once more.
    lista->B_Localiza->Click();
    EXPECT_FALSE(lista->gbAtencao->isVisible());
}

TEST_F(ListaRetorno, PendingWindowListsTheCompanysPendingReturnsAndBringsOneBack)
{
    TresRetornosDoDia();
    // This return belongs to account 2, whose bank is 341, and to 13 November. Both differ from
    // what the list is opened with, so bringing it back must change the bank and the period.
    CriaRetorno(72005, 2, QDateTime(kDia.addDays(3), QTime(8, 0)));
    CriaRetorno(72006, 0, kManha, 341);   // no account: not listed
    auto lista = ListaRetornos(237, kDia, kDia);
    QStringList titulos, bancos, retornos;
    QString total;
    // The script is queued before the click because the click returns only after the modal window
    // is done. The lambda writes to locals by reference, which is sound because it runs within
    // this test.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        // A cast to a reference throws if another window was opened, so the script cannot go on
        // with the wrong form.
        auto& a = dynamic_cast<TF_ArquivoRetornoAtencao&>(d);
        EXPECT_EQ(a.windowTitle(), QStringLiteral("Arquivo de Retorno Atenção"));
        const QAbstractItemModel& m = *a.Main_DTS;
        titulos = Titulos(m);
        bancos = Coluna(m, 0);
        retornos = Coluna(m, 3);
        total = a.lblTotal->text();
        EXPECT_TRUE(a.B_Sair->isVisible());
        // The window inherits the buttons of a list form; of those, it leaves only B_Sair to the
        // user.
        for (kt::SpeedButton* b : {a.B_Novo, a.B_Altera, a.B_Exclui, a.B_Localiza, a.B_Print, a.btnIgnorado})
            EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
        Captura(a, QStringLiteral("retorno_atencao"));
        // Moves the dataset to the row that the double click below will take. A failing ASSERT
        // leaves only the lambda, and the test body goes on.
        ASSERT_TRUE(a.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72005));
        // The handler works on the current row, passes it back to the list and closes the window
        // itself.
        a.grdAtencaoTVDblClick();
        EXPECT_FALSE(a.isVisible());
    });
    lista->btnVerAtencao->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_ArquivoRetornoAtencao")});
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Banco"), QStringLiteral("Nome Banco"), QStringLiteral("Número Conta"),
                                    QStringLiteral("Número Retorno"), QStringLiteral("Data")}));
    // Oldest first: those of the tests, then the demo's pending returns (1, 2 and 4).
    EXPECT_EQ(retornos, (QStringList{QStringLiteral("72004"), QStringLiteral("72001"), QStringLiteral("72005"), QStringLiteral("1"),
                                     QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(total, QStringLiteral("6"));
    // The list now shows the chosen return's bank and day.
    EXPECT_EQ(lista->nedtCodBanco->Value(), 341);
    EXPECT_EQ(lista->lblBanco->text(), QStringLiteral("BANCO ITAU S.A."));
    EXPECT_EQ(lista->cxDataInicial->date(), kDia.addDays(3));
    EXPECT_EQ(lista->cxDataFinal->date(), kDia.addDays(3));
    EXPECT_EQ(Coluna(*lista->Main_DTS, 0), QStringList{QStringLiteral("72005")});
}

TEST_F(ListaRetorno, NewReturnNeedsAKnownBankAndIsStoredAtOnce)
{
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET diretorio_retorno = '/srv/retorno' WHERE codigo_empresa = 1"));
    auto lista = ListaRetornos(237, kDia, kDia);
    lista->nedtCodBanco->SetValue(999);
    // Only the value was set and the exit handler was not called, so the refusal shows that B_Novo
    // checks the bank for itself.
    lista->B_Novo->Click();
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("O Banco informado (999) não foi localizado !\r\r"
                                                           "Informe um Banco válido para processar um novo retorno."));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
    // The refusal comes before the dataset starts a new row; otherwise a half-made record would be
    // left behind in the list.
    EXPECT_NE(lista->Main_CDS.State(), DataSetState::Insert);

    Roteiro().limpa();
    lista->nedtCodBanco->SetValue(341);
    lista->nedtCodBancoExit();
    QString titulo;
    // The script saves the detail window without filling in anything, so the stored row holds just
    // the defaults.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        titulo = d.windowTitle();
        Captura(d, QStringLiteral("retorno_detalhe_novo"));
        DetalheRetorno(d).B_Grava->Click();
    });
    lista->B_Novo->Click();
    EXPECT_EQ(titulo, QStringLiteral("Importação do Arquivo Retorno"));
    EXPECT_EQ(lista->DiretorioRetorno, QStringLiteral("/srv/retorno"));
    ClientDataSet& r = lista->Main_CDS;
    EXPECT_EQ(r.State(), DataSetState::Browse);
    const double chave = r.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat();
    // The key is given out when the return is created and is not known beforehand, so the test
    // checks only its lower bound and then reads the row by it.
    EXPECT_GE(chave, 1000);
    EXPECT_EQ(r.FieldByName(QStringLiteral("NOME_BANCO")).AsString(), QStringLiteral("BANCO ITAU S.A."));
    // The row is packed into one string to compare it at a stroke. In SQL a NULL joined with ||
    // makes the whole result NULL, so the missing account is turned into '-'. The date only has to
    // lie within 600 seconds of the server's clock, which gives 'true'.
    EXPECT_EQ(ValorSql("SELECT codigo_empresa || '|' || codigo_banco || '|' || nome_arquivo || '|' || excluido || '|' ||"
                       " coalesce(sequencial_conta_corrente::text, '-') || '|' ||"
                       " (abs(extract(epoch FROM clock_timestamp() - data)) < 600)"
                       " FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:K AS numeric)",
                       chave),
              QStringLiteral("1|341|.|0|-|true"));
}

// The ignore rules, each on a return of its own.
TEST_F(ListaRetorno, IgnoreRefusesExcludedProcessedAndImportedReturns)
{
    struct Caso {
        const char* nome;
        // The data is made by a function and not up front, because the reset at the top of the
        // loop has to come first.
        std::function<void()> prepara;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"ignorado", [] { CriaRetorno(72001, 1, kManha, 0, 1); }, QStringLiteral("ATENÇÃO: Esse Retoro já esta Excluído/Ignorado!")},
        {"processado",
         [] {
             CriaRetorno(72001, 1, kManha);
             CriaLogRetorno(72001, 72001, 0, 0, 0, 1);
         },
         QStringLiteral("ATENÇÃO: Não é possível excluir um retorno já processado!")},
        {"com linhas",
         [] {
             // One row is excluded and the other is not: a single row still in force is enough to
             // refuse. With both excluded the return can be ignored, as the next test shows.
             CriaRetorno(72001, 1, kManha);
             CriaLinhaRetorno(72001, 72001, 2, 1);
             CriaLinhaRetorno(72002, 72001, 3, 0);
         },
         QStringLiteral("ATENÇÃO: Este retorno não poderá ser excluido enquanto possuir arquivo importado!\r"
                        "Excluir os itens importados antes de prosseguir com a exclusão desta retorno.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // All the cases use key 72001, so the database and the recorded messages start afresh for
        // each.
        RecomecaJanelasRetorno();
        c.prepara();
        auto lista = ListaRetornos(237, kDia, kDia);
        ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72001));
        // The button stays enabled even for returns it will refuse; the rule is applied on the
        // click, which is what lets the user read the reason.
        ASSERT_TRUE(lista->btnIgnorado->isEnabled());
        lista->btnIgnorado->Click();
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].texto, c.mensagem);
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(ValorSql("SELECT count(*) FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:K AS numeric)", 72001),
                  QStringLiteral("1"));
    }
}

TEST_F(ListaRetorno, ReturnWithAllRowsExcludedIsIgnoredAfterConfirmation)
{
    // Both rows are excluded and the log is not processed, so none of the three refusals applies
    // and the user is asked to confirm.
    CriaRetorno(72001, 1, kManha);
    CriaLinhaRetorno(72001, 72001, 2, 1);
    CriaLinhaRetorno(72002, 72001, 3, 1);
    CriaLogRetorno(72001, 72001, 2, 0, 0, 0);
    auto lista = ListaRetornos(237, kDia, kDia);
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72001));

    // Answering no must leave the excluded flag at 0.
    Roteiro().respostas = {mrNo};
    lista->btnIgnorado->Click();
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto,
              QStringLiteral("Deseja realmente Ignorar/Excluir esse Retorno?\r\rOBS: ESSE RETORNO SERÁ IGNORADO POR COMPLETO!"));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Confirmação ::."));
    EXPECT_EQ(ValorSql("SELECT excluido FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:K AS numeric)", 72001),
              QStringLiteral("0"));

    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    // The second attempt goes through the menu, showing that it takes the same path as btnIgnorado
    // and not the plain delete.
    lista->Exclui2->trigger();   // the menu's "&Exclui"
    EXPECT_EQ(Mostradas().size(), 1);   // only the confirmation: no "Deseja excluir registro?"
    // '1|2' reads as the return's flag set to 1 and the log's count of excluded rows set to 2, one
    // for each of the two rows. The return itself stays in the table.
    EXPECT_EQ(ValorSql("SELECT r.excluido || '|' || l.excluido FROM kevra_fin.retorno r"
                       " JOIN kevra_fin.log_retorno l ON l.sequencial_retorno = r.sequencial_retorno"
                       " WHERE r.sequencial_retorno = CAST(:K AS numeric)",
                       72001),
              QStringLiteral("1|2"));
    ClientDataSet& r = lista->Main_CDS;
    // The list has been read again and still stands on the same return, so the new situation and
    // count are seen without another search.
    EXPECT_EQ(r.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat(), 72001);
    EXPECT_EQ(r.FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("Excluída"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("REGISTROS_EXCLUIDOS")).AsFloat(), 2);
    EXPECT_EQ(r.State(), DataSetState::Browse);
}

TEST_F(ListaRetorno, ReturnWithoutRowsIsDeletedWithItsLogs)
{
    CriaRetorno(72001, 1, kManha);
    // There is a log but no row. In this case btnIgnorado really deletes the return, so the
    // question differs from the one for ignoring.
    CriaLogRetorno(72001, 72001, 0, 0, 0, 0);
    auto lista = ListaRetornos(237, kDia, kDia);
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72001));
    Roteiro().respostas = {mrNo};
    lista->btnIgnorado->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja excluir registro?")});
    // The log must survive a refusal, so it may be deleted only after the user has said yes.
    EXPECT_EQ(ValorSql("SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:K AS numeric)", 72001),
              QStringLiteral("1"));

    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    lista->btnIgnorado->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja excluir registro?")});
    // Both subqueries share the one bound key; '0|0' means that neither the return nor its log is
    // left.
    EXPECT_EQ(ValorSql("SELECT (SELECT count(*) FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:K AS numeric)) || '|' ||"
                       "       (SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:K AS numeric))",
                       72001),
              QStringLiteral("0|0"));
    EXPECT_FALSE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72001));
}

// The data control's own delete (the hidden B_Exclui) keeps its two refusals.
TEST_F(ListaRetorno, DeleteRefusesProcessedReturnsAndReturnsWithRows)
{
    CriaRetorno(72001, 1, kManha);
    CriaLogRetorno(72001, 72001, 0, 0, 0, 1);
    CriaRetorno(72002, 1, kManha);
    // The row is already excluded, yet it still blocks the delete. Ignoring is more lenient:
    // there, excluded rows do not count.
    CriaLinhaRetorno(72001, 72002, 2, 1);
    auto lista = ListaRetornos(237, kDia, kDia);
    for (const auto& [retorno, mensagem] :
         {std::pair{72001.0, QStringLiteral("ATENÇÃO: Este retorno já foi processado e não poderá ser excluido!")},
          std::pair{72002.0, QStringLiteral("ATENÇÃO: Este retorno não poderá ser excluido enquanto possuir arquivo importado!")}}) {
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno));
        ExecutaProtegido([&] { lista->kvDataControl->Delete(); });
        // The order matters: the user is asked first, and the refusal comes only after the yes.
        EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Deseja excluir registro?"), mensagem}));
        EXPECT_EQ(ValorSql("SELECT count(*) FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:K AS numeric)", retorno),
                  QStringLiteral("1"));
    }
}

// ---------------------------------------------------------------- the host's export

// The workstation's clock, a fixed distance from the server's.
struct RelogioDeslocado : Relogio {
    qint64 deslocamentoMs;
    explicit RelogioDeslocado(qint64 d) : deslocamentoMs(d) {}
    QDateTime agora() const override { return DataHoraServidor(Conexao()).addMSecs(deslocamentoMs); }
};

TEST_F(ListaRetorno, ExportShowsTheListModalAfterTheClockCheckOrModeless)
{
    // Modal: shown through the modal service and destroyed before the call returns.
    QPointer<QWidget> vista;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        vista = &d;
        // While the window is shown, the module's global pointer leads to it; after the call it
        // must be null again.
        EXPECT_EQ(F_ArquivoRetorno.data(), &d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Arquivo de Retorno"));
    });
    Ex_F_ArquivoRetorno(nullptr, true);
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_ArquivoRetorno")});
    EXPECT_TRUE(vista.isNull());
    EXPECT_TRUE(F_ArquivoRetorno.isNull());

    // Modal with the clocks four hours apart: the warning, and no window.
    RoteiroModal().limpa();
    // Four hours are 4 x 3600 x 1000 = 14,400,000 ms. The clock that was installed is handed back
    // and kept, to be restored right after the call.
    auto anterior = Relogio::instala(std::make_unique<RelogioDeslocado>(4LL * 3600 * 1000));
    Ex_F_ArquivoRetorno(nullptr, true);
    Relogio::instala(std::move(anterior));
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Data/hora do servidor é muito diferente do computador local.")});
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
    EXPECT_TRUE(F_ArquivoRetorno.isNull());

    // Modeless: shown at once, it lives on until the module lets it go.
    Ex_F_ArquivoRetorno(nullptr, false);
    // An ASSERT, as the next line dereferences the pointer.
    ASSERT_FALSE(F_ArquivoRetorno.isNull());
    EXPECT_TRUE(F_ArquivoRetorno->isVisible());
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
    LiberaJanelasDoModulo();
    EXPECT_TRUE(F_ArquivoRetorno.isNull());
}

} // namespace
