// The boleto service's instruction wizard as real windows over the real database, for the
// demo's PlugBoleto account (7654321, Banco Inter): the controls of each filter option,
// every refusal with its text and caption, two "Adiciona" clicks, the selection, "Remove",
// "Cancela", "Próximo", "Voltar" and "Concluir", the windows under a real modal loop, and
// "Novo" of the list and of the detail window opening the wizard.
#include "core/global_library.h"
#include "core/rotinas.h"
#include "gui/remessa_telas.h"
#include "remessa/janelas/remessa_plugboleto.h"
#include "remessa/janelas/remessa_plugboleto_detalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace kt;
using namespace kt::teste;

namespace {

const QString kConta = QStringLiteral("7654321");

// Each test starts from RecomecaJanelasRemessa and a list opened for kConta, and opens the wizard
// itself through Abre. The tests share the real database, so whatever a test leaves under keys 77
// and 99 has to go in TearDown.
struct AssistenteJanela : ::testing::Test {
    void SetUp() override
    {
        RecomecaJanelasRemessa();
        lista = ListaComConta(kConta);
    }
    void TearDown() override
    {
        // The wizard was built with a raw pointer to the list, so it goes first; destroying the
        // list while the wizard still exists would leave two owners for one window.
        assistente.reset();
        lista.reset();
        LiberaJanelasDoModulo();
        // Tests that leave the wizard by neither "Concluir" nor "Cancela" end with numbers still
        // under these keys. ClosingTheSecondStepByAnyMeansGoesBack, for one, ends with five under
        // 99, and the next test would read them.
        LimpaClausulaIn(Conexao(), 77);
        LimpaClausulaIn(Conexao(), 99);
    }
    // A second call in the same test builds the new window and then destroys the former one, so a
    // reference returned earlier must not be used after it.
    TF_RemessaPlugBoleto& Abre()
    {
        assistente = std::make_unique<TF_RemessaPlugBoleto>(lista.get(), ListaDoAssistente(*lista));
        MostraAtiva(*assistente);
        return *assistente;
    }

    std::unique_ptr<TF_ArquivoRemessa> lista;
    std::unique_ptr<TF_RemessaPlugBoleto> assistente;
};

// Joins the numbers stored under a key in ascending order, repeats included, such as "1,2,2,3".
// With no rows string_agg gives NULL, which becomes an empty string, so isEmpty() on the result
// means that the key is clear.
QString Chave(int chave)
{
    return Valor(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kevra.clausula_in WHERE chave = %1").arg(chave))
        .toString();
}

// Counts the remittances of account sequence 9 alone, so rows of other accounts in the demo
// database do not disturb the expected numbers.
int RemessasDaConta()
{
    return Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa WHERE sequencial_conta_corrente = 9")).toInt();
}

// Returns one column as the grid would show it, formatted ("3.300,00"), in row order. A dataset
// that is not open gives an empty list, because Active() is tested before the record count.
QStringList Coluna(const DataSet& ds, const char* campo)
{
    QStringList r;
    const int f = ds.FieldIndex(QString::fromLatin1(campo));
    for (int i = 0; ds.Active() && i < ds.RecordCount(); ++i)
        r << ds.Fields(f).DisplayTextOf(ds.ValueAt(i, f));
    return r;
}

// Ticks the grid's rows of these instructions.
void Marca(TF_RemessaPlugBoleto& w, const QStringList& instrucoes)
{
    DataSet& ds = w.CDS_InstrucaoTitulo;
    const int sel = ds.FieldIndex(QStringLiteral("SELECIONA"));
    const int ins = ds.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
    // Rows are matched by the display text of the instruction number, and those not listed keep
    // their tick. Calls therefore add up, and a test that wants an exact selection clears the grid
    // first.
    for (int i = 0; i < ds.RecordCount(); ++i)
        if (instrucoes.contains(ds.Fields(ins).DisplayTextOf(ds.ValueAt(i, ins)))) {
            ds.SetValueAt(i, sel, 1);
            ds.Post();
        }
}

TEST_F(AssistenteJanela, CaptionsHintsAndTheStateAtStart)
{
    TF_RemessaPlugBoleto& w = Abre();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Adicionar Instruções na Remessa"));
    EXPECT_EQ(w.B_Sair->text(), QStringLiteral("&Cancela"));
    EXPECT_EQ(w.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(w.GBX_Filtros->title(), QStringLiteral("Opções de Filtro"));
    const std::pair<QAbstractButton*, const char*> textos[] = {
        {w.RB_Todas, "Todas instruções não enviadas"}, {w.RB_GeradasEm, "Instruções geradas em"},
        {w.RB_TituloAvuslo, "Título Avulso"},          {w.RB_Bordero, "Borderô"},
        {w.RB_PastaFechada, "Todos os Títulos de Pastas Fechadas"}, {w.CHK_Especie, "Espécie"},
        {w.B_Adiciona, "Adiciona"}, {w.B_Remove, "Remove"}, {w.B_Proximo, "Próximo"}};
    // The table holds plain char pointers to UTF-8 literals, so the accented captions go through
    // fromUtf8 before they are compared.
    for (const auto& [b, t] : textos)
        EXPECT_EQ(b->text(), QString::fromUtf8(t));
    EXPECT_EQ(w.B_Adiciona->toolTip(), QStringLiteral("Adiciona os Títulos á Remessa"));
    EXPECT_EQ(w.B_Remove->toolTip(), QStringLiteral("Remove os Títulos Selecionados da Remessa"));
    EXPECT_EQ(w.B_SelecionarTodos->toolTip(), QStringLiteral("Selecionar Todos"));
    EXPECT_EQ(w.B_DesmarcarTodos->toolTip(), QStringLiteral("Desmarcar Todos"));
    EXPECT_EQ(w.B_InverterSelecao->toolTip(), QStringLiteral("Inverter Seleção"));
    // The comparison is exact, so the double space before "continua" is part of the expected text.
    EXPECT_EQ(w.B_Proximo->toolTip(), QStringLiteral("Separa os Títulos e  continua para o próximo passo"));
    EXPECT_EQ(w.LBL_Aviso->text(), QStringLiteral("Adicionando os Títulos à Remessa. Por favor, aguarde..."));
    EXPECT_FALSE(w.LBL_Aviso->isVisible());
    EXPECT_EQ(w.LBL_DataRemessa->text(), QStringLiteral("Data Remessa"));
    EXPECT_EQ(w.LBL_ContaCorrente->text(), QStringLiteral("Conta Corrente"));
    EXPECT_EQ(w.LBL_Conta->text(), lista->DescricaoContaBanco());
    EXPECT_TRUE(w.LBL_Conta->font().bold());
    EXPECT_FALSE(w.CXD_DataRemessa->isEnabled());
    EXPECT_EQ(w.CXD_DataRemessa->date(), QDate::currentDate());
    EXPECT_TRUE(w.RB_Todas->isChecked());
    // The element type is spelled out because the controls are of different classes and the
    // compiler could not deduce a common one. The object name in the message tells which control
    // failed.
    for (QWidget* c : std::initializer_list<QWidget*>{w.CXD_DataInicial, w.CXD_DataFinal, w.EDT_Avulso, w.EDT_Bordero, w.EDT_Especie,
                                                      w.kvP_Avulsos, w.kvP_Bordero, w.kvP_Especie})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w.CHK_Especie->isEnabled());
    EXPECT_FALSE(w.CHK_Especie->isChecked());
    // The grid's dataset stays closed until an "Adiciona" is accepted.
    EXPECT_FALSE(w.CDS_InstrucaoTitulo.Active());
    // The lookups read the account's bank and the company.
    EXPECT_EQ(Chave(1), QStringLiteral("77"));
    // Here 77 and 1 are numbers stored under keys 1 and 2. In the tests below 77 is itself a key,
    // the one that collects remittance numbers.
    EXPECT_EQ(Chave(2), QStringLiteral("1"));
    Captura(w, QStringLiteral("assistente_plugboleto_inicio"));
}

// Walks through the options in one window, without reopening it, because what matters is also what
// one option leaves behind for the next: the species tick, the dates and the typed text.
TEST_F(AssistenteJanela, EachOptionSetsItsInputs)
{
    TF_RemessaPlugBoleto& w = Abre();
    // A disabled edit is painted in the window's button colour and an enabled one in white, so the
    // colour is checked along with the enabled state.
    const QColor face = w.palette().color(QPalette::Button);
    w.CHK_Especie->click();
    EXPECT_TRUE(w.EDT_Especie->isEnabled());
    EXPECT_EQ(w.EDT_Especie->palette().color(QPalette::Base), QColor(Qt::white));
    w.RB_GeradasEm->click();
    EXPECT_TRUE(w.CXD_DataInicial->isEnabled());
    EXPECT_EQ(w.CXD_DataInicial->date(), QDate::currentDate());
    // Choosing the period fills both dates with today, so the filter is usable without typing
    // anything.
    EXPECT_EQ(w.CXD_DataFinal->date(), QDate::currentDate());
    EXPECT_TRUE(w.CHK_Especie->isChecked());   // state kept
    w.RB_TituloAvuslo->click();
    EXPECT_TRUE(w.CXD_DataInicial->text().trimmed().isEmpty());   // cleared
    EXPECT_FALSE(w.CXD_DataInicial->isEnabled());
    EXPECT_TRUE(w.EDT_Avulso->isEnabled());
    EXPECT_TRUE(w.kvP_Avulsos->isEnabled());
    // A single title excludes the species filter: the box is unticked as well as disabled, and its
    // edit goes back to the disabled colour.
    EXPECT_FALSE(w.CHK_Especie->isEnabled());
    EXPECT_FALSE(w.CHK_Especie->isChecked());
    EXPECT_FALSE(w.EDT_Especie->isEnabled());
    EXPECT_EQ(w.EDT_Especie->palette().color(QPalette::Base), face);
    w.EDT_Avulso->setText(QStringLiteral("I-9001-01"));
    w.RB_Bordero->click();
    EXPECT_TRUE(w.EDT_Bordero->isEnabled());
    EXPECT_EQ(w.EDT_Bordero->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(w.EDT_Avulso->isEnabled());
    EXPECT_EQ(w.EDT_Avulso->palette().color(QPalette::Base), face);
    w.RB_Todas->click();
    EXPECT_EQ(w.EDT_Avulso->text(), QStringLiteral("I-9001-01"));   // kept, ignored
    EXPECT_TRUE(w.CHK_Especie->isEnabled());
    // Leaving the single-title option enables the species box again but does not bring back the
    // tick it had before.
    EXPECT_FALSE(w.CHK_Especie->isChecked());
    EXPECT_EQ(w.Filtro().opcao, remessa::OpcaoFiltro::Todas);
    w.RB_PastaFechada->click();
    EXPECT_TRUE(w.CHK_Especie->isEnabled());
    EXPECT_FALSE(w.EDT_Bordero->isEnabled());
}

TEST_F(AssistenteJanela, FilterRefusalsWithTheirTextsAndNothingIsMade)
{
    TF_RemessaPlugBoleto& w = Abre();
    // One refusal: prepara puts the window in the refused state and texto is the message expected
    // from the next "Adiciona". The name goes to SCOPED_TRACE, so a failure tells which case it
    // belongs to.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* texto;
    };
    // The cases run in this order on the same window. In the first, choosing the period puts today
    // in both dates and the final one is then set to the minimum date, which counts as empty; one
    // missing date is enough for the refusal.
    const Caso casos[] = {
        {"datas vazias", [&] { w.RB_GeradasEm->click(); w.CXD_DataFinal->setDate(w.CXD_DataFinal->minimumDate()); },
         "É necessário informar a data Inicial e Final."},
        {"inicial depois da final",
         [&] {
             // The option is already chosen by the case before, so this click cannot be relied on
             // to reset the dates. Both are set here, tomorrow and today, which makes the initial
             // one later by a day.
             w.RB_GeradasEm->click();
             w.CXD_DataInicial->setDate(QDate::currentDate().addDays(1));
             w.CXD_DataFinal->setDate(QDate::currentDate());
         },
         "A Data Inicial não pode ser maior que a final."},
        {"título avulso vazio", [&] { w.RB_TituloAvuslo->click(); w.EDT_Avulso->setText(QStringLiteral("  ")); },
         "É necessário informar o título Avulso para continuar."},
        {"borderô vazio", [&] { w.RB_Bordero->click(); w.EDT_Bordero->clear(); }, "É necessário informar o título Bordero para continuar."},
        {"borderô que não é número", [&] { w.RB_Bordero->click(); w.EDT_Bordero->setText(QStringLiteral("30O1")); },
         "O Borderô informado não é um número válido."},
        {"espécie vazia", [&] { w.EDT_Bordero->clear(); w.RB_Todas->click(); w.CHK_Especie->click(); w.EDT_Especie->clear(); },
         "É necessário informar a Espécie para continuar."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // click() toggles, so a tick left over would be removed by the case that means to set it.
        // Each case starts unticked.
        if (w.CHK_Especie->isChecked())
            w.CHK_Especie->click();
        // The record is cleared before prepara and not after it, so a message shown while the
        // state is being prepared would also break the count of one.
        Roteiro().limpa();
        c.prepara();
        w.B_Adiciona->Click();
        // ASSERT rather than EXPECT: with no message shown, reading mostradas[0] below would go
        // past the end.
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral("Atenção"));
        EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
        // The refusal comes before anything is written: no remittance exists even for a moment
        // that the user could see afterwards.
        EXPECT_EQ(RemessasDaConta(), 0);
        EXPECT_FALSE(w.LBL_Aviso->isVisible());
    }
    // Equal dates are accepted.
    w.CHK_Especie->click();
    // The last case left the species ticked and empty, which would be refused again; the click
    // above unticks it before the period is tried.
    w.RB_GeradasEm->click();
    Roteiro().limpa();
    w.CXD_DataInicial->setDate(QDate(2026, 12, 1));
    w.CXD_DataFinal->setDate(QDate(2026, 12, 1));
    w.B_Adiciona->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    // The three registrations of that day, 09:00 to 09:10: the final day counts whole.
    EXPECT_EQ(Coluna(w.CDS_InstrucaoTitulo, "SEQUENCIAL_INSTRUCAO_RECEBER"),
              (QStringList{QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303")}));
    // An unknown species.
    w.RB_Todas->click();
    w.CHK_Especie->click();
    w.EDT_Especie->setText(QStringLiteral("ZZ"));
    Roteiro().limpa();
    w.B_Adiciona->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Espécie inexistente !")});
    // An unknown species is reported with the error icon, unlike the filter refusals above, which
    // use the warning one.
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    // The one remittance is that of the equal dates: 301, 302 and 303 are all registrations and
    // share it. The refused species added none.
    EXPECT_EQ(RemessasDaConta(), 1);
}

TEST_F(AssistenteJanela, TwoAddsTheGridTheFooterAndTheSecondStep)
{
    TF_RemessaPlugBoleto& w = Abre();
    // Services ("DS"): titles I-9002-01 and I-9005-01, a registration and a rebate.
    w.CHK_Especie->click();
    w.EDT_Especie->setText(QStringLiteral("DS"));
    w.B_Adiciona->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(Coluna(w.CDS_InstrucaoTitulo, "SEQUENCIAL_INSTRUCAO_RECEBER"), (QStringList{QStringLiteral("303"), QStringLiteral("306")}));
    // Each click makes one remittance per kind of instruction found, here one for the registration
    // 303 and one for the rebate 306.
    EXPECT_EQ(RemessasDaConta(), 2);
    // Then everything else that is pending.
    w.CHK_Especie->click();
    w.B_Adiciona->Click();
    // The second click adds to the grid instead of replacing it: 2 rows of services and 4 of the
    // rest. Those 4 are of three kinds, two being registrations, hence 2 + 3 = 5 remittances.
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    EXPECT_EQ(RemessasDaConta(), 5);
    EXPECT_EQ(Titulos(*w.DS_Conteudo),
              (QStringList{QStringLiteral("Excluir"), QStringLiteral("Chave"), QStringLiteral("Nº Título"), QStringLiteral("Espécie"),
                           QStringLiteral("Sacado"), QStringLiteral("Emissão"), QStringLiteral("Vencimento"), QStringLiteral("Valor"),
                           QStringLiteral("Seq. Instrução"), QStringLiteral("Instrução"), QStringLiteral("Nosso Número")}));
    // The column is hidden from the user but must stay in the dataset: Marca finds rows by it.
    EXPECT_TRUE(w.CXG_Titulos->isColumnHidden(w.DS_Conteudo->ColumnOf(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"))));
    EXPECT_EQ(w.LBL_TotalChave->text(), QStringLiteral("6"));
    // The sum of the five remittances checked below: 860,50 + 415,90 + 2.400,00 + 2.475,00 +
    // 3.300,00 = 9.451,40. The footer shows three decimals where the grid shows two.
    EXPECT_EQ(w.LBL_TotalValor->text(), QStringLiteral("9.451,400"));
    EXPECT_EQ(Coluna(w.CDS_InstrucaoTitulo, "VALOR").last(), QStringLiteral("3.300,00"));
    Captura(w, QStringLiteral("assistente_plugboleto"));

    // The second step lists the remittances of both clicks, by number.
    QStringList geradas;
    // The script is queued now and runs inside the "Próximo" click below, when the second window
    // is shown, so geradas is filled by the time that click returns. The cast to a reference
    // throws if another window turns up.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& detalhe = dynamic_cast<TF_RemessaPlugBoleto_Detalhe&>(d);
        // The first step hides while the second is shown, and must be visible again after
        // "Voltar".
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Remessas Geradas"));
        EXPECT_EQ(detalhe.LBL_Conta->text(), lista->DescricaoContaBanco());
        EXPECT_EQ(detalhe.CXD_DataRemessa->date(), w.CXD_DataRemessa->date());
        EXPECT_EQ(Titulos(*detalhe.DS_Geradas), (QStringList{QStringLiteral("Número Remessa"), QStringLiteral("Tipo Remessa"),
                                                             QStringLiteral("Títulos"), QStringLiteral("Valor")}));
        // Each row becomes one string, number, kind, titles and value, such as "1|Entrada de
        // Títulos|1|860,50", so that the whole list is compared at once.
        for (int i = 0; i < detalhe.Q_Geradas.RecordCount(); ++i)
            geradas << QStringList{Coluna(detalhe.Q_Geradas, "NUMERO_REMESSA")[i], Coluna(detalhe.Q_Geradas, "DESC_INSTRUCAO")[i],
                                   Coluna(detalhe.Q_Geradas, "TITULOS")[i], Coluna(detalhe.Q_Geradas, "VALOR_AGREGADO")[i]}
                           .join(u'|');
        EXPECT_EQ(detalhe.B_Voltar->toolTip(), QStringLiteral("Volta para a tela anterior."));
        EXPECT_EQ(detalhe.B_Concluir->toolTip(), QStringLiteral("Finaliza a criação das Remessas"));
        Captura(d, QStringLiteral("assistente_plugboleto_geradas"));
        detalhe.B_Voltar->Click();
    });
    w.B_Proximo->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_RemessaPlugBoleto_Detalhe")});
    // Codes 1 and 4 of the first click, 1, 2 and 6 of the second.
    EXPECT_EQ(geradas, (QStringList{QStringLiteral("1|Entrada de Títulos|1|860,50"), QStringLiteral("2|Concessão de Abatimento|1|415,90"),
                                    QStringLiteral("3|Entrada de Títulos|2|2.400,00"), QStringLiteral("4|Pedido de Baixa|1|2.475,00"),
                                    QStringLiteral("5|Alteração de Vencimento|1|3.300,00")}));
    // A number is taken again once its remittance went; the last one made (6) went too and
    // is not listed although it stays under key 77.
    EXPECT_EQ(Chave(77), QStringLiteral("1,2,2,3,3,3,4,5,5,6"));
    // Back in the first step as it was.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    // Going to the second step and back does not count as finishing; the flag changes with
    // "Concluir".
    EXPECT_FALSE(w.ConcluiuWizard());

    // "Concluir": everything stays, the keys go and both windows close.
    RoteiroModal().roteiros.push_back([&](QDialog& d) { dynamic_cast<TF_RemessaPlugBoleto_Detalhe&>(d).B_Concluir->Click(); });
    w.B_Proximo->Click();
    EXPECT_TRUE(w.ConcluiuWizard());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Chave(77).isEmpty());
    EXPECT_TRUE(Chave(99).isEmpty());
    EXPECT_EQ(RemessasDaConta(), 5);
}

TEST_F(AssistenteJanela, ClosingTheSecondStepByAnyMeansGoesBack)
{
    TF_RemessaPlugBoleto& w = Abre();
    w.B_Adiciona->Click();
    // Checks the second window closed directly, without its button: the first step has to come
    // back just as with "Voltar".
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        d.close();   // the close runs "Voltar", which closes: once
        EXPECT_FALSE(d.isVisible());
        // Looked at inside the script, before the modal call has returned, so the first step is
        // shown again as part of the close itself.
        EXPECT_TRUE(w.isVisible());
    });
    w.B_Proximo->Click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.ConcluiuWizard());
    // Going back keeps key 99, since the wizard is still in progress; "Concluir" and "Cancela" are
    // what clear it. Splitting an empty string would give one element, so five cannot be mistaken
    // for a cleared key.
    EXPECT_EQ(Chave(99).split(u',').size(), 5);
}

TEST_F(AssistenteJanela, EmptyGridRefusalsAndCancel)
{
    TF_RemessaPlugBoleto& w = Abre();
    // Both buttons are clicked before any "Adiciona", so each meets an empty grid and shows one
    // box; "Próximo" does not open the second window.
    w.B_Proximo->Click();
    w.B_Remove->Click();
    ASSERT_EQ(Roteiro().mostradas.size(), 2u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Não existem títulos para gerar essa remessa. Por Favor, Verifique."));
    EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Não existem títulos para serem removidos."));
    for (const Caixa& c : Roteiro().mostradas) {
        EXPECT_EQ(c.titulo, QStringLiteral(".::Atenção::."));
        EXPECT_EQ(c.icone, Icone::Aviso);
    }
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
    // "Cancela" before "Adiciona": nothing to undo.
    const int antes = Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa")).toInt();
    // The count taken above covers every account, so a remittance removed from any of them would
    // show.
    w.B_Sair->Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa")).toInt(), antes);

    // "Cancela" after "Adiciona": the remittances go and the instructions are pending again.
    TF_RemessaPlugBoleto& outro = Abre();
    // From here on w refers to a window that Abre has destroyed; outro is the one to use.
    outro.B_Adiciona->Click();
    // With no filter the six pending instructions are of four kinds, registration, write-off,
    // rebate and change of due date, so a single click makes four remittances.
    EXPECT_EQ(RemessasDaConta(), 4);
    outro.B_Sair->Click();
    EXPECT_FALSE(outro.isVisible());
    EXPECT_EQ(RemessasDaConta(), 0);
    // Cancelling must release the instructions as well as delete the remittances; one still
    // attached would not be offered by the next wizard.
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 1101 AND 1106"
                                   " AND sequencial_remessa IS NULL")).toInt(),
              6);
    EXPECT_TRUE(Chave(77).isEmpty());
    EXPECT_TRUE(Chave(99).isEmpty());
}

TEST_F(AssistenteJanela, SelectionAndRemove)
{
    TF_RemessaPlugBoleto& w = Abre();
    w.B_Adiciona->Click();
    ASSERT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    // Counts the rows whose SELECIONA text contains "1", the value that Marca writes. It reads the
    // grid anew on each call.
    const auto marcadas = [&] { return Coluna(w.CDS_InstrucaoTitulo, "SELECIONA").filter(QStringLiteral("1")).size(); };
    w.B_SelecionarTodos->Click();
    EXPECT_EQ(marcadas(), 6);
    w.B_DesmarcarTodos->Click();
    EXPECT_EQ(marcadas(), 0);
    Marca(w, {QStringLiteral("301")});
    w.B_InverterSelecao->Click();
    // One ticked of six, inverted, leaves five.
    EXPECT_EQ(marcadas(), 5);
    w.B_DesmarcarTodos->Click();

    // Nothing ticked: the answer "Não" does nothing; "Sim" detaches nothing.
    Roteiro().respostas = {mrNo};
    // The question is asked even with nothing ticked, because a grid with rows is enough to get
    // past the first refusal.
    w.B_Remove->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?")});
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    w.B_Remove->Click();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?")});
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    EXPECT_EQ(RemessasDaConta(), 4);

    // An instruction of a remittance whose file was made: refused, nothing detached.
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET data_envio = TIMESTAMP '2026-12-15 10:00:00'"
                           " WHERE sequencial_remessa = (SELECT sequencial_remessa FROM kevra_fin.instrucao_titulo"
                           "                              WHERE sequencial_instrucao_receber = 304)"));
    // 301 could be removed on its own, but ticked together with 304 it stays too: the removal is
    // all or nothing.
    Marca(w, {QStringLiteral("301"), QStringLiteral("304")});
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    w.B_Remove->Click();
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?"),
                                        QStringLiteral("Não é permitida a exclusão da instrução 304 pois já foi gerado o arquivo!")}));
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    // Takes back the sent date, or 304 would be refused again in the removal that follows.
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET data_envio = NULL WHERE sequencial_conta_corrente = 9"));

    // The write-off alone: its remittance, left empty, is removed by the list's clean-up.
    w.B_DesmarcarTodos->Click();
    // The refusal left 301 and 304 ticked, which is why the grid is cleared before 304 is ticked
    // alone.
    Marca(w, {QStringLiteral("304")});
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    w.B_Remove->Click();
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 5);
    // 304 was the one instruction of its kind, so its remittance is left empty and the four become
    // three.
    EXPECT_EQ(RemessasDaConta(), 3);

    // Removing every instruction leaves the list with a new, unsaved row.
    w.B_SelecionarTodos->Click();
    Roteiro().respostas = {mrYes};
    w.B_Remove->Click();
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 0);
    EXPECT_EQ(RemessasDaConta(), 0);
    EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Insert);
    // The next "Adiciona" drops it and starts over.
    w.B_Adiciona->Click();
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    // The list must have left the insert state, or the unsaved row would remain in front of the
    // remittances just made.
    EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Browse);
    EXPECT_EQ(RemessasDaConta(), 4);
}

// Under Qt's own modal loops: the first step stays in its loop while the second is shown
// (a dialog's hide would end it) and comes back for "Voltar"; "Concluir" ends both.
TEST_F(AssistenteJanela, RealModalLoops)
{
    // Puts the plain ExibicaoModal, which runs real loops, in place of the scripted one and keeps
    // the latter to put it back.
    auto roteiro = ExibicaoModal::instala(std::make_unique<ExibicaoModal>());
    // Restores the scripted display however the test ends; otherwise later tests would block in
    // real loops. It is declared after roteiro, so it is destroyed while the reference is still
    // valid.
    struct Repoe {
        std::unique_ptr<ExibicaoModal>& r;
        ~Repoe() { ExibicaoModal::instala(std::move(r)); }
    } repoe{roteiro};
    // Progress of the scene: 0 first step opened, 1 waiting for the second, 2 "Voltar" clicked, 3
    // back in the first, 4 waiting for the second again, 5 "Concluir" clicked. 9 means that time
    // ran out.
    int passo = 0;
    // Both start at the failing value, so a scene that does not reach its checks cannot pass.
    bool primeiraVisivelNoSegundo = true, voltou = false;
    // Each look is a timer of its own: a timer is not delivered again while its own
    // handler runs, and the handlers here run the nested modal loops.
    std::function<void()> olha = [&] {
        if (passo >= 5)
            return;
        // The next look is scheduled before any click, because a click on "Próximo" does not
        // return until the second step ends and something must act in the meantime.
        QTimer::singleShot(30, olha);
        auto* primeira = qobject_cast<TF_RemessaPlugBoleto*>(QApplication::activeModalWidget());
        auto* segunda = qobject_cast<TF_RemessaPlugBoleto_Detalhe*>(QApplication::activeModalWidget());
        if (passo == 0 && primeira) {
            // The step advances before the clicks, so the looks that run inside the nested loop go
            // to the second window's branch.
            passo = 1;
            primeira->B_Adiciona->Click();
            primeira->B_Proximo->Click();   // returns when the second step has ended
            voltou = primeira->isVisible();
            passo = 3;   // the user goes on later, from the first step's own loop
        } else if (passo == 3 && primeira) {
            passo = 4;
            primeira->B_Proximo->Click();
        } else if (passo == 1 && segunda) {
            passo = 2;
            primeiraVisivelNoSegundo = false;
            // The active modal window is the second step here, so the first one has to be searched
            // for among the top-level widgets.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (qobject_cast<TF_RemessaPlugBoleto*>(t) && t->isVisible())
                    primeiraVisivelNoSegundo = true;
            segunda->B_Voltar->Click();
        } else if (passo == 4 && segunda) {
            passo = 5;
            segunda->B_Concluir->Click();
        }
    };
    QTimer::singleShot(30, olha);
    QTimer seguranca;
    seguranca.setSingleShot(true);
    // Without this a step that failed to appear would leave the test in a modal loop for good. The
    // value 9 stops the looks and fails the check on passo, and closing the modal windows one
    // after another lets every loop return.
    QObject::connect(&seguranca, &QTimer::timeout, [&] {
        passo = 9;
        while (QWidget* m = QApplication::activeModalWidget())
            m->close();
    });
    seguranca.start(20000);
    // Blocks here until the wizard has ended; everything above happens through the timers
    // meanwhile.
    AbreAssistentePlugBoleto(*lista, lista.get());
    seguranca.stop();
    EXPECT_EQ(passo, 5);
    EXPECT_FALSE(primeiraVisivelNoSegundo);
    EXPECT_TRUE(voltou);
    EXPECT_EQ(RemessasDaConta(), 4);
    EXPECT_TRUE(Chave(99).isEmpty());
}

TEST_F(AssistenteJanela, NewOfTheListAndOfTheDetailOpenTheWizard)
{
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<TF_RemessaPlugBoleto&>(d);
        EXPECT_EQ(d.parentWidget(), lista.get());
        w.B_Adiciona->Click();
        d.close();   // the close box: no handler, what was made stays
    });
    lista->B_Novo->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_RemessaPlugBoleto")});
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Browse);
    // The list shows the four new remittances without being reopened, although the wizard was
    // closed by its close box and not by "Concluir".
    EXPECT_EQ(lista->Main_CDS.RecordCount(), 4);
    EXPECT_EQ(RemessasDaConta(), 4);

    // The detail window of one of them: its "Novo" opens the wizard too, owned by it.
    RoteiroModal().limpa();
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        // The wizard opens while this script is still running, so its own script is queued from
        // here, at the front to be the next one used. It holds d by reference, which is valid
        // because the wizard ends before the "Novo" click returns.
        RoteiroModal().roteiros.push_front([&](QDialog& w) {
            EXPECT_EQ(w.parentWidget(), &d);
            dynamic_cast<TF_RemessaPlugBoleto&>(w).B_Sair->Click();
        });
        Detalhe(d).B_Novo->Click();
        d.close();
    });
    lista->B_Altera->Click();
    EXPECT_EQ(RoteiroModal().exibidas,
              (QStringList{QStringLiteral("TF_ArquivoRemessaDetalhe"), QStringLiteral("TF_RemessaPlugBoleto")}));
    EXPECT_EQ(RemessasDaConta(), 4);   // "Cancela" with an empty grid undoes nothing
}

} // namespace
