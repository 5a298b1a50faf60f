/*
 * Exercises the database helper routines on the live test connection, and the two text helpers
 * without one. The `Rotinas` cases connect in SetUp and then share `Conexao()` with the routines
 * under test, so a change made inside an open transaction is visible to them before it is
 * committed. Stored results are read back by plain SQL rather than through the routine that wrote
 * them. Cases that must not leave their changes behind roll back or delete their own rows.
 */
#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "support/banco_teste.h"

#include <QBuffer>
#include <QThread>
#include <gtest/gtest.h>

using namespace kt;

namespace {

struct Rotinas : ::testing::Test {
    void SetUp() override { teste::ConectaTeste(); }
    // Takes the first column of the first row, so it serves for counts and also for a single
    // numeric value, as in the private-rows case below. It runs on the module's connection and
    // therefore sees that session's own rows.
    static qint64 conta(const QString& sql)
    {
        Query q(&Conexao());
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }
};

TEST_F(Rotinas, ServerClockIsTheStatementsOwn)
{
    // Two seconds of slack, because the server's time comes back in whole seconds: at 10:00:05.900
    // it reads 10:00:05, which is earlier than the local clock although nothing is wrong.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    // Both readings share one transaction, since PostgreSQL's `now()` keeps the transaction's
    // start time and would give the same value twice.
    Conexao().StartTransaction();
    const QDateTime a = DataHoraServidor(Conexao());
    // Longer than one second, so that the whole-second values must differ: 05.000 becomes 06.100,
    // read as 05 and 06.
    QThread::msleep(1100);
    const QDateTime b = DataHoraServidor(Conexao());
    Conexao().Rollback();
    EXPECT_GE(a, antes);
    EXPECT_GT(b, a);   // not frozen at the transaction's start
    EXPECT_EQ(a.time().msec(), 0);
}

TEST_F(Rotinas, DatabaseUserIsTheLoginNotTheRole)
{
    EXPECT_EQ(BuscaUsuarioBanco(Conexao()), QStringLiteral("kevra"));
}

TEST_F(Rotinas, ProximoSequencial)
{
    const double a = ProximoSequencial(Conexao(), QStringLiteral("  kevra_fin.seq_homologacao_boleto "));
    // Blanks around the name and its case do not matter: both spellings draw from one sequence,
    // hence `a + 1`. The check needs no other session to draw a number between the two calls.
    EXPECT_DOUBLE_EQ(ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SEQ_HOMOLOGACAO_BOLETO")), a + 1);
    struct Caso {
        QString nome, esperado;
    };
    // The refused name is quoted back trimmed. SQL inside the name is treated as part of an
    // unknown name, and an empty name leaves two blanks in the message.
    for (const Caso& c : std::vector<Caso>{
             {QStringLiteral("  kevra.nao_existe "), QStringLiteral("Sequence kevra.nao_existe não existe!")},
             {QStringLiteral("kevra_fin.seq_homologacao_boleto'); DELETE FROM kevra.config_kevra; --"),
              QStringLiteral("Sequence kevra_fin.seq_homologacao_boleto'); DELETE FROM kevra.config_kevra; -- não existe!")},
             {QString(), QStringLiteral("Sequence  não existe!")}}) {
        try {
            ProximoSequencial(Conexao(), c.nome);
            ADD_FAILURE() << c.nome.toStdString();
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem(), c.esperado);
        }
    }
    // The single settings row is still there, so the DELETE carried in the second name was not
    // executed.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.config_kevra")), 1);
}

TEST_F(Rotinas, BuscaValorCampo)
{
    teste::ExecutaComoDono(QStringLiteral("UPDATE kevra_fis.empresa SET nome_fantasia = NULL WHERE codigo_empresa = 12"));
    const QString tabela = QStringLiteral("kevra_fis.empresa");
    // No matching row gives an invalid QVariant, whereas a row whose column is NULL gives a valid,
    // empty string below. Callers can tell the two apart by `isValid()` alone.
    EXPECT_FALSE(BuscaValorCampo(Conexao(), tabela, QStringLiteral("razao_social"), QStringLiteral("codigo_empresa"), QString(), 999).isValid());
    const QVariant nulo = BuscaValorCampo(Conexao(), tabela, QStringLiteral("nome_fantasia"), QStringLiteral("codigo_empresa"), QString(), 12);
    EXPECT_TRUE(nulo.isValid());
    EXPECT_EQ(nulo.typeId(), QMetaType::QString);
    EXPECT_EQ(nulo.toString(), QString());
    // The numeric company code comes back as the text "1", not as a number.
    EXPECT_EQ(BuscaValorCampo(Conexao(), tabela, QStringLiteral("codigo_empresa"), QStringLiteral("cnpj"), QString(),
                              QStringLiteral("12.345.678/0001-95")),
              QVariant(QStringLiteral("1")));
    // The fifth argument narrows the search further: company 1 exists but fails `codigo_empresa >
    // 5`, so the result is that of a missing row.
    EXPECT_FALSE(BuscaValorCampo(Conexao(), tabela, QStringLiteral("razao_social"), QStringLiteral("codigo_empresa"),
                                 QStringLiteral("codigo_empresa > 5"), 1)
                     .isValid());
    EXPECT_THROW(BuscaValorCampo(Conexao(), QStringLiteral("kevra_fis.empresa; DROP TABLE x"), QStringLiteral("a"), QStringLiteral("b"),
                                 QString(), 1),
                 Erro);
}

TEST_F(Rotinas, BuscaConfiguracao)
{
    EXPECT_EQ(BuscaConfiguracao(Conexao(), QStringLiteral("versao_sistema")), QVariant(QStringLiteral("7.3.12")));
    // The setting's name is accepted in either case, and the value keeps the column's small
    // integer type, unlike the text that BuscaValorCampo gives for a number.
    EXPECT_EQ(BuscaConfiguracao(Conexao(), QStringLiteral("ATIVA_LOG_AUDITORIA")).typeId(), QMetaType::SChar);
    EXPECT_TRUE(BuscaConfiguracao(Conexao(), QStringLiteral("diretorio_temporario")).isNull());
    // The table's one row is deleted inside a transaction to reach the missing-row result; the
    // rollback brings it back for the cases that count it.
    Conexao().StartTransaction();
    Conexao().exec(QStringLiteral("DELETE FROM kevra.config_kevra"));
    EXPECT_FALSE(BuscaConfiguracao(Conexao(), QStringLiteral("versao_sistema")).isValid());
    Conexao().Rollback();
}

TEST_F(Rotinas, BuscaLogotipoEmpresa)
{
    auto grava = [](const QVariant& bytes) {
        Conexao().exec(QStringLiteral("UPDATE kevra_fis.empresa SET logotipo = :l WHERE codigo_empresa = 1"),
                       {{QStringLiteral("l"), bytes}});
    };
    // A QVariant built from a type alone is null, so this binds a NULL of the byte array type.
    grava(QVariant(QMetaType(QMetaType::QByteArray)));
    EXPECT_FALSE(BuscaLogotipoEmpresa(Conexao()).has_value());
    // Width and height differ so that swapped dimensions would show in the size check.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    grava(png);
    auto logo = BuscaLogotipoEmpresa(Conexao());
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(3, 2));
    grava(QByteArray("nao e imagem"));
    EXPECT_FALSE(BuscaLogotipoEmpresa(Conexao()).has_value());
    // A company whose row went after the host chose it.
    teste::ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fis.empresa (codigo_empresa, razao_social) VALUES (999, 'Sem logotipo')"));
    // The company is chosen while its row exists and the row is deleted afterwards. The lookup
    // then finds no row at all, another way to an empty result than the NULL and the undecodable
    // bytes above.
    Global_Library->SetEmpresa(999);
    teste::ExecutaComoDono(QStringLiteral("DELETE FROM kevra_fis.empresa WHERE codigo_empresa = 999"));
    EXPECT_FALSE(BuscaLogotipoEmpresa(Conexao()).has_value());
}

TEST_F(Rotinas, ExisteHomologacaoBoleto)
{
    Conexao().exec(QStringLiteral(
        "INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente, id_especie_cobranca, homologado) "
        "VALUES (9001, 50, 1, NULL), (9002, 50, 2, 0), (9003, 50, 3, 1)"));
    // The rows carry NULL, 0 and 1 in `homologado`, and all three count: what matters is that a
    // row exists for the account and species. Species 4 and account 51 have none.
    EXPECT_TRUE(ExisteHomologacaoBoleto(Conexao(), 50, 1));
    EXPECT_TRUE(ExisteHomologacaoBoleto(Conexao(), 50, 2));
    EXPECT_TRUE(ExisteHomologacaoBoleto(Conexao(), 50, 3));
    EXPECT_FALSE(ExisteHomologacaoBoleto(Conexao(), 50, 4));
    EXPECT_FALSE(ExisteHomologacaoBoleto(Conexao(), 51, 1));
    Conexao().exec(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto > 9000"));
}

TEST_F(Rotinas, InsereClausulaInDispatchesByType)
{
    LimpaClausulaIn(Conexao(), 77);
    struct Caso {
        QVariant valor;
        const char* coluna;   // nullptr: refused
    };
    const QDateTime quando(QDate(2026, 12, 15), QTime(8, 30, 0));
    // 6400000000 does not fit in 32 bits, so a narrowed value would be noticed. Acceptance goes by
    // the exact type, not by convertibility: quint8 passes while bool, quint16 and quint32 are
    // refused.
    const std::vector<Caso> casos = {
        {QVariant::fromValue<qint8>(8), "numero"},       {QVariant::fromValue<qint16>(16), "numero"},
        {QVariant::fromValue<qint32>(32), "numero"},     {QVariant::fromValue<qint64>(6400000000LL), "numero"},
        {QVariant::fromValue<quint8>(255), "numero"},    {QVariant::fromValue(1.5f), "numero"},
        {QVariant(2.25), "numero"},                      {QVariant(quando), "data"},
        {QVariant(QStringLiteral("abc")), "caracter"},   {QVariant(true), nullptr},
        {QVariant(), nullptr},                           {QVariant::fromValue<quint16>(1), nullptr},
        {QVariant::fromValue<quint32>(1), nullptr},      {QVariant(QByteArray("x")), nullptr},
    };
    int esperados = 0;
    for (const Caso& c : casos) {
        if (!c.coluna) {
            try {
                InsereClausulaIn(Conexao(), 77, c.valor);
                ADD_FAILURE() << c.valor.typeName();
            } catch (const Erro& e) {
                EXPECT_EQ(e.mensagem(), QStringLiteral("Tipo de dado inválido!"));
            }
            continue;
        }
        InsereClausulaIn(Conexao(), 77, c.valor);
        ++esperados;
        // Compares the rows filled in this column with the cases up to this one that name it. `c`
        // refers into the vector, so `&c - casos.data()` is its index: at the date, index 7, seven
        // numbers came before but the expected count for `data` is 1.
        EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 77 AND %1 IS NOT NULL").arg(QLatin1String(c.coluna))),
                  std::count_if(casos.begin(), casos.begin() + (&c - casos.data()) + 1,
                                [&](const Caso& o) { return o.coluna && QLatin1String(o.coluna) == QLatin1String(c.coluna); }))
            << c.valor.typeName();
    }
    // Nine of the fourteen cases are accepted; the equal total shows that the five refused ones
    // left no row.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 77")), esperados);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 77 AND numero = 6400000000")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 77 AND data = TIMESTAMP '2026-12-15 08:30:00'")), 1);
    LimpaClausulaIn(Conexao(), 77);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 77")), 0);
}

TEST_F(Rotinas, ClausulaInRowsArePrivateToTheConnection)
{
    LimpaClausulaIn(Conexao(), 7);
    InsereClausulaIn(Conexao(), 7, 101);
    // A second connection of the same login, set up as the module's.
    TGlobal_Library outra;
    outra.DBXConnection.Database = teste::ServidorTeste();
    outra.DBXConnection.UserName = QStringLiteral("kevra");
    outra.DBXConnection.Password = teste::SenhaTeste();
    outra.DBXConnection.Open();
    // The text is copied into a QByteArray because the result it is read from is a temporary.
    auto contaEm = [](Connection& c) {
        return QByteArray(c.exec(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 7")).text(0, 0));
    };
    EXPECT_EQ(contaEm(outra.DBXConnection), "0");
    outra.DBXConnection.exec(QStringLiteral("INSERT INTO kevra.clausula_in (chave, numero) VALUES (7, 202)"));
    outra.DBXConnection.exec(QStringLiteral("DELETE FROM kevra.clausula_in WHERE chave = 7"));
    // Reads the value, not a count: 101 survives although the other connection deleted key 7,
    // since that DELETE reached its own 202 alone.
    EXPECT_EQ(conta(QStringLiteral("SELECT numero FROM kevra.clausula_in WHERE chave = 7")), 101);
    EXPECT_EQ(contaEm(Conexao()), "1");
}

TEST(RotinasTexto, SubstituiTexto)
{
    // Matches are taken from the left without overlap, so "aaa" gives "b" plus the leftover "a".
    // An empty search text changes nothing, case matters, and inserted text is not searched again,
    // or "a" to "aa" would not end.
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("ba"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aXa"), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("aXa"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aab"));
}

TEST(RotinasTexto, SeparaTexto)
{
    // A trailing separator yields a last empty piece. Line ends are dropped rather than split on,
    // and each character of the second argument separates by itself. Empty text gives no pieces,
    // while a lone separator gives two empty ones.
    EXPECT_EQ(SeparaTexto(QStringLiteral("a;b;"), QStringLiteral(";")), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(SeparaTexto(QStringLiteral("a\r\nb;c"), QStringLiteral(";")), (QStringList{QStringLiteral("ab"), QStringLiteral("c")}));
    EXPECT_EQ(SeparaTexto(QStringLiteral("1,2;3"), QStringLiteral(",;")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(SeparaTexto(QString(), QStringLiteral(";")).isEmpty());
    EXPECT_EQ(SeparaTexto(QStringLiteral(";"), QStringLiteral(";")), (QStringList{QString(), QString()}));
}

} // namespace
