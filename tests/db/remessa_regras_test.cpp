// The remittance list's rules on the real database: the file identifiers, the numbering
// of a new remittance (also two saved at the same moment), the account lookups by number,
// the clean-up of today's empty remittances and the rows of the conference report.
#include "core/db/query.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "forms/relatorio.h"
#include "remessa/geracao.h"
#include "remessa/regras_remessa.h"
#include "remessa/janelas/relatorio_remessa.h"
#include "support/banco_teste.h"
#include "support/cadastro_teste.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kt;
using namespace kt::teste;

namespace {

// Day 05 and month 10 are distinct and the month has two digits, so each piece shows in the
// identifiers: "0510" is day then month, and "O05" has the letter O for the tenth month.
const QDateTime k5Out(QDate(2026, 10, 5), QTime(9, 30, 0));

// Each test starts from RecomecaRemessas, because the tests edit demo rows and two of them insert
// an account with the same key, 61.
struct Remessas : ::testing::Test {
    void SetUp() override { RecomecaRemessas(); }
};

// ---------------------------------------------------------------- identifiers

struct Identificador {
    // Only the query parameter changes the bank here. The remittance always belongs to account 1.
    double banco;               // the list's bank parameter
    QVariant anual;             // NUMERACAO_REMESSA_ANUAL of the account (invalid: NULL)
    double numero;
    const char* comExtensao;
    // Not simply the other text with its extension cut off: for bank 748 the pair is "O05" and
    // "050007".
    const char* semExtensao;
};

// Each case sets the numbering flag on account 1, creates one remittance at k5Out, reads its row
// through the list's own SQL and deletes it again.
TEST_F(Remessas, FileIdentifiersOfTheListRowFollowBankAndNumbering)
{
    // For bank 237 with the flag at 0, number 7 gives "0510" plus "0007" in the first column and
    // "05" plus "0007" in the second. Annual numbering drops the date from both, and a null flag
    // gives the same result as 1. Bank 707 does not pad the number: "0510" plus "7", and "05" plus
    // "7". The last case has five digits for four positions, which gives "####" rather than a
    // shortened number that could pass for another one.
    const std::vector<Identificador> casos = {
        {748, 0, 7, "O05", "050007"},
        {623, 0, 7, "0510.REM", "050007"},
        {623, 1, 7, "0510.REM", "0007"},
        {348, 1, 7, "0510", "0007"},
        {348, 0, 7, "0510", "050007"},
        {707, 0, 7, "05107", "057"},
        {707, 1, 7, "7", "7"},
        {237, 0, 7, "05100007", "050007"},
        {237, 1, 7, "0007", "0007"},
        {237, QVariant(), 7, "0007", "0007"},
        {237, 1, 12345, "####", "####"},
    };
    for (const Identificador& c : casos) {
        SCOPED_TRACE(QStringLiteral("banco %1 anual %2 número %3").arg(c.banco).arg(c.anual.toString()).arg(c.numero).toStdString());
        // The cast gives the parameter a type even when the value is an invalid QVariant, which
        // stands for NULL.
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET numeracao_remessa_anual = CAST(:A AS numeric)"
                               " WHERE sequencial_conta_corrente = 1"),
                {{QStringLiteral("A"), c.anual}});
        const double chave = CriaRemessa(1, k5Out, c.numero);
        Query q(&Conexao());
        q.SetSQL(remessa::SqlListaRemessas());
        q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(c.banco);
        q.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE")).SetAsFloat(1);
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(1);
        q.Open();
        // The row is found by its key, so the check does not depend on the list's order or on what
        // else the account has.
        ASSERT_TRUE(q.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), chave));
        EXPECT_EQ(q.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA")).AsString(), QString::fromLatin1(c.comExtensao));
        EXPECT_EQ(q.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA_SEM_EXT")).AsString(), QString::fromLatin1(c.semExtensao));
        // All cases share the account and the moment, so the row goes before the next case creates
        // its own.
        Executa(QStringLiteral("DELETE FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"), {{QStringLiteral("R"), chave}});
    }
}

// The moment is compared whole, to the second, and per bank. The loop runs while no remittance
// exists at k5Out; the checks after it run with one of bank 237 there.
TEST_F(Remessas, IdentifierBeforeSavingHasItsSuffixOnlyForTheFirstOfTheMoment)
{
    struct Caso {
        double banco;
        const char* primeiro;
        const char* depois;   // once a remittance of that bank has exactly that DATA
    };
    // The demo banks for the second column: a remittance of the bank at that moment.
    for (const Caso& c : std::vector<Caso>{{748, "O05", "O05"}, {329, "05102026001", "05102026"}, {707, "05101", "0510"},
                                           {237, "0510001", "0510"}}) {
        SCOPED_TRACE(c.banco);
        // With no remittance at that moment, bank 237 gets "0510" plus "001", bank 707 "0510" plus
        // "1" and bank 329 the date with its full year plus "001". Bank 748 has no suffix.
        EXPECT_EQ(remessa::IdentificadorAntesDeGravar(Conexao(), k5Out, c.banco), QString::fromLatin1(c.primeiro));
    }
    // Account 1 is an account of bank 237, so from here on that bank has a remittance at exactly
    // k5Out.
    CriaRemessa(1, k5Out, 1);
    EXPECT_EQ(remessa::IdentificadorAntesDeGravar(Conexao(), k5Out, 237), QStringLiteral("0510"));
    // One second later counts as another moment, so the suffix is back although the day is the
    // same.
    EXPECT_EQ(remessa::IdentificadorAntesDeGravar(Conexao(), k5Out.addSecs(1), 237), QStringLiteral("0510001"));
    // The remittance of bank 237 does not take the suffix away from bank 341.
    EXPECT_EQ(remessa::IdentificadorAntesDeGravar(Conexao(), k5Out, 341), QStringLiteral("0510001"));
    // A month of one digit stays a digit, while November becomes a letter, which keeps the month
    // to one position.
    EXPECT_EQ(remessa::LetraDoMes(9), QStringLiteral("9"));
    EXPECT_EQ(remessa::LetraDoMes(11), QStringLiteral("N"));
}

// ---------------------------------------------------------------- numbering

TEST_F(Remessas, NextNumberFollowsTheLatestRemittanceOfTheAccount)
{
    Connection& c = Conexao();
    // Account 2 has demo remittance 2 (number 1, 1 Dec 2026).
    EXPECT_EQ(remessa::ProximoNumeroRemessa(c, 1, 2), 2);
    EXPECT_EQ(remessa::ProximoNumeroRemessa(c, 12, 2), 1);   // another company has none
    // A fresh account has no remittances, so every number expected below comes from the rows this
    // test creates.
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                           " numero_conta, nome) VALUES (61, 1, 1, '777', 'Nova')"));
    EXPECT_EQ(remessa::ProximoNumeroRemessa(c, 1, 61), 1);
    // The latest by date wins, whatever the numbers of older ones.
    CriaRemessa(61, QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 40);
    CriaRemessa(61, QDateTime(QDate(2026, 12, 3), QTime(8, 0)), 9);
    // The row of 3 December has number 9 and the older one has 40: the later date decides, so the
    // next is 9 + 1 = 10, not 41.
    EXPECT_EQ(remessa::ProximoNumeroRemessa(c, 1, 61), 10);
    // This row is now the latest by date. Its null number is not skipped in favour of the 9 before
    // it, so the next number is 0 + 1.
    CriaRemessa(61, QDateTime(QDate(2026, 12, 4), QTime(8, 0)), QVariant());
    EXPECT_EQ(remessa::ProximoNumeroRemessa(c, 1, 61), 1);   // a null number counts as 0

    // Annual numbering: the year's highest plus one; the first of a year is 1.
    EXPECT_EQ(remessa::ProximoNumeroRemessaAnual(c, 1, 237, 61, QDate(2026, 6, 1)), 41);
    // The rows of 2026, whose highest number 40 led to 41 above, do not count for a date in 2027.
    EXPECT_EQ(remessa::ProximoNumeroRemessaAnual(c, 1, 237, 61, QDate(2027, 1, 2)), 1);
    CriaRemessa(61, QDateTime(QDate(2027, 1, 2), QTime(0, 0)), 1);
    // Only the year of the date matters: the row of 2 January still counts on 31 December, giving
    // 1 + 1.
    EXPECT_EQ(remessa::ProximoNumeroRemessaAnual(c, 1, 237, 61, QDate(2027, 12, 31)), 2);
    EXPECT_EQ(remessa::ProximoNumeroRemessaAnual(c, 1, 341, 61, QDate(2027, 12, 31)), 1);   // another bank
}

// Two sessions compete for the number of one account. The promise makes sure the other session has
// its number before this one asks, and the delayed commit leaves this one waiting on the lock.
TEST_F(Remessas, TwoRemittancesSavedAtTheSameMomentGetDifferentNumbers)
{
    // The other user takes the account's number first and commits a little later; this
    // save waits for it and takes the next number, in either numbering.
    for (bool anual : {false, true}) {
        SCOPED_TRACE(anual ? "anual" : "da lista");
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET numeracao_remessa_anual = CAST(:A AS numeric)"
                               " WHERE sequencial_conta_corrente = 1"),
                {{QStringLiteral("A"), anual ? 1 : 0}});
        // Both sessions use this same moment, so neither the date nor the year can explain a
        // difference between their numbers.
        const QDateTime agora = DataHoraServidor(Conexao());
        // The other user needs a session of its own, since the lock has to be held against a
        // different connection.
        auto outra = OutraConexao();
        std::promise<double> numerou;
        std::future<double> numeroDoOutro = numerou.get_future();
        // The thread captures the locals by reference, so it must be joined before the loop body
        // ends.
        std::thread outroUsuario([&] {
            outra->StartTransaction();
            const double n = remessa::NumeroRemessaSobTrava(*outra, 1, 237, 1, agora);
            // The row stays invisible to the other session until the commit. Without the lock,
            // both would read the same latest number.
            outra->exec(QStringLiteral("INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco,"
                                       " sequencial_conta_corrente, data, numero_remessa)"
                                       " VALUES (nextval('kevra_fin.sq_remessa'), 1, 237, 1, CAST(:D AS timestamp), CAST(:N AS numeric))"),
                        {{QStringLiteral("D"), agora}, {QStringLiteral("N"), n}});
            // Signalled after the insert and before the commit, while the transaction still holds
            // the lock.
            numerou.set_value(n);
            // Keeps the transaction open long enough for the main thread to reach its own call and
            // have to wait there.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            outra->Commit();
        });
        // Blocks until the other session has its number; asking earlier could let this session be
        // the first.
        const double primeiro = numeroDoOutro.get();
        Connection& c = Conexao();
        c.StartTransaction();
        // Returns only once the other transaction has committed, and so counts the row that it
        // inserted.
        const double meu = remessa::NumeroRemessaSobTrava(c, 1, 237, 1, agora);
        // Ends the transaction, and with it the lock, without a row of its own. The other
        // session's row stays, so the second pass starts from a higher number.
        c.Rollback();
        outroUsuario.join();
        EXPECT_EQ(meu, primeiro + 1);
    }
    EXPECT_THROW(remessa::NumeroRemessaSobTrava(Conexao(), 1, 237, 1, DataHoraServidor(Conexao())), Erro);   // no transaction: no lock
}

// ---------------------------------------------------------------- accounts

TEST_F(Remessas, AccountsByNumberMatchTheTextOrTheSameNumber)
{
    Connection& c = Conexao();
    // One account for each rule: a number with a dash, one with leading zeros, an inactive account
    // and one of another company.
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                           " numero_conta, nome, ativa) VALUES"
                           " (61, 1, 1, '12345-6', 'Com traço', 'S'), (62, 1, 1, '0045678', 'Zeros', 'S'),"
                           " (63, 1, 1, '999', 'Inativa', 'N'), (64, 12, 1, '888', 'Outra empresa', 'S')"));
    struct Caso {
        const char* numero;
        std::vector<double> contas;
    };
    // Account 1 is stored as "0012345", and "12345" finds it as the same number. "45678" finds
    // account 2 and also 62, stored as "0045678". "12345-6" matches by its text alone, and "12345"
    // does not reach it. The inactive 999, company 12's 888 and an empty text find nothing.
    for (const Caso& caso : std::vector<Caso>{{"0012345", {1}},
                                             {"12345", {1}},
                                             {"45678", {2, 62}},
                                             {"12345-6", {61}},
                                             {"999", {}},
                                             {"888", {}},
                                             {"", {}}}) {
        SCOPED_TRACE(caso.numero);
        EXPECT_EQ(remessa::ContasAtivasPorNumero(c, 1, QString::fromLatin1(caso.numero)), caso.contas);
    }
    // The typed account is counted by its exact text.
    EXPECT_EQ(remessa::QuantidadeContasAtivas(c, 1, QStringLiteral("0012345")), 1);
    // The lookup above finds account 1 for this text, but the count does not compare by numeric
    // value, so the missing zeros give 0.
    EXPECT_EQ(remessa::QuantidadeContasAtivas(c, 1, QStringLiteral("12345")), 0);
    EXPECT_EQ(TipoRemessaConta(Conexao(), 1), QStringLiteral("MM"));

    // For the save: the bank's account, also of a company that has this one among its branches.
    EXPECT_EQ(remessa::ContaDoBanco(c, 237, 1, QStringLiteral("12345")), std::optional<double>(1));
    // The number exists, but the account is not one of bank 341.
    EXPECT_EQ(remessa::ContaDoBanco(c, 341, 1, QStringLiteral("12345")), std::nullopt);
    EXPECT_EQ(remessa::ContaDoBanco(c, 237, 1, QStringLiteral("888")), std::nullopt);
    // Makes company 1 a branch of company 12. The same search for "888", empty a line earlier, now
    // finds account 64 of company 12.
    Executa(QStringLiteral("INSERT INTO kevra_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (12, 1)"));
    EXPECT_EQ(remessa::ContaDoBanco(c, 237, 1, QStringLiteral("888")), std::optional<double>(64));
}

// ---------------------------------------------------------------- empty remittances

TEST_F(Remessas, OnlyTodaysEmptyRemittancesNobodyIsFillingAreDeleted)
{
    Connection& c = Conexao();
    // "Today" is taken from the database server, whose date may differ from this machine's around
    // midnight.
    const QDateTime agora = DataHoraServidor(Conexao());
    const double vazia = CriaRemessa(1, agora, 10);
    const double comInstrucao = CriaRemessa(1, agora, 11);
    const double comParametro = CriaRemessa(1, agora, 12);
    const double ontem = CriaRemessa(1, agora.addDays(-1), 13);
    const double reservada = CriaRemessa(1, agora, 14);
    const double deOutroUsuario = CriaRemessa(1, agora, 15);
    const double anexadaAgora = CriaRemessa(1, agora, 16);
    Executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = CAST(:R AS numeric)"
                           " WHERE sequencial_instrucao_receber = 102"),
            {{QStringLiteral("R"), comInstrucao}});
    // A row of billing parameters is enough to keep a remittance from counting as empty, even with
    // no instruction.
    Executa(QStringLiteral("INSERT INTO kevra_fin.parametros_cobranca (id_parametros_cobranca, codigo_empresa, sequencial_remessa)"
                           " VALUES (1, 1, CAST(:R AS numeric))"),
            {{QStringLiteral("R"), comParametro}});

    Query lista(&c);
    lista.SetSQL(remessa::SqlListaRemessas());
    lista.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(237);
    lista.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE")).SetAsFloat(1);
    lista.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(1);
    lista.Open();
    std::vector<double> zeradas = remessa::RemessasZeradas(lista, agora.date());
    // Sorted so that the comparison does not depend on the list's order; the keys below are in
    // order of creation.
    std::sort(zeradas.begin(), zeradas.end());
    // Four of the seven remain: the ones with an instruction or a parameter row are not empty, and
    // yesterday's is not of today.
    EXPECT_EQ(zeradas, (std::vector<double>{vazia, reservada, deOutroUsuario, anexadaAgora}));

    // Between the list's reading and the clean-up: a window of this module fills one,
    // another user holds one open, and another attaches an instruction to one.
    remessa::RemessasEmUso::Reserva(c, reservada);
    auto outra = OutraConexao();
    // The lock is taken through the second session, as one held by this session would not stand
    // for another user.
    remessa::RemessasEmUso::Trava(*outra, deOutroUsuario);
    Executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = CAST(:R AS numeric)"
                           " WHERE sequencial_instrucao_receber = 106"),
            {{QStringLiteral("R"), anexadaAgora}});
    // ExcluiRemessasZeradas receives only the connection; the keys reach it through list 22. The
    // list is emptied first so that no leftover key joins them.
    LimpaClausulaIn(Conexao(), 22);
    for (double r : zeradas)
        InsereClausulaIn(Conexao(), 22, r);
    // Of the four keys listed, only the first is deleted: two are in use and the last gained an
    // instruction after the list was read, so the conditions are checked again at the time of
    // deletion.
    EXPECT_EQ(remessa::ExcluiRemessasZeradas(c), 1);
    const auto existe = [](double r) {
        return Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                     {{QStringLiteral("R"), r}})
                   .toInt() == 1;
    };
    EXPECT_FALSE(existe(vazia));
    for (double r : {comInstrucao, comParametro, ontem, reservada, deOutroUsuario, anexadaAgora})
        EXPECT_TRUE(existe(r)) << r;

    // Once they are free again, they go like any other.
    remessa::RemessasEmUso::Libera(&c, reservada);
    // Released through the session that took the lock.
    remessa::RemessasEmUso::Destrava(*outra, deOutroUsuario);
    EXPECT_FALSE(remessa::RemessasEmUso::Reservada(reservada));
    // List 22 still holds the four keys. The first is already gone and the last still has its
    // instruction, which leaves the two just released.
    EXPECT_EQ(remessa::ExcluiRemessasZeradas(c), 2);
    EXPECT_FALSE(existe(reservada));
    EXPECT_FALSE(existe(deOutroUsuario));
    // Leaves no keys in the list for whatever uses number 22 next on this connection.
    LimpaClausulaIn(Conexao(), 22);
}

// The session that reserved a remittance is lost, and another user takes the remittance
// meanwhile: the reservation is refused again on the new session, with its message, and
// this session no longer answers that it holds it.
TEST_F(Remessas, AReservationRefusedOnTheNewSessionIsNoLongerHeld)
{
    Connection& c = Conexao();
    const double remessa = CriaRemessa(1, DataHoraServidor(Conexao()), 17);
    remessa::RemessasEmUso::Reserva(c, remessa);
    ASSERT_TRUE(remessa::RemessasEmUso::Reservada(remessa));
    // Ending the session on the server also drops its locks, which is what lets the other session
    // take the remittance next.
    EncerraSessao(c.backendPid());
    auto outra = OutraConexao();
    // Must come before the next statement on the first connection, which would otherwise win the
    // reservation back.
    remessa::RemessasEmUso::Trava(*outra, remessa);
    QString mensagem;
    try {
        // The statement has nothing to do with remittances: the error comes from restoring the
        // reservation when the connection is made again.
        c.exec(QStringLiteral("SELECT 1"));
    } catch (const Erro& e) {
        mensagem = e.mensagem();
    }
    // Had nothing been thrown, the message would still be empty and this comparison would fail.
    EXPECT_EQ(mensagem, QStringLiteral("A remessa %1 passou a ser usada por outro usuário enquanto a conexão com o banco de dados "
                                       "esteve perdida. Feche a janela da remessa e abra-a de novo.")
                            .arg(IntToStr(static_cast<qint64>(remessa))));
    EXPECT_FALSE(remessa::RemessasEmUso::Reservada(remessa));
    // The refused reservation must not linger as state of the connection either.
    EXPECT_FALSE(c.HoldsState());
    // Releasing a reservation that was already lost must not throw. The other user's lock is freed
    // separately, through its own session.
    remessa::RemessasEmUso::Libera(&c, remessa);
    remessa::RemessasEmUso::Destrava(*outra, remessa);
}

// ---------------------------------------------------------------- saving and deleting

TEST_F(Remessas, DefaultBankAndTheInstructionsCheckOfTheDelete)
{
    Connection& c = Conexao();
    remessa::GravaBancoPadrao(c, 1, 341);
    EXPECT_EQ(Valor(QStringLiteral("SELECT banco_padrao FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toInt(), 341);
    // The demo remittance 1 has instructions, while one just created has none yet.
    EXPECT_TRUE(remessa::RemessaTemInstrucoes(c, 1));
    EXPECT_FALSE(remessa::RemessaTemInstrucoes(c, CriaRemessa(1, DataHoraServidor(Conexao()), 2)));
}

// ---------------------------------------------------------------- report

TEST_F(Remessas, ConferenceReportRowsValuesAndTotals)
{
    Connection& c = Conexao();
    // Remittance 1 registers titles 1001, 1003 and 1004; a rebate of 50,00 for 1004 and a
    // change of due date of 1003 that the registration already carries join it.
    Executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = 1 WHERE sequencial_instrucao_receber IN (201, 202)"));
    // A customer name longer than its column whatever font stands in for the report's: read
    // inside a transaction that is rolled back, so tests beside this one never see it.
    const QString longo = QStringLiteral("Moda Carioca Comércio de Roupas, Tecidos e Aviamentos Ltda");
    c.exec(QStringLiteral("BEGIN"));
    c.exec(QStringLiteral("UPDATE kevra_fin.cliente SET razao_social = CAST(:N AS varchar) WHERE codigo_cliente = 102"),
           {{QStringLiteral("N"), longo}});
    // The query runs on the connection that holds the open transaction, as no other session could
    // see the changed name.
    Query q(&c);
    q.SetSQL(remessa::SqlRelatorioRemessa());
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(1);
    q.Open();
    // The rows already read stay in the query after the rollback, so the report below still shows
    // the long name.
    c.exec(QStringLiteral("ROLLBACK"));
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(q.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(),
                           q.FieldByName(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")).AsString(),
                           q.FieldByName(QStringLiteral("DESCRICAO")).AsString(),
                           FloatToStr(q.FieldByName(QStringLiteral("VALOR")).AsFloat()),
                           FloatToStr(q.FieldByName(QStringLiteral("VALOR_ABATIMENTO")).AsFloat()));
    // Rows come by title and then by instruction code. A registration carries its amount in the
    // first value and a rebate in the second, each with 0 in the other; a change of due date
    // carries neither.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("12345-01|1|Entrada de Títulos|1500|0"),
                                   QStringLiteral("12346-01|1|Entrada de Títulos|1850,4|0"),
                                   QStringLiteral("12346-01|6|Alteração de Vencimento|0|0"),
                                   QStringLiteral("12347-01|1|Entrada de Títulos|980|0"),
                                   QStringLiteral("12347-01|4|Concessão de Abatimento|0|50")}));
    // The loop left the query at its end, so it goes back to the first row before its fields are
    // read.
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("USUARIO_USER")).AsString(), QStringLiteral("kevra"));

    Relatorio r;
    remessa::CabecalhoRelatorio cab{QStringLiteral("1 - Comércio de Tecidos São João Ltda"), QStringLiteral("237 - BANCO BRADESCO S.A."),
                                    QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("01/12/2026")};
    // The moment of issue is passed in, which is why the footer can be checked to the second.
    remessa::MontaRelatorioRemessa(r, q, cab, QImage(), QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5)), QStringLiteral("kevra"));
    r.Prepara();
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(r.NomeDocumento, QStringLiteral("Remessa Bancária"));
    const PaginaRelatorio& p = r.Paginas().front();
    const QStringList cabecalho = p.Textos(ItemRelatorio::Banda::Cabecalho);
    for (const char* t : {"Remessa de Títulos Bancários", "Empresa:", "1 - Comércio de Tecidos São João Ltda", "Banco:",
                          "237 - BANCO BRADESCO S.A.", "Remessa:", "Número Remessa: ", "Data:", "01/12/2026"})
        EXPECT_TRUE(cabecalho.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(p.Textos(ItemRelatorio::Banda::Titulos),
              (QStringList{QStringLiteral("No. Título"), QStringLiteral("Sacado"), QStringLiteral("Emissão"), QStringLiteral("Vencimento"),
                           QStringLiteral("Valor Abatimento"), QStringLiteral("Valor"), QStringLiteral("Instrução")}));
    // Lines count from 0, so this is the fifth row, the rebate: its 50,00 stands in the rebate
    // column and the value column shows 0,00.
    EXPECT_EQ(r.Linha(4), (QStringList{QStringLiteral("12347-01"), QStringLiteral("José Antônio da Silva"), QStringLiteral("24/11/2026"),
                                       QStringLiteral("09/01/2027"), QStringLiteral("50,00"), QStringLiteral("0,00"),
                                       QStringLiteral("Concessão de Abatimento")}));
    // Totals are asked by column, also from 0: column 4 is the rebate and column 5 the value.
    EXPECT_EQ(r.TextoTotal(4), QStringLiteral("50,00"));
    // The three registrations add up: 1.500,00 + 1.850,40 + 980,00 = 4.330,40. The rebate is not
    // subtracted.
    EXPECT_EQ(r.TextoTotal(5), QStringLiteral("4.330,40"));
    // A customer name longer than its column wraps onto a taller line instead of being cut.
    const auto altura = [&](int linha) {
        // Takes the height of the first detail item found on that line, or 0 when the line has
        // none.
        for (const ItemRelatorio& i : p.itens)
            if (i.banda == ItemRelatorio::Banda::Detalhe && i.linha == linha)
                return i.area.height();
        return 0.0;
    };
    ASSERT_EQ(r.Linha(1).value(1), longo);
    EXPECT_EQ(r.Linha(0).value(1), QStringLiteral("Confecções Bela Vista Ltda"));
    EXPECT_GT(altura(1), altura(0));
    const QStringList rodape = p.Textos(ItemRelatorio::Banda::Rodape);
    // The footer's texts are joined and searched as one string, so a label and its value may share
    // a text; the header check above wants each text whole.
    for (const char* t : {"Emissão:", "15/12/2026 10:30:05", "Usuário:", "kevra", "Pag.:"})
        EXPECT_TRUE(rodape.join(u' ').contains(QString::fromUtf8(t))) << t;
}

} // namespace
