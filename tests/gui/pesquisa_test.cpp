// The SQL lookup dialog TF_PesquisaGlobal7: searches with bound values (apostrophes,
// "%", "_" and ":" typed by the user), the single hit, the hidden row identifier, the
// order on PostgreSQL's lower-case names, keys, and the module's instance.
#include "forms/pesquisa_global7.h"
#include "gui/telas_teste.h"
#include "support/qt_gtest.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

const std::vector<LinhaCadastro>& Nomes()
{
    static const std::vector<LinhaCadastro> l = {
        {1, QStringLiteral("Ana"), 10.0, 1},          {2, QStringLiteral("D'Ávila"), 100.0, 2},
        {3, QStringLiteral("100% algodão"), 30.0, 3}, {4, QStringLiteral("1000 peças"), 40.0, 4},
        {5, QStringLiteral("Hora: 10h"), 50.0, 5},    {6, QStringLiteral("Ana_Maria"), 60.0, 6},
        {7, QStringLiteral("AnaXMaria"), 70.0, 7},    {8, QStringLiteral("bruno"), 80.0, 8},
    };
    return l;
}

// The names of the rows the dialog shows, in order.
QStringList NomesVisiveis(const DataSet& ds)
{
    QStringList r;
    const int f = ds.FieldIndex(QStringLiteral("nome"));
    for (int i = 0; ds.Active() && i < ds.RecordCount(); ++i)
        r << ds.ValueAt(i, f).toString();
    return r;
}

void Escolhe(QComboBox* combo, const QString& texto)
{
    const int i = combo->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    combo->setCurrentIndex(i);
}

QRadioButton* RadioDe(TF_PesquisaGlobal7& d, CaixaPesquisa c)
{
    switch (c) {
    case CaixaPesquisa::Minusculas: return d.RadioMinuscula;
    case CaixaPesquisa::Identico: return d.RadioIdentico;
    default: return d.RadioMaiuscula;
    }
}

const QString kSql = QStringLiteral("SELECT id \"ID\", nome, valor FROM kevra_fin.kt_cadastro");

// Each typed search is a bound value: characters that mean something to SQL or to LIKE
// find what they say. One hit closes the dialog with that row; otherwise it stays open.
TEST(PesquisaGlobal7, TypedSearchesAreBoundAndLiteral)
{
    struct Caso {
        const char* nome;
        QString texto;
        const char* coluna;
        int operador;   // position in the list, from 0
        CaixaPesquisa caixa;
        QVariant escolhido;       // one hit: the ID returned
        QStringList restantes;    // several or none: the rows left in the grid
        bool mensagem = false;
    };
    const auto M = CaixaPesquisa::Maiusculas;
    const std::vector<Caso> casos = {
        {"apostrophe", QStringLiteral("d'ávila"), "nome", 2, M, 2, {}},
        {"percent is a plain character", QStringLiteral("100%"), "nome", 0, M, 3, {}},
        {"underscore is a plain character", QStringLiteral("_"), "nome", 2, M, 6, {}},
        {"colon", QStringLiteral("hora:"), "nome", 0, M, 5, {}},
        {"blanks around the text are dropped", QStringLiteral("  BRUNO "), "nome", 3, CaixaPesquisa::Minusculas, 8, {}},
        {"upper case finds every case", QStringLiteral("ana"), "nome", 0, M, QVariant(),
         {QStringLiteral("Ana"), QStringLiteral("Ana_Maria"), QStringLiteral("AnaXMaria")}},
        {"identical keeps the case", QStringLiteral("ana"), "nome", 0, CaixaPesquisa::Identico, QVariant(), {}},
        {"ends with", QStringLiteral("MARIA"), "nome", 1, M, QVariant(), {QStringLiteral("Ana_Maria"), QStringLiteral("AnaXMaria")}},
        {"numbers compare as numbers", QStringLiteral("70"), "valor", 6, M, QVariant(),
         {QStringLiteral("D'Ávila"), QStringLiteral("bruno")}},
        {"numbers under LIKE compare their text", QStringLiteral("10"), "valor", 2, M, QVariant(),
         {QStringLiteral("Ana"), QStringLiteral("D'Ávila")}},
        {"not a number", QStringLiteral("abc"), "valor", 3, M, QVariant(), {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Recomeca(Nomes());
        TF_PesquisaGlobal7 d;
        bool aberta = true;
        QStringList restantes;
        RoteiroModal().roteiros.push_back([&](QDialog&) {
            Escolhe(d.ComboBox1, QString::fromLatin1(c.coluna));
            d.ComboBox2->setCurrentIndex(c.operador);
            RadioDe(d, c.caixa)->setChecked(true);
            d.Word_Search->setText(c.texto);
            d.B_Localiza->click();
            aberta = d.isVisible();
            restantes = NomesVisiveis(d.cdsMain);
        });
        const QVariant r = d.Open(kSql, 1, 2, 3, pgWordSearch, QStringLiteral("nome"));
        if (c.escolhido.isValid()) {
            EXPECT_FALSE(aberta);
            EXPECT_EQ(r.toInt(), c.escolhido.toInt());
        } else {
            EXPECT_TRUE(aberta);
            EXPECT_FALSE(r.isValid());   // the script left without OK
            restantes.sort();
            if (c.mensagem) {
                EXPECT_EQ(restantes.size(), 8);   // the grid keeps its rows
                ASSERT_EQ(Roteiro().mostradas.size(), 1u);
                EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("\"abc\" não é um número válido para o campo valor."));
            } else {
                QStringList esperados = c.restantes;
                esperados.sort();
                EXPECT_EQ(restantes, esperados);
                EXPECT_TRUE(Roteiro().mostradas.empty());
            }
        }
    }
}

// ROWID is neither shown nor offered but can be returned; the order given in upper case
// finds the lower-case column; a sort by a title keeps the search's rows; nothing of a
// search or sort carries over to the next use.
TEST(PesquisaGlobal7, RowIdHiddenOrderAndSortAfterSearch)
{
    Recomeca(Nomes());
    TF_PesquisaGlobal7 d;
    const QString sql = QStringLiteral("SELECT id AS rowid, nome \"Nome\", valor FROM kevra_fin.kt_cadastro");
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        EXPECT_EQ(d.DataSource1->columnCount(), 2);
        EXPECT_EQ(d.DataSource1->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QStringList itens;
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            itens << d.ComboBox1->itemText(i);
        EXPECT_EQ(itens, (QStringList{QStringLiteral("Nome"), QStringLiteral("valor")}));
        EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("Nome"));   // the default fell on ROWID
        EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Contendo"));
        const QStringList porValor = {QStringLiteral("Ana"), QStringLiteral("100% algodão"), QStringLiteral("1000 peças"),
                                      QStringLiteral("Hora: 10h"), QStringLiteral("Ana_Maria"), QStringLiteral("AnaXMaria"),
                                      QStringLiteral("bruno"), QStringLiteral("D'Ávila")};
        EXPECT_EQ(NomesVisiveis(d.cdsMain), porValor);

        QTest::keyClicks(d.Word_Search, QStringLiteral("maria"));
        d.B_Localiza->click();
        EXPECT_EQ(NomesVisiveis(d.cdsMain), (QStringList{QStringLiteral("Ana_Maria"), QStringLiteral("AnaXMaria")}));
        QHeaderView* titulos = d.DBGrid1->horizontalHeader();
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, QPoint(titulos->sectionViewportPosition(0) + 5, 5));
        EXPECT_EQ(NomesVisiveis(d.cdsMain), (QStringList{QStringLiteral("AnaXMaria"), QStringLiteral("Ana_Maria")}));
        d.cdsMain.Last();
        d.B_OK->click();
    });
    EXPECT_EQ(d.Open(sql, 1, 1, 3, pgWordSearch, QStringLiteral("VALOR")).toInt(), 6);
    EXPECT_FALSE(d.cdsMain.Active());

    RoteiroModal().roteiros.push_back([&](QDialog&) { EXPECT_EQ(d.cdsMain.RecordCount(), 8); });
    EXPECT_FALSE(d.Open(sql, 1, 2, 1, pgWordSearch, QString()).isValid());
    EXPECT_FALSE(d.Instrucao.Texto().contains(QStringLiteral("maria")));
}

// The caller's parameters are bound, also beside the search value.
TEST(PesquisaGlobal7, CallerParametersAreBound)
{
    Recomeca(Nomes());
    TF_PesquisaGlobal7 d;
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        EXPECT_EQ(NomesVisiveis(d.cdsMain), (QStringList{QStringLiteral("D'Ávila")}));
        d.B_OK->click();
    });
    EXPECT_EQ(d.Open(QStringLiteral("SELECT nome, id FROM kevra_fin.kt_cadastro WHERE nome = :nome"), 2, 1, 1, pgSingle,
                     QString(), {{QStringLiteral("nome"), QStringLiteral("D'Ávila")}})
                  .toInt(),
              2);
}

// Enter in the search text searches and goes to the grid; Enter, a double click or OK in
// the grid chooses; Esc cancels. pgSingle waits for OK even with one row.
TEST(PesquisaGlobal7, KeysAndStyles)
{
    Recomeca(Nomes());
    TF_PesquisaGlobal7 d;
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        MostraAtiva(d);
        EXPECT_TRUE(d.Word_Search->hasFocus());
        EXPECT_FALSE(d.B_Localiza->isEnabled());
        QTest::keyClicks(d.Word_Search, QStringLiteral("ana"));
        EXPECT_TRUE(d.B_Localiza->isEnabled());
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        EXPECT_EQ(d.cdsMain.RecordCount(), 3);
        EXPECT_TRUE(d.DBGrid1->hasFocus());
        d.cdsMain.Next();
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(d.Open(kSql, 1, 2, 1, pgWordSearch, QStringLiteral("ID")).toInt(), 6);

    RoteiroModal().roteiros.push_back([&](QDialog&) {
        MostraAtiva(d);
        QTest::keyClicks(d.Word_Search, QStringLiteral("bruno"));
        QTest::keyClick(d.Word_Search, Qt::Key_F3);   // Pesquisar1; one hit closes
    });
    EXPECT_EQ(d.Open(kSql, 1, 2, 1, pgWordSearch, QString()).toInt(), 8);

    RoteiroModal().roteiros.push_back([&](QDialog&) {
        MostraAtiva(d);
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_FALSE(d.Open(kSql, 1, 2, 1, pgWordSearch, QString()).isValid());

    RoteiroModal().roteiros.push_back([&](QDialog&) {
        MostraAtiva(d);
        EXPECT_FALSE(d.Panel1->isVisible());
        EXPECT_FALSE(d.Pesquisar1->isEnabled());
        EXPECT_TRUE(d.DBGrid1->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());   // one row, still waiting
        const QRect r = d.DBGrid1->visualRect(d.DataSource1->index(0, 0));
        QTest::mouseClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(d.Open(QStringLiteral("SELECT nome FROM kevra_fin.kt_cadastro WHERE id = 5"), 1, 1, 1, pgSingle, QString()),
              QVariant(QStringLiteral("Hora: 10h")));
}

TEST(PesquisaGlobal7, ModuleInstanceExistsFromStartUp)
{
    ASSERT_NE(F_PesquisaGlobal7, nullptr);
    EXPECT_EQ(F_PesquisaGlobal7->windowTitle(), QStringLiteral("Pesquisa "));
    {
        TF_PesquisaGlobal7 propria;   // a window's own instance leaves the global alone
    }
    EXPECT_NE(F_PesquisaGlobal7, nullptr);
}

} // namespace
