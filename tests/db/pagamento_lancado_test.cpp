// Every bank payment posted once, from what the database holds, through the
// import and processing engines over their context on the real database (no window):
// the ledger of posted payments (kevra_fin.pagamento_lancado) and its identity, the rows
// posted as stored under the return's lock, the import under the same lock, several
// payments of one title in one file, the company and bank of a row, the title lookups
// of the correction and of the boleto service, deadlocks run once more, and the
// migration that brings an existing database up to date. The races run two other
// programs on this program's database, started together behind a lock, many times.
#include "boleto_service/plug_boleto.h"
#include "support/caminhos.h"
#include "core/db/connection.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/layouts_exportados.h"
#include "layouts/numero_banco.h"
#include "layouts/retorno/leitor_retorno.h"
#include "retorno/revisao_retorno.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/processamento_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

const QString kPergunta = QStringLiteral("Deseja realmente processar os títulos importados?");
const QString kConcluido1 = QStringLiteral("Processamento concluído!\rForam processadas 1 linhas.");
const QString kAlterado = QStringLiteral("O retorno foi alterado por outro usuário desde que a janela foi aberta. Atualize a janela e "
                                         "processe de novo.");
const QString kImportacaoRecusada = QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário: o arquivo "
                                                   "não foi importado e as linhas do retorno continuam como estavam.");
const QString kOfereceProcessar = QStringLiteral("Deseja processar o retorno?");
const QString kSobrepor = QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                         "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!");

int Movimentos() { return Conta(QStringLiteral("kevra_fin.movimento_bancario WHERE sequencial_conta_corrente BETWEEN 75000 AND 75999")); }
int RecebimentosDoIntervalo()
{
    return Conta(QStringLiteral("kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999"));
}

// return|line|number|amount of every ledger row of the tests' returns.
QString Livro()
{
    return Linhas(QStringLiteral("SELECT sequencial_retorno, COALESCE(linha, 0), numero_pagamento, valor FROM kevra_fin.pagamento_lancado"
                                 " WHERE sequencial_retorno BETWEEN 75000 AND 75999 ORDER BY 1, 2"));
}

bool Processado(double retorno)
{
    return Conta(QStringLiteral("kevra_fin.log_retorno WHERE processado = 1 AND sequencial_retorno = %1").arg(retorno)) > 0;
}

// A return row for a title of the fixture, paid `valor` (the gross as the import works it
// out against the title's 100 with the company's defaults: short payments as discounts).
QMap<QString, QVariant> Pago(double valor, const QString& nossoNumero = QString())
{
    QMap<QString, QVariant> m{{QStringLiteral("valor_pago"), valor},
                              {QStringLiteral("valor_desconto"), valor < 100 ? 100 - valor : 0.0},
                              {QStringLiteral("valor_bruto"), 100.0}};
    if (!nossoNumero.isNull())
        m.insert(QStringLiteral("nosso_numero"), nossoNumero);
    return m;
}

QMap<QString, QVariant> Junta(QMap<QString, QVariant> a, const QMap<QString, QVariant>& b)
{
    a.insert(b);
    return a;
}

// ---------------------------------------------------------------- a reader for the tests' files

// One line per payment: "1", the title key in 10, the amount in 8 (cents), the bank
// number in 20. The row is what a bank reader leaves for a title and account found: a
// settlement (occurrence 6) on account 75001, worked out against the title's 100.
void LeitorDoLivro(TContextoRetorno** form)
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
        d.passos = {PassoProprio([](Leitura& l) {
            const double titulo = l.Numero(2, 10);
            const double valor = l.Numero(12, 8) / 100;
            l.Define(QStringLiteral("LINHA"), l.numeroLinha);
            l.Define(QStringLiteral("CODIGO_OCORRENCIA"), 6);
            l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), titulo);
            l.Define(QStringLiteral("NOSSO_NUMERO"), l.Texto(20, 20));
            l.Define(QStringLiteral("NUMERO_TITULO"), QStringLiteral("PROC-%1").arg(titulo));
            l.Define(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), 75001);
            l.Define(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL"), 75001);
            l.Define(QStringLiteral("DATA_MOVIMENTO"), kMovimento);
            l.Define(QStringLiteral("DATA_CREDITO"), kCredito);
            l.Define(QStringLiteral("VALOR_PAGO"), valor);
            l.Define(QStringLiteral("VALOR_DESCONTO"), valor < 100 ? 100 - valor : 0.0);
            l.Define(QStringLiteral("VALOR_BRUTO"), 100.0);
            l.Define(QStringLiteral("VALOR_TITULO"), 100.0);
            l.Define(QStringLiteral("CARTEIRA_BANCO"), 9);
            l.Define(QStringLiteral("CODIGO_TIPO_BAIXA"), 7501);
            l.Define(QStringLiteral("CODIGO_HISTORICO"), 75001);
            l.Define(QStringLiteral("CODIGO_ESPECIE_MOVIMENTO"), QStringLiteral("CRP"));
            l.Define(QStringLiteral("CODIGO_EMPRESA"), 1);
            l.Define(QStringLiteral("VALOR_LIQUIDAR_RETORNO"), QStringLiteral("P"));
        })};
        r.registros = {d};
        return r;
    }();
    LeRetorno(**form, leitor);
}

TLayoutRetorno SoOLeitorDoLivro(const QString&) { return &LeitorDoLivro; }

struct Pagamento {
    int titulo;
    int centavos;
    const char* nossoNumero;
};

QByteArray ArquivoDoLivro(std::initializer_list<Pagamento> pagamentos)
{
    QByteArray a = QByteArray("02RETORNO01COBRANCA         75001").leftJustified(76, ' ') + "750\r\n";
    for (const Pagamento& p : pagamentos)
        a += "1" + QByteArray::number(p.titulo).rightJustified(10, '0') + QByteArray::number(p.centavos).rightJustified(8, '0') +
             QByteArray(p.nossoNumero).leftJustified(20, ' ') + "\r\n";
    return a + "9\r\n";
}

// The import as "Importar Arquivo" runs it with the file chosen: the rows already loaded
// are replaced, processing is not asked for.
void Importa(ContextoRetornoBanco& ctx, const QString& arquivo)
{
    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOLeitorDoLivro);
    RoteiroDialogo().respostas = {arquivo};
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrNo;
    if (ctx.Leitura().cdsRetorno().Active() && !ctx.Leitura().cdsRetorno().IsEmpty())
        Roteiro().respostas = {mrYes};
    ctx.Importa();
    Roteiro().respostaPadrao = mrYes;
    InstalaBuscaLayoutRetorno(anterior);
}

struct PagamentoLancado : LancamentoNoBanco {
    QString Arquivo(const QString& nome, const QByteArray& conteudo) { return EscreveArquivo(pasta.path(), nome, conteudo); }

    static QStringList Processa(double retorno)
    {
        ContextoRetornoBanco ctx(retorno);
        Roteiro().limpa();
        ctx.Processa();
        return Roteiro().textos();
    }
};

// ---------------------------------------------------------------- the other sessions of the races

// One side of a race: this program started again on the database of the program that runs
// the race. It opens the return (KT_CORRIDA_RETORNO) as a window would, waits behind the
// race's lock with the other side, then processes it or imports the file KT_CORRIDA_ARQUIVO
// into it (KT_CORRIDA_ACAO); what it is told goes to its output, one message a line.
TEST(PagamentoLancadoOutraSessao, DISABLED_Corre)
{
    const double retorno = qEnvironmentVariable("KT_CORRIDA_RETORNO").toDouble();
    ASSERT_GT(retorno, 0) << "only run by the race tests";
    const bool importa = qEnvironmentVariable("KT_CORRIDA_ACAO") == QLatin1String("importa");
    ConectaTeste();
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrYes;
    ContextoRetornoBanco ctx(retorno);
    Valor(QStringLiteral("SELECT pg_advisory_lock_shared(7528)"));
    Valor(QStringLiteral("SELECT pg_advisory_unlock_shared(7528)"));
    QThread::msleep(QRandomGenerator::global()->bounded(40));
    if (importa)
        Importa(ctx, qEnvironmentVariable("KT_CORRIDA_ARQUIVO"));
    else
        ctx.Processa();
    for (QString texto : Roteiro().textos())
        std::cout << "MENSAGEM: " << texto.replace(u'\r', QStringLiteral("\\r")).toStdString() << std::endl;
    Roteiro().respostaPadrao = mrOk;
}

struct Lado {
    QString acao;   // "processa" or "importa"
    double retorno;
    QString arquivo;
};

// The sides started together: each waits behind the race's lock once its window is open,
// and all go when every one of them waits. Their messages, in the order of the sides.
std::vector<QString> Corre(const std::vector<Lado>& lados)
{
    Valor(QStringLiteral("SELECT pg_advisory_lock(7528)"));
    std::vector<std::unique_ptr<QProcess>> processos;
    for (const Lado& l : lados) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KT_BANCO_TESTE"), BancoTeste());
        ambiente.insert(QStringLiteral("KT_CORRIDA_ACAO"), l.acao);
        ambiente.insert(QStringLiteral("KT_CORRIDA_RETORNO"), QString::number(l.retorno, 'f', 0));
        ambiente.insert(QStringLiteral("KT_CORRIDA_ARQUIVO"), l.arquivo);
        p->setProcessEnvironment(ambiente);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=PagamentoLancadoOutraSessao.DISABLED_Corre"),
                  QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_color=no")});
        if (!p->waitForStarted(10000))
            throw Erro(QStringLiteral("o outro programa não começou"));
        processos.push_back(std::move(p));
    }
    const auto encerra = [&] {
        for (auto& p : processos)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    };
    QElapsedTimer tempo;
    tempo.start();
    for (;;) {
        const int esperando =
            Valor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 7528 AND NOT granted"
                                 "   AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"))
                .toInt();
        if (esperando >= static_cast<int>(lados.size()))
            break;
        for (auto& p : processos)
            if (p->state() == QProcess::NotRunning) {
                Valor(QStringLiteral("SELECT pg_advisory_unlock(7528)"));
                encerra();
                throw Erro(QStringLiteral("um lado terminou antes da largada:\n") + QString::fromLocal8Bit(p->readAll()));
            }
        if (tempo.elapsed() > 60000) {
            Valor(QStringLiteral("SELECT pg_advisory_unlock(7528)"));
            encerra();
            throw Erro(QStringLiteral("os lados não chegaram à largada"));
        }
        QThread::msleep(5);
    }
    Valor(QStringLiteral("SELECT pg_advisory_unlock(7528)"));
    std::vector<QString> saidas;
    for (auto& p : processos) {
        if (!p->waitForFinished(120000)) {
            encerra();
            throw Erro(QStringLiteral("um lado não terminou"));
        }
        const QString saida = QString::fromLocal8Bit(p->readAll());
        if (p->exitCode() != 0)
            throw Erro(QStringLiteral("um lado falhou:\n") + saida);
        saidas.push_back(saida);
    }
    return saidas;
}

QString Mensagem(const QString& texto) { return QStringLiteral("MENSAGEM: ") + QString(texto).replace(u'\r', QStringLiteral("\\r")); }

constexpr int kVoltas = 20;

// ---------------------------------------------------------------- 1: the rows as stored

// Window A shows return 75001; another clerk imports another file into it and commits;
// A's click posts nothing of the rows it shows, says so, and shows the stored rows, which
// the next click posts.
TEST_F(PagamentoLancado, RowsReplacedByAnotherImportAreNotPostedFromTheWindow)
{
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB200101.RET"), ArquivoDoLivro({{75001, 10000, "75001000001"}})));
    CriaLinha(75001, 75001, 1, 75001);
    ContextoRetornoBanco janelaA(75001);
    ContextoRetornoBanco janelaB(75001);
    Importa(janelaB, Arquivo(QStringLiteral("CB200102.RET"), ArquivoDoLivro({{75002, 10000, "75001000002"}})));
    ASSERT_EQ(Linhas(QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")),
              QStringLiteral("75002"))
        << Roteiro().textos().join(u'\n').toStdString();

    Roteiro().limpa();
    janelaA.Processa();
    EXPECT_EQ(Roteiro().textos(), (QStringList{kPergunta, kAlterado}));
    EXPECT_EQ(Liquidacoes(), kNada);
    EXPECT_EQ(Livro(), QString());
    EXPECT_FALSE(Processado(75001));
    EXPECT_TRUE(janelaA.eventos.contains(QStringLiteral("alterado")));
    ASSERT_EQ(janelaA.Leitura().cdsRetorno().RecordCount(), 1);
    EXPECT_EQ(janelaA.Leitura().cdsRetorno().FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 75002);

    Roteiro().limpa();
    janelaA.Processa();
    EXPECT_EQ(Roteiro().textos(), (QStringList{kPergunta, kConcluido1}));
    EXPECT_EQ(Recebimentos(75001), QString());
    EXPECT_EQ(Recebimentos(75002), QStringLiteral("100|100"));
}

// A row another clerk excluded (or whose amounts changed) after the window read it.
TEST_F(PagamentoLancado, RowsExcludedOrChangedElsewhereAreNotPostedFromTheWindow)
{
    struct Caso {
        const char* nome;
        const char* muda;
    };
    for (const Caso& c : {Caso{"excluded", "UPDATE kevra_fin.arquivo_retorno SET excluido = 1 WHERE id_arquivo_retorno = 75002"},
                          Caso{"amount", "UPDATE kevra_fin.arquivo_retorno SET valor_pago = 90 WHERE id_arquivo_retorno = 75002"},
                          Caso{"title", "UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 75003 WHERE id_arquivo_retorno = 75002"},
                          // What the ledger keys a line without a bank number on, and the posting's history.
                          Caso{"control field", "UPDATE kevra_fin.arquivo_retorno SET seu_numero = 'DOC-78' WHERE id_arquivo_retorno = 75002"},
                          Caso{"history", "UPDATE kevra_fin.arquivo_retorno SET codigo_historico = 75002 WHERE id_arquivo_retorno = 75002"},
                          Caso{"a row added", "INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, linha)"
                                              " VALUES (75009, 75001, 9)"}}) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, 75001, 2);
        CriaLinha(75001, 75001, 1, 75001);
        CriaLinha(75002, 75001, 2, 75002);
        ContextoRetornoBanco janela(75001);
        Executa(QString::fromLatin1(c.muda));
        Roteiro().limpa();
        janela.Processa();
        EXPECT_EQ(Roteiro().textos(), (QStringList{kPergunta, kAlterado}));
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_FALSE(Processado(75001));
    }
}

// The window's own amounts, worked out in memory with more decimals than the table keeps,
// are what the table holds: no refusal for them, also where the table rounds up a third
// decimal 5 that the double holds a little below it.
TEST_F(PagamentoLancado, AmountsWorkedOutInTheWindowAreTheStoredOnes)
{
    for (const double desconto : {1.0 / 3.0, 1.005, 2.675}) {
        SCOPED_TRACE(desconto);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001);
        ContextoRetornoBanco janela(75001);
        ASSERT_TRUE(janela.Leitura().cdsRetorno().Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75001));
        janela.Leitura().cdsRetorno().Edit();
        janela.Leitura().cdsRetorno().FieldByName(QStringLiteral("VALOR_DESCONTO")).SetAsFloat(desconto);
        janela.Leitura().cdsRetorno().Post();
        Roteiro().limpa();
        janela.Processa();
        EXPECT_EQ(Roteiro().textos().value(1), kConcluido1) << Roteiro().textos().join(u'\n').toStdString();
    }
}

// The race: a window that processes the return and one that imports another file into it,
// started together. Whatever the order, what is posted is what the return keeps: processed
// with its old row posted (the import refused, nothing offered), or pending with the new
// file's row and nothing posted (the processing refused).
TEST_F(PagamentoLancado, ProcessingAndAnImportOfOneReturnAtOnceNeverPostRowsItNoLongerHas)
{
    const QString novo = Arquivo(QStringLiteral("CB200103.RET"), ArquivoDoLivro({{75002, 10000, "75001000002"}}));
    int processados = 0;
    for (int volta = 0; volta < kVoltas; ++volta) {
        SCOPED_TRACE(volta);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001);
        const std::vector<QString> saidas = Corre({{QStringLiteral("processa"), 75001, QString()},
                                                   {QStringLiteral("importa"), 75001, novo}});
        const QString linhas =
            Linhas(QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001"));
        if (Processado(75001)) {
            ++processados;
            EXPECT_EQ(linhas, QStringLiteral("75001"));
            EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|100"));
            EXPECT_EQ(Recebimentos(75002), QString());
            EXPECT_TRUE(saidas[1].contains(Mensagem(kImportacaoRecusada))) << saidas[1].toStdString();
            EXPECT_FALSE(saidas[1].contains(Mensagem(kOfereceProcessar))) << saidas[1].toStdString();
        } else {
            EXPECT_EQ(linhas, QStringLiteral("75002"));
            EXPECT_EQ(Liquidacoes(), kNada);
            EXPECT_TRUE(saidas[0].contains(Mensagem(kAlterado))) << saidas[0].toStdString();
        }
        EXPECT_EQ(Movimentos(), Conta(QStringLiteral("kevra_fin.pagamento_lancado WHERE sequencial_retorno = 75001")));
    }
    std::cout << "processed first in " << processados << " of " << kVoltas << " rounds" << std::endl;
}

// ---------------------------------------------------------------- 2: the import under the lock

// A window opened before another clerk processed the return imports a file into it: the
// database refuses it, the rows stay, nothing is offered; the same payment imported again
// into another return, under another name, is refused by the ledger.
TEST_F(PagamentoLancado, AStaleWindowCannotImportIntoAReturnProcessedElsewhere)
{
    const QMap<QString, QVariant> pago = {{QStringLiteral("valor_pago"), 60.0}, {QStringLiteral("valor_bruto"), 60.0}};
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB200201.RET"), ArquivoDoLivro({{75001, 6000, "75001000001"}})));
    CriaLinha(75001, 75001, 1, 75001, pago);
    ContextoRetornoBanco antiga(75001);
    ASSERT_EQ(Processa(75001).value(1), kConcluido1);

    Importa(antiga, Arquivo(QStringLiteral("CB200202.RET"), ArquivoDoLivro({{75001, 6000, "75001000001"}})));
    EXPECT_EQ(Roteiro().textos(), (QStringList{kSobrepor, kImportacaoRecusada}));
    EXPECT_TRUE(antiga.eventos.contains(QStringLiteral("importação recusada")));
    EXPECT_EQ(antiga.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 1);
    EXPECT_TRUE(antiga.eventos.contains(QStringLiteral("importação encerrada 1 0"))) << antiga.eventos.join(u',').toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")),
              QStringLiteral("75001"));

    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75002, 75002, 1, 75001, pago);
    const QStringList textos = Processa(75002);
    EXPECT_TRUE(textos.contains(QStringLiteral("Existe 1 linha(s) com inconsistência no Retorno.\r"
                                               "Acerte essas inconsistências e tente processar novamente.")))
        << textos.join(u'\n').toStdString();
    EXPECT_TRUE(Erros(75002).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 1)"))) << Erros(75002).toStdString();
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));
}

// A window opened before another one imported into the return: its own import asks before
// replacing the rows the database keeps, though it shows none ("Não" keeps them); and when
// the rows change again while it asks, the rows replaced would not be the ones the user
// agreed to: nothing is imported, it says so, and the stored rows stay.
TEST_F(PagamentoLancado, AnImportReplacesOnlyTheStoredRowsTheUserWasAskedAbout)
{
    const auto titulos = [] {
        return Linhas(QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001"));
    };
    CriaRetorno(75001, 75001, kManha);
    ContextoRetornoBanco antiga(75001);
    ContextoRetornoBanco outra(75001);
    Importa(outra, Arquivo(QStringLiteral("CB200501.RET"), ArquivoDoLivro({{75001, 10000, "75001000001"}})));
    ASSERT_EQ(titulos(), QStringLiteral("75001"));
    ASSERT_TRUE(antiga.Leitura().cdsRetorno().IsEmpty());

    const BuscaLayoutRetornoFn anterior = InstalaBuscaLayoutRetorno(&SoOLeitorDoLivro);
    const auto volta = qScopeGuard([anterior] {
        InstalaBuscaLayoutRetorno(anterior);
        Roteiro().respostaPadrao = mrYes;
    });
    const QString segundo = Arquivo(QStringLiteral("CB200502.RET"), ArquivoDoLivro({{75002, 10000, "75001000002"}}));
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrNo;
    RoteiroDialogo().respostas = {segundo};
    antiga.Importa();
    EXPECT_EQ(Roteiro().textos(), QStringList{kSobrepor});
    EXPECT_EQ(titulos(), QStringLiteral("75001"));

    // "Sim", while the other window imports a third file.
    const QString terceiro = Arquivo(QStringLiteral("CB200503.RET"), ArquivoDoLivro({{75003, 10000, "75001000003"}}));
    bool importou = false;
    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().aoMostrar = [&](const Caixa& caixa) {
        if (importou || caixa.texto != kSobrepor)
            return;
        importou = true;
        RoteiroDialogo().respostas = {terceiro};
        Roteiro().respostas = {mrYes};   // the other window's own question
        outra.Importa();
        RoteiroDialogo().respostas = {segundo};
        Roteiro().respostas = {mrYes};   // this one's
    };
    antiga.Importa();
    EXPECT_TRUE(importou);
    EXPECT_EQ(titulos(), QStringLiteral("75003"));
    EXPECT_TRUE(Roteiro().textos().contains(
        QStringLiteral("As linhas deste retorno foram alteradas em outra janela ou por outro usuário enquanto o arquivo era escolhido: o "
                       "arquivo não foi importado e as linhas gravadas continuam como estavam. A janela mostra agora as linhas gravadas; "
                       "importe o arquivo de novo se for o caso.")))
        << Roteiro().textos().join(u'\n').toStdString();
    ASSERT_EQ(antiga.Leitura().cdsRetorno().RecordCount(), 1);
    EXPECT_EQ(antiga.Leitura().cdsRetorno().FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 75003);
    Roteiro().aoMostrar = nullptr;
}

// ---------------------------------------------------------------- 3: the ledger's key, two sessions

// The same payment on rows of two titles in two returns, both processed at once: it is
// posted once, and the other return says which return posted it.
TEST_F(PagamentoLancado, TwoSessionsPostingOnePaymentOnTwoTitlesPostItOnce)
{
    int primeiro = 0;
    for (int volta = 0; volta < kVoltas; ++volta) {
        SCOPED_TRACE(volta);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("nosso_numero"), QStringLiteral("75001000009")}});
        CriaRetornoImportado(75002, 75001, 1);
        CriaLinha(75002, 75002, 1, 75002, {{QStringLiteral("nosso_numero"), QStringLiteral("75001000009")}});
        const std::vector<QString> saidas = Corre({{QStringLiteral("processa"), 75001, QString()},
                                                   {QStringLiteral("processa"), 75002, QString()}});
        EXPECT_EQ(Movimentos(), 1);
        EXPECT_EQ(RecebimentosDoIntervalo(), 1);
        EXPECT_EQ(Conta(QStringLiteral("kevra_fin.pagamento_lancado WHERE sequencial_retorno BETWEEN 75000 AND 75999")), 1);
        ASSERT_NE(Processado(75001), Processado(75002)) << saidas[0].toStdString() << saidas[1].toStdString();
        const double vencedor = Processado(75001) ? 75001 : 75002;
        const double outro = vencedor == 75001 ? 75002 : 75001;
        primeiro += vencedor == 75001;
        EXPECT_TRUE(Erros(outro).contains(QStringLiteral("Pagamento já lançado pelo retorno %1 (linha 1)").arg(vencedor)))
            << Erros(outro).toStdString();
        EXPECT_EQ(Recebimentos(vencedor == 75001 ? 75001 : 75002), QStringLiteral("100|100"));
    }
    std::cout << "return 75001 posted it in " << primeiro << " of " << kVoltas << " rounds" << std::endl;
}

// ---------------------------------------------------------------- 4: the ledger's identity

// Two accounts of one bank whose bank numbers overlap: the same number, day and amount are
// two payments.
TEST_F(PagamentoLancado, TwoAccountsOfOneBankWithOverlappingNumbersBothPost)
{
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta,"
                           " digito, nome, ativa, tipo_remessa, layout_retorno)"
                           " VALUES (75005, 1, 75001, '75005', '5', 'Outra conta do banco', 'S', 'MM', 1)"));
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET sequencial_conta_corrente = 75005 WHERE sequencial_titulo_receber = 75003"));
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001, {{QStringLiteral("nosso_numero"), QStringLiteral("00000000123")}});
    CriaRetornoImportado(75002, 75005, 1);
    CriaLinha(75002, 75002, 1, 75003,
              {{QStringLiteral("nosso_numero"), QStringLiteral("00000000123")},
               {QStringLiteral("sequencial_conta_corrente"), 75005},
               {QStringLiteral("sequencial_conta_original"), 75005}});
    EXPECT_EQ(Processa(75001).value(1), kConcluido1);
    EXPECT_EQ(Processa(75002).value(1), kConcluido1);
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|100"));
    EXPECT_EQ(Recebimentos(75003), QStringLiteral("100|100"));
    EXPECT_EQ(Livro(), QStringLiteral("75001|1|N123|100\n75002|1|N123|100"));
}

// Lines without a usable bank number (zeros, empty) are identified by what the bank sent:
// the account, the line's control field, the occurrence, its day and the amount. Two
// control fields are two payments; the same line again is one, whatever title it names.
TEST_F(PagamentoLancado, LinesWithoutABankNumberAreKeyedByWhatTheBankSent)
{
    const QMap<QString, QVariant> semNumero{{QStringLiteral("nosso_numero"), QVariant()},
                                            {QStringLiteral("seu_numero"), QStringLiteral("0000075001000000000075003")}};
    ParametrosEmpresa(QStringLiteral("P"));   // a part paid: the title stays open for the payment again
    CriaRetornoImportado(75001, 75001, 2);
    CriaLinha(75001, 75001, 1, 75001,
              {{QStringLiteral("nosso_numero"), QStringLiteral("00000000000")}, {QStringLiteral("seu_numero"), QStringLiteral("DOC-1")}});
    CriaLinha(75002, 75001, 2, 75002,
              {{QStringLiteral("nosso_numero"), QStringLiteral("00000000000")}, {QStringLiteral("seu_numero"), QStringLiteral("DOC-2")}});
    EXPECT_EQ(Processa(75001).value(1), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
    EXPECT_EQ(Livro(), QStringLiteral("75001|1|CDOC-1|100\n75001|2|CDOC-2|100"));

    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75003, 75002, 1, 75003, Junta(Pago(60), semNumero));
    EXPECT_EQ(Processa(75002).value(1), kConcluido1);
    EXPECT_EQ(Recebimentos(75003), QStringLiteral("60|60"));
    // The same line again, in a later return of another file.
    CriaRetornoImportado(75003, 75001, 1);
    CriaLinha(75004, 75003, 1, 75003, Junta(Pago(60), semNumero));
    Processa(75003);
    EXPECT_TRUE(Erros(75003).contains(QStringLiteral("Pagamento já lançado pelo retorno 75002 (linha 1)"))) << Erros(75003).toStdString();
    EXPECT_EQ(Recebimentos(75003), QStringLiteral("60|60"));
}

// A line without a bank number (control field DOC-77, 60.00) posted on title 75001; the
// same line in a later return, corrected to title 75002, is the same payment: refused, and
// title 75002 gets nothing.
TEST_F(PagamentoLancado, ALineWithoutABankNumberCorrectedToAnotherTitleIsTheSamePayment)
{
    ParametrosEmpresa(QStringLiteral("P"));
    const QMap<QString, QVariant> linha = Junta(Pago(60), {{QStringLiteral("nosso_numero"), QVariant()},
                                                           {QStringLiteral("seu_numero"), QStringLiteral("DOC-77")}});
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001, linha);
    EXPECT_EQ(Processa(75001).value(1), kConcluido1);
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));

    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75002, 75002, 1, 75002, linha);
    Processa(75002);
    EXPECT_TRUE(Erros(75002).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 1)"))) << Erros(75002).toStdString();
    EXPECT_EQ(Recebimentos(75002), QString());
    EXPECT_EQ(Livro(), QStringLiteral("75001|1|CDOC-77|60"));
}

// The same payment in any later return, from a file of any name, with the bank number
// written with or without its leading zeros and separators: refused.
TEST_F(PagamentoLancado, TheSamePaymentInALaterReturnUnderAnyFileNameIsRefused)
{
    ParametrosEmpresa(QStringLiteral("P"));   // a part paid: the title stays open for the payment again
    CriaRetorno(75001, 75001, kManha);
    ContextoRetornoBanco primeira(75001);
    Importa(primeira, Arquivo(QStringLiteral("CB200401.RET"), ArquivoDoLivro({{75001, 6000, "75001000001"}})));
    Roteiro().limpa();
    primeira.Processa();
    ASSERT_EQ(Roteiro().textos().value(1), kConcluido1) << Roteiro().textos().join(u'\n').toStdString();

    CriaRetorno(75002, 75001, kManha);
    ContextoRetornoBanco segunda(75002);
    Importa(segunda, Arquivo(QStringLiteral("qualquer nome.txt"), ArquivoDoLivro({{75002, 10000, "75001000002"}, {75001, 6000, "0075001000-001"}})));
    Roteiro().limpa();
    segunda.Processa();
    EXPECT_TRUE(Erros(75002).startsWith(QStringLiteral("3|")) &&
                Erros(75002).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 2)")))
        << Erros(75002).toStdString();
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));
    EXPECT_EQ(Recebimentos(75002), QString());
}

// Sicoob's two layouts give one payment one identity: the number of its CNAB 400 return
// (63-73, the number without its check digit) and its CNAB 240 field as an earlier reader
// stored it whole (38-57: number, check digit, parcel, modality, form) are one number, and
// the same payment in the later return is refused by the ledger.
TEST_F(PagamentoLancado, SicoobsCnab400AndCnab240NumbersOfOnePaymentPostItOnce)
{
    ParametrosEmpresa(QStringLiteral("P"));
    // The fixture's account, its title and the bank's codes, Sicoob's.
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.banco (codigo_banco, nome) VALUES (756, 'SICOOB') ON CONFLICT DO NOTHING;"
        "UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = 'ex_importa_retorno_cobranca_bradesco'"
        " WHERE codigo_banco = 756;"
        "INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao, liquida_titulo)"
        " SELECT 756, codigo_instrucao_cobranca, codigo_instrucao, liquida_titulo FROM kevra_fin.instrucao_banco"
        "  WHERE codigo_banco = 75001 ON CONFLICT DO NOTHING;"
        "UPDATE kevra_fin.agencia SET codigo_banco = 756 WHERE sequencial_agencia = 75001;"
        "UPDATE kevra_fin.titulo_receber SET codigo_banco = 756, numero_titulo_banco = '1234567'"
        " WHERE sequencial_titulo_receber = 75001"));
    const auto importa = [this](double retorno, const char* arquivo, const char* nosso) {
        CriaRetorno(retorno, 75001, kManha);
        {
            ContextoRetornoBanco janela(retorno);
            Importa(janela, Arquivo(QString::fromLatin1(arquivo), ArquivoDoLivro({{75001, 6000, nosso}})));
        }
        Processa(retorno);
    };
    importa(75001, "CB200501.RET", "00001234567");
    ASSERT_EQ(Livro(), QStringLiteral("75001|2|N1234567|60")) << Erros(75001).toStdString();
    importa(75002, "CB200502.RET", "001234567801014");
    EXPECT_TRUE(Erros(75002).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 2)"))) << Erros(75002).toStdString();
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));
    EXPECT_EQ(Livro(), QStringLiteral("75001|2|N1234567|60"));
}

// Two lines of one title alike in bank number, day and amount: the second is refused as the
// payment posted already, naming the line that posted it, and the clerk is told that it may
// be the title's second payment (which the ledger cannot tell apart) to post by hand. The
// lines differ past the fields the reader reads; a line that is the other's copy is refused
// by the reading already.
TEST_F(PagamentoLancado, AnIdenticalPaymentOfTheSameDayIsRefusedAsMaybeTheTitlesSecondPayment)
{
    ParametrosEmpresa(QStringLiteral("P"));
    QByteArray arquivo = ArquivoDoLivro({{75001, 3000, "75001000001"}, {75001, 3000, "75001000001"}});
    const QByteArray copia = arquivo;
    const qsizetype segunda = arquivo.indexOf("\r\n1", arquivo.indexOf("\r\n1") + 1);
    arquivo.insert(segunda, "B");
    CriaRetorno(75001, 75001, kManha);
    ContextoRetornoBanco janela(75001);
    Importa(janela, Arquivo(QStringLiteral("CB200402.RET"), arquivo));
    Roteiro().limpa();
    janela.Processa();
    EXPECT_EQ(Erros(75001), QStringLiteral("3| Chave Tit(75001) Pagamento já lançado pelo retorno 75001 (linha 2): a linha não foi lançada "
                                           "de novo. Se for um segundo pagamento do título, do mesmo valor e no mesmo dia, confira-o com "
                                           "o banco e lance-o à mão."));
    EXPECT_EQ(Liquidacoes(), kNada);

    CriaRetorno(75002, 75001, kManha);
    ContextoRetornoBanco outra(75002);
    Importa(outra, Arquivo(QStringLiteral("CB200403.RET"), copia));
    EXPECT_EQ(Erros(75002), QStringLiteral("3|Linha 3 recusada: repete a linha 2 (o mesmo registro outra vez no arquivo); foi lida uma vez só."));
    ASSERT_EQ(outra.Leitura().cdsRetorno().RecordCount(), 1);
}

// ---------------------------------------------------------------- 5: what was really posted

// A payment a return held back (a short payment with TIPO_DESCONTO_COBRANCA 'N') was not
// posted: another return may post it, and no return says it posted it.
TEST_F(PagamentoLancado, APaymentHeldBackIsNotSaidToBePosted)
{
    ParametrosEmpresa(QStringLiteral("N"));
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001, Pago(60));
    EXPECT_EQ(Processa(75001).value(1), kConcluido1);
    EXPECT_EQ(Recebimentos(75001), QString());
    EXPECT_EQ(Livro(), QString());

    ParametrosEmpresa(QString());
    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75002, 75002, 1, 75001, Pago(60));
    EXPECT_EQ(Processa(75002).value(1), kConcluido1);
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|60"));
}

// ---------------------------------------------------------------- 6: one title, several payments

// 600 and 400 on a title of 1500 in one file, lines stored out of their order: with
// partial settlements both are posted in line order, the second worked out from what the
// first left; with short payments taken as discounts the first settles the title and the
// second is an error row that says so (nothing dropped unsaid).
TEST_F(PagamentoLancado, TwoPaymentsOfOneTitleInOneFileArePostedInLineOrder)
{
    const auto linhas = [] {
        Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 1500 WHERE sequencial_titulo_receber = 75001"));
        CriaRetornoImportado(75001, 75001, 2);
        CriaLinha(75001, 75001, 2, 75001,
                  {{QStringLiteral("valor_pago"), 400.0}, {QStringLiteral("valor_desconto"), 1100.0}, {QStringLiteral("valor_bruto"), 1500.0},
                   {QStringLiteral("valor_titulo"), 1500.0}, {QStringLiteral("nosso_numero"), QStringLiteral("750010000012")}});
        CriaLinha(75002, 75001, 1, 75001,
                  {{QStringLiteral("valor_pago"), 600.0}, {QStringLiteral("valor_desconto"), 900.0}, {QStringLiteral("valor_bruto"), 1500.0},
                   {QStringLiteral("valor_titulo"), 1500.0}, {QStringLiteral("nosso_numero"), QStringLiteral("750010000011")}});
    };
    ParametrosEmpresa(QStringLiteral("P"));
    linhas();
    EXPECT_EQ(Processa(75001).value(1), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT r.valor_bruto, r.valor_liquido FROM kevra_fin.recebimento_titulo r"
                                    " WHERE r.sequencial_titulo_receber = 75001 ORDER BY r.id_recebimento_titulo")),
              QStringLiteral("600|600\n400|400"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT pkg_titulo_receber.valor_aberto(75001)")).toDouble(), 500);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT valor_titulo, valor_desconto FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = 75001")),
              QStringLiteral("900|500"));
    EXPECT_EQ(Livro(), QStringLiteral("75001|1|N750010000011|600\n75001|2|N750010000012|400"));

    RecomecaProcessamento();
    linhas();
    const QStringList textos = Processa(75001);
    EXPECT_TRUE(textos.contains(QStringLiteral("Existe 1 linha(s) com inconsistência no Retorno.\r"
                                               "Acerte essas inconsistências e tente processar novamente.")))
        << textos.join(u'\n').toStdString();
    EXPECT_EQ(Liquidacoes(), kNada);
    const QString erro = Erros(75001);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("2|")) &&
                erro.contains(QStringLiteral("O título já foi liquidado pela linha 1 deste retorno: o pagamento de 400,00 desta linha")))
        << erro.toStdString();
}

// Two payments of one title of 1500 in one file, for each discount type: every line is
// worked out from what the lines before it left, a rebate ('I') included, and each log item
// says what its line posted. Short payments taken as rebates: the first line's 600 with a
// rebate of 900 settles the title, and the second is an error row (the host keeps the
// rebate apart from the open value, which stays 900). The title's own discount of 10%
// leaves part open: the first line posts 600 with a rebate of 150 and settles nothing; the
// second is worked out from the 750 left, not from the host's 900.
TEST_F(PagamentoLancado, EveryDiscountTypeWorksATitlesSecondPaymentOutFromWhatTheFirstLeft)
{
    struct Caso {
        const char* nome;
        const char* desconto;
        double percentual;               // the title's own discount, by a date after the payments
        double descontoDaPrimeira;       // as the import worked the first line out
        QString recebimentos;            // gross|net of the title's receipts, in line order
        QString abatimentos;             // complements of the rebates, in line order
        QString itens;                   // motivo|liquidado|valor_pago|desconto of the log items, in line order
        QString erro;                    // the start of the second line's error row, or empty
    };
    const std::vector<Caso> casos = {
        {"parciais", "P", 0, 900, QStringLiteral("600|600\n400|400"), QString(),
         QStringLiteral("Liquidação Parcial|0|600|0\nLiquidação Parcial|0|400|0"), QString()},
        {"abatimento que liquida", "I", 0, 900, QString(), QString(), QString(),
         QStringLiteral("2| Chave Tit(75001) O título já foi liquidado pela linha 1 deste retorno: o pagamento de 400,00")},
        {"abatimento do desconto do título", "I", 10, 150, QStringLiteral("600|600\n400|400"), QStringLiteral("150\n350"),
         QStringLiteral("Liquidação Parcial|0|600|150\n-|1|400|350"), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        ParametrosEmpresa(QString::fromLatin1(c.desconto));
        Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 1500, desconto = :P, data_desconto = TIMESTAMP '2099-01-01'"
                               " WHERE sequencial_titulo_receber = 75001"),
                {{QStringLiteral("P"), c.percentual}});
        CriaRetornoImportado(75001, 75001, 2);
        CriaLinha(75001, 75001, 1, 75001,
                  {{QStringLiteral("valor_pago"), 600.0}, {QStringLiteral("valor_desconto"), c.descontoDaPrimeira},
                   {QStringLiteral("valor_bruto"), 600.0 + c.descontoDaPrimeira}, {QStringLiteral("valor_titulo"), 1500.0},
                   {QStringLiteral("nosso_numero"), QStringLiteral("750010000011")}});
        CriaLinha(75002, 75001, 2, 75001,
                  {{QStringLiteral("valor_pago"), 400.0}, {QStringLiteral("valor_desconto"), 1100.0}, {QStringLiteral("valor_bruto"), 1500.0},
                   {QStringLiteral("valor_titulo"), 1500.0}, {QStringLiteral("nosso_numero"), QStringLiteral("750010000012")}});
        const QStringList textos = Processa(75001);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT valor_bruto, valor_liquido FROM kevra_fin.recebimento_titulo"
                                        " WHERE sequencial_titulo_receber = 75001 ORDER BY id_recebimento_titulo")),
                  c.recebimentos);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT i.complemento FROM kevra_fin.instrucao_titulo i"
                                        "  JOIN kevra_fin.relac_abatimento_cobranca a USING (sequencial_instrucao_receber)"
                                        " WHERE i.sequencial_titulo_receber = 75001 ORDER BY i.sequencial_instrucao_receber")),
                  c.abatimentos);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT coalesce(i.motivo, '-'), i.liquidado, i.valor_pago, i.desconto"
                                        "  FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                        " WHERE l.sequencial_retorno = 75001 ORDER BY i.id_log_retorno_item")),
                  c.itens);
        if (c.erro.isEmpty()) {
            EXPECT_EQ(textos.value(1), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas.")) << textos.join(u'\n').toStdString();
            EXPECT_EQ(Erros(75001), QString());
        } else {
            EXPECT_EQ(Liquidacoes(), kNada);
            EXPECT_TRUE(Erros(75001).startsWith(c.erro)) << Erros(75001).toStdString();
        }
    }
}

// ---------------------------------------------------------------- 7: company and bank

// A stored row of a title of another company is refused, unless that company is a branch
// of the return's (as the matching finds titles); one that credits an account of another
// bank is refused, unless that account is the one its account is settled into.
TEST_F(PagamentoLancado, ProcessingPostsOnlyTheCompanysTitlesIntoTheBanksAccounts)
{
    struct Caso {
        const char* nome;
        const char* prepara;
        QMap<QString, QVariant> linha;
        QString erro;   // empty: posted
    };
    const std::vector<Caso> casos = {
        {"a title of company 12", "UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber = 75001",
         {}, QStringLiteral("O título 75001 é da empresa 12, que não é a empresa 1 do retorno nem uma filial dela")},
        {"a title of company 12, a branch of company 1",
         "UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber = 75001;"
         "INSERT INTO kevra_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (12, 1)",
         {}, QString()},
        {"an Itaú account from a return of bank 75001", "",
         {{QStringLiteral("sequencial_conta_corrente"), 75003}, {QStringLiteral("sequencial_conta_original"), 75003}},
         QStringLiteral("A conta 75003 da linha não é do banco 75001 do retorno")},
        {"the line's account credits an Itaú account", "",
         {{QStringLiteral("sequencial_conta_corrente"), 75003}},
         QStringLiteral("A conta 75003 creditada pela linha não é do banco 75001 do retorno nem a conta de liquidação da conta 75001")},
        {"the Itaú account is the line's account's settlement account",
         "INSERT INTO kevra_fin.conta_corrente_retorno (id_conta_corrente_retorno, sequencial_conta_corrente, sequencial_conta_liquidacao)"
         " VALUES (75001, 75001, 75003)",
         {{QStringLiteral("sequencial_conta_corrente"), 75003}}, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        if (qstrlen(c.prepara) > 0)
            ExecutaComoDono(QString::fromUtf8(c.prepara));
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001, c.linha);
        const QStringList textos = Processa(75001);
        if (c.erro.isEmpty()) {
            EXPECT_EQ(textos.value(1), kConcluido1) << textos.join(u'\n').toStdString();
            EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|100"));
        } else {
            EXPECT_EQ(Liquidacoes(), kNada);
            EXPECT_TRUE(Erros(75001).contains(c.erro)) << Erros(75001).toStdString();
        }
    }
}

// The correction's title lookup lists the bank's titles of the return's company and its
// branches only.
TEST_F(PagamentoLancado, TheCorrectionLookupListsOnlyTheReturnsCompanyTitles)
{
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber IN (75002, 75003)"));
    const auto lista = [] {
        Query q(&Conexao());
        q.SetSQL(retorno::SqlPesquisaTitulosBanco());
        q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(75001);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(1);
        q.Open();
        QStringList chaves;
        for (q.First(); !q.Eof(); q.Next())
            chaves << q.Fields(0).AsString();
        return chaves.join(u',');
    };
    EXPECT_EQ(lista(), QStringLiteral("75001,75004,75005,75006"));
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (12, 1)"));
    EXPECT_EQ(lista(), QStringLiteral("75001,75002,75003,75004,75005,75006"));
}

// The boleto service's unconciliated titles are found among the return's company's
// titles only, by every step of the search.
TEST_F(PagamentoLancado, TheServicesUnconciliatedTitlesAreFoundOnlyInTheReturnsCompany)
{
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = '9911' WHERE sequencial_titulo_receber = 75002"));
    struct Caso {
        const char* numero;
        double titulo;
    };
    for (const Caso& c : {Caso{"75001000001", 75001}, Caso{"0009911", 75002}, Caso{"9911", 75002}}) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), QString::fromLatin1(c.numero), 75001, 1), c.titulo);
        EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), QString::fromLatin1(c.numero), 75001, 12), 0);
    }
}

// ---------------------------------------------------------------- 8: the small ones

// A settlement reported for a title settled already (by a return, or written off by
// hand): no second settlement instruction, and the log item says nothing was posted.
TEST_F(PagamentoLancado, ASettledTitleGetsNoSecondSettlementInstructionAndIsLoggedAsNotPosted)
{
    CriaRetornoImportado(75001, 75001, 1);
    CriaLinha(75001, 75001, 1, 75001);
    ASSERT_EQ(Processa(75001).value(1), kConcluido1);
    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75002, 75002, 1, 75001, {{QStringLiteral("nosso_numero"), QStringLiteral("75001000091")}});
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2025-03-08 00:00:00' WHERE sequencial_titulo_receber = 75002"));
    CriaLinha(75003, 75002, 2, 75002);
    EXPECT_EQ(Processa(75002).value(2), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber = 75001 AND codigo_instrucao_cobranca = 7501")), 1);
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|100"));
    EXPECT_EQ(Recebimentos(75002), QString());
    EXPECT_EQ(Linhas(QStringLiteral("SELECT i.sequencial_titulo_receber, i.liquidado, i.motivo FROM kevra_fin.log_retorno_item i"
                                    "  JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75002"
                                    " ORDER BY 1")),
              QStringLiteral("75001|0|Titulo já liquidado\n75002|0|Titulo já liquidado"));
}

// A deadlock (or a serialization failure) while the rows are posted runs the whole run once
// more, and never reaches the clerk as a row's error; a second one is said in Portuguese,
// with nothing posted and no row blamed.
TEST_F(PagamentoLancado, ADeadlockWhilePostingRunsTheRunOnceMore)
{
    for (const char* quando : {"= 1", "> 0"}) {
        SCOPED_TRACE(quando);
        RecomecaProcessamento();
        ExecutaComoDono(QStringLiteral("CREATE SEQUENCE kevra_fin.kt_teste_conflitos;"
                                       "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_conflito() RETURNS trigger LANGUAGE plpgsql AS $$"
                                       " BEGIN IF nextval('kevra_fin.kt_teste_conflitos') %1 THEN"
                                       "   RAISE EXCEPTION 'deadlock detected' USING ERRCODE = 'deadlock_detected'; END IF;"
                                       " RETURN NEW; END; $$;"
                                       "GRANT USAGE ON SEQUENCE kevra_fin.kt_teste_conflitos TO kevra_user;"
                                       "CREATE TRIGGER kt_teste_conflito BEFORE INSERT ON kevra_fin.movimento_bancario FOR EACH ROW"
                                       " EXECUTE FUNCTION kevra_fin.kt_teste_conflito();")
                            .arg(QString::fromLatin1(quando)));
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75001);
        const QStringList textos = Processa(75001);
        EXPECT_FALSE(textos.join(u'\n').contains(QStringLiteral("deadlock"))) << textos.join(u'\n').toStdString();
        EXPECT_EQ(Erros(75001), QString());
        if (QByteArray(quando) == "= 1") {
            EXPECT_EQ(textos, (QStringList{kPergunta, kConcluido1}));
            EXPECT_EQ(Recebimentos(75001), QStringLiteral("100|100"));
            EXPECT_EQ(Movimentos(), 1);
        } else {
            EXPECT_EQ(textos.value(1), QStringLiteral("O banco de dados interrompeu o processamento duas vezes por um conflito com outro "
                                                      "usuário que lançava nos mesmos títulos ao mesmo tempo. Nada foi lançado: processe o "
                                                      "retorno de novo."))
                << textos.join(u'\n').toStdString();
            EXPECT_EQ(Liquidacoes(), kNada);
            EXPECT_FALSE(Processado(75001));
            EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE rejeitado = 1")), 0);
        }
    }
}

// The same for an import: the file is read once more; a second time it is said, and the
// return keeps its rows.
TEST_F(PagamentoLancado, ADeadlockWhileImportingReadsTheFileOnceMore)
{
    const QString arquivo = Arquivo(QStringLiteral("CB200801.RET"), ArquivoDoLivro({{75001, 10000, "75001000001"}, {75002, 10000, "75001000002"}}));
    for (const char* quando : {"= 1", "> 0"}) {
        SCOPED_TRACE(quando);
        RecomecaProcessamento();
        CriaRetornoImportado(75001, 75001, 1);
        CriaLinha(75001, 75001, 1, 75003);
        ExecutaComoDono(QStringLiteral("CREATE SEQUENCE kevra_fin.kt_teste_conflitos;"
                                       "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_conflito() RETURNS trigger LANGUAGE plpgsql AS $$"
                                       " BEGIN IF nextval('kevra_fin.kt_teste_conflitos') %1 THEN"
                                       "   RAISE EXCEPTION 'deadlock detected' USING ERRCODE = 'deadlock_detected'; END IF;"
                                       " RETURN NEW; END; $$;"
                                       "GRANT USAGE ON SEQUENCE kevra_fin.kt_teste_conflitos TO kevra_user;"
                                       "CREATE TRIGGER kt_teste_conflito BEFORE INSERT ON kevra_fin.arquivo_retorno FOR EACH STATEMENT"
                                       " EXECUTE FUNCTION kevra_fin.kt_teste_conflito();")
                            .arg(QString::fromLatin1(quando)));
        ContextoRetornoBanco ctx(75001);
        Importa(ctx, arquivo);
        const QString textos = Roteiro().textos().join(u'\n');
        EXPECT_FALSE(textos.contains(QStringLiteral("deadlock")) || textos.contains(QStringLiteral("não aceitou"))) << textos.toStdString();
        const QString linhas = Linhas(QStringLiteral("SELECT sequencial_titulo_receber FROM kevra_fin.arquivo_retorno"
                                                     " WHERE sequencial_retorno = 75001 ORDER BY linha"));
        if (QByteArray(quando) == "= 1") {
            EXPECT_EQ(linhas, QStringLiteral("75001\n75002"));
            EXPECT_TRUE(textos.contains(QStringLiteral("Processo de Importação de títulos do Arquivo concluído!"))) << textos.toStdString();
        } else {
            EXPECT_EQ(linhas, QStringLiteral("75003"));
            EXPECT_TRUE(textos.contains(QStringLiteral("O banco de dados interrompeu a importação duas vezes"))) << textos.toStdString();
        }
    }
}

// The real thing: two runs that lock the same two titles in opposite order, both paying
// part of each, held inside their first title a while so that they always cross. One
// deadlock is the database's answer; the run it stops goes again, finds the titles changed
// by the other's commit and says so line by line; nobody sees the deadlock.
TEST_F(PagamentoLancado, TwoRunsLockingTitlesInOppositeOrderNeverShowTheDeadlock)
{
    int rejeitados = 0;
    for (int volta = 0; volta < kVoltas / 2; ++volta) {
        SCOPED_TRACE(volta);
        RecomecaProcessamento();
        ParametrosEmpresa(QStringLiteral("P"));
        ExecutaComoDono(QStringLiteral(
            "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_espera() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN PERFORM pg_sleep(0.3); RETURN NEW; END; $$;"
            "CREATE TRIGGER kt_teste_espera BEFORE INSERT ON kevra_fin.instrucao_titulo FOR EACH ROW"
            " WHEN (NEW.sequencial_titulo_receber IN (75001, 75002)) EXECUTE FUNCTION kevra_fin.kt_teste_espera();"));
        CriaRetornoImportado(75001, 75001, 2);
        CriaLinha(75001, 75001, 1, 75001, Pago(40, QStringLiteral("A1")));
        CriaLinha(75002, 75001, 2, 75002, Pago(40, QStringLiteral("A2")));
        CriaRetornoImportado(75002, 75001, 2);
        CriaLinha(75003, 75002, 1, 75002, Pago(40, QStringLiteral("B2")));
        CriaLinha(75004, 75002, 2, 75001, Pago(40, QStringLiteral("B1")));
        const std::vector<QString> saidas = Corre({{QStringLiteral("processa"), 75001, QString()},
                                                   {QStringLiteral("processa"), 75002, QString()}});
        for (const QString& s : saidas) {
            EXPECT_FALSE(s.contains(QStringLiteral("deadlock"))) << s.toStdString();
            EXPECT_FALSE(s.contains(QStringLiteral("conflito"))) << s.toStdString();
        }
        // Each title got what one of the returns paid on it, once.
        EXPECT_EQ(Recebimentos(75001), QStringLiteral("40|40"));
        EXPECT_EQ(Recebimentos(75002), QStringLiteral("40|40"));
        EXPECT_EQ(Movimentos(), 2);
        EXPECT_NE(Processado(75001), Processado(75002));
        const double outro = Processado(75001) ? 75002 : 75001;
        rejeitados += Erros(outro).count(QStringLiteral("O valor em aberto do título mudou desde a importação"));
        ExecutaComoDono(QStringLiteral("DROP TRIGGER IF EXISTS kt_teste_espera ON kevra_fin.instrucao_titulo;"));
    }
    EXPECT_EQ(rejeitados, 2 * (kVoltas / 2));
    const int deadlocks = Valor(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()")).toInt();
    std::cout << "deadlocks the database reported: " << deadlocks << std::endl;
    // A run locks the titles of many rows in one round trip, so two runs cross only when the
    // machine's timing lets them; the run after a deadlock is tested for certain by
    // ADeadlockWhilePostingRunsTheRunOnceMore, with a deadlock the database raises.
    if (deadlocks == 0)
        GTEST_SKIP() << "the runs did not cross on this machine: what they posted was checked, the deadlock was not met";
}

// ---------------------------------------------------------------- a posted payment stays posted

// A processed return's rows removed by the window's own delete (which removes its log
// when the list is empty, so the return is pending again) and the same file imported
// into it again: the ledger refuses the payment, nothing is posted twice.
TEST_F(PagamentoLancado, AProcessedReturnsRowsReplacedNeverReopenAPostedPayment)
{
    ParametrosEmpresa(QStringLiteral("P"));   // a part paid: the title stays open for the payment again
    const QString arquivo = Arquivo(QStringLiteral("CB200901.RET"), ArquivoDoLivro({{75001, 6000, "75001000001"}}));
    CriaRetorno(75001, 75001, kManha);
    {
        ContextoRetornoBanco ctx(75001);
        Importa(ctx, arquivo);
        Roteiro().limpa();
        ctx.Processa();
        ASSERT_EQ(Roteiro().textos().value(1), kConcluido1);
    }
    Executa(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001"));
    Executa(QStringLiteral("DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
                           " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno = 75001);"
                           "DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno = 75001"));
    ContextoRetornoBanco ctx(75001);
    ASSERT_EQ(ctx.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat(), 0);
    // The file again (the processing renamed it to .BAK).
    Importa(ctx, Arquivo(QStringLiteral("CB200901.RET"), ArquivoDoLivro({{75001, 6000, "75001000001"}})));
    Roteiro().limpa();
    ctx.Processa();
    EXPECT_TRUE(Erros(75001).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 2)")))
        << Erros(75001).toStdString() << Roteiro().textos().join(u'\n').toStdString();
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("60|60"));
    // The module's login cannot take the payment out of the ledger.
    EXPECT_THROW(Executa(QStringLiteral("DELETE FROM kevra_fin.pagamento_lancado")), std::exception);
    EXPECT_THROW(Executa(QStringLiteral("UPDATE kevra_fin.pagamento_lancado SET valor = 0")), std::exception);
}

// ---------------------------------------------------------------- the migration

QString Migracao(const char* arquivo)
{
    QFile f(::kt::teste::PastaFonte() + QStringLiteral("/kevra/db/migracoes/") + QString::fromLatin1(arquivo));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
    return QString::fromUtf8(f.readAll());
}

// A ledger row as an earlier version posted it: one settlement of 600 on account 75001 from
// line `linha` of return 75001, under the identity `antiga`; `nosso` null for a line
// without a bank number.
void LancadaAntes(int banco, const char* nosso, const char* antiga, int linha)
{
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fin.pagamento_lancado (codigo_banco, sequencial_conta_corrente, numero_pagamento,"
                                   " codigo_ocorrencia, data_ocorrencia, valor, nosso_numero, sequencial_retorno, linha, data_lancamento)"
                                   " VALUES (%1, 75001, '%2', 6, TIMESTAMP '2025-03-10 00:00:00', 600, %3, 75001, %4,"
                                   "         TIMESTAMP '2025-03-10 00:00:00' + %4 * INTERVAL '1 minute')")
                        .arg(banco)
                        .arg(QString::fromLatin1(antiga))
                        .arg(nosso ? QStringLiteral("'%1'").arg(QString::fromLatin1(nosso)) : QStringLiteral("NULL"))
                        .arg(linha));
}

// On a database made before the ledger, the migrations make it and take in the payments
// processed returns posted, in this version's identity; run again they change nothing; the
// payment is then refused.
TEST_F(PagamentoLancado, TheMigrationMakesTheLedgerAndTakesInWhatWasPosted)
{
    ParametrosEmpresa(QStringLiteral("P"));   // a part paid: the title stays open for the payment again
    CriaRetornoImportado(75001, 75001, 2);
    CriaLinha(75001, 75001, 1, 75001, Pago(60));
    CriaLinha(75002, 75001, 2, 75002, Junta(Pago(100, QStringLiteral("00000000000")), {{QStringLiteral("seu_numero"), QStringLiteral("DOC-2")}}));
    ASSERT_EQ(Processa(75001).value(1), QStringLiteral("Processamento concluído!\rForam processadas 2 linhas."));
    const QString antes = Livro();
    ASSERT_EQ(antes, QStringLiteral("75001|1|N75001000001|60\n75001|2|CDOC-2|100"));
    ExecutaComoDono(QStringLiteral("DROP TABLE kevra_fin.pagamento_lancado"));

    const QString primeira = Migracao("001_pagamento_lancado.sql"), segunda = Migracao("002_identidade_pagamento.sql");
    ExecutaComoDono(primeira);
    // The identity of the version before: the title stands in for a line without a number.
    EXPECT_EQ(Livro(), QStringLiteral("75001|1|N75001000001|60\n75001|2|T75002/DOC-2|100"));
    ExecutaComoDono(segunda);
    EXPECT_EQ(Livro(), antes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.pagamento_lancado WHERE usuario = 'migracao 001'"
                                   "   AND id_recebimento_titulo IS NULL")).toInt(),
              2);
    ExecutaComoDono(primeira);
    ExecutaComoDono(segunda);
    EXPECT_EQ(Livro(), antes);

    CriaRetornoImportado(75002, 75001, 1);
    CriaLinha(75003, 75002, 1, 75001, Pago(60));
    Processa(75002);
    EXPECT_TRUE(Erros(75002).contains(QStringLiteral("Pagamento já lançado pelo retorno 75001 (linha 1)"))) << Erros(75002).toStdString();
    EXPECT_THROW(Executa(QStringLiteral("DELETE FROM kevra_fin.pagamento_lancado")), std::exception);
}

// Ledger rows of the identity before (the number as each layout gave it, the title for a
// line without one) brought to this version's by the second migration: the same canonical
// number the processing keys on now (NumeroCanonico) for every bank's forms; a payment that
// the old identities let post twice keeps its first row and the later one marked as its
// second posting; run again, nothing changes.
TEST_F(PagamentoLancado, TheSecondMigrationBringsTheLedgerToTheBanksIdentityOnce)
{
    struct Antiga {
        int banco;
        const char* nosso;
        const char* antiga;
    };
    const Antiga antigas[] = {
        {237, "00000079001", "N79001"},
        {237, "00900000000000790013", "N900000000000790013"},   // the same payment from CNAB 240: a second posting
        {237, "00000000000000450017", "N450017"},
        {237, "0090000000000007900P", "N90000000000007900P"},
        {341, "123456785", "N123456785"},
        {341, "12345670", "N12345670"},
        {33, "00001406", "N1406"},
        {33, "00000000014062000", "N14062000"},
        {1, "14499570000020673", "N14499570000020673"},
        {999, "00-12A3", "N12A3"},
        {237, nullptr, "T75001/DOC-77"},
        {237, nullptr, "T75002/"},
    };
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fin.banco (codigo_banco, nome) VALUES (999, 'BANCO 999') ON CONFLICT DO NOTHING"));
    int linha = 0;
    for (const Antiga& a : antigas)
        LancadaAntes(a.banco, a.nosso, a.antiga, ++linha);
    const QString segunda = Migracao("002_identidade_pagamento.sql");
    ExecutaComoDono(segunda);
    QStringList esperado;
    linha = 0;
    for (const Antiga& a : antigas) {
        ++linha;
        QString nova;
        if (!a.nosso)
            nova = u'C' + QString::fromLatin1(a.antiga).section(u'/', 1);
        else
            nova = u'N' + kt::layouts::NumeroCanonico(a.banco, QString::fromLatin1(a.nosso));
        // The second posting of the first row's payment, and Santander's number with its
        // digit once whole and once in the generic CNAB 240 field: the same number.
        if (linha == 2 || linha == 8)
            nova += QStringLiteral("#75001/%1").arg(linha);
        esperado << QStringLiteral("75001|%1|%2|600").arg(linha).arg(nova);
    }
    EXPECT_EQ(Livro(), esperado.join(u'\n'));
    ExecutaComoDono(segunda);
    EXPECT_EQ(Livro(), esperado.join(u'\n'));
}

// Sicoob's rows of the identity before (its CNAB 240 field as an earlier reader stored it
// whole, canonical as any bank's number) brought by the third migration to the one number
// of both its layouts (NumeroCanonico); the same payment posted once from each layout
// keeps its first row and the later one marked as its second posting; other banks' rows
// and rows marked already stay; run again, nothing changes.
TEST_F(PagamentoLancado, TheThirdMigrationGivesSicoobsPaymentsOneNumberOnce)
{
    struct Antiga {
        int banco;
        const char* nosso;
        const char* antiga;
        const char* nova;
    };
    const Antiga antigas[] = {
        {756, "00001234567", "N1234567", "N1234567"},
        {756, "001234567801014", "N1234567801014", "N1234567#75001/2"},   // the same payment from CNAB 240
        {756, "0023456789  01014", "N2345678901014", "N2345678"},
        {756, "00003456789", "N3456789", "N3456789"},
        {756, "009876543201014", "N9876543201014#75001/9", "N9876543201014#75001/9"},
        {341, "001234567801014", "N1234567801014", "N1234567801014"},
        {237, "00900000000000790013", "N79001", "N79001"},
    };
    int linha = 0;
    for (const Antiga& a : antigas)
        LancadaAntes(a.banco, a.nosso, a.antiga, ++linha);
    const QString terceira = Migracao("003_identidade_sicoob.sql");
    ExecutaComoDono(terceira);
    QStringList esperado;
    linha = 0;
    for (const Antiga& a : antigas) {
        ++linha;
        esperado << QStringLiteral("75001|%1|%2|600").arg(linha).arg(QString::fromLatin1(a.nova));
        if (a.banco == 756 && !QByteArray(a.nova).contains('#')) {
            EXPECT_EQ(QString::fromLatin1(a.nova), u'N' + kt::layouts::NumeroCanonico(a.banco, QString::fromLatin1(a.nosso))) << a.nosso;
        }
    }
    EXPECT_EQ(Livro(), esperado.join(u'\n'));
    ExecutaComoDono(terceira);
    EXPECT_EQ(Livro(), esperado.join(u'\n'));
}

} // namespace
