// The return detail window as a real window over the real database: the rows a reader
// appends (defaults, company, immediate store, a refused store), the import log row, the
// buttons of a pending, processed or excluded return, and the account resolution with
// its messages and lookup.
#include "core/global_library.h"
#include "core/rotinas.h"
#include "forms/kv_db_edit.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/radio_group.h"
#include "gui/retorno_telas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>

#include <set>

using namespace kt;
using namespace kt::teste;

namespace {

// Every return is created at kManha on this day, and ListaRetornos gets the same day for both of
// its dates. A test that moves one of them must move the other, or 72001 is no longer in the list
// to open.
const QDate kDia(2026, 11, 10);
const QDateTime kManha(kDia, QTime(9, 30));
// This is only the start of the message: the database's own reason follows it, so tests compare
// with startsWith. The 7 is the line number that the refused-row test gives its row.
const QString kNaoGravada = QStringLiteral("A linha 7 do retorno não foi gravada no banco de dados e continua na lista, em itálico, "
                                           "como não gravada.\r\r");

// Each test starts from a reset and ends with its windows released. Tests that loop over several
// cases repeat this same pair themselves, because SetUp and TearDown run once per test, not once
// per pass.
struct DetalheRetornoTeste : ::testing::Test {
    void SetUp() override { RecomecaJanelasRetorno(); }
    void TearDown() override { LiberaJanelasDoModulo(); }
};

// Reads the stored row from the table, not from the window's dataset, so a match proves that the
// row reached the database. In SQL a null joined with || makes the whole text null, so a missing
// value in any of the four columns also fails the comparison.
QString Linha(double id)
{
    return Valor(QStringLiteral("SELECT codigo_empresa || '|' || linha || '|' || valor_pago || '|' || conciliado"
                                " FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = CAST(:ID AS numeric)"),
                 {{QStringLiteral("ID"), id}})
        .toString();
}

// A null account comes back as '-', which lets a test tell a return that has no account yet from
// one that holds an account number such as 1.
QString ContaDoRetorno(double retorno)
{
    return Valor(QStringLiteral("SELECT coalesce(sequencial_conta_corrente::text, '-') FROM kevra_fin.retorno"
                                " WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toString();
}

// A reader's line: the row appended, filled and posted through the context alone.
double LinhaDoLeitor(TContextoRetorno& leitor, int linha, double empresa, double valor, const QString& seuNumero = QString())
{
    // This is the dataset the window lends to its readers, so the post runs the window's own
    // handlers for defaults and storing. The helper adds no SQL of its own.
    DataSet& rows = leitor.cdsRetorno();
    rows.Append();
    rows.FieldByName(QStringLiteral("LINHA")).SetAsInteger(linha);
    // The company is passed on as given, even 0. Replacing 0 with the return's company is the
    // window's work and is what the callers check.
    rows.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    rows.FieldByName(QStringLiteral("CODIGO_OCORRENCIA")).SetAsInteger(6);
    rows.FieldByName(QStringLiteral("VALOR_PAGO")).SetAsFloat(valor);
    if (!seuNumero.isEmpty())
        rows.FieldByName(QStringLiteral("SEU_NUMERO")).SetAsString(seuNumero);
    // Append has already given the row its id, so it is read while the new row is surely the
    // current one. Callers use it afterwards to find the row in the table.
    const double id = rows.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).AsFloat();
    rows.Post();
    return id;
}

// Looks first at a freshly appended row and cancels it, then posts two rows and drops a third, so
// the table must end with exactly two.
TEST_F(DetalheRetornoTeste, ReaderRowsTakeTheirDefaultsAndAreStoredAtOnce)
{
    // The second argument is the account of the return. Tests that need a return without an
    // account pass 0 there and name the bank in the fourth argument instead.
    CriaRetorno(72001, 1, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(det.windowTitle(), QStringLiteral("Importação do Arquivo Retorno"));
        TContextoRetorno& leitor = det.Sessao().leitura;
        EXPECT_EQ(leitor.codigo_banco(), 237);
        DataSet& rows = leitor.cdsRetorno();
        rows.Append();
        const auto f = [&](const char* campo) { return rows.FieldByName(QString::fromLatin1(campo)).Value(); };
        // The id is generated, so only a lower bound is checked. Later code must not count on an
        // exact value.
        EXPECT_GE(f("ID_ARQUIVO_RETORNO").toDouble(), 1000);
        EXPECT_EQ(f("SEQUENCIAL_RETORNO").toDouble(), 72001);
        EXPECT_EQ(f("CONCILIADO").toString(), QStringLiteral("S"));
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("DATA_OPERACAO")).IsNull());
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("CODIGO_EMPRESA")).IsNull());
        for (const char* zero : {"EXECUTA_MOV_BANCARIO", "EXECUTA_RET_INSTRUCAO", "ATUALIZA_NOSSO_NUMERO", "REJEITADO", "PROCESSADO",
                                 "VALOR_PAGO", "VALOR_DESPESA", "VALOR_ENCARGOS", "VALOR_ACRESCIMO", "VALOR_DESCONTO", "VALOR_BRUTO",
                                 "SELECIONA", "EXCLUIDO"}) {
            // A null value also converts to 0, so the comparison below could not tell a zero
            // default from an empty field. This check makes sure the default was really set.
            EXPECT_TRUE(f(zero).isValid() && !f(zero).isNull()) << zero;
            EXPECT_EQ(f(zero).toDouble(), 0) << zero;
        }
        // Drops the row that was only inspected. Left in place, it would be posted or still open
        // when the reader's first line is appended.
        rows.Cancel();

        // Company 0 takes the return's; a title's company stays. Each row is in the table
        // at once, and a reader that fails afterwards takes nothing back.
        const double primeira = LinhaDoLeitor(leitor, 2, 0, 150.75);
        // Company 0 went in and 1 came out, so the line reads 1|2|150.75|S: company, line, amount
        // paid and the default S for CONCILIADO.
        EXPECT_EQ(Linha(primeira), QStringLiteral("1|2|150.75|S"));
        const double segunda = LinhaDoLeitor(leitor, 3, 12, 20);
        // A company other than 0 is kept. The amount 20 reads back as 20.00 because the column
        // holds two decimals.
        EXPECT_EQ(Linha(segunda), QStringLiteral("12|3|20.00|S"));
        rows.Append();
        rows.FieldByName(QStringLiteral("LINHA")).SetAsInteger(4);
        rows.Cancel();   // the reader's guard drops the failed line
        EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 72001")).toInt(), 2);
        // No change is left pending: the stored rows count as unmodified and the cancelled one
        // left nothing behind.
        EXPECT_EQ(rows.ChangeCount(), 0);
        det.B_Sair->Click();
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

// A refused reader row does not raise: the helper returns normally and the refusal appears as a
// message. Reading can therefore go on with the next line, while the bad row stays in the list as
// a pending insert.
TEST_F(DetalheRetornoTeste, RefusedRowIsReportedOnceAndStaysListedAsNotStored)
{
    CriaRetorno(72001, 1, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        // SEU_NUMERO holds 40 characters.
        LinhaDoLeitor(det.Sessao().leitura, 7, 0, 10, QString(41, u'9'));
        // An ASSERT and not an EXPECT, because the lines below index the first message and would
        // read past the end of an empty list.
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_TRUE(Roteiro().mostradas[0].texto.startsWith(kNaoGravada)) << Roteiro().mostradas[0].texto.toStdString();
        EXPECT_GT(Roteiro().mostradas[0].texto.size(), kNaoGravada.size());   // the database's reason follows
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
        ClientDataSet& rows = det.Sessao().dados.cdsRetorno;
        ASSERT_EQ(rows.RecordCount(), 1);
        // Still Inserted means that the database does not have the row. A stored row would be
        // Unmodified.
        EXPECT_EQ(rows.UpdateStatusAt(0), UpdateStatus::Inserted);
        // The grid takes its font from the model, so asking the model for row 0 shows the italic
        // mark without drawing anything.
        EXPECT_TRUE(Controle<kt::DataSetModel>(det, "dtsRetorno").data(Controle<kt::DataSetModel>(det, "dtsRetorno").index(0, 1), Qt::FontRole).value<QFont>().italic());

        // The next line is stored; the refused one is not reported again.
        const double boa = LinhaDoLeitor(det.Sessao().leitura, 8, 0, 10);
        EXPECT_EQ(Linha(boa), QStringLiteral("1|8|10.00|S"));
        EXPECT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(linha::text, ',') FROM kevra_fin.arquivo_retorno"
                                       " WHERE sequencial_retorno = 72001"))
                      .toString(),
                  QStringLiteral("8"));
        EXPECT_EQ(rows.RecordCount(), 2);
        EXPECT_EQ(rows.ChangeCount(), 1);
    });
}

// Posts one log row and follows it to two places, the log table and the list's row for the same
// return. It then edits the row into something the database refuses.
TEST_F(DetalheRetornoTeste, LogRowIsStoredAndShowsItsCountsOnTheListRow)
{
    CriaRetorno(72001, 1, kManha);
    CriaLinhaRetorno(72001, 72001, 2);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        DataSet& log = det.Sessao().dados.cdsLog;
        ASSERT_TRUE(log.IsEmpty());
        log.Append();
        EXPECT_GE(log.FieldByName(QStringLiteral("ID_LOG_RETORNO")).AsFloat(), 1000);
        EXPECT_EQ(log.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat(), 72001);
        EXPECT_EQ(log.FieldByName(QStringLiteral("EXCLUIDO")).AsFloat(), 0);
        // The default date comes close to the server's clock, not necessarily the test machine's.
        // The minute of tolerance covers the time between the append and this query.
        EXPECT_LT(std::abs(log.FieldByName(QStringLiteral("DATA")).AsDateTime().secsTo(DataHoraServidor(Conexao()))), 60);
        log.FieldByName(QStringLiteral("ARQUIVO")).SetAsString(QStringLiteral("/srv/retorno/CB101101.RET"));
        log.FieldByName(QStringLiteral("ESTRUTURA")).SetAsString(QStringLiteral("OK"));
        log.FieldByName(QStringLiteral("REGISTROS")).SetAsInteger(1);
        log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(4);
        log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(1);
        log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(0);
        log.Post();
        EXPECT_EQ(Valor(QStringLiteral("SELECT arquivo || '|' || registros || '|' || excluido FROM kevra_fin.log_retorno"
                                       " WHERE sequencial_retorno = 72001"))
                      .toString(),
                  QStringLiteral("/srv/retorno/CB101101.RET|1|0"));
        ClientDataSet& r = det.RetornoDaLista();
        EXPECT_EQ(r.FieldByName(QStringLiteral("REGISTROS_IMPORTADOS")).AsFloat(), 4);
        EXPECT_EQ(r.FieldByName(QStringLiteral("REGISTROS_REJEITADOS")).AsFloat(), 1);
        // The total is imported plus rejected, 4 + 1 = 5. It does not come from REGISTROS, which
        // was set to 1 above.
        EXPECT_EQ(r.FieldByName(QStringLiteral("TOTAL_REGISTROS")).AsFloat(), 5);
        EXPECT_EQ(r.FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 0);
        // Only shown columns changed: the row is not left in edit for the close to ask about.
        EXPECT_EQ(r.State(), DataSetState::Browse);
        EXPECT_EQ(r.CurrentUpdateStatus(), UpdateStatus::Unmodified);

        // A log row the database refuses is said so, and stays pending.
        log.Edit();
        // Eleven characters are more than the column takes, so the refusal comes from the database
        // itself and not from a check in the window.
        log.FieldByName(QStringLiteral("ESTRUTURA")).SetAsString(QString(11, u'X'));
        // Unlike a reader's row, whose refusal becomes a message, a refused log row raises Erro
        // from Post. Code that posts the log must be ready for that. The ADD_FAILURE line is
        // reached only if nothing was raised.
        try {
            log.Post();
            ADD_FAILURE() << "the refusal was not raised";
        } catch (const Erro& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O registro de importação do retorno não foi gravado no banco de dados:\r")))
                << e.mensagem().toStdString();
        }
        // Modified and not Inserted, because the first post was stored and only this second edit
        // is pending.
        EXPECT_EQ(log.CurrentUpdateStatus(), UpdateStatus::Modified);
        det.B_Sair->Click();
        // The pending log row must not hold the window open. The check after the block also shows
        // that leaving asked nothing.
        EXPECT_FALSE(det.isVisible());
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

// The boleto service writes its rows through the window's two statements.
TEST_F(DetalheRetornoTeste, ServiceInsertStatementsWriteOneRowEach)
{
    CriaRetorno(72001, 1, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        for (Query* q : {&det.Sessao().qryInserirNaoConciliado, &det.Sessao().qryInserirConciliado}) {
            // Gives each parameter a value first, so none is left unbound whichever columns the
            // statement has. The lines below then replace the ones that matter or that are not
            // numeric.
            for (int i = 0; i < q->ParamCount(); ++i)
                q->Params(i).SetValue(0);
            q->ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetValue(72001);
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(1);
            q->ParamByName(QStringLiteral("NOSSO_NUMERO")).SetValue(QStringLiteral("00000000101"));
            q->ParamByName(QStringLiteral("VALOR_PAGO")).SetValue(1500.25);
            q->ParamByName(QStringLiteral("COMPLEMENTO")).SetValue(QString());
            for (const char* data : {"DATA_MOVIMENTO", "DATA_CREDITO", "DATA_OPERACAO"})
                q->ParamByName(QString::fromLatin1(data)).SetValue(kManha);
            // Only the first statement is given CONCILIADO here. The second leaves the column
            // null, which shows as '-' in the final check.
            if (q == &det.Sessao().qryInserirNaoConciliado)
                q->ParamByName(QStringLiteral("CONCILIADO")).SetValue(QStringLiteral("N"));
            // ExecSQL returns the number of rows affected, so 1 means that the statement inserted
            // exactly one row.
            EXPECT_EQ(q->ExecSQL(), 1) << q->Name().toStdString();
        }
        det.B_Sair->Click();
    });
    // The ids rise in the order of the inserts, so ordering by id puts the row of the first
    // statement before the second: N:1500.25:00000000101, then -:1500.25:00000000101.
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(coalesce(conciliado, '-') || ':' || valor_pago || ':' || nosso_numero, ','"
                                   "                  ORDER BY id_arquivo_retorno)"
                                   "  FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 72001 AND id_arquivo_retorno >= 1000"))
                  .toString(),
              QStringLiteral("N:1500.25:00000000101,-:1500.25:00000000101"));
}

// ---------------------------------------------------------------- the show's buttons

QStringList Habilitados(TF_ArquivoRetornoDetalhe& d)
{
    // Names are collected in the fixed order of the list below, and QStringList equality depends
    // on order. Expected lists must follow that order, and a new button must be added at the same
    // place in both.
    QStringList h;
    for (QWidget* w : std::initializer_list<QWidget*>{&Botao(d, "B_ImportarArquivo"), &Botao(d, "B_ProcessarRetorno"), d.B_Grava, d.B_Novo, d.B_Sair,
                                                      &Botao(d, "btnExportaExcel"), &Botao(d, "btnDetalhes"), &Botao(d, "btnExcluir"), &Botao(d, "B_Corrige"),
                                                      &Botao(d, "B_ConsultaRetornoPlugBoleto"), &Controle<TkvDBEdit>(d, "DBEContaCorrente"), &Controle<TkvPesquisa>(d, "kvPesquisa1")})
        if (w->isEnabled())
            h << w->objectName();
    return h;
}

TEST_F(DetalheRetornoTeste, ShowSetsTheButtonsByTheReturnsState)
{
    // The full set for a pending return that has both rows and an account. The account field and
    // its lookup are absent because an account that is already set cannot be typed over.
    const QStringList pendente = {QStringLiteral("B_ImportarArquivo"), QStringLiteral("B_ProcessarRetorno"), QStringLiteral("B_Grava"),
                                  QStringLiteral("B_Novo"),            QStringLiteral("B_Sair"),             QStringLiteral("btnExportaExcel"),
                                  QStringLiteral("btnDetalhes"),       QStringLiteral("btnExcluir"),
                                  QStringLiteral("B_ConsultaRetornoPlugBoleto")};
    // The trailing space belongs to the message, and the comparison is exact.
    const QString semHistorico = QStringLiteral("Esse Retorno não possui Histórico de Importação de Arquivo! ");
    struct Caso {
        const char* nome;
        double banco;
        // Runs inside the loop after the reset, so that each case creates its own return 72001 and
        // no data passes from one case to the next.
        std::function<void()> prepara;
        QStringList habilitados;
        QStringList mensagens;
        // Whether the user may tick rows. It is looked at only when the window has title rows, so
        // for a case without rows its value has no effect.
        bool gradeEditavel;
    };
    // Each case varies the stored data only; the window works out its own state when it is shown.
    // The name also picks the cases that are captured as images, so renaming one means changing
    // the comparison in the loop.
    const std::vector<Caso> casos = {
        {"pendente com linhas", 237,
         [] {
             CriaRetorno(72001, 1, kManha);
             CriaLinhaRetorno(72001, 72001, 2);
         },
         pendente, {}, true},
        {"pendente sem linhas nem conta", 237, [] { CriaRetorno(72001, 0, kManha, 237); },
         {QStringLiteral("B_ImportarArquivo"), QStringLiteral("B_Grava"), QStringLiteral("B_Novo"), QStringLiteral("B_Sair"),
          QStringLiteral("btnExportaExcel"), QStringLiteral("DBEContaCorrente"), QStringLiteral("kvPesquisa1")},
         {}, true},
        {"Itaú não registrado", 341,
         [] {
             CriaRetorno(72001, 2, kManha);
             // Compared with the first pending case, this return and its unregistered title add
             // B_Corrige to the enabled buttons. The others stay the same.
             CriaLinhaRetorno(72001, 72001, 2, 0, 16, QStringLiteral("TÍTULO NÃO REGISTRADO NO SISTEMA, NOSSO NÚMERO"));
         },
         {QStringLiteral("B_ImportarArquivo"), QStringLiteral("B_ProcessarRetorno"), QStringLiteral("B_Grava"), QStringLiteral("B_Novo"),
          QStringLiteral("B_Sair"), QStringLiteral("btnExportaExcel"), QStringLiteral("btnDetalhes"), QStringLiteral("btnExcluir"),
          QStringLiteral("B_Corrige"), QStringLiteral("B_ConsultaRetornoPlugBoleto")},
         {}, true},
        {"processado com linhas", 237,
         [] {
             CriaRetorno(72001, 1, kManha);
             CriaLinhaRetorno(72001, 72001, 2);
             // The return and its title are the same as in the first case. The log row is the only
             // difference, so it is what turns the window to processed and switches off importing,
             // saving and excluding.
             CriaLogRetorno(72001, 72001, 1, 1, 0, 1);
         },
         {QStringLiteral("B_Sair"), QStringLiteral("btnExportaExcel"), QStringLiteral("btnDetalhes")}, {}, false},
        {"processado sem linhas", 237,
         [] {
             // No title row is created, so btnDetalhes is off as well and the window shows its
             // message as it opens.
             CriaRetorno(72001, 1, kManha);
             CriaLogRetorno(72001, 72001, 0, 0, 0, 1);
         },
         {QStringLiteral("B_Sair"), QStringLiteral("btnExportaExcel")}, {semHistorico}, false},
        {"excluído", 237,
         [] {
             CriaRetorno(72001, 1, kManha, 0, 1);
             CriaLinhaRetorno(72001, 72001, 2, 1);
         },
         {QStringLiteral("B_Sair"), QStringLiteral("btnExportaExcel"), QStringLiteral("btnDetalhes")}, {}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // SetUp has run only once for the whole table, and each case creates return 72001 again,
        // so the reset is needed here too.
        RecomecaJanelasRetorno();
        c.prepara();
        auto lista = ListaRetornos(c.banco, kDia, kDia);
        AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
            EXPECT_EQ(Habilitados(det), c.habilitados);
            EXPECT_EQ(Mostradas(), c.mensagens);
            if (!c.mensagens.isEmpty()) {
                EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Informação ::."));
            }
            EXPECT_FALSE(Controle<TRadioGroup>(det, "rgLayout").isEnabled());
            EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoPB").text(), QStringLiteral("Em Processamento"));
            // Compares addresses: the page on show must be that very widget, not just one of the
            // same kind.
            EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "pnlTitulos"));
            if (!det.Sessao().dados.cdsRetorno.IsEmpty()) {
                // A read-only SELECIONA is how the window locks the grid, so the flag is the
                // reverse of gradeEditavel.
                EXPECT_EQ(det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("SELECIONA")).ReadOnly, !c.gradeEditavel);
            }
            if (QString::fromLatin1(c.nome) == QLatin1String("processado com linhas"))
                Captura(det, QStringLiteral("retorno_detalhe_processado"));
            if (QString::fromLatin1(c.nome) == QLatin1String("pendente com linhas"))
                Captura(det, QStringLiteral("retorno_detalhe_pendente"));
        });
        // Windows of this case must be gone before the next pass resets the data under them.
        LiberaJanelasDoModulo();
    }
}

// The account's tipo_remessa sends the return to the service page, and the state stored in the
// return then switches off the buttons that would fetch or process it again.
TEST_F(DetalheRetornoTeste, ProcessedBoletoServiceReturnShowsItsStateAndKeepsItsButtonsOff)
{
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PM' WHERE sequencial_conta_corrente = 1"));
    CriaRetorno(72001, 1, kManha);
    CriaLinhaRetorno(72001, 72001, 0);
    // Written before the list is opened, because the detail works on the row that the list has
    // loaded.
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET situacao_plugboleto = 'Processado', token_retorno_plugboleto = 'p-1'"
                           " WHERE sequencial_retorno = 72001"));
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoPB").text(), QStringLiteral("Processado"));
        EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "PNL_RetornoPlugBoleto"));
        for (QWidget* w : std::initializer_list<QWidget*>{&Botao(det, "B_ProcessarRetorno"), &Botao(det, "B_ImportarArquivo"), &Botao(det, "B_ConsultaRetornoPlugBoleto"),
                                                          &Botao(det, "B_ExcluiTituloPlugBoleto")})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // The title row made above reaches the service page's own dataset, which is what its grid
        // shows.
        EXPECT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.RecordCount(), 1);
        Captura(det, QStringLiteral("retorno_detalhe_plugboleto"));
    });
}

TEST_F(DetalheRetornoTeste, UploadedBoletoServiceReturnWithoutRowsCanStillBeFetched)
{
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PM' WHERE sequencial_conta_corrente = 1"));
    // Two passes over the same return without rows: one with a token and one without. Only the
    // button that asks the service should differ.
    for (const char* token : {"p-2", ""}) {
        SCOPED_TRACE(token);
        RecomecaJanelasRetorno();
        // Set again after the reset of each pass, so that the account type does not depend on what
        // the reset leaves in the table.
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = 'PM' WHERE sequencial_conta_corrente = 1"));
        CriaRetorno(72001, 1, kManha);
        Executa(QStringLiteral("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = NULLIF(:T, '')"
                               " WHERE sequencial_retorno = 72001"),
                {{QStringLiteral("T"), QString::fromLatin1(token)}});
        auto lista = ListaRetornos(237, kDia, kDia);
        AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
            // The first character is zero only for an empty token, so the button is expected to be
            // enabled just when the return has one.
            EXPECT_EQ(Botao(det, "B_ConsultaRetornoPlugBoleto").isEnabled(), *token != 0);
            EXPECT_FALSE(Botao(det, "B_ProcessarRetorno").isEnabled());
            EXPECT_FALSE(Botao(det, "B_ExcluiTituloPlugBoleto").isEnabled());
        });
        LiberaJanelasDoModulo();
    }
}

// ---------------------------------------------------------------- the account

// The detail of a return of bank 237 without an account, with the number typed and left.
void DigitaConta(TF_ArquivoRetornoDetalhe& det, const QString& numero)
{
    // Clears earlier messages so that the caller sees only those of this attempt.
    Roteiro().limpa();
    ClientDataSet& r = det.RetornoDaLista();
    // A number that did not resolve can leave the row in edit, so a second call must not start
    // another edit on it.
    if (r.State() == DataSetState::Browse)
        r.Edit();
    r.FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(numero);
    // Calls the field's exit handler directly instead of moving the focus, so the outcome does not
    // depend on which window is active.
    ExecutaProtegido([&] { det.DBEContaCorrenteExit(); });
}

// Three numbers that must not resolve: one unknown, one shared by two accounts and one of an
// inactive account. Each gives one message and leaves the return without an account.
TEST_F(DetalheRetornoTeste, AccountResolutionMessages)
{
    // Account 1 already has this number, so the second account makes it ambiguous.
    CriaConta(72020, 1, QStringLiteral("0012345"), QStringLiteral("Bradesco Segunda"));
    CriaConta(72021, 1, QStringLiteral("445566"), QStringLiteral("Bradesco Encerrada"));
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET ativa = 'N' WHERE sequencial_conta_corrente = 72021"));
    CriaRetorno(72001, 0, kManha, 237);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        struct Caso {
            QString numero;
            QString titulo;
            QString texto;
            Icone icone;
        };
        // The order matters: the checks after the loop read the state left by the last case, the
        // inactive account, whose number is cleared.
        for (const Caso& c : {Caso{QStringLiteral("555"), QStringLiteral("Atenção"),
                                   QStringLiteral("Não existe uma conta com esse número, por favor, verifique!"), Icone::Erro},
                              Caso{QStringLiteral("0012345"), QStringLiteral("Atenção"),
                                   QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa."), Icone::Aviso},
                              Caso{QStringLiteral("445566"), QStringLiteral(".:: Erro ::."), QStringLiteral("Conta Corrente não encontrada! "),
                                   Icone::Erro}}) {
            SCOPED_TRACE(c.numero.toStdString());
            DigitaConta(det, c.numero);
            ASSERT_EQ(Roteiro().mostradas.size(), 1u);
            EXPECT_EQ(Roteiro().mostradas[0].texto, c.texto);
            EXPECT_EQ(Roteiro().mostradas[0].titulo, c.titulo);
            EXPECT_EQ(Roteiro().mostradas[0].icone, c.icone);
            EXPECT_TRUE(det.RetornoDaLista().FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).IsNull());
        }
        // Not found: the number is gone from the field and the row.
        EXPECT_TRUE(Controle<TkvDBEdit>(det, "DBEContaCorrente").text().isEmpty());
        EXPECT_TRUE(det.RetornoDaLista().FieldByName(QStringLiteral("NUMERO_CONTA")).IsNull());
        EXPECT_TRUE(Controle<QLabel>(det, "Label6").text().isEmpty());
        EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "pnlTitulos"));
        EXPECT_EQ(ContaDoRetorno(72001), QStringLiteral("-"));
        // Drops the edit begun by DigitaConta, so that the close finds no unsaved change on the
        // list's row.
        det.RetornoDaLista().Cancel();
        det.B_Sair->Click();
    });
}

TEST_F(DetalheRetornoTeste, AccountFoundIsStoredWithItsLayoutAndCobreBemXFlag)
{
    // Both values differ from what the window has before it knows the account, so the checks below
    // can see that they were taken from it.
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET layout_retorno = 0, utiliza_cobrebemx = 1 WHERE sequencial_conta_corrente = 1"));
    CriaRetorno(72001, 0, kManha, 237);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        // The layout before any account is chosen. After the number resolves it becomes
        // Cnab240Febraban, from the layout_retorno of 0 set above.
        EXPECT_EQ(det.FormatoLayout(), FormatoRemessa::Cnab400);
        DigitaConta(det, QStringLiteral("12345"));   // the same number as "0012345"
        EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(det.SequencialContaCorrente(), 1);
        EXPECT_EQ(det.FormatoLayout(), FormatoRemessa::Cnab240Febraban);
        EXPECT_EQ(det.Sessao().utilizaCobreBemX, 1);
        EXPECT_EQ(Controle<QLabel>(det, "Label6").text(), QStringLiteral("Bradesco Cobrança"));
        // Back in Browse without a click on save: the handler itself posted the row, and the next
        // line finds the account in the table.
        EXPECT_EQ(det.RetornoDaLista().State(), DataSetState::Browse);
        EXPECT_EQ(ContaDoRetorno(72001), QStringLiteral("1"));
        det.B_Sair->Click();
    });
}

TEST_F(DetalheRetornoTeste, SharedAccountNumberIsResolvedByTheLookupAndKeptOnTheNextShow)
{
    CriaConta(72020, 1, QStringLiteral("0012345"), QStringLiteral("Bradesco Segunda"));
    CriaRetorno(72001, 0, kManha, 237);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        DigitaConta(det, QStringLiteral("0012345"));
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Existe mais de uma conta com esse número, por favor, use a pesquisa.")});
        Roteiro().limpa();
        // The lookup offers the bank's accounts (the demo layout accounts among them): both of
        // that number.
        std::set<double> contas;
        // The script is queued before the click because the lookup is modal: Click returns only
        // after the dialog has closed.
        RoteiroModal().roteiros.push_back([&](QDialog& d) {
            auto& p = dynamic_cast<TF_PesquisaGlobal_kv&>(d);
            for (int i = 0; i < p.cdsPesquisa.RecordCount(); ++i) {
                contas.insert(p.cdsPesquisa.ValueAt(i, 2).toDouble());
                if (p.cdsPesquisa.ValueAt(i, 2).toDouble() == 72020)
                    p.cdsPesquisa.SetRecNo(i + 1);
            }
            p.B_OK->click();
        });
        Controle<TkvPesquisa>(det, "kvPesquisa1").Click();
        // Tests that each account is present, not how many there are, because the lookup also
        // lists other accounts of the bank.
        EXPECT_EQ(contas.count(1), 1u);
        EXPECT_EQ(contas.count(72020), 1u);
        EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(det.SequencialContaCorrente(), 72020);
        EXPECT_EQ(Controle<QLabel>(det, "Label6").text(), QStringLiteral("Bradesco Segunda"));
        EXPECT_EQ(ContaDoRetorno(72001), QStringLiteral("72020"));
        det.B_Sair->Click();
    });
    // Shown again, the return keeps the account the lookup chose, without asking again.
    Roteiro().limpa();
    // Searches again so that the list row is read anew from the database. The second show then
    // proves what was stored, not what was left in memory.
    lista->B_Localiza->Click();
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(det.SequencialContaCorrente(), 72020);
        EXPECT_EQ(Controle<QLabel>(det, "Label6").text(), QStringLiteral("Bradesco Segunda"));
        // With an account set, the field is locked. It is enabled only in the state where the
        // return still lacks one.
        EXPECT_FALSE(Controle<TkvDBEdit>(det, "DBEContaCorrente").isEnabled());
        det.B_Sair->Click();
    });
    EXPECT_EQ(ContaDoRetorno(72001), QStringLiteral("72020"));
}

TEST_F(DetalheRetornoTeste, BoletoServiceAccountShowsTheServicePageWithoutTheTitleButtons)
{
    // The type here is PA while other tests use PM. Both lead to the service page.
    CriaConta(72020, 1, QStringLiteral("778811"), QStringLiteral("Bradesco PlugBoleto"), QStringLiteral("PA"));
    CriaRetorno(72001, 72020, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "PNL_RetornoPlugBoleto"));
        // isHidden looks at the widget's own state, so it is true only if the widget itself was
        // hidden. With isVisible, a hidden parent would be enough to pass.
        for (QWidget* w : std::initializer_list<QWidget*>{&Botao(det, "b_SelecionarTodos"), &Botao(det, "b_DesmarcarTodos"), &Botao(det, "b_InverterSelecao"),
                                                          &Botao(det, "btnExportaExcel"), &Controle(det, "pnlBotoesTitulos")})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoPB").text(), QStringLiteral("Em Processamento"));
        EXPECT_EQ(Controle<QLabel>(det, "Label6").text(), QStringLiteral("Bradesco PlugBoleto"));
        det.B_Sair->Click();
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

TEST_F(DetalheRetornoTeste, F3InTheAccountFieldOpensTheLookupOnce)
{
    CriaRetorno(72001, 0, kManha, 237);
    auto lista = ListaRetornos(237, kDia, kDia);
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        // Forgets the dialogs recorded so far, so the list below holds only what F3 opens.
        RoteiroModal().exibidas.clear();
        RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_PesquisaGlobal_kv&>(d).B_Cancela->click(); });
        // One opening is expected, but a second script is queued so that an unwanted second lookup
        // would be closed and then show up in the list, instead of waiting for a user.
        RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_PesquisaGlobal_kv&>(d).B_Cancela->click(); });
        QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        // sendEvent delivers the key at once and returns when it has been handled, so the lookup
        // has been opened and closed by the next line.
        QApplication::sendEvent(&Controle<TkvDBEdit>(det, "DBEContaCorrente"), &f3);
        EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_PesquisaGlobal_kv")});
        // Removes the script that was not used, or the next dialog to open would run it.
        RoteiroModal().roteiros.clear();
        det.RetornoDaLista().Cancel();
        det.B_Sair->Click();
    });
}

} // namespace
