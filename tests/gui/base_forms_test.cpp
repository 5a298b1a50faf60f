// The base forms: captions, rights against buttons, menu items and shortcuts, the
// filter items, the Enter rule and the print preview.
#include "gui/telas_teste.h"
#include "support/qt_gtest.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

// None of these forms is shown: captions, hints and shortcuts have to be in place as soon as the
// form is constructed.
TEST(BaseForms, CaptionsHintsAndShortcuts)
{
    Recomeca();
    ListaTeste lista;
    struct Botao {
        SpeedButton* b;
        const char* caption;
        const char* hint;
    };
    // btnIgnorado and B_Exclui differ in caption but share the same hint.
    for (const Botao& c : std::vector<Botao>{{lista.B_Novo, "&Novo", "Cria um novo registro"},
                                             {lista.B_Altera, "&Altera", "Altera o registro corrente"},
                                             {lista.btnIgnorado, "&Ignorado", "Exclui o registro corrente"},
                                             {lista.B_Exclui, "&Exclui", "Exclui o registro corrente"},
                                             {lista.B_Localiza, "&Localiza", "Localiza um registro"},
                                             {lista.B_Print, "&Imprime", "Imprime relatório de conferência"},
                                             {lista.B_Sair, "&Sair", "Fechar a janela"}}) {
        // The ampersand is part of the text Qt returns; it marks the letter used with Alt. The
        // literals are read as UTF-8 because some hints have accented letters.
        EXPECT_EQ(c.b->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.b->toolTip(), QString::fromUtf8(c.hint));
    }
    struct Item {
        QAction* a;
        const char* caption;
        QKeySequence atalho;
    };
    for (const Item& i : std::vector<Item>{{lista.Novo1, "&Novo", QKeySequence(Qt::Key_Insert)},
                                           {lista.Altera1, "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return)},
                                           {lista.Exclui1, "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                                           {lista.Localizar, "Localizar", QKeySequence(Qt::Key_F9)},
                                           {lista.LimparFiltro, "Limpar Filtro", QKeySequence(Qt::Key_F10)},
                                           {lista.Imprime1, "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P)},
                                           {lista.Sair1, "&Sair", QKeySequence(Qt::CTRL | Qt::Key_F4)}}) {
        EXPECT_EQ(i.a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(i.a->shortcut(), i.atalho);
    }

    TCF_Dialog_Form7 dialogo;
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(dialogo.B_OK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialogo.B_OK->toolTip(), QStringLiteral("Confirma a operação"));
    EXPECT_EQ(dialogo.B_Cancela->toolTip(), QStringLiteral("Cancelar a operação"));
    TCF_Single_Form7 simples;
    EXPECT_EQ(simples.windowTitle(), QStringLiteral("<coloque um título aqui>"));
    EXPECT_EQ(simples.Sair1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    TCF_DetailGrid7 detalhe;
    // In the detail form B_Novo also saves the current record, so its hint is not the one the list
    // gives to its own B_Novo.
    EXPECT_EQ(detalhe.B_Novo->toolTip(), QStringLiteral("Gravar e inserir um registro"));
    EXPECT_EQ(detalhe.B_Grava->toolTip(), QStringLiteral("Gravar e fechar a tela"));
    EXPECT_EQ(detalhe.Grava1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(detalhe.Modifica1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(detalhe.Adiciona1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
}

// The rights of the login (NULL, 0 and 1) against the buttons, their menu items, their
// shortcuts and the grid's double click.
TEST(BaseForms, RightsAgainstButtonsMenuItemsAndShortcuts)
{
    // An absent value in direitos means the login has no row of rights at all, while
    // DireitosTeste{} is a row whose rights are NULL. The four flags at the end are the expected
    // state of the buttons.
    struct Caso {
        const char* nome;
        std::optional<DireitosTeste> direitos;
        bool vazia;
        bool novo, altera, exclui, imprime;
    };
    // A right of 1 forbids; 0, NULL and a missing row allow. An empty list also disables change,
    // delete and print, as they need a record, so "insert 1, empty list" leaves nothing enabled.
    const std::vector<Caso> casos = {
        {"no row", std::nullopt, false, true, true, true, true},
        {"NULL", DireitosTeste{}, false, true, true, true, true},
        {"0", DireitosTeste{0, 0, 0}, false, true, true, true, true},
        {"insert 1", DireitosTeste{1, 0, 0}, false, false, true, true, true},
        {"update 1", DireitosTeste{0, 1, 0}, false, true, false, true, true},
        {"delete 1", DireitosTeste{0, 0, 1}, false, true, true, false, true},
        {"insert 1, empty list", DireitosTeste{1, 0, 0}, true, false, false, false, false},
        {"empty list", std::nullopt, true, true, false, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Recomeca(caso.vazia ? std::vector<LinhaCadastro>{} : TresLinhas());
        // The rights are written before the form is created and shown, so that it finds them when
        // it sets its buttons.
        if (caso.direitos)
            DefineDireitos(*caso.direitos);
        ListaTeste lista;
        MostraAtiva(lista);
        EXPECT_EQ(lista.B_Novo->isEnabled(), caso.novo);
        EXPECT_EQ(lista.Novo1->isEnabled(), caso.novo);
        EXPECT_EQ(lista.B_Altera->isEnabled(), caso.altera);
        EXPECT_EQ(lista.Altera1->isEnabled(), caso.altera);
        EXPECT_EQ(lista.B_Exclui->isEnabled(), caso.exclui);
        EXPECT_EQ(lista.Exclui1->isEnabled(), caso.exclui);
        EXPECT_EQ(lista.B_Print->isEnabled(), caso.imprime);
        EXPECT_EQ(lista.Imprime1->isEnabled(), caso.imprime);

        // Each shortcut opens the detail form (or asks) exactly when its button may.
        RoteiroModal().roteiros.push_back([](QDialog& d) { d.close(); });
        Roteiro().respostas = {mrNo};   // the new row is dropped
        QTest::keyClick(lista.Grade, Qt::Key_Insert);
        EXPECT_EQ(RoteiroModal().exibidas.size(), caso.novo ? 1 : 0);
        // When the right is missing, the queued script and answer were not used. Clearing them
        // keeps them from being taken up by the next step.
        RoteiroModal().limpa();
        Roteiro().limpa();

        MostraAtiva(lista);   // the detail window took the activation
        QTest::keyClick(lista.Grade, Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(RoteiroModal().exibidas.size(), caso.altera ? 1 : 0);
        RoteiroModal().limpa();
        // An empty list has no row to click on.
        if (!caso.vazia) {
            const QRect r = lista.Grade->visualRect(lista.Main_DTS->index(0, 1));
            MostraAtiva(lista);
            // Item views take mouse events on their viewport, so the clicks go there. The single
            // click comes first, as it would from a real mouse.
            QTest::mouseClick(lista.Grade->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(lista.Grade->viewport(), Qt::LeftButton, {}, r.center());
            // The double click opens the record for change, so it follows the update right and not
            // one of its own.
            EXPECT_EQ(RoteiroModal().exibidas.size(), caso.altera ? 1 : 0);
            RoteiroModal().limpa();
        }
        MostraAtiva(lista);

        Roteiro().respostas = {mrNo};   // the delete is declined
        QTest::keyClick(lista.Grade, Qt::Key_Delete, Qt::ControlModifier);
        // Without the right the shortcut does nothing at all: not even the question appears.
        EXPECT_EQ(Roteiro().textos(), caso.exclui ? QStringList{QStringLiteral("Deseja excluir registro?")} : QStringList{});
        Roteiro().limpa();
        // The new row was dropped and the delete declined, so the table must be as it was at the
        // start.
        EXPECT_EQ(LinhasDoCadastro().size(), caso.vazia ? 0 : 3);
    }
    // The rights would outlast this test, so they are removed for the tests that follow.
    RemoveDireitos();
}

TEST(BaseForms, FilterItemsFollowTheFirstFilterPanel)
{
    Recomeca();
    {
        ListaTeste semFiltro;
        MostraAtiva(semFiltro);
        EXPECT_FALSE(semFiltro.Localizar->isVisible());
        EXPECT_FALSE(semFiltro.LimparFiltro->isVisible());
    }
    ListaTeste lista(true);
    int buscas = 0;
    // The callback stands in for the caller's search parameters and counts how often a search is
    // run.
    lista.Filtro->OnParam = [&](TkvFiltro&) { ++buscas; };
    MostraAtiva(lista);
    EXPECT_TRUE(lista.Localizar->isVisible());
    EXPECT_TRUE(lista.LimparFiltro->isVisible());
    QTest::keyClick(lista.Grade, Qt::Key_F9);
    // F9 asks for the parameters once and opens the dataset; F10 below closes it again, which
    // empties the grid.
    EXPECT_EQ(buscas, 1);
    EXPECT_TRUE(lista.Main_CDS.Active());
    QTest::keyClick(lista.Grade, Qt::Key_F10);
    EXPECT_FALSE(lista.Main_CDS.Active());

    // Here the panel is added after the form was constructed, to show that the form looks for it
    // anew and does not rely on an earlier answer.
    TCF_Single_Form7 simples;
    EXPECT_FALSE(simples.LocalizaFiltro());
    // The panel belongs to its parent, the form's client area, and is deleted with it.
    auto* f = new TkvFiltro(simples.Client);
    (void)f;
    EXPECT_TRUE(simples.LocalizaFiltro());
    // An action's visibility is its own state, so it can be read although the form is not shown.
    EXPECT_TRUE(simples.Localizar->isVisible());
}

// Enter moves to the next control; in a grid it moves to the next column and wraps; a
// memo keeps it only in the report filter.
TEST(BaseForms, EnterKeyRule)
{
    Recomeca();
    for (const bool filtro : {false, true}) {
        SCOPED_TRACE(filtro ? "TFilter" : "TCF_Global_Form7");
        // The two window classes share only QDialog here, so the client area is taken from the
        // typed pointer before the window passes to its owner.
        std::unique_ptr<QDialog> janela;
        QWidget* cliente = nullptr;
        if (filtro) {
            auto* f = new TFilter;
            cliente = f->Client;
            janela.reset(f);
        } else {
            auto* f = new TCF_Dialog_Form7;
            cliente = f->Client;
            janela.reset(f);
        }
        // Qt's default tab order is the order of creation, so Enter should go from a to b, then to
        // the memo and then to c.
        auto* a = new QLineEdit(cliente);
        auto* b = new QLineEdit(cliente);
        auto* memo = new QPlainTextEdit(cliente);
        auto* c = new QLineEdit(cliente);
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(c)})
            cliente->layout()->addWidget(w);
        MostraAtiva(*janela);
        a->setFocus();
        // The main Enter key and the one on the keypad are different keys in Qt, so both are
        // tried.
        QTest::keyClick(a, Qt::Key_Return);
        EXPECT_TRUE(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(memo->hasFocus());
        QTest::keyClicks(memo, QStringLiteral("x"));
        QTest::keyClick(memo, Qt::Key_Return);
        // In the report filter the memo keeps the focus and takes the line break, giving "x" and a
        // newline. In the other dialog the key moves the focus on and the text stays "x".
        EXPECT_EQ(memo->hasFocus(), filtro);
        EXPECT_EQ(memo->toPlainText(), filtro ? QStringLiteral("x\n") : QStringLiteral("x"));
        EXPECT_TRUE(janela->isVisible());   // Enter never closes the window
    }

    // A grid without a row action: Enter walks its columns (a list's grid opens its row).
    ListaTeste lista;
    lista.Grade->EnterAbre = false;
    MostraAtiva(lista);
    lista.Grade->setFocus();
    const int ultima = lista.Main_DTS->columnCount() - 1;
    // Starts one column before the last, so that the first Enter reaches the last column and the
    // second one has to wrap.
    lista.Grade->setCurrentIndex(lista.Main_DTS->index(1, ultima - 1));
    QTest::keyClick(lista.Grade, Qt::Key_Return);
    EXPECT_EQ(lista.Grade->currentIndex().column(), ultima);
    QTest::keyClick(lista.Grade, Qt::Key_Return);
    EXPECT_EQ(lista.Grade->currentIndex().column(), 0);
    // Wrapping goes back to column 0 of the same row, not to the next record. Row 1 counts from 0
    // and RecNo from 1, hence record 2.
    EXPECT_EQ(lista.Grade->currentIndex().row(), 1);
    EXPECT_EQ(lista.Main_CDS.RecNo(), 2);
}

TEST(BaseForms, GridShowsLabelsAndStyleAndPrintOpensThePreview)
{
    Recomeca();
    ListaTeste lista;
    AplicaEstilo(*lista.Grade, Global_Library->Default);
    MostraAtiva(lista);
    lista.Main_CDS.FieldByName(QStringLiteral("NOME")).DisplayLabel = QStringLiteral("Sacado");
    lista.Main_CDS.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
    // Label and format were changed on the fields after the form was shown; the refresh makes the
    // model take them up.
    lista.Main_DTS->Refresh();
    EXPECT_EQ(lista.Main_DTS->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Sacado"));
    EXPECT_EQ(lista.Main_DTS->data(lista.Main_DTS->index(2, 2)).toString(), QStringLiteral("30,00"));
    // The format touches only the displayed text "30,00"; the edit role still gives the number
    // 30.0.
    EXPECT_EQ(lista.Main_DTS->data(lista.Main_DTS->index(2, 2), Qt::EditRole), QVariant(30.0));
    EXPECT_EQ(lista.Grade->palette().color(QPalette::Active, QPalette::AlternateBase), QColor(0xF1, 0xF0, 0xED));
    EXPECT_EQ(lista.Grade->palette().color(QPalette::Active, QPalette::Highlight), QColor(0x0A, 0x24, 0x6A));
    EXPECT_EQ(lista.Grade->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(lista.Grade->font().pixelSize(), 11);
    // BandHeader is optional and is set in Default2 but not in Default, so it is checked before it
    // is dereferenced.
    ASSERT_TRUE(Global_Library->Default2.BandHeader.has_value());
    EXPECT_EQ(Global_Library->Default2.BandHeader->fontName, QStringLiteral("Tahoma"));
    EXPECT_FALSE(Global_Library->Default.BandHeader.has_value());

    // A hidden field is no column.
    lista.Main_CDS.FieldByName(QStringLiteral("VALOR")).Visible = false;
    lista.Main_DTS->Refresh();
    EXPECT_EQ(lista.Main_DTS->columnCount(), 3);

    QTest::keyClick(lista.Grade, Qt::Key_P, Qt::ControlModifier);
    // The preview is a named child of the list and is still open when the key press returns, so it
    // does not block the caller.
    auto* preview = lista.findChild<QPrintPreviewDialog*>(QStringLiteral("PrintGridPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    preview->close();
}

} // namespace
