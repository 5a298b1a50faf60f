// The CNAB 240 return readers (generic FEBRABAN and Sicoob) over hand-built files: one
// row per segment T completed by its segment U, the positions that change with the bank
// and the layout item, the settlement lists, the pledged-collection credit date, lost
// segments, and Sicoob's CNAB 400 file.
#include "layouts/retorno/cnab240.h"

#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

// Builds return files line by line, runs a reader over them against an in-memory context, and
// compares what that context recorded. The builders give each title a T and a U segment derived
// from one key, so expected amounts and control fields can be computed from that key. The fixture
// writes the lines to a temporary folder and calls the reader; each test sets up its context
// first, because bank, layout item, accounts and failures are taken from it during the run.
// Results are read from the stored rows in store order, the log of lookup calls, the messages and
// the progress counters.
QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }
// The messages hold accented letters in UTF-8; fromLatin1 would turn each of them into two
// characters, and the comparisons would fail.
QString U8(const char* s) { return QString::fromUtf8(s); }

// Record type at 8, as in a FEBRABAN file of bank 341, batch 0001.
LinhaTeste Registro240(const char* tipo)
{
    // "3410001" fills 1-7, so the type digit lands at 8. The bank stays 341 in the file even when
    // a test sets another bank in the context, which shows that the bank used in the lookups does
    // not come from these columns.
    return LinhaTeste(240).Em(1, QStringLiteral("3410001")).Em(8, QString::fromLatin1(tipo));
}

// Batch header with its credit date, ddmmyyyy, at 200-207. For pledged collection the reader falls
// back on this date when the segment U has no movement date.
QString CabecalhoLote(const QString& credito)
{
    return Registro240("1").Em(9, QStringLiteral("R01")).Em(200, credito).Texto();
}

// Title key `chave` under account key 42; account number 000000123456 at 24 (23456 at
// 31); bank numbers "ABC" "123456789" "DEFGHIJK" at 38 (41/9 is 123456789, 47/11 is
// 789DEFGHIJK).
QString SegmentoT(int chave, const char* ocorrencia)
{
    // The control field at 106-130 is the account key in 10 digits followed by the title key in
    // 15: chave 101 gives 0000000042000000000000101. Tests that need another control field cut the
    // line at exactly these columns.
    return Registro240("3")
        .Em(9, QStringLiteral("00001"))
        .Em(14, QStringLiteral("T"))
        .Em(16, QString::fromLatin1(ocorrencia))
        .Em(24, QStringLiteral("000000123456"))
        .Em(38, QStringLiteral("ABC123456789DEFGHIJK"))
        .Em(106, QStringLiteral("0000000042%1").arg(chave, 15, 10, QChar(u'0')))
        .Texto();
}

// Amount paid (10000 + chave) cents, expenses 1.50.
QString SegmentoU(int chave, const QString& movimento = QStringLiteral("10012025"),
                  const QString& credito = QStringLiteral("13012025"))
{
    // The occurrence here is a fixed 06, whatever the segment T says, so a reader that took the
    // code from U would fail the CODIGO_OCORRENCIA checks. The amount at 78 is different for each
    // title: chave 101 gives 000000000010101, that is 101.01, so a U applied to the wrong row
    // shows in VALOR_PAGO.
    return Registro240("3")
        .Em(9, QStringLiteral("00002"))
        .Em(14, QStringLiteral("U"))
        .Em(16, QStringLiteral("06"))
        .Em(78, QStringLiteral("%1").arg(10000 + chave, 15, 10, QChar(u'0')))
        .Em(108, QStringLiteral("000000000000150"))
        .Em(138, movimento)
        .Em(146, credito)
        .Texto();
}

// Serves for any record where only the type counts: the tests use it for the file header "0" as
// well as for the trailers "5" and "9".
QString Trailer(const char* tipo) { return Registro240(tipo).Texto(); }

// GoogleTest makes a new fixture object for each test, so each test has its own folder, removed
// when the object is destroyed.
class LeitoresCnab240 : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no reader is started on a
    // folder that does not exist.
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // Everything the reader asks of ctx must be set before this call, which writes the file and
    // runs the routine at once. The file name is fixed because the expected name-check calls and
    // messages quote it; repeated calls in one test use the same path, each with a fresh context.
    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, RotinaRetorno rotina, const QStringList& linhas)
    {
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), linhas));
        return ExecutaRetorno(rotina, ctx);
    }

    QTemporaryDir pasta;
};

// One reader setup and what it must yield from the same lines. codigoBanco and banco are kept
// apart because the Sicoob reader works with 756 even when the return is marked 341.
struct Caso {
    const char* nome;
    RotinaRetorno rotina;
    double codigoBanco;     // of the return
    int item;
    int banco;              // given to the name check and the lookups
    // A slice of the 20 characters at 38: the whole field, 41-48, 47-57, or the digits of 38-46
    // padded with zeros to eleven. For Sicoob the 7 at 47 is the check digit and is left out,
    // which gives 00000123456.
    const char* nossoNumero;
    // The account field 000000123456 read from 24 gives 123456; for bank 341 it is read from 31
    // and gives 23456.
    int numeroConta;
    // EXECUTA_MOV_BANCARIO after T and after U for the occurrences 08, 25 and 17.
    int movimentoT[3], movimentoU[3];
};

// Runs the same three titles through each setup. The stores come in pairs, T then U, so title i is
// found at 2*i and 2*i+1 in ctx.gravadas.
TEST_F(LeitoresCnab240, UmaLinhaPorTituloDoSegmentoTCompletadaPeloU)
{
    // The flag triples show three settlement rules. With bank 1, 08 never sets the flag, while 25
    // and 17 set it only once U has come. With 341 all three set it already on T. With Sicoob only
    // 17 does, on both segments.
    const Caso casos[] = {
        {"generico 1", ImportaRetornoCobrancaCNAB240, 1, 0, 1, "ABC123456789DEFGHIJK", 123456, {0, 0, 0}, {0, 1, 1}},
        // Itaú's segment T has its number at 41-48 and the check digit at 49, whatever the
        // account's layout item: the row keeps the eight digits its CNAB 400 return gives.
        {"generico 341", ImportaRetornoCobrancaCNAB240, 341, 0, 341, "12345678", 23456, {1, 1, 1}, {1, 1, 1}},
        {"generico 341 item 1", ImportaRetornoCobrancaCNAB240, 341, 1, 341, "12345678", 23456, {1, 1, 1}, {1, 1, 1}},
        {"generico 1 item 1", ImportaRetornoCobrancaCNAB240, 1, 1, 1, "789DEFGHIJK", 123456, {0, 0, 0}, {0, 1, 1}},
        // Sicoob's number and check digit at 38-47 (the letters are no number): the row keeps
        // the eleven digits of its CNAB 400 return.
        {"sicoob", ImportaRetornoCobrancaSicoob, 341, 0, 756, "00000123456", 123456, {0, 0, 1}, {0, 0, 1}},
    };
    // The order must match the titles 101, 102 and 103 in the file below and the columns of
    // movimentoT and movimentoU.
    const char* const ocorrencias[] = {"08", "25", "17"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(c.codigoBanco);
        ctx.itemLayout = c.item;
        ctx.liquida[{6, c.banco}] = 1;   // never asked: the lists decide
        // Ten lines: file header, batch header, three pairs and two trailers. The last U has a
        // zero movement date, to check that it becomes null and not some default day.
        const ResultadoRetorno r =
            Le(ctx, c.rotina,
               {Trailer("0"), CabecalhoLote(QStringLiteral("15012025")), SegmentoT(101, "08"), SegmentoU(101),
                SegmentoT(102, "25"), SegmentoU(102), SegmentoT(103, "17"),
                SegmentoU(103, QStringLiteral("00000000")), Trailer("5"), Trailer("9")});
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 6u);   // each row stored on T and again on U
        // Six stores but three records: U completes the row that T inserted and adds none of its
        // own.
        EXPECT_EQ(ctx.retorno.RecordCount(), 3);
        // The progress counts each line of the file, headers and trailers too, not just the
        // segments that make rows.
        EXPECT_EQ(ctx.progressaoMaximo, 10);
        EXPECT_EQ(ctx.progressao, 10);

        // The full call log is compared, so an extra, missing or reordered lookup fails the test.
        // No BuscaInstrucaoBancoLiquida is expected, in contrast to the CNAB 400 file further
        // down.
        QStringList esperadas{QStringLiteral("NomeArquivoPadraoBanco(%1, CB150101.RET)").arg(c.banco)};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const int chave = 101 + i;
            const QString seuNumero = QStringLiteral("0000000042%1").arg(chave, 15, 10, QChar(u'0'));
            // The title key and account key 42 come out of the control field and are passed to the
            // lookups next to the bank's own number. BuscaDadosTitulo is expected twice in a row
            // for each title.
            esperadas << QStringLiteral("LocalizaSequencialTitulo(%1, %2, %3, 0)").arg(c.banco).arg(chave).arg(QString::fromLatin1(c.nossoNumero))
                      << QStringLiteral("LocalizaChaveConta(%1, %2, %3, %4, 42, 0)").arg(c.banco).arg(c.numeroConta).arg(seuNumero).arg(chave)
                      << QStringLiteral("BuscaDadosTitulo(42, 42, %1, 11111)").arg(chave)
                      << QStringLiteral("BuscaDadosTitulo(42, 42, %1, 11111)").arg(chave);

            // The row as stored on T: identification and occurrence are there, while amount and
            // dates still wait for U.
            const QVariantMap& t = ctx.gravadas[2 * i];
            EXPECT_EQ(t.value("SEU_NUMERO").toString(), seuNumero);
            EXPECT_EQ(t.value("NOSSO_NUMERO").toString(), QString::fromLatin1(c.nossoNumero));
            EXPECT_EQ(t.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), chave);
            EXPECT_EQ(t.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
            EXPECT_EQ(t.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
            EXPECT_EQ(t.value("CODIGO_OCORRENCIA").toDouble(), QString::fromLatin1(ocorrencias[i]).toDouble());
            // LINHA counts titles here, not lines of the file: title 101 is on the third line and
            // gets 1.
            EXPECT_EQ(t.value("LINHA").toDouble(), i + 1);
            EXPECT_EQ(t.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
            EXPECT_EQ(t.value("EXECUTA_MOV_BANCARIO").toDouble(), c.movimentoT[i]);
            EXPECT_EQ(t.value("VALOR_PAGO").toDouble(), 0);
            EXPECT_TRUE(t.value("DATA_MOVIMENTO").isNull());

            // The same row after U. An equal ID_ARQUIVO_RETORNO shows that it was edited in place,
            // and the fields taken from T must have survived.
            const QVariantMap& u = ctx.gravadas[2 * i + 1];
            EXPECT_EQ(u.value("ID_ARQUIVO_RETORNO"), t.value("ID_ARQUIVO_RETORNO"));
            EXPECT_EQ(u.value("NOSSO_NUMERO").toString(), QString::fromLatin1(c.nossoNumero));
            EXPECT_EQ(u.value("CODIGO_OCORRENCIA").toDouble(), QString::fromLatin1(ocorrencias[i]).toDouble());
            // The last two digits are cents: for chave 102 the field holds 10102 and the row must
            // hold 101.02.
            EXPECT_DOUBLE_EQ(u.value("VALOR_PAGO").toDouble(), (10000 + chave) / 100.0);
            EXPECT_DOUBLE_EQ(u.value("VALOR_DESPESA").toDouble(), 1.5);
            // 00000000 is no date.
            EXPECT_EQ(u.value("DATA_MOVIMENTO").toDateTime(), i < 2 ? Dia(2025, 1, 10) : QDateTime());
            // Checked apart from the value above, since a null field and one holding an invalid
            // date would both read back as QDateTime().
            EXPECT_EQ(u.value("DATA_MOVIMENTO").isNull(), i == 2);
            EXPECT_EQ(u.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
            EXPECT_EQ(u.value("MOTIVO_REJEICAO").toString(), QString());
            EXPECT_EQ(u.value("LINHA").toDouble(), i + 1);
            EXPECT_EQ(u.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
            EXPECT_EQ(u.value("EXECUTA_MOV_BANCARIO").toDouble(), c.movimentoU[i]);
            EXPECT_TRUE(u.value("DATA_OPERACAO").isNull());
        }
        EXPECT_EQ(ctx.chamadas, esperadas);
        EXPECT_TRUE(ctx.mensagens.empty());
    }
}

// A CNAB 240 file is one account's, as a CNAB 400 one: the account a segment T names (the
// module's control field, or the account number at 24-35 when the field is another
// system's) is checked against the return's, and a line of another account refuses the
// whole file, nothing read.
TEST_F(LeitoresCnab240, LinhaDeOutraContaRecusaOArquivo)
{
    const QString outraConta =
        QStringLiteral("O arquivo CB150101.RET não é um retorno da conta deste retorno: a linha 5 é de outra conta. Nada foi importado.");
    // Replaces columns 106-130 and keeps the rest: left(105) ends before the field and mid(130)
    // resumes at 131. The text is padded to 25 but not cut, so a longer one would shift the tail
    // of the line.
    const auto comControle = [](int chave, const char* controle) {
        return SegmentoT(chave, "06").left(105) + QString::fromLatin1(controle).leftJustified(25, u' ') + SegmentoT(chave, "06").mid(130);
    };
    struct CasoConta {
        const char* nome;
        QString segundoT;
        double contaDoNumero;   // the account the number 123456 at 24-35 is
        QString recusa;         // empty: read
    };
    // In the first case the number at 24-35 belongs to account 42 and the file is still refused,
    // so a valid key in the control field decides over the number. "PED6000-1/1" holds no such
    // key; there the number decides, and the result turns on whether it leads to 43 or 42.
    const CasoConta casos[] = {
        {"a chave de outra conta", comControle(102, "0000000043000000000000102"), 42, outraConta},
        {"a chave da conta", SegmentoT(102, "06"), 42, {}},
        {"controle de outro sistema e o numero de outra conta", comControle(102, "PED6000-1/1"), 43, outraConta},
        {"controle de outro sistema e o numero da conta", comControle(102, "PED6000-1/1"), 42, {}},
    };
    for (const RotinaRetorno rotina : {ImportaRetornoCobrancaCNAB240, ImportaRetornoCobrancaSicoob}) {
        for (const CasoConta& c : casos) {
            SCOPED_TRACE(c.nome);
            ContextoRetornoMemoria ctx;
            ctx.DefineCodigoBanco(1);
            ctx.itemLayout = 0;
            // The return belongs to account 42, the account key that SegmentoT writes; title 101
            // therefore passes the check in every case.
            ctx.DefineContaDoRetorno(42);
            // The key is the number as the reader extracts it. With bank 1 that is 123456; with
            // 341 the generic reader would look up 23456 and not find this entry.
            ctx.contasPorNumero[123456] = c.contaDoNumero;
            // A good pair comes before the line under test, so the refusal has to work in the
            // middle of a file and not only on its first segment.
            const ResultadoRetorno r = Le(ctx, rotina,
                                          {Trailer("0"), CabecalhoLote(QStringLiteral("15012025")), SegmentoT(101, "06"),
                                           SegmentoU(101), c.segundoT, SegmentoU(102), Trailer("5"), Trailer("9")});
            if (c.recusa.isEmpty()) {
                ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
                EXPECT_EQ(ctx.retorno.RecordCount(), 2);
                EXPECT_TRUE(ctx.mensagens.empty());
                continue;
            }
            // The reading ends there; the import keeps nothing of it.
            EXPECT_TRUE(r.abortou);
            ASSERT_EQ(ctx.mensagens.size(), 1u);
            EXPECT_EQ(ctx.mensagens[0].first, c.recusa);
        }
    }
}

// A U must complete only the row of the T just before it. If that T left no row, writing the U to
// the current row would put one title's payment on another.
TEST_F(LeitoresCnab240, SegmentosPerdidosNaoMexemNaLinhaDeOutroTitulo)
{
    // A segment U before any T; title 222's T fails its store: its U is skipped, and the
    // next T still takes the following number.
    for (RotinaRetorno rotina : {ImportaRetornoCobrancaCNAB240, ImportaRetornoCobrancaSicoob}) {
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        // Fails only the insert of title 222, which happens on its T. The state test limits the
        // failure to new rows, so edits made on a U go through.
        ctx.falhaAoGravar = [](const kt::DataSet& ds) {
            return ds.State() == kt::DataSetState::Insert
                   && ds.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat() == 222;
        };
        // The U of title 900 comes first, when there is no row at all to complete. The run must
        // still finish: neither the stray U nor the failed store ends the reading.
        ASSERT_TRUE(Le(ctx, rotina,
                       {CabecalhoLote(QStringLiteral("15012025")), SegmentoU(900), SegmentoT(111, "06"),
                        SegmentoU(111), SegmentoT(222, "06"), SegmentoU(222), SegmentoT(333, "06"), SegmentoU(333)})
                        .concluiu);
        // Two stores each for 111 and 333; nothing from 900 or 222.
        ASSERT_EQ(ctx.gravadas.size(), 4u);
        EXPECT_EQ(ctx.retorno.RecordCount(), 2);
        const double titulos[] = {111, 111, 333, 333};
        // Title 222 used up number 2 although its row was not kept, so 333 gets 3.
        const double linhas[] = {1, 1, 3, 3};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ctx.gravadas[i].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), titulos[i]) << i;
            EXPECT_EQ(ctx.gravadas[i].value("LINHA").toDouble(), linhas[i]) << i;
        }
        // 10111 cents from title 111's own U. A leak from the skipped segments would show as
        // 102.22 for 222 or 109.00 for 900.
        EXPECT_DOUBLE_EQ(ctx.gravadas[1].value("VALOR_PAGO").toDouble(), 101.11);
        EXPECT_DOUBLE_EQ(ctx.gravadas[3].value("VALOR_PAGO").toDouble(), 103.33);
    }
}

// For a pledged account (value 1) the credit date is the movement date; without one, the date of
// the latest batch header; without that, the credit date in U. Values 0 and 2 take U's credit date
// directly.
TEST_F(LeitoresCnab240, CobrancaCaucionadaNoCnab240)
{
    // The three source dates differ within each case, so the expected day tells which source was
    // used: for instance 10 for the movement, 15 or 20 for a batch header and 13 for the segment
    // U.
    struct CasoCaucao {
        double caucionada;
        QString movimento, credito;
        QStringList lotes;      // credit dates of the batch headers, in order
        QDateTime esperado;
    } casos[] = {
        {1, "10012025", "13012025", {"15012025"}, Dia(2025, 1, 10)},
        {1, "00000000", "13012025", {"15012025"}, Dia(2025, 1, 15)},
        {1, "00000000", "00000000", {"15012025"}, Dia(2025, 1, 15)},
        {1, "00000000", "13012025", {"00000000"}, Dia(2025, 1, 13)},
        {1, "00000000", "13012025", {}, Dia(2025, 1, 13)},
        {1, "00000000", "13012025", {"31022025"}, Dia(2025, 1, 13)},
        {1, "00000000", "13012025", {"15012025", "20012025"}, Dia(2025, 1, 20)},
        {0, "00000000", "13012025", {"15012025"}, Dia(2025, 1, 13)},
        {2, "10012025", "13012025", {"15012025"}, Dia(2025, 1, 13)},
    };
    // Both traces stay active to the end of the pass, so a failure names the pledge value, the
    // movement date and the batch dates together.
    for (const CasoCaucao& c : casos) {
        SCOPED_TRACE(c.caucionada);
        SCOPED_TRACE((c.movimento + u' ' + c.lotes.join(u',')).toStdString());
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        // Keyed by the account, 42, which the reader gets from the control field of the segment T.
        ctx.caucionada[42] = c.caucionada;
        QStringList linhas;
        // All batch headers go before the single pair. With 15012025 and 20012025 the second is
        // the one in force when U is read, hence 20 January; 31022025 is no calendar day and
        // counts as no date.
        for (const QString& d : c.lotes)
            linhas << CabecalhoLote(d);
        linhas << SegmentoT(101, "06") << SegmentoU(101, c.movimento, c.credito);
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, linhas).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        // Index 1 is the store made on U, the segment that carries the movement and credit dates.
        EXPECT_EQ(ctx.gravadas[1].value("DATA_CREDITO").toDateTime(), c.esperado);
    }
}

// Covers two ways of importing nothing: items 2 and 3 end normally without rows or messages, while
// a refused file name aborts with one warning.
TEST_F(LeitoresCnab240, ItensSemLeituraEMensagensDeNome)
{
    for (RotinaRetorno rotina : {ImportaRetornoCobrancaCNAB240, ImportaRetornoCobrancaSicoob}) {
        for (int item : {2, 3}) {
            ContextoRetornoMemoria ctx;
            ctx.DefineCodigoBanco(341);
            ctx.itemLayout = item;
            ASSERT_TRUE(Le(ctx, rotina, {SegmentoT(101, "06"), SegmentoU(101)}).concluiu) << item;
            EXPECT_TRUE(ctx.gravadas.empty()) << item;
            EXPECT_TRUE(ctx.mensagens.empty()) << item;
        }
    }
    // The generic reader checks the name under the return's own bank and shows its code; Sicoob
    // uses 756 and its own name for both layout items, though the return is marked 341.
    struct CasoNome {
        RotinaRetorno rotina;
        double codigoBanco;
        int item;
        const char* chamada;
        const char* banco;
    } casos[] = {
        {ImportaRetornoCobrancaCNAB240, 341, 0, "NomeArquivoPadraoBanco(341, CB150101.RET)", "Banco 341"},
        {ImportaRetornoCobrancaCNAB240, 1, 1, "NomeArquivoPadraoBanco(1, CB150101.RET)", "Banco 1"},
        {ImportaRetornoCobrancaSicoob, 341, 0, "NomeArquivoPadraoBanco(756, CB150101.RET)", "Banco do Sicoob"},
        {ImportaRetornoCobrancaSicoob, 341, 1, "NomeArquivoPadraoBanco(756, CB150101.RET)", "Banco do Sicoob"},
    };
    for (const CasoNome& c : casos) {
        SCOPED_TRACE(c.banco);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(c.codigoBanco);
        ctx.itemLayout = c.item;
        // Makes the context refuse the name, so the single logged call below also proves that the
        // reader stops before any lookup.
        ctx.nomeAceito = false;
        EXPECT_TRUE(Le(ctx, c.rotina, {SegmentoT(101, "06"), SegmentoU(101)}).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        EXPECT_EQ(ctx.chamadas, QStringList{QString::fromLatin1(c.chamada)});
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        // The \r is part of the expected text: the message breaks its line with a lone carriage
        // return.
        EXPECT_EQ(ctx.mensagens[0].first, U8("Nome do arquivo fora do padrão para o %1.\rVerifique os prefixos e "
                                             "extensões de retorno, cadastrados no Banco.")
                                              .arg(U8(c.banco)));
        EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
    }
}

// ---- Sicoob's CNAB 400 file (layout item 1) ------------------------------------------

QString CabecalhoSicoob(const char* data)
{
    // The date at 95-100 has six digits, ddmmyy, against the eight of the CNAB 240 batch header.
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(95, QString::fromLatin1(data)).Texto();
}

// Returned as a LinhaTeste and not as text, so a test can overwrite single fields with Em before
// calling Texto.
LinhaTeste DetalheSicoob(const char* ocorrencia)
{
    LinhaTeste l;
    // The 25 characters at 38 have the same make-up as the CNAB 240 control field: account 42 in
    // 10 digits, then title 12345 in 15. The 9999 at 189 is a decoy: a reader taking the fee from
    // there would store 99.99 and not 1.50.
    l.Em(1, QStringLiteral("1"))
        .Em(32, QStringLiteral("123456"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("SICOOB00063"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("130125"))
        .Em(182, QStringLiteral("0000150"))          // the fee, as real files carry it
        .Em(189, QStringLiteral("0000000009999"))    // not the fee
        .Em(254, QStringLiteral("0000000012345"))
        .Em(319, QStringLiteral("0017"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

// One line makes one complete row here, with a single store, as there is no second segment to wait
// for.
TEST_F(LeitoresCnab240, SicoobCnab400)
{
    ContextoRetornoMemoria ctx;
    ctx.itemLayout = 1;
    // Unlike in the CNAB 240 files, settlement is asked of the context here. Occurrence 06 is
    // listed and sets EXECUTA_MOV_BANCARIO; 02 is not and leaves it at 0.
    ctx.liquida[{6, 756}] = 1;
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaSicoob,
                   {CabecalhoSicoob("150125"), DetalheSicoob("06").Texto(), DetalheSicoob("02").Texto(),
                    LinhaTeste().Em(1, QStringLiteral("9")).Texto()})
                    .concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    EXPECT_EQ(ctx.retorno.RecordCount(), 2);
    const QVariantMap& g = ctx.gravadas[0];
    EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
    EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("SICOOB00063"));
    EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
    EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
    EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
    EXPECT_TRUE(g.value("DATA_OPERACAO").isNull());
    EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
    EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
    EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());
    EXPECT_EQ(g.value("LINHA").toDouble(), 2);
    EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
    EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
    EXPECT_EQ(ctx.gravadas[1].value("MOTIVO_REJEICAO").toString(), QString());
    // Only the first five calls are compared: the name check and the four lookups of the first
    // detail line, ending with the settlement question.
    EXPECT_EQ(ctx.chamadas.mid(0, 5), (QStringList{
                                          "NomeArquivoPadraoBanco(756, CB150101.RET)",
                                          "LocalizaSequencialTitulo(756, 12345, SICOOB00063, 0)",
                                          "LocalizaChaveConta(756, 123456, 0000000042000000000012345, 12345, 42, 0)",
                                          "BuscaDadosTitulo(42, 42, 12345, 11111)",
                                          "BuscaInstrucaoBancoLiquida(6, 756)",
                                      }));
    EXPECT_TRUE(ctx.mensagens.empty());
}

// The same order of dates as in CNAB 240, with the file header's date in place of the batch
// header's.
TEST_F(LeitoresCnab240, CobrancaCaucionadaNoSicoobCnab400)
{
    struct CasoCaucao {
        const char* cabecalho;   // nullptr: no header line
        const char* movimento;
        const char* credito;
        QDateTime esperado;
    } casos[] = {
        {"150125", "100125", "130125", Dia(2025, 1, 10)},
        {"150125", "000000", "130125", Dia(2025, 1, 15)},
        {"150125", "000000", "      ", Dia(2025, 1, 15)},
        {"000000", "000000", "130125", Dia(2025, 1, 13)},
        {nullptr, "000000", "130125", Dia(2025, 1, 13)},
        {"311399", "000000", "130125", Dia(2025, 1, 13)},
    };
    for (const CasoCaucao& c : casos) {
        // A std::string must not be built from a null pointer, so the case without a header is
        // shown as "-".
        SCOPED_TRACE(std::string(c.cabecalho ? c.cabecalho : "-") + " " + c.movimento);
        ContextoRetornoMemoria ctx;
        ctx.itemLayout = 1;
        ctx.caucionada[42] = 1;
        QStringList linhas;
        if (c.cabecalho)
            linhas << CabecalhoSicoob(c.cabecalho);
        // Overwrites the builder's defaults at 111 and 176; the other fields stay, so account 42
        // is still found and its pledge applies.
        linhas << DetalheSicoob("06")
                      .Em(111, QString::fromLatin1(c.movimento))
                      .Em(176, QString::fromLatin1(c.credito))
                      .Texto();
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaSicoob, linhas).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("DATA_CREDITO").toDateTime(), c.esperado);
    }
    // Not pledged: a blank credit date stays null, the header date is no fallback.
    ContextoRetornoMemoria ctx;
    ctx.itemLayout = 1;
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaSicoob,
                   {CabecalhoSicoob("150125"), DetalheSicoob("06").Em(176, QStringLiteral("      ")).Texto()})
                    .concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_TRUE(ctx.gravadas[0].value("DATA_CREDITO").isNull());
}

} // namespace
