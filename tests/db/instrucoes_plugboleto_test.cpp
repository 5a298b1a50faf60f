// The boleto service's instruction wizard without its windows, on the real database: for
// one title and its pending instruction in many situations, which filter options attach
// it (each condition keeps it out alone); then the remittances per service code made
// through a list of remittances over KEVRA_FIN.REMESSA, the refusals and their messages,
// the undo and the detach.
#include "core/db/query.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "remessa/instrucoes_plugboleto.h"
#include "remessa/regras_remessa.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kt;
using namespace kt::teste;
using remessa::FiltroPlugBoleto;
using remessa::OpcaoFiltro;
using remessa::ResultadoAdiciona;

namespace {

// Turns a UTF-8 literal into a QString, so accented Portuguese text in the SQL and titles
// survives; the places using fromLatin1 carry plain ASCII only.
QString s(const char* t) { return QString::fromUtf8(t); }

// Texts of the message boxes recorded in the script so far. A test that checks a later message
// calls Roteiro().limpa() first, otherwise earlier refusals would still be in the list.
QStringList Mostradas() { return Roteiro().textos(); }

// ---------------------------------------------------------------- one instruction, every condition

// Title 50001 of company 1 at Bradesco (account 1, wallet 9, which prints the boleto), in
// bordero 3099, without invoices; its pending registration (code 1) made at 10:00 of 14
// December; remittance 9000 of account 1 dated the 15th.
void CriaBase()
{
    // The instruction is inserted without sequencial_remessa, which leaves it pending. The ids are
    // fixed, so this may run once per transaction; the callers rely on EmTransacao rolling back
    // before the rows are inserted again. The dates matter to the cases: remittance on the 15th,
    // instruction on the 14th, and the title's bordero and number equal those in FiltroBase.
    Executa(s("INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,"
              " numero_remessa) VALUES (9000, 1, 237, 1, TIMESTAMP '2026-12-15 09:00:00', 2);"
              "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
              " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco,"
              " data_emissao, data_vencimento, valor, situacao_aprovacao, sequencial_bordero)"
              " VALUES (50001, 1, 1, 'T-9001', 101, 'DM', 1, 237, 1, '00000050001', TIMESTAMP '2026-12-01 00:00:00',"
              "         TIMESTAMP '2027-01-10 00:00:00', 100, 'A', 3099);"
              "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
              " data, usuario, situacao_aprovacao) VALUES (50001, 50001, 1, TIMESTAMP '2026-12-14 10:00:00', 'kevra', 'A')"));
}

// A sale note of the title (its order, its state) and the note's electronic invoice.
QString notaDoTitulo(const char* situacaoNfe, int formaEmissao, const char* situacaoNota = "N")
{
    // QString::arg fills the lowest numbered marker first, whatever its position: %3, the note's
    // own state, stands first in the text but takes the last argument. The link row uses id 50001
    // while romaneio() uses 50002, so both preparations can be combined on the same title, as the
    // last case does.
    return QStringLiteral("INSERT INTO kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, situacao)"
                          " VALUES (50001, 1, 990001, '1', '%3');"
                          "INSERT INTO kevra_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, situacao, forma_emissao)"
                          " VALUES (50001, 50001, '%1', %2);"
                          "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber,"
                          " sequencial_nota_saida) VALUES (50001, 50001, 50001);")
        .arg(QString::fromLatin1(situacaoNfe))
        .arg(formaEmissao)
        .arg(QString::fromLatin1(situacaoNota));
}

// The title's order in a packing list, closed or open.
QString romaneio(bool fechado)
{
    // The list counts as closed when data_baixa is filled and open when it is NULL. The title
    // reaches the list through order 8001: one row ties the order to the list, the other ties the
    // title to the order.
    return QStringLiteral("INSERT INTO kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, data_baixa)"
                          " VALUES (50001, 1, TIMESTAMP '2026-12-01 00:00:00', %1);"
                          "INSERT INTO kevra_ven.item_romaneio (sequencial_item_romaneio, sequencial_romaneio, sequencial_pedido)"
                          " VALUES (50001, 50001, 8001);"
                          "INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber,"
                          " sequencial_pedido) VALUES (50002, 50001, 8001);")
        .arg(fechado ? QStringLiteral("TIMESTAMP '2026-12-02 00:00:00'") : QStringLiteral("NULL"));
}

// A later instruction of the title (code, date).
QString posterior(int codigo, const char* data = "2026-12-14 11:00:00")
{
    // With the default date the row falls one hour after the base instruction of 10:00. Passing
    // another date can place it earlier, as the cases with 09:00 and with 1 December do, so the
    // name holds for the default only.
    return QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                          " codigo_instrucao_cobranca, data, situacao_aprovacao) VALUES (50003, 50001, %1, TIMESTAMP '%2', 'A');")
        .arg(codigo)
        .arg(QString::fromLatin1(data));
}

// Makes registration (code 1) at bank 237 wait until the title has an instruction 51. The closing
// semicolon is needed because a case appends another INSERT directly to this text.
const char* kAguardaConfirmacao =
    "UPDATE kevra_fin.instrucao_banco SET aguarda_confirmacao_entrada = 1, instrucao_confirmacao_entrada = 51"
    " WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1;";

// One row of the condition table. The constructor's defaults let a row stop after the expected
// options, which means code 1 and an unchanged filter; a row that needs a filter change must also
// spell out the code.
struct Caso {
    Caso(const char* n, QString p, const char* o, double c = 1, std::function<void(FiltroPlugBoleto&)> f = {})
        : nome(n), preparo(std::move(p)), opcoes(o), codigo(c), filtro(std::move(f))
    {
    }
    const char* nome;
    QString preparo;                                // run after the base rows
    // The digits must be in ascending order, because the test appends them while counting from 1
    // to 5 and then compares the whole text. "1245" therefore means that option 3 alone left the
    // instruction pending, and an empty text that no option took it.
    const char* opcoes;                             // options that attach: 1 Todas ... 5 PastaFechada
    // Has to follow the preparation: when a case changes the instruction's code, for example to 2
    // or 4, the same code is given here, or the instruction would stay out for the wrong reason.
    double codigo;                                  // INSTRUCAO_COBRANCA_PB
    // May be empty, so it is tested before the call. It runs after FiltroBase and can override a
    // single field.
    std::function<void(FiltroPlugBoleto&)> filtro;  // changes of the filter
};

// Each preparation is later cut at semicolons and run piece by piece, so no SQL literal in this
// table may contain one. A text that is joined to another must end with a semicolon; one that
// stands alone need not.
std::vector<Caso> Casos()
{
    // Settled on the 10th, five days before the remittance date of the 15th. The E3 cases reuse it
    // and add the one circumstance that lets a settled title through again.
    const QString baixado = s("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-10 00:00:00' WHERE sequencial_titulo_receber = 50001;");
    // The first row is the control: with nothing changed, the five options attach the instruction,
    // so a digit missing further down comes from that row's preparation, code or filter. Example:
    // an instruction dated the 15th at 00:00 gives "1345", because only option 2 looks at the
    // period 14 to 14 December, while 23:59:59 on the 14th still gives "12345".
    return {
        {"pendente", {}, "12345"},
        {"E1 já em uma remessa", s("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = 1 WHERE sequencial_instrucao_receber = 50001"), ""},
        {"E2 outro código de serviço", {}, "", 6},
        {"E2 código que não gera remessa",
         s("UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 50 WHERE sequencial_instrucao_receber = 50001"), "", 50},
        {"E3 baixado antes da remessa", baixado, ""},
        {"E3 baixado depois da remessa",
         s("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2026-12-20 00:00:00' WHERE sequencial_titulo_receber = 50001"), "12345"},
        {"E3 baixado, mas é a baixa pelo banco",
         baixado + s("UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 2 WHERE sequencial_instrucao_receber = 50001"), "12345", 2},
        {"E3 baixado com nota de saída cancelada", baixado + notaDoTitulo("A", 1, "C"), "12345"},
        {"E3 baixado com boletim de devolução",
         baixado + s("UPDATE kevra_fin.instrucao_titulo SET id_boletim_ocorrencia_dev = 1 WHERE sequencial_instrucao_receber = 50001"), "12345"},
        {"E4 espécie sem remessa bancária", s("UPDATE kevra_fin.titulo_receber SET codigo_especie = 'CH' WHERE sequencial_titulo_receber = 50001"), ""},
        {"E5 outro banco",
         s("UPDATE kevra_fin.titulo_receber SET codigo_banco = 341, sequencial_conta_corrente = 2 WHERE sequencial_titulo_receber = 50001"), ""},
        {"E5 banco correspondente",
         s("UPDATE kevra_fin.titulo_receber SET codigo_banco = 341, banco_correspondente = 237, seq_conta_correspondente = 1,"
           " sequencial_conta_corrente = 2 WHERE sequencial_titulo_receber = 50001"),
         "12345"},
        {"E6 outro índice", s("UPDATE kevra_fin.titulo_receber SET codigo_indice = 2 WHERE sequencial_titulo_receber = 50001"), ""},
        {"E7 outra empresa local", s("UPDATE kevra_fin.titulo_receber SET codigo_empresa_local = 12 WHERE sequencial_titulo_receber = 50001"), ""},
        {"E8 aprovação exigida, instrução não aprovada",
         s("UPDATE kevra.config_kevra SET aprovacao_pagamento = 1;"
           "UPDATE kevra_fin.instrucao_titulo SET situacao_aprovacao = NULL WHERE sequencial_instrucao_receber = 50001"),
         ""},
        {"E8 aprovação exigida, instrução aprovada", s("UPDATE kevra.config_kevra SET aprovacao_pagamento = 1"), "12345"},
        {"E9 título de outra conta",
         s("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, nome)"
           " VALUES (61, 1, 1, '7777', 'Segunda Bradesco');"
           "UPDATE kevra_fin.titulo_receber SET sequencial_conta_corrente = 61 WHERE sequencial_titulo_receber = 50001"),
         ""},
        {"E9 título sem conta: a do banco",
         s("UPDATE kevra_fin.titulo_receber SET sequencial_conta_corrente = NULL WHERE sequencial_titulo_receber = 50001"), "12345"},
        {"E10 boleto impresso sem número do banco",
         s("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = NULL WHERE sequencial_titulo_receber = 50001"), ""},
        {"E10 boleto impresso com número '.'",
         s("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = '.' WHERE sequencial_titulo_receber = 50001"), ""},
        {"E10 carteira que não imprime, sem número",
         s("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = NULL, id_especie_cobranca = 3 WHERE sequencial_titulo_receber = 50001"),
         "12345"},
        // The second half of the closed packing lists goes without the invoice rule.
        {"E11 nota fiscal denegada", notaDoTitulo("D", 1), "5"},
        {"E11 nota fiscal em contingência", notaDoTitulo("D", 2), "12345"},
        {"E12 não enviar ao banco",
         s("UPDATE kevra_fin.instrucao_banco SET nao_enviar = 1 WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1"), ""},
        {"E13 código sem de/para no banco",
         s("DELETE FROM kevra_fin.instrucao_banco WHERE codigo_banco = 237 AND codigo_instrucao_cobranca = 1"), ""},
        {"E13 aguarda a confirmação de entrada", s(kAguardaConfirmacao), ""},
        {"E13 entrada já confirmada", s(kAguardaConfirmacao) + posterior(51, "2026-12-01 00:00:00"), "12345"},
        {"E14 espécie filtrada: outra", {}, "", 1, [](FiltroPlugBoleto& f) { f.especie = QStringLiteral("DS"); }},
        {"E14 espécie filtrada: a do título", {}, "12345", 1, [](FiltroPlugBoleto& f) { f.especie = QStringLiteral("DM"); }},
        // Superseded: any later rebate change for "Todas"; for the packing lists only one of
        // the same code.
        {"alterada depois por outro código", posterior(5), "2345"},
        {"alterada depois pelo mesmo código",
         s("UPDATE kevra_fin.instrucao_titulo SET codigo_instrucao_cobranca = 4 WHERE sequencial_instrucao_receber = 50001;") + posterior(4),
         "234", 4},
        {"alterada antes", posterior(5, "2026-12-14 09:00:00"), "12345"},
        {"gerada no dia seguinte ao final",
         s("UPDATE kevra_fin.instrucao_titulo SET data = TIMESTAMP '2026-12-15 00:00:00' WHERE sequencial_instrucao_receber = 50001"), "1345"},
        {"gerada no fim do dia final",
         s("UPDATE kevra_fin.instrucao_titulo SET data = TIMESTAMP '2026-12-14 23:59:59' WHERE sequencial_instrucao_receber = 50001"), "12345"},
        {"gerada antes do dia inicial",
         s("UPDATE kevra_fin.instrucao_titulo SET data = TIMESTAMP '2026-12-13 23:59:59' WHERE sequencial_instrucao_receber = 50001"), "1345"},
        {"outro título avulso", {}, "1245", 1, [](FiltroPlugBoleto& f) { f.numeroTitulo = QStringLiteral("T-9002"); }},
        {"outro borderô", {}, "1235", 1, [](FiltroPlugBoleto& f) { f.bordero = 3098; }},
        {"romaneio aberto", romaneio(false), "1234"},
        {"romaneio fechado", romaneio(true), "12345"},
        {"romaneio fechado, nota denegada", romaneio(true) + notaDoTitulo("D", 1), ""},
    };
}

// Fills the fields of several options at once, whichever option is chosen, with values that match
// the title of CriaBase. A case can then spoil one field and show that only the option using it
// reacts: bordero 3098 gives "1235". The species stays unset, which means no species filter.
FiltroPlugBoleto FiltroBase(OpcaoFiltro opcao)
{
    FiltroPlugBoleto f;
    f.opcao = opcao;
    f.dataInicial = f.dataFinal = QDate(2026, 12, 14);
    f.numeroTitulo = QStringLiteral("T-9001");
    f.bordero = 3099;
    return f;
}

// The option's statement with the values the wizard binds for remittance 9000.
qint64 Anexa(const FiltroPlugBoleto& f, double codigo)
{
    // The values describe remittance 9000 as inserted by CriaBase and must be changed together
    // with it. The date is bound as midnight of the 15th although the row says 09:00; the
    // settlement cases use the 10th and the 20th, well clear of that difference.
    QMap<QString, QVariant> v{{QStringLiteral("SEQUENCIAL_REMESSA"), 9000.0},
                              {QStringLiteral("INSTRUCAO_COBRANCA_PB"), codigo},
                              {QStringLiteral("CODIGO_BANCO"), 237.0},
                              {QStringLiteral("CODIGO_EMPRESA"), 1.0},
                              {QStringLiteral("SQ_CONTA_CORRENTE"), 1.0},
                              {QStringLiteral("DATA_REMESSA"), QDateTime(QDate(2026, 12, 15), QTime(0, 0))}};
    // The parameter is bound under the same condition that is passed to SqlAnexaInstrucoesServico
    // below, so the statement and the bound values agree on whether a species is filtered.
    if (f.especie)
        v.insert(QStringLiteral("CODIGO_ESPECIE"), *f.especie);
    // Adds the parameters that belong to the chosen option. Todas and PastaFechada fall to the
    // default, as they need nothing beyond the common values.
    switch (f.opcao) {
    case OpcaoFiltro::GeradasEm:
        v.insert(QStringLiteral("DATA_INICIAL"), QDateTime(f.dataInicial, QTime(0, 0)));
        // Bound as midnight at the start of the last day. The cases expect 23:59:59 of that day to
        // be inside and 00:00 of the next day outside, so extending the period to the end of the
        // day is left to the statement.
        v.insert(QStringLiteral("DATA_FINAL"), QDateTime(f.dataFinal, QTime(0, 0)));
        break;
    case OpcaoFiltro::TituloAvulso:
        v.insert(QStringLiteral("NUMERO_TITULO"), f.numeroTitulo);
        break;
    case OpcaoFiltro::Bordero:
        v.insert(QStringLiteral("SEQUENCIAL_BORDERO"), f.bordero);
        break;
    default:
        break;
    }
    // The result is the number of instructions attached: 1 for the pending one, 0 when the same
    // call is repeated.
    return Conexao().exec(remessa::SqlAnexaInstrucoesServico(f.opcao, f.especie.has_value()), v).affectedRows();
}

// Runs the function and undoes its database work on success as well as on failure, which lets the
// tests insert the same fixed ids again and change shared tables. A fatal gtest assertion inside a
// lambda returns from that lambda only, so the rollback below still happens.
template <class F>
void EmTransacao(F&& f)
{
    Connection& c = Conexao();
    c.StartTransaction();
    try {
        f();
    } catch (...) {
        // Rolls back before passing the exception on, so the failure is reported but the
        // connection is not left inside an open transaction for the next test.
        c.Rollback();
        throw;
    }
    c.Rollback();
}

// The remittance an instruction is attached to, as text; a NULL, meaning still pending or
// detached, compares equal to an empty QString. Callers compare with "9000" or with the text of a
// key from FloatToStr.
QString Remessa(int instrucao)
{
    return Valor(QStringLiteral("SELECT sequencial_remessa FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = %1")
                     .arg(instrucao))
        .toString();
}

// The restart happens once per test. Inside the condition test the rows of a single case are
// removed by EmTransacao instead.
struct CondicoesPlugBoleto : ::testing::Test {
    void SetUp() override { RecomecaRemessas(); }
};

TEST_F(CondicoesPlugBoleto, EachConditionAloneKeepsTheInstructionOut)
{
    for (const Caso& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        QString anexaram;
        // Every option gets a transaction of its own with fresh base rows. Were they to share one,
        // the first option that attached the instruction would leave nothing pending for those
        // after it.
        for (int o = 1; o <= 5; ++o) {
            EmTransacao([&] {
                CriaBase();
                // Empty pieces are skipped, so a trailing semicolon does no harm and a case
                // without preparation runs no command here.
                for (const QString& comando : caso.preparo.split(u';', Qt::SkipEmptyParts))
                    Executa(comando);
                // Digits 1 to 5 of the table become enumerator values 0 to 4. The expected texts
                // therefore depend on the declaration order of OpcaoFiltro, and inserting or
                // moving an option there shifts their meaning.
                FiltroPlugBoleto f = FiltroBase(static_cast<OpcaoFiltro>(o - 1));
                if (caso.filtro)
                    caso.filtro(f);
                Anexa(f, caso.codigo);
                // Looks for 9000 and not merely for a filled remittance: in case E1 the
                // instruction already belongs to remittance 1, which must not count as attached by
                // this statement.
                if (Remessa(50001) == QLatin1String("9000"))
                    anexaram += QString::number(o);
            });
        }
        // A non-fatal check, so one wrong row does not hide the results of the following ones; the
        // trace names the case.
        EXPECT_EQ(anexaram, QString::fromLatin1(caso.opcoes));
    }
}

TEST_F(CondicoesPlugBoleto, BorderoOptionWritesTheBorderoOnWhatItAttaches)
{
    EmTransacao([&] {
        CriaBase();
        // CriaBase gives the bordero to the title but not to the instruction, so the 3099 read
        // back next can only have been written by the attaching statement.
        EXPECT_EQ(Anexa(FiltroBase(OpcaoFiltro::Bordero), 1), 1);
        EXPECT_EQ(Valor(s("SELECT sequencial_bordero FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = 50001")).toString(),
                  QStringLiteral("3099"));
        EXPECT_EQ(Anexa(FiltroBase(OpcaoFiltro::Bordero), 1), 0);   // nothing pending any more
    });
}

TEST_F(CondicoesPlugBoleto, BorderoTextsThatAreNoNumber)
{
    // Surrounding blanks are accepted, but signs, decimals, exponents and hexadecimal are not,
    // though lenient number parsing would take some of them: "1e3" must not become bordero 1000.
    // The last text is made of digits alone and is refused for its length of eleven.
    const std::pair<const char*, std::optional<double>> casos[] = {
        {"3001", 3001}, {" 3001 ", 3001}, {"", std::nullopt}, {"3O01", std::nullopt}, {"-3", std::nullopt},
        {"3,5", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"12345678901", std::nullopt}};
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(remessa::NumeroBordero(QString::fromLatin1(texto)), esperado) << texto;
}

// ---------------------------------------------------------------- the work through a list

// The remittances of the demo's PlugBoleto account (9, Banco Inter 77, company 1), newest
// first, with the defaults a remittance list gives a new row.
struct ListaDeTeste {
    // Declaration order matters: the provider points to the query and the data set to the
    // provider, so they are built in this order and destroyed in reverse. The callbacks also
    // capture this object's address, so it must stay in place and outlive the wizard that uses it.
    Query qry{&Conexao(), QStringLiteral("Main_QRY")};
    Provider dsp{&qry};
    ClientDataSet cds{QStringLiteral("Main_CDS"), &dsp};
    double conta = 9;
    // Counts how often the wizard asks the host to remove empty remittances. No cleaning is done
    // here; the detach test reads the counter.
    int limpezas = 0;

    ListaDeTeste()
    {
        qry.SetSQL(s("SELECT r.sequencial_remessa, r.codigo_empresa, r.codigo_banco, r.sequencial_conta_corrente, r.data, r.numero_remessa"
                     "  FROM kevra_fin.remessa r WHERE r.sequencial_conta_corrente = :CONTA AND r.codigo_empresa = 1"
                     " ORDER BY r.data DESC, r.numero_remessa DESC"));
        // Has to be bound before cds.Open() at the end of the constructor, which runs the query.
        qry.ParamByName(QStringLiteral("CONTA")).SetAsFloat(conta);
        qry.AfterOpen = [](DataSet& ds) { SetKeyFields(ds, {QStringLiteral("SEQUENCIAL_REMESSA")}); };
        dsp.TableName = QStringLiteral("KEVRA_FIN.REMESSA");
        // The wizard inserts its remittances through this data set and gets these defaults. The
        // number is asked for at the moment of insertion, so a remittance that has been removed
        // again gives its number back: with 1 to 4 present, the next is 5.
        cds.AfterInsert = [this](DataSet& ds) {
            ds.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SQ_REMESSA")));
            ds.FieldByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(77);
            ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(1);
            ds.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(conta);
            ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(DataHoraServidor(Conexao()));
            ds.FieldByName(QStringLiteral("NUMERO_REMESSA")).SetAsFloat(remessa::ProximoNumeroRemessa(Conexao(), 1, conta));
        };
        // Reads the remittances existing now. Rows that a test adds later by plain SQL appear only
        // after closing and reopening the data set.
        cds.Open();
    }

    // The returned structure holds a pointer to cds and callbacks into this object, not copies of
    // the data. The account is read at each call, so a changed conta would be seen by a wizard
    // already built.
    remessa::ListaPlugBoleto Lista()
    {
        remessa::ListaPlugBoleto l;
        l.conexao = &Conexao();
        l.remessas = &cds;
        l.empresa = [] { return 1.0; };
        l.contaCorrente = [this] { return conta; };
        l.codigoBanco = [] { return 77.0; };
        l.descricaoConta = [] { return QStringLiteral("7654321 - Inter PlugBoleto"); };
        l.removeRemessasZeradas = [this] { ++limpezas; };
        return l;
    }
};

// The remittances of the account with their instructions, by number: "n:i,i,...".
QStringList RemessasDaConta(double conta = 9)
{
    Query q(&Conexao());
    // The outer join and COALESCE keep a remittance without instructions visible as "5:" instead
    // of dropping it, so the tests notice an empty one left behind. Joining text to a NULL would
    // make the whole line NULL.
    q.SetSQL(s("SELECT r.numero_remessa || ':' || COALESCE(string_agg(i.sequencial_instrucao_receber::text, ','"
               "        ORDER BY i.sequencial_instrucao_receber), '')"
               "  FROM kevra_fin.remessa r LEFT JOIN kevra_fin.instrucao_titulo i ON i.sequencial_remessa = r.sequencial_remessa"
               " WHERE r.sequencial_conta_corrente = :CONTA GROUP BY r.numero_remessa ORDER BY r.numero_remessa"));
    q.ParamByName(QStringLiteral("CONTA")).SetAsFloat(conta);
    q.Open();
    QStringList r;
    for (q.First(); !q.Eof(); q.Next())
        r << q.Fields(0).AsString();
    return r;
}

// Lists the numbers stored under a key, sorted and with repeats kept. A key without rows gives an
// empty text; splitting that would still yield one element, so emptiness is tested with isEmpty
// and not by counting.
QString Chave(int chave)
{
    return Valor(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kevra.clausula_in WHERE chave = %1").arg(chave))
        .toString();
}

// Unlike the condition tests, several of these write outside EmTransacao and so depend on the
// restart in SetUp. The keys of generated remittances live in a table rather than in the wizard
// object, hence they are cleared both before and after each test.
struct AssistentePlugBoleto : ::testing::Test {
    void SetUp() override
    {
        RecomecaRemessas();
        Roteiro().limpa();
        // Message boxes a test does not script are answered with OK, so a refusal can be checked
        // without anybody at the screen.
        Roteiro().respostaPadrao = mrOk;
        remessa::TInstrucoesPlugBoleto::LimpaRemessasGeradas(Conexao());
    }
    void TearDown() override { remessa::TInstrucoesPlugBoleto::LimpaRemessasGeradas(Conexao()); }
};

TEST_F(AssistentePlugBoleto, OneRemittancePerServiceCodeAndTheEmptyOnesGoAgain)
{
    ListaDeTeste lista;
    remessa::TInstrucoesPlugBoleto assistente(lista.Lista());
    // The codes come back as texts in numeric order, 31 after 6. That order also decides the
    // remittance numbers expected below.
    EXPECT_EQ(assistente.CodigosServico(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                                        QStringLiteral("6"), QStringLiteral("31")}));
    EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(FiltroBase(OpcaoFiltro::Todas)), ResultadoAdiciona::Concluido);
    EXPECT_TRUE(Mostradas().isEmpty());
    // Codes 1, 2, 4 and 6 in that order; code 31 found nothing and its remittance 5 went.
    EXPECT_EQ(RemessasDaConta(), (QStringList{QStringLiteral("1:301,302,303"), QStringLiteral("2:304"), QStringLiteral("3:306"),
                                              QStringLiteral("4:305")}));
    // Key 77 holds the numbers handed out, including 5, whose remittance was removed for being
    // empty.
    EXPECT_EQ(Chave(77), QStringLiteral("1,2,3,4,5"));
    EXPECT_EQ(Chave(99).split(u',').size(), 5);

    // A second click takes what is still pending: nothing; the keys keep growing.
    EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(FiltroBase(OpcaoFiltro::Todas)), ResultadoAdiciona::Concluido);
    EXPECT_EQ(RemessasDaConta().size(), 4);
    // Five codes run again with nothing pending. Each one gets number 5, is found empty and is
    // removed before the next asks for a number, so five more 5s join the first five entries, ten
    // in all.
    EXPECT_EQ(Chave(77), QStringLiteral("1,2,3,4,5,5,5,5,5,5"));
    EXPECT_EQ(Chave(99).split(u',').size(), 10);

    // Cancel: every remittance under key 99 loses its instructions and goes.
    assistente.DesfazRemessasGeradas();
    EXPECT_TRUE(RemessasDaConta().isEmpty());
    // The undo detaches the instructions and does not delete them: all six still exist and are
    // pending again.
    EXPECT_EQ(Valor(s("SELECT count(*) FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber BETWEEN 301 AND 306"
                      " AND sequencial_remessa IS NULL")).toString(),
              QStringLiteral("6"));
}

TEST_F(AssistentePlugBoleto, ThreeCodesWithInstructionsOfOneLeaveOneRemittance)
{
    EmTransacao([&] {
        // A code takes part when its ocorrencia_plugboleto is filled. Codes 9 and 10 share the
        // value 98 yet are handled as two separate codes, which together with code 1 makes three
        // passes.
        Executa(s("UPDATE kevra_fin.instrucao_cobranca SET ocorrencia_plugboleto = NULL WHERE codigo_instrucao_cobranca NOT IN (1, 9, 10);"
                  "UPDATE kevra_fin.instrucao_cobranca SET ocorrencia_plugboleto = 98 WHERE codigo_instrucao_cobranca IN (9, 10)"));
        ListaDeTeste lista;
        remessa::TInstrucoesPlugBoleto assistente(lista.Lista());
        assistente.AdicionaInstrucoesRemessa(FiltroBase(OpcaoFiltro::Todas));
        EXPECT_EQ(RemessasDaConta(), QStringList{QStringLiteral("1:301,302,303")});
        // Codes 9 and 10 each took number 2, free again once the other went.
        EXPECT_EQ(Chave(77), QStringLiteral("1,2,2"));
        EXPECT_EQ(Chave(99).split(u',').size(), 3);
    });
}

// The same lack of codes is answered differently by option: Todas finishes silently with
// Concluido, while a single title reports SemCodigoServico with a warning.
TEST_F(AssistentePlugBoleto, WithoutServiceCodesNothingIsMade)
{
    EmTransacao([&] {
        Executa(s("UPDATE kevra_fin.instrucao_cobranca SET ocorrencia_plugboleto = NULL"));
        ListaDeTeste lista;
        remessa::TInstrucoesPlugBoleto assistente(lista.Lista());
        EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(FiltroBase(OpcaoFiltro::Todas)), ResultadoAdiciona::Concluido);
        EXPECT_TRUE(Mostradas().isEmpty());
        FiltroPlugBoleto avulso = FiltroBase(OpcaoFiltro::TituloAvulso);
        avulso.numeroTitulo = QStringLiteral("I-9001-01");
        EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(avulso), ResultadoAdiciona::SemCodigoServico);
        // Fatal on purpose, because the lines after it index the first message.
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral("Atenção"));
        EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
        EXPECT_TRUE(RemessasDaConta().isEmpty());
        EXPECT_TRUE(Chave(99).isEmpty());
    });
}

TEST_F(AssistentePlugBoleto, RefusalsShowTheirMessageAndMakeNothing)
{
    ListaDeTeste lista;
    remessa::TInstrucoesPlugBoleto assistente(lista.Lista());
    // An unknown species is refused before a remittance is made, so the account still has none at
    // this point.
    FiltroPlugBoleto especie = FiltroBase(OpcaoFiltro::Todas);
    especie.especie = QStringLiteral("XX");
    EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(especie), ResultadoAdiciona::EspecieInexistente);
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Espécie inexistente !"));
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    EXPECT_EQ(Roteiro().mostradas[0].botoes, Botoes::Ok);
    EXPECT_TRUE(RemessasDaConta().isEmpty());

    // A single title of another account than the instructions of the list's latest remittance.
    Executa(s("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, nome)"
              " VALUES (68, 1, 9, '1111', 'Segunda Inter');"
              "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
              " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco, valor)"
              " VALUES (50010, 1, 1, 'I-OUTRA', 101, 'DM', 9, 77, 68, '1', 50);"
              "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
              " data, situacao_aprovacao) VALUES (50010, 50010, 1, TIMESTAMP '2026-12-14 00:00:00', 'A')"));
    // Puts instruction 301, of account 9, into an existing remittance number 7. This is what the
    // single title of account 68 is compared with.
    const double ultima = CriaRemessa(9, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 7);
    Executa(s("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = CAST(:R AS numeric) WHERE sequencial_instrucao_receber = 301"),
            {{QStringLiteral("R"), ultima}});
    // The remittance was created behind the data set's back. Without reopening, the list would
    // still be as it was when built, with no latest remittance to compare accounts against.
    lista.cds.Close();
    lista.cds.Open();
    Roteiro().limpa();
    FiltroPlugBoleto avulso = FiltroBase(OpcaoFiltro::TituloAvulso);
    avulso.numeroTitulo = QStringLiteral("I-OUTRA");
    EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(avulso), ResultadoAdiciona::ContaDiferente);
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("A conta da instrução a ser inserida é diferente das que já foram inseridas !")});
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    EXPECT_EQ(RemessasDaConta(), QStringList{QStringLiteral("7:301")});
    // A title of the same account passes the check and goes into a remittance of its own.
    avulso.numeroTitulo = QStringLiteral("I-9001-02");
    Roteiro().limpa();
    EXPECT_EQ(assistente.AdicionaInstrucoesRemessa(avulso), ResultadoAdiciona::Concluido);
    EXPECT_TRUE(Mostradas().isEmpty());
    // The number follows the existing 7. The service codes that found nothing leave no trace, and
    // instruction 301 stays where it was.
    EXPECT_EQ(RemessasDaConta(), (QStringList{QStringLiteral("7:301"), QStringLiteral("8:302")}));
}

TEST_F(AssistentePlugBoleto, DetachRefusedForASentRemittanceAndOtherwiseDone)
{
    ListaDeTeste lista;
    remessa::TInstrucoesPlugBoleto assistente(lista.Lista());
    assistente.AdicionaInstrucoesRemessa(FiltroBase(OpcaoFiltro::Todas));
    // Instructions 301 to 303 share the remittance of code 1, while 304 lies alone in that of code
    // 2. Marking just the second one as sent gives one pair that may be detached and one that may
    // not.
    const double primeira = Valor(s("SELECT sequencial_remessa FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = 301")).toDouble();
    const double segunda = Valor(s("SELECT sequencial_remessa FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = 304")).toDouble();
    Executa(s("UPDATE kevra_fin.remessa SET data_envio = TIMESTAMP '2026-12-15 10:00:00' WHERE sequencial_remessa = CAST(:R AS numeric)"),
            {{QStringLiteral("R"), segunda}});
    // Each pair is remittance and instruction. The request is all or nothing: 302 comes first and
    // would be allowed, but the sent remittance of 304 refuses the whole call.
    EXPECT_FALSE(assistente.RemoveInstrucoes({{primeira, 302}, {segunda, 304}}));
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Não é permitida a exclusão da instrução 304 pois já foi gerado o arquivo!")});
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Pergunta);
    EXPECT_EQ(Roteiro().mostradas[0].botoes, Botoes::Ok);
    EXPECT_EQ(Remessa(302), kt::FloatToStr(primeira));   // nothing was detached
    // A refusal also skips the host's clean-up, whose counter rises only with the successful calls
    // below.
    EXPECT_EQ(lista.limpezas, 0);

    EXPECT_TRUE(assistente.RemoveInstrucoes({{primeira, 302}, {primeira, 303}}));
    EXPECT_EQ(Remessa(302), QString());
    EXPECT_EQ(Remessa(303), QString());
    // The instruction that was not named keeps its remittance, so detaching works by instruction
    // and not by whole remittance.
    EXPECT_EQ(Remessa(301), kt::FloatToStr(primeira));
    EXPECT_EQ(lista.limpezas, 1);
    // Nothing ticked: the host's block still runs and the list is cleaned up.
    EXPECT_TRUE(assistente.RemoveInstrucoes({}));
    EXPECT_EQ(lista.limpezas, 2);
}

} // namespace
