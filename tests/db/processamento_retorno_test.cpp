// Return processing through its engine over the real database, without a window, on the
// rows of tests/fixtures/retorno/processamento.sql: a run that commits (settlements, log
// row and items, the file stored and renamed), a run with a failed row that leaves nothing
// of itself but the rejected flags and the error rows, the settlement rules of the
// company's parameters, borderos, the complement check, the preconditions, and the rows
// of the boleto service.
#include "core/db/connection.h"
#include "core/global_library.h"
#include "core/texto_banco.h"
#include "retorno/consultas_processamento.h"
#include "retorno/processamento_retorno.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/processamento_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>
#include <tuple>

using namespace kt;
using namespace kt::teste;

namespace {

// Every box the run showed, in order. Tests compare the whole list or read one entry with
// value(1), which gives an empty string when there was no second box, so a missing message fails
// the comparison and does not index past the end.
QStringList Mostradas() { return Roteiro().textos(); }

// A new object of this type is built for each test, so `pasta` is a fresh folder every time and is
// removed with its files when the test ends. The database rows are shared between tests, which is
// why both SetUp and TearDown put them back.
struct ProcessamentoRetorno : ::testing::Test {
    QTemporaryDir pasta;

    // The connection comes first because the two resets after it work on the database. The box
    // script is cleared last, so nothing recorded during the preparation is counted by the test.
    void SetUp() override
    {
        ConectaTeste();
        RecomecaRetornos();
        RecomecaProcessamento();
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrOk;
        RoteiroDialogo().limpa();
    }
    void TearDown() override { LimpaProcessamento(); }

    // A bank file in Windows-1252 in the test's folder.
    QString Arquivo(const QString& nome, const QByteArray& conteudo = QByteArray("02RETORNO01COBRANCA JOS\xC9 DA SILVA\r\n"))
    {
        return EscreveArquivo(pasta.path(), nome, conteudo);
    }

    // The return processed as "Processar Retorno" runs it; every question is answered Yes
    // unless `respostas` says otherwise (one answer per box, in order).
    static void Processa(double retorno, std::deque<int> respostas = {},
                         const std::function<void(ContextoRetornoBanco&)>& depois = {})
    {
        // The context is built before the script is cleared, so a box shown while the return opens
        // is not counted and takes no answer from `respostas`. The answers are loaded after
        // limpa(), right before the run.
        ContextoRetornoBanco ctx(retorno);
        Roteiro().limpa();
        Roteiro().respostas = std::move(respostas);
        ctx.Processa();
        // `depois` runs while the context is still alive, the only time its datasets can be read;
        // the context dies when this method returns. An ASSERT inside the callback leaves only the
        // callback, so the database checks that follow Processa in the test still run.
        if (depois)
            depois(ctx);
    }
};

// This is the first box of a run, so a complete run shows it at index 0 and its outcome at index
// 1. Tests that count the boxes include it.
const QString kPergunta = QStringLiteral("Deseja realmente processar os títulos importados?");
// The count in the text is fixed at 1, so this constant suits only the runs in which exactly one
// row goes wrong.
const QString kInconsistente =
    QStringLiteral("Existe 1 linha(s) com inconsistência no Retorno.\rAcerte essas inconsistências e tente processar novamente.");

// ---------------------------------------------------------------- a run that commits

TEST_F(ProcessamentoRetorno, AllRowsSettledCommitStoresTheLogTheFileAndRenamesIt)
{
    // The file really exists on disk, because the run reads its text into the return and renames
    // it afterwards. The other tests that pass no file leave both of those steps unchecked.
    const QString arquivo = Arquivo(QStringLiteral("CB100301.RET"));
    // The arguments are the return, its account and the number of records. The 5 comes back as
    // `registros` in the log row checked below.
    CriaRetornoImportado(75001, 75001, 5, arquivo);
    // The arguments are the row's id, its return, its line in the file and its title, followed by
    // the columns that differ from the defaults. Of the five rows, 75001 settles fully, 75002 and
    // 75004 are excluded, 75003 is skipped, and 75005 asks for no bank movement.
    CriaLinha(75001, 75001, 2, 75001);
    CriaLinha(75002, 75001, 3, 75002, {{QStringLiteral("excluido"), 1}});
    CriaLinha(75003, 75001, 4, 75003);
    CriaLinha(75004, 75001, 5, 0, {{QStringLiteral("excluido"), 1}});
    CriaLinha(75005, 75001, 6, 75004, {{QStringLiteral("executa_mov_bancario"), 0}});
    // Title 75003 was paid by PIX: its row is skipped.
    Executa(QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                           " codigo_instrucao_cobranca, data, id_titulo_receber_histbolecode)"
                           " VALUES (nextval('kevra_fin.sq_instrucao_titulo'), 75003, 7501, clock_timestamp(), 1)"));

    Processa(75001, {}, [&](ContextoRetornoBanco& ctx) {
        // The count is asserted first, since the lines below index `mostradas` directly and would
        // read past its end if a box were missing.
        ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Roteiro().mostradas[0].texto, kPergunta);
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Confirmar Processamento do Retorno ::."));
        EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
        EXPECT_EQ(Roteiro().mostradas[1].titulo, QStringLiteral(".:: Confirma Processamento Retorno ::."));
        EXPECT_EQ(Roteiro().mostradas[1].icone, Icone::Informacao);
        EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 1);
        EXPECT_TRUE(ctx.eventos.contains(QStringLiteral("processado"))) << ctx.eventos.join(u',').toStdString();
        EXPECT_EQ(ctx.Retorno().State(), DataSetState::Browse);
        // The list shows what the block wrote.
        ASSERT_TRUE(ctx.LinhasRetorno().Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75001));
        EXPECT_EQ(ctx.LinhasRetorno().FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("O"));
    });

    // Two rows were imported (75001 and 75005), none rejected, and three count as excluded: the
    // two flagged `excluido` plus the one paid by PIX. 2 + 3 gives the 5 records.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT importados, rejeitados, processado, excluido, registros FROM kevra_fin.log_retorno"
                                    " WHERE sequencial_retorno = 75001")),
              QStringLiteral("2|0|1|3|5"));
    // Five rows leave four items: the excluded row with title 0 has none. The two skipped rows
    // that do have a title are logged with the reason "Linha Ignorada", and title 75004 is logged
    // without a reason but with `liquidado` 0, because its row makes no bank movement.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT i.sequencial_titulo_receber, coalesce(i.motivo, '-'), i.liquidado, i.valor_pago, i.desconto,"
                                    "       i.acrescimo, to_char(i.data_liquidacao, 'DD/MM/YYYY'), i.carteira_banco"
                                    "  FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                    " WHERE l.sequencial_retorno = 75001 ORDER BY i.id_log_retorno_item")),
              QStringLiteral("75001|-|1|100|0|0|07/03/2025|9\n"
                             "75002|Linha Ignorada|0|100|0|0|07/03/2025|9\n"
                             "75003|Linha Ignorada|0|100|0|0|07/03/2025|9\n"
                             "75004|-|0|100|0|0|07/03/2025|9"));
    // Only the rows that were worked get the status "O". The skipped rows keep a null status and
    // are not marked as rejected.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, coalesce(situacao, '-'), rejeitado FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001 ORDER BY 1")),
              QStringLiteral("75001|O|0\n75002|-|0\n75003|-|0\n75004|-|0\n75005|O|0"));
    // Title 75001 settled by a bank movement on the movement date; 75004 got only its instruction.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT m.valor, m.sequencial_conta_corrente, m.codigo_historico, m.documento,"
                                    "       m.codigo_especie_movimento, to_char(m.data, 'DD/MM/YYYY'), r.codigo_tipo_baixa,"
                                    "       r.valor_bruto, r.valor_liquido, to_char(r.data, 'DD/MM/YYYY'), to_char(t.data_baixa, 'DD/MM/YYYY')"
                                    "  FROM kevra_fin.recebimento_titulo r"
                                    "  JOIN kevra_fin.movimento_bancario m USING (sequencial_movimento_bancario)"
                                    "  JOIN kevra_fin.titulo_receber t USING (sequencial_titulo_receber)"
                                    " WHERE r.sequencial_titulo_receber BETWEEN 75000 AND 75999")),
              QStringLiteral("100|75001|75001|PROC-75001|CRP|07/03/2025|7501|100|100|07/03/2025|07/03/2025"));
    // The null test on id_titulo_receber_histbolecode leaves out the PIX instruction inserted by
    // this test, so the result lists only what the run wrote. Title 75003 would appear here if its
    // row had not been skipped.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT sequencial_titulo_receber, codigo_instrucao_cobranca, sequencial_retorno"
                                    "  FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999"
                                    "   AND id_titulo_receber_histbolecode IS NULL ORDER BY 1")),
              QStringLiteral("75001|7501|75001\n75004|7501|75001"));
    // The file's text on the return (read as Windows-1252), then the file renamed.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT arquivo_retorno, nome_arquivo FROM kevra_fin.retorno WHERE sequencial_retorno = 75001")),
              QStringLiteral("02RETORNO01COBRANCA JOSÉ DA SILVA\r\n|") + arquivo);
    // The stored nome_arquivo still holds the .RET path checked above, although the file on disk
    // now ends in .BAK. The column is not updated by the rename.
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CB100301.BAK"))));
}

TEST_F(ProcessamentoRetorno, RenameRefusedAfterTheCommitIsSaidAndKeepsBothFiles)
{
    const QString arquivo = Arquivo(QStringLiteral("CB100302.RET"));
    // A .BAK of the same name is already in the folder, which is enough to make the rename fail.
    // It has its own content so that the check at the end can tell an untouched file from an
    // overwritten one.
    const QString antigo = Arquivo(QStringLiteral("CB100302.BAK"), QByteArray("arquivo de outro mes\r\n"));
    CriaRetornoImportado(75001, 75001, 1, arquivo);
    CriaLinha(75001, 75001, 2, 75001);
    Processa(75001);
    // Three boxes: the question, the success message and then the warning. The rename is tried
    // only after the commit, so its failure cannot undo the settlement and is reported on top of
    // the success.
    ASSERT_EQ(Roteiro().mostradas.size(), 3u) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."));
    EXPECT_EQ(Roteiro().mostradas[2].titulo, QStringLiteral(".:: Advertência ::."));
    // Only the start is compared, since the text may go on after the two names with a reason that
    // this test does not fix.
    EXPECT_TRUE(Roteiro().mostradas[2].texto.startsWith(QStringLiteral("O retorno foi processado, mas o arquivo \"") + arquivo +
                                                        QStringLiteral("\" não foi renomeado para \"") + antigo))
        << Roteiro().mostradas[2].texto.toStdString();
    EXPECT_TRUE(QFile::exists(arquivo));
    QFile f(antigo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("arquivo de outro mes\r\n"));
    // The counters read as imported, rejected and processed. 1|0|1 shows that the run stays
    // committed although the file kept its name.
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("1|0|1"));
}

// ---------------------------------------------------------------- runs rolled back

TEST_F(ProcessamentoRetorno, OneFailedRowRollsTheWholeRunBackAndKeepsItsFlagAndErrorRow)
{
    // The bad row stands between two good ones. Row 1 would settle on its own, so finding no
    // settlement at the end proves that the rollback covers the whole run and not just the failed
    // row.
    const QString arquivo = Arquivo(QStringLiteral("CB100303.RET"));
    CriaRetornoImportado(75001, 75001, 3, arquivo);
    CriaLinha(75001, 75001, 1, 75001);
    // No such title: its instruction and receipt are refused.
    CriaLinha(75002, 75001, 2, 75099, {{QStringLiteral("obs_importacao"), QStringLiteral("Chave Tít(75099) não encontrado! ")}});
    CriaLinha(75003, 75001, 3, 75003);

    Processa(75001, {}, [&](ContextoRetornoBanco& ctx) {
        ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Roteiro().mostradas[1].texto, kInconsistente);
        EXPECT_EQ(Roteiro().mostradas[1].titulo, QStringLiteral(".:: Inconsistências no Processamento de Retorno ::."));
        EXPECT_EQ(Roteiro().mostradas[1].icone, Icone::Aviso);
        // The window shows the flags and the error row as stored.
        ASSERT_TRUE(ctx.LinhasRetorno().Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75002));
        EXPECT_EQ(ctx.LinhasRetorno().FieldByName(QStringLiteral("DESC_SITUACAO")).AsString(), QStringLiteral("Rejeitado"));
        EXPECT_EQ(ctx.Erros().RecordCount(), 1);
        // No pending change means that the error row on screen is the stored one. A row still
        // waiting to be written would show the same record count but a change count above 0.
        EXPECT_EQ(ctx.Erros().ChangeCount(), 0);
        EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 0);
        EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("REGISTROS_REJEITADOS")).AsFloat(), 1);
        EXPECT_FALSE(ctx.eventos.contains(QStringLiteral("processado")));
    });

    EXPECT_EQ(Liquidacoes(), kNada);
    // The flag and status "R" stay on the failed row alone, although the run was rolled back, so
    // they are written outside the work that was undone. Rows 75001 and 75003 look as if they had
    // never been processed.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, coalesce(situacao, '-'), rejeitado FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001 ORDER BY 1")),
              QStringLiteral("75001|-|0\n75002|R|1\n75003|-|0"));
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|1|0"));
    // The message is put together from the line number, the row's own obs_importacao and then the
    // title key with the database's error. That is why the title number appears twice in the
    // expected start.
    const QString erro = Linhas(QStringLiteral("SELECT e.linha || '|' || e.mensagem FROM kevra_fin.log_retorno_erro e"
                                               " JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75001"));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("2|Chave Tít(75099) não encontrado! Chave Tit(75099)"))) << erro.toStdString();
    // The expected start is 51 characters long, so a size above 60 needs at least 10 more after
    // it. The wording of the reason is left open because it comes from the server.
    EXPECT_GT(erro.size(), 60);   // the database's reason follows
    EXPECT_EQ(Valor(QStringLiteral("SELECT coalesce(arquivo_retorno, '-') FROM kevra_fin.retorno WHERE sequencial_retorno = 75001")).toString(),
              QStringLiteral("-"));
    EXPECT_TRUE(QFile::exists(arquivo));
}

TEST_F(ProcessamentoRetorno, FinalWritesRefusedRollEverythingBackAndLeaveTheFile)
{
    const QString arquivo = Arquivo(QStringLiteral("CB100304.RET"));
    CriaRetornoImportado(75001, 75001, 1, arquivo);
    CriaLinha(75001, 75001, 1, 75001);
    // The trigger fires only when an update sets processado to 1, so other updates of the log row
    // pass and the refusal comes at the end of the run, after the title has been settled. Creating
    // it needs rights on the table, hence the call that runs as the owner.
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_recusa() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'registro de importação bloqueado'; END; $$;"
        "CREATE TRIGGER kt_teste_recusa BEFORE UPDATE ON kevra_fin.log_retorno FOR EACH ROW"
        " WHEN (NEW.processado = 1) EXECUTE FUNCTION kevra_fin.kt_teste_recusa();"));

    Processa(75001, {}, [&](ContextoRetornoBanco& ctx) {
        ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
        const QString& texto = Roteiro().mostradas[1].texto;
        EXPECT_TRUE(texto.contains(QStringLiteral("registro de importação bloqueado"))) << texto.toStdString();
        // The database's text comes first and the fixed advice closes the message, so one is
        // checked with contains and the other with endsWith.
        EXPECT_TRUE(texto.endsWith(QStringLiteral("\rProblemas ao executar processo.\rVerifique os erros e tente processar novamente!")));
        // The datasets held in memory must go back along with the database. If they kept
        // processado at 1 or the new log items, the window would show a return as processed when
        // nothing was stored.
        EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 0);
        EXPECT_EQ(ctx.Log().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 0);
        EXPECT_EQ(ctx.LogItens().RecordCount(), 0);
    });
    EXPECT_EQ(Liquidacoes(), kNada);
    // Both columns are null and each becomes "-", joined without a separator, so "--" means that
    // neither the file's text nor the row's status survived the rollback.
    EXPECT_EQ(Valor(QStringLiteral("SELECT coalesce(arquivo_retorno, '-') || coalesce(situacao, '-') FROM kevra_fin.retorno"
                                   " JOIN kevra_fin.arquivo_retorno USING (sequencial_retorno) WHERE sequencial_retorno = 75001"))
                  .toString(),
              QStringLiteral("--"));
    EXPECT_TRUE(QFile::exists(arquivo));
}

TEST_F(ProcessamentoRetorno, ErrorThatStopsTheRunBetweenRowsRollsItBack)
{
    // The excluded row comes first on purpose: it needs a log item, so the missing sequence is met
    // before any title is settled. The error belongs to no row of the file, unlike a title the
    // database refuses.
    CriaRetornoImportado(75001, 75001, 2);
    CriaLinha(75001, 75001, 1, 75002, {{QStringLiteral("excluido"), 1}});
    CriaLinha(75002, 75001, 2, 75001);
    // The skipped row's log item cannot be numbered: the run stops before the second row.
    ExecutaComoDono(QStringLiteral("ALTER SEQUENCE kevra_fin.sq_log_retorno_item RENAME TO kt_sq_log_retorno_item_fora"));
    Processa(75001);
    ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Sequence KEVRA_FIN.SQ_LOG_RETORNO_ITEM não existe!\rProblemas ao executar "
                                                           "processo.\rVerifique os erros e tente processar novamente!"));
    EXPECT_EQ(Liquidacoes(), kNada);
    // The rejected counter stays at 0, where a refused row would leave 1. An error that stops the
    // run itself blames no row.
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|0|0"));
}

// One run at a time per return: a click that finds its session processing (the run lets
// events through) asks and posts nothing, and a run that was declined or failed leaves the
// session free, so that the next click runs.
TEST_F(ProcessamentoRetorno, ADeclinedOrFailedRunLeavesTheSessionFreeAndANestedClickDoesNothing)
{
    CriaRetornoImportado(75001, 75001, 2);
    CriaLinha(75001, 75001, 1, 75002, {{QStringLiteral("excluido"), 1}});
    CriaLinha(75002, 75001, 2, 75001);
    // One context serves all the clicks of this test, since the stage is kept in its session. A
    // new context for each click would always start free and prove nothing.
    ContextoRetornoBanco ctx(75001);
    Roteiro().limpa();
    Roteiro().respostas = {mrNo};
    ctx.Processa();
    EXPECT_EQ(Mostradas(), QStringList{kPergunta});
    EXPECT_EQ(ctx.Sessao().etapa, retorno::EtapaRetorno::Livre);

    ExecutaComoDono(QStringLiteral("ALTER SEQUENCE kevra_fin.sq_log_retorno_item RENAME TO kt_sq_log_retorno_item_fora"));
    Roteiro().limpa();
    ctx.Processa();
    ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(ctx.Sessao().etapa, retorno::EtapaRetorno::Livre);
    // The sequence gets its name back here, in the test, because the last run below needs it to
    // number the log items.
    ExecutaComoDono(QStringLiteral("ALTER SEQUENCE kevra_fin.kt_sq_log_retorno_item_fora RENAME TO sq_log_retorno_item"));

    {
        // The guard holds the session at Processando until the end of this block, standing in for
        // a run still under way. A click in that state must return before the first question, so
        // even kPergunta must not appear. The check after the block shows that the guard gives the
        // stage back.
        const retorno::EtapaEmCurso emCurso(ctx.Sessao(), retorno::EtapaRetorno::Processando);
        Roteiro().limpa();
        ctx.Processa();
        EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Liquidacoes(), kNada);
    }
    EXPECT_EQ(ctx.Sessao().etapa, retorno::EtapaRetorno::Livre);

    // The datasets are read again after the failed run, so the last click starts from what the
    // database holds.
    ctx.Recarrega();
    Roteiro().limpa();
    ctx.Processa();
    // The log counts 1 imported row out of 2, because the excluded row is not imported.
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("1|0|1")) << Mostradas().join(u'\n').toStdString();
}

TEST_F(ProcessamentoRetorno, SessionLostInTheMiddleOfTheRunSaysSoKeepsNothingAndTheNextRunWorks)
{
    const QString arquivo = Arquivo(QStringLiteral("CB100309.RET"));
    CriaRetornoImportado(75001, 75001, 2, arquivo);
    CriaLinha(75001, 75001, 1, 75001);
    CriaLinha(75002, 75001, 2, 75003);
    // The insert of title 75003's instruction sleeps for up to 30 seconds, which gives the helper
    // thread a moment in which to end the session. Row 1 has title 75001, so the trigger lets it
    // through and there is already work to lose when the connection drops.
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_espera() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN PERFORM pg_sleep(30); RETURN NEW; END; $$;"
        "CREATE TRIGGER kt_teste_espera BEFORE INSERT ON kevra_fin.instrucao_titulo FOR EACH ROW"
        " WHEN (NEW.sequencial_titulo_receber = 75003) EXECUTE FUNCTION kevra_fin.kt_teste_espera();"));

    {
        ContextoRetornoBanco ctx(75001);
        Roteiro().limpa();
        // The backend's number is read here, before the run starts, because the connection is busy
        // during the run and will have another number once it is made again.
        std::thread fim = EncerraSessaoQuandoDormir(Conexao().backendPid());
        ctx.Processa();
        // The thread is joined before the first ASSERT. An ASSERT that fails returns from the
        // test, and destroying a std::thread that is still joinable ends the whole program.
        fim.join();
        ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Roteiro().mostradas[1].texto,
                  QStringLiteral("A conexão com o banco de dados foi perdida. Nada do trabalho interrompido foi gravado. A conexão "
                                 "é refeita no próximo comando: tente de novo.\rProblemas ao executar processo.\rVerifique os erros "
                                 "e tente processar novamente!"));
        // The list still shows both rows after the loss, and the queries that follow run on the
        // connection made again. All the checks find the state from before the run, including
        // counters at 0|0|0, since a lost session rejects no row.
        EXPECT_EQ(ctx.LinhasRetorno().RecordCount(), 2);
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, coalesce(situacao, '-'), rejeitado FROM kevra_fin.arquivo_retorno"
                                        " WHERE sequencial_retorno = 75001 ORDER BY 1")),
                  QStringLiteral("75001|-|0\n75002|-|0"));
        EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|0|0"));

        // Without this the second run would sleep at the same insert. It goes through the same
        // context, which shows that neither the session's stage nor its datasets are stuck after
        // the loss.
        ExecutaComoDono(QStringLiteral("DROP TRIGGER kt_teste_espera ON kevra_fin.instrucao_titulo"));
        Roteiro().limpa();
        ctx.Processa();
        ASSERT_EQ(Roteiro().mostradas.size(), 2u) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Roteiro().mostradas[1].texto, QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
    }
    EXPECT_NE(Liquidacoes(), kNada);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("2|0|1"));
}

TEST_F(ProcessamentoRetorno, RowTheDatabaseRefusedKeepsTheRunFromStarting)
{
    CriaRetornoImportado(75001, 75001, 2);
    CriaLinha(75001, 75001, 1, 75001);
    {
        // The row is added through the reader's dataset and not with CriaLinha, because a row that
        // the database refused exists only in memory. The block keeps the context alive just for
        // the run.
        ContextoRetornoBanco ctx(75001);
        // A reader's row whose store the database refuses (SEU_NUMERO holds 40 characters).
        DataSet& rows = ctx.Leitura().cdsRetorno();
        rows.Append();
        rows.FieldByName(QStringLiteral("LINHA")).SetAsInteger(2);
        // 41 characters is one more than the column holds, the smallest value that is refused.
        // Post leaves the row in the dataset, and that is what the run must notice.
        rows.FieldByName(QStringLiteral("SEU_NUMERO")).SetAsString(QString(41, u'9'));
        rows.Post();
        Roteiro().limpa();
        ctx.Processa();
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Há linhas deste retorno que não foram gravadas no banco de dados (mostradas "
                                                       "em itálico).\r\rCorrija-as ou importe o arquivo de novo antes de processar "
                                                       "o retorno."))
            << Mostradas().join(u'\n').toStdString();
    }
    // The return also has a good row, 75001, already stored. It is not settled either: one
    // unstored row holds back the whole return.
    EXPECT_EQ(Liquidacoes(), kNada);
}

TEST_F(ProcessamentoRetorno, MalformedComplementEndsTheRunWithoutFlaggingTheRow)
{
    CriaRetornoImportado(75001, 75001, 3);
    CriaLinha(75001, 75001, 1, 75001);
    // The complement has the shape of a date, but 31 February does not exist. The row asks for no
    // bank movement, so its instruction is what the run has to write, and the message names that
    // instruction's code, 7502, not the occurrence 14 that the row carries.
    CriaLinha(75002, 75001, 2, 75002,
              {{QStringLiteral("codigo_ocorrencia"), 14}, {QStringLiteral("executa_mov_bancario"), 0},
               {QStringLiteral("complemento"), QStringLiteral("31/02/2025")}});
    CriaLinha(75003, 75001, 3, 75003);
    Processa(75001);
    EXPECT_EQ(Mostradas(), (QStringList{kPergunta,
                                        QStringLiteral("Erro na Formatação do Tipo do Complemento da Instrução de Código 7502! "
                                                       "Por favor, verifique o Cadastro! "),
                                        kInconsistente}));
    EXPECT_EQ(Roteiro().mostradas[1].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_EQ(Liquidacoes(), kNada);
    // Unlike a row refused by the database, this one gets neither the flag nor an error row, and
    // the user learns of it only from the box. The log still counts 1 rejected, in line with the
    // "1 linha(s)" of the last message.
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001 AND rejeitado = 1")), 0);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno_erro e JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                   " WHERE l.sequencial_retorno = 75001")),
              0);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|1|0"));
}

// ---------------------------------------------------------------- the settlement rules

TEST_F(ProcessamentoRetorno, CompanyParametersAndAccountDecideWhatARowSettles)
{
    // Each case sets three parameters and the bank's row, then gives the expected receipt, log
    // item and rebate as text. "-" stands for nothing written, and "~" fills the account column of
    // a receipt that has no discount account.
    struct Caso {
        const char* nome;
        QString desconto, acrescimo, valorLiquidar;
        QMap<QString, QVariant> linha;
        QString recebimento;   // bruto|liquido|desconto1|conta_desconto1|acrescimo1 of the receipt, or "-"
        QString item;          // motivo|liquidado|valor_pago|desconto|acrescimo
        QString abatimento;    // instruction code and complement of the rebate, related to the receipt, or "-"
    };
    // 90 paid plus 10 of discount make up the 100 open on the title. The discount account 75102
    // must reach the receipt only when the discount is accepted as such.
    const QMap<QString, QVariant> comDesconto = {{QStringLiteral("valor_pago"), 90.0},
                                                 {QStringLiteral("valor_desconto"), 10.0},
                                                 {QStringLiteral("conta_desconto1"), 75102}};
    const QMap<QString, QVariant> comAcrescimo = {{QStringLiteral("valor_pago"), 105.0}, {QStringLiteral("valor_acrescimo"), 5.0}};
    QMap<QString, QVariant> vencidoComAcrescimo = comAcrescimo;
    vencidoComAcrescimo.insert(QStringLiteral("vencido"), 1);
    // The same 90 + 10 gives 100|90|10 when accepted, 100|100|0 with "A", no receipt with "n",
    // 90|90 unsettled with "P", and 90|90 settled with "I", where the 10 becomes instruction 7503.
    // For 105 paid on 100, "T" holds the row back, while "N" accepts the 5 because the row is
    // marked as overdue.
    const std::vector<Caso> casos = {
        {"desconto aceito", QString(), QString(), QString(), comDesconto, QStringLiteral("100|90|10|75102|0"),
         QStringLiteral("-|1|90|10|0"), QStringLiteral("-")},
        {"valor a liquidar pelo aberto", QString(), QString(), QStringLiteral("A"), comDesconto, QStringLiteral("100|100|0|~|0"),
         QStringLiteral("-|1|100|0|0"), QStringLiteral("-")},
        {"desconto não aceito", QStringLiteral("n"), QString(), QString(), comDesconto, QStringLiteral("-"),
         QStringLiteral("Titulo com desconto|0|90|10|0"), QStringLiteral("-")},
        {"liquidação parcial", QStringLiteral("P"), QString(), QString(), comDesconto, QStringLiteral("90|90|0|~|0"),
         QStringLiteral("Liquidação Parcial|0|90|0|0"), QStringLiteral("-")},
        {"desconto por abatimento", QStringLiteral("I"), QString(), QString(), comDesconto, QStringLiteral("90|90|0|~|0"),
         QStringLiteral("-|1|90|10|0"), QStringLiteral("7503|10")},
        {"acréscimo não aceito", QString(), QStringLiteral("T"), QString(), comAcrescimo, QStringLiteral("-"),
         QStringLiteral("Titulo com acréscimo|0|105|0|5"), QStringLiteral("-")},
        {"acréscimo de vencido aceito", QString(), QStringLiteral("N"), QString(),
         vencidoComAcrescimo, QStringLiteral("100|105|0|~|5"),
         QStringLiteral("-|1|105|0|5"), QStringLiteral("-")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // All the cases settle title 75001 with the same ids, so the rows are put back before each
        // one. The parameters are set after that, or the reset could take them away.
        RecomecaProcessamento();
        ParametrosEmpresa(c.desconto, c.acrescimo);
        // An empty text becomes null, so the case runs with the account's rule unset and not with
        // an empty value.
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET valor_liquidar_retorno = :V WHERE sequencial_conta_corrente = 75001"),
                {{QStringLiteral("V"), c.valorLiquidar.isEmpty() ? QVariant() : QVariant(c.valorLiquidar)}});
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001, c.linha);
        Processa(75001);
        // The message is the same in every case: a row held back for its discount or surcharge
        // still counts as processed and does not roll the run back. What tells the cases apart is
        // the receipt, the item and the rebate.
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas.")) << Mostradas().join(u'\n').toStdString();
        const QString recebimento = Linhas(QStringLiteral("SELECT valor_bruto, valor_liquido, desconto1, conta_desconto1, acrescimo1"
                                                          "  FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 75001"));
        EXPECT_EQ(recebimento.isEmpty() ? QStringLiteral("-") : recebimento, c.recebimento);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT coalesce(i.motivo, '-'), i.liquidado, i.valor_pago, i.desconto, i.acrescimo"
                                        "  FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                        " WHERE l.sequencial_retorno = 75001")),
                  c.item);
        // The joins go through the table that ties a rebate to a receipt, so a rebate instruction
        // written without that link would come out as "-" and fail the case.
        const QString abatimento = Linhas(QStringLiteral(
            "SELECT i.codigo_instrucao_cobranca, i.complemento FROM kevra_fin.instrucao_titulo i"
            "  JOIN kevra_fin.relac_abatimento_cobranca a USING (sequencial_instrucao_receber)"
            "  JOIN kevra_fin.recebimento_titulo r ON r.id_recebimento_titulo = a.id_recebimento_titulo"
            " WHERE i.sequencial_titulo_receber = 75001"));
        EXPECT_EQ(abatimento.isEmpty() ? QStringLiteral("-") : abatimento, c.abatimento);
        // A row held back writes no instruction either.
        EXPECT_EQ(Conta(QStringLiteral("kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = 75001 AND codigo_instrucao_cobranca = 7501")),
                  c.recebimento == QLatin1String("-") ? 0 : 1);
    }
}

TEST_F(ProcessamentoRetorno, AccountSettlingOnTheCreditDateDatesTheReceiptAndTheMovement)
{
    // With "C" the receipt and the movement no longer share one date. In the first test of this
    // group of runs, without this setting, both are dated 07/03/2025.
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET retorno_data_baixa_titulo = 'C' WHERE sequencial_conta_corrente = 75001"));
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("data_operacao"), QDateTime(QDate(2025, 3, 8), QTime(0, 0))}});
    Processa(75001);
    // The receipt takes the row's data_operacao, 8 March, while the bank movement is dated 10
    // March. Checking the two side by side would catch a change that gave both the same date.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT to_char(r.data, 'DD/MM/YYYY'), to_char(m.data, 'DD/MM/YYYY') FROM kevra_fin.recebimento_titulo r"
                                    "  JOIN kevra_fin.movimento_bancario m USING (sequencial_movimento_bancario)"
                                    " WHERE r.sequencial_titulo_receber = 75001")),
              QStringLiteral("08/03/2025|10/03/2025"));
    // The log item follows the movement's date, 10 March, and not the receipt's.
    EXPECT_EQ(Valor(QStringLiteral("SELECT to_char(data_liquidacao, 'DD/MM/YYYY') FROM kevra_fin.log_retorno_item WHERE sequencial_titulo_receber = 75001"))
                  .toString(),
              QStringLiteral("10/03/2025"));
}

TEST_F(ProcessamentoRetorno, BorderoTitlesSettleByTheirNegotiationsSettlementType)
{
    struct Caso {
        const char* nome;
        double titulo;
        QString prepara;
        QString resultado;   // "fatura <type>", "movimento <type>" or the start of the error row's message
    };
    // Title 75005 is in a bordero with a factoring company and 75006 in one with a bank. The type
    // set for the factoring company is used, or else the company's default, and with neither the
    // row fails. Type 7502 writes to recebimento_fatura and 7501 to recebimento_titulo, but a
    // title returned to the portfolio keeps type 7502 and goes to recebimento_titulo. A bordero
    // without a bank settles with 7501, like a title outside any bordero.
    const std::vector<Caso> casos = {
        {"factoring sem tipo", 75005, QString(),
         QStringLiteral(" Chave Tit(75005) Da empresa 1 está vinculado a um Borderô  negociado com a Factoring 75001 - "
                        "Factoring Processamento S.A. , e não foi encontrado Tipo de Baixa configurada nos Parametros Financeiro, "
                        "aba \"Negociação Desconto Títulos\"! Por favor, verifique!")},
        {"factoring com tipo de fatura", 75005,
         QStringLiteral("INSERT INTO kevra_fin.desconto_duplicata_factoring (id_desconto_duplicata_factoring, id_parametro,"
                        " codigo_factoring, tipo_baixa) VALUES (75001, 1, 75001, 7502)"),
         QStringLiteral("fatura 7502")},
        {"factoring pelo padrão da empresa", 75005,
         QStringLiteral("UPDATE kevra_fin.parametros SET tipo_baixa_desconto_duplicata = 7501 WHERE codigo_empresa = 1"),
         QStringLiteral("movimento 7501")},
        {"título de volta à carteira", 75005,
         QStringLiteral("INSERT INTO kevra_fin.desconto_duplicata_factoring (id_desconto_duplicata_factoring, id_parametro,"
                        " codigo_factoring, tipo_baixa) VALUES (75001, 1, 75001, 7502);"
                        "UPDATE kevra_fin.titulo_receber SET retornado_carteira_cobranca = 1 WHERE sequencial_titulo_receber = 75005"),
         QStringLiteral("movimento 7502")},
        {"banco sem tipo", 75006, QString(),
         QStringLiteral(" Chave Tit(75006) Da empresa 1  está vinculado a um Borderô negociado com o Banco 75001 - BANCO PROCESSAMENTO, "
                        "Carteira 9,  e não foi encontrado Tipo de Baixa configurada nos Parametros de Cobrança para a conta do Título! "
                        "Por favor, verifique!")},
        {"bordero sem negociação", 75006, QStringLiteral("UPDATE kevra_fin.bordero SET codigo_banco = NULL WHERE sequencial_bordero = 75002"),
         QStringLiteral("movimento 7501")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        // The preparation changes the parameters, titles or borderos just put back, so it has to
        // come after the reset and before the run.
        if (!c.prepara.isEmpty())
            ExecutaComoDono(c.prepara);
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, c.titulo);
        Processa(75001);
        const QString fatura = Linhas(QStringLiteral("SELECT codigo_tipo_baixa FROM kevra_fin.recebimento_fatura"
                                                     " WHERE sequencial_titulo_receber = :T"),
                                      {{QStringLiteral("T"), c.titulo}});
        const QString movimento = Linhas(QStringLiteral("SELECT codigo_tipo_baixa FROM kevra_fin.recebimento_titulo"
                                                        " WHERE sequencial_titulo_receber = :T"),
                                         {{QStringLiteral("T"), c.titulo}});
        const QString erro = Linhas(QStringLiteral("SELECT e.mensagem FROM kevra_fin.log_retorno_erro e"
                                                   " JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75001"));
        // The outcome is read from where the run left its trace: an invoice receipt, a title
        // receipt or, with neither, the error row. One text per case lets settled and refused
        // titles share the same comparison, and a run that wrote nothing at all gives an empty
        // text.
        const QString obtido = !fatura.isEmpty()      ? QStringLiteral("fatura ") + fatura
                               : !movimento.isEmpty() ? QStringLiteral("movimento ") + movimento
                                                      : erro;
        EXPECT_EQ(obtido, c.resultado);
    }
}

// ---------------------------------------------------------------- preconditions

TEST_F(ProcessamentoRetorno, RefusedPreconditionsWriteNothing)
{
    const QString semLinhas = QStringLiteral("Não existe nenhum título importado para processar o retorno.\r\r"
                                             "Importe algum \"arquivo retorno\" para poder processá-lo !");
    const QString semAtivo =
        QStringLiteral("Não existe item Ativo para ser processado.\r\rVerifique se não foram todos Ignorados/Excluído!");
    const QString liquidados = QStringLiteral("O arquivo de retorno contém títulos já liquidados (títulos destacados em vermelho)! "
                                              "Deseja continuar o processamento?");
    // `prepara` is a function because its rows belong to a return that does not exist yet when the
    // table is built. It runs in the loop, after the reset and after the return is created.
    struct Caso {
        const char* nome;
        double conta;
        std::function<void()> prepara;
        std::deque<int> respostas;
        QStringList mensagens;
    };
    // The questions come in a fixed order: first whether to process, then, if a title is already
    // settled, whether to go on. So {mrYes, mrNo} accepts the first and declines the second. An
    // account of unknown type stops the run after the first question with no further message.
    const std::vector<Caso> casos = {
        {"o usuário desiste", 75001, [] { CriaLinha(75001, 75001, 1, 75001); }, {mrNo}, {kPergunta}},
        {"sem linhas", 75001, [] {}, {}, {kPergunta, semLinhas}},
        {"todas excluídas", 75001, [] { CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("excluido"), 1}}); }, {}, {kPergunta, semAtivo}},
        {"título já liquidado e o usuário desiste", 75001,
         [] {
             CriaLinha(75001, 75001, 1, 75001);
             // A date in data_baixa is what makes a title count as settled already. The year and
             // day do not matter to the check.
             Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET data_baixa = '2025-03-01' WHERE sequencial_titulo_receber = 75001"));
         },
         {mrYes, mrNo}, {kPergunta, liquidados}},
        // The titles of every active row are asked about, and only theirs.
        {"um título liquidado entre outros", 75001,
         [] {
             CriaLinha(75001, 75001, 1, 75001);
             CriaLinha(75002, 75001, 2, 75002);
             CriaLinha(75003, 75001, 3, 75003);
             Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET data_baixa = '2025-03-01' WHERE sequencial_titulo_receber = 75003"));
         },
         {mrYes, mrNo}, {kPergunta, liquidados}},
        {"conta de tipo desconhecido", 75004, [] { CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("sequencial_conta_corrente"), 75004}}); },
         {}, {kPergunta}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, c.conta, 1);
        c.prepara();
        Processa(75001, c.respostas);
        // The whole list is compared, so an extra box fails the case just as a missing one does.
        EXPECT_EQ(Mostradas(), c.mensagens);
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|0|0"));
    }
}

TEST_F(ProcessamentoRetorno, ItauReturnDropsTheReadersUnstoredErrorRowsEvenWhenTheUserDeclines)
{
    // Account 75003 is given both to the return and to its row, so the two agree on the bank.
    CriaRetornoImportado(75001, 75003, 1);
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("sequencial_conta_corrente"), 75003}});
    {
        ContextoRetornoBanco ctx(75001);
        DataSet& erros = ctx.Leitura().cdsErros();
        // The row is posted to the dataset only and never stored, as a reader leaves its reasons
        // while importing. Its ID_LOG_RETORNO is the id of the return's log row, the same one the
        // last query looks for.
        erros.Append();
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO_ERRO")).SetAsFloat(75001);
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO")).SetAsFloat(75001);
        erros.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(QStringLiteral("Motivo do leitor"));
        erros.Post();
        Roteiro().limpa();
        Roteiro().respostas = {mrNo};
        ctx.Processa();
        EXPECT_EQ(Mostradas(), QStringList{kPergunta});
        // The answer was No, yet the rows are already gone, so they are dropped before the
        // question's answer counts.
        EXPECT_EQ(erros.RecordCount(), 0);
    }
    // This is asked after the block, when the context has been destroyed, so it also shows that
    // closing the return did not store the row late.
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno_erro WHERE id_log_retorno = 75001")), 0);
}

TEST_F(ProcessamentoRetorno, ReturnWithoutALogRowGetsOneAndEndsProcessed)
{
    // The reader stopped before it wrote the log row, after storing a row.
    CriaRetorno(75001, 75001, kManha);
    CriaLinha(75001, 75001, 1, 75001);
    Processa(75001);
    EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."));
    // The new log row counts the single stored row as both record and import. Its `estrutura`
    // stays null, as no reader has filled it in.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT registros, importados, processado, coalesce(estrutura, '-') FROM kevra_fin.log_retorno"
                                    " WHERE sequencial_retorno = 75001")),
              QStringLiteral("1|1|1|-"));
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                   " WHERE l.sequencial_retorno = 75001")),
              1);
}

// ---------------------------------------------------------------- the rows of the boleto service

TEST_F(ProcessamentoRetorno, ServiceRowsAreSettledFromTheirTitlesAmounts)
{
    const QString arquivo = Arquivo(QStringLiteral("PB100305.RET"));
    CriaRetornoServico(75001);
    CriaLogRetorno(75001, 75001, 2, 0, 0, 0);
    // CriaRetornoServico takes no file name, so the path is set on the log row. The run must find
    // it there to store the text and rename the file, both checked at the end.
    Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET arquivo = :A WHERE id_log_retorno = 75001"), {{QStringLiteral("A"), arquivo}});
    // These rows bring only what was paid: no line number, zero amounts, and no settlement type or
    // history. The run has to fill the gaps, which is why the receipts below show a gross value of
    // 100 and type 1, neither of which is in the rows.
    const QMap<QString, QVariant> doServico = {{QStringLiteral("sequencial_conta_corrente"), 75002},
                                               {QStringLiteral("codigo_ocorrencia"), 751},
                                               {QStringLiteral("linha"), QVariant()},
                                               {QStringLiteral("valor_bruto"), 0.0},
                                               {QStringLiteral("valor_titulo"), 0.0},
                                               {QStringLiteral("codigo_tipo_baixa"), QVariant()},
                                               {QStringLiteral("codigo_historico"), QVariant()}};
    // Paid 110 on an open 100: a surcharge of 10.
    QMap<QString, QVariant> pagoAMais = doServico;
    pagoAMais.insert(QStringLiteral("valor_pago"), 110.0);
    CriaLinha(75001, 75001, 0, 75001, pagoAMais);
    // Title 75002 already has the occurrence's instruction: only its date is refreshed.
    QMap<QString, QVariant> pagoAMenos = doServico;
    // 80 paid on an open 100 leaves 20, which must go to the receipt as a discount, the opposite
    // case of the surcharge above.
    pagoAMenos.insert(QStringLiteral("valor_pago"), 80.0);
    CriaLinha(75002, 75001, 0, 75002, pagoAMenos);
    Executa(QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                           " codigo_instrucao_cobranca, data) VALUES (75001, 75002, 751, '2025-01-01')"));

    Processa(75001, {}, [&](ContextoRetornoBanco& ctx) {
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."))
            << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(ctx.LinhasServico().RecordCount(), 2);
    });
    // Gross plus surcharge minus discount gives the net value in both rows: 100 + 10 - 0 = 110 and
    // 100 + 0 - 20 = 80.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT sequencial_titulo_receber, valor_bruto, valor_liquido, acrescimo1, desconto1, codigo_tipo_baixa"
                                    "  FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999"
                                    " ORDER BY 1")),
              QStringLiteral("75001|100|110|10|0|1\n75002|100|80|0|20|1"));
    // One line per title shows that 75002 got no second instruction. Both occurrences of %1 are
    // filled by the single arg() call, so the two dates are expected in the current year.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT sequencial_titulo_receber, to_char(data, 'YYYY') FROM kevra_fin.instrucao_titulo"
                                    " WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999 ORDER BY 1")),
              QStringLiteral("75001|%1\n75002|%1").arg(QDate::currentDate().year()));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT r.situacao_plugboleto, l.processado, l.importados, r.arquivo_retorno IS NOT NULL"
                                    "  FROM kevra_fin.retorno r JOIN kevra_fin.log_retorno l USING (sequencial_retorno)"
                                    " WHERE r.sequencial_retorno = 75001")),
              QStringLiteral("Processado|1|2|True"));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("PB100305.BAK"))));
}

TEST_F(ProcessamentoRetorno, ServiceRunRolledBackStoresTheLogRowsCounters)
{
    CriaRetornoServico(75001);
    CriaLogRetorno(75001, 75001, 2, 0, 0, 0);
    // The first row has a title that exists and the second has 75099, which does not, so one good
    // and one bad row go through the same run.
    for (int i = 1; i <= 2; ++i)
        CriaLinha(75000 + i, 75001, 0, i == 1 ? 75001 : 75099,
                  {{QStringLiteral("sequencial_conta_corrente"), 75002}, {QStringLiteral("codigo_ocorrencia"), 751}});
    Processa(75001, {}, [&](ContextoRetornoBanco& ctx) {
        EXPECT_EQ(Mostradas().value(1), kInconsistente) << Mostradas().join(u'\n').toStdString();
        // The counters must already be stored when the run ends: a change still pending in the
        // log's dataset would look right on screen while the table kept the old numbers.
        EXPECT_EQ(ctx.Log().ChangeCount(), 0);
    });
    EXPECT_EQ(Liquidacoes(), kNada);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|1|0"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, coalesce(situacao, '-'), rejeitado FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001 ORDER BY 1")),
              QStringLiteral("75001|-|0\n75002|R|1"));
    // The service's status on the return is written only by a run that commits, where it becomes
    // "Processado". Here it must stay null, so that the return can be processed again.
    EXPECT_EQ(Valor(QStringLiteral("SELECT coalesce(situacao_plugboleto, '-') FROM kevra_fin.retorno WHERE sequencial_retorno = 75001"))
                  .toString(),
              QStringLiteral("-"));
}

// ---------------------------------------------------------------- the processed file

// What a numeric(15,2) column keeps of an amount sent as its shortest decimal form.
TEST(ProcessamentoArquivo, AnAmountAtTheTablesTwoDecimals)
{
    // The double nearest to 1.005 lies slightly below it, so rounding its binary value would give
    // 1.00; rounding the digits "1.005" gives 1.01. Ties go away from zero: 0.125 gives 0.13 and
    // -1.005 gives -1.01. A result of zero carries no minus sign (-0.001 gives 0.00), a carry may
    // add a digit (9.995 gives 10.00), and 1e-7, whose shortest form has an exponent, must still
    // be read correctly.
    const std::vector<std::pair<double, const char*>> casos = {
        {0, "0.00"},          {1.005, "1.01"},     {2.675, "2.68"},     {1.0 / 3.0, "0.33"}, {0.995, "1.00"},
        {9.995, "10.00"},     {99.999, "100.00"},  {-1.005, "-1.01"},   {-0.001, "0.00"},    {1500, "1500.00"},
        {1234567.891, "1234567.89"}, {0.125, "0.13"}, {1e-7, "0.00"},
    };
    for (const auto& [valor, texto] : casos)
        EXPECT_EQ(retorno::TextoDuasCasas(valor), QString::fromLatin1(texto)) << valor;
}

TEST(ProcessamentoArquivo, ProcessedFileNameTakesTheExtensionBak)
{
    // Only what follows the last dot is replaced, so cb.2025.03.ret keeps its "2025.03". A name
    // without a dot gets the extension added, and the folder stays the same.
    for (const auto& [de, para] : {std::pair{"/srv/ret/CB100301.RET", "/srv/ret/CB100301.BAK"},
                                   std::pair{"/srv/ret/cb.2025.03.ret", "/srv/ret/cb.2025.03.BAK"},
                                   std::pair{"/srv/ret/RETORNO", "/srv/ret/RETORNO.BAK"}})
        EXPECT_EQ(retorno::NomeArquivoProcessado(QString::fromLatin1(de)), QString::fromLatin1(para));
}

// A file of several parts stored in the return as its whole text read as Windows-1252,
// the characters at the parts' edges included; its length and digest are those of the
// text stored; the text ends at a NUL byte, and an empty file leaves the column null.
TEST_F(ProcessamentoRetorno, AFileOfSeveralPartsIsStoredWholeAndDigestedAsStored)
{
    CriaRetornoImportado(75001, 75001, 1);
    // 4 << 20 is 4,194,304 bytes. The edge checks below mean something only while this equals the
    // size of the parts in which the file is read; if that size changes, change this one with it.
    constexpr qsizetype kParte = qsizetype{4} << 20;
    QByteArray grande;
    // The accented letters take one byte in Windows-1252 and two in UTF-8, and \x80 is the euro
    // sign, which takes three. Lengths in bytes and in characters therefore differ, and mixing
    // them up changes the result.
    const QByteArray linha("1  JOS\xC9 \x80 A\xE7\xE3O  \r\n");
    // The loop goes past 8,389,608 bytes, so there are two full parts and a third, shorter one.
    while (grande.size() < 2 * kParte + 1000)
        grande += linha;
    // The four positions are the last byte of the first part, the first of the second, the last of
    // the second and the first of the third. A non-ASCII letter is put on each, so a byte lost,
    // repeated or wrongly decoded at a cut changes the digest.
    for (const qsizetype borda : {kParte - 1, kParte, 2 * kParte - 1, 2 * kParte})
        grande[borda] = '\xC7';
    // The NUL lies 10 bytes into the second part, so the text must stop in the middle of a part
    // and the bytes after it must not be stored. A PostgreSQL text value cannot hold a NUL.
    const QByteArray comNulo = grande.left(kParte + 10) + QByteArray(1, '\0') + QByteArray("depois do nulo\r\n");
    const auto grava = [](const QString& arquivo) {
        Conexao().StartTransaction();
        retorno::GravaTextoArquivoRetorno(Conexao(), arquivo, 75001);
        Conexao().Commit();
    };
    // The server measures what it holds, which avoids bringing megabytes back. The digest is taken
    // over the UTF-8 bytes so that it can be compared with one computed in the test, and a null
    // column gives "nulo" in both places.
    const auto guardado = [] {
        return Linhas(QStringLiteral("SELECT COALESCE(length(arquivo_retorno)::text, 'nulo') || '|' ||"
                                     "       COALESCE(md5(convert_to(arquivo_retorno, 'UTF8')), 'nulo')"
                                     "  FROM kevra_fin.retorno WHERE sequencial_retorno = 75001"));
    };
    // QString::size() counts UTF-16 units and the server's length() counts characters. The two
    // agree here because every Windows-1252 character fits in one unit.
    const auto esperado = [](const QByteArray& bytes) {
        const QString texto = DecodificaAnsi(bytes);
        return QStringLiteral("%1|%2").arg(texto.size()).arg(
            QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Md5).toHex()));
    };
    // `ate` is how many bytes of the file should survive: all of them in the first case, and those
    // before the NUL in the second. The tuples must have the same type to share one list, which
    // holds because kParte is a qsizetype like size().
    for (const auto& [nome, bytes, ate] : {std::tuple{"CB100501.RET", grande, grande.size()},
                                           std::tuple{"CB100502.RET", comNulo, kParte + 10}}) {
        SCOPED_TRACE(nome);
        const QString arquivo = Arquivo(QString::fromLatin1(nome), bytes);
        grava(arquivo);
        EXPECT_EQ(guardado(), esperado(bytes.left(ate)));
        // The summary is computed from the file alone and must match what the column holds, in the
        // same "length|md5" form, so it can stand for the stored text without reading it back.
        const retorno::ResumoDoTexto resumo = retorno::ResumoDoTextoArquivoRetorno(arquivo);
        EXPECT_FALSE(resumo.vazio);
        EXPECT_EQ(QStringLiteral("%1|%2").arg(resumo.caracteres).arg(resumo.md5), esperado(bytes.left(ate)));
    }
    const QString vazio = Arquivo(QStringLiteral("CB100503.RET"), QByteArray());
    grava(vazio);
    // The same return held a long text from the previous case, so this also shows that an empty
    // file clears it. An empty string in the column would give a length of 0 and not "nulo".
    EXPECT_EQ(guardado(), QStringLiteral("nulo|nulo"));
    EXPECT_TRUE(retorno::ResumoDoTextoArquivoRetorno(vazio).vazio);
}

} // namespace
