// The remittance detail window and its attachment dialog as real windows over the real
// database: attaching and seeing the instructions and their summary, the dialog's scopes
// and refusals, detaching (one title's instructions stay together), undoing a sent
// remittance, the state box and its failures, the file link, the generation's two checks,
// the numbering of the window, and a newcomer's walk from the host's export.
#include "core/global_library.h"
#include "core/rotinas.h"
#include "forms/kv_data_control.h"
#include "forms/radio_group.h"
#include "gui/remessa_telas.h"
#include "host/exports.h"
#include "remessa/regras_remessa.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace kt;
using namespace kt::teste;

namespace {

// The detail window is modal, so a case queues its steps in `RoteiroModal().roteiros` before the
// click that opens it. That click returns once the script has closed the window, which is why
// values are captured in locals and checked afterwards. Scripts are used in the order the windows
// open.
struct DetalheRemessa : ::testing::Test {
    void SetUp() override { RecomecaJanelasRemessa(); }
    void TearDown() override { LiberaJanelasDoModulo(); }

    // The detail window of a listed remittance (Altera), with a script while it shows.
    void AbreRemessa(TF_ArquivoRemessa& lista, double remessa, std::function<void(TF_ArquivoRemessaDetalhe&)> roteiro)
    {
        // Altera works on the list's current row, so the row is located first. A failed ASSERT
        // leaves this helper alone, not the calling test.
        ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), remessa));
        // Holds its own copy of the script, as it runs later from the queue. The close sits
        // outside the script, so an ASSERT that returns early from the script still lets the modal
        // call end.
        RoteiroModal().roteiros.push_back([roteiro](QDialog& d) {
            roteiro(Detalhe(d));
            d.close();
        });
        lista.B_Altera->Click();
    }
};

// Gives the column as the user reads it, one entry per row in the dataset's order. Amounts are
// therefore compared in display form, such as "1.850,40", and not as numbers.
QStringList Coluna(const DataSet& ds, const char* campo)
{
    QStringList v;
    const int f = ds.FieldIndex(QString::fromLatin1(campo));
    for (int i = 0; i < ds.RecordCount(); ++i)
        v << ds.Fields(f).DisplayTextOf(ds.ValueAt(i, f));
    return v;
}

// Reads the database, not the window, so it shows what was really written. The numbers come sorted
// and joined, as in "101,103,104"; without the coalesce a remittance with no instructions would
// give NULL instead of an empty text.
QString InstrucoesDaRemessa(double remessa)
{
    return Valor(QStringLiteral("SELECT coalesce(string_agg(sequencial_instrucao_receber::text, ',' ORDER BY sequencial_instrucao_receber), '')"
                                "  FROM kevra_fin.instrucao_titulo WHERE sequencial_remessa = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), remessa}})
        .toString();
}

// Ticks the row through the model's check role, the way a click in the grid does. It sets the tick
// rather than toggling it, so marking a row twice is harmless; a number that is not in the window
// marks nothing.
void Marca(TF_ArquivoRemessaDetalhe& d, double instrucao)
{
    DataSetModel& m = Controle<kt::DataSetModel>(d, "DTS_InstrucaoTitulo");
    const int coluna = m.ColumnOf(QStringLiteral("SELECIONA"));
    const int chave = d.Instrucoes().FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
    for (int i = 0; i < m.rowCount(); ++i) {
        if (d.Instrucoes().ValueAt(i, chave).toDouble() == instrucao) {
            ASSERT_TRUE(m.setData(m.index(i, coluna), Qt::Checked, Qt::CheckStateRole));
        }
    }
}

TEST_F(DetalheRemessa, AttachedInstructionsAndTheirSummaryAreShown)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    QStringList titulos, situacoes, resumo, valores;
    QString chave1, chave2;
    bool excluiHabilitado = false;
    // This script serves the detail window and the next one queued serves the dialog. The click on
    // `b_Adiciona` inside it runs the whole dialog script before returning, so the columns read
    // after it already hold the attached rows.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        TF_ArquivoRemessaDetalhe& det = Detalhe(d);
        EXPECT_FALSE(Botao(det, "b_Exclui").isEnabled());
        Botao(det, "b_Adiciona").Click();
        titulos = Coluna(det.Instrucoes(), "NUMERO_TITULO");
        situacoes = Coluna(det.Instrucoes(), "SITUACAO");
        resumo = Coluna(det.Resumo(), "DESCRICAO_INSTRUCAO");
        valores = Coluna(det.Resumo(), "VALOR");
        excluiHabilitado = Botao(det, "b_Exclui").isEnabled() && Botao(det, "b_remove").isEnabled() && Botao(det, "b_Enviar").isEnabled();
        Controle<QTabWidget>(det, "PageControl1").setCurrentWidget(&Controle(det, "TS_Resumo"));
        Captura(det, QStringLiteral("detalhe_resumo"));
        d.close();
    });
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        TF_ArquivoRemessaDetalheAdiciona& a = Adiciona(d);
        EXPECT_EQ(a.windowTitle(), QStringLiteral("Adicionar Instruções na Remessa"));
        EXPECT_TRUE(a.cxRadioButton1->isChecked());
        EXPECT_EQ(a.cxDateEdit1->date(), QDate::currentDate());
        // Read while the dialog is open and before OK, so these are the IN-clause values the
        // dialog itself put under keys 1 and 2. Key 1 holds the bank code, 237.
        chave1 = Valor(QStringLiteral("SELECT numero FROM kevra.clausula_in WHERE chave = 1")).toString();
        chave2 = Valor(QStringLiteral("SELECT numero FROM kevra.clausula_in WHERE chave = 2")).toString();
        a.B_OK->Click();
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(chave1, QStringLiteral("237"));
    EXPECT_EQ(chave2, QStringLiteral("1"));
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("12345-02"), QStringLiteral("12346-01"), QStringLiteral("12347-01")}));
    // The state text ends in two blanks, and the comparison includes them.
    EXPECT_EQ(situacoes, QStringList(3, QStringLiteral("Não Envio  ")));
    // The summary has one row per kind of instruction, sorted by description. `valores` pairs with
    // it by position: the change of due date stands for 1.850,40 and the registration for
    // 1.500,00.
    EXPECT_EQ(resumo, (QStringList{QStringLiteral("Alteração de Vencimento"), QStringLiteral("Concessão de Abatimento"),
                                   QStringLiteral("Entrada de Títulos")}));
    EXPECT_EQ(valores, (QStringList{QStringLiteral("1.850,40"), QStringLiteral("50,00"), QStringLiteral("1.500,00")}));
    EXPECT_TRUE(excluiHabilitado);
}

TEST_F(DetalheRemessa, DialogInputsFollowTheScopeAndItsRefusalsWriteNothing)
{
    // A second account, 61, at the same bank, with one title and an approved instruction. Title
    // T-9002 can thus be found by the dialog and still be refused, because remittance 1 belongs to
    // another account.
    Executa(QStringLiteral(
        "INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, nome)"
        " VALUES (61, 1, 1, '7777', 'Segunda Bradesco');"
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
        " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco, valor)"
        " VALUES (50002, 1, 1, 'T-9002', 101, 'DM', 1, 237, 61, '1', 50);"
        "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
        " data, situacao_aprovacao) VALUES (50002, 50002, 1, TIMESTAMP '2026-12-14 00:00:00', 'A')"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    // Taken before the dialog opens and compared at the end: none of the refusals may have
    // attached anything.
    const QString antes = InstrucoesDaRemessa(1);
    QStringList estados;
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        RoteiroModal().roteiros.push_back([&](QDialog& d) {
            TF_ArquivoRemessaDetalheAdiciona& a = Adiciona(d);
            // Which inputs each scope enables: dates, title, bordero, species box.
            for (QRadioButton* r : {a.cxRadioButton1, a.cxRadioButton2, a.cxRadioButton3, a.cxRadioButton4, a.cxRadioButton5}) {
                // Ticked again for each scope, so that the last digit shows whether the scope
                // itself clears the box or disables the species field.
                a.CheckBox1->setChecked(true);
                r->setChecked(true);
                // `setChecked` does not emit `clicked`, so the click handler has to be called
                // here.
                a.EscopoClick();
                estados << QStringLiteral("%1%2%3%4%5")
                               .arg(int(a.cxDateEdit1->isEnabled()))
                               .arg(int(a.Edit2->isEnabled() && a.kvPesquisa1->isEnabled()))
                               .arg(int(a.Edit3->isEnabled() && a.kvPesquisa3->isEnabled()))
                               .arg(int(a.CheckBox1->isEnabled()))
                               .arg(int(a.CheckBox1->isChecked() && a.Edit1->isEnabled()));
            }
            Captura(a, QStringLiteral("dialogo_adiciona"));

            // One refused confirmation: the inputs to set, then the text and caption of the
            // message expected for them.
            struct Recusa {
                QRadioButton* escopo;
                const char* especie;   // nullptr: the box unticked
                const char* titulo;
                const char* bordero;
                const char* mensagem;
                const char* legenda;
            };
            // The species does not exist; the bordero is made of blanks and counts as missing; the
            // title exists but sits on account 61. The captions are checked too, since the second
            // refusal uses a different one.
            for (const Recusa& r : std::vector<Recusa>{
                     {a.cxRadioButton1, "XX", "", "", "Espécie inexistente !", ".:: Erro ::."},
                     {a.cxRadioButton5, nullptr, "", "  ", "Borderô não informado!", "Atenção"},
                     {a.cxRadioButton3, nullptr, "T-9002", "", "A conta da instrução a ser inserida é diferente das que já foram inseridas !",
                      ".:: Erro ::."}}) {
                SCOPED_TRACE(r.mensagem);
                a.Edit1->clear();   // a typed species is looked up when the field is left
                // Emptied for each case, so that a size of 1 below means this confirmation alone
                // showed its message.
                Roteiro().limpa();
                r.escopo->setChecked(true);
                a.CheckBox1->setChecked(r.especie != nullptr);
                a.CheckBox1Click();
                a.Edit1->setText(QString::fromLatin1(r.especie ? r.especie : ""));
                a.Edit2->setText(QString::fromLatin1(r.titulo));
                a.Edit3->setText(QString::fromLatin1(r.bordero));
                a.B_OK->Click();
                ASSERT_EQ(Roteiro().mostradas.size(), 1u) << Mostradas().join(u'\n').toStdString();
                EXPECT_EQ(Roteiro().mostradas[0].texto, QString::fromUtf8(r.mensagem));
                EXPECT_EQ(Roteiro().mostradas[0].titulo, QString::fromUtf8(r.legenda));
                EXPECT_TRUE(a.isVisible());   // the dialog stays open
            }
            // A bordero that is not a number stops with the conversion error.
            Roteiro().limpa();
            a.cxRadioButton5->setChecked(true);
            a.Edit3->setText(QStringLiteral("abc"));
            a.B_OK->Click();
            EXPECT_EQ(Roteiro().mostradas.size(), 1u);
            EXPECT_TRUE(a.isVisible());
            // Ends the dialog's modal loop, which lets the click on `b_Adiciona` in the outer
            // script return.
            a.B_Cancela->Click();
        });
        Botao(det, "b_Adiciona").Click();
    });
    // Digits stand for dates, title, bordero, species box and species field. Scopes 1 and 4 leave
    // just the species inputs ("00011"), scope 2 adds the dates, and scopes 3 and 5 allow their
    // own field alone, with the species box disabled.
    EXPECT_EQ(estados, (QStringList{QStringLiteral("00011"), QStringLiteral("10011"), QStringLiteral("01000"), QStringLiteral("00011"),
                                    QStringLiteral("00100")}));
    EXPECT_EQ(InstrucoesDaRemessa(1), antes);
}

// A title's instructions can leave a remittance together but not one by one. The case goes through
// a partial selection, a complete one and the removal of the rest, checking the database after
// each.
TEST_F(DetalheRemessa, DetachingKeepsATitlesInstructionsTogether)
{
    // Title 12346-01 (1003) gets its change of due date in remittance 1, beside its registration 103.
    Executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = 1 WHERE sequencial_instrucao_receber = 201"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    ASSERT_EQ(InstrucoesDaRemessa(1), QStringLiteral("101,103,104,201"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        Marca(det, 103);
        Marca(det, 104);
        // Answering No leaves the marks as they were: the second click below acts on 103 and 104
        // without marking them again.
        Roteiro().respostas = {mrNo};
        Botao(det, "b_Exclui").Click();   // declined: nothing happens
        EXPECT_EQ(InstrucoesDaRemessa(1), QStringLiteral("101,103,104,201"));
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        Botao(det, "b_Exclui").Click();
        // The refusal concerns 103 alone, because 201 of the same title was not marked.
        // Instruction 104 belongs to another title and is still removed, so one refusal does not
        // undo the rest of the selection.
        EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?"),
                                            QStringLiteral("Não é permitido excluir a instrução pois existem outras relacionadas nesta "
                                                           "remessa. Por favor verifique!\rCódigo Instrução 1 do Título 12346-01")}));
        EXPECT_EQ(InstrucoesDaRemessa(1), QStringLiteral("101,103,201"));
        EXPECT_EQ(det.Instrucoes().RecordCount(), 3);
        // Both of the title's instructions together go.
        Marca(det, 103);
        // With 103 and 201 both marked nothing of title 12346-01 would stay behind, so the
        // question is the sole message and both go.
        Marca(det, 201);
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        Botao(det, "b_Exclui").Click();
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?")});
        EXPECT_EQ(InstrucoesDaRemessa(1), QStringLiteral("101"));
        // All of them.
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        // This button needs no selection: 101 was not marked in any step and is detached all the
        // same.
        Botao(det, "b_remove").Click();
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja remover todos os títulos dessa remessa ?")});
        EXPECT_EQ(InstrucoesDaRemessa(1), QString());
        EXPECT_FALSE(Botao(det, "b_Exclui").isEnabled());
        EXPECT_FALSE(Botao(det, "b_remove").isEnabled());
    });
}

// The send date is what makes the remittance count as sent. File name and user are filled in as
// well, to show that undoing clears the date and leaves them alone.
TEST_F(DetalheRemessa, SentRemittanceIsOnlyUndoneByPermittedUsers)
{
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET data_envio = TIMESTAMP '2026-12-02 00:00:00', nome_arquivo = '/tmp/CB0112001.REM',"
                           " usuario = 'kevra' WHERE sequencial_remessa = 1"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        for (kt::SpeedButton* b : {&Botao(det, "b_Adiciona"), &Botao(det, "b_Exclui"), &Botao(det, "b_remove"), &Botao(det, "b_Enviar")})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(det.Adiciona1->isEnabled());
        EXPECT_TRUE(Botao(det, "b_cancela").isVisible());
        EXPECT_TRUE(Botao(det, "b_cancela").isEnabled());
        EXPECT_EQ(Coluna(det.Instrucoes(), "SITUACAO"), QStringList(3, QStringLiteral("Enviado")));
        Captura(det, QStringLiteral("detalhe_enviada"));
        Roteiro().respostas = {mrYes};
        Botao(det, "b_cancela").Click();
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja desfazer essa remessa ?")});
        // The same window, not a reopened one, offers its editing buttons again after the undo,
        // while the undo button itself becomes disabled.
        for (kt::SpeedButton* b : {&Botao(det, "b_Adiciona"), &Botao(det, "b_Exclui"), &Botao(det, "b_remove"), &Botao(det, "b_Enviar")})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(Botao(det, "b_cancela").isEnabled());
    });
    // The send date goes; the file name and the user stay.
    EXPECT_EQ(Valor(QStringLiteral("SELECT coalesce(data_envio::text, '-') || '|' || nome_arquivo || '|' || usuario"
                                   "  FROM kevra_fin.remessa WHERE sequencial_remessa = 1"))
                  .toString(),
              QStringLiteral("-|/tmp/CB0112001.REM|kevra"));

    Executa(QStringLiteral("UPDATE kevra_rh.funcionario SET permite_desfazer_remessa_banc = 0"));
    // Starts as true, the opposite of what is expected, so that a window that did not open fails
    // the case.
    bool visivel = true;
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) { visivel = Botao(det, "b_cancela").isVisible(); });
    EXPECT_FALSE(visivel);
}

// The window still believes the remittance is unsent and leaves its buttons enabled, so the
// refusal has to come from a fresh look at the database when the rows are detached.
TEST_F(DetalheRemessa, DetachingFromASentRemittanceStopsAtTheFirstInstruction)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        // Sent by another window after this one read it.
        Executa(QStringLiteral("UPDATE kevra_fin.remessa SET data_envio = TIMESTAMP '2026-12-02 00:00:00' WHERE sequencial_remessa = 1"));
        Botao(det, "B_SelecionarTodos").Click();
        Roteiro().respostas = {mrYes};
        Botao(det, "b_Exclui").Click();
        // The question and one refusal. Three rows were selected, so a check that went on after
        // instruction 101 would have shown more messages.
        ASSERT_EQ(Roteiro().mostradas.size(), 2u);
        EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Não é permitida a exclusão da instrução 101 pois já foi gerado o arquivo!"));
        EXPECT_EQ(Roteiro().mostradas[1].icone, Icone::Pergunta);
        EXPECT_EQ(Roteiro().mostradas[1].botoes, Botoes::Ok);
    });
    // Stopping at the first instruction means that the later ones were not detached either.
    EXPECT_EQ(InstrucoesDaRemessa(1), QStringLiteral("101,103,104"));
}

TEST_F(DetalheRemessa, SelectionButtonsMarkUnmarkAndInvert)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        // One digit per row in the grid's order, here instructions 101, 103 and 104. Marking 103
        // gives "010" and inverting that gives "101".
        const auto marcas = [&] { return Coluna(det.Instrucoes(), "SELECIONA").join(QString()); };
        EXPECT_EQ(marcas(), QStringLiteral("000"));
        Marca(det, 103);
        EXPECT_EQ(marcas(), QStringLiteral("010"));
        Botao(det, "B_InverterSelecao").Click();
        EXPECT_EQ(marcas(), QStringLiteral("101"));
        Botao(det, "B_SelecionarTodos").Click();
        EXPECT_EQ(marcas(), QStringLiteral("111"));
        Botao(det, "B_DesmarcarTodos").Click();
        EXPECT_EQ(marcas(), QStringLiteral("000"));
        EXPECT_EQ(det.Instrucoes().ChangeCount(), 0);   // a selection is never a change to save
    });
}

TEST_F(DetalheRemessa, StateBoxFailuresAndTheFileLink)
{
    // State and message are set while no failure rows and no file exist. The first visit thus
    // shows the stored message as it is, and the file link has nothing to open.
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET situacao = 'E', mensagem = 'Remessa Encaminhada ao Banco' WHERE sequencial_remessa = 1"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        EXPECT_EQ(Controle<QLabel>(det, "DBT_Tipo").text(), QStringLiteral("Mirovant (Manual)"));
        EXPECT_EQ(Controle<QLabel>(det, "DBT_Situacao").text(), QStringLiteral("Enviada"));
        EXPECT_EQ(Controle<QLabel>(det, "LBL_Msgs").text(), QStringLiteral("Remessa Encaminhada ao Banco"));
        QTest::mouseClick(&Controle<QLabel>(det, "LBL_Msgs"), Qt::LeftButton);   // no failures: no click action
        EXPECT_TRUE(RoteiroModal().exibidas.filter(QStringLiteral("TF_RelacaoFalhas")).isEmpty());
        // No file yet.
        QTest::mouseClick(&Controle<QLabel>(det, "DBT_Arquivo"), Qt::LeftButton);
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Arquivo Inexistente ou não localizado.")});
    });

    // Once failure rows exist, the label gives their count in place of the stored message, turns
    // red and opens the failure list when clicked.
    for (const char* erro : {"12345: CPF inválido", "12346: vencimento anterior"})
        Executa(QStringLiteral("INSERT INTO kevra_fin.erros_remessa_plugboleto VALUES (nextval('kevra_fin.sq_erros_remessa_plugboleto'), 1,"
                               " CAST(:E AS varchar), clock_timestamp())"),
                {{QStringLiteral("E"), QString::fromUtf8(erro)}});
    // The link opens a file that really exists, so an empty one is created here. `pasta` deletes
    // it when the test ends and must outlive the windows that open it.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("CB0112001.REM"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET nome_arquivo = CAST(:A AS varchar) WHERE sequencial_remessa = 1"),
            {{QStringLiteral("A"), arquivo}});
    // The first visit left its "file not found" message and its list of shown windows behind; both
    // are dropped so that the checks below concern the second visit alone.
    RoteiroModal().limpa();
    Roteiro().limpa();
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        EXPECT_EQ(Controle<QLabel>(det, "LBL_Msgs").text(), QStringLiteral("Existem 2 falha(s)"));
        EXPECT_TRUE(Controle<QLabel>(det, "LBL_Msgs").styleSheet().contains(QStringLiteral("red")));
        QTest::mouseClick(&Controle<QLabel>(det, "LBL_Msgs"), Qt::LeftButton);
        EXPECT_EQ(RoteiroModal().exibidas.filter(QStringLiteral("TF_RelacaoFalhas")).size(), 1);
        QTest::mouseClick(&Controle<QLabel>(det, "DBT_Arquivo"), Qt::LeftButton);
        EXPECT_EQ(RoteiroEditor().abertos, QStringList{arquivo});
        EXPECT_TRUE(Mostradas().isEmpty());
    });

    // Automatic boleto-service accounts open the stored request text instead.
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PA' WHERE sequencial_conta_corrente = 1;"
                           "UPDATE kevra_fin.remessa SET arquivo = '{\"titulos\":[1001]}' WHERE sequencial_remessa = 1"));
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        EXPECT_EQ(Botao(det, "b_Enviar").text(), QStringLiteral("Enviar Arquivo"));
        QTest::mouseClick(&Controle<QLabel>(det, "DBT_Arquivo"), Qt::LeftButton);
    });
    // The stored text is written to a file beside the test program and opened through the program
    // route, not the editor used for a remittance file.
    const QString automatico = QCoreApplication::applicationDirPath() + QStringLiteral("/MIROVANTAutomatica.txt");
    EXPECT_EQ(RoteiroPrograma().abertos, QStringList{automatico});
    QFile gravado(automatico);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    // Opened without text mode, so the bytes are compared as they are on disk: the stored text
    // followed by one CR LF.
    EXPECT_EQ(gravado.readAll(), QByteArray("{\"titulos\":[1001]}\r\n"));
    // The file lies outside the temporary folder and would otherwise stay beside the program.
    gravado.remove();
}

// The two checks answer in opposite senses. `VerificaInstrucoesDePara` returns false when an
// instruction has no mapping for the bank, while `VerificaEspecieHomologada` returns true when it
// finds a species that is not registered for the account. Swapping the sense of either would let a
// faulty remittance through.
TEST_F(DetalheRemessa, GenerationChecksMarkTheOffendingInstructions)
{
    // The demo account's species not yet in homologation with the bank.
    Executa(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE sequencial_conta_corrente = 1"));
    // Instruction 77 is marked as generating a remittance but has no mapping for the bank. It is
    // put straight into remittance 1, since the attachment dialog is not what this case tests.
    Executa(QStringLiteral("INSERT INTO kevra_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, gera_remessa)"
                           " VALUES (77, 'Instrução sem mapa', 1);"
                           "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                           " codigo_instrucao_cobranca, sequencial_remessa, data, situacao_aprovacao)"
                           " VALUES (50001, 1001, 77, 1, TIMESTAMP '2026-12-03 00:00:00', 'A')"));
    auto lista = ListaComConta(QStringLiteral("0012345"));
    // Each flag starts as the opposite of its expected result, so a script that did not run fails
    // all three checks.
    bool dePara = true, naoHomologada = false, homologadaDepois = true;
    QStringList situacoes;
    QVariant cor;
    AbreRemessa(*lista, 1, [&](TF_ArquivoRemessaDetalhe& det) {
        dePara = det.VerificaInstrucoesDePara();
        // States and colour are read between the two checks, so the marks seen here come from the
        // mapping check alone.
        situacoes = Coluna(det.Instrucoes(), "SITUACAO");
        cor = Controle<kt::DataSetModel>(det, "DTS_InstrucaoTitulo").data(Controle<kt::DataSetModel>(det, "DTS_InstrucaoTitulo").index(1, 1), Qt::ForegroundRole);
        naoHomologada = det.VerificaEspecieHomologada();
        Executa(QStringLiteral("INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente,"
                               " id_especie_cobranca, homologado) VALUES (90001, 1, 1, 0)"));
        // The row added has `homologado` at 0, yet it satisfies the check: the presence of a row
        // for the account and species is enough.
        homologadaDepois = det.VerificaEspecieHomologada();
        Executa(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto = 90001"));
    });
    EXPECT_FALSE(dePara);
    EXPECT_TRUE(naoHomologada);
    EXPECT_FALSE(homologadaDepois);
    // Three checks ran but two messages appeared, because the last one passes without a word.
    ASSERT_EQ(Roteiro().mostradas.size(), 2u);
    EXPECT_EQ(Roteiro().mostradas[0].texto,
              QStringLiteral("Atenção Existem Instruções de De/Para não parametrizadas no Cadastro de Instrução de Cobrança para o Banco 237. "
                             "Por favor verifique!\r77-Instrução sem mapa"));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(Roteiro().mostradas[1].texto,
              QStringLiteral("Não foi possível Gerar a Remessa porque ela contém títulos da Espécie de Cobrança \r"
                             "1 - Cobrança Bradesco carteira 09,\rnão homologada para esta Conta Corrente! Por favor, exclua os títulos "
                             "destacados em vermelho ou verifique\ros Parametros de Cobrança!"));
    // Rows by title number: 12345-01 has the registration and the unmapped instruction.
    EXPECT_EQ(situacoes, (QStringList{QStringLiteral("Não Envio  "), QStringLiteral("Advertência"), QStringLiteral("Não Envio  "),
                                      QStringLiteral("Não Envio  ")}));
    EXPECT_EQ(cor.value<QColor>(), QColor(Qt::red));
}

TEST_F(DetalheRemessa, AnnualNumberingOfTheWindowAndItsMessages)
{
    // The year comes from the server's clock, so that the January remittance falls in the year
    // being numbered even if the workstation's date differs.
    const int ano = DataHoraServidor(Conexao()).date().year();
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET numeracao_remessa_anual = 1 WHERE sequencial_conta_corrente = 1"));
    // Number 7 is the older row and number 1 the newer, so the two rules give different answers:
    // the year's highest number leads to 8, the number after the latest row's to 2.
    CriaRemessa(1, QDateTime(QDate(ano, 1, 2), QTime(0, 0)), 7);
    CriaRemessa(1, DataHoraServidor(Conexao()).addSecs(-60), 1);
    auto lista = ListaComConta(QStringLiteral("0012345"));
    QString mostrado;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        mostrado = Controle<TkvDBEdit>(d, "DBEditNUMERO_REMESSA").text();
        Detalhe(d).B_Grava->Click();
    });
    lista->B_Novo->Click();
    EXPECT_EQ(lista->Numero_Remessa, 2);   // the list's own rule
    EXPECT_EQ(mostrado, QStringLiteral("8"));
    // Saving carries the window's number back to the list's row, so 8 replaces the list's own
    // proposal.
    EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("NUMERO_REMESSA")).AsFloat(), 8);

    // The bank without its remittance layout, and a number two accounts of the bank share.
    Executa(QStringLiteral("UPDATE kevra_fin.banco SET remessa_cobranca_eletronica = NULL WHERE codigo_banco = 237;"
                           "INSERT INTO kevra_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (12, 1);"
                           "INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                           " numero_conta, nome) VALUES (64, 12, 1, '0012345', 'Da matriz')"));
    Roteiro().limpa();
    // Begins as "?" because the expected result is empty: a script that did not run cannot pass
    // for a cleared account number.
    QString contaDepois = QStringLiteral("?");
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        contaDepois = lista->Main_CDS.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString();
        // Queued before the close, in case leaving the unsaved row raises a question. For the same
        // reason the check below asks for at least two messages and not exactly two.
        Roteiro().respostas.push_back(mrNo);
        d.close();
    });
    lista->B_Novo->Click();
    // The bank's layout is put back before the first ASSERT, which would leave the test on failure
    // and skip the repair.
    Executa(QStringLiteral("UPDATE kevra_fin.banco SET remessa_cobranca_eletronica = 'ex_gera_remessa_cobranca_bradesco'"
                           " WHERE codigo_banco = 237"));
    ASSERT_GE(Roteiro().mostradas.size(), 2u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("É necessário configurar a Remessa no Cadastro de Bancos!"));
    EXPECT_EQ(Roteiro().mostradas[1].texto,
              QStringLiteral("Existem várias contas correntes com o número informado..\r Informe a conta corrente desejada clicando "
                             "no botão de Pesquisa!"));
    EXPECT_TRUE(contaDepois.isEmpty());
}

TEST_F(DetalheRemessa, NewOfTheDetailForABoletoServiceAccountMakesNoRow)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        // The account changes kind while the detail window is already open, so its New button must
        // look at the account again instead of relying on what was read at opening.
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PM' WHERE sequencial_conta_corrente = 1"));
        // Put at the front so that it serves the very next window, the one the click below opens.
        RoteiroModal().roteiros.push_front([](QDialog& w) { w.close(); });   // the wizard's close box
        Detalhe(d).B_Novo->Click();
        // Back in Browse, the list holds no half-inserted row after the wizard is closed.
        EXPECT_EQ(lista->Main_CDS.State(), DataSetState::Browse);
        d.close();
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(RoteiroModal().exibidas,
              (QStringList{QStringLiteral("TF_ArquivoRemessaDetalhe"), QStringLiteral("TF_RemessaPlugBoleto")}));
    // The remittance that was there at the start and the one made by the list's `B_Novo`; a third
    // would have come from the New inside the detail window.
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa WHERE sequencial_conta_corrente = 1")).toInt(), 2);
}

// A newcomer's walk: the host's export opens the list, the account is typed, a remittance
// is created, pending instructions are attached and the detail window shows them.
TEST_F(DetalheRemessa, NewcomersWalkFromTheHostsExport)
{
    // Opened modeless, so the call returns with the list on screen and the steps can follow
    // directly instead of going into a script.
    Ex_F_ArquivoRemessa(nullptr, false);
    auto* lista = qobject_cast<TF_ArquivoRemessa*>(F_ArquivoRemessa.data());
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(lista->isVisible());
    lista->EDT_ContaCorrente->setFocus();
    QTest::keyClicks(lista->EDT_ContaCorrente, QStringLiteral("0012345"));
    // The account is looked up when its field is left. The handler is called directly, so the walk
    // does not depend on a focus change.
    ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
    ASSERT_EQ(lista->Main_DTS->rowCount(), 1);
    Captura(*lista, QStringLiteral("passeio_1_lista"));

    int mostradas = 0;
    QStringList instrucoes;
    // The detail window's script comes first and the dialog's second, though the dialog's steps
    // happen in the middle of this one. The numbers in the capture names follow the order on
    // screen: 2, 3, then 4.
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        TF_ArquivoRemessaDetalhe& det = Detalhe(d);
        Captura(det, QStringLiteral("passeio_2_detalhe_novo"));
        Botao(det, "b_Adiciona").Click();
        // Counts the rows of the grid's model, which is what the user sees, while the descriptions
        // come from the dataset behind it.
        mostradas = Controle<kt::DataSetModel>(det, "DTS_InstrucaoTitulo").rowCount();
        instrucoes = Coluna(det.Instrucoes(), "DESCRICAO");
        Captura(det, QStringLiteral("passeio_4_detalhe_com_instrucoes"));
        det.B_Grava->Click();
    });
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        Captura(d, QStringLiteral("passeio_3_adiciona"));
        Adiciona(d).B_OK->Click();
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(mostradas, 3);
    // The grid keeps the titles' order, so the registration of 12345-02 comes first; the summary
    // in the first case sorts the same three descriptions by name.
    EXPECT_EQ(instrucoes, (QStringList{QStringLiteral("Entrada de Títulos"), QStringLiteral("Alteração de Vencimento"),
                                       QStringLiteral("Concessão de Abatimento")}));
    // The list shows the new remittance with its titles after the next search.
    lista->B_Localiza->Click();
    // One row before the walk and two after the search. The new remittance stands on top, with 2
    // in its third column and its three attached titles in the fifth.
    ASSERT_EQ(lista->Main_DTS->rowCount(), 2);
    EXPECT_EQ(lista->Main_DTS->data(lista->Main_DTS->index(0, 2)).toString(), QStringLiteral("2"));
    EXPECT_EQ(lista->Main_DTS->data(lista->Main_DTS->index(0, 4)).toString(), QStringLiteral("3"));
    Captura(*lista, QStringLiteral("passeio_5_lista_com_nova"));
}

} // namespace
