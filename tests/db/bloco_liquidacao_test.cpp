// The settlement of one return row on the real database: what it writes on the title,
// the return rows, the instructions and the receipts for each combination of its
// flags, its dates, and the complement check of a returned instruction.
#include "core/db/query.h"
#include "core/global_library.h"
#include "retorno/bloco_liquidacao.h"
#include "support/banco_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace kt;
using namespace kt::teste;

namespace {

// The seed SQL in SetUp and several checks spell 73001 and 73100 out as literals, so changing
// either constant alone would leave the parameters pointing at rows that were never inserted.
constexpr double kTitulo = 73001;
constexpr double kRetorno = 73100;

Connection& Con() { return Global_Library->DBXConnection; }

// The answer may hold several rows despite the name: cells are joined by a bar, rows by a line
// break, a null cell reads as ~ and no rows give an empty string. The expected strings below
// depend on that form, including the decimal comma.
QString Linha(const QString& sql, const QMap<QString, QVariant>& p = {}) { return Linhas(sql, p); }

QMap<QString, QVariant> T() { return {{QStringLiteral("T"), kTitulo}}; }

// Each test starts from one open title of 100.00 and a block whose parameters describe its
// settlement. It then changes the few parameters it is about, runs the block and reads the tables
// back.
class BlocoLiquidacao : public ::testing::Test {
protected:
    // Several tests call this again inside a loop or between two runs, so it must work on top of
    // its own leftovers: it removes what a run wrote, inserts the title again and builds a new
    // block.
    void SetUp() override
    {
        ConectaTeste();
        ExecutaComoDono(QStringLiteral(
            "DELETE FROM kevra_fin.relac_abatimento_cobranca WHERE id_recebimento_titulo IN"
            "  (SELECT id_recebimento_titulo FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 73001);"
            "DELETE FROM kevra_fin.relac_abatimento_cobranca WHERE sequencial_instrucao_receber IN"
            "  (SELECT sequencial_instrucao_receber FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = 73001);"
            "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 73001;"
            "DELETE FROM kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber = 73001;"
            "DELETE FROM kevra_fin.movimento_bancario WHERE documento = 'LIQ-73001';"
            "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = 73001;"
            "DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 73100;"
            "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = 73001;"
            "INSERT INTO kevra_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, gera_remessa, tipo_complemento)"
            "  VALUES (7301, 'Liquidação teste', 0, NULL), (7302, 'Abatimento teste', 0, 'N'),"
            "         (7303, 'Vencimento teste', 0, 'D'), (7304, 'Texto teste', 0, 'T')"
            "  ON CONFLICT (codigo_instrucao_cobranca) DO NOTHING;"
            "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente,"
            "  codigo_banco, valor, data_emissao, data_vencimento)"
            "  SELECT 73001, 1, 'LIQ-73001', min(codigo_cliente), 237, 100, '2025-01-02', '2025-02-02'"
            "    FROM kevra_fin.cliente;"
            "INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, data)"
            "  VALUES (73100, 1, 237, '2025-01-13') ON CONFLICT DO NOTHING;"
            "INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, sequencial_titulo_receber)"
            "  VALUES (73201, 73100, 73001), (73202, 73100, 73001), (73203, 73100, 73099);"));
        // A new block carries over no parameter from the previous case. Flags not set below, such
        // as LIQUIDACAO_PARCIAL or INSERE_RECEBIMENTO_FATURA, keep their initial state until a
        // test turns them on.
        bloco = std::make_unique<TBlocoLiquidacao>(&Con());
        // A settling row of an open title: a bank movement with its title receipt.
        p("NOSSO_NUMERO", QStringLiteral("00000012345"));
        p("SEQUENCIAL_TITULO_RECEBER", kTitulo);
        p("BAIXADO", 0);
        p("SITUACAO", QStringLiteral("O"));
        p("SEQUENCIAL_RETORNO", kRetorno);
        p("INSERE_INSTRUCAO", 1);
        p("INSTRUCAO_RETORNADA", 7301);
        // The operation and credit dates are three days apart, so a run that swapped them would
        // show in the dates read back.
        p("DATA_OPERACAO", QDateTime(QDate(2025, 1, 10), QTime()));
        p("DATA_CREDITO", QDateTime(QDate(2025, 1, 13), QTime()));
        p("INSERE_RECEBIMENTO", 1);
        p("CODIGO_TIPO_BAIXA", 3);
        // The amounts agree with each other: 100 gross less 5 discount plus 0 addition is the 95
        // paid. Tests that change one of them alone rely on the others staying as they are here.
        p("VALOR_PAGO", 95.0);
        p("VALOR_BRUTO", 100.0);
        p("VALOR_DESCONTO", 5.0);
        p("VALOR_ACRESCIMO", 0.0);
        // Both accounts are always supplied, but a receipt takes one only along with its amount:
        // with addition 0 and discount 5 it stores no addition account and discount account 12.
        p("CONTA_ACRESCIMO1", 11);
        p("CONTA_DESCONTO1", 12);
        p("CODIGO_HISTORICO", 400);
        p("SEQUENCIAL_CONTA_CORRENTE", 1);
        p("NUMERO_TITULO", QStringLiteral("LIQ-73001"));
        p("CODIGO_ESPECIE_MOVIMENTO", QStringLiteral("CR"));
        p("CODIGO_EMPRESA", 1);
        // This only says which instruction an abatement would use; nothing is inserted for it
        // until INSERE_INSTRUCAO_ABATIMENTO is set too.
        p("INSTRUCAO_ABATIMENTO_COBRANCA", 7302);
    }

    // An unknown name makes ParamByName throw, so a misspelt parameter stops the test instead of
    // being ignored. A value stays set for later runs of the same block.
    void p(const char* nome, const QVariant& v) { bloco->ParamByName(QString::fromLatin1(nome)).SetValue(v); }

    // The cells are type, date, gross, net, addition and its account, discount and its account.
    // There is no ORDER BY, so the comparison holds only while the title has at most one receipt.
    QString Recebimentos()
    {
        return Linha(QStringLiteral("SELECT codigo_tipo_baixa, to_char(data, 'DD/MM/YYYY'), valor_bruto, valor_liquido,"
                                    " acrescimo1, conta_acrescimo1, desconto1, conta_desconto1"
                                    " FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = :T"),
                     T());
    }
    // Ordering by the key puts the returned instruction ahead of the abatement one, which the
    // two-row expectations need.
    QString Instrucoes()
    {
        return Linha(QStringLiteral("SELECT codigo_instrucao_cobranca, complemento, sequencial_retorno"
                                    " FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = :T"
                                    " ORDER BY sequencial_instrucao_receber"),
                     T());
    }

    std::unique_ptr<TBlocoLiquidacao> bloco;
};

// This is the full path, with the optional title updates switched on as well, so every table the
// row touches is checked after a single run.
TEST_F(BlocoLiquidacao, LinhaQueLiquidaGravaMovimentoRecebimentoInstrucaoESituacao)
{
    p("ATUALIZA_NOSSO_NUMERO", 1);
    p("IDENTIFICADOR_TITULO_BANCO", 555);
    p("RETORNA_TIT_CARTEIRA_COBRANCA", 1);
    bloco->ExecSQL();

    // The title's received value comes out as the gross 100, not the 95 paid, and its settlement
    // date is the operation date. The user is compared inside the query so that the test does not
    // depend on which login runs it.
    EXPECT_EQ(Linha(QStringLiteral("SELECT numero_titulo_banco, identificador_titulo_banco, retornado_carteira_cobranca,"
                                   " usuario_retorno_carteira = session_user AS u, data_retorno_carteira IS NOT NULL AS d,"
                                   " to_char(data_baixa, 'DD/MM/YYYY'), valor_recebido"
                                   " FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("00000012345|555|1|True|True|10/01/2025|100"));
    // Every line of the title in this return, and no other title's.
    EXPECT_EQ(Linha(QStringLiteral("SELECT id_arquivo_retorno, situacao FROM kevra_fin.arquivo_retorno"
                                   " WHERE sequencial_retorno = 73100 ORDER BY 1")),
              QStringLiteral("73201|O\n73202|O\n73203|~"));
    // The complement is a stored dash, not a null, which would read as ~.
    EXPECT_EQ(Instrucoes(), QStringLiteral("7301|-|73100"));
    // The instruction keeps the user as the role's oid in text form, unlike the title above, which
    // keeps the role's name. Its date is the server's current day with the time cut off, not a
    // date from the return.
    EXPECT_EQ(Linha(QStringLiteral("SELECT usuario = (SELECT oid::text FROM pg_roles WHERE rolname = session_user) AS u,"
                                   " data = date_trunc('day', clock_timestamp()) AS d"
                                   " FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("True|True"));
    // The movement is dated by the credit date, the receipt by the operation date.
    EXPECT_EQ(Linha(QStringLiteral("SELECT origem, codigo_historico, valor, sequencial_conta_corrente,"
                                   " to_char(data, 'DD/MM/YYYY'), codigo_especie_movimento, codigo_empresa"
                                   " FROM kevra_fin.movimento_bancario WHERE documento = 'LIQ-73001'")),
              QStringLiteral("R|400|95|1|13/01/2025|CR|1"));
    EXPECT_EQ(Recebimentos(), QStringLiteral("3|10/01/2025|100|95|0|~|5|12"));
    // The join finds a row only if the receipt carries the key of an existing movement, so a count
    // of 1 shows that the two were linked and not merely both inserted.
    EXPECT_EQ(Linha(QStringLiteral("SELECT count(*) FROM kevra_fin.recebimento_titulo r"
                                   " JOIN kevra_fin.movimento_bancario m USING (sequencial_movimento_bancario)"
                                   " WHERE r.sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("1"));
    EXPECT_GT(bloco->UltimoRecebimentoTitulo(), 0);
    // The switch must read 1 after a successful run, as it must after a failed one, which
    // FalhaDeUmComandoLevantaERestauraAValidacao checks.
    EXPECT_EQ(Linha(QStringLiteral("SELECT pkg_titulo_receber.get_valida_vencimento()")), QStringLiteral("1"));
}

TEST_F(BlocoLiquidacao, TituloJaBaixadoSoRecebeNumeroSituacaoEInstrucao)
{
    // The row itself has no settlement date, so the BAIXADO parameter alone is what holds back the
    // receipt. A bank number of a single dot counts as no number and is replaced by 00000012345,
    // while the 999 of the next test is kept.
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET data_baixa = NULL, numero_titulo_banco = '.'"
                                   " WHERE sequencial_titulo_receber = 73001"));
    p("BAIXADO", 1);
    p("ATUALIZA_NOSSO_NUMERO", 1);
    // The flag is on, yet only instruction 7301 is expected below: a title already settled gets no
    // abatement instruction.
    p("INSERE_INSTRUCAO_ABATIMENTO", 1);
    bloco->ExecSQL();
    EXPECT_EQ(Linha(QStringLiteral("SELECT numero_titulo_banco, data_retorno_carteira FROM kevra_fin.titulo_receber"
                                   " WHERE sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("00000012345|~"));
    EXPECT_EQ(Instrucoes(), QStringLiteral("7301|-|73100"));
    EXPECT_EQ(Recebimentos(), QString());
    EXPECT_EQ(Linha(QStringLiteral("SELECT count(*) FROM kevra_fin.movimento_bancario WHERE documento = 'LIQ-73001'")),
              QStringLiteral("0"));
}

TEST_F(BlocoLiquidacao, NumeroDoBancoSoEmTituloSemNumero)
{
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = '999'"
                                   " WHERE sequencial_titulo_receber = 73001"));
    p("ATUALIZA_NOSSO_NUMERO", 1);
    p("INSERE_RECEBIMENTO", 0);
    bloco->ExecSQL();
    EXPECT_EQ(Linha(QStringLiteral("SELECT numero_titulo_banco FROM kevra_fin.titulo_receber"
                                   " WHERE sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("999"));
}

TEST_F(BlocoLiquidacao, CorrespondenteECarteiraComparadosComOsValoresGravados)
{
    struct Caso {
        const char* carteiraGravada;   // NULL: none
        QVariant correspondente, carteira;
        const char* esperado;
    } casos[] = {
        {"NULL", QStringLiteral("CORR1"), 9, "~|~"},        // nothing stored: both stay null
        {"5", QStringLiteral("CORR1"), 9, "CORR1|9"},       // another portfolio: both written
        {"9", QStringLiteral("CORR1"), 9, "~|9"},           // same portfolio: unchanged
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.carteiraGravada);
        // The stored portfolio is pasted into the statement as text, so that "NULL" becomes the
        // SQL null and "5" a number. Clearing the correspondent's number here keeps one case's
        // write from passing for the next one's.
        ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET nosso_numero_bcocorrespondente = NULL,"
                                       " carteira_retorno_banco = %1 WHERE sequencial_titulo_receber = 73001")
                            .arg(QString::fromLatin1(c.carteiraGravada)));
        p("NOSSO_NUMERO_BCOCORRESPONDENTE", c.correspondente);
        p("CARTEIRA_RETORNO_BANCO", c.carteira);
        // The loop reuses one title and one block without SetUp, so receipts and instructions are
        // switched off to keep them from piling up from case to case.
        p("INSERE_RECEBIMENTO", 0);
        p("INSERE_INSTRUCAO", 0);
        bloco->ExecSQL();
        EXPECT_EQ(Linha(QStringLiteral("SELECT nosso_numero_bcocorrespondente, carteira_retorno_banco"
                                       " FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = :T"),
                        T()),
                  QString::fromLatin1(c.esperado));
    }
}

TEST_F(BlocoLiquidacao, IdentificadorSemValorNaoMudaOTitulo)
{
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET identificador_titulo_banco = NULL"
                                   " WHERE sequencial_titulo_receber = 73001"));
    p("IDENTIFICADOR_TITULO_BANCO", QVariant());
    p("INSERE_RECEBIMENTO", 0);
    bloco->ExecSQL();
    EXPECT_EQ(Linha(QStringLiteral("SELECT identificador_titulo_banco FROM kevra_fin.titulo_receber"
                                   " WHERE sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("~"));
}

TEST_F(BlocoLiquidacao, DatasVaziasDatamALiquidacaoDeHoje)
{
    // Three forms count as no date: a null, 30 December 1899, which is day zero of Delphi's date
    // type, and a date as late as June 1900. A check for null or day zero alone would fail the
    // third.
    for (const QVariant& vazia : {QVariant(), QVariant(QDateTime(QDate(1899, 12, 30), QTime())),
                                  QVariant(QDateTime(QDate(1900, 6, 1), QTime()))}) {
        // The title is rebuilt for each form because the queries below expect exactly one receipt
        // and one movement.
        SetUp();
        p("DATA_OPERACAO", vazia);
        p("DATA_CREDITO", vazia);
        bloco->ExecSQL();
        // Today is taken from the server's clock, the one the checked dates are compared with, so
        // a client in another time zone gives the same result.
        const QString hoje = Linha(QStringLiteral("SELECT to_char(clock_timestamp(), 'DD/MM/YYYY')"));
        EXPECT_EQ(Linha(QStringLiteral("SELECT to_char(data, 'DD/MM/YYYY') FROM kevra_fin.recebimento_titulo"
                                       " WHERE sequencial_titulo_receber = :T"),
                        T()),
                  hoje);
        EXPECT_EQ(Linha(QStringLiteral("SELECT to_char(data, 'DD/MM/YYYY HH24:MI') FROM kevra_fin.movimento_bancario"
                                       " WHERE documento = 'LIQ-73001'")),
                  hoje + QStringLiteral(" 00:00"));
    }
}

TEST_F(BlocoLiquidacao, ParcialEAbatimentoMudamBrutoEDesconto)
{
    // In the first two cases the receipt shows no discount and a gross of 95. The 5.555 tells
    // where that comes from: 100 less 5.555 would be 94.445, so the gross follows the amount paid.
    // The same 5.555 becomes the abatement's complement, rounded to cents with a decimal comma,
    // 5,56. In the third case the gross stays 100 and the addition of 2.5 brings in account 11.
    struct Caso {
        const char* nome;
        int parcial, abatimento;
        double desconto, acrescimo;
        const char* recebimento;
        const char* instrucoes;
        bool relacao;
    } casos[] = {
        {"parcial com desconto", 1, 0, 5, 0, "3|10/01/2025|95|95|0|~|0|~", "7301|-|73100", false},
        {"abatimento", 0, 1, 5.555, 0, "3|10/01/2025|95|95|0|~|0|~", "7301|-|73100\n7302|5,56|73100", true},
        {"sem desconto", 0, 0, 0, 2.5, "3|10/01/2025|100|95|2,5|11|0|~", "7301|-|73100", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        p("LIQUIDACAO_PARCIAL", c.parcial);
        p("INSERE_INSTRUCAO_ABATIMENTO", c.abatimento);
        p("VALOR_DESCONTO", c.desconto);
        p("VALOR_ACRESCIMO", c.acrescimo);
        bloco->ExecSQL();
        EXPECT_EQ(Recebimentos(), QString::fromLatin1(c.recebimento));
        EXPECT_EQ(Instrucoes(), QString::fromLatin1(c.instrucoes));
        // Joining through both the receipt and instruction 7302 counts a link only if its two ends
        // exist and belong together.
        EXPECT_EQ(Linha(QStringLiteral("SELECT count(*) FROM kevra_fin.relac_abatimento_cobranca a"
                                       " JOIN kevra_fin.recebimento_titulo r USING (id_recebimento_titulo)"
                                       " JOIN kevra_fin.instrucao_titulo i USING (sequencial_instrucao_receber)"
                                       " WHERE r.sequencial_titulo_receber = :T AND i.codigo_instrucao_cobranca = 7302"),
                        T()),
                  c.relacao ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(BlocoLiquidacao, ReciboDeFatura)
{
    // The discount account needs an amount above zero, not merely different from zero: 5 stores
    // account 12, while 0 and -1 store none, although the -1 itself is kept as the discount.
    struct Caso {
        double desconto;
        int abatimento;
        const char* esperado;
    } casos[] = {
        {5, 0, "73001|3|10/01/2025|10/01/2025|100|95|0|0|5|0|~|~|12|~"},
        {0, 0, "73001|3|10/01/2025|10/01/2025|100|95|0|0|0|0|~|~|~|~"},
        {-1, 0, "73001|3|10/01/2025|10/01/2025|100|95|0|0|-1|0|~|~|~|~"},
    };
    for (const Caso& c : casos) {
        SetUp();
        // INSERE_RECEBIMENTO is still 1 from SetUp, so both kinds of receipt are asked for and the
        // test shows which one is written.
        p("INSERE_RECEBIMENTO_FATURA", 1);
        p("VALOR_DESCONTO", c.desconto);
        p("INSERE_INSTRUCAO_ABATIMENTO", c.abatimento);
        bloco->ExecSQL();
        EXPECT_EQ(Linha(QStringLiteral("SELECT sequencial_titulo_receber, codigo_tipo_baixa, to_char(data, 'DD/MM/YYYY'),"
                                       " to_char(data_base, 'DD/MM/YYYY') AS base, valor_bruto, valor_liquido, acrescimo1,"
                                       " acrescimo2, desconto1, desconto2, conta_acrescimo1, conta_acrescimo2,"
                                       " conta_desconto1, conta_desconto2"
                                       " FROM kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber = :T"),
                        T()),
                  QString::fromLatin1(c.esperado))
            << c.desconto;
        // An invoice receipt wins over the bank movement.
        EXPECT_EQ(Recebimentos(), QString());
    }
}

TEST_F(BlocoLiquidacao, AbatimentoSemReciboDoTituloNaoSeRelacionaComReciboAlheio)
{
    // A receipt of another row drawn earlier on the connection.
    bloco->ExecSQL();
    // The key drawn here is what a later run on the same connection could wrongly pick up. SetUp
    // then deletes that receipt and replaces the block, but not the connection.
    const double anterior = bloco->UltimoRecebimentoTitulo();
    ASSERT_GT(anterior, 0);
    SetUp();
    p("INSERE_RECEBIMENTO", 0);
    p("INSERE_INSTRUCAO_ABATIMENTO", 1);
    bloco->ExecSQL();
    EXPECT_EQ(Instrucoes(), QStringLiteral("7301|-|73100\n7302|5|73100"));
    // Unlike the count in the previous abatement test, this one does not join the receipts, so a
    // link to any receipt at all would be counted. The instruction itself is still written, with
    // complement 5.
    EXPECT_EQ(Linha(QStringLiteral("SELECT count(*) FROM kevra_fin.relac_abatimento_cobranca a"
                                   " JOIN kevra_fin.instrucao_titulo i USING (sequencial_instrucao_receber)"
                                   " WHERE i.sequencial_titulo_receber = :T"),
                    T()),
              QStringLiteral("0"));
}

TEST_F(BlocoLiquidacao, FalhaDeUmComandoLevantaERestauraAValidacao)
{
    p("INSERE_RECEBIMENTO", 0);
    p("INSTRUCAO_RETORNADA", 9999);   // no such instruction: the insert fails
    EXPECT_ANY_THROW(bloco->ExecSQL());
    EXPECT_EQ(Linha(QStringLiteral("SELECT pkg_titulo_receber.get_valida_vencimento()")), QStringLiteral("1"));
    EXPECT_THROW(bloco->ParamByName(QStringLiteral("NAO_EXISTE")), Erro);
    // The count is fixed on purpose of the contract with callers: adding or removing a parameter
    // of the block means updating it here.
    EXPECT_EQ(TBlocoLiquidacao::NomesParametros().size(), 33);
}

TEST_F(BlocoLiquidacao, ComplementoDaInstrucaoConfereComOTipo)
{
    // The complement is checked by the type SetUp gave the instruction. Type D wants a real
    // calendar date, so 32/01/2025 fails; type N wants a number with dot for thousands and comma
    // for decimals, so 1.234,56 passes and 12a fails; both refuse a null. Type T accepts free
    // text, and an instruction with no type, or one that does not exist, is not checked.
    struct Caso {
        int instrucao;
        QVariant complemento;
        bool passa;
    } casos[] = {
        {7303, QStringLiteral("15/01/2025"), true},  {7303, QStringLiteral("32/01/2025"), false},
        {7303, QVariant(), false},                   {7302, QStringLiteral("1.234,56"), true},
        {7302, QStringLiteral("12a"), false},        {7302, QVariant(), false},
        {7304, QStringLiteral("qualquer"), true},    {7301, QVariant(), true},
        {9999, QStringLiteral("x"), true},
    };
    for (const Caso& c : casos) {
        TValidaInstrucao v(&Con());
        v.ParamByName(QStringLiteral("codigo_instrucao_cobranca")).SetValue(c.instrucao);
        v.ParamByName(QStringLiteral("complemento")).SetValue(c.complemento);
        if (c.passa) {
            EXPECT_NO_THROW(v.ExecSQL()) << c.instrucao << " " << c.complemento.toString().toStdString();
        } else {
            EXPECT_ANY_THROW(v.ExecSQL()) << c.instrucao << " " << c.complemento.toString().toStdString();
        }
    }
}

} // namespace

// The question of which payments of a round trip the ledger holds looks each one up by the
// ledger's key, however many rows the ledger has: for a ledger of a few thousand rows a hash
// of the whole table looks cheaper to the planner than 200 lookups. It finds
// the payments posted, wherever they are in the list, and no other.
TEST_F(BlocoLiquidacao, OsPagamentosDeUmaViagemSaoBuscadosPelaChaveDoLivro)
{
    Connection& c = Con();
    // The scan counter read below covers only the current transaction, so the inserts, both
    // readings and the lookup must all stay inside this one.
    c.StartTransaction();
    // The guard takes the 5000 ledger rows away again however the test ends, including when an
    // exception leaves it early.
    const auto desfaz = qScopeGuard([&c] { c.Rollback(); });
    // Row g is numbered N followed by 730000 + g, without leading zeros, and sits in return 73900
    // + g % 7 at line g. Row 10 is therefore N730010, in return 73903 because 10 % 7 is 3.
    c.exec(QStringLiteral(
        "INSERT INTO kevra_fin.pagamento_lancado (codigo_banco, sequencial_conta_corrente, numero_pagamento, codigo_ocorrencia,"
        " data_ocorrencia, valor, sequencial_retorno, linha)"
        " SELECT 237, 1, 'N' || (730000 + g), 6, TIMESTAMP '2025-01-10', 95, 73900 + g % 7, g FROM generate_series(1, 5000) g"));
    std::vector<TBlocoLiquidacao::Pagamento> pagamentos;
    // Three payments take ledger numbers and the other 197 take 740000 + i, beyond the ledger's
    // last number, 735000. The numbers are padded to eleven digits, as in 00000730010, so the
    // lookup must bring them to the ledger's form before comparing.
    for (int i = 1; i <= 200; ++i) {
        TBlocoLiquidacao::Pagamento p;
        p.banco = 237.0;
        p.contaOriginal = 1.0;
        // Posted: lines 1, 100 and 200 of the list, under the numbers of ledger rows 10, 20, 30.
        const int lancado = i == 1 ? 10 : i == 100 ? 20 : i == 200 ? 30 : 0;
        // Bradesco's eleven digits, as its readers give them.
        p.nossoNumero = QStringLiteral("%1").arg(lancado ? 730000 + lancado : 740000 + i, 11, 10, QChar(u'0'));
        p.ocorrencia = 6.0;
        // The ledger rows are dated midnight and the payments 15:30 of the same day, so a match
        // must not depend on the time.
        p.dataMovimento = QDateTime(QDate(2025, 1, 10), QTime(15, 30));
        p.valor = 95.0;
        pagamentos.push_back(p);
    }
    // For a table, PostgreSQL's function counts sequential scans only; index scans are counted
    // under the index. An unchanged figure therefore means that the ledger was reached through an
    // index.
    const auto lidas = [&c] {
        return QByteArray(c.exec(QStringLiteral("SELECT pg_stat_get_xact_numscans('kevra_fin.pagamento_lancado'::regclass)"))
                              .text(0, 0))
            .toLongLong();
    };
    const qint64 antes = lidas();
    const Connection::Lote lote = c.execBatch({TBlocoLiquidacao::ConsultaPagamentos(&c, pagamentos)});
    lote.confirma();
    EXPECT_EQ(lidas(), antes) << "the ledger was read whole";
    const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(lote.resultados.front());
    QStringList achados;
    // The order is the payment's zero-based place in the list, so the payments made with i of 1,
    // 100 and 200 come back as 0, 99 and 199. Rows 20 and 30 give returns 73906 and 73902, from
    // remainders 6 and 2.
    for (const auto& [ordem, l] : lancados)
        achados << QStringLiteral("%1:%2/%3").arg(ordem).arg(l.retorno, l.linha);
    EXPECT_EQ(achados.join(u' '), QStringLiteral("0:73903/10 99:73906/20 199:73902/30"));
}
