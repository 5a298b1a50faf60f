// The remittance list as a real window over the real database: choosing the account by
// typing and by the lookup, the messages of each refusal, numbering and saving a new
// remittance (also when another user takes its number meanwhile), deleting, the rights,
// the conference report, the clean-up of today's empty remittances and the windows that
// must not read each other's account.
#include "core/rotinas.h"
#include "forms/kv_data_control.h"
#include "forms/kv_filtro.h"
#include "forms/pesquisa_global7.h"
#include "forms/preview7.h"
#include "gui/remessa_telas.h"
#include "host/exports.h"
#include "remessa/regras_remessa.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>

using namespace kt;
using namespace kt::teste;

namespace {

// The full warning text is shared because the lookup test compares it after three different
// triggers: opening the list with the number, "Novo" and the filter panel.
const QString kDuplicada = QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa.");

// SetUp runs once per test, not once per case inside a test, so a test that loops over cases has
// to call RecomecaJanelasRemessa itself between them.
struct ListaRemessa : ::testing::Test {
    void SetUp() override { RecomecaJanelasRemessa(); }
    void TearDown() override { LiberaJanelasDoModulo(); }
};

// Looks the key up in the database rather than in a list's dataset, so the answer does not depend
// on what a window has loaded. The key comes as a double because the tests read it with AsFloat;
// the CAST makes the comparison numeric.
bool ExisteRemessa(double r)
{
    return Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), r}})
               .toInt() == 1;
}

// The detail window's script that saves and closes.
void Grava(QDialog& d) { Detalhe(d).B_Grava->Click(); }

TEST_F(ListaRemessa, TypedAccountShowsItsBankAndRemittances)
{
    // A null account opens the list with nothing typed, which is the state the next checks
    // describe.
    auto lista = ListaComConta(QString());
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Arquivo de Remessa"));
    ASSERT_EQ(lista->DBKLP_Empresa->count(), 2);
    EXPECT_EQ(lista->DBKLP_Empresa->currentText(), QStringLiteral("( 01) Comércio de Tecidos São João Ltda"));
    EXPECT_EQ(lista->EmpresaSelecionada(), 1);
    EXPECT_EQ(Titulos(*lista->Main_DTS), (QStringList{QStringLiteral("Chave"), QStringLiteral("Data"), QStringLiteral("Remessa"),
                                                      QStringLiteral("Tipo Remessa"), QStringLiteral("Títulos"), QStringLiteral("Arquivo"),
                                                      QStringLiteral("Data Envio"), QStringLiteral("Usuário")}));
    EXPECT_EQ(lista->Main_DTS->rowCount(), 0);   // empty until an account is chosen
    for (QLabel* l : {lista->LBL_NomeBanco, lista->LBL_DescBanco, lista->LBL_DescAgencia})
        EXPECT_EQ(l->text(), QStringLiteral("-"));

    lista->EDT_ContaCorrente->setText(QStringLiteral("0012345"));
    // Setting the text must leave the flag up: the number is typed but not yet resolved. Picking
    // an account in the lookup leaves it down, as the next test checks.
    EXPECT_TRUE(lista->V_PesquisarConta);
    // The exit handler is called directly instead of moving the focus, so the account is resolved
    // at a known point.
    ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
    EXPECT_TRUE(Mostradas().isEmpty());
    EXPECT_EQ(lista->Sequencial_CT_Corrente(), 1);
    EXPECT_EQ(lista->Codigo_Banco(), 237);
    EXPECT_EQ(lista->LBL_NomeBanco->text(), QStringLiteral("Bradesco Cobrança"));
    // Code and name are joined by six spaces in both the bank and the agency label. The comparison
    // is exact, so a change of spacing fails here.
    EXPECT_EQ(lista->LBL_DescBanco->text(), QStringLiteral("237      BANCO BRADESCO S.A."));
    EXPECT_EQ(lista->LBL_DescAgencia->text(), QStringLiteral("3393      Brás"));
    // The description is the typed number, " - " and the text that LBL_NomeBanco shows: "0012345"
    // and "Bradesco Cobrança" here.
    EXPECT_EQ(lista->DescricaoContaBanco(), QStringLiteral("0012345 - Bradesco Cobrança"));
    EXPECT_EQ(lista->FNomeConta, QStringLiteral("Bradesco Cobrança"));
    EXPECT_TRUE(lista->B_Novo->isEnabled());
    // Fatal on purpose: the cells of row 0 are read next. Columns 0, 3 and 4 are "Chave", "Tipo
    // Remessa" and "Títulos" in the header order checked above.
    ASSERT_EQ(lista->Main_DTS->rowCount(), 1);
    const QAbstractItemModel& m = *lista->Main_DTS;
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("1"));
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), QStringLiteral("Mirovant (Manual)"));
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), QStringLiteral("3"));
    Captura(*lista, QStringLiteral("lista_remessas"));

    // An unknown number: the message, the selection gone, nothing to insert into.
    lista->EDT_ContaCorrente->setText(QStringLiteral("555"));
    ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral(
                               "Conta não encontrada ou não pertence a esta empresa, ou não está homologada! Por favor, verifique!")});
    EXPECT_EQ(Roteiro().mostradas.back().titulo, QStringLiteral(".:: Erro ::."));
    // An unknown number leaves the edit truly empty, unlike a cancelled lookup, which leaves a
    // single blank.
    EXPECT_TRUE(lista->EDT_ContaCorrente->text().isEmpty());
    EXPECT_FALSE(lista->B_Novo->isEnabled());
    EXPECT_EQ(lista->LBL_NomeBanco->text(), QStringLiteral("-"));

    // No account at all: the search and the insert say so.
    Roteiro().limpa();
    lista->B_Localiza->Click();
    // The failed search left the button disabled, so it is enabled by hand to reach the check
    // inside its handler. That check must hold even when the button state is wrong.
    lista->B_Novo->setEnabled(true);
    lista->B_Novo->Click();
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Informe uma conta corrente!"),
                                        QStringLiteral("É Obrigatório informar a conta corrente para gerar uma nova remessa.")}));
    EXPECT_EQ(Roteiro().mostradas.back().titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(Roteiro().mostradas.back().icone, Icone::Erro);
    // Both refusals came before any dialog: neither the lookup nor the detail window was opened.
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
}

TEST_F(ListaRemessa, DuplicateNumberGoesThroughTheLookupRestrictedToIt)
{
    // Account 61 repeats the number of account 1 in the same company, so the number alone no
    // longer identifies one account.
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                           " numero_conta, nome) VALUES (61, 1, 1, '0012345', 'Bradesco Segunda')"));
    int linhasDaPesquisa = 0;
    // The script is queued before the list is opened because ListaComConta itself enters the
    // number, and the modal lookup appears during that call. A script queued afterwards would come
    // too late.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal7&>(d);
        linhasDaPesquisa = p.cdsMain.RecordCount();
        p.B_Cancela->Click();
    });
    auto lista = ListaComConta(QStringLiteral("0012345"));
    EXPECT_EQ(Mostradas(), QStringList{kDuplicada});
    // The two rows are accounts 1 and 61: the lookup is limited to the typed number and does not
    // offer the company's other accounts.
    EXPECT_EQ(linhasDaPesquisa, 2);
    EXPECT_EQ(lista->EDT_ContaCorrente->text(), QStringLiteral(" "));
    EXPECT_FALSE(lista->B_Novo->isEnabled());

    // Chosen in the lookup: the account, its number in the edit and its bank's name beside it.
    Roteiro().limpa();
    lista->EDT_ContaCorrente->setText(QStringLiteral("0012345"));
    // The flag is set by hand because the number was put in the edit without running the exit
    // handler. A choice in the lookup has to clear it again.
    lista->FContaDuplicada = true;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal7&>(d);
        // A failed ASSERT inside a script leaves just the lambda, not the test. The OK click is
        // then skipped and the checks after B_Conta fail too.
        ASSERT_TRUE(p.cdsMain.Locate(QStringLiteral("ID"), 61));
        p.B_OK->Click();
    });
    lista->B_Conta->Click();
    EXPECT_EQ(lista->Sequencial_CT_Corrente(), 61);
    EXPECT_FALSE(lista->FContaDuplicada);
    EXPECT_FALSE(lista->V_PesquisarConta);
    EXPECT_EQ(lista->EDT_ContaCorrente->text(), QStringLiteral("0012345"));
    // The two ways of choosing differ: a typed number shows the account's own name ("Bradesco
    // Cobrança"), while the lookup shows the bank's name, not "Bradesco Segunda", the name of
    // account 61.
    EXPECT_EQ(lista->LBL_NomeBanco->text(), QStringLiteral("BANCO BRADESCO S.A."));
    EXPECT_EQ(lista->DescricaoContaBanco(), QStringLiteral("0012345 - BANCO BRADESCO S.A."));
    EXPECT_TRUE(lista->B_Novo->isEnabled());

    // "Novo" checks the typed number again: the warning and the lookup once more, and,
    // with no account chosen there, no row.
    Roteiro().limpa();
    // Clears the record of shown windows as well, so the list checked below holds just the lookup
    // opened by "Novo".
    RoteiroModal().limpa();
    RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_PesquisaGlobal7&>(d).B_Cancela->Click(); });
    lista->B_Novo->Click();
    // The order matters: first the duplicate warning, then, after the cancelled lookup, the
    // message that no account was found.
    EXPECT_EQ(Mostradas(), (QStringList{kDuplicada, QStringLiteral("Não existe uma conta com esse número, por favor, verifique!")}));
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_PesquisaGlobal7")});
    EXPECT_NE(lista->Main_CDS.State(), DataSetState::Insert);

    // The filter panel's search resolves the typed number the same way.
    Roteiro().limpa();
    RoteiroModal().limpa();
    lista->EDT_ContaCorrente->setText(QStringLiteral("0012345"));
    RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_PesquisaGlobal7&>(d).B_Cancela->Click(); });
    lista->kvFiltro1->Button->Click();
    // Unlike "Novo", the panel's search adds no second message after the cancelled lookup. The
    // size is asserted first because element 0 is read next.
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, kDuplicada);
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_PesquisaGlobal7")});
}

TEST_F(ListaRemessa, NewRemittanceIsNumberedCheckedAndSaved)
{
    // The default bank starts as 341 so that finding 237 at the end proves that saving for this
    // account changed it.
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET banco_padrao = 341 WHERE codigo_empresa = 1"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    QString numeroMostrado, contaMostrada;
    // The starting values of layout and pesquisaHabilitada are the opposite of what is expected,
    // so the checks fail if the script never runs.
    int layout = -1;
    bool pesquisaHabilitada = true;
    // The detail window exists just while the modal call runs, so its values are copied out here
    // and compared after the click returns.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        TF_ArquivoRemessaDetalhe& det = Detalhe(d);
        numeroMostrado = Controle<TkvDBEdit>(det, "DBEditNUMERO_REMESSA").text();
        contaMostrada = Controle<TkvDBEdit>(det, "DBEditNUMERO_CONTA").text();
        layout = CodigoDoFormato(det.Formato());
        pesquisaHabilitada = Controle<TkvPesquisa>(det, "kvPesquisa1").isEnabled();
        EXPECT_EQ(det.Lista(), lista.get());
        Captura(det, QStringLiteral("detalhe_remessa_nova"));
        Grava(d);
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    // The account already lists one remittance, and the new one is proposed as number 2.
    EXPECT_EQ(numeroMostrado, QStringLiteral("2"));
    EXPECT_EQ(contaMostrada, QStringLiteral("0012345"));
    EXPECT_EQ(layout, 1);
    EXPECT_FALSE(pesquisaHabilitada);

    ClientDataSet& r = lista->Main_CDS;
    EXPECT_EQ(r.State(), DataSetState::Browse);
    const double chave = r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    EXPECT_EQ(r.FieldByName(QStringLiteral("NUMERO_REMESSA")).AsFloat(), 2);
    EXPECT_EQ(r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat(), 1);
    const QDateTime data = r.FieldByName(QStringLiteral("DATA")).AsDateTime();
    // The identifier is day, month and "001": a row dated 5 March gives "0503001". The date is
    // taken from the row itself, not from the clock, so a run across midnight still agrees.
    EXPECT_EQ(r.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA")).AsString(), data.toString(QStringLiteral("ddMM")) + QStringLiteral("001"));
    EXPECT_EQ(lista->Numero_Remessa, 2);
    // One string compares four columns at once. The coalesce is needed because in SQL a NULL
    // operand makes the whole || result NULL; here it turns the unstored identifier into "-".
    EXPECT_EQ(Valor(QStringLiteral("SELECT numero_remessa || '|' || codigo_banco || '|' || sequencial_conta_corrente || '|' ||"
                                   " coalesce(identificador_remessa, '-') FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                    {{QStringLiteral("R"), chave}})
                  .toString(),
              QStringLiteral("2|237|1|-"));   // the identifier is never stored
    EXPECT_EQ(Valor(QStringLiteral("SELECT banco_padrao FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toInt(), 237);
    EXPECT_FALSE(remessa::RemessasEmUso::Reservada(chave));   // the detail window closed: free again

    // Still empty at the next search, it is removed.
    lista->B_Localiza->Click();
    EXPECT_FALSE(ExisteRemessa(chave));
    EXPECT_EQ(lista->Main_DTS->rowCount(), 1);
}

TEST_F(ListaRemessa, NumberTakenByAnotherUserMeanwhileMovesOnUnlessTyped)
{
    std::unique_ptr<TF_ArquivoRemessa> lista;
    // The competing insert goes through a second connection, as another user's would, and not
    // through the one the window works with.
    auto outra = OutraConexao();
    struct Caso {
        const char* nome;
        QVariant digitado;   // invalid: the proposed number stays
        double esperado;
    };
    // In the first case the proposed 2 is taken, so saving must move on to 3. In the second the
    // user typed 7, which must be stored as typed even though 2 was taken meanwhile.
    for (const Caso& caso : std::vector<Caso>{{"proposto", QVariant(), 3}, {"digitado", 7, 7}}) {
        SCOPED_TRACE(caso.nome);
        RecomecaJanelasRemessa();
        lista = ListaComConta(QStringLiteral("0012345"));
        // The moment of the insert is the point of the test: the window has already proposed
        // number 2, and Grava has not yet run. Inserted earlier, the row would simply change the
        // proposal.
        RoteiroModal().roteiros.push_back([&](QDialog& d) {
            // Another user saves number 2 of the same account while this window shows it.
            outra->exec(QStringLiteral("INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco,"
                                       " sequencial_conta_corrente, data, numero_remessa)"
                                       " VALUES (nextval('kevra_fin.sq_remessa'), 1, 237, 1, clock_timestamp(), 2)"));
            if (caso.digitado.isValid())
                lista->Main_CDS.FieldByName(QStringLiteral("NUMERO_REMESSA")).SetValue(caso.digitado);
            Grava(d);
        });
        lista->B_Novo->Click();
        EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("NUMERO_REMESSA")).AsFloat(), caso.esperado);
        // The stored number is compared too, so a dataset that shows the new number while the
        // table keeps the old one would fail.
        EXPECT_EQ(Valor(QStringLiteral("SELECT numero_remessa FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                        {{QStringLiteral("R"), lista->Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat()}})
                      .toDouble(),
                  caso.esperado);
    }
}

TEST_F(ListaRemessa, SaveRefusesAnAccountOfAnotherBank)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    DataSetState estado = DataSetState::Inactive;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        lista->Main_CDS.FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(QStringLiteral("45678"));   // Itaú's
        // With the key cleared, the typed number is all that is left to identify the account.
        // Number 45678 belongs to bank 341 and the row is for 237, so saving has to refuse it.
        lista->Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).Clear();
        Grava(d);
        // The state is read before the window closes, because discarding the row returns the
        // dataset to Browse.
        estado = lista->Main_CDS.State();
        // The answer must be queued before close(), which is what raises the question.
        Roteiro().respostas.push_back(mrNo);   // "Deseja gravar os dados alterados ?": discard
        d.close();
    });
    lista->B_Novo->Click();
    // At least one, not exactly one: the question asked on closing is recorded after the refusal.
    ASSERT_GE(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Conta Corrente não informada ou inválida para o banco informado !"));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
    EXPECT_EQ(estado, DataSetState::Insert);   // the row stays in edit
    EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Browse);
    // The one row left is the remittance the account had from the start, so the refused one never
    // reached the table.
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa WHERE sequencial_conta_corrente = 1")).toInt(), 1);
}

TEST_F(ListaRemessa, DeleteIsRefusedWhileInstructionsAreAttached)
{
    const double vazia = CriaRemessa(1, DataHoraServidor(Conexao()).addDays(-1), 2);   // yesterday's: the search keeps it
    auto lista = ListaComConta(QStringLiteral("0012345"));
    // Both rows survive the search made on opening. Dated today, the empty one would have been
    // removed and the count would be 1.
    ASSERT_EQ(lista->Main_DTS->rowCount(), 2);
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), 1));
    // The confirmation comes before the check for instructions, so even the refused deletion needs
    // a "yes" to get that far.
    Roteiro().respostas = {mrYes};
    lista->B_Exclui->Click();
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Deseja excluir registro?"),
                                        QStringLiteral("Não é possível excluir esta Remessa pois existem instruções adicionadas.\n"
                                                       "Exclua as instruções para continuar.")}));
    EXPECT_TRUE(ExisteRemessa(1));

    Roteiro().limpa();
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), vazia));
    Roteiro().respostas = {mrYes};
    lista->B_Exclui->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja excluir registro?")});
    EXPECT_FALSE(ExisteRemessa(vazia));
}

TEST_F(ListaRemessa, RightsKeepNewAndDeleteDisabled)
{
    DefineDireitos({1, 0, 1});
    auto lista = ListaComConta(QStringLiteral("0012345"));
    EXPECT_FALSE(lista->B_Novo->isEnabled());
    // The action is checked apart from the button because it can be triggered without it, as the
    // end of this test does.
    EXPECT_FALSE(lista->Novo1->isEnabled());
    EXPECT_FALSE(lista->B_Exclui->isEnabled());
    EXPECT_TRUE(lista->B_Altera->isEnabled());
    // Choosing the account in the lookup does not enable it either.
    RoteiroModal().roteiros.push_back([](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal7&>(d);
        // With full rights this choice would enable "Novo", as the duplicate-number test shows;
        // here the rights must win over the chosen account.
        ASSERT_TRUE(p.cdsMain.Locate(QStringLiteral("ID"), 2));
        p.B_OK->Click();
    });
    lista->B_Conta->Click();
    EXPECT_EQ(lista->Sequencial_CT_Corrente(), 2);
    EXPECT_FALSE(lista->B_Novo->isEnabled());
    // Nor does a shortcut run it.
    lista->Novo1->trigger();
    // The record already holds the lookup opened above, so it is filtered for the detail window
    // instead of being expected empty.
    EXPECT_TRUE(RoteiroModal().exibidas.filter(QStringLiteral("Detalhe")).isEmpty());
    // The fixture does not call this, so the test that sets the rights also removes them.
    RemoveDireitos();
}

TEST_F(ListaRemessa, ConferenceReportOfTheCurrentRemittance)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    int linhas = -1;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Visualização"));
        // Counted while the preview is open. The three rows match the three titles the list shows
        // for this remittance.
        linhas = lista->Q_Relatorio.RecordCount();
        Captura(d, QStringLiteral("relatorio_remessa"));
        d.close();
    });
    lista->B_Print->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TCF_Preview7")});
    EXPECT_EQ(linhas, 3);
}

TEST_F(ListaRemessa, BoletoServiceAccountsMakeNoRowHere)
{
    // Changed before the list opens, because the type column is read from the list's first search.
    // With 'PA' the same remittance shows as "PlugBoleto (Automático)" instead of "Mirovant
    // (Manual)".
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PA' WHERE sequencial_conta_corrente = 1"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    EXPECT_EQ(lista->Main_DTS->data(lista->Main_DTS->index(0, 3)).toString(), QStringLiteral("PlugBoleto (Automático)"));
    RoteiroModal().roteiros.push_back([](QDialog& d) { d.close(); });   // the wizard's close box
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    // "Novo" leads to the wizard in place of the detail window, and closing it leaves no pending
    // insert and no extra row in the list.
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_RemessaPlugBoleto")});
    EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Browse);
    EXPECT_EQ(lista->Main_DTS->rowCount(), 1);
}

// A remittance another window has just created to fill survives the other list's search;
// once its detail window closes, an empty one goes at the next search.
TEST_F(ListaRemessa, CleanUpSparesTheRemittanceAnotherWindowIsFilling)
{
    auto enchendo = ListaComConta(QStringLiteral("0012345"));
    auto outra = ListaComConta(QStringLiteral("0012345"));
    double criada = 0;
    bool sobreviveu = false;
    // The two scripts are used in order, one per dialog, and they nest: the first runs in the
    // detail window, and its click opens the dialog in which the second runs. The first goes on to
    // d.close() after the second has ended.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        Botao(d, "b_Adiciona").Click();   // saves the new remittance, then opens the dialog
        d.close();
    });
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        criada = enchendo->Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
        // At this point the remittance is saved, from today and still empty, which is what the
        // search removes. Its reservation by the open detail window is what must keep it.
        outra->B_Localiza->Click();
        sobreviveu = ExisteRemessa(criada);
        // Cancelling adds no title, so the remittance is still empty when its window closes and
        // the last search can remove it.
        Adiciona(d).B_Cancela->Click();
    });
    enchendo->B_Novo->Click();
    // Without a real key the checks that follow would prove nothing: no row has key 0, so "not
    // reserved" and "does not exist" would hold by themselves.
    ASSERT_GT(criada, 0);
    EXPECT_TRUE(sobreviveu);
    EXPECT_FALSE(remessa::RemessasEmUso::Reservada(criada));
    outra->B_Localiza->Click();
    EXPECT_FALSE(ExisteRemessa(criada));
}

// Two lists of different accounts: each detail window works on its own list's row.
TEST_F(ListaRemessa, EachDetailWindowReadsItsOwnList)
{
    auto bradesco = ListaComConta(QStringLiteral("0012345"));
    auto itau = ListaComConta(QStringLiteral("45678"));
    struct Visto {
        TF_ArquivoRemessa* lista = nullptr;
        double banco = 0, bancoDoContexto = 0;
        QString conta;
    };
    // Builds a script tied to one Visto. The script keeps a reference, so a and b have to live
    // until both clicks have returned.
    const auto olha = [](Visto& v) {
        return [&v](QDialog& d) {
            TF_ArquivoRemessaDetalhe& det = Detalhe(d);
            v.lista = dynamic_cast<TF_ArquivoRemessa*>(det.Lista());
            v.banco = det.Remessa().FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
            // The bank is read both from the remittance row and from the detail window's own bank
            // query, since one could follow the right list and the other not.
            v.bancoDoContexto = det.Q_Banco().FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
            v.conta = Controle<TkvDBEdit>(det, "DBEditNUMERO_CONTA").text();
            Grava(d);
        };
    };
    Visto a, b;
    RoteiroModal().roteiros.push_back(olha(a));
    RoteiroModal().roteiros.push_back(olha(b));
    // The older list is used first, while the newer one is also open. A detail window that looked
    // for its list through the global of the newest window would read 341 here instead of 237.
    bradesco->B_Novo->Click();
    itau->B_Novo->Click();
    EXPECT_EQ(a.lista, bradesco.get());
    EXPECT_EQ(a.banco, 237);
    EXPECT_EQ(a.bancoDoContexto, 237);
    EXPECT_EQ(a.conta, QStringLiteral("0012345"));
    EXPECT_EQ(b.lista, itau.get());
    EXPECT_EQ(b.banco, 341);
    EXPECT_EQ(b.bancoDoContexto, 341);
    EXPECT_EQ(b.conta, QStringLiteral("45678"));
}

// The global names the newest list; closing a modal one gives it back to the newest still open.
TEST_F(ListaRemessa, GlobalOfTheNewestListSurvivesAModalOne)
{
    Ex_F_ArquivoRemessa(nullptr, false);
    // QPointer becomes null when its widget is destroyed, so the pointers never dangle when
    // windows are deleted further down.
    QPointer<QWidget> primeira = F_ArquivoRemessa;
    ASSERT_TRUE(qobject_cast<TF_ArquivoRemessa*>(primeira.data()));
    Ex_F_ArquivoRemessa(nullptr, false);
    QPointer<QWidget> segunda = F_ArquivoRemessa;
    EXPECT_NE(primeira.data(), segunda.data());
    QWidget* durante = nullptr;
    // The global is read inside the modal run, where it must name the modal list itself; by the
    // time the call returns it has gone back to the second one.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        durante = F_ArquivoRemessa.data();
        EXPECT_EQ(&d, durante);
        d.close();
    });
    Ex_F_ArquivoRemessa(nullptr, true);
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_ArquivoRemessa")});
    // Proves that the script ran: durante starts as null, and the comparison inside the script
    // would be skipped silently otherwise.
    EXPECT_NE(durante, nullptr);
    EXPECT_EQ(F_ArquivoRemessa.data(), segunda.data());
    // With the newest list gone, the global must step back to the first one, which is still open,
    // rather than become null.
    delete segunda.data();
    EXPECT_EQ(F_ArquivoRemessa.data(), primeira.data());
    // Called here ahead of TearDown to check that, once no list is left, the global is null.
    LiberaJanelasDoModulo();
    EXPECT_TRUE(F_ArquivoRemessa.isNull());
}

} // namespace
