// "Importar Arquivo" of the return detail window as a user reaches it, over the real
// database: what the window shows of an import and of a service upload, the commands
// refused while a file is read, an upload and fetch against the fake boleto service, and
// the same import through the host stand-in and the loaded library. The import itself is
// tested over the engine's context in tests/db/importacao_retorno_test.cpp.
#include "core/layouts_exportados.h"
#include "support/caminhos.h"
#include <QPointer>
#include "gui/retorno_telas.h"
#include "retorno/servico_boleto_retorno.h"
#include "support/processo_filho.h"
#include "support/banco_teste.h"
#include "core/servicos.h"
#include "support/contexto_retorno_memoria.h"
#include "support/importacao_teste.h"
#include "support/servico_boleto_falso.h"
#include "support/teste_plug_boleto.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace kt;
using namespace kt::teste;

namespace {

const QDate kDia(2026, 11, 12);
const QDateTime kManha(kDia, QTime(9, 0));
const QString kSobrepor = QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                         "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!");
const QString kConcluido = QStringLiteral("Processo de Importação de títulos do Arquivo concluído!");
// The end of a reading of `lidas` rows with no line refused.
QString Concluido(int lidas)
{
    return kConcluido + QStringLiteral("\r\rLinhas lidas: %1\rLinhas recusadas: 0").arg(lidas);
}
const QString kProcessar = QStringLiteral("Deseja processar o retorno?");

// The window whose import runs the reader below (the reader sees only its reading).
QPointer<TF_ArquivoRetornoDetalhe> janelaDoLeitor;

// A reader during which the user clicks "Processar Retorno" and closes the window, as the
// events a reader lets through allow; it stores a row before and one after.
void LeitorComCliques(TContextoRetorno** form)
{
    DataSet& linhas = (*form)->cdsRetorno();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(1);
    linhas.Post();
    TF_ArquivoRetornoDetalhe* det = janelaDoLeitor.data();
    ASSERT_NE(det, nullptr);
    Botao(*det, "B_ProcessarRetorno").Click();
    det->close();
    EXPECT_TRUE(det->isVisible());
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(2);
    linhas.Post();
}

// A reader during which the user clicks "Cancelar" once the first line is read.
bool cancelarVisivel = false;
void LeitorCancelado(TContextoRetorno** form)
{
    DataSet& linhas = (*form)->cdsRetorno();
    (*form)->ProgressaoInicia(3);
    for (int i = 1; i <= 3; ++i) {
        (*form)->ProgressaoAvanca();
        linhas.Append();
        linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(i);
        linhas.Post();
        if (i == 1) {
            TF_ArquivoRetornoDetalhe* det = janelaDoLeitor.data();
            ASSERT_NE(det, nullptr);
            cancelarVisivel = Botao(*det, "B_CancelaImportacao").isVisible();
            Botao(*det, "B_CancelaImportacao").Click();
        }
    }
}

// A reader that notes the file the window names while it reads, then reads one line.
QString arquivoDuranteLeitura;
void LeitorQueOlhaOArquivo(TContextoRetorno** form)
{
    TF_ArquivoRetornoDetalhe* det = janelaDoLeitor.data();
    ASSERT_NE(det, nullptr);
    arquivoDuranteLeitura = Controle<QLabel>(*det, "DBTArquivo").text();
    DataSet& linhas = (*form)->cdsRetorno();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(1);
    linhas.Post();
}

struct ImportacaoRetorno : ::testing::Test {
    QTemporaryDir pasta;
    BuscaLayoutRetornoFn anterior = nullptr;

    void SetUp() override
    {
        RecomecaJanelasRetorno();
        LimpaImportacoes();
        Roteiro().respostaPadrao = mrNo;   // "Deseja processar o retorno?": not here
        NomesPedidos().clear();
        LeitoresDeTeste().insert(QStringLiteral("teste_cliques"), &LeitorComCliques);
        LeitoresDeTeste().insert(QStringLiteral("teste_cancela"), &LeitorCancelado);
        LeitoresDeTeste().insert(QStringLiteral("teste_arquivo"), &LeitorQueOlhaOArquivo);
        anterior = InstalaBuscaLayoutRetorno(&BuscaGravada);
    }
    void TearDown() override
    {
        InstalaBuscaLayoutRetorno(anterior);
        LeitoresDeTeste().clear();
        LiberaJanelasDoModulo();
        LimpaImportacoes();
    }

    QString Arquivo(const QString& nome, const QStringList& linhas) const { return EscreveArquivoRetorno(pasta.path(), nome, linhas); }

    using Passo = std::function<void(TF_ArquivoRetornoDetalhe&)>;
    // "Importar Arquivo" on the return, the file chosen in the dialog (empty: cancelled);
    // the scripts look at the window before and after the click.
    static void Importa(TF_ArquivoRetorno& lista, double retorno, const QString& arquivo, const Passo& depois = {},
                        const Passo& antes = {})
    {
        RoteiroDialogo().respostas.push_back(arquivo);
        AbreDetalhe(lista, retorno, [&](TF_ArquivoRetornoDetalhe& det) {
            if (antes)
                antes(det);
            Botao(det, "B_ImportarArquivo").Click();
            if (depois)
                depois(det);
        });
    }
};

// What the window shows of an import: the import bar while the file is read, then the
// file's name, the rows' commands open and the account closed; the chosen folder becomes
// the company's return directory, where the next import's dialog opens. A cancelled
// dialog over rows already there keeps them processable.
TEST_F(ImportacaoRetorno, TheWindowFollowsTheImport)
{
    CriaRetorno(74001, 1, kManha);
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}));
    auto lista = ListaRetornos(237, kDia, kDia);
    bool progressoDurante = false, barraNoFim = false, cancelarVisivel = true;
    // Under the box that says the import is done, the bar is at its end and nothing can be
    // cancelled any more.
    Roteiro().aoMostrar = [&](const Caixa& c) {
        if (c.texto.startsWith(kConcluido)) {
            const auto& barra = Controle<QProgressBar>(*lista, "ProgressaoImportacao");
            progressoDurante = barra.isVisible();
            barraNoFim = barra.value() == barra.maximum() && barra.maximum() > 0;
            cancelarVisivel = Controle(*lista, "B_CancelaImportacao").isVisible();
        }
    };
    Importa(*lista, 74001, arquivo, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_TRUE(Botao(det, "btnExcluir").isEnabled());
        EXPECT_TRUE(Botao(det, "btnDetalhes").isEnabled());
        EXPECT_FALSE(Controle(det, "DBEContaCorrente").isEnabled());
        EXPECT_FALSE(Controle<QProgressBar>(det, "ProgressaoImportacao").isVisible());
        EXPECT_EQ(Controle<QLabel>(det, "DBTArquivo").text(), arquivo);
        EXPECT_EQ(det.Sessao().leitura.ArquivoImportado(), arquivo);
    });
    EXPECT_TRUE(progressoDurante);
    EXPECT_TRUE(barraNoFim);
    EXPECT_FALSE(cancelarVisivel);
    EXPECT_EQ(Mostradas(), (QStringList{Concluido(2), kProcessar}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT diretorio_retorno FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toString(), pasta.path());

    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().aoMostrar = nullptr;
    Roteiro().respostas = {mrYes};
    lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74001, QString(), [](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(Botao(det, "B_ProcessarRetorno").isEnabled());
        EXPECT_FALSE(Controle<QProgressBar>(det, "ProgressaoImportacao").isVisible());
    });
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, kProcessar}));
    ASSERT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().aberturas[0].diretorio, pasta.path());
    // The window's own open dialog, which the import only asks for.
    EXPECT_EQ(RoteiroDialogo().aberturas[0].titulo, QStringLiteral("Arquivo de Retorno"));
    EXPECT_EQ(RoteiroDialogo().aberturas[0].filtro, QStringLiteral("Todos os Arquivos|*.*"));
    EXPECT_EQ(QuantasLinhas(74001), 2);
}

// A service account's upload keeps the window on the same return, on the service page,
// with "Consultar" open now that its protocol is known.
TEST_F(ImportacaoRetorno, AServiceUploadOpensTheServicePagesFetch)
{
    class ServicoProtocolo : public TServicoBoletoRetorno {
    public:
        void EnviaArquivoRetorno(Connection&, DataSet& Main_CDS, const QString&) override
        {
            Executa(QStringLiteral("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = 'PROTOCOLO-1'"
                                   " WHERE sequencial_retorno = CAST(:R AS numeric)"),
                    {{QStringLiteral("R"), Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat()}});
        }
    };
    struct Instalado {
        std::unique_ptr<TServicoBoletoRetorno> anterior;
        ~Instalado() { TServicoBoletoRetorno::instala(std::move(anterior)); }
    } servico{TServicoBoletoRetorno::instala(std::make_unique<ServicoProtocolo>())};
    CriaContaBradesco(74004, QStringLiteral("740004"), QStringLiteral("PM"));
    CriaRetorno(74050, 1, kManha.addSecs(60));   // listed before the service's return
    CriaRetorno(74051, 74004, kManha);
    const QString arquivo = Arquivo(QStringLiteral("PB071201.RET"), {QStringLiteral("01 RETORNO")});
    auto lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74051, arquivo, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(det.RetornoDaLista().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat(), 74051);
        EXPECT_TRUE(Botao(det, "B_ConsultaRetornoPlugBoleto").isEnabled());
        EXPECT_EQ(Controle<QStackedWidget>(det, "pnlPaginas").currentWidget(), &Controle(det, "PNL_RetornoPlugBoleto"));
        EXPECT_EQ(Controle<QLabel>(det, "DBTArquivo").text(), arquivo);   // the file the service has now
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

// While the reader runs no other command of the window starts and the window does not
// close: the click on "Processar Retorno" and the close are refused, the import ends whole.
TEST_F(ImportacaoRetorno, CommandsDuringTheReadingAreRefused)
{
    RotinaDoBanco(QStringLiteral("teste_cliques"));
    CriaRetorno(74033, 1, kManha);
    CriaLinhaRetorno(74033, 74033, 9);
    auto lista = ListaRetornos(237, kDia, kDia);
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    Importa(*lista, 74033, Arquivo(QStringLiteral("CB071202.RET"), ArquivoBradesco({kLiquidacao})), {},
            [](TF_ArquivoRetornoDetalhe& det) { janelaDoLeitor = &det; });
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor,
                                        QStringLiteral("Aguarde o fim da importação ou do processamento do retorno para fechar a janela."),
                                        Concluido(2), kProcessar}));
    EXPECT_EQ(QuantasLinhas(74033), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74033 AND processado = 1")).toInt(),
              0);
}

// "Arquivo" names the file being read from the moment it is chosen, not the earlier
// import's; a cancelled reading names the earlier one again.
TEST_F(ImportacaoRetorno, TheFileShownIsTheOneBeingRead)
{
    CriaRetorno(74035, 1, kManha);
    CriaLinhaRetorno(74035, 74035, 9);
    CriaLogRetorno(74035, 74035, 1, 0, 0, 0);
    auto lista = ListaRetornos(237, kDia, kDia);
    const QString novo = Arquivo(QStringLiteral("CB071204.RET"), ArquivoBradesco({kLiquidacao}));
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    RotinaDoBanco(QStringLiteral("teste_arquivo"));
    arquivoDuranteLeitura.clear();
    QString antes, depois;
    Importa(
        *lista, 74035, novo, [&](TF_ArquivoRetornoDetalhe& det) { depois = Controle<QLabel>(det, "DBTArquivo").text(); },
        [&](TF_ArquivoRetornoDetalhe& det) {
            janelaDoLeitor = &det;
            antes = Controle<QLabel>(det, "DBTArquivo").text();
        });
    EXPECT_EQ(antes, QStringLiteral("/tmp/retorno.ret"));
    EXPECT_EQ(arquivoDuranteLeitura, novo);
    EXPECT_EQ(depois, novo);

    RotinaDoBanco(QStringLiteral("teste_cancela"));
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    Importa(
        *lista, 74035, Arquivo(QStringLiteral("CB071205.RET"), ArquivoBradesco({kLiquidacao})),
        [&](TF_ArquivoRetornoDetalhe& det) { depois = Controle<QLabel>(det, "DBTArquivo").text(); },
        [](TF_ArquivoRetornoDetalhe& det) { janelaDoLeitor = &det; });
    EXPECT_EQ(depois, novo);
}

// "Cancelar" beside the bar while a long file is read: the reading stops, the return keeps
// its earlier rows and gets no log row, and the window says so once.
TEST_F(ImportacaoRetorno, CancelDuringTheReadingKeepsTheReturnAsItWas)
{
    RotinaDoBanco(QStringLiteral("teste_cancela"));
    CriaRetorno(74034, 1, kManha);
    CriaLinhaRetorno(74034, 74034, 9);
    auto lista = ListaRetornos(237, kDia, kDia);
    Roteiro().limpa();
    Roteiro().respostas = {mrYes};
    cancelarVisivel = false;
    bool visivelDepois = true, processavel = true;
    Importa(
        *lista, 74034, Arquivo(QStringLiteral("CB071203.RET"), ArquivoBradesco({kLiquidacao})),
        [&](TF_ArquivoRetornoDetalhe& det) {
            visivelDepois = Botao(det, "B_CancelaImportacao").isVisible();
            processavel = Botao(det, "B_ProcessarRetorno").isEnabled();
        },
        [](TF_ArquivoRetornoDetalhe& det) { janelaDoLeitor = &det; });
    EXPECT_TRUE(cancelarVisivel);
    EXPECT_FALSE(visivelDepois);
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, QStringLiteral("Importação cancelada: nada do arquivo foi importado e o retorno "
                                                                  "continua como estava.")}));
    EXPECT_EQ(QuantasLinhas(74034), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74034")).toInt(), 0);
    EXPECT_TRUE(processavel);   // the earlier row can still be processed
}

// The host stand-in plays the user on the real library, loaded as the host loads it: the
// list of today's Bradesco returns, the return opened, "Importar Arquivo", the file chosen.
TEST_F(ImportacaoRetorno, TheHostStandInImportsThroughTheLibrary)
{
    CriaRetorno(74061, 1, QDateTime::currentDateTime());
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}));
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    IniciaFilho(host, ::kt::teste::CaminhoHost(), {QStringLiteral("--servidor"), ServidorTeste(), QStringLiteral("--importa-retorno"),
                                              QStringLiteral("74061"), QStringLiteral("--arquivo"), arquivo});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString saida = QString::fromUtf8(host.readAll());
    EXPECT_EQ(FalhaDoRastreadorDeVazamentos(host.exitCode(), saida) ? 0 : host.exitCode(), 0) << saida.toStdString();
    for (const QString& linha : {QStringLiteral("kevra_host: arquivo escolhido: ") + arquivo, QStringLiteral("kevra_host: mensagem: ") + kConcluido,
                                 QStringLiteral("kevra_host: mensagem: ") + kProcessar, QStringLiteral("kevra_host: Importar Arquivo clicado")})
        EXPECT_TRUE(saida.contains(linha)) << saida.toStdString();
    EXPECT_EQ(LinhasGravadas(74061), (QStringList{kLinhaLiquidacao, kLinhaEntrada}));
    EXPECT_TRUE(LogDoRetorno(74061).startsWith(arquivo + QStringLiteral("|OK|2|0|0|-|0|"))) << LogDoRetorno(74061).toStdString();
}

} // namespace

namespace {

// Pauses recorded, not waited for.
class RelogioSemPausa : public Relogio {
public:
    void pausa(int ms) override { pausas << ms; }
    QList<int> pausas;
};


// A service account through the window against the fake service: a refused upload shows
// the service's text and keeps the rows already loaded; an accepted one stores the
// protocol and only then drops them; "Consultar" then fetches the processed return into
// the service page.
TEST_F(ImportacaoRetorno, AServiceReturnIsUploadedAndThenConsulted)
{
    ServicoBoletoFalso servico(20, 60000);
    ASSERT_TRUE(servico.inicia());
    AmbientePlugBoleto ambiente(servico.base());
    auto* relogio = new RelogioSemPausa;
    struct Devolve {
        ~Devolve() { Relogio::instala(nullptr); }
    } devolve;
    Relogio::instala(std::unique_ptr<Relogio>(relogio));
    CriaContaBradesco(74006, QStringLiteral("740006"), QStringLiteral("PM"));
    CriaRetorno(74061, 74006, kManha);
    CriaLinhaRetorno(74061, 74061, 1);
    const QString arquivo = Arquivo(QStringLiteral("PB121101.RET"), {QStringLiteral("01 RETORNO"), QStringLiteral("9 fim")});
    auto lista = ListaRetornos(237, kDia, kDia);

    servico.rota("POST", "/api/v1/retornos", RespostaJSON("Arquivo sem header", 422));
    Importa(*lista, 74061, arquivo);
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Ocorreu o Erro Arquivo sem header")});
    EXPECT_EQ(QuantasLinhas(74061), 1);
    EXPECT_TRUE(Valor(QStringLiteral("SELECT coalesce(token_retorno_plugboleto, '') FROM kevra_fin.retorno WHERE sequencial_retorno = 74061"))
                    .toString()
                    .isEmpty());

    Roteiro().limpa();
    servico.rota("POST", "/api/v1/retornos", RespostaJSON(R"({"_dados":{"protocolo":"PR-E2E"}})"));
    servico.rota("GET", "/api/v1/retornos/PR-E2E",
                 RespostaJSON(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[{"Ocorrencias":["Entrada rejeitada"],)"
                                 R"("CodigoMovimento":"99","TituloNossoNumero":"00000074999","PagamentoValorPago":"0",)"
                                 R"("PagamentoData":"12/11/2026","PagamentoRealizado":false,"PagamentoDataCredito":null,)"
                                 R"("TituloNumeroDocumento":"D-1","PagamentoValorTaxaCobranca":"1,10","TituloIdentificacaoEmpresa":"S-1"}]}})"));
    Importa(*lista, 74061, arquivo);
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Arquivo de Retorno Importado com sucesso.")});
    EXPECT_EQ(QuantasLinhas(74061), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT token_retorno_plugboleto FROM kevra_fin.retorno WHERE sequencial_retorno = 74061")).toString(),
              QStringLiteral("PR-E2E"));

    Roteiro().limpa();
    // The page's bar is not shown idle at 0 %; it moves while the result is fetched and is
    // at its end under the box that says the fetch is done, then it goes.
    bool barraVista = false, barraNoFim = false;
    AbreDetalhe(*lista, 74061, [&](TF_ArquivoRetornoDetalhe& det) {
        const auto& barra = Controle<QProgressBar>(det, "PGB_RetornoPlugBoleto");
        EXPECT_FALSE(barra.isVisible());
        Roteiro().aoMostrar = [&](const Caixa&) {
            barraVista = barra.isVisible();
            barraNoFim = barra.value() == barra.maximum() && barra.maximum() > 0;
        };
        Botao(det, "B_ConsultaRetornoPlugBoleto").Click();
        Roteiro().aoMostrar = nullptr;
        EXPECT_FALSE(barra.isVisible());
        ASSERT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.RecordCount(), 1);
        EXPECT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.FieldByName(QStringLiteral("NOSSO_NUMERO")).AsString(), QStringLiteral("00000074999"));
        EXPECT_EQ(det.Sessao().dados.CDS_RetornoPlugBoleto.FieldByName(QStringLiteral("DESC_CONCILIADO")).AsString(), QStringLiteral("Não"));
    });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Processo de Consulta de títulos no Plug Boleto concluído!")});
    EXPECT_TRUE(barraVista);
    EXPECT_TRUE(barraNoFim);
    EXPECT_EQ(relogio->pausas, QList<int>{4000});
    EXPECT_EQ(QuantasLinhas(74061), 1);
}

} // namespace
