// The in-house controls: numeric edit, document edit with the CPF and CNPJ checks, the
// filter panel, HabilitaControles and the grid export to .xls.
#include "core/guarda.h"
#include "forms/db_grid.h"
#include "forms/num_edit.h"
#include "forms/rotinas_janela.h"
#include "gui/telas_teste.h"
#include "support/leitor_xls.h"
#include "support/qt_gtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <tuple>

using namespace kt;
using namespace kt::teste;

namespace {

// ---------------------------------------------------------------- DBGrid

// A grid whose columns follow their contents measures them when the rows change, once per
// turn of the event loop: not when the window changes size nor at every move of the
// cursor (a large return's grid measured every column at each one). A width the clerk set
// by hand stays until the rows change; then every column fits its title and rows again.
TEST(DBGrid, ColumnsFitTheirContentsWhenTheRowsChangeAndOnlyThen)
{
    // Counts how often the grid asks for the size of a cell. A column can be measured only through
    // the delegate's sizeHint, so the count shows whether a measurement took place, even when no
    // width changed.
    struct Contador : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
        {
            ++medidas;
            return QStyledItemDelegate::sizeHint(o, i);
        }
        // Mutable because sizeHint is const in Qt and still has to count.
        mutable int medidas = 0;
    };
    DataSet ds;
    ds.AddField(QStringLiteral("CODIGO"), FieldType::Int32);
    ds.AddField(QStringLiteral("NOME"), FieldType::String, 80);
    ds.CreateDataSet();
    for (int i = 1; i <= 300; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i);
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Sacado %1").arg(i));
        ds.Post();
    }
    ds.First();
    DBGrid grade;
    // The grid is given as parent because setItemDelegate does not take ownership of the delegate;
    // this way it goes when the grid goes.
    auto* contador = new Contador(&grade);
    grade.setItemDelegate(contador);
    grade.ColunasPeloConteudo();
    grade.SetDataSet(&ds);
    grade.resize(400, 300);
    grade.show();
    // The columns are fitted in a turn of the event loop, so the widths mean nothing before this
    // call.
    QCoreApplication::processEvents();
    // True when the column is at least as wide as both its cells and its title. The cast goes
    // through the base class, where sizeHintForColumn is public; QTableView redeclares it as
    // protected. Calling cabe measures through the delegate too and raises medidas, so a check of
    // the counter has to come before it or after a reset.
    const auto cabe = [&grade](int coluna) {
        return grade.columnWidth(coluna) >= std::max(static_cast<const QAbstractItemView&>(grade).sizeHintForColumn(coluna),
                                                     grade.horizontalHeader()->sectionSizeHint(coluna));
    };
    ASSERT_EQ(grade.model()->columnCount(), 2);
    ASSERT_EQ(grade.model()->rowCount(), 300);
    EXPECT_GT(contador->medidas, 0);
    EXPECT_TRUE(cabe(0));
    EXPECT_TRUE(cabe(1));

    // The clerk widens a column; the window changes size and the cursor goes down the rows.
    const int aMao = grade.columnWidth(0) + 40;
    grade.horizontalHeader()->resizeSection(0, aMao);
    // Reset only now, because the two cabe calls above have added their own measurements to the
    // count.
    contador->medidas = 0;
    // The first turn repeats the size 400 x 300; the other four really change it, ending at 520 x
    // 220. The events are processed each time, so a measurement put off to the event loop would be
    // counted as well.
    for (int vez = 0; vez < 5; ++vez) {
        grade.resize(400 + 30 * vez, 300 - 20 * vez);
        QCoreApplication::processEvents();
    }
    // From row 1 the cursor ends on row 201 of 300: far enough to scroll the grid, and never past
    // the last row.
    for (int i = 0; i < 200; ++i)
        ds.Next();
    QCoreApplication::processEvents();
    EXPECT_EQ(contador->medidas, 0) << "the columns were measured again without a change of the rows";
    EXPECT_EQ(grade.columnWidth(0), aMao);

    // A longer name on the row shown first: measured once more, and every column fitted.
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Sacado de nome bem mais comprido que os outros"));
    ds.Post();
    // Read after Post but before the event loop runs: the fit is still waiting, so this is the old
    // width. Read one line later, it would already be the new one.
    const int antes = grade.columnWidth(1);
    QCoreApplication::processEvents();
    // Has to stay above the cabe calls, which would make the counter positive by themselves.
    EXPECT_GT(contador->medidas, 0);
    EXPECT_TRUE(cabe(0));
    EXPECT_TRUE(cabe(1));
    EXPECT_GT(grade.columnWidth(1), antes);
    // Column 0 had no longer content, yet it loses the 40 pixels added by hand: a change of the
    // rows fits every column, not just the one whose text changed.
    EXPECT_LT(grade.columnWidth(0), aMao);
}

// A click on a column title sorts by it without moving any column: the sort arrow's room is
// in every title from the start, so a second click at the same spot is on the same column
// and sorts it the other way.
TEST(DBGrid, AClickOnAColumnTitleMovesNoColumn)
{
    DataSet ds;
    ds.AddField(QStringLiteral("SITUACAO"), FieldType::String, 1);
    ds.AddField(QStringLiteral("NOME"), FieldType::String, 10);
    ds.AddField(QStringLiteral("LOTE"), FieldType::Int32);
    ds.CreateDataSet();
    // Each column sorts the rows into a different order: SITUACAO gives Bia, Ana, Caio; NOME gives
    // Ana, Bia, Caio; LOTE gives Ana, Caio, Bia. A click that landed on the wrong column would
    // therefore show in the names.
    for (const auto& [situacao, nome, lote] : {std::tuple{"A", "Bia", 3}, std::tuple{"B", "Ana", 1}, std::tuple{"C", "Caio", 2}}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QString::fromLatin1(situacao));
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QString::fromLatin1(nome));
        ds.FieldByName(QStringLiteral("LOTE")).SetAsInteger(lote);
        ds.Post();
    }
    // Titles longer than the data, so that the title and the room for its arrow decide the width.
    // SITUACAO holds a single character under a title of 18.
    ds.FieldByName(QStringLiteral("SITUACAO")).DisplayLabel = QStringLiteral("Situação do Título");
    ds.FieldByName(QStringLiteral("NOME")).DisplayLabel = QStringLiteral("Nome");
    ds.FieldByName(QStringLiteral("LOTE")).DisplayLabel = QStringLiteral("Lote de Envio");
    ds.First();
    DBGrid grade;
    grade.ColunasPeloConteudo();
    grade.SetDataSet(&ds);
    grade.resize(600, 200);
    grade.show();
    QCoreApplication::processEvents();
    QHeaderView* h = grade.horizontalHeader();
    // Position and width of each column in one flat list, six numbers for the three columns, so
    // one comparison notices both a shift and a resize.
    const auto posicoes = [h] {
        QList<int> p;
        for (int c = 0; c < h->count(); ++c)
            p << h->sectionViewportPosition(c) << h->sectionSize(c);
        return p;
    };
    const QList<int> antes = posicoes();
    EXPECT_EQ(h->sortIndicatorSection(), -1);   // no arrow before a click
    // Four pixels inside the right edge of NOME. If the first click narrowed this column or moved
    // it left by more than that, the second click at the same point would fall on LOTE.
    const QPoint lugar(h->sectionViewportPosition(1) + h->sectionSize(1) - 4, h->height() / 2);
    // Reads the order from the dataset and not from the grid, which shows that the click sorted
    // the data itself. It leaves the cursor at the end of the rows.
    const auto nomes = [&ds] {
        QStringList n;
        for (ds.First(); !ds.Eof(); ds.Next())
            n << ds.FieldByName(QStringLiteral("NOME")).AsString();
        return n;
    };
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, lugar);
    QCoreApplication::processEvents();
    EXPECT_EQ(posicoes(), antes);
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bia"), QStringLiteral("Caio")}));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, lugar);
    QCoreApplication::processEvents();
    EXPECT_EQ(posicoes(), antes);
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Caio"), QStringLiteral("Bia"), QStringLiteral("Ana")}));
}

// ---------------------------------------------------------------- TNumEdit

TEST(TNumEdit, TypingRules)
{
    // One key press and its outcome: the edit is set to texto with the caret at cursor, tecla is
    // pressed, and then the text, the caret and the count of refused keys are compared.
    struct Caso {
        const char* nome;
        int decimais;
        QString texto;
        int cursor;
        bool tudo;          // all the text selected
        Qt::Key tecla;
        QString caractere;
        QString esperado;
        int cursorEsperado;  // -1: not checked
        bool recusada;
    };
    // A Backspace press carries this control character as its text. It is not a digit, so the case
    // proves that the filter on characters lets it through.
    const auto bs = QStringLiteral("\b");
    // Two cases worth tracing, both with 2 decimals. A comma after the 1 of 12345 leaves room for
    // two digits only, so 23 stays, 45 is dropped and the result is 1,23. A 9 typed after the
    // comma of 1,25 pushes the last digit out: 1,92, with the caret after the 9. The minus key
    // toggles the sign and moves the caret by one, so that it keeps its place among the digits.
    const std::vector<Caso> casos = {
        {"digit", 2, QStringLiteral("12"), 2, false, Qt::Key_3, QStringLiteral("3"), QStringLiteral("123"), 3, false},
        {"letter refused", 2, QStringLiteral("12"), 2, false, Qt::Key_A, QStringLiteral("a"), QStringLiteral("12"), 2, true},
        {"dot types the comma", 2, QStringLiteral("12"), 2, false, Qt::Key_Period, QStringLiteral("."), QStringLiteral("12,"), 3, false},
        {"second separator moves the caret", 2, QStringLiteral("12,3"), 1, false, Qt::Key_Comma, QStringLiteral(","),
         QStringLiteral("12,3"), 3, false},
        {"separator far from the end cuts the text", 2, QStringLiteral("12345"), 1, false, Qt::Key_Comma, QStringLiteral(","),
         QStringLiteral("1,23"), 2, false},
        {"separator without decimals refused", 0, QStringLiteral("12"), 2, false, Qt::Key_Comma, QStringLiteral(","),
         QStringLiteral("12"), -1, true},
        {"minus makes it negative", 2, QStringLiteral("12,50"), 2, false, Qt::Key_Minus, QStringLiteral("-"),
         QStringLiteral("-12,50"), 3, false},
        {"minus makes it positive", 2, QStringLiteral("-12,50"), 3, false, Qt::Key_Minus, QStringLiteral("-"),
         QStringLiteral("12,50"), 2, false},
        {"minus leaves zero", 2, QStringLiteral("0"), 1, false, Qt::Key_Minus, QStringLiteral("-"), QStringLiteral("0"), -1, false},
        {"minus replaces all", 2, QStringLiteral("12"), 2, true, Qt::Key_Minus, QStringLiteral("-"), QStringLiteral("-"), -1, false},
        {"before the sign refused", 2, QStringLiteral("-12"), 0, false, Qt::Key_5, QStringLiteral("5"), QStringLiteral("-12"), -1, true},
        {"decimals complete at the end", 2, QStringLiteral("1,25"), 4, false, Qt::Key_3, QStringLiteral("3"),
         QStringLiteral("1,25"), -1, true},
        {"decimals complete inside", 2, QStringLiteral("1,25"), 2, false, Qt::Key_9, QStringLiteral("9"), QStringLiteral("1,92"), 3, false},
        {"backspace at the end", 2, QStringLiteral("1,25"), 4, false, Qt::Key_Backspace, bs, QStringLiteral("1,2"), 3, false},
        {"all selected replaced by a digit", 2, QStringLiteral("1,25"), 4, true, Qt::Key_7, QStringLiteral("7"),
         QStringLiteral("7"), 1, false},
    };
    QWidget janela;
    auto* e = new TNumEdit(&janela);
    MostraAtiva(janela);
    e->setFocus();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same edit serves every case, so each one sets its whole state again. The order
        // counts: setText moves the caret, and setCursorPosition would drop a selection, so
        // selectAll comes last.
        e->SetDecimals(c.decimais);
        e->setText(c.texto);
        e->setCursorPosition(c.cursor);
        if (c.tudo)
            e->selectAll();
        // RefusedKeys keeps counting from case to case, so only the difference belongs to this
        // key.
        const int antes = e->RefusedKeys();
        // The event is built by hand so that the key code and the character are exactly those of
        // the case. sendEvent delivers it before returning, so the result can be read at once.
        QKeyEvent tecla(QEvent::KeyPress, c.tecla, Qt::NoModifier, c.caractere);
        QApplication::sendEvent(e, &tecla);
        EXPECT_EQ(e->text(), c.esperado);
        if (c.cursorEsperado >= 0) {
            EXPECT_EQ(e->cursorPosition(), c.cursorEsperado);
        }
        EXPECT_EQ(e->RefusedKeys() - antes, c.recusada ? 1 : 0);
    }
}

// Goes from reading a value out of the text, through the two forms of showing it, to the range
// check on leaving the edit. The second edit is there to give the focus somewhere to go.
TEST(TNumEdit, ValueDisplayAndRange)
{
    QWidget janela;
    auto* e = new TNumEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    new QVBoxLayout(&janela);
    janela.layout()->addWidget(e);
    janela.layout()->addWidget(outro);
    // The dot only groups thousands and the comma marks the decimals: 1.234,50 is 1234.5. Text
    // that is no number, and empty text, count as 0. The values chosen are exact in binary, so
    // they can be compared with EXPECT_EQ.
    for (auto [texto, valor] : std::vector<std::pair<QString, double>>{{QStringLiteral("-0"), 0},
                                                                      {QStringLiteral("abc"), 0},
                                                                      {QStringLiteral("1.234,50"), 1234.5},
                                                                      {QStringLiteral("-1,5"), -1.5},
                                                                      {QString(), 0}}) {
        e->setText(texto);
        EXPECT_EQ(e->Value(), valor) << texto.toStdString();
    }
    e->SetValue(1234.5);
    EXPECT_EQ(e->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(e->DisplayText(), QStringLiteral("1.234,50"));
    e->ShowSeparator = false;
    EXPECT_EQ(e->DisplayText(), QStringLiteral("1234,50"));
    e->ShowSeparator = true;
    EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    MostraAtiva(janela);
    e->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(e->text(), QStringLiteral("1234,50"));
    // Taking the focus selects the whole text, so the next digit typed replaces the value.
    EXPECT_EQ(e->selectedText(), e->text());

    // MinValue 5 with MaxValue 0: the range is on and refuses every value.
    int foraDoIntervalo = 0;
    e->MinValue = 5;
    e->OnOutOfRange = [&](TNumEdit&) { ++foraDoIntervalo; };
    // 7 is above MinValue 5 but also above MaxValue 0, so it is refused. Setting it and trying to
    // leave call the handler once in all, and the focus comes back to the edit.
    e->SetValue(7);
    outro->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(foraDoIntervalo, 1);
    EXPECT_TRUE(e->hasFocus());
    // With both limits at zero the range is off: the same 7 now passes, the focus leaves and the
    // handler is not called again.
    e->MinValue = 0;
    outro->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(outro->hasFocus());
    EXPECT_EQ(foraDoIntervalo, 1);
}

// ---------------------------------------------------------------- documents

TEST(TkvDBEdit, CpfAndCnpjChecks)
{
    // Every text goes through both checks, so a valid CPF is also shown to be no CNPJ, and the
    // other way round.
    struct Caso {
        const char* texto;
        bool cpf, cnpj;
    };
    // The last two digits are check digits modulo 11. For 529.982.247 the weights 10 down to 2
    // give 295, remainder 9, so the first is 11 - 9 = 2; the weights 11 down to 2, with that 2
    // included, give 347, remainder 6, so the second is 5. Hence 25 passes and 24 does not. Blank
    // text passes both checks, so an optional document can stay empty.
    const std::vector<Caso> casos = {
        {"", true, true},
        {"   ", true, true},
        {"529.982.247-25", true, false},
        {"52998224725", true, false},
        {"529.982.247-24", false, false},
        {"5299822472", false, false},        // ten digits
        {"529.982.247-2a", false, false},
        {"529/982.247-25", false, false},    // "/" only in a CNPJ
        {"111.111.111-11", true, false},     // a repeated digit is not refused for that
        {"11.222.333/0001-81", false, true},
        {"11222333000181", false, true},
        {"11.222.333/0001-82", false, false},
        {"12.345.678/0001-95", false, true},
        {"1122233300018", false, false},     // thirteen digits
        {"11.222.333/0001-8x", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(kvDBEdit::Tmirovant::ValidaCPF(QString::fromUtf8(c.texto)), c.cpf);
        EXPECT_EQ(kvDBEdit::Tmirovant::ValidaCNPJ(QString::fromUtf8(c.texto)), c.cnpj);
    }
}

TEST(TkvDBEdit, NumberTypingValidationAndTheField)
{
    // The recorded messages are shared between tests; without this, those of an earlier test would
    // count in the comparisons below.
    Roteiro().limpa();
    DataSet ds(QStringLiteral("Clientes"));
    ds.AddField(QStringLiteral("DOCUMENTO"), FieldType::String, 20);
    ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("DOCUMENTO")).SetValue(QStringLiteral("1"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("DOCUMENTO")).SetValue(QStringLiteral("2"));
    ds.Post();
    ds.First();

    QWidget janela;
    new QVBoxLayout(&janela);
    auto* valor = new TkvDBEdit(&janela);
    auto* doc = new TkvDBEdit(&janela);
    janela.layout()->addWidget(valor);
    janela.layout()->addWidget(doc);
    valor->SetDataField(&ds, QStringLiteral("VALOR"));
    valor->MirovantOptions.Number = true;
    doc->SetDataField(&ds, QStringLiteral("DOCUMENTO"));
    doc->MirovantOptions.Types = kvDBEdit::Cpf;
    doc->MirovantOptions.Validate = true;
    EXPECT_EQ(doc->text(), QStringLiteral("1"));
    MostraAtiva(janela);

    valor->setFocus();
    // The letter is refused and the dot is taken as the decimal comma, after which the second
    // separator adds nothing: 12, then 3 and 4 as decimals. Had the dot been skipped, the text
    // would be 123,4.
    QTest::keyClicks(valor, QStringLiteral("1a2.3,4"));
    EXPECT_EQ(valor->text(), QStringLiteral("12,34"));
    // Typing alone put the dataset into edit state, and the field already has the value while the
    // focus is still in the edit.
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsFloat(), 12.34);
    ds.Post();

    doc->setFocus();
    doc->selectAll();
    QTest::keyClicks(doc, QStringLiteral("529.982.247-24"));
    valor->setFocus();
    QCoreApplication::processEvents();
    // The check runs on leaving the edit. It shows the message and brings the focus back, but
    // undoes nothing: the field keeps the refused number until the user types over it.
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("O CPF Informado é Inválido !")});
    EXPECT_TRUE(doc->hasFocus());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DOCUMENTO")).AsString(), QStringLiteral("529.982.247-24"));
    doc->selectAll();
    QTest::keyClicks(doc, QStringLiteral("529.982.247-25"));
    valor->setFocus();
    QCoreApplication::processEvents();
    // Still the one message from before: the corrected number was accepted without a word.
    EXPECT_EQ(Roteiro().textos().size(), 1);
    EXPECT_TRUE(valor->hasFocus());
    ds.Post();

    // The edit follows the dataset's cursor.
    ds.Next();
    EXPECT_EQ(doc->text(), QStringLiteral("2"));
    doc->MirovantOptions.Types = kvDBEdit::Cnpj;
    doc->setFocus();
    doc->selectAll();
    QTest::keyClicks(doc, QStringLiteral("11.222.333/0001-82"));
    valor->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Roteiro().textos().last(), QStringLiteral("O CNPJ Informado é Inválido !"));

    kvDBEdit::Tmirovant copia;
    // doc has Validate on and copia has it off. It is still off after Assign, which therefore
    // copies Types but not Validate.
    copia.Validate = false;
    copia.Assign(doc->MirovantOptions);
    EXPECT_EQ(copia.Types, kvDBEdit::Cnpj);
    EXPECT_FALSE(copia.Validate);
}

// ---------------------------------------------------------------- TkvFiltro

TEST(TkvFiltro, SearchAndClear)
{
    Recomeca();
    ListaTeste lista(true);
    TkvFiltro& f = *lista.Filtro;
    auto* nome = new QLineEdit;
    auto* numero = new TNumEdit;
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Todos"), QStringLiteral("Ativos")});
    auto* data = new QDateEdit;
    // Qt shows this text when the date is at its minimum, so the edit looks blank then. That is
    // why clearing sets minimumDate.
    data->setSpecialValueText(QStringLiteral(" "));
    auto* grupo = new QGroupBox;
    // A child of the group box and not of the panel, to show how far clearing reaches.
    auto* dentro = new QLineEdit(grupo);
    for (QWidget* w : std::initializer_list<QWidget*>{nome, numero, combo, data, grupo})
        f.AdicionaCampo(w);
    // Runs for each search and reads the edit at that moment; the percent sign turns what was
    // typed into a prefix.
    f.OnParam = [&](TkvFiltro&) {
        lista.Main_QRY.ParamByName(QStringLiteral("nome")).SetAsString(nome->text() + u'%');
    };
    f.MirovantOptions.SetHintButton(QStringLiteral("Pesquisar contas"));
    EXPECT_EQ(f.Button->toolTip(), QStringLiteral("Pesquisar contas"));
    EXPECT_EQ(f.BtnClear->toolTip(), QStringLiteral("Limpar Filtro"));
    MostraAtiva(lista);
    Roteiro().limpa();

    nome->setText(QStringLiteral("B"));
    QTest::mouseClick(f.Button, Qt::LeftButton);
    EXPECT_EQ(lista.Main_CDS.RecordCount(), 1);

    // An empty result: silent with ShowMessage off, the message with it on.
    nome->setText(QStringLiteral("Zz"));
    QTest::mouseClick(f.Button, Qt::LeftButton);
    EXPECT_TRUE(lista.Main_CDS.IsEmpty());
    EXPECT_TRUE(Roteiro().textos().isEmpty());
    f.MirovantOptions.ShowMessage = true;
    f.MirovantOptions.MsgNotFound = QStringLiteral("Nenhuma conta encontrada");
    // The same search again, so the option is the only difference from the silent one above.
    QTest::mouseClick(f.Button, Qt::LeftButton);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Nenhuma conta encontrada")});

    // Every field leaves its initial state first; otherwise the checks after clearing would pass
    // even if nothing had been cleared.
    numero->SetValue(12);
    combo->setCurrentIndex(1);
    data->setDate(QDate(2026, 5, 1));
    dentro->setText(QStringLiteral("fica"));
    QTest::mouseClick(f.BtnClear, Qt::LeftButton);
    // Clearing also closes the dataset, so the list does not go on showing the rows of a filter
    // that is gone.
    EXPECT_FALSE(lista.Main_CDS.Active());
    EXPECT_TRUE(nome->text().isEmpty());
    EXPECT_TRUE(numero->text().isEmpty());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(data->date(), data->minimumDate());
    EXPECT_EQ(dentro->text(), QStringLiteral("fica"));   // not placed directly on the panel

    Roteiro().limpa();
    // Comes last because it takes the table away from the panel; from here on a search can only
    // report the missing property.
    f.MirovantOptions.MainTable = nullptr;
    QTest::mouseClick(f.Button, Qt::LeftButton);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Propriedade MainTable não Informada")});
}

// ---------------------------------------------------------------- HabilitaControles

TEST(HabilitaControles, EditsBecomeReadOnlyTheRestDisabled)
{
    QWidget janela;
    auto* edit = new QLineEdit(&janela);
    auto* dbEdit = new TkvDBEdit(&janela);
    auto* numero = new TNumEdit(&janela);
    auto* memo = new QPlainTextEdit(&janela);
    auto* botao = new QPushButton(&janela);
    auto* speed = new SpeedButton(QStringLiteral("B"), QString(), QString(), &janela);
    auto* check = new QCheckBox(&janela);
    auto* radios = new QGroupBox(&janela);
    new QRadioButton(radios);
    auto* data = new QDateEdit(&janela);
    auto* combo = new QComboBox(&janela);
    // A plain container with an edit inside: the edit must become read-only while the container
    // itself stays enabled, so the function goes down into children.
    auto* painel = new QWidget(&janela);
    auto* interno = new QLineEdit(painel);

    HabilitaControles(&janela, false);
    for (QLineEdit* e : {edit, static_cast<QLineEdit*>(dbEdit), interno}) {
        EXPECT_TRUE(e->isReadOnly());
        // isEnabledTo looks only at the widgets below janela, so the state of the window itself
        // has no part in the result.
        EXPECT_TRUE(e->isEnabledTo(&janela));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{numero, memo, botao, speed, check, radios, data})
        EXPECT_FALSE(w->isEnabledTo(&janela)) << w->metaObject()->className();
    // TNumEdit is the exception among the edits: it is disabled like a button and its read-only
    // flag is not touched.
    EXPECT_FALSE(numero->isReadOnly());
    // The combo box is left alone, neither disabled here nor listed among the widgets checked
    // below.
    EXPECT_TRUE(combo->isEnabledTo(&janela));
    EXPECT_TRUE(painel->isEnabledTo(&janela));

    HabilitaControles(&janela, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(interno->isReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{numero, memo, botao, speed, check, radios, data})
        EXPECT_TRUE(w->isEnabledTo(&janela));
}

// ---------------------------------------------------------------- ExportaGridExcel

TEST(ExportaGridExcel, WritesTheGridOrRefusesOrDoesNothing)
{
    // Bruno has no value on purpose, to see what the export makes of a null field.
    Recomeca({{1, QStringLiteral("Ana D'Ávila"), 10.5, 1}, {2, QStringLiteral("Bruno"), std::nullopt, 2}});
    ListaTeste lista;
    MostraAtiva(lista);
    lista.Main_CDS.FieldByName(QStringLiteral("NOME")).DisplayLabel = QStringLiteral("Sacado");
    lista.Main_DTS->Refresh();
    lista.Grade->setColumnHidden(3, true);   // CODIGO
    QTemporaryDir dir;
    // The extension is in capitals to show that the check for .xls ignores case.
    const QString arquivo = dir.filePath(QStringLiteral("grade.XLS"));
    auto& dialogo = RoteiroDialogo();

    // Cancelled: nothing, and no message.
    ExecutaProtegido([&] { ExportaGridExcel(*lista.Grade); });
    // An ASSERT, because the lines below index the first request and must not run without one.
    ASSERT_EQ(dialogo.pedidos.size(), 1u);
    EXPECT_EQ(dialogo.pedidos[0].titulo, QStringLiteral("Exportar dados do grid"));
    EXPECT_EQ(dialogo.pedidos[0].filtro, QStringLiteral("Excel|*.xls"));
    EXPECT_EQ(dialogo.pedidos[0].extensaoPadrao, QStringLiteral("Null"));
    EXPECT_TRUE(Roteiro().textos().isEmpty());

    // A name typed without extension comes back as name.Null.
    dialogo.respostas = {dir.filePath(QStringLiteral("grade.Null"))};
    ExecutaProtegido([&] { ExportaGridExcel(*lista.Grade); });
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Extensão de arquivo não suportada!")});
    // The extension is refused before anything is written, so no empty file is left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("grade.Null"))));

    Roteiro().limpa();
    dialogo.respostas = {arquivo};
    ExecutaProtegido([&] { ExportaGridExcel(*lista.Grade); });
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Exportação do grid concluída.")});
    // The first line gives the sheet with its first and last row and column: the titles plus two
    // rows, and three columns since CODIGO is hidden. The others are row, column, type and text.
    // There is no line for row 2, column 2: a null value writes no cell.
    const QStringList esperado = {
        QStringLiteral("sheet\tPlan1\t0\t2\t0\t2"),
        QStringLiteral("0\t0\tTextB\tid"),
        QStringLiteral("0\t1\tTextB\tSacado"),
        QStringLiteral("0\t2\tTextB\tvalor"),
        QStringLiteral("1\t0\tNumeric\t1"),
        QStringLiteral("1\t1\tText\tAna D'Ávila"),
        QStringLiteral("1\t2\tNumeric\t10.5"),
        QStringLiteral("2\t0\tNumeric\t2"),
        QStringLiteral("2\t1\tText\tBruno"),
    };
    // Drops the fourth of the five fields in a cell line, which the expected list does not have.
    // The sheet line has six fields and so passes unchanged.
    auto semBruto = [](const QStringList& l) {
        QStringList r;
        for (const QString& s : l) {
            QStringList c = s.split(u'\t');
            if (c.size() == 5)
                c.removeAt(3);
            r << c.join(u'\t');
        }
        return r;
    };
    EXPECT_EQ(semBruto(LeXls(arquivo)), esperado);

    // An existing file is replaced only on Yes.
    Roteiro().limpa();
    // With CODIGO visible again, a new export would have four columns. The file after No can thus
    // be told from a rewritten one: it still equals the old list.
    lista.Grade->setColumnHidden(3, false);
    dialogo.respostas = {arquivo};
    Roteiro().respostas = {mrNo};
    ExecutaProtegido([&] { ExportaGridExcel(*lista.Grade); });
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Arquivo já existe. Deseja substituí-lo?")});
    EXPECT_EQ(semBruto(LeXls(arquivo)), esperado);
    Roteiro().limpa();
    dialogo.respostas = {arquivo};
    Roteiro().respostas = {mrYes};
    ExecutaProtegido([&] { ExportaGridExcel(*lista.Grade); });
    // The last column is now 3 instead of 2, which proves that Yes replaced the file.
    EXPECT_EQ(LeXls(arquivo)[0], QStringLiteral("sheet\tPlan1\t0\t2\t0\t3"));
}

} // namespace
