// The lookup button TkvPesquisa and its grid dialog TF_PesquisaGlobal_kv: captions,
// client-mode filtering, database-mode search and sort on the result's own column
// names, the pick into plain and data-aware fields, and the description lookup with its
// not-found message.
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "gui/telas_teste.h"
#include "support/qt_gtest.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

const std::vector<LinhaCadastro>& Linhas()
{
    static const std::vector<LinhaCadastro> l = {
        {1, QStringLiteral("Ana"), 12.0, 1},        {2, QStringLiteral("D'Ávila"), 120.0, 2},
        {3, QStringLiteral("Anabela"), 12.0, 3},    {4, QStringLiteral("Bruno"), 30.0, 4},
        {5, QStringLiteral("100% algodão"), 5.0, 5},
    };
    return l;
}

QStringList Coluna(const DataSet& ds, const QString& campo)
{
    QStringList r;
    const int f = ds.FieldIndex(campo);
    for (int i = 0; ds.Active() && i < ds.RecordCount(); ++i)
        r << ds.Fields(f).DisplayTextOf(ds.ValueAt(i, f));
    return r;
}

// A window with a field, a description label and the button on the test table.
struct Janela {
    QWidget w;
    QLineEdit* campo = new QLineEdit(&w);
    QLineEdit* outro = new QLineEdit(&w);
    QLabel* descricao = new QLabel(&w);
    TkvPesquisa* botao = new TkvPesquisa(&w);
    int params = 0, saidas = 0, cliques = 0;
    explicit Janela(const QString& sql = QStringLiteral(
                        "SELECT nome \"Nome\", id \"ID\", valor \"Valor\" FROM kevra_fin.kt_cadastro"
                        " WHERE nome <> :excluido ORDER BY id"))
    {
        auto* l = new QVBoxLayout(&w);
        for (QWidget* x : {static_cast<QWidget*>(campo), static_cast<QWidget*>(botao), static_cast<QWidget*>(descricao),
                           static_cast<QWidget*>(outro)})
            l->addWidget(x);
        auto& o = botao->MirovantOptions;
        o.SetSQL(sql);
        o.Result = 2;
        o.ResultDesc = 1;
        o.Operator = kvPesquisa::Iniciado;
        o.MsgNotFound = QStringLiteral("Cadastro Não Encontrado");
        o.SetReturn(campo);
        o.Description = descricao;
        botao->OnParam = [this](TkvPesquisa& b) {
            ++params;
            if (b.MirovantOptions.Params.size() == 1)
                b.MirovantOptions.ParamByName(QStringLiteral("excluido")).SetAsString(QStringLiteral("ninguém"));
        };
        botao->OnExitReturn = [this] { ++saidas; };
        botao->OnClick = [this] { ++cliques; };
    }
    // Leaves the field as a Tab does.
    void sai()
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(campo, &e);
    }
};

TEST(SeparaTitulos, CaptionsLeaveTheStatement)
{
    QString select;
    QStringList campos;
    SeparaTitulos(QStringLiteral("SELECT a \"Conta\", b \"Nome\", 'x \"y\"' c, d \"Conta\" -- \"nota\"\n"
                                 "FROM t /* \"outra\" */ WHERE e = \"\"\"X\"\"\""),
                  select, campos);
    EXPECT_EQ(campos, (QStringList{QStringLiteral("Conta"), QStringLiteral("Nome"), QStringLiteral("\"X\"")}));
    EXPECT_EQ(select, QStringLiteral("SELECT a , b , 'x \"y\"' c, d  -- \"nota\"\nFROM t /* \"outra\" */ WHERE e = "));
}

// Client mode: the captions title the grid, each is offered once, typing narrows the
// rows at each key and clearing shows all; a number under a text operator must equal
// the value; the pick fills the field and the description, then the window's click.
TEST(KvPesquisa, ClientModeFilterAndPick)
{
    Recomeca(Linhas());
    Janela j(QStringLiteral("SELECT nome \"Nome\", id \"ID\", valor \"Valor\", codigo \"Nome\" FROM kevra_fin.kt_cadastro"
                            " WHERE nome <> :excluido ORDER BY id"));
    MostraAtiva(j.w);
    RoteiroModal().roteiros.push_back([&](QDialog& janela) {
        auto& d = static_cast<TF_PesquisaGlobal_kv&>(janela);
        EXPECT_EQ(d.dsPesquisa->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        EXPECT_EQ(d.dsPesquisa->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QStringList itens;
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            itens << d.ComboBox1->itemText(i);
        // The repeated caption is offered once; its second column goes by its own name.
        EXPECT_EQ(itens, (QStringList{QStringLiteral("Nome"), QStringLiteral("ID"), QStringLiteral("Valor"),
                                      QStringLiteral("codigo")}));
        EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Iniciado"));
        EXPECT_EQ(d.width(), 468);
        struct Passo {
            QString tecla;
            int linhas;
        };
        for (const Passo& p : {Passo{QStringLiteral("a"), 2}, Passo{QStringLiteral("n"), 2}, Passo{QStringLiteral("a"), 2},
                               Passo{QStringLiteral("b"), 1}}) {
            QTest::keyClicks(d.Word_Search, p.tecla);
            EXPECT_EQ(d.cdsPesquisa.RecordCount(), p.linhas) << d.Word_Search->text().toStdString();
        }
        d.Word_Search->clear();
        EXPECT_EQ(d.cdsPesquisa.RecordCount(), 5);
        d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("Valor")));
        d.ComboBox2->setCurrentIndex(2);   // Contendo
        QTest::keyClicks(d.Word_Search, QStringLiteral("12"));
        EXPECT_EQ(Coluna(d.cdsPesquisa, QStringLiteral("nome")), (QStringList{QStringLiteral("Ana"), QStringLiteral("Anabela")}));
        d.cdsPesquisa.Last();
        d.B_OK->click();
    });
    j.botao->click();
    EXPECT_EQ(j.campo->text(), QStringLiteral("3"));
    EXPECT_EQ(j.descricao->text(), QStringLiteral("Anabela"));
    EXPECT_EQ(j.botao->Codigo.toInt(), 3);
    EXPECT_TRUE(j.botao->PesquisaBanco);
    EXPECT_EQ(j.params, 1);
    EXPECT_EQ(j.cliques, 1);
    EXPECT_EQ(j.saidas, 0);
    EXPECT_TRUE(Roteiro().mostradas.empty());

    // Esc leaves the field as it was; the window's click still runs.
    RoteiroModal().roteiros.push_back([](QDialog& d) {
        MostraAtiva(d);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    j.botao->Click();
    EXPECT_EQ(j.campo->text(), QStringLiteral("3"));
    EXPECT_EQ(j.cliques, 2);
}

// Database mode: searches go to the database on the column the result names (a quoted
// caption, or an unquoted column that comes back lower case), with the value bound;
// title clicks sort there, Shift+click adding a column.
TEST(KvPesquisa, DatabaseModeSearchAndSort)
{
    Recomeca(Linhas());
    TF_PesquisaGlobal_kv d;
    d.Params = {{QStringLiteral("excluido"), QStringLiteral("ninguém")}};
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        EXPECT_TRUE(d.ModoGrade());
        d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("Nome")));
        d.ComboBox2->setCurrentIndex(2);
        QTest::keyClicks(d.Word_Search, QStringLiteral("'"));
        EXPECT_EQ(d.cdsPesquisa.RecordCount(), 5);   // typing alone does not search
        d.B_Localiza->click();
        EXPECT_EQ(Coluna(d.cdsPesquisa, QStringLiteral("Nome")), QStringList{QStringLiteral("D'Ávila")});
        EXPECT_TRUE(d.isVisible());   // no automatic pick

        d.Word_Search->setText(QStringLiteral("%"));
        d.B_Localiza->click();
        EXPECT_EQ(Coluna(d.cdsPesquisa, QStringLiteral("Nome")), QStringList{QStringLiteral("100% algodão")});

        d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("codigo")));
        d.ComboBox2->setCurrentIndex(6);   // >
        d.Word_Search->setText(QStringLiteral("1"));
        d.B_Localiza->click();
        EXPECT_EQ(d.cdsPesquisa.RecordCount(), 4);

        QHeaderView* t = d.DBGrid1->horizontalHeader();
        auto clica = [&](int coluna, Qt::KeyboardModifiers m) {
            QTest::mouseClick(t->viewport(), Qt::LeftButton, m, QPoint(t->sectionViewportPosition(coluna) + 5, 5));
        };
        clica(2, {});   // Valor
        clica(0, Qt::ShiftModifier);   // then Nome
        EXPECT_TRUE(d.Instrucao.Texto().endsWith(QStringLiteral("ORDER BY \"Valor\" ASC, \"Nome\" ASC")));
        EXPECT_EQ(Coluna(d.cdsPesquisa, QStringLiteral("Nome")),
                  (QStringList{QStringLiteral("100% algodão"), QStringLiteral("Anabela"), QStringLiteral("Bruno"),
                               QStringLiteral("D'Ávila")}));
        clica(3, {});   // codigo alone
        EXPECT_TRUE(d.Instrucao.Texto().endsWith(QStringLiteral("ORDER BY \"codigo\" ASC")));
        d.cdsPesquisa.First();
        d.B_OK->click();
    });
    const QVariant r = d.Open(QStringLiteral("SELECT nome \"Nome\", id \"ID\", valor \"Valor\", codigo FROM kevra_fin.kt_cadastro"
                                             " WHERE nome <> :excluido"),
                              2, 1, 3, pgWordSearch, 50, QString());
    EXPECT_EQ(r.toInt(), 2);
    EXPECT_EQ(d.LinhaEscolhida.size(), 4u);
    EXPECT_FALSE(d.cdsPesquisa.Active());
}

// Leaving the field looks the typed code up (parameters and code bound); without a row
// the not-found text is shown as an error and in the label and the focus comes back;
// the field's own exit handler runs after the lookup, but not for an empty field.
TEST(KvPesquisa, DescriptionLookupAndNotFound)
{
    struct Caso {
        const char* nome;
        int result, resultDesc;
        QString texto;
        QString excluido;
        QString descricao;   // empty: not found
    };
    const std::vector<Caso> casos = {
        {"numeric code", 2, 1, QStringLiteral("2"), QStringLiteral("ninguém"), QStringLiteral("D'Ávila")},
        {"unknown code", 2, 1, QStringLiteral("99"), QStringLiteral("ninguém"), QString()},
        {"not a number for a numeric code", 2, 1, QStringLiteral("abc"), QStringLiteral("ninguém"), QString()},
        {"the parameter with an apostrophe reaches the database", 2, 1, QStringLiteral("2"), QStringLiteral("D'Ávila"), QString()},
        {"text code with an apostrophe", 1, 3, QStringLiteral("D'Ávila"), QStringLiteral("ninguém"), QStringLiteral("120")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Recomeca(Linhas());
        Janela j;
        j.botao->MirovantOptions.Result = c.result;
        j.botao->MirovantOptions.ResultDesc = c.resultDesc;
        j.botao->OnParam = [&](TkvPesquisa& b) { b.MirovantOptions.ParamByName(QStringLiteral("EXCLUIDO")).SetValue(c.excluido); };
        MostraAtiva(j.w);
        j.campo->setFocus();
        j.campo->setText(c.texto);
        j.outro->setFocus();
        EXPECT_EQ(j.saidas, 1);
        if (!c.descricao.isEmpty()) {
            EXPECT_EQ(j.descricao->text(), c.descricao);
            EXPECT_TRUE(Roteiro().mostradas.empty());
        } else {
            EXPECT_EQ(j.descricao->text(), QStringLiteral("Cadastro Não Encontrado"));
            ASSERT_EQ(Roteiro().mostradas.size(), 1u);
            EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
            EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Cadastro Não Encontrado"));
            EXPECT_TRUE(j.campo->hasFocus());
        }
    }
    Recomeca(Linhas());
    Janela vazio;
    vazio.sai();
    EXPECT_EQ(vazio.saidas, 0);
    EXPECT_EQ(vazio.params, 0);
}

// F3 in the field opens the lookup; the pick into a data-aware field edits its row.
TEST(KvPesquisa, F3AndDataAwareField)
{
    Recomeca(Linhas());
    ListaTeste lista;
    MostraAtiva(lista);
    Janela j;
    auto* db = new TkvDBEdit(&j.w);
    db->SetDataField(&lista.Main_CDS, QStringLiteral("CODIGO"));
    j.botao->MirovantOptions.SetReturn(db);
    MostraAtiva(j.w);
    db->setFocus();
    RoteiroModal().roteiros.push_back([](QDialog& janela) {
        auto& d = static_cast<TF_PesquisaGlobal_kv&>(janela);
        d.cdsPesquisa.Locate(QStringLiteral("id"), 4);
        d.B_OK->click();
    });
    QTest::keyClick(db, Qt::Key_F3);
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_PesquisaGlobal_kv")});
    EXPECT_EQ(lista.Main_CDS.State(), DataSetState::Edit);
    EXPECT_EQ(lista.Main_CDS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 4);
    EXPECT_EQ(j.descricao->text(), QStringLiteral("Bruno"));
    lista.Main_CDS.Cancel();
}

TEST(KvPesquisa, OptionsStatementAndDesignTimeTest)
{
    Recomeca(Linhas());
    TkvPesquisa b;
    auto& o = b.MirovantOptions;
    EXPECT_EQ(o.PacketRecords, -1);
    EXPECT_EQ(o.MsgNotFound, QStringLiteral("...Não Encontrado"));
    EXPECT_EQ(o.Default, 1);
    EXPECT_EQ(o.Operator, kvPesquisa::Contendo);
    EXPECT_EQ(o.Width, 468);
    o.SetSQL(QStringLiteral("SELECT id \"ID:x\" FROM kevra_fin.kt_cadastro WHERE id > :minimo AND nome <> :nome"
                            " AND codigo::text <> ':falso'"));
    ASSERT_EQ(o.Params.size(), 2u);
    EXPECT_EQ(o.Params[0].Name(), QStringLiteral("minimo"));
    EXPECT_FALSE(o.Params[0].Bound());
    o.ParamByName(QStringLiteral("MINIMO")).SetValue(1);
    o.ParamByName(QStringLiteral("nome")).SetValue(QStringLiteral("x"));
    o.SetActive(true);
    EXPECT_FALSE(o.Active());
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("SQL Executado com Sucesso !")});

    TkvPesquisa copia;
    copia.MirovantOptions.Assign(o);
    EXPECT_EQ(copia.MirovantOptions.SQL(), o.SQL());
    EXPECT_EQ(copia.MirovantOptions.Params.size(), 2u);

    // The field's removal is noticed.
    auto* campo = new QLineEdit;
    o.SetReturn(campo);
    delete campo;
    EXPECT_EQ(o.Return(), nullptr);
}

} // namespace
