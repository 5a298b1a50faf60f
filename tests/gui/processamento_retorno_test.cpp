// Return processing as the detail window shows it, a real window over the real database,
// on the rows of tests/fixtures/retorno/processamento.sql: the commands a committed run
// closes, the window after a run rolled back, and the boleto service page (fetch, ticks,
// deletion) and what it shows of the processing of its rows. The runs themselves are
// tested over the engine's context in tests/db/processamento_retorno_test.cpp.
#include "core/servicos.h"
#include "gui/retorno_telas.h"
#include "retorno/servico_boleto_retorno.h"
#include "support/ambiente_teste.h"
#include "support/banco_teste.h"
#include "support/processamento_teste.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace kt;
using namespace kt::teste;

namespace {

// The pauses of the service page, noted instead of waited.
class RelogioTeste : public Relogio {
public:
    explicit RelogioTeste(QList<int>* pausas) : pausas_(pausas) {}
    void pausa(int ms) override { *pausas_ << ms; }

private:
    QList<int>* pausas_;
};

// The boleto service as the test writes it.
class ServicoTeste : public TServicoBoletoRetorno {
public:
    std::function<void(DataSet&, Query&, Query&)> consulta;
    int consultas = 0;
    void ConsultaRetorno(DataSet& r, Query& naoConciliado, Query& conciliado) override
    {
        ++consultas;
        if (consulta)
            consulta(r, naoConciliado, conciliado);
    }
};

struct ProcessamentoTeste : ::testing::Test {
    QTemporaryDir pasta;
    ServicoTeste* servico = nullptr;
    QList<int> pausas;

    void SetUp() override
    {
        RecomecaJanelasRetorno();
        RecomecaProcessamento();
        auto s = std::make_unique<ServicoTeste>();
        servico = s.get();
        TServicoBoletoRetorno::instala(std::move(s));
        Relogio::instala(std::make_unique<RelogioTeste>(&pausas));
    }
    void TearDown() override
    {
        LiberaJanelasDoModulo();
        TServicoBoletoRetorno::instala(nullptr);
        Relogio::instala(nullptr);
        LimpaProcessamento();
    }

    // A bank file in Windows-1252 in the test's folder.
    QString Arquivo(const QString& nome, const QByteArray& conteudo = QByteArray("02RETORNO01COBRANCA JOS\xC9 DA SILVA\r\n"))
    {
        return EscreveArquivo(pasta.path(), nome, conteudo);
    }

    // The return opened in its detail window and processed; every question is answered
    // Yes unless `respostas` says otherwise (one answer per box, in order).
    // aoMostrar looks at the window while each box of the run shows.
    void Processa(double retorno, double banco = 75001, std::deque<int> respostas = {},
                  const std::function<void(TF_ArquivoRetornoDetalhe&)>& depois = {},
                  const std::function<void(TF_ArquivoRetornoDetalhe&, const Caixa&)>& aoMostrar = {})
    {
        auto lista = ListaRetornos(banco, kDia, kDia);
        AbreDetalhe(*lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            Roteiro().limpa();
            Roteiro().respostas = respostas;
            if (aoMostrar)
                Roteiro().aoMostrar = [&det, &aoMostrar](const Caixa& c) { aoMostrar(det, c); };
            ExecutaProtegido([&] { det.B_ProcessarRetornoClick(); });
            if (depois)
                depois(det);
        });
    }
};

const QString kInconsistente =
    QStringLiteral("Existe 1 linha(s) com inconsistência no Retorno.\rAcerte essas inconsistências e tente processar novamente.");

// ---------------------------------------------------------------- what the window shows of a run

// A committed run leaves nothing to process, exclude or import; the import bar stays
// hidden, the window usable, and the rows grid shows what the settlement block wrote.
TEST_F(ProcessamentoTeste, ACommittedRunClosesTheReturnsCommands)
{
    CriaRetornoImportado(75001, 75001, 2, Arquivo(QStringLiteral("CB100301.RET")));
    CriaLinha(75001, 75001, 2, 75001);
    CriaLinha(75002, 75001, 3, 75002, {{QStringLiteral("excluido"), 1}});
    Processa(75001, 75001, {}, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."))
            << Mostradas().join(u'\n').toStdString();
        EXPECT_FALSE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_FALSE(Botao(det, "btnExcluir").isEnabled());
        EXPECT_FALSE(Botao(det, "B_ImportarArquivo").isEnabled());
        EXPECT_FALSE(Controle<QProgressBar>(det, "ProgressaoImportacao").isVisible());
        EXPECT_TRUE(det.isEnabled());
        ASSERT_TRUE(det.Sessao().dados.cdsRetorno.Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75001));
        EXPECT_EQ(det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("O"));
        // The file was renamed: the header names it as it now is, the log row as imported.
        EXPECT_EQ(Controle<QLabel>(det, "DBTArquivo").text(), pasta.filePath(QStringLiteral("CB100301.BAK")));
    });
    EXPECT_EQ(Valor(QStringLiteral("SELECT arquivo FROM kevra_fin.log_retorno WHERE id_log_retorno = 75001")).toString(),
              pasta.filePath(QStringLiteral("CB100301.RET")));
}

// The run's end line in the module's log names the return, its account and its file, and
// the result the clerk was shown.
TEST_F(ProcessamentoTeste, TheLogsEndLineNamesTheReturnItsAccountItsFileAndTheResult)
{
    const QString log = pasta.filePath(QStringLiteral("modulo.log"));
    const QString arquivo = Arquivo(QStringLiteral("CB100302.RET"));
    CriaRetornoImportado(75001, 75001, 1, arquivo);
    CriaLinha(75001, 75001, 1, 75001);
    {
        const Ambiente noTeste("KT77013_LOG_ARQUIVO", QFile::encodeName(log));
        Processa(75001);
    }
    const QString conta = Valor(QStringLiteral("SELECT sequencial_conta_corrente FROM kevra_fin.retorno WHERE sequencial_retorno = 75001")).toString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral(" INFO fim: processamento de retorno (retorno 75001, conta %1, arquivo %2): Processamento "
                                              "concluído! | Foram processadas 1 linhas.\n")
                                   .arg(conta, arquivo)))
        << texto.toStdString();
}

// A return opened again: its header's "Arquivo" names the file as it is on disk. Only a
// processed return follows its file to the ".BAK" (a ".BAK" beside a pending one may be
// another return's); a file still under its name is shown by that name.
TEST_F(ProcessamentoTeste, TheHeaderNamesTheFileAsItIsOnDisk)
{
    struct Caso {
        const char* nome;
        int processado;
        bool comRet, comBak, mostraBak;
    };
    const Caso casos[] = {
        {"processado e renomeado", 1, false, true, true},
        {"processado, o arquivo ainda com o seu nome", 1, true, true, false},
        {"processado, o arquivo fora da pasta", 1, false, false, false},
        {"pendente, um .BAK ao lado", 0, false, true, false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        LiberaJanelasDoModulo();
        const QString nome = QStringLiteral("CB1004%1").arg(++n, 2, 10, QLatin1Char('0'));
        const QString ret = pasta.filePath(nome + QStringLiteral(".RET"));
        const QString bak = pasta.filePath(nome + QStringLiteral(".BAK"));
        if (c.comRet)
            Arquivo(nome + QStringLiteral(".RET"));
        if (c.comBak)
            Arquivo(nome + QStringLiteral(".BAK"));
        CriaRetornoImportado(75001, 75001, 1, ret);
        CriaLinha(75001, 75001, 1, 75001);
        Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET processado = :P WHERE id_log_retorno = 75001"),
                {{QStringLiteral("P"), c.processado}});
        auto lista = ListaRetornos(75001, kDia, kDia);
        QString mostrado = QStringLiteral("(não aberto)");
        AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
            mostrado = Controle<QLabel>(det, "DBTArquivo").text();
            if (c.mostraBak)
                Captura(det, QStringLiteral("retorno_arquivo_bak"));
        });
        EXPECT_EQ(mostrado, c.mostraBak ? bak : ret);
    }
}

// A run rolled back, by a failed row or by the database refusing its last writes: the
// window is usable again, processing stays open, and the rejected row and its error row
// are shown as stored.
TEST_F(ProcessamentoTeste, ARolledBackRunLeavesTheWindowReadyForTheNextOne)
{
    CriaRetornoImportado(75001, 75001, 2, Arquivo(QStringLiteral("CB100303.RET")));
    CriaLinha(75001, 75001, 1, 75001);
    CriaLinha(75002, 75001, 2, 75099);
    Processa(75001, 75001, {}, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Mostradas().value(1), kInconsistente) << Mostradas().join(u'\n').toStdString();
        EXPECT_TRUE(det.isEnabled());
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_TRUE(Botao(det, "btnExcluir").isEnabled());
        ASSERT_TRUE(det.Sessao().dados.cdsRetorno.Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), 75002));
        EXPECT_EQ(det.Sessao().dados.cdsRetorno.FieldByName(QStringLiteral("DESC_SITUACAO")).AsString(), QStringLiteral("Rejeitado"));
        EXPECT_EQ(det.Sessao().dados.cdsErros.RecordCount(), 1);
    });

    RecomecaProcessamento();
    CriaRetornoImportado(75001, 75001, 1, Arquivo(QStringLiteral("CB100304.RET")));
    CriaLinha(75001, 75001, 1, 75001);
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kevra_fin.kt_teste_recusa() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'registro de importação bloqueado'; END; $$;"
        "CREATE TRIGGER kt_teste_recusa BEFORE UPDATE ON kevra_fin.log_retorno FOR EACH ROW"
        " WHEN (NEW.processado = 1) EXECUTE FUNCTION kevra_fin.kt_teste_recusa();"));
    LiberaJanelasDoModulo();
    Processa(75001, 75001, {}, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(Mostradas().value(1).contains(QStringLiteral("registro de importação bloqueado")))
            << Mostradas().join(u'\n').toStdString();
        EXPECT_TRUE(det.isEnabled());
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_FALSE(Controle<QProgressBar>(det, "ProgressaoImportacao").isVisible());
    });
}

// Rows another clerk changed after the window read them: the click posts nothing, says
// so, and the window shows the stored rows, ready to process them.
TEST_F(ProcessamentoTeste, RowsChangedElsewhereAreShownAgainAndNothingIsPosted)
{
    CriaRetornoImportado(75001, 75001, 2, Arquivo(QStringLiteral("CB100305.RET")));
    CriaLinha(75001, 75001, 1, 75001);
    CriaLinha(75002, 75001, 2, 75002);
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        Executa(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno WHERE id_arquivo_retorno = 75002"));
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ProcessarRetornoClick(); });
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("O retorno foi alterado por outro usuário desde que a janela foi aberta. "
                                                        "Atualize a janela e processe de novo."))
            << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_EQ(det.Sessao().dados.cdsRetorno.RecordCount(), 1);
        EXPECT_TRUE(det.isEnabled());
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ProcessarRetornoClick(); });
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."))
            << Mostradas().join(u'\n').toStdString();
    });
}

// ---------------------------------------------------------------- a window older than the return it shows

// What the database keeps of return 75001: its rows (line|excluded), its log rows
// (processed|items) and its receipts.
QString GuardadoDoRetorno()
{
    return Linhas(QStringLiteral("SELECT (SELECT string_agg(linha || '|' || excluido, ',' ORDER BY linha) FROM kevra_fin.arquivo_retorno"
                                 "         WHERE sequencial_retorno = 75001),"
                                 "       (SELECT string_agg(processado || '|' || (SELECT count(*) FROM kevra_fin.log_retorno_item i"
                                 "                                                 WHERE i.id_log_retorno = l.id_log_retorno), ',')"
                                 "          FROM kevra_fin.log_retorno l WHERE sequencial_retorno = 75001),"
                                 "       (SELECT count(*) FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 75001)"));
}

// Window A is opened on the return before window B processes it (for the close, before the
// return was even imported: its rows come after A read it). A's close, "Excluir linha" and
// "Excluir" then find, under the return's lock, that the return is processed: nothing of it
// is deleted or marked, A says so (the close says nothing) and shows the processed return.
TEST_F(ProcessamentoTeste, AWindowOpenedBeforeAnotherProcessedTheReturnDeletesNothingOfIt)
{
    struct Caso {
        const char* nome;
        bool linhasAntes;   // the return had its row when A opened
        std::function<void(TF_ArquivoRetornoDetalhe&)> age;
        QStringList mensagens;
    };
    const QString recusa = QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário: %1, e as linhas e o "
                                          "registro de importação do retorno continuam como estavam. A janela mostra agora o retorno "
                                          "gravado.");
    const std::vector<Caso> casos = {
        {"Excluir linha", true,
         [](TF_ArquivoRetornoDetalhe& a) {
             Roteiro().respostas = {mrYes};
             Controle<QAction>(a, "ExcluiLinha").trigger();
         },
         {QStringLiteral("Deseja excluir registro?"), recusa.arg(QStringLiteral("a linha não foi excluída"))}},
        {"Excluir", true,
         [](TF_ArquivoRetornoDetalhe& a) {
             auto& modelo = Controle<DataSetModel>(a, "dtsRetorno");
             ASSERT_TRUE(modelo.setData(modelo.index(0, modelo.ColumnOf(QStringLiteral("SELECIONA"))), Qt::Checked, Qt::CheckStateRole));
             Roteiro().respostas = {mrYes};
             Botao(a, "btnExcluir").Click();
         },
         {QStringLiteral("Deseja realmente excluir o registro selecionado?"), recusa.arg(QStringLiteral("nenhuma linha foi excluída"))}},
        {"fechar", false, [](TF_ArquivoRetornoDetalhe& a) { a.B_Sair->Click(); }, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        CriaRetorno(75001, 75001, kManha);
        const auto importa = [] {
            CriaLogRetorno(75001, 75001, 1, 0, 0, 0);
            CriaLinha(75001, 75001, 1, 75001);
        };
        if (c.linhasAntes)
            importa();
        auto listaA = ListaRetornos(75001, kDia, kDia);
        AbreDetalhe(*listaA, 75001, [&](TF_ArquivoRetornoDetalhe& a) {
            ASSERT_EQ(a.Sessao().dados.cdsRetorno.RecordCount(), c.linhasAntes ? 1 : 0);
            if (!c.linhasAntes)
                importa();
            auto listaB = ListaRetornos(75001, kDia, kDia);
            AbreDetalhe(*listaB, 75001, [&](TF_ArquivoRetornoDetalhe& b) {
                Roteiro().limpa();
                ExecutaProtegido([&] { b.B_ProcessarRetornoClick(); });
                ASSERT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."))
                    << Mostradas().join(u'\n').toStdString();
                b.B_Sair->Click();
            });
            ASSERT_EQ(GuardadoDoRetorno(), QStringLiteral("1|0|1|1|1"));
            Roteiro().limpa();
            ExecutaProtegido([&] { c.age(a); });
            EXPECT_EQ(Mostradas(), c.mensagens);
            EXPECT_EQ(GuardadoDoRetorno(), QStringLiteral("1|0|1|1|1"));
            if (a.isVisible()) {
                // A shows the return as stored: its row, processed, nothing more to do on it.
                EXPECT_EQ(a.Sessao().dados.cdsRetorno.RecordCount(), 1);
                EXPECT_EQ(a.Sessao().dados.cdsLog.FieldByName(QStringLiteral("PROCESSADO")).AsInteger(), 1);
                EXPECT_FALSE(Botao(a, "btnExcluir").isEnabled());
                EXPECT_FALSE(Botao(a, "B_ProcessarRetorno").isEnabled());
                EXPECT_FALSE(Botao(a, "B_ImportarArquivo").isEnabled());
                a.B_Sair->Click();
            }
        });
        EXPECT_EQ(GuardadoDoRetorno(), QStringLiteral("1|0|1|1|1"));
    }
}

// ---------------------------------------------------------------- the boleto service page

// The service's answer: one reconciled and one unreconciled row of the return.
void DuasLinhasDoServico(DataSet& r, Query& naoConciliado, Query& conciliado)
{
    int n = 0;
    for (Query* q : {&conciliado, &naoConciliado}) {
        ++n;
        for (int i = 0; i < q->ParamCount(); ++i)
            q->Params(i).SetValue(0);
        q->ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetValue(r.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(1);
        q->ParamByName(QStringLiteral("NOSSO_NUMERO")).SetValue(QStringLiteral("7500100000%1").arg(n));
        q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetValue(75000 + n);
        q->ParamByName(QStringLiteral("VALOR_PAGO")).SetValue(100.0);
        for (const char* campo : {"COMPLEMENTO", "SEU_NUMERO", "NUMERO_TITULO", "DESCRICAO_OCORRENCIA"})
            q->ParamByName(QString::fromLatin1(campo)).SetValue(QString());
        for (const char* data : {"DATA_MOVIMENTO", "DATA_CREDITO", "DATA_OPERACAO"})
            q->ParamByName(QString::fromLatin1(data)).SetValue(kMovimento);
        if (q == &naoConciliado)
            q->ParamByName(QStringLiteral("CONCILIADO")).SetValue(QStringLiteral("N"));
        q->ExecSQL();
    }
}

QString LinhasDoRetorno()
{
    return Linhas(QStringLiteral("SELECT sequencial_titulo_receber, conciliado FROM kevra_fin.arquivo_retorno"
                                 " WHERE sequencial_retorno = 75001 ORDER BY 1, 2"));
}

TEST_F(ProcessamentoTeste, ServiceFetchWritesTheRowsAndTheLogRow)
{
    CriaRetornoServico(75001);
    servico->consulta = DuasLinhasDoServico;
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "PNL_RetornoPlugBoleto"));
        det.Sessao().leitura.DefineArquivoImportado(QStringLiteral("/srv/retorno/PB100301.RET"));
        Roteiro().limpa();
        QString rotulo;
        Roteiro().aoMostrar = [&](const Caixa&) { rotulo = Controle<QLabel>(det, "LBL_SituacaoProcessamento").isVisible() ? QStringLiteral("visível") : QString(); };
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Processo de Consulta de títulos no Plug Boleto concluído!")});
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Informação ::."));
        EXPECT_TRUE(rotulo.isEmpty());
        EXPECT_EQ(pausas, QList<int>{4000});
        EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoProcessamento").text(), QStringLiteral("Processo de Consulta de Títulos Concluido!"));
        EXPECT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.RecordCount(), 2);
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_TRUE(Botao(det, "B_ConsultaRetornoPlugBoleto").isEnabled());
        EXPECT_EQ(det.cursor().shape(), Qt::ArrowCursor);
    });
    EXPECT_EQ(LinhasDoRetorno(), QStringLiteral("75001|~\n75002|N"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT arquivo, estrutura, registros, importados, rejeitados FROM kevra_fin.log_retorno"
                                    " WHERE sequencial_retorno = 75001")),
              QStringLiteral("/srv/retorno/PB100301.RET|OK|2|0|0"));
}

TEST_F(ProcessamentoTeste, ServiceFetchOverLoadedRowsAsksAndReplacesOnlyWhenItSucceeds)
{
    CriaRetornoServico(75001);
    CriaLinha(75001, 75001, 0, 75003, {{QStringLiteral("sequencial_conta_corrente"), 75002}});
    servico->consulta = DuasLinhasDoServico;
    const QString sobrepor = QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                            "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!");
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        Roteiro().limpa();
        Roteiro().respostas = {mrNo};
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
        EXPECT_EQ(Mostradas(), QStringList{sobrepor});
        EXPECT_EQ(servico->consultas, 0);
        EXPECT_EQ(LinhasDoRetorno(), QStringLiteral("75003|S"));

        // The service fails: the rows already loaded stay, and the page is usable again.
        servico->consulta = [](DataSet& r, Query& n, Query& c) {
            DuasLinhasDoServico(r, n, c);
            throw Erro(QStringLiteral("Serviço fora do ar"));
        };
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
        EXPECT_EQ(Mostradas(), (QStringList{sobrepor, QStringLiteral("Serviço fora do ar")}));
        EXPECT_EQ(LinhasDoRetorno(), QStringLiteral("75003|S"));
        EXPECT_FALSE(Controle<QLabel>(det, "LBL_SituacaoProcessamento").isVisible());
        EXPECT_TRUE(Botao(det, "B_ConsultaRetornoPlugBoleto").isEnabled());

        servico->consulta = DuasLinhasDoServico;
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
        EXPECT_EQ(Mostradas().value(0), sobrepor);
        EXPECT_EQ(LinhasDoRetorno(), QStringLiteral("75001|~\n75002|N"));
    });
}

// A return processed elsewhere after the window showed it: "Consultar" replaces none of its
// rows and asks nothing of the service.
TEST_F(ProcessamentoTeste, ServiceFetchOfAReturnProcessedElsewhereReplacesNothing)
{
    CriaRetornoServico(75001);
    CriaLinha(75001, 75001, 0, 75003, {{QStringLiteral("sequencial_conta_corrente"), 75002}});
    servico->consulta = DuasLinhasDoServico;
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        Executa(QStringLiteral("UPDATE kevra_fin.retorno SET situacao_plugboleto = 'Processado' WHERE sequencial_retorno = 75001"));
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Este retorno já foi processado (ou excluído) em outra janela ou por outro "
                                                        "usuário: a consulta não foi feita e as linhas do retorno continuam como estavam."))
            << Mostradas().join(u'\n').toStdString();
    });
    EXPECT_EQ(servico->consultas, 0);
    EXPECT_EQ(LinhasDoRetorno(), QStringLiteral("75003|S"));
}

TEST_F(ProcessamentoTeste, ServiceFetchOfAReturnNeverUploadedStops)
{
    CriaRetornoServico(75001, QString());
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        Roteiro().limpa();
        ExecutaProtegido([&] { det.B_ConsultaRetornoPlugBoletoClick(); });
    });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Arquivo de Retorno não foi Importado, Verifique!")});
    EXPECT_EQ(servico->consultas, 0);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno WHERE sequencial_retorno = 75001")), 0);
}

TEST_F(ProcessamentoTeste, ServicePageTicksAndDeletesTheTickedRows)
{
    CriaRetornoServico(75001);
    for (int i = 1; i <= 4; ++i)
        CriaLinha(75000 + i, 75001, 0, 75000 + i, {{QStringLiteral("sequencial_conta_corrente"), 75002}});
    auto lista = ListaRetornos(75001, kDia, kDia);
    AbreDetalhe(*lista, 75001, [&](TF_ArquivoRetornoDetalhe& det) {
        ClientDataSet& l = det.Sessao().dados.CDS_RetornoPlugBoleto;
        const auto marcadas = [&l] {
            QStringList m;
            for (int i = 0; i < l.RecordCount(); ++i)
                if (l.ValueAt(i, l.FieldIndex(QStringLiteral("SELECIONA_EXCLUI"))).toInt() == 1)
                    m << l.ValueAt(i, l.FieldIndex(QStringLiteral("ID_ARQUIVO_RETORNO"))).toString();
            return m.join(u',');
        };
        ExecutaProtegido([&] { det.B_MarcarTodosPlugBoletoClick(); });
        EXPECT_EQ(marcadas(), QStringLiteral("75001,75002,75003,75004"));
        ExecutaProtegido([&] { det.B_DesmarcarTodosPlugBoletoClick(); });
        EXPECT_EQ(marcadas(), QString());
        for (const int linha : {0, 2})
            l.SetValueAt(linha, l.FieldIndex(QStringLiteral("SELECIONA_EXCLUI")), 1);
        ExecutaProtegido([&] { det.B_InverterSelecaoPlugBoletoClick(); });
        EXPECT_EQ(marcadas(), QStringLiteral("75002,75004"));
        EXPECT_EQ(l.ChangeCount(), 0);   // the ticks stay in the window

        Roteiro().limpa();
        Roteiro().respostas = {mrNo};
        ExecutaProtegido([&] { det.B_ExcluiTituloPlugBoletoClick(); });
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?")});
        EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")), 4);
        ExecutaProtegido([&] { det.B_ExcluiTituloPlugBoletoClick(); });
        EXPECT_EQ(Linhas(QStringLiteral("SELECT id_arquivo_retorno FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001"
                                        " ORDER BY 1")),
                  QStringLiteral("75001\n75003"));
        EXPECT_EQ(l.RecordCount(), 2);
        EXPECT_EQ(marcadas(), QString());
        // Nothing ticked: nothing deleted.
        ExecutaProtegido([&] { det.B_ExcluiTituloPlugBoletoClick(); });
        EXPECT_EQ(Conta(QStringLiteral("kevra_fin.arquivo_retorno WHERE sequencial_retorno = 75001")), 2);
    });
}

// Service rows processed: the page says "Processado" and nothing more can be fetched or
// processed; a run rolled back leaves it "Em Processamento".
TEST_F(ProcessamentoTeste, TheServicePageFollowsTheRunOfItsRows)
{
    const QString arquivo = Arquivo(QStringLiteral("PB100305.RET"));
    CriaRetornoServico(75001);
    CriaLogRetorno(75001, 75001, 1, 0, 0, 0);
    Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET arquivo = :A WHERE id_log_retorno = 75001"), {{QStringLiteral("A"), arquivo}});
    const QMap<QString, QVariant> doServico = {{QStringLiteral("sequencial_conta_corrente"), 75002},
                                               {QStringLiteral("codigo_ocorrencia"), 751}};
    CriaLinha(75001, 75001, 0, 75001, doServico);
    bool barraNoFim = false;
    Processa(75001, 75001, {}, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Mostradas().value(1), QStringLiteral("Processamento concluído!\rForam processadas 1 linhas."))
            << Mostradas().join(u'\n').toStdString();
        EXPECT_TRUE(barraNoFim);   // under the box that says the run is done
        EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoPB").text(), QStringLiteral("Processado"));
        EXPECT_FALSE(Botao(det, "B_ConsultaRetornoPlugBoleto").isEnabled());
        EXPECT_FALSE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_FALSE(Controle<QProgressBar>(det, "PGB_RetornoPlugBoleto").isVisible());
        EXPECT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.RecordCount(), 1);
    }, [&](TF_ArquivoRetornoDetalhe& det, const Caixa& c) {
        if (!c.texto.startsWith(QStringLiteral("Processamento concluído!")))
            return;
        const auto& barra = Controle<QProgressBar>(det, "PGB_RetornoPlugBoleto");
        barraNoFim = barra.isVisible() && barra.maximum() > 0 && barra.value() == barra.maximum();
    });

    RecomecaProcessamento();
    CriaRetornoServico(75001);
    CriaLogRetorno(75001, 75001, 2, 0, 0, 0);
    for (int i = 1; i <= 2; ++i)
        CriaLinha(75000 + i, 75001, 0, i == 1 ? 75001 : 75099, doServico);
    LiberaJanelasDoModulo();
    Processa(75001, 75001, {}, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(Mostradas().value(1), kInconsistente) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(Controle<QLabel>(det, "LBL_SituacaoPB").text(), QStringLiteral("Em Processamento"));
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
    });
}

} // namespace
