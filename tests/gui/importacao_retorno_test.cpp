// "Importar Arquivo" of the return detail window as a user reaches it, over the real
// database: the demo Bradesco account and a hand-built return file through the real
// reader, a second file into the same return, the reader named by the bank or by the
// account, the refusals, a failing reader, the CobreBemX component, the boleto service;
// and the same import through the host stand-in and the loaded library.
#include "core/layouts_exportados.h"
#include "gui/retorno_telas.h"
#include "host/exports.h"
#include "retorno/servico_boleto_retorno.h"
#include "support/banco_teste.h"
#include "core/servicos.h"
#include "support/contexto_retorno_memoria.h"
#include "support/servico_boleto_falso.h"
#include "support/teste_plug_boleto.h"

#include <QDir>
#include <QFile>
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
const QString kNaoImportou = QStringLiteral("Não foi possível Importar os títulos do arquivo retorno!");
const QString kRotinaBradesco = QStringLiteral("ex_importa_retorno_cobranca_bradesco");
const QString kRotinaGenerica = QStringLiteral("ex_importa_retorno_cobranca_bradesco_generica");

// The fixtures of these tests (keys 74000-74999) and what they change on the demo rows.
void LimpaImportacoes()
{
    ExecutaComoDono(QStringLiteral(
        "DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN"
        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.relac_abatimento_cobranca WHERE id_recebimento_titulo IN"
        " (SELECT id_recebimento_titulo FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.movimento_bancario WHERE documento LIKE '74002%';"
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 74000 AND 74999;"
        "UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = 'ex_importa_retorno_cobranca_bradesco' WHERE codigo_banco = 237;"));
}

// A Bradesco account of company 1, read with the CNAB 400 layout.
void CriaContaBradesco(double conta, const QString& numero, const QString& tipo = QStringLiteral("MM"), int cobreBemX = 0)
{
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                                   "       numero_conta, digito, nome, tipo_remessa, layout_retorno, utiliza_cobrebemx, ativa)"
                                   " VALUES (%1, 1, 1, '%2', '0', 'Conta %2', '%3', 1, %4, 'S')")
                        .arg(conta)
                        .arg(numero, tipo)
                        .arg(cobreBemX));
}

void RotinaDoBanco(const QString& rotina)
{
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = NULLIF('%1', '') WHERE codigo_banco = 237")
                        .arg(rotina));
}

void RotinaDaConta(double conta, const QString& rotina)
{
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.conta_corrente SET retorno_cobranca_eletronica = NULLIF('%1', '')"
                                   " WHERE sequencial_conta_corrente = %2")
                        .arg(rotina)
                        .arg(conta));
}

// Title 74001: title 1001's copy under its own number, settled and paid by PIX.
void CriaTituloLiquidado()
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', 74001, 'numero_titulo', '74001-01', 'numero_titulo_banco', '00000074001',"
        "                       'data_baixa', '2026-12-06T00:00:00'))).*"
        "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = 1001;"
        "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
        "       data, id_titulo_receber_histbolecode)"
        " VALUES (74001, 74001, 1, TIMESTAMP '2026-12-06 00:00:00', 1);"));
}

// ---------------------------------------------------------------- a Bradesco return file, by hand

struct Detalhe {
    const char* titulo;       // title key, the last 15 digits of the control field (account key 1)
    const char* nosso;        // 71, 11
    const char* ocorrencia;   // 109, 2
    const char* despesa;      // 176, 13
    const char* outras;       // 189, 13
    const char* pago;         // 254, 13
    const char* credito;      // 296, 6
    const char* motivos;      // 319, 20
};

// Header (credit date 091226 at 380), the detail lines numbered from 2 (occurrence date
// 071226, wallet 09 and account 012345 inside the company identification), trailer.
QStringList ArquivoBradesco(std::initializer_list<Detalhe> detalhes)
{
    const auto sequencia = [](qsizetype n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); };
    QStringList linhas{LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(77, QStringLiteral("237BRADESCO")).Em(380, QStringLiteral("091226")).Em(395, sequencia(1)).Texto()};
    for (const Detalhe& d : detalhes)
        linhas << LinhaTeste()
                      .Em(1, QStringLiteral("1"))
                      .Em(21, QStringLiteral("00090339300123456"))
                      .Em(38, QStringLiteral("0000000001") + QString::fromLatin1(d.titulo))
                      .Em(71, QString::fromLatin1(d.nosso))
                      .Em(109, QString::fromLatin1(d.ocorrencia))
                      .Em(111, QStringLiteral("071226"))
                      .Em(176, QString::fromLatin1(d.despesa))
                      .Em(189, QString::fromLatin1(d.outras))
                      .Em(254, QString::fromLatin1(d.pago))
                      .Em(296, QString::fromLatin1(d.credito))
                      .Em(319, QString::fromLatin1(d.motivos))
                      .Em(395, sequencia(linhas.size() + 1))
                      .Texto();
    linhas << LinhaTeste().Em(1, QStringLiteral("9")).Em(395, sequencia(linhas.size() + 1)).Texto();
    return linhas;
}

const Detalhe kLiquidacao{"000000000001001", "00000000101", "06", "0000000000245", "0000000000030", "0000000150000", "081226", ""};
const Detalhe kEntrada{"000000000001002", "00000000102", "02", "0000000000245", "0000000000000", "0000000000000", "", "0017"};
const Detalhe kTituloLiquidado{"000000000074001", "00000074001", "06", "0000000000000", "0000000000000", "0000000098000", "081226", ""};

// Line, title, account, occurrence, dates, expenses, paid, wallet, motives, bank number,
// control field, the two flags and the company, as the table holds them.
const QString kLinhaLiquidacao = QStringLiteral("2|1001|1|6|07/12/2026|08/12/2026|2.75|1500.00|9||00000000101|0000000001000000000001001|1|1|1");
const QString kLinhaEntrada = QStringLiteral("3|1002|1|2|07/12/2026|09/12/2026|2.45|0.00|9|"
                                             "Ocorrência aceita, Data de vencimento anterior a data de emissão|00000000102|"
                                             "0000000001000000000001002|1|0|1");

QStringList LinhasGravadas(double retorno)
{
    const QString t =
        Valor(QStringLiteral("SELECT string_agg(concat_ws('|', linha, sequencial_titulo_receber, sequencial_conta_corrente, codigo_ocorrencia,"
                             "         coalesce(to_char(data_movimento, 'DD/MM/YYYY'), '-'), coalesce(to_char(data_credito, 'DD/MM/YYYY'), '-'),"
                             "         valor_despesa, valor_pago, coalesce(carteira_banco::text, '-'), coalesce(motivo_rejeicao, ''),"
                             "         nosso_numero, seu_numero, executa_ret_instrucao, executa_mov_bancario, codigo_empresa),"
                             "       E'\\n' ORDER BY linha)"
                             "  FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
              {{QStringLiteral("R"), retorno}})
            .toString();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// The return's log row: file, structure, counts, processed, key and date; empty without one.
QString LogDoRetorno(double retorno)
{
    return Valor(QStringLiteral("SELECT string_agg(concat_ws('|', arquivo, estrutura, registros, importados, rejeitados,"
                                "         coalesce(processado::text, '-'), excluido, id_log_retorno, to_char(data, 'YYYYMMDDHH24MISS')), ';')"
                                "  FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toString();
}

int Linhas(double retorno)
{
    return Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toInt();
}

// ---------------------------------------------------------------- the readers, as looked up

QStringList& NomesPedidos()
{
    static QStringList n;
    return n;
}

// A reader that stores one row and then fails.
void LeitorQueFalha(TContextoRetorno** form)
{
    DataSet& linhas = (*form)->cdsRetorno();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(1);
    linhas.Post();
    throw Erro(QStringLiteral("Falha do leitor de teste."));
}

// A reader during which the user clicks "Processar Retorno" and closes the window, as the
// events a reader lets through allow; it stores a row before and one after.
void LeitorComCliques(TContextoRetorno** form)
{
    DataSet& linhas = (*form)->cdsRetorno();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(1);
    linhas.Post();
    auto* det = dynamic_cast<TF_ArquivoRetornoDetalhe*>(*form);
    ASSERT_NE(det, nullptr);
    det->B_ProcessarRetorno->Click();
    det->close();
    EXPECT_TRUE(det->isVisible());
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(2);
    linhas.Post();
}

// The module's lookup, recording every name it is asked for; "teste_falha" and
// "teste_cliques" are the readers above.
TLayoutRetorno BuscaGravada(const QString& nome)
{
    NomesPedidos() << nome;
    if (nome == QLatin1String("teste_cliques"))
        return &LeitorComCliques;
    if (nome == QLatin1String("teste_falha"))
        return &LeitorQueFalha;
    return BuscaLayoutRetorno(nome);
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
        anterior = InstalaBuscaLayoutRetorno(&BuscaGravada);
    }
    void TearDown() override
    {
        InstalaBuscaLayoutRetorno(anterior);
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
            det.B_ImportarArquivo->Click();
            if (depois)
                depois(det);
        });
    }
};

// The demo Bradesco account, a file built by hand in the chosen folder, "Importar Arquivo":
// the rows hold the file's values, the log row is written, the settled title shows its
// settlement; a second file replaces the rows and reuses the log row.
TEST_F(ImportacaoRetorno, TheDemoBradescoAccountImportsAHandBuiltFile)
{
    CriaTituloLiquidado();
    CriaRetorno(74001, 1, kManha);
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada, kTituloLiquidado}));
    auto lista = ListaRetornos(237, kDia, kDia);
    bool progressoDurante = false;
    Roteiro().aoMostrar = [&](const Caixa& c) {
        if (c.texto.startsWith(kConcluido))
            progressoDurante = lista->findChild<QProgressBar*>(QStringLiteral("ProgressaoImportacao"))->isVisible();
    };
    Importa(*lista, 74001, arquivo, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(det.B_ProcessarRetorno->isEnabled());
        EXPECT_TRUE(det.btnExcluir->isEnabled());
        EXPECT_TRUE(det.btnDetalhes->isEnabled());
        EXPECT_FALSE(det.DBEContaCorrente->isEnabled());
        EXPECT_FALSE(det.ProgressaoImportacao->isVisible());
        EXPECT_EQ(det.DBTArquivo->text(), arquivo);
        EXPECT_EQ(det.ArquivoImportado, arquivo);
        // The settlement of title 74001 is shown on its row, and only there.
        ClientDataSet& rows = det.m_cdsRetorno;
        ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 4));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("DATA_BAIXA")).AsDateTime(), QDateTime(QDate(2026, 12, 6), QTime(0, 0)));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("PAGO_PIX")).AsInteger(), 1);
        ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 2));
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
        EXPECT_EQ(rows.ChangeCount(), 0);
    });
    EXPECT_TRUE(progressoDurante);
    EXPECT_EQ(Mostradas(), (QStringList{Concluido(3), kProcessar}));
    EXPECT_EQ(NomesPedidos(), QStringList{kRotinaBradesco});
    ASSERT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().aberturas[0].diretorio, QString());   // the company had no return directory yet
    EXPECT_EQ(Valor(QStringLiteral("SELECT diretorio_retorno FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toString(), pasta.path());
    const QStringList gravadas = LinhasGravadas(74001);
    ASSERT_EQ(gravadas.size(), 3);
    EXPECT_EQ(gravadas[0], kLinhaLiquidacao);
    EXPECT_EQ(gravadas[1], kLinhaEntrada);
    EXPECT_TRUE(gravadas[2].startsWith(QStringLiteral("4|74001|1|6|07/12/2026|08/12/2026|0.00|980.00|"))) << gravadas[2].toStdString();
    const QString log = LogDoRetorno(74001);
    EXPECT_TRUE(log.startsWith(arquivo + QStringLiteral("|OK|3|0|0|-|0|"))) << log.toStdString();

    // A second file: the user confirms, the rows are the new file's, the log row is the
    // same one (key and date) with the new file and count.
    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().respostas = {mrYes};
    const QString segundo = Arquivo(QStringLiteral("CB081201.RET"), ArquivoBradesco({kEntrada}));
    Importa(*lista, 74001, segundo);
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, Concluido(1), kProcessar}));
    ASSERT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().aberturas[0].diretorio, pasta.path());
    EXPECT_EQ(LinhasGravadas(74001), QStringList{kLinhaEntrada.mid(1).prepend(u'2')});
    EXPECT_EQ(LogDoRetorno(74001), QString(log).replace(arquivo + QStringLiteral("|OK|3|"), segundo + QStringLiteral("|OK|1|")));
}

// Answering "Sim" to "Deseja processar o retorno?" goes on into processing: the imported
// line settles its title, the return is flagged processed and its file kept as ".BAK".
TEST_F(ImportacaoRetorno, AnImportedFileIsProcessedWhenTheUserAsksForIt)
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', 74002, 'numero_titulo', '74002-01', 'numero_titulo_banco', '00000074002',"
        "                       'data_baixa', NULL, 'valor_recebido', NULL))).*"
        "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = 1001;"));
    CriaRetorno(74002, 1, kManha);
    const Detalhe liquidacao{"000000000074002", "00000074002", "06", "0000000000245", "0000000000030", "0000000150000", "081226", ""};
    const QString arquivo = Arquivo(QStringLiteral("CB091201.RET"), ArquivoBradesco({liquidacao}));
    auto lista = ListaRetornos(237, kDia, kDia);
    Roteiro().respostaPadrao = mrYes;
    Importa(*lista, 74002, arquivo);
    const QStringList mostradas = Mostradas();
    ASSERT_GE(mostradas.size(), 2) << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(mostradas.mid(0, 2), (QStringList{Concluido(1), kProcessar}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT processado FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74002")).toInt(), 1)
        << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 74002")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(DISTINCT situacao, ',') FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 74002"))
                  .toString(),
              QStringLiteral("O"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CB091201.BAK"))));
}

// Which reader runs: the bank's name as stored, unless some account of the bank has a
// reader of its own; then the return's account number decides (its account's trimmed
// name, or the bank's trimmed). A name that is not a reader export reads nothing; the
// rows of the earlier import are gone all the same.
TEST_F(ImportacaoRetorno, TheBankOrTheAccountNamesTheReader)
{
    CriaContaBradesco(74001, QStringLiteral("740001"));
    CriaContaBradesco(74002, QStringLiteral("740002"));
    struct Caso {
        const char* nome;
        QString rotinaBanco;
        QString rotinaConta;   // of account 74001
        double conta;          // the return's
        QString numero;        // typed over the return's account number, when given
        QStringList pedidos;
    };
    const QString comBranco = kRotinaBradesco + u' ';
    const std::vector<Caso> casos = {
        {"no account has its own reader", kRotinaBradesco, QString(), 74002, QString(), {kRotinaBradesco}},
        {"the account's own reader, trimmed", kRotinaBradesco, kRotinaGenerica + u' ', 74001, QString(), {kRotinaGenerica}},
        {"another account's reader: the bank's, trimmed", comBranco, kRotinaGenerica, 74002, QString(), {kRotinaBradesco}},
        {"the bank's name is used as stored", comBranco, QString(), 74002, QString(), {comBranco}},
        {"no account of the bank has the number", kRotinaBradesco, kRotinaGenerica, 74002, QStringLiteral("999999"), {}},
        {"no name at all", QString(), QString(), 74002, QString(), {}},
    };
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}));
    double retorno = 74010;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++retorno;
        RotinaDoBanco(c.rotinaBanco);
        RotinaDaConta(74001, c.rotinaConta);
        CriaRetorno(retorno, c.conta, kManha);
        CriaLinhaRetorno(retorno, retorno, 9);
        auto lista = ListaRetornos(237, kDia, kDia);
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        NomesPedidos().clear();
        Importa(*lista, retorno, arquivo, {}, [&](TF_ArquivoRetornoDetalhe& det) {
            if (c.numero.isEmpty())
                return;
            det.Retorno().Edit();
            det.Retorno().FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(c.numero);
        });
        EXPECT_EQ(NomesPedidos(), c.pedidos);
        const bool leu = !c.pedidos.isEmpty() && !c.pedidos[0].endsWith(u' ');
        EXPECT_EQ(Mostradas(), leu ? (QStringList{kSobrepor, Concluido(2), kProcessar}) : (QStringList{kSobrepor, kNaoImportou}));
        EXPECT_EQ(Linhas(retorno), leu ? 2 : 1);   // nothing read: the earlier row stays
        EXPECT_EQ(LogDoRetorno(retorno).isEmpty(), !leu);
    }
}

// What leaves everything as it was: no account on the return, the user keeping the
// loaded rows, the dialog cancelled (processing is still offered for the rows there).
TEST_F(ImportacaoRetorno, RefusalsAndCancelsKeepTheReturnAsItWas)
{
    CriaRetorno(74021, 0, kManha, 237);
    auto lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74021, QString());
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Cota Corrente não informada! Por favor, verifique! ")});
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_TRUE(RoteiroDialogo().aberturas.empty());

    CriaRetorno(74022, 1, kManha);
    CriaLinhaRetorno(74022, 74022, 5);
    lista = ListaRetornos(237, kDia, kDia);
    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().respostas = {mrNo};
    Importa(*lista, 74022, QStringLiteral("/nao/usado.RET"));
    EXPECT_EQ(Mostradas(), QStringList{kSobrepor});
    EXPECT_TRUE(RoteiroDialogo().aberturas.empty());
    EXPECT_EQ(Linhas(74022), 1);

    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().respostas = {mrYes};
    Importa(*lista, 74022, QString(), [](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_TRUE(det.B_ProcessarRetorno->isEnabled());
        EXPECT_FALSE(det.ProgressaoImportacao->isVisible());
    });
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, kProcessar}));
    EXPECT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(Linhas(74022), 1);
    EXPECT_TRUE(NomesPedidos().isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.parametros WHERE codigo_empresa = 1 AND diretorio_retorno IS NULL")).toInt(), 1);
}

// A reader that refuses the file name stores nothing; one that fails after storing rows
// leaves them, with no log row: its failure is shown before processing is offered.
TEST_F(ImportacaoRetorno, AFailedReaderKeepsNothingOfItsReading)
{
    CriaContaBradesco(74002, QStringLiteral("740002"));
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.conta_corrente SET valida_prefixo_ext_retorno = 1 WHERE sequencial_conta_corrente = 74002"));
    CriaRetorno(74031, 74002, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74031, Arquivo(QStringLiteral("OUTRO.TXT"), ArquivoBradesco({kLiquidacao})));
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Nome do arquivo fora do padrão para o Banco Bradesco.\r"
                                                      "Verifique os prefixos e extensões de retorno, cadastrados no Banco.")});
    EXPECT_EQ(Linhas(74031), 0);
    EXPECT_TRUE(LogDoRetorno(74031).isEmpty());

    RotinaDoBanco(QStringLiteral("teste_falha"));
    CriaRetorno(74032, 1, kManha);
    lista = ListaRetornos(237, kDia, kDia);
    Roteiro().limpa();
    Importa(*lista, 74032, Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao})));
    // The row it wrote before failing goes with the rest: the failure is said once and
    // nothing is offered for processing.
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Falha do leitor de teste.")}));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral("Erro"));
    EXPECT_EQ(Linhas(74032), 0);
    EXPECT_TRUE(LogDoRetorno(74032).isEmpty());
}

// A file that is not a Bradesco return, chosen on the Bradesco account: the reader refuses
// it by its header and says why; no row of it is stored, no log row is written, and the
// import does not say it ended.
TEST_F(ImportacaoRetorno, AFileOfAnotherBankIsRefusedAndStoresNothing)
{
    const struct {
        const char* arquivo;
        QString cabecalho;
        const char* achado;
    } casos[] = {
        {"ITAU.RET", LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(77, QStringLiteral("341BANCO ITAU SA")).Texto(),
         "o cabeçalho indica o banco 341"},
        {"CB071202.REM", LinhaTeste().Em(1, QStringLiteral("01REMESSA01COBRANCA")).Em(77, QStringLiteral("237BRADESCO")).Texto(),
         "o cabeçalho é de um arquivo de remessa"},
    };
    double retorno = 74041;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        CriaRetorno(retorno, 1, kManha);
        auto lista = ListaRetornos(237, kDia, kDia);
        Roteiro().limpa();
        RoteiroDialogo().limpa();
        QStringList arquivo = ArquivoBradesco({kLiquidacao, kEntrada});
        arquivo.first() = c.cabecalho;
        Importa(*lista, retorno, Arquivo(QString::fromLatin1(c.arquivo), arquivo));
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("O arquivo %1 não é um retorno do Banco Bradesco: %2. Nada foi importado.")
                                               .arg(QString::fromLatin1(c.arquivo), QString::fromUtf8(c.achado))});
        EXPECT_EQ(Linhas(retorno), 0);
        EXPECT_TRUE(LogDoRetorno(retorno).isEmpty());
        EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno_erro e JOIN kevra_fin.log_retorno l"
                                       " ON l.id_log_retorno = e.id_log_retorno WHERE l.sequencial_retorno = CAST(:R AS numeric)"),
                        {{QStringLiteral("R"), retorno}})
                      .toInt(),
                  0);
        ++retorno;
    }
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
    Importa(*lista, 74033, Arquivo(QStringLiteral("CB071202.RET"), ArquivoBradesco({kLiquidacao})));
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor,
                                        QStringLiteral("Aguarde o fim da importação ou do processamento do retorno para fechar a janela."),
                                        Concluido(2), kProcessar}));
    EXPECT_EQ(Linhas(74033), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74033 AND processado = 1")).toInt(),
              0);
}

// An account flagged for CobreBemX: the component reads the file, no exported reader is
// called, the rows and the log row are written; the settlement refresh is not run.
TEST_F(ImportacaoRetorno, ACobreBemXAccountIsReadByTheComponent)
{
    CriaTituloLiquidado();
    CriaContaBradesco(74003, QStringLiteral("740003"), QStringLiteral("MM"), 1);
    CriaRetorno(74041, 74003, kManha);
    QFile f(QDir(pasta.path()).filePath(QStringLiteral("CB071201.RET")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[ContaCorrente]\nCodigoAgencia=3393-5\nNumeroContaCorrente=740003-0\n"
                           "[ArquivoRetorno]\nLayout=CNAB400\n"
                           "[Ocorrencia 1]\nNumeroControle=0000074003000000000001001\nContaCorrente=740003\nNossoNumero=00000000101\n"
                           "CodigoOcorrencia=06\nDataOcorrencia=07/12/2026\nDataCredito=08/12/2026\nValorTaxaCobranca=2.45\n"
                           "ValorOutrasDespesas=0.30\nValorPago=1500.00\nPagamento=True\n"
                           "[Ocorrencia 2]\nNumeroControle=0000074003000000000074001\nContaCorrente=740003\nNossoNumero=00000074001\n"
                           "CodigoOcorrencia=03\nDataOcorrencia=07/12/2026\nPagamento=False\n"
                           "Motivo=Nosso número inválido\nMotivo=Carteira inválida\n")
                .toUtf8());
    f.close();
    auto lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74041, f.fileName(), [](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(det.UtilizaCobreBemX(), 1);
        ASSERT_TRUE(det.m_cdsRetorno.Locate(QStringLiteral("LINHA"), 2));
        EXPECT_TRUE(det.m_cdsRetorno.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
        EXPECT_TRUE(det.B_ProcessarRetorno->isEnabled());
    });
    EXPECT_TRUE(NomesPedidos().isEmpty());
    EXPECT_EQ(Mostradas(), (QStringList{Concluido(2), kProcessar}));
    EXPECT_EQ(LinhasGravadas(74041),
              (QStringList{QStringLiteral("1|1001|74003|6|07/12/2026|08/12/2026|2.75|1500.00|-||00000000101|0000074003000000000001001|1|1|1"),
                           QStringLiteral("2|74001|74003|3|07/12/2026|-|0.00|0.00|-|Nosso número inválido, Carteira inválida|00000074001|"
                                          "0000074003000000000074001|1|0|1")}));
    EXPECT_TRUE(LogDoRetorno(74041).startsWith(f.fileName() + QStringLiteral("|OK|2|0|0|-|0|"))) << LogDoRetorno(74041).toStdString();
}

// Plays the boleto service: keeps the text it was sent and stores a protocol as the
// service does.
class ServicoRoteiro : public TServicoBoletoRetorno {
public:
    explicit ServicoRoteiro(QStringList& textos) : textos_(textos) {}
    void EnviaArquivoRetorno(DataSet& Main_CDS, const QString& textoArquivo) override
    {
        textos_ << textoArquivo;
        Executa(QStringLiteral("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = 'PROTOCOLO-1'"
                               " WHERE sequencial_retorno = CAST(:R AS numeric)"),
                {{QStringLiteral("R"), Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat()}});
    }

private:
    QStringList& textos_;
};

// A service account: the file's text goes to the service (by its byte-order mark or the
// ANSI code page, lines ended by CR LF), the return's rows are gone, no log row, no
// offer; the window goes on with the same return, its protocol now known.
TEST_F(ImportacaoRetorno, AServiceAccountUploadsTheFile)
{
    QStringList enviados;
    struct Instalado {
        std::unique_ptr<TServicoBoletoRetorno> anterior;
        ~Instalado() { TServicoBoletoRetorno::instala(std::move(anterior)); }
    } servico{TServicoBoletoRetorno::instala(std::make_unique<ServicoRoteiro>(enviados))};
    CriaContaBradesco(74004, QStringLiteral("740004"), QStringLiteral("PM"));
    CriaRetorno(74050, 1, kManha.addSecs(60));   // listed before the service's return
    CriaRetorno(74051, 74004, kManha);
    CriaLinhaRetorno(74051, 74051, 1);
    const QString ansi = QDir(pasta.path()).filePath(QStringLiteral("PB071201.RET"));
    QFile f(ansi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("01 CONCEI\xC7\xC3O\r\n02 linha\n03 fim"));
    f.close();
    const QString utf8 = QDir(pasta.path()).filePath(QStringLiteral("PB081201.RET"));
    QFile g(utf8);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray("\xEF\xBB\xBF") + QStringLiteral("01 CONCEIÇÃO\r\n").toUtf8());
    g.close();
    auto lista = ListaRetornos(237, kDia, kDia);
    Importa(*lista, 74051, QString());   // cancelled: nothing deleted, nothing sent
    EXPECT_EQ(Linhas(74051), 1);
    Importa(*lista, 74051, ansi, [&](TF_ArquivoRetornoDetalhe& det) {
        EXPECT_EQ(det.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat(), 74051);
        EXPECT_EQ(det.Retorno().FieldByName(QStringLiteral("TOKEN_RETORNO_PLUGBOLETO")).AsString(), QStringLiteral("PROTOCOLO-1"));
        EXPECT_TRUE(det.B_ConsultaRetornoPlugBoleto->isEnabled());
        EXPECT_TRUE(det.CDS_RetornoPlugBoleto.IsEmpty());
        EXPECT_EQ(det.pnlPaginas->currentWidget(), det.PNL_RetornoPlugBoleto);
    });
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(Linhas(74051), 0);
    EXPECT_TRUE(LogDoRetorno(74051).isEmpty());
    EXPECT_TRUE(NomesPedidos().isEmpty());
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0], QStringLiteral("01 CONCEIÇÃO\r\n02 linha\r\n03 fim\r\n"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT diretorio_retorno FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toString(), pasta.path());

    RoteiroDialogo().limpa();
    Importa(*lista, 74051, utf8);
    ASSERT_EQ(enviados.size(), 2);
    EXPECT_EQ(enviados[1], QStringLiteral("01 CONCEIÇÃO\r\n"));
}

// The host stand-in plays the user on the real library, loaded as the host loads it: the
// list of today's Bradesco returns, the return opened, "Importar Arquivo", the file chosen.
TEST_F(ImportacaoRetorno, TheHostStandInImportsThroughTheLibrary)
{
    CriaRetorno(74061, 1, QDateTime::currentDateTime());
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}));
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(KT_HOST_PATH), {QStringLiteral("--servidor"), ServidorTeste(), QStringLiteral("--importa-retorno"),
                                              QStringLiteral("74061"), QStringLiteral("--arquivo"), arquivo});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString saida = QString::fromUtf8(host.readAll());
    EXPECT_EQ(host.exitCode(), 0) << saida.toStdString();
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
    EXPECT_EQ(Linhas(74061), 1);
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
    EXPECT_EQ(Linhas(74061), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT token_retorno_plugboleto FROM kevra_fin.retorno WHERE sequencial_retorno = 74061")).toString(),
              QStringLiteral("PR-E2E"));

    Roteiro().limpa();
    AbreDetalhe(*lista, 74061, [](TF_ArquivoRetornoDetalhe& det) {
        det.B_ConsultaRetornoPlugBoleto->Click();
        ASSERT_EQ(det.CDS_RetornoPlugBoleto.RecordCount(), 1);
        EXPECT_EQ(det.CDS_RetornoPlugBoleto.FieldByName(QStringLiteral("NOSSO_NUMERO")).AsString(), QStringLiteral("00000074999"));
        EXPECT_EQ(det.CDS_RetornoPlugBoleto.FieldByName(QStringLiteral("DESC_CONCILIADO")).AsString(), QStringLiteral("Não"));
    });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Processo de Consulta de títulos no Plug Boleto concluído!")});
    EXPECT_EQ(relogio->pausas, QList<int>{4000});
    EXPECT_EQ(Linhas(74061), 1);
}

} // namespace
