// Money safety of the return side, driven through the import and processing engines over
// their context on the real database (no window): a return processed once however many
// windows or sessions try, a bank payment posted once whatever return brings it, a title
// that changed since the import, titles and accounts of the return's company and bank
// only, a Sicredi line matched by its bank number, a reader that fails, the import's
// counts and error rows, a row the database refuses, a service upload that fails, a row
// settled by a retry, audit texts cut to their columns, and the amounts of a payment made
// by the discount date.
#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/layouts_exportados.h"
#include "layouts/retorno/leitor_retorno.h"
#include "layouts/retorno/sicredi.h"
#include "retorno/casamento_retorno.h"
#include "retorno/revisao_retorno.h"
#include "retorno/servico_boleto_retorno.h"
#include "support/processo_filho.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/processamento_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

struct LancamentosRetorno : LancamentoNoBanco {
    QString Arquivo(const QString& nome, const QByteArray& conteudo = QByteArray("02RETORNO01COBRANCA\r\n"))
    {
        return EscreveArquivo(pasta.path(), nome, conteudo);
    }
};

const QString kJaProcessado =
    QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário. Nada foi lançado de novo.");

// ---------------------------------------------------------------- one return, one run

// Two windows show the same pending return; the second one's click comes after the first
// one's commit: it posts nothing and leaves the log row as the first run wrote it.
TEST_F(LancamentosRetorno, AReturnProcessedInAnotherWindowIsNotPostedAgain)
{
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB100401.RET")));
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("valor_pago"), 60.0}, {QStringLiteral("valor_bruto"), 60.0}});
    ContextoRetornoBanco primeira(75001), segunda(75001);

    primeira.Processa();
    EXPECT_EQ(Roteiro().textos().last(), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."));
    const QString depoisDaPrimeira = Recebimentos(75001);
    ASSERT_FALSE(depoisDaPrimeira.isEmpty());

    Roteiro().limpa();
    segunda.Processa();
    EXPECT_EQ(Roteiro().textos(), (QStringList{QStringLiteral("Deseja realmente processar os títulos importados?"), kJaProcessado}));
    EXPECT_EQ(Recebimentos(75001), depoisDaPrimeira);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.movimento_bancario WHERE sequencial_conta_corrente = 75001")), 1);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("1|0|1"));
    EXPECT_EQ(segunda.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 1);
    EXPECT_TRUE(segunda.eventos.contains(QStringLiteral("processado")));
}

// The other session of the race below: this program started again with the database of
// the program that runs the race, processing the return it names (KT_RETORNO_CONCORRENTE);
// what it says goes to its output, one message a line.
TEST(LancamentosRetornoOutraSessao, DISABLED_ProcessaORetorno)
{
    const double retorno = qEnvironmentVariable("KT_RETORNO_CONCORRENTE").toDouble();
    ASSERT_GT(retorno, 0) << "only run by the race test";
    ConectaTeste();
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrYes;
    ContextoRetornoBanco ctx(retorno);
    ctx.Processa();
    for (QString texto : Roteiro().textos())
        std::cout << "MENSAGEM: " << texto.replace(u'\r', QStringLiteral("\\r")).toStdString() << std::endl;
    Roteiro().respostaPadrao = mrOk;
}

// Two sessions process one pending return at the same time: another program holds the
// return in the middle of its run (a trigger keeps it asleep after its first settlement
// statement) while this one, whose window showed the return pending, asks for it. This
// one waits for the other's commit and then finds the return processed: one receipt, one
// bank movement, one instruction, the log row as the other run wrote it.
TEST_F(LancamentosRetorno, TwoSessionsProcessingOneReturnAtOncePostItOnce)
{
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB100409.RET")));
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("valor_pago"), 60.0}, {QStringLiteral("valor_bruto"), 60.0}});
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_espera() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN PERFORM pg_sleep(3); RETURN NEW; END; $$;"
        "CREATE TRIGGER kt_teste_espera BEFORE INSERT ON kevra_fin.instrucao_titulo FOR EACH ROW"
        " WHEN (NEW.sequencial_titulo_receber = 75001) EXECUTE FUNCTION kevra_fin.kt_teste_espera();"));
    ContextoRetornoBanco minha(75001);

    QProcess outra;
    QProcessEnvironment ambiente = AmbienteDoFilho();
    ambiente.insert(QStringLiteral("KT_BANCO_TESTE"), BancoTeste());
    ambiente.insert(QStringLiteral("KT_RETORNO_CONCORRENTE"), QStringLiteral("75001"));
    outra.setProcessEnvironment(ambiente);
    outra.setProcessChannelMode(QProcess::MergedChannels);
    outra.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LancamentosRetornoOutraSessao.DISABLED_ProcessaORetorno"),
                 QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_color=no")});
    ASSERT_TRUE(outra.waitForStarted(10000));
    try {
        EsperaOutraSessaoDormir([&] { return !outra.waitForFinished(0); });
    } catch (const std::exception& e) {
        outra.kill();
        outra.waitForFinished(10000);
        FAIL() << e.what() << "\n" << outra.readAll().toStdString();
    }

    Roteiro().limpa();
    minha.Processa();
    ASSERT_TRUE(outra.waitForFinished(60000));
    const QString saida = QString::fromLocal8Bit(outra.readAll());
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("MENSAGEM: Processamento concluído!\\rForam processadas 1 linhas.")))
        << saida.toStdString();

    EXPECT_EQ(Roteiro().textos(), (QStringList{QStringLiteral("Deseja realmente processar os títulos importados?"), kJaProcessado}));
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.movimento_bancario WHERE sequencial_conta_corrente = 75001")), 1);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = 75001")), 1);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("1|0|1"));
    EXPECT_EQ(minha.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 1);
}

// The same bank payment (bank, bank number, occurrence, date, amount) in a second return,
// as when one file is imported twice: the second run posts nothing and says where the
// payment was posted; once that row is excluded the rest of the return goes through.
TEST_F(LancamentosRetorno, APaymentPostedFromAnotherReturnBecomesAnErrorRow)
{
    const QMap<QString, QVariant> parcial{{QStringLiteral("valor_pago"), 60.0}, {QStringLiteral("valor_bruto"), 60.0}};
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB100402.RET")));
    CriaLinha(75001, 75001, 1, 75001, parcial);
    CriaRetornoImportado(75002, 75001, 2, Arquivo(QStringLiteral("CB100403.RET")));
    CriaLinha(75002, 75002, 1, 75001, parcial);
    CriaLinha(75003, 75002, 2, 75002);
    ContextoRetornoBanco(75001).Processa();
    const QString depoisDaPrimeira = Recebimentos(75001);

    Roteiro().limpa();
    ContextoRetornoBanco(75002).Processa();
    EXPECT_TRUE(Roteiro().textos().contains(
        QStringLiteral("Existe 1 linha(s) com inconsistência no Retorno.\rAcerte essas inconsistências e tente processar novamente.")))
        << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_EQ(Recebimentos(75001), depoisDaPrimeira);
    EXPECT_EQ(Recebimentos(75002), QString());
    const QString erro = Erros(75002);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("1|")) && erro.contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 1)")))
        << erro.toStdString();

    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET excluido = 1 WHERE id_arquivo_retorno = 75002"));
    Roteiro().limpa();
    ContextoRetornoBanco(75002).Processa();
    EXPECT_EQ(Roteiro().textos().last(), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."));
    EXPECT_EQ(Recebimentos(75001), depoisDaPrimeira);
    EXPECT_EQ(Recebimentos(75002), QStringLiteral("100|100"));
}

// A receipt posted on the title between the import and the processing: the row's amounts
// were worked out from an open value that is gone, so it posts nothing.
TEST_F(LancamentosRetorno, ATitleThatChangedSinceTheImportIsNotPostedWithTheOldAmounts)
{
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001);
    ContextoRetornoBanco ctx(75001);
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor_recebido = 40 WHERE sequencial_titulo_receber = 75001"));

    ctx.Processa();
    EXPECT_EQ(Liquidacoes(), kNada);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|1|0"));
    const QString erro = Erros(75001);
    EXPECT_TRUE(erro.contains(QStringLiteral("O valor em aberto do título mudou desde a importação (era 100,00, agora é 60,00)")))
        << erro.toStdString();
}

// A row a run rejected and a later run settles is no longer flagged rejected.
TEST_F(LancamentosRetorno, ARowSettledByARetryIsNoLongerRejected)
{
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75099);
    ContextoRetornoBanco(75001).Processa();
    ASSERT_EQ(Valor(QStringLiteral("SELECT rejeitado FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = 75001")).toInt(), 1);

    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 75001 WHERE id_arquivo_retorno = 75001"));
    Roteiro().limpa();
    ContextoRetornoBanco(75001).Processa();
    EXPECT_EQ(Roteiro().textos().last(), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT situacao, rejeitado FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = 75001")),
              QStringLiteral("O|0"));
}

// ---------------------------------------------------------------- matching

// Company 1's return finds only company 1's titles and accounts, and only accounts of its
// bank, whatever key or number the line carries.
TEST_F(LancamentosRetorno, MatchingLooksOnlyAmongTheReturnsCompanyAndBank)
{
    CriaRetorno(75001, 75001, kManha);
    ContextoRetornoBanco ctx(75001);
    EXPECT_EQ(ctx.Leitura().LocalizaSequencialTitulo(75001, 75002, QString(), 0), 75002);
    EXPECT_EQ(ctx.Leitura().LocalizaSequencialTitulo(75001, 0, QStringLiteral("75001000003"), 0), 75003);
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber IN (75002, 75003)"));
    EXPECT_EQ(ctx.Leitura().LocalizaSequencialTitulo(75001, 75002, QString(), 0), 0) << "by the key in the control field";
    EXPECT_EQ(ctx.Leitura().LocalizaSequencialTitulo(75001, 0, QStringLiteral("75001000003"), 0), 0) << "by the bank's number";

    struct Caso {
        const char* nome;
        double chaveLida;
        double numero;
        double esperada;
    };
    for (const Caso& c : {Caso{"the key read names an account of the bank", 75001, 0, 75001},
                          Caso{"the key read names an account of another bank (341)", 75003, 0, 0},
                          Caso{"the number of an account of the bank", 0, 75001, 75001},
                          Caso{"the number of an account of another bank", 0, 75003, 0}}) {
        SCOPED_TRACE(c.nome);
        double conta = c.chaveLida, original = 0, caucionada = 0;
        ctx.Leitura().LocalizaChaveConta(75001, c.numero, QString(), 0, conta, original, caucionada, 0);
        EXPECT_EQ(conta, c.esperada);
    }
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET codigo_empresa = 12 WHERE sequencial_conta_corrente = 75001"));
    double conta = 0, original = 0, caucionada = 0;
    ctx.Leitura().LocalizaChaveConta(75001, 75001, QString(), 0, conta, original, caucionada, 0);
    EXPECT_EQ(conta, 0) << "an account of another company";
}

// A title paid in full by its discount date gets no discount: the gross is what was paid.
TEST_F(LancamentosRetorno, AFullPaymentBeforeTheDiscountDateGetsNoDiscount)
{
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 1850.40, desconto = 1.5,"
                           " data_desconto = TIMESTAMP '2025-03-09 00:00:00' WHERE sequencial_titulo_receber = 75001"));
    CriaRetorno(75001, 75001, kManha);
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("valor_pago"), 1850.40}});
    ContextoRetornoBanco ctx(75001);
    ASSERT_TRUE(ctx.Leitura().cdsRetorno().Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75001));
    ctx.Leitura().BuscaDadosTitulo(75001, 75001, 75001, PartesDoTitulo{.ocorrencia = false, .parametros = false, .conta = false, .agencia = false});
    EXPECT_EQ(ctx.Leitura().cdsRetorno().FieldByName(QStringLiteral("VALOR_DESCONTO")).AsFloat(), 0);
    EXPECT_DOUBLE_EQ(ctx.Leitura().cdsRetorno().FieldByName(QStringLiteral("VALOR_BRUTO")).AsFloat(), 1850.40);
}

TEST(ValoresDoPagamento, TheDiscountCoversOnlyWhatTheBankPaidShort)
{
    struct Caso {
        const char* nome;
        double aberto, pago;
        bool noPrazo;
        double percentual;
        double desconto, acrescimo, bruto;
    };
    for (const Caso& c : {
             Caso{"paid in full by the discount date", 1850.40, 1850.40, true, 1.5, 0, 0, 1850.40},
             Caso{"paid less the discount by its date", 1850.40, 1822.64, true, 1.5, 27.76, 0, 1850.40},
             Caso{"paid part by the discount date: the title's discount only", 1000, 500, true, 2, 20, 0, 520},
             Caso{"paid above the open value", 1000, 1100, true, 2, 0, 100, 1000},
             Caso{"paid short after the discount date", 1000, 900, false, 2, 100, 0, 1000},
             Caso{"paid in full after the discount date", 1000, 1000, false, 2, 0, 0, 1000},
         }) {
        SCOPED_TRACE(c.nome);
        const retorno::ValoresPagamento v = retorno::ValoresDoPagamento(c.aberto, c.pago, c.noPrazo, c.percentual);
        EXPECT_NEAR(v.desconto, c.desconto, 0.005);
        EXPECT_NEAR(v.acrescimo, c.acrescimo, 0.005);
        EXPECT_NEAR(v.bruto, c.bruto, 0.005);
        EXPECT_LE(v.bruto, c.aberto + 0.005);
    }
}

// ---------------------------------------------------------------- audit

// An audit row keeps each text cut to the width of its column, whatever the width the
// host's table gives it; a text longer than its column loses the audit row no more.
TEST_F(LancamentosRetorno, AuditTextsAreCutToTheirColumnsWidth)
{
    Executa(QStringLiteral("UPDATE kevra.config_kevra SET ativa_log_auditoria = 0"));
    const QString form = QStringLiteral("F_ArquivoRetornoDetalhe ") + QString(40, u'F');
    const QString action = QStringLiteral("Alteração de título ") + QString(50, u'A');
    const QString observacao = retorno::ObservacaoTrocaTitulo(QStringLiteral("C:/RETORNO/CB100410.RET"), 12, 75001, 75002);
    ASSERT_GT(observacao.size(), 100);
    struct Caso {
        const char* nome;
        int larguraObservacao;
    };
    for (const Caso& c : {Caso{"observation column of 4000", 4000}, Caso{"observation column of 50", 50}}) {
        SCOPED_TRACE(c.nome);
        ExecutaComoDono(QStringLiteral("DELETE FROM kevra.log_kevra;"
                                       "ALTER TABLE kevra.log_kevra ALTER COLUMN observacao TYPE varchar(%1)")
                            .arg(c.larguraObservacao));
        EXPECT_TRUE(retorno::GravaLogAuditoria(Conexao(), form, action, observacao));
        EXPECT_EQ(Linhas(QStringLiteral("SELECT form, action, observacao FROM kevra.log_kevra")),
                  form.left(50) + u'|' + action.left(50) + u'|' + observacao.left(c.larguraObservacao));
    }
    ExecutaComoDono(QStringLiteral("DELETE FROM kevra.log_kevra; ALTER TABLE kevra.log_kevra ALTER COLUMN observacao TYPE varchar(4000)"));
}

// ---------------------------------------------------------------- the import

// A reader that stores two rows and fails on the third line.
void LeitorQueFalhaNaTerceira(TContextoRetorno** form)
{
    DataSet& linhas = (*form)->cdsRetorno();
    for (int linha : {1, 2}) {
        linhas.Append();
        linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(linha);
        linhas.Post();
    }
    throw Erro(QStringLiteral("Linha 3: registro inválido."));
}

TLayoutRetorno SoOLeitorQueFalha(const QString&) { return &LeitorQueFalhaNaTerceira; }

// A reader on the frame every bank reader follows, for a file of lines "1<title key in
// 10><text>": a line whose text is "QUEBRA" stops inside its reading, one whose text is
// "VALOR" carries a settling amount that is not a number, one whose text is "LONGO"
// carries a bank number longer than the table's column.
void LeitorDeTeste(TContextoRetorno** form)
{
    using namespace kt::layouts::retorno;
    static const LeitorRetorno leitor = [] {
        LeitorRetorno r;
        r.bancoArquivo = 75001;
        r.itensComMensagem = {};
        r.outrosBancosCabecalho = {750};   // the test bank's code does not fit the header: 750 stands for it
        r.liquida = [](Leitura&) { return true; };
        RegistroDetalhe d;
        d.reconhece = DetalheTipo({"1"});
        d.passos = {
            Numero(2, 10, "SEQUENCIAL_TITULO_RECEBER"),
            PassoProprio([](Leitura& l) {
                l.Define(QStringLiteral("LINHA"), l.numeroLinha);
                l.Define(QStringLiteral("CODIGO_OCORRENCIA"), 6);
                const QString texto = l.Texto(12, 10);
                if (texto == u"QUEBRA")
                    throw Erro(QStringLiteral("título sem vencimento"));
                const bool longo = texto == u"LONGO";
                l.Define(QStringLiteral("NOSSO_NUMERO"), longo ? QString(40, u'9') : texto);
                l.Define(QStringLiteral("VALOR_PAGO"), longo ? 1.0 : l.Quantia(12, 6, QStringLiteral("VALOR_PAGO")));
            }),
        };
        r.registros = {d};
        return r;
    }();
    LeRetorno(**form, leitor);
}

TLayoutRetorno SoOLeitorDeTeste(const QString&) { return &LeitorDeTeste; }

QByteArray ArquivoDeTeste(std::initializer_list<const char*> detalhes)
{
    QByteArray a = QByteArray("02RETORNO01COBRANCA         75001").leftJustified(76, ' ') + "750\r\n";
    for (const char* d : detalhes)
        a += QByteArray(d) + "\r\n";
    return a + "9\r\n";
}

// The end of an import says how many rows were read and which lines were refused, and
// every refused line has its error row, stored with the rows: the reader's own for a
// settlement it refused, one of the import's for a line that stopped in the middle.
TEST_F(LancamentosRetorno, AnImportCountsItsRowsAndKeepsAnErrorRowForEveryLineNotRead)
{
    CriaRetornoImportado(75001, 75001, 0);
    ContextoRetornoBanco ctx(75001);
    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOLeitorDeTeste);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100411.RET"),
                                          ArquivoDeTeste({"10000075001010000", "10000075002QUEBRA", "10000075003VALOR",
                                                          "10000075004010000"}))};
    Roteiro().respostas = {mrOk, mrOk, mrNo};
    ctx.Importa();
    InstalaBuscaLayoutRetorno(anterior);

    ASSERT_EQ(Roteiro().textos().size(), 3) << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_EQ(Roteiro().textos()[1], QStringLiteral("Processo de Importação de títulos do Arquivo concluído!\r\rLinhas lidas: 2\r"
                                                    "Linhas recusadas: 2 (linhas 3, 4; o motivo de cada uma está nos erros do "
                                                    "retorno)"));
    EXPECT_EQ(Roteiro().textos()[2], QStringLiteral("Deseja processar o retorno?"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT linha, sequencial_titulo_receber FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001 ORDER BY linha")),
              QStringLiteral("2|75001\n5|75004"));
    EXPECT_EQ(Erros(75001), QStringLiteral("3|Linha 3 não lida: título sem vencimento\n"
                                           "4|Linha 4 recusada: liquidação com valor ou data inválidos ou cortados em VALOR_PAGO "
                                           "(posição 12, 6 caracteres)."));
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno_erro WHERE id_log_retorno IS NULL OR id_log_retorno = 0")), 0);
}

// A row the database refuses while the reader stores it: the import fails as a whole,
// said once; the rows and the log row of the earlier import are back, and processing is
// not offered for rows the table does not keep.
TEST_F(LancamentosRetorno, ARowTheDatabaseRefusesUndoesTheWholeImport)
{
    const QString antigo = Arquivo(QStringLiteral("CB100412.RET"));
    CriaRetornoImportado(75001, 75001, 1, antigo);
    CriaLinha(75001, 75001, 1, 75001);
    ContextoRetornoBanco ctx(75001);
    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOLeitorDeTeste);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100413.RET"),
                                          ArquivoDeTeste({"10000075002010000", "10000075003LONGO", "10000075004010000"}))};
    ctx.Importa();
    InstalaBuscaLayoutRetorno(anterior);

    ASSERT_EQ(Roteiro().textos().size(), 2) << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_TRUE(Roteiro().textos()[1].startsWith(
        QStringLiteral("O banco de dados não aceitou 1 linha(s) do arquivo (linhas 3): nada foi importado e o retorno continua "
                       "como estava.\r\r")))
        << Roteiro().textos()[1].toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, linha FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")),
              QStringLiteral("75001|1"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT arquivo FROM kevra_fin.log_retorno WHERE sequencial_retorno = 75001")).toString(), antigo);
    EXPECT_EQ(ctx.Leitura().cdsRetorno().RecordCount(), 1);
    EXPECT_EQ(ctx.Leitura().cdsRetorno().ChangeCount(), 0);
    EXPECT_FALSE(ctx.eventos.contains(QStringLiteral("processamento")));
}

void LeitorSicredi(TContextoRetorno** form) { ImportaRetornoCobrancaSicredi(*form); }
TLayoutRetorno SoOSicredi(const QString&) { return &LeitorSicredi; }

// A Sicredi line is matched by the bank's title number, never by the document number at
// 117: the remittance writes the title's own number there, which may be the key of some
// other title of the company.
TEST_F(LancamentosRetorno, ASicrediLineIsNotMatchedByItsDocumentNumber)
{
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET codigo_banco = 748, numero_titulo_banco = '75002'"
                           " WHERE sequencial_titulo_receber = 75002"));
    CriaRetorno(75001, 75001, kManha);
    ContextoRetornoBanco ctx(75001);
    const auto linha = [](std::initializer_list<std::pair<int, const char*>> campos) {
        QByteArray l(400, ' ');
        for (auto [posicao, texto] : campos)
            l.replace(posicao - 1, static_cast<int>(qstrlen(texto)), texto);
        return l + "\r\n";
    };
    const QByteArray arquivo = linha({{1, "02RETORNO01COBRANCA"}, {77, "748"}}) +
                               linha({{1, "1"}, {48, "000000000075002"}, {109, "06"}, {111, "070325"}, {117, "0000075001"},
                                      {254, "0000000010000"}, {395, "000002"}}) +
                               linha({{1, "9"}, {395, "000003"}});
    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOSicredi);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100414.CRT"), arquivo)};
    Roteiro().respostaPadrao = mrNo;
    ctx.Importa();
    InstalaBuscaLayoutRetorno(anterior);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT linha, seu_numero, sequencial_titulo_receber FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001")),
              QStringLiteral("2|0000075001|75002"))
        << Roteiro().textos().join(u'\n').toStdString();
}

// A re-import whose reader fails at line 3 of 5: the earlier rows and log row are back,
// nothing of the new file stays, the failure is said once and processing is not offered.
TEST_F(LancamentosRetorno, AReaderThatFailsMidwayLeavesTheReturnAsItWas)
{
    const QString antigo = Arquivo(QStringLiteral("CB100404.RET"));
    CriaRetornoImportado(75001, 75001, 2, antigo);
    CriaLinha(75001, 75001, 1, 75001);
    CriaLinha(75002, 75001, 2, 75002);
    const QString linhasAntes = Linhas(QStringLiteral("SELECT id_arquivo_retorno, linha FROM kevra_fin.arquivo_retorno"
                                                      " WHERE sequencial_retorno = 75001 ORDER BY 1"));
    ContextoRetornoBanco ctx(75001);
    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOLeitorQueFalha);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100405.RET"))};
    ctx.Importa();
    InstalaBuscaLayoutRetorno(anterior);

    EXPECT_EQ(Roteiro().textos(), (QStringList{QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                                              "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!"),
                                               QStringLiteral("Linha 3: registro inválido.")}));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno, linha FROM kevra_fin.arquivo_retorno"
                                    " WHERE sequencial_retorno = 75001 ORDER BY 1")),
              linhasAntes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT arquivo FROM kevra_fin.log_retorno WHERE sequencial_retorno = 75001")).toString(), antigo);
    EXPECT_EQ(ctx.Leitura().cdsRetorno().RecordCount(), 2);
    EXPECT_FALSE(ctx.eventos.contains(QStringLiteral("processamento")));
}

// Incomplete rebate parameters are said once, before anything of the return changes.
TEST_F(LancamentosRetorno, IncompleteRebateParametersStopTheImportBeforeItStarts)
{
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001);
    ParametrosEmpresa(QStringLiteral("I"), QString(), 0);
    ContextoRetornoBanco ctx(75001);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100406.RET"))};
    ctx.Importa();
    ASSERT_EQ(Roteiro().textos().size(), 2) << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_TRUE(Roteiro().textos()[1].startsWith(QStringLiteral("Nos parametros financeiros foi informado")));
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")), 1);
}

// A file of the same name and content as one another return of the account was
// processed from is imported again only when the user says so.
TEST_F(LancamentosRetorno, AFileAlreadyProcessedForTheAccountIsImportedAgainOnlyWhenConfirmed)
{
    const QString arquivo = Arquivo(QStringLiteral("CB100407.RET"));
    CriaRetornoImportado(75001, 75001, 1, arquivo);
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET arquivo_retorno = :T WHERE sequencial_retorno = 75001"),
            {{QStringLiteral("T"), QStringLiteral("02RETORNO01COBRANCA\r\n")}});
    Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET processado = 1 WHERE sequencial_retorno = 75001"));
    CriaRetorno(75002, 75001, kManha);
    ContextoRetornoBanco ctx(75002);
    Roteiro().respostas = {mrNo};
    RoteiroDialogo().respostas = {arquivo};
    ctx.Importa();
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("O arquivo \"CB100407.RET\" já foi importado no retorno 75001 desta "
                                                             "conta.\r\rDeseja importá-lo de novo neste retorno?")});
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno WHERE sequencial_retorno = 75002")), 0);
}

// The name alone asks nothing: a file of that name with other lines is another file.
TEST_F(LancamentosRetorno, AFileOfTheSameNameWithOtherLinesIsImportedWithoutAsking)
{
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB100407.RET")));
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET arquivo_retorno = :T WHERE sequencial_retorno = 75001"),
            {{QStringLiteral("T"), QStringLiteral("02RETORNO01COBRANCA\r\n")}});
    Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET processado = 1 WHERE sequencial_retorno = 75001"));
    QTemporaryDir outra;
    const QString arquivo = EscreveArquivo(outra.path(), QStringLiteral("CB100407.RET"), "02RETORNO01COBRANCA OUTRO\r\n");
    CriaRetorno(75002, 75001, kManha);
    ContextoRetornoBanco ctx(75002);
    Roteiro().respostas = {mrNo};
    RoteiroDialogo().respostas = {arquivo};
    ctx.Importa();
    for (const QString& texto : Roteiro().textos())
        EXPECT_FALSE(texto.contains(QStringLiteral("já foi importado"))) << texto.toStdString();
}

// A service account's upload that does not succeed deletes none of the return's rows.
TEST_F(LancamentosRetorno, AServiceUploadThatFailsDeletesNothing)
{
    CriaRetornoImportado(75001, 75002, 2);
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("sequencial_conta_corrente"), 75002}});
    CriaLinha(75002, 75001, 2, 75002, {{QStringLiteral("sequencial_conta_corrente"), 75002}});
    TServicoBoletoRetorno::instala(nullptr);   // the service is not available
    ContextoRetornoBanco ctx(75001);
    RoteiroDialogo().respostas = {Arquivo(QStringLiteral("CB100408.RET"))};
    ctx.Importa();
    EXPECT_EQ(Roteiro().textos().size(), 1) << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")), 2);
    EXPECT_FALSE(ctx.eventos.contains(QStringLiteral("enviado")));
}

} // namespace
