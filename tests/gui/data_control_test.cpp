// The list's data control with a detail window over the real database: the close
// check, "Novo" of the detail, deletes, refused changes and the reconcile dialog.
#include "forms/reconcile.h"
#include "gui/telas_teste.h"
#include "support/qt_gtest.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

const QString kPergunta = QStringLiteral("Deseja gravar os dados alterados ?");
const QString kNaoGravado =
    QStringLiteral("O registro não foi gravado: o banco de dados recusou a alteração, que continua pendente.");

DetalheTeste& detalhe(QDialog& d) { return static_cast<DetalheTeste&>(d); }

void digita(DetalheTeste& d, const char* campo, const QString& texto)
{
    TkvDBEdit* e = d.Edit(campo);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, texto);
}

// The reconcile dialog as the user answers it.
std::function<void(QDialog&)> reconcilia(ReconcileAction acao, QStringList* vistos = nullptr,
                                         std::function<void(TReconcileErrorForm&)> antes = {})
{
    return [=](QDialog& d) {
        auto& f = dynamic_cast<TReconcileErrorForm&>(d);
        if (vistos)
            *vistos << f.ErrorMsg->toPlainText();
        f.SelectAction(acao);
        if (antes)
            antes(f);
        QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    };
}

class DataControl : public ::testing::Test {
protected:
    void SetUp() override { Recomeca(); }
};

TEST_F(DataControl, EditOnAnEmptyListCreatesNoDetailForm)
{
    Recomeca({});
    ListaTeste lista;
    MostraAtiva(lista);
    lista.Main_kvDataControl->Edit();
    EXPECT_EQ(lista.Detalhe(), nullptr);
    EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
}

// The close question with each answer, after a change typed into the detail form.
TEST_F(DataControl, CloseCheckWithEachAnswer)
{
    struct Caso {
        const char* nome;
        int resposta;
        bool abertaDepois;
        QString noBanco;
        DataSetState estado;
    };
    const std::vector<Caso> casos = {
        {"Yes saves", mrYes, false, QStringLiteral("2|Beto|20.00|2"), DataSetState::Browse},
        {"No discards", mrNo, false, QStringLiteral("2|Bruno|20.00|2"), DataSetState::Browse},
        {"Cancel keeps it open", mrCancel, true, QStringLiteral("2|Bruno|20.00|2"), DataSetState::Edit},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Recomeca();
        ListaTeste lista;
        MostraAtiva(lista);
        lista.Main_CDS.SetRecNo(2);
        bool aberta = false;
        RoteiroModal().roteiros.push_back([&](QDialog& d) {
            digita(detalhe(d), "EdNome", QStringLiteral("Beto"));
            EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Edit);
            Roteiro().respostas = {caso.resposta};
            QTest::mouseClick(detalhe(d).B_Sair, Qt::LeftButton);
            aberta = d.isVisible();
            EXPECT_EQ(detalhe(d).Edit("EdNome")->text(), caso.resposta == mrNo ? QStringLiteral("Bruno") : QStringLiteral("Beto"));
        });
        QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
        EXPECT_EQ(aberta, caso.abertaDepois);
        EXPECT_EQ(Roteiro().textos(), QStringList{kPergunta});
        EXPECT_EQ(LinhasDoCadastro()[1], caso.noBanco);
        EXPECT_EQ(lista.Main_CDS.State(), caso.estado);
        lista.Main_CDS.Cancel();
        // A detail form closed with the row in browse state asks nothing.
        Roteiro().limpa();
        RoteiroModal().roteiros.push_back([](QDialog& d) { QTest::mouseClick(detalhe(d).B_Sair, Qt::LeftButton); });
        QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
        EXPECT_TRUE(Roteiro().textos().isEmpty());
        EXPECT_EQ(RoteiroModal().exibidas, (QStringList{QStringLiteral("TCF_DetailGrid7"), QStringLiteral("TCF_DetailGrid7")}));
    }
}

// "Novo" of the detail form saves the row and starts the next one in the same window;
// "Grava" saves and closes. The detail form is created once and reused.
TEST_F(DataControl, NovoSavesAndStartsTheNextRow)
{
    ListaTeste lista;
    MostraAtiva(lista);
    DetalheTeste* primeiro = nullptr;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        DetalheTeste& f = detalhe(d);
        primeiro = &f;
        EXPECT_TRUE(f.Edit("EdNome")->hasFocus());
        EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Insert);
        const int mostras = f.mostras;
        digita(f, "EdId", QStringLiteral("7"));
        digita(f, "EdNome", QStringLiteral("Davi"));
        digita(f, "EdCodigo", QStringLiteral("70"));
        QTest::mouseClick(f.B_Novo, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Insert);
        EXPECT_EQ(f.mostras, mostras + 1);   // prepared for the next row
        EXPECT_TRUE(f.Edit("EdNome")->text().isEmpty());
        digita(f, "EdId", QStringLiteral("8"));
        digita(f, "EdNome", QStringLiteral("Eva"));
        QTest::keyClick(f.Edit("EdNome"), Qt::Key_S, Qt::ControlModifier);   // Grava1
        EXPECT_FALSE(d.isVisible());
    });
    QTest::mouseClick(lista.B_Novo, Qt::LeftButton);
    EXPECT_TRUE(Roteiro().textos().isEmpty());
    EXPECT_EQ(LinhasDoCadastro(), (QStringList{QStringLiteral("1|Ana|10.00|1"), QStringLiteral("2|Bruno|20.00|2"),
                                               QStringLiteral("3|Carla|30.00|3"), QStringLiteral("7|Davi||70"),
                                               QStringLiteral("8|Eva||")}));
    EXPECT_EQ(lista.Main_CDS.ChangeCount(), 0);
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 5);

    // With nothing in edit or insert, "Novo" only starts the next row.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        EXPECT_EQ(&d, primeiro);
        EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Browse);
        QTest::mouseClick(detalhe(d).B_Novo, Qt::LeftButton);
        EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Insert);
        Roteiro().respostas = {mrNo};
        d.close();
    });
    QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
    EXPECT_EQ(LinhasDoCadastro().size(), 5);
    EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Browse);
}

// The detail's "Novo" follows the insert right like the list's (it used not to).
TEST_F(DataControl, DetailNovoFollowsTheInsertRight)
{
    DefineDireitos({1, 0, 0});
    ListaTeste lista;
    MostraAtiva(lista);
    EXPECT_FALSE(lista.B_Novo->isEnabled());
    bool novoHabilitado = true, itemHabilitado = true;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        novoHabilitado = detalhe(d).B_Novo->isEnabled();
        itemHabilitado = detalhe(d).Novo1->isEnabled();
        QTest::keyClick(detalhe(d).Edit("EdNome"), Qt::Key_Insert);
        EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Browse);
        d.close();
    });
    QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
    EXPECT_FALSE(novoHabilitado);
    EXPECT_FALSE(itemHabilitado);
    // Called directly, the insert is refused too.
    EXPECT_THROW(lista.Main_kvDataControl->Insert(false), Erro);
    RemoveDireitos();
}

TEST_F(DataControl, DeleteDeclinedAcceptedAndRefusedByTheDatabase)
{
    AmarraFilho(2);
    ListaTeste lista;
    MostraAtiva(lista);

    lista.Main_CDS.SetRecNo(1);
    Roteiro().respostas = {mrNo};
    QTest::mouseClick(lista.B_Exclui, Qt::LeftButton);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Deseja excluir registro?")});
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Confirmação ::."));
    EXPECT_EQ(LinhasDoCadastro().size(), 3);
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 3);

    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    QTest::mouseClick(lista.B_Exclui, Qt::LeftButton);
    EXPECT_EQ(LinhasDoCadastro(), (QStringList{QStringLiteral("2|Bruno|20.00|2"), QStringLiteral("3|Carla|30.00|3")}));
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 2);

    // Row 2 has a child: the database refuses; the row comes back and the error shows.
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("ID"), 2));
    QTest::mouseClick(lista.B_Exclui, Qt::LeftButton);
    ASSERT_EQ(Roteiro().mostradas.size(), 2u);
    EXPECT_EQ(Roteiro().mostradas[1].icone, Icone::Erro);
    EXPECT_TRUE(Roteiro().mostradas[1].texto.contains(QStringLiteral("kt_cadastro_filho")));
    EXPECT_EQ(LinhasDoCadastro().size(), 2);
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 2);
    EXPECT_EQ(lista.Main_CDS.ChangeCount(), 0);
    EXPECT_EQ(lista.Main_CDS.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    EXPECT_TRUE(lista.B_Exclui->isEnabled());
}

// A save the database refuses never looks saved: with "Pular" the window says so, the
// detail form stays open and the row stays pending; closing asks again.
TEST_F(DataControl, RefusedSaveStaysPendingAndTheFormStaysOpen)
{
    ListaTeste lista;
    MostraAtiva(lista);
    lista.Main_CDS.SetRecNo(1);
    QStringList erros;
    bool abertaAposGravar = false;
    UpdateStatus statusAposGravar = UpdateStatus::Unmodified;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        digita(detalhe(d), "EdCodigo", QStringLiteral("-5"));
        RoteiroModal().roteiros.push_front(reconcilia(ReconcileAction::Skip, &erros));
        QTest::mouseClick(detalhe(d).B_Grava, Qt::LeftButton);
        abertaAposGravar = d.isVisible();
        statusAposGravar = lista.Main_CDS.CurrentUpdateStatus();
        // The list shows the row as not saved.
        EXPECT_TRUE(lista.Main_DTS->data(lista.Main_DTS->index(0, 0), Qt::FontRole).value<QFont>().italic());
        // Closing asks; Cancel keeps the form, No drops the change.
        Roteiro().respostas = {mrCancel};
        d.close();
        EXPECT_TRUE(d.isVisible());
        Roteiro().respostas = {mrNo};
        d.close();
        EXPECT_FALSE(d.isVisible());
    });
    QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("kt_cadastro_codigo_check")));
    EXPECT_TRUE(abertaAposGravar);
    EXPECT_EQ(statusAposGravar, UpdateStatus::Modified);
    EXPECT_EQ(Roteiro().textos(), (QStringList{kNaoGravado, kPergunta, kPergunta}));
    EXPECT_EQ(lista.Main_CDS.ChangeCount(), 0);
    EXPECT_EQ(lista.Main_CDS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
    EXPECT_EQ(LinhasDoCadastro()[0], QStringLiteral("1|Ana|10.00|1"));
}

// A failed delete undoes only itself: the refused change kept before stays pending.
TEST_F(DataControl, FailedDeleteLeavesOtherPendingChanges)
{
    AmarraFilho(2);
    ListaTeste lista;
    MostraAtiva(lista);
    lista.Main_CDS.SetRecNo(1);
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        digita(detalhe(d), "EdCodigo", QStringLiteral("-5"));
        RoteiroModal().roteiros.push_front(reconcilia(ReconcileAction::Skip));
        QTest::mouseClick(detalhe(d).B_Grava, Qt::LeftButton);
        // Leaves it pending: the window stays, the show ends.
    });
    QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
    ASSERT_EQ(lista.Main_CDS.ChangeCount(), 1);

    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("ID"), 2));
    QTest::mouseClick(lista.B_Exclui, Qt::LeftButton);
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 3);
    ASSERT_EQ(lista.Main_CDS.ChangeCount(), 1);
    EXPECT_EQ(lista.Main_CDS.PendingChanges()[0].status, UpdateStatus::Modified);
    ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(lista.Main_CDS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), -5);
    EXPECT_EQ(LinhasDoCadastro().size(), 3);
}

// The reconcile dialog's other answers on a refused save, through the list.
TEST_F(DataControl, ReconcileAnswersOnARefusedSave)
{
    struct Caso {
        const char* nome;
        ReconcileAction acao;
        QString noBanco;
        QStringList mensagens;
        bool fechou;
    };
    const std::vector<Caso> casos = {
        // Corrected to 9 in the dialog: sent again at once and saved.
        {"Corrigir", ReconcileAction::Correct, QStringLiteral("1|Ana|10.00|9"), {}, true},
        {"Cancelar", ReconcileAction::Cancel, QStringLiteral("1|Ana|10.00|1"),
         {QStringLiteral("O registro não foi gravado: a alteração foi descartada.")}, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Recomeca();
        ListaTeste lista;
        MostraAtiva(lista);
        lista.Main_CDS.SetRecNo(1);
        bool aberta = true;
        RoteiroModal().roteiros.push_back([&](QDialog& d) {
            digita(detalhe(d), "EdCodigo", QStringLiteral("-5"));
            RoteiroModal().roteiros.push_front(reconcilia(caso.acao, nullptr, [](TReconcileErrorForm& f) {
                f.SetCorrection(QStringLiteral("CODIGO"), QStringLiteral("9"));
            }));
            QTest::mouseClick(detalhe(d).B_Grava, Qt::LeftButton);
            aberta = d.isVisible();
        });
        QTest::mouseClick(lista.B_Altera, Qt::LeftButton);
        EXPECT_EQ(aberta, !caso.fechou);
        EXPECT_EQ(Roteiro().textos(), caso.mensagens);
        EXPECT_EQ(LinhasDoCadastro()[0], caso.noBanco);
        EXPECT_EQ(lista.Main_CDS.ChangeCount(), 0);
    }
}

// Rights that change after the list was shown: the buttons still allow, the provider
// refuses, and the row stays pending.
TEST_F(DataControl, ProviderRefusesWhatTheRightsDenyEvenWhenTheButtonsAllow)
{
    ListaTeste lista;
    MostraAtiva(lista);
    ASSERT_TRUE(lista.B_Novo->isEnabled());
    DefineDireitos({1, 0, 0});
    QStringList erros;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        digita(detalhe(d), "EdId", QStringLiteral("9"));
        digita(detalhe(d), "EdNome", QStringLiteral("Ivo"));
        RoteiroModal().roteiros.push_front(reconcilia(ReconcileAction::Skip, &erros));
        QTest::mouseClick(detalhe(d).B_Grava, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
    });
    QTest::mouseClick(lista.B_Novo, Qt::LeftButton);
    EXPECT_EQ(erros, QStringList{QStringLiteral("Usuário sem permissão para incluir registros.")});
    EXPECT_EQ(lista.Main_CDS.ChangeCount(), 1);
    EXPECT_EQ(LinhasDoCadastro().size(), 3);
    RemoveDireitos();
}

} // namespace
