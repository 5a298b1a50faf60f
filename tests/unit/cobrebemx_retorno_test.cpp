// The return reading through the CobreBemX component: what the module hands the component
// (account, file, layout), how each occurrence it reports becomes a return row and which
// lookups it calls, the Caixa searches, a bad occurrence, the refused file name; and the
// stand-in component reading a hand-built file of its own kind.
#include "contas_cobranca/cobrebemx.h"
#include "retorno/cobrebemx_retorno.h"

#include "core/erros.h"
#include "support/contexto_retorno_memoria.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace kt::teste;
using CobreBemX::TOcorrenciaCobranca;

// What the module had given the component when it was asked to read.
struct Entregue {
    QString agencia, conta, diretorio, arquivo, layout;
    // Counted by the factory, so a test can tell that no component was created at all.
    int criados = 0;
    int ocorrenciasAntes = -1;   // occurrences the component held when asked to read
};

// Plays the component: records what it was given and reports the occurrences of the script.
class ComponenteRoteiro : public CobreBemX::ContaCorrente {
public:
    // Keeps a reference to the fixture's record, which is still there to inspect after the module
    // has destroyed the component; the script is copied.
    ComponenteRoteiro(Entregue& e, std::vector<TOcorrenciaCobranca> o) : entregue_(e), ocorrencias_(std::move(o))
    {
        OcorrenciasCobranca.Add();   // a leftover the module must clear
    }
    void CarregaArquivosRetorno() override
    {
        // The assignment replaces the whole record, so the factory's count is carried over by
        // hand. Count() is taken before the script is added, and so shows what the module left in
        // the list.
        entregue_ = {CodigoAgencia, NumeroContaCorrente, ArquivoRetorno.Diretorio, ArquivoRetorno.Arquivo, ArquivoRetorno.Layout,
                     entregue_.criados, OcorrenciasCobranca.Count()};
        for (const TOcorrenciaCobranca& o : ocorrencias_)
            OcorrenciasCobranca.Itens.push_back(o);
    }

private:
    Entregue& entregue_;
    std::vector<TOcorrenciaCobranca> ocorrencias_;
};

// A complete occurrence with the same account, dates and amounts each time; tests vary the keys,
// the code and the flag, and then alter single fields for the odd cases.
TOcorrenciaCobranca Ocorrencia(const char* controle, const char* nosso, const char* codigo, bool pagamento,
                               std::initializer_list<const char*> motivos = {})
{
    TOcorrenciaCobranca o;
    o.NumeroControle = QString::fromLatin1(controle);
    o.ContaCorrente = QStringLiteral("12345");
    o.NossoNumero = QString::fromLatin1(nosso);
    o.CodigoOcorrencia = QString::fromLatin1(codigo);
    // Day first: 7 December, credited on the 8th.
    o.DataOcorrencia = QStringLiteral("07/12/2026");
    o.DataCredito = QStringLiteral("08/12/2026");
    o.ValorTaxaCobranca = 2.45;
    o.ValorOutrasDespesas = 0.30;
    o.ValorPago = 1500;
    o.Pagamento = pagamento;
    for (const char* m : motivos)
        o.MotivosOcorrencia.Add().Descricao = QString::fromUtf8(m);
    return o;
}

struct LeituraCobreBemX : ::testing::Test {
    ContextoRetornoMemoria ctx;
    kt::DataSet conta{QStringLiteral("qryContaCorrente")};
    Entregue entregue;
    std::vector<TOcorrenciaCobranca> ocorrencias;
    // The factory is global to the process, so the one found at the start is kept and put back in
    // TearDown.
    CobreBemX::Fabrica anterior;

    void SetUp() override
    {
        for (const char* n : {"CODIGO_AGENCIA", "DIGITO_AGENCIA", "NUMERO_CONTA", "DIGITO_CONTA"})
            conta.AddField(QString::fromLatin1(n), kt::FieldType::String);
        conta.AddField(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), kt::FieldType::Float);
        conta.CreateDataSet();
        conta.Append();
        conta.FieldByName(QStringLiteral("CODIGO_AGENCIA")).SetAsString(QStringLiteral("3393"));
        conta.FieldByName(QStringLiteral("DIGITO_AGENCIA")).SetAsString(QStringLiteral("5"));
        // Leading zeros are kept as text: the component is expected to receive them.
        conta.FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(QStringLiteral("0012345"));
        conta.FieldByName(QStringLiteral("DIGITO_CONTA")).SetAsString(QStringLiteral("6"));
        // Differs from the account 1 in the control numbers, so a test can see which of the two
        // sources a row's account came from.
        conta.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(7);
        conta.Post();
        // No such file has to exist, as the scripted component does not open one.
        ctx.DefineArquivoImportado(QStringLiteral("/srv/retornos/CB081201.RET"));
        // The script is read when the module creates the component, so a test can fill ocorrencias
        // after SetUp and change it between readings.
        anterior = CobreBemX::InstalaFabrica([this] {
            ++entregue.criados;
            return std::make_unique<ComponenteRoteiro>(entregue, ocorrencias);
        });
    }
    void TearDown() override { CobreBemX::InstalaFabrica(anterior); }

    ResultadoRetorno Le(double banco, int itemLayout = 1) { return Le(ctx, banco, itemLayout); }
    // Takes its own context, hiding the fixture's, for tests that run several cases and need empty
    // tables for each.
    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, double banco, int itemLayout = 1)
    {
        ctx.itemLayout = itemLayout;
        TLeituraCobreBemX::Retorno r;
        r.codigoBanco = banco;
        r.nomeBanco = QStringLiteral("Banco Bradesco");
        r.diretorio = QStringLiteral("/srv/retornos");
        // Passed as a pointer to the fixture's dataset, which outlives the reading.
        r.conta = &conta;
        TLeituraCobreBemX leitura(ctx, r);
        ResultadoRetorno res;
        try {
            leitura.LeArquivoCobreBemX();
            // Reached when the reading returns normally. The three outcomes are kept apart:
            // finished, stopped by EAbort without a text, or failed with a message.
            res.concluiu = true;
        } catch (const EAbort&) {
            res.abortou = true;
        } catch (const Erro& e) {
            res.erro = e.mensagem();
        }
        return res;
    }
};

TEST_F(LeituraCobreBemX, TheComponentGetsTheAccountTheFileAndTheLayoutOfTheItem)
{
    struct Caso {
        int item;
        double banco;
        const char* layout;
    };
    // For item 0 the layout depends on the bank, for item 1 it is the same for both, and items 2
    // and 3 leave it empty.
    for (const Caso& c : {Caso{0, 104, "SIGCB240"}, Caso{0, 237, "FEBRABAN240"}, Caso{1, 104, "CNAB400"}, Caso{1, 237, "CNAB400"},
                          Caso{2, 237, ""}, Caso{3, 104, ""}}) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.banco);
        // Cleared for each case, so the count of 1 below means one component per reading.
        entregue = {};
        ASSERT_TRUE(Le(c.banco, c.item).concluiu);
        EXPECT_EQ(entregue.criados, 1);
        EXPECT_EQ(entregue.layout, QString::fromLatin1(c.layout));
        // Number and check digit are separate columns of the account and are joined with a hyphen:
        // "3393" and "5" give "3393-5".
        EXPECT_EQ(entregue.agencia, QStringLiteral("3393-5"));
        EXPECT_EQ(entregue.conta, QStringLiteral("0012345-6"));
        EXPECT_EQ(entregue.diretorio, QStringLiteral("/srv/retornos"));
        EXPECT_EQ(entregue.arquivo, QStringLiteral("CB081201.RET"));
        // The scripted component starts with one occurrence in its list, so 0 proves that the
        // module clears it before the reading.
        EXPECT_EQ(entregue.ocorrenciasAntes, 0);
    }
}

// Each occurrence a row: the control number's keys, the occurrence's values, the motives
// joined, the line number, the settlement flag from Pagamento; lookups in order.
TEST_F(LeituraCobreBemX, EachOccurrenceBecomesAMatchedRow)
{
    // The 25-digit control number carries two keys: account 1 at the front and title 1001 or 1002
    // at the end.
    ocorrencias = {Ocorrencia("0000000001000000000001001", "00000000101", "06", true),
                   Ocorrencia("0000000001000000000001002", "00000000102", "03", false,
                              {"Nosso número inválido", "Carteira inválida"})};
    // Month 13 does not exist. The row must still be stored, with its date null, and an empty
    // credit date must end the same way.
    ocorrencias[1].DataOcorrencia = QStringLiteral("31/13/2026");   // not a date
    ocorrencias[1].DataCredito.clear();
    ASSERT_TRUE(Le(237).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    // The progress bar's maximum is the number of occurrences, and the position ends there.
    EXPECT_EQ(ctx.progressaoMaximo, 2);
    EXPECT_EQ(ctx.progressao, 2);

    const QVariantMap& a = ctx.gravadas[0];
    EXPECT_TRUE(a.value(QStringLiteral("CODIGO_EMPRESA_BANCO")).isNull());
    EXPECT_EQ(a.value(QStringLiteral("SEU_NUMERO")).toString(), QStringLiteral("0000000001000000000001001"));
    EXPECT_EQ(a.value(QStringLiteral("NOSSO_NUMERO")).toString(), QStringLiteral("00000000101"));
    EXPECT_EQ(a.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble(), 1001);
    EXPECT_EQ(a.value(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).toDouble(), 1);
    EXPECT_EQ(a.value(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).toDouble(), 1);
    EXPECT_EQ(a.value(QStringLiteral("CODIGO_OCORRENCIA")).toDouble(), 6);
    EXPECT_EQ(a.value(QStringLiteral("DATA_MOVIMENTO")).toDateTime(), QDateTime(QDate(2026, 12, 7), QTime(0, 0)));
    EXPECT_EQ(a.value(QStringLiteral("DATA_CREDITO")).toDateTime(), QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
    // 2.45 of fee plus 0.30 of other expenses. The sum is not exact in binary, hence the
    // tolerance.
    EXPECT_NEAR(a.value(QStringLiteral("VALOR_DESPESA")).toDouble(), 2.75, 1e-9);
    EXPECT_EQ(a.value(QStringLiteral("VALOR_PAGO")).toDouble(), 1500);
    // Without motives the text is empty; the second row shows two of them joined by ", ".
    EXPECT_EQ(a.value(QStringLiteral("MOTIVO_REJEICAO")).toString(), QString());
    EXPECT_EQ(a.value(QStringLiteral("LINHA")).toDouble(), 1);
    EXPECT_EQ(a.value(QStringLiteral("EXECUTA_RET_INSTRUCAO")).toDouble(), 1);
    // Follows Pagamento: 1 for this settled occurrence, 0 for the second one.
    EXPECT_EQ(a.value(QStringLiteral("EXECUTA_MOV_BANCARIO")).toDouble(), 1);

    const QVariantMap& b = ctx.gravadas[1];
    EXPECT_EQ(b.value(QStringLiteral("MOTIVO_REJEICAO")).toString(), QStringLiteral("Nosso número inválido, Carteira inválida"));
    EXPECT_TRUE(b.value(QStringLiteral("DATA_MOVIMENTO")).isNull());
    EXPECT_TRUE(b.value(QStringLiteral("DATA_CREDITO")).isNull());
    EXPECT_EQ(b.value(QStringLiteral("LINHA")).toDouble(), 2);
    EXPECT_EQ(b.value(QStringLiteral("EXECUTA_MOV_BANCARIO")).toDouble(), 0);

    // The file name is checked once, before any occurrence. Then come the first occurrence's
    // lookups: the account, the title by key and bank number, and the title's data, each using
    // what the one before found.
    EXPECT_EQ(ctx.chamadas.mid(0, 4),
              (QStringList{QStringLiteral("NomeArquivoPadraoBanco(237, CB081201.RET)"),
                           QStringLiteral("LocalizaChaveConta(237, 12345, , 1001, 1, 0)"),
                           QStringLiteral("LocalizaSequencialTitulo(237, 1001, 00000000101, 0)"),
                           QStringLiteral("BuscaDadosTitulo(1, 1, 1001, 11111)")}));
}

// Caixa: the account of the return, the title key in the first 11 characters; a bank number
// not found as it is is tried by its first 10 digits, then by all of them.
TEST_F(LeituraCobreBemX, CaixaTitlesAreFoundByTheDigitsOfTheirBankNumber)
{
    ocorrencias = {Ocorrencia("00000074001", "24.1234567890-1", "06", true), Ocorrencia("00000074002", "09.87654321-0", "06", true)};
    // Neither key exists, so the search by key fails and the module has to go on to the bank
    // number.
    ctx.titulosInexistentes = {74001, 74002};
    // "24.1234567890-1" has the digits 2412345678901: its first ten, 2412345678, are not in the
    // table and all thirteen find title 5001. "09.87654321-0" is found as 5002 by its first ten,
    // 0987654321.
    ctx.titulosPorNossoNumero = {{QStringLiteral("2412345678901"), 5001}, {QStringLiteral("0987654321"), 5002}};
    ASSERT_TRUE(Le(104).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    EXPECT_EQ(ctx.gravadas[0].value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble(), 5001);
    EXPECT_EQ(ctx.gravadas[1].value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble(), 5002);
    // The account record's own 7, since these control numbers hold the title key and no account.
    EXPECT_EQ(ctx.gravadas[0].value(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).toDouble(), 7);
    // The searches by digits pass 0 as the title key. The second title has one call fewer, because
    // its first ten digits already matched and the full number is not tried.
    const QStringList esperadas{QStringLiteral("LocalizaChaveConta(104, 12345, , 74001, 7, 0)"),
                                QStringLiteral("LocalizaSequencialTitulo(104, 74001, 24.1234567890-1, 0)"),
                                QStringLiteral("LocalizaSequencialTitulo(104, 0, 2412345678, 0)"),
                                QStringLiteral("LocalizaSequencialTitulo(104, 0, 2412345678901, 0)"),
                                QStringLiteral("BuscaDadosTitulo(7, 7, 5001, 11111)"),
                                QStringLiteral("LocalizaChaveConta(104, 12345, , 74002, 7, 0)"),
                                QStringLiteral("LocalizaSequencialTitulo(104, 74002, 09.87654321-0, 0)"),
                                QStringLiteral("LocalizaSequencialTitulo(104, 0, 0987654321, 0)"),
                                QStringLiteral("BuscaDadosTitulo(7, 7, 5002, 11111)")};
    // Skips the file name check, which comes first.
    EXPECT_EQ(ctx.chamadas.mid(1), esperadas);
}

TEST_F(LeituraCobreBemX, ABadOccurrenceLosesOnlyItsRow)
{
    ocorrencias = {Ocorrencia("0000000001000000000001001", "1", "06", true), Ocorrencia("0000000001000000000001002", "2", "06", true),
                   Ocorrencia("0000000001000000000001003", "3", "02", false)};
    // The lookup of this title fails, in the middle of building the second row.
    ctx.tituloComErro = 1002;
    ASSERT_TRUE(Le(237).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    // Line numbers count occurrences, not stored rows, so the third keeps its 3 after the second
    // is lost.
    EXPECT_EQ(ctx.gravadas[1].value(QStringLiteral("LINHA")).toDouble(), 3);
    EXPECT_EQ(ctx.retorno.RecordCount(), 2);
    // The unfinished row must be dropped as well. A dataset still in insert state would carry it
    // into whatever is done with the table next.
    EXPECT_EQ(ctx.retorno.State(), kt::DataSetState::Browse);
}

// An amount no title can take (negative, not a number, infinite) would post the title
// wrongly: the occurrence gets an error row naming it instead of its row, the others are
// read, and the end of the reading says which were refused.
TEST_F(LeituraCobreBemX, AnOccurrenceWithAnAmountNoTitleTakesBecomesAnErrorRow)
{
    struct Caso {
        const char* nome;
        // Changes one of three good occurrences, so the rows around it show that the reading went
        // on.
        std::function<void(TOcorrenciaCobranca&)> altera;
        const char* erro;
    };
    // Not a number fails every ordering comparison, so a test for "less than zero" alone would let
    // it through; infinity is likewise not below zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Caso& c : {Caso{"pago negativo", [](TOcorrenciaCobranca& o) { o.ValorPago = -1500; },
                               "Ocorrência 2 recusada: valor inválido em ValorPago (-1500.00)."},
                          Caso{"pago nan", [nan](TOcorrenciaCobranca& o) { o.ValorPago = nan; },
                               "Ocorrência 2 recusada: valor inválido em ValorPago (nan)."},
                          Caso{"taxa infinita e despesa negativa, sem pagamento",
                               [inf](TOcorrenciaCobranca& o) {
                                   // Not a settlement, and refused all the same: the amounts are
                                   // checked whatever Pagamento says. Both bad fields appear in
                                   // one message, with two decimals, so -0.3 reads -0.30.
                                   o.Pagamento = false;
                                   o.ValorTaxaCobranca = inf;
                                   o.ValorOutrasDespesas = -0.3;
                               },
                               "Ocorrência 2 recusada: valor inválido em ValorTaxaCobranca (inf), ValorOutrasDespesas (-0.30)."}}) {
        SCOPED_TRACE(c.nome);
        // Hides the fixture's context, so rows, errors and messages of one case do not add to the
        // counts of the next.
        ContextoRetornoMemoria ctx;
        // A new context has no imported file, and the module takes the name from there.
        ctx.DefineArquivoImportado(this->ctx.ArquivoImportado());
        ocorrencias = {Ocorrencia("0000000001000000000001001", "1", "06", true), Ocorrencia("0000000001000000000001002", "2", "06", true),
                       Ocorrencia("0000000001000000000001003", "3", "06", true)};
        c.altera(ocorrencias[1]);
        ASSERT_TRUE(Le(ctx, 237).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 2u);
        EXPECT_EQ(ctx.gravadas[0].value(QStringLiteral("LINHA")).toDouble(), 1);
        // The refused occurrence still uses up its number 2.
        EXPECT_EQ(ctx.gravadas[1].value(QStringLiteral("LINHA")).toDouble(), 3);
        EXPECT_FALSE(ctx.chamadas.join(u' ').contains(QStringLiteral(", 1002,")));   // never matched
        ASSERT_EQ(ctx.erros.RecordCount(), 1);
        // Moves to the first error row before its fields are read.
        ctx.erros.First();
        EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("LINHA")).AsInteger(), 2);
        EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString(), QString::fromUtf8(c.erro));
        // One closing message for the whole reading. It counts occurrences, not fields, so the
        // case with two bad amounts also says 1.
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8("1 ocorrência(s) recusada(s) por valor inválido (ocorrências 2): "
                                                            "esses títulos não foram baixados."));
        EXPECT_EQ(ctx.mensagens[0].second, alerta);
    }
}

TEST_F(LeituraCobreBemX, ARefusedFileNameReadsNothing)
{
    ocorrencias = {Ocorrencia("0000000001000000000001001", "1", "06", true)};
    ctx.nomeAceito = false;
    // A refused name ends in EAbort and not in an error: the user has already been told by the
    // message checked below.
    EXPECT_TRUE(Le(237).abortou);
    // The name is checked before the component is created, so nothing is opened or read.
    EXPECT_EQ(entregue.criados, 0);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    // The bank's name comes from the reading's own parameters. The line break is a lone "\r".
    EXPECT_EQ(ctx.mensagens[0].first, QStringLiteral("Nome do arquivo fora do padrão para o Banco Bradesco.\r"
                                                     "Verifique os prefixos e extensões de retorno, cadastrados no Banco."));
    EXPECT_EQ(ctx.mensagens[0].second, alerta);
}

// ---------------------------------------------------------------- the stand-in component

QString EscreveTexto(const QString& pasta, const QString& nome, const QString& texto)
{
    QFile f(QDir(pasta).filePath(nome));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
    // The file is closed, and its content written out, when f goes out of scope, so a reader can
    // open it as soon as this returns.
    return f.fileName();
}

std::unique_ptr<CobreBemX::ContaCorrente> Componente(const QString& pasta, const QString& arquivo)
{
    // Created by name, without the fixture's scripted factory, so the tests below reach the
    // component that reads real files. The account and layout set here are what it compares the
    // file with; a file that names others is refused.
    auto c = CobreBemX::CriaObjeto(QStringLiteral("CobreBemX.ContaCorrente"));
    c->CodigoAgencia = QStringLiteral("3393-5");
    c->NumeroContaCorrente = QStringLiteral("0012345-6");
    c->ArquivoRetorno.Diretorio = pasta;
    c->ArquivoRetorno.Arquivo = arquivo;
    c->ArquivoRetorno.Layout = QStringLiteral("CNAB400");
    return c;
}

TEST(CobreBemXStandIn, ReadsTheOccurrencesOfItsReturnFile)
{
    QTemporaryDir pasta;
    // Covers what the format allows around the values: a comment line starting with ";", a blank
    // line, CRLF line ends, and sections that repeat the account and layout before the
    // occurrences. Section numbers start at 1, list positions at 0.
    EscreveTexto(pasta.path(), QStringLiteral("CB081201.RET"),
                 QStringLiteral("; retorno de teste\r\n"
                                "[ContaCorrente]\r\nCodigoAgencia=3393-5\r\nNumeroContaCorrente=0012345-6\r\n"
                                "[ArquivoRetorno]\r\nLayout=CNAB400\r\n\r\n"
                                "[Ocorrencia 1]\r\nNumeroControle=0000000001000000000001001\r\nContaCorrente=12345\r\n"
                                "NossoNumero=00000000101\r\nCodigoOcorrencia=06\r\nDataOcorrencia=07/12/2026\r\n"
                                "DataCredito=08/12/2026\r\nValorTaxaCobranca=2.45\r\nValorOutrasDespesas=0.3\r\n"
                                "ValorPago=1500.00\r\nPagamento=True\r\n"
                                "[Ocorrencia 2]\r\nNumeroControle=0000000001000000000001002\r\nPagamento=False\r\nValorPago=-1500.00\r\n"
                                "Motivo=Nosso número inválido\r\nMotivo=Linha 1\\nlinha 2 \\\\ fim\r\n"));
    auto c = Componente(pasta.path(), QStringLiteral("CB081201.RET"));
    c->CarregaArquivosRetorno();
    ASSERT_EQ(c->OcorrenciasCobranca.Count(), 2);
    const TOcorrenciaCobranca& a = c->OcorrenciasCobranca[0];
    EXPECT_EQ(a.NumeroControle, QStringLiteral("0000000001000000000001001"));
    EXPECT_EQ(a.ContaCorrente, QStringLiteral("12345"));
    EXPECT_EQ(a.NossoNumero, QStringLiteral("00000000101"));
    EXPECT_EQ(a.CodigoOcorrencia, QStringLiteral("06"));
    EXPECT_EQ(a.DataOcorrencia, QStringLiteral("07/12/2026"));
    EXPECT_EQ(a.DataCredito, QStringLiteral("08/12/2026"));
    EXPECT_DOUBLE_EQ(a.ValorTaxaCobranca, 2.45);
    EXPECT_DOUBLE_EQ(a.ValorOutrasDespesas, 0.3);
    // Written as "1500.00" in the file: the decimal mark is a point, whatever the locale.
    EXPECT_DOUBLE_EQ(a.ValorPago, 1500);
    EXPECT_TRUE(a.Pagamento);
    EXPECT_EQ(a.MotivosOcorrencia.Count(), 0);
    const TOcorrenciaCobranca& b = c->OcorrenciasCobranca[1];
    EXPECT_FALSE(b.Pagamento);
    EXPECT_DOUBLE_EQ(b.ValorPago, -1500);   // a number: the reading refuses it (above)
    // Each repeated Motivo line adds a motive instead of replacing the previous one.
    ASSERT_EQ(b.MotivosOcorrencia.Count(), 2);
    EXPECT_EQ(b.MotivosOcorrencia[0].Descricao, QStringLiteral("Nosso número inválido"));
    // In the file a backslash followed by n stands for a line break and a double backslash for one
    // backslash. The source doubles each of them once more.
    EXPECT_EQ(b.MotivosOcorrencia[1].Descricao, QStringLiteral("Linha 1\nlinha 2 \\ fim"));
}

// A file of another account or layout, or one it cannot read, loads nothing and says why.
TEST(CobreBemXStandIn, RefusesAFileItCannotTakeAndLoadsNothing)
{
    struct Caso {
        const char* texto;
        int linha;
        const char* motivo;
    };
    // A valid occurrence comes first: it is not loaded either.
    const char* const ocorrencia = "[Ocorrencia 1]\nNumeroControle=1\n";
    for (const Caso& c : {Caso{"[ArquivoRetorno]\nLayout=FEBRABAN240\n", 4, "o arquivo é de Layout \"FEBRABAN240\", e não de \"CNAB400\"."},
                          Caso{"[ContaCorrente]\nNumeroContaCorrente=99999-9\n", 4, "o arquivo é de NumeroContaCorrente \"99999-9\", e não de \"0012345-6\"."},
                          Caso{"[ContaCorrente]\nValorPago=1\n", 4, "membro \"ValorPago\" desconhecido."},
                          Caso{"[Ocorrencia 2]\nValorPago=1,50\n", 4, "valor \"1,50\" inválido para ValorPago."},
                          Caso{"[Ocorrencia 2]\nValorPago=nan\n", 4, "valor \"nan\" inválido para ValorPago."},
                          Caso{"[Ocorrencia 2]\nValorPago=inf\n", 4, "valor \"inf\" inválido para ValorPago."},
                          Caso{"[Ocorrencia 2]\nValorTaxaCobranca=15e2\n", 4, "valor \"15e2\" inválido para ValorTaxaCobranca."},
                          Caso{"[Ocorrencia 2]\nValorOutrasDespesas=1.\n", 4, "valor \"1.\" inválido para ValorOutrasDespesas."},
                          Caso{"[Ocorrencia 2]\nValorPago=\n", 4, "valor \"\" inválido para ValorPago."},
                          Caso{"[Ocorrencia 2]\nPagamento=Sim\n", 4, "valor \"Sim\" inválido para Pagamento."},
                          Caso{"[Ocorrencia 2]\nDesconto=1\n", 4, "membro \"Desconto\" desconhecido."},
                          Caso{"[Titulos]\n", 3, "seção \"Titulos\" desconhecida."},
                          Caso{"sem igual\n", 3, "esperado Nome=valor."}}) {
        SCOPED_TRACE(c.texto);
        // A new folder for each case, so no file is left over from the one before.
        QTemporaryDir pasta;
        EscreveTexto(pasta.path(), QStringLiteral("R.RET"), QString::fromLatin1(ocorrencia) + QString::fromUtf8(c.texto));
        auto comp = Componente(pasta.path(), QStringLiteral("R.RET"));
        try {
            comp->CarregaArquivosRetorno();
            // Reached when nothing was thrown; the test goes on to the remaining cases.
            ADD_FAILURE() << "aceitou";
        } catch (const Erro& e) {
            // The start and the end of the message are compared separately, leaving out the
            // middle, which the test does not fix.
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("CobreBemX: linha %1 do arquivo de retorno ").arg(c.linha)))
                << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().endsWith(QString::fromUtf8(c.motivo))) << e.mensagem().toStdString();
        }
        // The first occurrence was valid and had been read before the fault, so a 0 here shows
        // that a file is taken whole or not at all.
        EXPECT_EQ(comp->OcorrenciasCobranca.Count(), 0);
    }
    QTemporaryDir pasta;
    auto semArquivo = Componente(pasta.path(), QStringLiteral("NAOEXISTE.RET"));
    // A missing file raises an error too, instead of passing for a return without occurrences.
    EXPECT_THROW(semArquivo->CarregaArquivosRetorno(), Erro);
    // An unknown class name throws, so the caller does not get a null object to check for.
    EXPECT_THROW(CobreBemX::CriaObjeto(QStringLiteral("CobreBemX.Outro")), Erro);
}

} // namespace
