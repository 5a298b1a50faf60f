// The rules of one return row, without a database: a row and its title's data in, the
// settlement block's parameters, the statements it would send and the log item out; what
// else the rules look up is answered from the case's table.

#include "retorno/regras_linha.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "retorno/bloco_liquidacao.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace retorno;

namespace {

using Valores = std::vector<std::pair<const char*, QVariant>>;

// Namespace-scope constants of one source file are initialized in the order they are written, so
// this one has to stay above kLinhaBase, which copies it into the row's two dates.
const QDateTime kDia(QDate(2024, 3, 11), QTime(0, 0));

// The row's fields and their types, as the processing's rows carry them.
const std::pair<const char*, kt::FieldType> kCampos[] = {
    {"ID_ARQUIVO_RETORNO", kt::FieldType::Float},       {"LINHA", kt::FieldType::Float},
    {"SEQUENCIAL_TITULO_RECEBER", kt::FieldType::Float}, {"EXECUTA_MOV_BANCARIO", kt::FieldType::Float},
    {"EXECUTA_RET_INSTRUCAO", kt::FieldType::Float},     {"ATUALIZA_NOSSO_NUMERO", kt::FieldType::Float},
    {"NOSSO_NUMERO", kt::FieldType::String},             {"NOSSO_NUMERO_CORRESPONDENTE", kt::FieldType::String},
    {"SEU_NUMERO", kt::FieldType::String},               {"CODIGO_OCORRENCIA", kt::FieldType::Float},
    {"VALOR_TITULO", kt::FieldType::Float},              {"VALOR_ABERTO", kt::FieldType::Float},
    {"VALOR_PAGO", kt::FieldType::Float},                {"VALOR_BRUTO", kt::FieldType::Float},
    {"VALOR_DESCONTO", kt::FieldType::Float},            {"VALOR_ACRESCIMO", kt::FieldType::Float},
    {"VALOR_LIQUIDAR_RETORNO", kt::FieldType::String},   {"VENCIDO", kt::FieldType::Float},
    {"CONTA_ACRESCIMO1", kt::FieldType::Float},          {"CONTA_DESCONTO1", kt::FieldType::Float},
    {"CARTEIRA_TITULO", kt::FieldType::String},          {"CARTEIRA_BANCO", kt::FieldType::Float},
    {"MOTIVO_REJEICAO", kt::FieldType::String},          {"COMPLEMENTO", kt::FieldType::String},
    {"TIPO_COBRANCA1", kt::FieldType::Float},            {"TIPO_COBRANCA2", kt::FieldType::Float},
    {"CODIGO_TIPO_BAIXA", kt::FieldType::Float},         {"CODIGO_EMPRESA", kt::FieldType::Float},
    {"SEQUENCIAL_CONTA_CORRENTE", kt::FieldType::Float}, {"SEQUENCIAL_CONTA_ORIGINAL", kt::FieldType::Float},
    {"CODIGO_HISTORICO", kt::FieldType::Float},          {"CODIGO_ESPECIE_MOVIMENTO", kt::FieldType::String},
    {"NUMERO_TITULO", kt::FieldType::String},            {"IDENTIFICADOR_TITULO_BANCO", kt::FieldType::Float},
    {"DATA_MOVIMENTO", kt::FieldType::DateTime},         {"DATA_CREDITO", kt::FieldType::DateTime},
    {"DATA_OPERACAO", kt::FieldType::DateTime},
};

// A settling row of an open title of 100,00 paid in full, credited on kDia.
const Valores kLinhaBase = {
    {"ID_ARQUIVO_RETORNO", 901.0},
    {"LINHA", 3.0},
    {"SEQUENCIAL_TITULO_RECEBER", 5.0},
    {"EXECUTA_MOV_BANCARIO", 1.0},
    {"EXECUTA_RET_INSTRUCAO", 0.0},
    {"ATUALIZA_NOSSO_NUMERO", 0.0},
    {"NOSSO_NUMERO", QStringLiteral("00012345")},
    {"SEU_NUMERO", QStringLiteral("5")},
    {"CODIGO_OCORRENCIA", 6.0},
    {"VALOR_TITULO", 100.0},
    {"VALOR_ABERTO", 100.0},
    {"VALOR_PAGO", 100.0},
    {"VALOR_BRUTO", 100.0},
    {"VALOR_DESCONTO", 0.0},
    {"VALOR_ACRESCIMO", 0.0},
    {"VENCIDO", 0.0},
    {"CONTA_ACRESCIMO1", 31.0},
    {"CONTA_DESCONTO1", 32.0},
    {"CARTEIRA_TITULO", QStringLiteral("09")},
    {"CARTEIRA_BANCO", 9.0},
    {"CODIGO_TIPO_BAIXA", 2.0},
    {"CODIGO_EMPRESA", 1.0},
    {"SEQUENCIAL_CONTA_CORRENTE", 40.0},
    {"SEQUENCIAL_CONTA_ORIGINAL", 40.0},
    {"CODIGO_HISTORICO", 15.0},
    {"CODIGO_ESPECIE_MOVIMENTO", QStringLiteral("DP")},
    {"NUMERO_TITULO", QStringLiteral("NF-5")},
    {"DATA_MOVIMENTO", kDia},
    {"DATA_CREDITO", kDia},
};

// Built to agree with kLinhaBase and execucao(): its open value equals the row's VALOR_ABERTO and
// its company equals the run's. Change one side alone and Confere refuses rows that are meant to
// pass, as the cases with company 9 and with an open value of 70 show.
TituloDaLinha tituloAberto()
{
    TituloDaLinha t;
    t.existe = true;
    t.valorAberto = 100;
    t.daEmpresa = true;
    t.codigoEmpresa = QStringLiteral("1");
    return t;
}

// The answers of the lookups, as a case sets them.
struct Respostas {
    // Empty means the ledger does not have the payment yet; a value makes Confere refuse the row,
    // naming the return and the line held in it.
    std::optional<TBlocoLiquidacao::Lancamento> lancadoPor;
    // The first flag answers for the row's own account and the second for the account it credits;
    // a false in either one refuses the row, each with its own message.
    std::pair<bool, bool> contas{true, true};
    // The base row carries occurrence 6, so INSTRUCAO_RETORNADA comes out as 60; the instruction
    // case changes it to 2 and gets 12.
    std::map<int, int> instrucoes{{2, 12}, {6, 60}};   // by occurrence
    bool tituloTemInstrucao = false;
    // Zero is the default, a title on no bordero; comBordero() sets 300 to bring the factoring's
    // answers into play.
    double bordero = 0;
    int retornaTitCart = 0;
    ConsultasDaLinha::DadosBordero doBordero;
    // With a bordero, a factoring type of 7 replaces the row's CODIGO_TIPO_BAIXA of 2. When both
    // types stay at 0, Define refuses the row instead of settling it without a type.
    double tipoBaixaFactoring = 0, tipoBaixaConta = 0;
    int retornadoCart = 0;
    // A value of 1 asks for the invoice receipt in place of the bank movement and the title
    // receipt, unless retornadoCart is 1 as well.
    double recebeFatura = 0;
};

// Answers each lookup straight from the case's Respostas. Apart from InstrucaoDoBanco the
// arguments are ignored, so a case fixes what the rules do with an answer, not which title,
// account or bordero they asked about.
class ConsultasDoCaso : public ConsultasDaLinha {
public:
    explicit ConsultasDoCaso(const Respostas& r) : r_(r) {}
    std::optional<TBlocoLiquidacao::Lancamento> LancadoPor() override { return r_.lancadoPor; }
    std::pair<bool, bool> ContasDaLinha() override { return r_.contas; }
    int InstrucaoDoBanco(int ocorrencia, int banco) override
    {
        // execucao() gives 237 both to banco and to bancoDasInstrucoes, so a lookup for another
        // bank fails the running case here.
        EXPECT_EQ(banco, 237);
        const auto i = r_.instrucoes.find(ocorrencia);
        // An occurrence that the map does not hold answers 0. The lookup goes through find because
        // operator[] would insert an entry, which the const Respostas does not allow.
        return i == r_.instrucoes.end() ? 0 : i->second;
    }
    bool TituloTemInstrucao(double, double) override { return r_.tituloTemInstrucao; }
    double Bordero(double) override { return r_.bordero; }
    int RetornaTitCartCobranca(double, double, double) override { return r_.retornaTitCart; }
    DadosBordero DoBordero(double) override { return r_.doBordero; }
    double TipoBaixaFactoring(double, double) override { return r_.tipoBaixaFactoring; }
    double TipoBaixaContaRetorno(double, double, double) override { return r_.tipoBaixaConta; }
    int RetornadoCartCobranca(double) override { return r_.retornadoCart; }
    double TipoBaixaRecebeFatura(double) override { return r_.recebeFatura; }

private:
    // Held by reference, so the Respostas must outlive this object: the tests pass the case's own
    // member or a named local, and a temporary would leave it dangling.
    const Respostas& r_;
};

// The two letters choose how differences in the amount are treated. In the cases below, discount
// "N" holds the settlement back, "I" sends the discount as a separate rebate instruction and "P"
// makes it a part settlement; surcharge "T" refuses one on a title that is not overdue, while "N"
// lets it through once VENCIDO is 1. Left out, they are null strings.
ExecucaoDasRegras execucao(const QString& tipoDesconto = {}, const QString& tipoAcrescimo = {})
{
    ExecucaoDasRegras e;
    e.banco = 237;
    e.bancoDasInstrucoes = 237;
    e.empresa = QStringLiteral("1");
    // Comes back as the block's SEQUENCIAL_RETORNO, which the first case checks.
    e.sequencialRetorno = 55;
    e.temParametros = true;
    e.tipoDesconto = tipoDesconto;
    e.tipoAcrescimo = tipoAcrescimo;
    // Comes back as INSTRUCAO_ABATIMENTO_COBRANCA when a rebate goes apart from the payment.
    e.instrucaoAbatimento = 4;
    return e;
}

// A dataset of one row: the base row with the case's values over it.
struct Linha {
    // The rules read this dataset and also write to it: Confere may replace the amounts in place,
    // which is why the tests read them back through num().
    kt::DataSet ds{QStringLiteral("cdsLinha")};
    explicit Linha(const Valores& mudancas)
    {
        // The columns come from kCampos and not from the values, so a field that neither the base
        // row nor the case fills, such as VALOR_LIQUIDAR_RETORNO, still exists for the rules to
        // read. A new column has to be added to kCampos before a case can set it.
        for (const auto& [nome, tipo] : kCampos)
            ds.AddField(QString::fromLatin1(nome), tipo, tipo == kt::FieldType::String ? 60 : 0);
        ds.CreateDataSet();
        ds.Append();
        // The base goes first so that the case wins: for a part payment VALOR_PAGO is written as
        // 100 and then overwritten with 60.
        for (const Valores* v : {&kLinhaBase, &mudancas})
            for (const auto& [nome, valor] : *v)
                ds.FieldByName(QString::fromLatin1(nome)).SetValue(valor);
        ds.Post();
        ds.First();
    }
    double num(const char* nome) const { return ds.FieldByName(QString::fromLatin1(nome)).AsFloat(); }
};

// Each statement as what it does: its verb and its table or routine.
QStringList resumo(const std::vector<kt::Connection::Comando>& comandos)
{
    // Skips leading blanks and one comment, then captures the verb and the dotted name after it.
    // The optional one-digit argument is kept so that set_valida_vencimento(0) and
    // set_valida_vencimento(1) stay apart; a longer argument list is dropped. The dot does not
    // match a line break here, so the leading comment must fit on one line.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(?:/\*.*?\*/\s*)?(UPDATE|INSERT INTO|SELECT)\s+([\w.]+(?:\(\d\))?))"));
    QStringList r;
    for (const kt::Connection::Comando& c : comandos) {
        const QRegularExpressionMatch m = re.match(c.sql);
        // A statement of another shape is shown by its first 40 characters, so it appears in the
        // failed comparison instead of vanishing from the list.
        r << (m.hasMatch() ? m.captured(1) + u' ' + m.captured(2) : c.sql.left(40));
    }
    return r;
}

// These constants are written in the form resumo() returns, not as full SQL. They must stay above
// kTituloAberto, which is built from them, and their order there matters: the check is switched
// off with 0 before the title's two updates and on again with 1 after them.
const QString kSuspende = QStringLiteral("SELECT pkg_titulo_receber.set_valida_vencimento(0)");
const QString kRestaura = QStringLiteral("SELECT pkg_titulo_receber.set_valida_vencimento(1)");
const QString kTitulo = QStringLiteral("UPDATE kevra_fin.titulo_receber");
const QString kSituacao = QStringLiteral("UPDATE kevra_fin.arquivo_retorno");
const QString kMovimento = QStringLiteral("INSERT INTO kevra_fin.movimento_bancario");
const QString kRecebimento = QStringLiteral("INSERT INTO kevra_fin.recebimento_titulo");
const QString kFatura = QStringLiteral("INSERT INTO kevra_fin.recebimento_fatura");
const QString kLivro = QStringLiteral("INSERT INTO kevra_fin.pagamento_lancado");
// The open title's own updates: its correspondent number and portfolio, its returned flag.
const QStringList kTituloAberto = {kSuspende, kTitulo, kTitulo, kRestaura};

// One row to run through Define: the changes to the base row, the run's settings, the title and
// the lookups' answers, followed by what is expected. The map of parameters is keyed by pointer
// and not by text, so it can be walked but not searched by name.
struct CasoDefine {
    const char* nome;
    Valores linha;
    ExecucaoDasRegras execucao;
    TituloDaLinha titulo;
    Respostas respostas;
    // The block's parameters that pick and fill its statements.
    std::map<const char*, double> parametros;
    // The reason written to the log item; a null string expects none.
    QString motivo;
    // 1 when the row settles the title in full, 0 for a part payment, a row held back or a title
    // already settled.
    int liquidado;
    // What stays open after the row: 100 less a payment of 60 gives 40. Rows held back also expect
    // 0, so this value alone does not say that the title was settled; liquidado does.
    double restante;
    // Empty: the row's statements read the server first (the login, for an instruction;
    // the day, for a row that brings no date of its settlement).
    QStringList comandos;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failure would print the case as raw bytes.
void PrintTo(const CasoDefine& c, std::ostream* os) { *os << c.nome; }

// The row keeps its VALOR_ABERTO of 100 while this title has 0 open. The two cases that use it
// call Define alone, so Confere's comparison of the two values does not come into play.
TituloDaLinha baixado()
{
    TituloDaLinha t = tituloAberto();
    t.baixado = true;
    t.valorAberto = 0;
    return t;
}

// The factoring's code is given both as a number and as text; the refusal message shows it as "77
// - Fomento Ltda", so the two forms should be changed together.
ConsultasDaLinha::DadosBordero borderoDaFactoring()
{
    ConsultasDaLinha::DadosBordero d;
    d.existe = true;
    d.factoring = 77.0;
    d.textoFactoring = QStringLiteral("77");
    d.razaoSocial = QStringLiteral("Fomento Ltda");
    return d;
}

// Puts the title on bordero 300 and leaves the deciding answers to the case: (7, 1) settles with
// an invoice receipt, (7, 1, 1) settles with the ordinary movement and receipt, and (0, 0) is
// refused for want of a settlement type.
Respostas comBordero(double tipoBaixaFactoring, double recebeFatura, int retornadoCart = 0)
{
    Respostas r;
    r.bordero = 300;
    r.retornaTitCart = 1;
    r.doBordero = borderoDaFactoring();
    r.tipoBaixaFactoring = tipoBaixaFactoring;
    r.recebeFatura = recebeFatura;
    r.retornadoCart = retornadoCart;
    return r;
}

const std::vector<CasoDefine>& casosDefine()
{
    // How the amounts work out against an open value of 100: paying 90 under "N" is a discount of
    // 10 even though VALOR_DESCONTO is 0, so nothing is received. Paying 90 with a discount of 10
    // leaves 0 under "I", because the rebate covers the difference, but leaves 10 under "P". With
    // VALOR_LIQUIDAR_RETORNO "A", a row of 80 paid and 20 discount is posted as 100 paid, 100
    // gross and no discount.
    static const std::vector<CasoDefine> casos = {
        {"SettlesInFull",
         {},
         execucao(),
         tituloAberto(),
         {},
         {{"INSERE_RECEBIMENTO", 1}, {"INSERE_INSTRUCAO", 0}, {"INSERE_RECEBIMENTO_FATURA", 0}, {"VALOR_PAGO", 100}, {"VALOR_BRUTO", 100},
          {"CODIGO_TIPO_BAIXA", 2}, {"INSTRUCAO_RETORNADA", 60}, {"SEQUENCIAL_RETORNO", 55}},
         {},
         1,
         0,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
        {"APartPaymentLeavesTheRestOpen",
         {{"VALOR_PAGO", 60.0}, {"VALOR_BRUTO", 60.0}},
         execucao(),
         tituloAberto(),
         {},
         {{"INSERE_RECEBIMENTO", 1}, {"VALOR_PAGO", 60}, {"VALOR_BRUTO", 60}, {"LIQUIDACAO_PARCIAL", 0}},
         QStringLiteral("Liquidação Parcial"),
         0,
         40,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
        {"ADiscountTheCompanyRefusesHoldsTheSettlementBack",
         {{"VALOR_PAGO", 90.0}, {"VALOR_BRUTO", 90.0}},
         execucao(QStringLiteral("N")),
         tituloAberto(),
         {},
         {{"INSERE_RECEBIMENTO", 0}, {"INSERE_INSTRUCAO", 0}, {"INSERE_INSTRUCAO_ABATIMENTO", 0}},
         QStringLiteral("Titulo com desconto"),
         0,
         0,
         {}},
        {"ASurchargeTheCompanyRefusesHoldsTheSettlementBack",
         {{"VALOR_PAGO", 105.0}, {"VALOR_ACRESCIMO", 5.0}},
         execucao({}, QStringLiteral("T")),
         tituloAberto(),
         {},
         {{"INSERE_RECEBIMENTO", 0}},
         QStringLiteral("Titulo com acréscimo"),
         0,
         0,
         {}},
        {"ALateSurchargeIsAcceptedWhereOnlyTimelyOnesAreRefused",
         {{"VALOR_PAGO", 105.0}, {"VALOR_ACRESCIMO", 5.0}, {"VENCIDO", 1.0}},
         execucao({}, QStringLiteral("N")),
         tituloAberto(),
         {},
         {{"INSERE_RECEBIMENTO", 1}, {"VALOR_PAGO", 105}, {"VALOR_ACRESCIMO", 5}},
         {},
         1,
         0,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
        {"ASettledTitlePostsNothing",
         {},
         execucao(),
         baixado(),
         {},
         {{"INSERE_RECEBIMENTO", 1}, {"BAIXADO", 1}},
         QStringLiteral("Titulo já liquidado"),
         0,
         0,
         {kSituacao}},
        {"AnInstructionRowMapsTheBanksOccurrence",
         {{"EXECUTA_MOV_BANCARIO", 0.0}, {"EXECUTA_RET_INSTRUCAO", 1.0}, {"CODIGO_OCORRENCIA", 2.0}},
         execucao(),
         tituloAberto(),
         {},
         {{"INSERE_INSTRUCAO", 1}, {"INSERE_RECEBIMENTO", 0}, {"INSTRUCAO_RETORNADA", 12}},
         {},
         0,
         0,
         {}},
        {"ASettledTitleWithTheInstructionDoesNotGetItAgain",
         {{"EXECUTA_RET_INSTRUCAO", 1.0}},
         execucao(),
         baixado(),
         [] {
             Respostas r;
             // The row asks for its instruction, but the title already has it, so INSERE_INSTRUCAO
             // must stay 0.
             r.tituloTemInstrucao = true;
             return r;
         }(),
         {{"INSERE_INSTRUCAO", 0}},
         QStringLiteral("Titulo já liquidado"),
         0,
         0,
         {kSituacao}},
        {"ATitleOnAFactoringsBorderoTakesItsSettlementTypeAndAnInvoiceReceipt",
         {},
         execucao(),
         tituloAberto(),
         comBordero(7, 1),
         {{"CODIGO_TIPO_BAIXA", 7}, {"INSERE_RECEBIMENTO_FATURA", 1}, {"RETORNA_TIT_CARTEIRA_COBRANCA", 1}},
         {},
         1,
         0,
         kTituloAberto + QStringList{kSituacao, kFatura, kLivro}},
        {"ATitleReturnedToThePortfolioGetsNoInvoiceReceipt",
         {},
         execucao(),
         tituloAberto(),
         comBordero(7, 1, 1),
         {{"CODIGO_TIPO_BAIXA", 7}, {"INSERE_RECEBIMENTO_FATURA", 0}},
         {},
         1,
         0,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
        {"ARebateGoesApartAndSettlesWithThePayment",
         {{"VALOR_PAGO", 90.0}, {"VALOR_BRUTO", 100.0}, {"VALOR_DESCONTO", 10.0}},
         execucao(QStringLiteral("I")),
         tituloAberto(),
         {},
         {{"INSERE_INSTRUCAO_ABATIMENTO", 1}, {"INSTRUCAO_ABATIMENTO_COBRANCA", 4}, {"VALOR_DESCONTO", 10}},
         {},
         1,
         0,
         {}},
        {"APartDiscountIsAPartSettlement",
         {{"VALOR_PAGO", 90.0}, {"VALOR_BRUTO", 100.0}, {"VALOR_DESCONTO", 10.0}},
         execucao(QStringLiteral("P")),
         tituloAberto(),
         {},
         {{"LIQUIDACAO_PARCIAL", 1}, {"INSERE_RECEBIMENTO", 1}},
         QStringLiteral("Liquidação Parcial"),
         0,
         10,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
        {"ARowSettledByTheOpenValuePostsThatValue",
         {{"VALOR_LIQUIDAR_RETORNO", QStringLiteral("A")}, {"VALOR_PAGO", 80.0}, {"VALOR_BRUTO", 100.0}, {"VALOR_DESCONTO", 20.0}},
         execucao(),
         tituloAberto(),
         {},
         {{"VALOR_PAGO", 100}, {"VALOR_BRUTO", 100}, {"VALOR_DESCONTO", 0}, {"VALOR_ACRESCIMO", 0}},
         {},
         1,
         0,
         kTituloAberto + QStringList{kSituacao, kMovimento, kRecebimento, kLivro}},
    };
    return casos;
}

class RegrasDefine : public ::testing::TestWithParam<CasoDefine> {};

// Runs Define without Confere, then compares in turn the block's parameters, the log item, the
// rest and, where the case lists them, the statements. A row that Confere would refuse can
// therefore still be used here.
TEST_P(RegrasDefine, ParametersStatementsAndItem)
{
    const CasoDefine& c = GetParam();
    Linha linha(c.linha);
    ConsultasDoCaso consultas(c.respostas);
    RegrasDaLinha regras(c.execucao, consultas);
    // No connection is needed to set the parameters or to assemble the statements of the cases
    // that list them.
    TBlocoLiquidacao bloco(nullptr);
    bloco.LimpaParametros();
    const LiquidacaoDaLinha l = regras.Define(linha.ds, c.titulo, false, true, bloco);
    for (const auto& [nome, valor] : c.parametros)
        EXPECT_DOUBLE_EQ(bloco.ParamByName(QString::fromLatin1(nome)).Value().toDouble(), valor) << nome;
    // Expected for each case, including the rows held back and the titles already settled.
    EXPECT_EQ(bloco.ParamByName(QStringLiteral("SITUACAO")).Value().toString(), QStringLiteral("O"));
    EXPECT_EQ(l.item.motivo, c.motivo);
    EXPECT_EQ(l.item.liquidado, c.liquidado);
    EXPECT_DOUBLE_EQ(l.restante, c.restante);
    EXPECT_EQ(l.item.carteira.toDouble(), 9.0);
    // Monta is left out for cases without a list, since their statements would read the server and
    // this block has no connection. An empty list therefore means not checked; it does not mean
    // that no statement is sent.
    if (!c.comandos.isEmpty()) {
        const TBlocoLiquidacao::Montado m = bloco.Monta();
        EXPECT_EQ(resumo(m.comandos), c.comandos);
        // The flag that a payment was posted must agree with the statements: true exactly when the
        // expected list holds the insert into the ledger.
        EXPECT_EQ(m.lancou, c.comandos.contains(kLivro));
        // What the ledger is told is the row's payment.
        if (m.lancou) {
            EXPECT_TRUE(m.temPagamento);
            // The row is read after Define has run, so the comparison is with the amount as the
            // row holds it by then.
            EXPECT_DOUBLE_EQ(m.pagamento.valor.toDouble(), linha.num("VALOR_PAGO"));
            // The ledger identifies the row by its ID_ARQUIVO_RETORNO, 901, and not by its LINHA,
            // 3.
            EXPECT_DOUBLE_EQ(m.pagamento.idLinha.toDouble(), 901);
            EXPECT_DOUBLE_EQ(m.pagamento.banco.toDouble(), 237);
        }
    }
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Casos, RegrasDefine, ::testing::ValuesIn(casosDefine()),
                         [](const ::testing::TestParamInfo<CasoDefine>& i) { return std::string(i.param.nome); });

// A refusal of the row: its message, and nothing of the block set.
struct CasoRecusa {
    const char* nome;
    Valores linha;
    TituloDaLinha titulo;
    Respostas respostas;
    // What an earlier line of the same file left on the title; nullopt when this is the title's
    // first line.
    std::optional<LancadoNoTitulo> anterior;
    bool naDefinicao;   // refused when the block's parameters are set, not by the checks
    // Compared as a part of the message, so text before or after it does not fail the case.
    QString mensagem;   // what the message says
};
void PrintTo(const CasoRecusa& c, std::ostream* os) { *os << c.nome; }

const std::vector<CasoRecusa>& casosRecusa()
{
    static const std::vector<CasoRecusa> casos = {
        {"ATitleOfAnotherCompany",
         {},
         [] {
             TituloDaLinha t = tituloAberto();
             t.daEmpresa = false;
             // The message sets this code, 9, against the run's company, 1.
             t.codigoEmpresa = QStringLiteral("9");
             return t;
         }(),
         {},
         std::nullopt,
         false,
         QStringLiteral(" O título 5 é da empresa 9, que não é a empresa 1 do retorno nem uma filial dela")},
        {"APaymentTheLedgerHas",
         {},
         tituloAberto(),
         [] {
             Respostas r;
             r.lancadoPor = TBlocoLiquidacao::Lancamento{QStringLiteral("41"), QStringLiteral("7")};
             return r;
         }(),
         std::nullopt,
         false,
         QStringLiteral(" Pagamento já lançado pelo retorno 41 (linha 7)")},
        {"AnAccountOfAnotherBank",
         {},
         tituloAberto(),
         [] {
             Respostas r;
             // Both accounts of the base row are 40, so this refusal and the next differ only in
             // the word "creditada"; swapping the two flags would fail both cases.
             r.contas = {false, true};
             return r;
         }(),
         std::nullopt,
         false,
         QStringLiteral(" A conta 40 da linha não é do banco 237 do retorno")},
        {"ACreditedAccountOfAnotherBank",
         {},
         tituloAberto(),
         [] {
             Respostas r;
             r.contas = {true, false};
             return r;
         }(),
         std::nullopt,
         false,
         QStringLiteral(" A conta 40 creditada pela linha não é do banco 237 do retorno")},
        {"ATitleAnEarlierLineSettled",
         {},
         tituloAberto(),
         {},
         LancadoNoTitulo{3.0, 0},
         false,
         QStringLiteral(" O título já foi liquidado pela linha 3 deste retorno")},
        {"AnOpenValueChangedSinceTheImport",
         {},
         [] {
             TituloDaLinha t = tituloAberto();
             // The row still says 100 from the import, and the message quotes both values, 100,00
             // and 70,00.
             t.valorAberto = 70;
             return t;
         }(),
         {},
         std::nullopt,
         false,
         QStringLiteral(" O valor em aberto do título mudou desde a importação (era 100,00, agora é 70,00)")},
        {"AFactoringWithoutASettlementType",
         {},
         tituloAberto(),
         comBordero(0, 0),
         std::nullopt,
         true,
         QStringLiteral(" negociado com a Factoring 77 - Fomento Ltda")},
    };
    return casos;
}

class RegrasRecusa : public ::testing::TestWithParam<CasoRecusa> {};

// A row may be refused by Confere or, for the cases marked naDefinicao, by Define; both throw Erro
// and end in the same handler, where the message is compared.
TEST_P(RegrasRecusa, TheRowIsRefusedWithItsMessage)
{
    const CasoRecusa& c = GetParam();
    Linha linha(c.linha);
    ConsultasDoCaso consultas(c.respostas);
    const ExecucaoDasRegras e = execucao();
    RegrasDaLinha regras(e, consultas);
    TBlocoLiquidacao bloco(nullptr);
    bloco.LimpaParametros();
    try {
        // Confere takes a pointer, and null says that no earlier line touched the title, so the
        // optional is unwrapped only when it holds a value.
        regras.Confere(linha.ds, c.titulo, c.anterior ? &*c.anterior : nullptr);
        // A failed ASSERT returns from the test, so a row that should have stopped at the checks
        // never reaches Define.
        ASSERT_TRUE(c.naDefinicao) << "the checks let the row through";
        regras.Define(linha.ds, c.titulo, false, true, bloco);
        FAIL() << "the row was not refused";
    } catch (const Erro& erro) {
        // Only Erro is caught here; another type of exception leaves the test body and GoogleTest
        // reports it as a failure.
        EXPECT_TRUE(erro.mensagem().contains(c.mensagem)) << erro.mensagem().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, RegrasRecusa, ::testing::ValuesIn(casosRecusa()),
                         [](const ::testing::TestParamInfo<CasoRecusa>& i) { return std::string(i.param.nome); });

// A title's later payment in the file goes on from what the earlier lines left: its amounts
// are worked out again from that, and what it leaves is told to the next one.
TEST(RegrasDaLinha, ALaterPaymentGoesOnFromWhatTheEarlierLinesLeft)
{
    Linha linha({{"VALOR_PAGO", 50.0}, {"VALOR_BRUTO", 50.0}});
    Respostas respostas;
    ConsultasDoCaso consultas(respostas);
    const ExecucaoDasRegras e = execucao();
    RegrasDaLinha regras(e, consultas);
    const LancadoNoTitulo anterior{2.0, 40};
    // Returns the open value the row now works from and writes the amounts into the dataset:
    // title, open and gross values become 40, and since 50 was paid, the 10 above it becomes the
    // surcharge, with no discount.
    EXPECT_DOUBLE_EQ(regras.Confere(linha.ds, tituloAberto(), &anterior), 40);
    EXPECT_DOUBLE_EQ(linha.num("VALOR_TITULO"), 40);
    EXPECT_DOUBLE_EQ(linha.num("VALOR_ABERTO"), 40);
    EXPECT_DOUBLE_EQ(linha.num("VALOR_BRUTO"), 40);
    EXPECT_DOUBLE_EQ(linha.num("VALOR_ACRESCIMO"), 10);
    EXPECT_DOUBLE_EQ(linha.num("VALOR_DESCONTO"), 0);

    TBlocoLiquidacao bloco(nullptr);
    bloco.LimpaParametros();
    // Must come after Confere, because it reads the amounts just rewritten: the payment covers the
    // 40 left, so the title is settled although the row alone, 50 of 100, would have been a part
    // payment.
    const LiquidacaoDaLinha l = regras.Define(linha.ds, tituloAberto(), false, true, bloco);
    EXPECT_EQ(l.item.liquidado, 1);
    EXPECT_DOUBLE_EQ(l.restante, 0);
}

// A service row's amounts are the service's: they are not worked out again, and the row
// is not compared with the import's open value.
TEST(RegrasDaLinha, AServiceRowKeepsItsAmounts)
{
    Linha linha({{"VALOR_PAGO", 50.0}, {"VALOR_BRUTO", 50.0}});
    Respostas respostas;
    ConsultasDoCaso consultas(respostas);
    ExecucaoDasRegras e = execucao();
    e.servico = true;
    RegrasDaLinha regras(e, consultas);
    TituloDaLinha titulo = tituloAberto();
    // Differs from the row's 100, which refuses a file row with no earlier line; with servico set,
    // both calls below have to pass.
    titulo.valorAberto = 70;
    // The earlier payment carries no line number here, only the amount it left.
    const LancadoNoTitulo anterior{QVariant(), 40};
    EXPECT_DOUBLE_EQ(regras.Confere(linha.ds, titulo, &anterior), 40);
    // The 40 is returned but not written to the row, unlike in the test above.
    EXPECT_DOUBLE_EQ(linha.num("VALOR_TITULO"), 100);
    // Without an earlier payment the result is -1, which keeps it apart from 0, the value for a
    // title that has nothing left.
    EXPECT_DOUBLE_EQ(regras.Confere(linha.ds, titulo, nullptr), -1);
}

} // namespace
