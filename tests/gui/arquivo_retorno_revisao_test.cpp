// The review of a return's rows in the real detail window over the real database: the
// ticks and the exclusion stored at once, the title lookup of "Chave Título" with its
// audit row, Itaú's occurrence fix, the title details, the export, and the removal of
// the logs of a return left without rows. Fixture keys 76000-76999.
#include "core/rotinas.h"
#include "forms/pesquisa_global7.h"
#include "gui/retorno_telas.h"
#include "retorno/janelas/arquivo_retorno_detalhe_titulo.h"
#include "support/banco_teste.h"
#include "support/leitor_xls.h"
#include "support/processamento_teste.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

using namespace kt;
using namespace kt::teste;

namespace {

// Returns are created at kManha and the lists are asked for with kDia as both first and last day.
// Deriving the time from the date keeps the two together: moving one alone would leave the fixture
// returns outside the listed day.
const QDate kDia(2026, 11, 12);
const QDateTime kManha(kDia, QTime(8, 15));
const QString kNenhum = QStringLiteral("Nenhum registro selecionado para ser excluído!");

// The order matters: the error and item rows are found through log_retorno, so they go before it,
// or the subselects would find no log and leave them behind. The audit table is emptied whole
// because Auditoria reads all of it. The last statement leaves auditing on, as 0 is the
// switched-on value here. The text is read as Latin-1, so it has to stay plain ASCII.
const char* const kLimpa =
    "DELETE FROM kevra.log_kevra;"
    "DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN"
    " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 76000 AND 76999);"
    "DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
    " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 76000 AND 76999);"
    "DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 76000 AND 76999;"
    "DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno BETWEEN 76000 AND 76999;"
    "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno BETWEEN 76000 AND 76999;"
    "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 76000 AND 76999;"
    "DELETE FROM kevra_fin.cliente WHERE codigo_cliente BETWEEN 76000 AND 76999;"
    "DELETE FROM kevra_fin.instrucao_banco WHERE codigo_instrucao_cobranca BETWEEN 7600 AND 7699;"
    "DELETE FROM kevra_fin.instrucao_cobranca WHERE codigo_instrucao_cobranca BETWEEN 7600 AND 7699;"
    "UPDATE kevra.config_kevra SET ativa_log_auditoria = 0";

// Each test starts from the same customer and three titles. The cleanup runs on both sides:
// before, so that rows left by an interrupted run do not mix with the new ones, and after, so that
// other tests do not see these. A test that uses keys outside the kLimpa ranges has to clean up
// for itself.
struct RevisaoRetorno : ::testing::Test {
    void SetUp() override
    {
        RecomecaJanelasRetorno();
        ExecutaComoDono(QString::fromLatin1(kLimpa));
        // A customer with its trade name and three titles: two of Itaú (one settled) and one of Bradesco.
        Executa(QStringLiteral(
            "INSERT INTO kevra_fin.cliente (codigo_cliente, razao_social, nome_fantazia) VALUES (76001, 'Revisão Têxtil Ltda', 'Revisão');"
            "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, codigo_banco,"
            "       valor, data_vencimento_original, data_vencimento, data_baixa) VALUES"
            " (76001, 1, 'R-76001', 76001, 341, 1234.56, '2026-11-30', '2026-12-15', NULL),"
            " (76002, 1, 'R-76002', 76001, 341, 80, '2026-11-30', '2026-11-30', '2026-11-30'),"
            " (76003, 1, 'R-76003', 76001, 237, 99, '2026-11-30', '2026-11-30', NULL)"));
    }
    void TearDown() override
    {
        // The windows are released first, so that none is still open over the rows when these are
        // deleted.
        LiberaJanelasDoModulo();
        // Other tests count the company's returns.
        ExecutaComoDono(QString::fromLatin1(kLimpa));
    }
};

// The return's rows, by line: one column as text ("-" for null), comma separated.
QString Coluna(double retorno, const char* campo)
{
    // The column name is pasted into the SQL, so a caller may pass a whole expression as well as a
    // column. A null row gives "-", while a return without rows makes string_agg null and the
    // result an empty string; the deletion test relies on that difference.
    return Valor(QStringLiteral("SELECT string_agg(coalesce(%1::text, '-'), ',' ORDER BY linha) FROM kevra_fin.arquivo_retorno"
                                " WHERE sequencial_retorno = CAST(:R AS numeric)")
                     .arg(QString::fromLatin1(campo)),
                 {{QStringLiteral("R"), retorno}})
        .toString();
}

QStringList Auditoria()
{
    // Each audit row becomes form|action|observation|user|time. The last two are comparisons and
    // come out as "true" when the row was written by the session's user and within two minutes of
    // the database clock, so expected texts can be fixed although user and time vary. Rows are
    // joined by "#", which the observations must therefore not contain.
    const QVariant v = Valor(QStringLiteral("SELECT string_agg(form || '|' || action || '|' || observacao || '|' ||"
                                            "       (usuario = session_user) || '|' || (abs(extract(epoch FROM data - clock_timestamp())) < 120),"
                                            "       '#' ORDER BY id_log_kevra) FROM kevra.log_kevra"));
    // Splitting an empty string would give a list with one empty entry, and the isEmpty checks on
    // an empty audit table would then fail.
    return v.toString().isEmpty() ? QStringList() : v.toString().split(u'#');
}

// A return of Itaú (account 2) with rows at the lines given.
void RetornoItau(double retorno, std::initializer_list<int> linhas)
{
    CriaRetorno(retorno, 2, kManha);
    // Row keys come from the return's number and the position in the list, not from the line: for
    // 76001 the first row is 760011, whatever its line. Up to ten rows fit before the keys reach
    // those of the next return, which start at 760021.
    double id = retorno * 10;
    for (int linha : linhas)
        CriaLinhaRetorno(++id, retorno, linha);
}

// The grid's own check-box click on a row.
void Marca(TF_ArquivoRetornoDetalhe& det, int linha, bool marcada)
{
    const QModelIndex i = Controle<kt::DataSetModel>(det, "dtsRetorno").index(linha, Controle<kt::DataSetModel>(det, "dtsRetorno").ColumnOf(QStringLiteral("SELECIONA")));
    ASSERT_TRUE(Controle<kt::DataSetModel>(det, "dtsRetorno").setData(i, marcada ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

// Follows the ticks through the buttons and the check box, reading the table after the steps
// rather than the window, since the point is that nothing waits for a later save.
TEST_F(RevisaoRetorno, TicksOfTheRowsShownAreStoredAtOnce)
{
    RetornoItau(76001, {1, 2, 3, 4});
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        Botao(det, "b_SelecionarTodos").Click();
        EXPECT_EQ(Coluna(76001, "seleciona"), QStringLiteral("1,1,1,1"));
        Marca(det, 1, false);
        Marca(det, 3, false);
        Botao(det, "b_InverterSelecao").Click();
        EXPECT_EQ(Coluna(76001, "seleciona"), QStringLiteral("0,1,0,1"));
        // A filter on the list: only the rows shown change.
        det.Sessao().dados.cdsRetorno.SetFilter(FieldFilter(det.Sessao().dados.cdsRetorno, QStringLiteral("LINHA"), FilterOperator::GreaterEqual, 3));
        det.Sessao().dados.cdsRetorno.SetFiltered(true);
        Botao(det, "b_DesmarcarTodos").Click();
        det.Sessao().dados.cdsRetorno.SetFiltered(false);
        EXPECT_EQ(Coluna(76001, "seleciona"), QStringLiteral("0,1,0,0"));
        // No change may be left pending in the client dataset once the ticks are in the table, or
        // a later save would send them again.
        EXPECT_EQ(det.Sessao().dados.cdsRetorno.ChangeCount(), 0);
        det.B_Sair->Click();
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

TEST_F(RevisaoRetorno, ExclusionExcludesTheTickedRowsForGood)
{
    RetornoItau(76001, {1, 2, 3, 4});
    CriaLogRetorno(76001, 76001, 4, 0, 0, 0);
    // The ticks are written before the window opens, so the exclusion works on ticks loaded with
    // the rows and not on clicks made in this window.
    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET seleciona = 1 WHERE sequencial_retorno = 76001 AND linha IN (2, 3)"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        // Declined: nothing changes.
        Roteiro().respostas = {mrNo};
        Botao(det, "btnExcluir").Click();
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Confirmação de Exclusão ::."));
        EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Deseja realmente excluir o registro selecionado?"));
        EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
        EXPECT_EQ(Roteiro().mostradas[0].botoes, Botoes::SimNao);
        EXPECT_EQ(Coluna(76001, "excluido"), QStringLiteral("0,0,0,0"));

        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        Botao(det, "btnExcluir").Click();
        EXPECT_EQ(Coluna(76001, "excluido"), QStringLiteral("0,1,1,0"));
        // The exclusion also clears the ticks of the rows it took, which is why the second attempt
        // further down finds nothing ticked.
        EXPECT_EQ(Coluna(76001, "seleciona"), QStringLiteral("0,0,0,0"));
        // Excluded rows stay in the return, so it still counts as having rows: exclusion,
        // processing and details remain available, while the import and the account fields stay
        // locked.
        EXPECT_TRUE(Botao(det, "btnExcluir").isEnabled());
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_TRUE(Botao(det, "btnDetalhes").isEnabled());
        EXPECT_FALSE(Botao(det, "B_ImportarArquivo").isEnabled());
        EXPECT_FALSE(Controle<TkvDBEdit>(det, "DBEContaCorrente").isEnabled());
        EXPECT_FALSE(Controle<TkvPesquisa>(det, "kvPesquisa1").isEnabled());
        // The excluded rows show in grey.
        EXPECT_EQ(Controle<kt::DataSetModel>(det, "dtsRetorno").data(Controle<kt::DataSetModel>(det, "dtsRetorno").index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(Controle<kt::DataSetModel>(det, "dtsRetorno").data(Controle<kt::DataSetModel>(det, "dtsRetorno").index(3, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        det.Sessao().dados.cdsRetorno.SetRecNo(4);
        Captura(det, QStringLiteral("revisao_linhas_excluidas"));

        // Nothing ticked any more: the alert, and the rows keep their values.
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        Botao(det, "btnExcluir").Click();
        // The question comes before the check for ticked rows, so a yes with nothing ticked shows
        // two messages: the confirmation at 0 and the alert at 1.
        ASSERT_EQ(Roteiro().mostradas.size(), 2u);
        EXPECT_EQ(Roteiro().mostradas[1].titulo, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(Roteiro().mostradas[1].texto, kNenhum);
        EXPECT_EQ(Coluna(76001, "excluido"), QStringLiteral("0,1,1,0"));

        // The situation and the rejected flag never reach the table through the list.
        det.Sessao().dados.cdsRetorno.First();
        det.Sessao().dados.cdsRetorno.Edit();
        det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("R"));
        det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("REJEITADO")).SetAsInteger(1);
        // This third field is the control: its 109 must arrive in the table, which proves that the
        // Post was stored and that the other two fields were left out on purpose.
        det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("CARTEIRA_BANCO")).SetAsInteger(109);
        det.Sessao().dados.cdsRetorno.Post();
        // The first row reads as situation "-", rejected 0 and 109, joined to "-0109". In the
        // other rows one null operand makes the whole concatenation null, so Coluna shows a single
        // "-" for each.
        EXPECT_EQ(Coluna(76001, "coalesce(situacao, '-') || rejeitado || carteira_banco"), QStringLiteral("-0109,-,-,-"));
        det.B_Sair->Click();
    });
}

// The rows grid measures its cells without their colours: every cell of rows in grey
// (excluded), red (settled title not "OK") and black, selected or not, is as large as a
// plain delegate measures it with the colours, and the colours are still given after.
TEST_F(RevisaoRetorno, CellsAreMeasuredAsWithTheirColours)
{
    RetornoItau(76005, {1, 2, 3});
    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET excluido = 1 WHERE sequencial_retorno = 76005 AND linha = 2;"
                           "UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 76002, situacao = 'R'"
                           " WHERE sequencial_retorno = 76005 AND linha = 3"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76005, [&](TF_ArquivoRetornoDetalhe& det) {
        kt::DBGrid& grade = Controle<kt::DBGrid>(det, "cxGridRetorno");
        kt::DataSetModel& modelo = Controle<kt::DataSetModel>(det, "dtsRetorno");
        ASSERT_EQ(modelo.rowCount(), 3);
        const QStyledItemDelegate simples;
        // Indexed by model row, so the order has to follow the rows prepared above: plain,
        // excluded, settled title.
        const QColor cores[] = {QColor(Qt::black), QColor(0x80, 0x80, 0x80), QColor(Qt::red)};
        // Compares the grid's delegate with a plain one, cell by cell, over both selection states.
        // The row's colour is read before and after its cells are measured, so a delegate that
        // hides the colours while measuring must give them back.
        const auto mede = [&] {
            for (bool selecionada : {false, true})
                for (int linha = 0; linha < modelo.rowCount(); ++linha) {
                    SCOPED_TRACE(linha);
                    EXPECT_EQ(modelo.data(modelo.index(linha, 1), Qt::ForegroundRole).value<QColor>(), cores[linha]);
                    for (int coluna = 0; coluna < modelo.columnCount(); ++coluna) {
                        QStyleOptionViewItem opcao;
                        // initFrom takes state, palette and font metrics from the widget but not
                        // the item option's own font, so font and widget are set by hand. Without
                        // them the two delegates could measure with a font other than the grid's.
                        opcao.initFrom(&grade);
                        opcao.font = grade.font();
                        opcao.widget = &grade;
                        if (selecionada)
                            opcao.state |= QStyle::State_Selected;
                        const QModelIndex i = modelo.index(linha, coluna);
                        EXPECT_EQ(grade.itemDelegate()->sizeHint(opcao, i), simples.sizeHint(opcao, i)) << coluna;
                    }
                    EXPECT_EQ(modelo.data(modelo.index(linha, 1), Qt::ForegroundRole).value<QColor>(), cores[linha]);
                }
        };
        mede();
        // A size measured for a text is not kept past a change of the grid's font.
        QFont maior = grade.font();
        maior.setPixelSize(40);
        grade.setFont(maior);
        // The same texts are measured again at 40 pixels. A size remembered from the first pass
        // would now be smaller than the plain delegate's and fail the comparison.
        mede();
        det.B_Sair->Click();
    });
}

TEST_F(RevisaoRetorno, ExclusionWithoutRowsSaysSo)
{
    CriaRetorno(76001, 2, kManha);
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_FALSE(Botao(det, "btnExcluir").isEnabled());
        // The button is disabled for a return without rows, so the handler is called directly to
        // reach its own check. Here the alert is the single message: unlike the case with rows but
        // no ticks, no confirmation comes first.
        ExecutaProtegido([&] { det.btnExcluirClick(); });
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].texto, kNenhum);
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
    });
}

// ---------------------------------------------------------------- title correction

struct Pesquisa {
    // The keys in the order in which the lookup lists them, and the value of title 76001 as
    // formatted text; the text stays empty if that title is not listed.
    QList<double> chaves;
    QString valor76001;
};

// The lookup as the user sees it, closed by choosing the key (or cancelled with 0).
void EscolheTitulo(double chave, Pesquisa* vista = nullptr)
{
    // This merely queues a script for the next dialog, so it must be called before the key press,
    // click or handler that opens the lookup. A vista has to outlive that dialog, because the
    // script writes to it through the pointer.
    RoteiroModal().roteiros.push_back([chave, vista](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal7&>(d);
        if (vista) {
            for (p.cdsMain.First(); !p.cdsMain.Eof(); p.cdsMain.Next())
                vista->chaves << p.cdsMain.Fields(0).AsFloat();
            // The walk above ends past the last row, so the cursor has to be brought back to 76001
            // before its value is read.
            if (p.cdsMain.Locate(p.cdsMain.Fields(0).FieldName(), 76001))
                vista->valor76001 = p.cdsMain.FieldByName(QStringLiteral("Valor")).AsString();
        }
        if (chave == 0) {
            p.B_Cancela->Click();
            return;
        }
        // A key that the lookup does not offer fails the test here instead of confirming whichever
        // row happens to be current.
        ASSERT_TRUE(p.cdsMain.Locate(p.cdsMain.Fields(0).FieldName(), chave)) << chave;
        p.B_OK->Click();
    });
}

TEST_F(RevisaoRetorno, TitleLookupChangesTheRowsTitleAndAuditsTheChange)
{
    RetornoItau(76001, {1, 2});
    CriaLogRetorno(76001, 76001, 2, 0, 0, 0);
    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET numero_titulo = 'R-76001', sequencial_titulo_receber = 76001"
                           " WHERE sequencial_retorno = 76001 AND linha = 2"));
    const QString mudanca = QStringLiteral("F_ArquivoRetornoDetalhe|update|Alterou registro de retorno do arquivo \"/tmp/retorno.ret\":"
                                           " Linha(1), chave Tit. Antiga(), chave Tit. Nova(76002)|true|true");
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        ClientDataSet& linhas = det.Sessao().dados.cdsRetorno;
        kt::DBGrid& grade = Controle<kt::DBGrid>(det, "cxGridRetorno");
        const int colunaChave = Controle<kt::DataSetModel>(det, "dtsRetorno").ColumnOf(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
        grade.setCurrentIndex(Controle<kt::DataSetModel>(det, "dtsRetorno").index(0, colunaChave));

        // F3 on the column: every title of the return's bank, whatever its state; cancelled, nothing changes.
        Pesquisa vista;
        EscolheTitulo(0, &vista);
        QTest::keyClick(&grade, Qt::Key_F3);
        EXPECT_EQ(RoteiroModal().exibidas.size(), 2);
        // Title 76002 is settled and still offered, while 76003 is left out because it belongs to
        // bank 237 and the return to 341.
        EXPECT_TRUE(vista.chaves.contains(76001) && vista.chaves.contains(76002)) << vista.chaves.size();
        EXPECT_FALSE(vista.chaves.contains(76003));
        EXPECT_EQ(vista.valor76001, QStringLiteral("R$1.234,56"));
        EXPECT_EQ(linhas.State(), DataSetState::Browse);
        EXPECT_TRUE(Auditoria().isEmpty());

        // The cell's button: the key is never typed, only chosen; the change waits for the row to be left.
        grade.edit(Controle<kt::DataSetModel>(det, "dtsRetorno").index(0, colunaChave));
        auto* editor = grade.findChild<QLineEdit*>(QStringLiteral("editor_SEQUENCIAL_TITULO_RECEBER"));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isReadOnly());
        EscolheTitulo(76002);
        editor->findChild<QAction*>(QStringLiteral("botao_SEQUENCIAL_TITULO_RECEBER"))->trigger();
        EXPECT_EQ(linhas.State(), DataSetState::Edit);
        EXPECT_EQ(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 76002);
        EXPECT_EQ(Coluna(76001, "sequencial_titulo_receber"), QStringLiteral("-,76001"));
        // The whole observation is kept, though longer than 50 characters.
        EXPECT_EQ(Auditoria(), QStringList{mudanca});
        linhas.Next();
        EXPECT_EQ(Coluna(76001, "sequencial_titulo_receber"), QStringLiteral("76002,76001"));

        // A row with a title number does not open the lookup.
        const int exibidas = RoteiroModal().exibidas.size();
        det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        EXPECT_EQ(RoteiroModal().exibidas.size(), exibidas);

        // Auditing switched off (1) or not configured: the change, without an audit row; the
        // same key again: no change to audit.
        linhas.First();
        // Each pass goes to 76001 and back to 76002, so the key really changes twice and the lack
        // of audit rows comes from the setting alone. The row ends on 76002 again, ready for the
        // same-key case.
        for (const char* ativa : {"1", "NULL"}) {
            Executa(QStringLiteral("UPDATE kevra.config_kevra SET ativa_log_auditoria = %1").arg(QString::fromLatin1(ativa)));
            EscolheTitulo(76001);
            det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
            EscolheTitulo(76002);
            det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        }
        Executa(QStringLiteral("UPDATE kevra.config_kevra SET ativa_log_auditoria = 0"));
        EscolheTitulo(76002);
        det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        // Two passes with two lookups each, plus the one that chose the same key, make 5.
        EXPECT_EQ(RoteiroModal().exibidas.size(), exibidas + 5);
        EXPECT_EQ(Auditoria(), QStringList{mudanca});

        // A processed return takes no correction.
        det.RetornoDaLista().Edit();
        det.RetornoDaLista().FieldByName(QStringLiteral("PROCESSADO")).SetValue(1);
        det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        EXPECT_EQ(RoteiroModal().exibidas.size(), exibidas + 5);
        linhas.Cancel();
        det.RetornoDaLista().Cancel();
    });
}

// A row corrected to another title is worked out again from that title, as the import
// does: its open value, gross and settlement parameters are the new title's, so that
// processing posts what the bank paid for it.
TEST_F(RevisaoRetorno, ACorrectedRowTakesTheNewTitlesAmounts)
{
    RecomecaProcessamento();
    CriaRetornoImportado(75001, 75001, 1);
    // Title number, amounts, history and settlement type start null or zero, so whatever the final
    // query finds in those it reads must have come from the correction.
    CriaLinha(75001, 75001, 1, 0,
              {{QStringLiteral("numero_titulo"), QVariant()}, {QStringLiteral("valor_bruto"), 0.0}, {QStringLiteral("valor_titulo"), 0.0},
               {QStringLiteral("codigo_historico"), 0}, {QStringLiteral("codigo_tipo_baixa"), 0}});
    auto lista = ListaRetornos(75001, QDate(2025, 3, 10), QDate(2025, 3, 10));   // the day of the processing returns
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        EscolheTitulo(75001);
        det.DtvRetornoSEQUENCIAL_TITULO_RECEBERPropertiesButtonClick();
        // Posts the edit left open by the choice. Without it the table would still hold the zeros
        // when it is read after the window closes.
        det.Sessao().dados.cdsRetorno.CheckBrowseMode();
    });
    EXPECT_EQ(Linhas(QStringLiteral("SELECT sequencial_titulo_receber, valor_titulo, valor_pago, valor_bruto, codigo_historico,"
                                    "       numero_titulo FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = 75001")),
              QStringLiteral("75001|100|100|100|1|PROC-75001"));   // history 1: company 1's receipt history
    // This test uses the processing fixtures, whose key 75001 lies outside the ranges that
    // TearDown cleans.
    LimpaProcessamento();
}

// ---------------------------------------------------------------- occurrence fix, details, export

TEST_F(RevisaoRetorno, CorrigeTurnsItausUnregisteredTitleRejectionIntoOccurrence12)
{
    // Links the bank's instruction '12' to code 7612, whose description is the text the corrected
    // row must show.
    Executa(QStringLiteral("INSERT INTO kevra_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, gera_remessa)"
                           " VALUES (7612, 'Entrada Confirmada após Correção', 0);"
                           "INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao)"
                           " VALUES (341, 7612, '12')"));
    CriaRetorno(76001, 2, kManha);
    // Both rows carry occurrence 16 and differ in their text, so the button has to be enabled by
    // the text and not by the code alone.
    CriaLinhaRetorno(760011, 76001, 1, 0, 16, QStringLiteral("TÍTULO NÃO REGISTRADO NO SISTEMA, NOSSO NÚMERO 123"));
    CriaLinhaRetorno(760012, 76001, 2, 0, 16, QStringLiteral("SACADO INVÁLIDO"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        // Red until processing starts in this window.
        EXPECT_EQ(Controle<kt::DataSetModel>(det, "dtsRetorno").data(Controle<kt::DataSetModel>(det, "dtsRetorno").index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_TRUE(Botao(det, "B_Corrige").isEnabled());
        det.Sessao().dados.cdsRetorno.Next();
        EXPECT_FALSE(Botao(det, "B_Corrige").isEnabled());
        det.Sessao().dados.cdsRetorno.First();
        EXPECT_TRUE(Botao(det, "B_Corrige").isEnabled());
        Botao(det, "B_Corrige").Click();
        // The current row alone is rewritten; the second keeps 16 and its null description.
        EXPECT_EQ(Coluna(76001, "codigo_ocorrencia || ':' || coalesce(descricao_ocorrencia, '-')"),
                  QStringLiteral("12:Entrada Confirmada após Correção,16:-"));
        EXPECT_FALSE(Botao(det, "B_Corrige").isEnabled());
        // Auditing is on in this test, so the empty table shows that this fix, unlike the title
        // lookup, writes no audit row.
        EXPECT_TRUE(Auditoria().isEmpty());
        det.B_Sair->Click();
    });
}

TEST_F(RevisaoRetorno, DetailsShowTheRowsTitleAndNothingForARowWithoutOne)
{
    RetornoItau(76001, {1, 2});
    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 76001"
                           " WHERE sequencial_retorno = 76001 AND linha = 1"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        QStringList vistos;
        for (int linha = 0; linha < 2; ++linha) {
            RoteiroModal().roteiros.push_back([&](QDialog& d) {
                auto& t = dynamic_cast<TF_ArquivoRetornoDetalheTitulo&>(d);
                EXPECT_EQ(t.windowTitle(), QStringLiteral("Detalhes do Título"));
                if (vistos.isEmpty())
                    Captura(t, QStringLiteral("revisao_detalhes_titulo"));
                vistos << QStringList{t.lblNumeroTitulo->text(), t.lblVencimentoOriginal->text(), t.lblVencimento->text(),
                                      t.lblValor->text(),        t.lblRazaoSocial->text(),        t.lblNomeFantasia->text()}
                              .join(u'|');
                t.B_Sair->Click();
            });
            Botao(det, "btnDetalhes").Click();
            det.Sessao().dados.cdsRetorno.Next();
        }
        // Six labels joined by five bars: the row without a title must give empty labels, not
        // those left from the title shown before.
        EXPECT_EQ(vistos, (QStringList{QStringLiteral("R-76001|30/11/2026|15/12/2026|1.234,56|Revisão Têxtil Ltda|Revisão"),
                                       QStringLiteral("|||||")}));
    });
}

TEST_F(RevisaoRetorno, ExportWritesTheRowsGrid)
{
    RetornoItau(76001, {7});
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("linhas.xls"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        RoteiroDialogo().respostas.push_back(arquivo);
        Botao(det, "btnExportaExcel").Click();
    });
    // Cells as shown (the raw value of a text is its UTF-16 bytes).
    QStringList celulas;
    for (const QString& linha : LeXls(arquivo)) {
        QStringList c = linha.split(u'\t');
        // A cell with five parts carries its raw value at index 3. Dropping it leaves row, column,
        // type and shown text, the form used by the expected cells below.
        if (c.size() == 5)
            c.removeAt(3);
        celulas << c.join(u'\t');
    }
    for (const char* celula : {"0\t1\tTextB\tLinha", "0\t2\tTextB\tChave Título", "0\t14\tTextB\tValor Aberto", "1\t1\tNumeric\t7"})
        EXPECT_TRUE(celulas.contains(QString::fromUtf8(celula))) << celula << "\n" << celulas.join(u'\n').toStdString();
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Exportação do grid concluída.")});
}

// ---------------------------------------------------------------- a return left without rows

void LogsCompletos(double retorno)
{
    // The log takes the return's number as its own key, which lets Logs find the item and error
    // rows by that same number.
    CriaLogRetorno(retorno, retorno, 1, 0, 1, 0);
    Executa(QStringLiteral("INSERT INTO kevra_fin.log_retorno_item (id_log_retorno_item, id_log_retorno, motivo)"
                           " VALUES (CAST(:R AS numeric), CAST(:R AS numeric), 'Linha Ignorada');"
                           "INSERT INTO kevra_fin.log_retorno_erro (id_log_retorno_erro, id_log_retorno, linha, mensagem)"
                           " VALUES (CAST(:R AS numeric), CAST(:R AS numeric), 1, 'Chave Tit(0)falhou')"),
            {{QStringLiteral("R"), retorno}});
}

int Logs(double retorno)
{
    // Items and errors are counted by the log's key and not through a join with log_retorno, so
    // rows orphaned by deleting just the log would still be counted. A return filled by
    // LogsCompletos gives 3.
    return Valor(QStringLiteral("SELECT (SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:R AS numeric))"
                                "     + (SELECT count(*) FROM kevra_fin.log_retorno_item WHERE id_log_retorno = CAST(:R AS numeric))"
                                "     + (SELECT count(*) FROM kevra_fin.log_retorno_erro WHERE id_log_retorno = CAST(:R AS numeric))"),
                 {{QStringLiteral("R"), retorno}})
        .toInt();
}

TEST_F(RevisaoRetorno, DeletingTheLastRowRemovesTheReturnsLogs)
{
    RetornoItau(76001, {1});
    LogsCompletos(76001);
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        ASSERT_EQ(det.Sessao().dados.cdsErros.RecordCount(), 1);
        Roteiro().respostas = {mrNo};
        // Declining must leave the row in place. The same action is then repeated with a yes, so
        // the removal below comes from the answer alone.
        Controle<QAction>(det, "ExcluiLinha").trigger();
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja excluir registro?")});
        EXPECT_EQ(Coluna(76001, "linha"), QStringLiteral("1"));

        Roteiro().respostas = {mrYes};
        Controle<QAction>(det, "ExcluiLinha").trigger();
        EXPECT_TRUE(Coluna(76001, "linha").isEmpty());
        EXPECT_EQ(Logs(76001), 0);
        EXPECT_TRUE(det.Sessao().dados.cdsErros.IsEmpty());
        EXPECT_TRUE(det.Sessao().dados.cdsLog.IsEmpty());
        // Without rows the window goes back to its state before an import: no file name, import
        // enabled again, exclusion disabled.
        EXPECT_TRUE(Controle<QLabel>(det, "DBTArquivo").text().isEmpty());
        EXPECT_TRUE(Botao(det, "B_ImportarArquivo").isEnabled());
        EXPECT_FALSE(Botao(det, "btnExcluir").isEnabled());
        det.B_Sair->Click();
    });
}

TEST_F(RevisaoRetorno, ClosingAReturnWithoutRowsRemovesItsLogsUnlessProcessed)
{
    CriaRetorno(76001, 2, kManha);
    LogsCompletos(76001);
    CriaRetorno(76002, 2, kManha);
    // This log differs from the first return's in its last argument, 1, and has no item or error
    // rows, so Logs gives exactly 1 when closing the window leaves it alone.
    CriaLogRetorno(76002, 76002, 0, 0, 0, 1);
    auto lista = ListaRetornos(341, kDia, kDia);
    for (double retorno : {76001, 76002})
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) { det.B_Sair->Click(); });
    EXPECT_EQ(Logs(76001), 0);
    EXPECT_EQ(Logs(76002), 1);
}

TEST_F(RevisaoRetorno, LogItemStartsFromTheCurrentRow)
{
    RetornoItau(76001, {1});
    CriaLogRetorno(76001, 76001, 1, 0, 0, 0);
    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 76001, valor_pago = 50,"
                           "       data_movimento = '2026-11-10' WHERE sequencial_retorno = 76001"));
    auto lista = ListaRetornos(341, kDia, kDia);
    AbreDetalhe(*lista, 76001, [&](TF_ArquivoRetornoDetalhe& det) {
        // Leaves a new item open in the dataset, filled from the current row and the return's log
        // but not yet posted.
        det.CadastrarLogItem();
        ASSERT_EQ(det.Sessao().dados.cdsLogItem.State(), DataSetState::Insert);
        const auto f = [&](const char* n) { return det.Sessao().dados.cdsLogItem.FieldByName(QString::fromLatin1(n)).Value(); };
        // The key is already assigned before the item is posted. Its exact value depends on the
        // database, so only a lower bound is checked.
        EXPECT_GE(f("ID_LOG_RETORNO_ITEM").toDouble(), 1000);
        EXPECT_EQ(f("ID_LOG_RETORNO").toDouble(), 76001);
        EXPECT_EQ(f("SEQUENCIAL_TITULO_RECEBER").toDouble(), 76001);
        EXPECT_EQ(f("VALOR_PAGO").toDouble(), 50);
        // The settlement date is taken from the row's data_movimento, 10 November, and not from
        // the day of the return, kDia, which is the 12th.
        EXPECT_EQ(f("DATA_LIQUIDACAO").toDateTime(), QDateTime(QDate(2026, 11, 10), QTime(0, 0)));
        // Discards the open item before the window is closed, so the test stores none.
        det.Sessao().dados.cdsLogItem.Cancel();
        det.B_Sair->Click();
    });
}

} // namespace
