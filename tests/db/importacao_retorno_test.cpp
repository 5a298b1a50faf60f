// The import of a bank return file through its engine over the real database, without a
// window: the demo Bradesco account and a hand-built return file through the real reader,
// a second file into the same return, processing asked for at the end, the reader named
// by the bank or by the account, the refusals and cancels, a failing reader, a file of
// another bank, the CobreBemX component and the upload to the boleto service.
#include "core/erros.h"
#include "core/global_library.h"
#include "core/layouts_exportados.h"
#include "retorno/servico_boleto_retorno.h"
#include "support/banco_teste.h"
#include "support/cadastro_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/contexto_retorno_memoria.h"
#include "support/importacao_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace kt;
using namespace kt::teste;

namespace {

const QDateTime kManha(QDate(2026, 11, 12), QTime(9, 0));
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

QStringList Mostradas() { return Roteiro().textos(); }

// A return's stored rows, each as JSON without its own keys, in line order.
QString LinhasComoJson(double retorno)
{
    return Valor(QStringLiteral("SELECT string_agg((to_jsonb(a) - 'id_arquivo_retorno' - 'sequencial_retorno')::text, '\n'"
                                " ORDER BY linha) FROM kevra_fin.arquivo_retorno a WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toString();
}

struct ImportacaoRetornoBanco : ::testing::Test {
    QTemporaryDir pasta;
    BuscaLayoutRetornoFn anterior = nullptr;

    void SetUp() override
    {
        ConectaTeste();
        RecomecaRetornos();
        LimpaImportacoes();
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrNo;   // "Deseja processar o retorno?": not here
        RoteiroDialogo().limpa();
        NomesPedidos().clear();
        anterior = InstalaBuscaLayoutRetorno(&BuscaGravada);
    }
    void TearDown() override
    {
        InstalaBuscaLayoutRetorno(anterior);
        Roteiro().respostaPadrao = mrOk;
        LimpaImportacoes();
    }

    QString Arquivo(const QString& nome, const QStringList& linhas) const { return EscreveArquivoRetorno(pasta.path(), nome, linhas); }

    // An open title of key `chave` (number "<chave>-01", bank number "000000<chave>"), the
    // rest as title 1001's.
    static void CriaTituloEmAberto(int chave)
    {
        ExecutaComoDono(QStringLiteral(
            "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
            " || jsonb_build_object('sequencial_titulo_receber', %1, 'numero_titulo', '%1-01', 'numero_titulo_banco', '000000%1',"
            "                       'data_baixa', NULL, 'valor_recebido', NULL))).*"
            "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = 1001;")
                            .arg(chave));
    }

    // "Importar Arquivo" on the context's return, the file chosen in the dialog (empty:
    // cancelled).
    static void Importa(ContextoRetornoBanco& ctx, const QString& arquivo)
    {
        RoteiroDialogo().respostas.push_back(arquivo);
        ctx.Importa();
    }

    // A new return whose rows `poe` appends (posting each), stored by GravaLinhas together
    // or one by one; with `transacao`, inside a transaction that then commits, as an import
    // stores them. The rows left pending and the messages of the refused ones.
    static std::pair<int, QStringList> GravaLinhasNovas(double retorno, bool juntas, bool transacao,
                                                        const std::function<void(ClientDataSet&)>& poe)
    {
        CriaRetorno(retorno, 1, kManha);
        ContextoRetornoBanco ctx(retorno);
        ClientDataSet& ds = ctx.LinhasRetorno();
        QStringList ditas;
        ds.OnReconcileError = [&ditas](ClientDataSet&, ReconcileRow&, const ReconcileError& e) {
            ditas << e.message;
            return ReconcileAction::Skip;
        };
        ctx.GravacaoEmLote(juntas);
        poe(ds);
        if (transacao)
            Conexao().StartTransaction();
        ctx.GravaLinhas();
        if (transacao) {
            EXPECT_NO_THROW(Conexao().Commit());
        }
        ctx.GravacaoEmLote(false);
        return {ds.ChangeCount(), ditas};
    }
};

// The demo Bradesco account, a file built by hand in the chosen folder: the rows hold the
// file's values, the log row is written, the settled title shows its settlement; a second
// file replaces the rows and reuses the log row.
TEST_F(ImportacaoRetornoBanco, TheDemoBradescoAccountImportsAHandBuiltFile)
{
    CriaTituloLiquidado();
    CriaRetorno(74001, 1, kManha);
    const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada, kTituloLiquidado}));
    ContextoRetornoBanco ctx(74001);
    Importa(ctx, arquivo);
    EXPECT_EQ(Mostradas(), (QStringList{Concluido(3), kProcessar}));
    EXPECT_EQ(NomesPedidos(), QStringList{kRotinaBradesco});
    ASSERT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().aberturas[0].diretorio, QString());   // no return directory yet
    EXPECT_EQ(ctx.DaLista().diretorio, pasta.path());                  // the chosen file's folder
    EXPECT_EQ(ctx.Leitura().ArquivoImportado(), arquivo);
    EXPECT_TRUE(ctx.eventos.contains(QStringLiteral("arquivo ") + arquivo)) << ctx.eventos.join(u',').toStdString();
    EXPECT_EQ(ctx.eventos.last(), QStringLiteral("importação encerrada 1 1"));
    // The settlement of title 74001 is shown on its row, and only there.
    ClientDataSet& rows = ctx.LinhasRetorno();
    ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 4));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("DATA_BAIXA")).AsDateTime(), QDateTime(QDate(2026, 12, 6), QTime(0, 0)));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("PAGO_PIX")).AsInteger(), 1);
    ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 2));
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
    EXPECT_EQ(rows.ChangeCount(), 0);
    const QStringList gravadas = LinhasGravadas(74001);
    ASSERT_EQ(gravadas.size(), 3);
    EXPECT_EQ(gravadas[0], kLinhaLiquidacao);
    EXPECT_EQ(gravadas[1], kLinhaEntrada);
    EXPECT_TRUE(gravadas[2].startsWith(QStringLiteral("4|74001|1|6|07/12/2026|08/12/2026|0.00|980.00|"))) << gravadas[2].toStdString();
    const QString log = LogDoRetorno(74001);
    EXPECT_TRUE(log.startsWith(arquivo + QStringLiteral("|OK|3|0|0|-|0|"))) << log.toStdString();

    // A second file: the user confirms, the dialog opens in the folder of the first, the
    // rows are the new file's, the log row is the same one (key and date) with the new
    // file and count.
    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().respostas = {mrYes};
    const QString segundo = Arquivo(QStringLiteral("CB081201.RET"), ArquivoBradesco({kEntrada}));
    ctx.Recarrega();
    Importa(ctx, segundo);
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, Concluido(1), kProcessar}));
    ASSERT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().aberturas[0].diretorio, pasta.path());
    EXPECT_EQ(LinhasGravadas(74001), QStringList{kLinhaEntrada.mid(1).prepend(u'2')});
    EXPECT_EQ(LogDoRetorno(74001), QString(log).replace(arquivo + QStringLiteral("|OK|3|"), segundo + QStringLiteral("|OK|1|")));
}

// Answering "Sim" to "Deseja processar o retorno?" goes on into processing: the imported
// line settles its title, the return is flagged processed and its file kept as ".BAK".
TEST_F(ImportacaoRetornoBanco, AnImportedFileIsProcessedWhenTheUserAsksForIt)
{
    CriaTituloEmAberto(74002);
    CriaRetorno(74002, 1, kManha);
    const DetalheBradesco liquidacao{"000000000074002", "00000074002", "06", "0000000000245", "0000000000030", "0000000150000", "081226", ""};
    const QString arquivo = Arquivo(QStringLiteral("CB091201.RET"), ArquivoBradesco({liquidacao}));
    Roteiro().respostaPadrao = mrYes;
    ContextoRetornoBanco ctx(74002);
    Importa(ctx, arquivo);
    const QStringList mostradas = Mostradas();
    ASSERT_GE(mostradas.size(), 2) << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(mostradas.mid(0, 2), (QStringList{Concluido(1), kProcessar}));
    EXPECT_TRUE(ctx.eventos.contains(QStringLiteral("processado"))) << ctx.eventos.join(u',').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT processado FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74002")).toInt(), 1)
        << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 74002")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(DISTINCT situacao, ',') FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 74002"))
                  .toString(),
              QStringLiteral("O"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CB091201.BAK"))));
}

// The import and the processing run on the connection their session was built on, the
// reader's look-ups and sequences included: with the module's connection closed, a return
// read through a second login is imported, posted and flagged processed.
TEST_F(ImportacaoRetornoBanco, TheImportAndTheProcessingRunOnTheConnectionOfTheirSession)
{
    CriaTituloEmAberto(74003);
    CriaRetorno(74003, 1, kManha);
    const DetalheBradesco liquidacao{"000000000074003", "00000074003", "06", "0000000000245", "0000000000030", "0000000150000", "081226", ""};
    const QString arquivo = Arquivo(QStringLiteral("CB101201.RET"), ArquivoBradesco({liquidacao, kEntrada}));
    Roteiro().respostaPadrao = mrYes;
    const std::unique_ptr<Connection> outra = OutraConexao();
    outra->exec(QStringLiteral("CALL kevra.set_nls_parameters()"));
    outra->exec(QStringLiteral("CALL pkg_kevra.set_empresa(1)"));
    QStringList eventos;
    {
        ContextoRetornoBanco ctx(*outra, 74003);
        Conexao().Close();   // anything asked of it now fails
        Importa(ctx, arquivo);
        eventos = ctx.eventos;
        EXPECT_FALSE(Conexao().Connected());
    }
    ConectaTeste();
    const QStringList mostradas = Mostradas();
    ASSERT_GE(mostradas.size(), 2) << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(mostradas.mid(0, 2), (QStringList{Concluido(2), kProcessar}));
    EXPECT_TRUE(eventos.contains(QStringLiteral("processado"))) << eventos.join(u',').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT processado FROM kevra_fin.log_retorno WHERE sequencial_retorno = 74003")).toInt(), 1)
        << mostradas.join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 74003")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 74003")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CB101201.BAK"))));
}

// Which reader runs: the bank's name as stored, unless some account of the bank has a
// reader of its own; then the return's account number decides (its account's trimmed
// name, or the bank's trimmed). A name that is not a reader export reads nothing, and
// the rows of the earlier import stay.
TEST_F(ImportacaoRetornoBanco, TheBankOrTheAccountNamesTheReader)
{
    // Of Bradesco's accounts only 74001 may name a reader: the demo layout accounts, which
    // name theirs, would make every case look the reader up by the account.
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.conta_corrente c SET retorno_cobranca_eletronica = NULL FROM kevra_fin.agencia a"
                                   " WHERE a.sequencial_agencia = c.sequencial_agencia AND a.codigo_banco = 237"));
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
    double retorno = 74010;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A file of the return's account.
        const QString arquivo = Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}, c.conta));
        ++retorno;
        RotinaDoBanco(c.rotinaBanco);
        RotinaDaConta(74001, c.rotinaConta);
        CriaRetorno(retorno, c.conta, kManha);
        CriaLinhaRetorno(retorno, retorno, 9);
        ContextoRetornoBanco ctx(retorno);
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};
        NomesPedidos().clear();
        if (!c.numero.isEmpty()) {
            ctx.Retorno().Edit();
            ctx.Retorno().FieldByName(QStringLiteral("NUMERO_CONTA")).SetAsString(c.numero);
        }
        Importa(ctx, arquivo);
        EXPECT_EQ(NomesPedidos(), c.pedidos);
        const bool leu = !c.pedidos.isEmpty() && !c.pedidos[0].endsWith(u' ');
        EXPECT_EQ(Mostradas(), leu ? (QStringList{kSobrepor, Concluido(2), kProcessar}) : (QStringList{kSobrepor, kNaoImportou}));
        EXPECT_EQ(QuantasLinhas(retorno), leu ? 2 : 1);   // nothing read: the earlier row stays
        EXPECT_EQ(LogDoRetorno(retorno).isEmpty(), !leu);
    }
}

// Rows stored together at the end of a reading hold what rows stored one by one hold,
// column by column: texts with quotes, backslashes, commas, braces, the word NULL,
// accents and control characters, an empty text (null), amounts rounded to the column,
// dates, columns left out (the table's default). Their keys follow their order. A row the
// table refuses sends them again one by one: the refused one is reconciled and stays
// pending, the others are stored.
TEST_F(ImportacaoRetornoBanco, RowsStoredTogetherHoldWhatRowsStoredOneByOneHold)
{
    const struct {
        int linha;
        const char* obs;
        double pago;
        const char* especie;
    } linhas[] = {
        {2, "aspas \"duplas\", barra \\ e vírgula, {chaves}", 1500.005, "LQ"},
        {3, "NULL", 0.1 + 0.2, ""},
        {4, "", 1234567890123.45, "A\"B"},
        {5, "ação\ttab\r\nfim", 2.675, "Z"},
    };
    const auto grava = [&](double retorno, bool juntas, const char* recusada) {
        return GravaLinhasNovas(retorno, juntas, false, [&](ClientDataSet& ds) {
            for (const auto& l : linhas) {
                ds.Append();
                ds.FieldByName(QStringLiteral("LINHA")).SetAsInteger(l.linha);
                ds.FieldByName(QStringLiteral("OBS_IMPORTACAO")).SetAsString(QString::fromUtf8(l.obs));
                ds.FieldByName(QStringLiteral("VALOR_PAGO")).SetAsFloat(l.pago);
                ds.FieldByName(QStringLiteral("CODIGO_ESPECIE_MOVIMENTO"))
                    .SetAsString(recusada && l.linha == 4 ? QString::fromLatin1(recusada) : QString::fromUtf8(l.especie));
                ds.FieldByName(QStringLiteral("DATA_MOVIMENTO")).SetAsDateTime(QDateTime(QDate(2026, 12, 7), QTime(13, 45, 59)));
                ds.Post();
            }
        });
    };
    EXPECT_EQ(grava(74061, false, nullptr).first, 0);
    EXPECT_EQ(grava(74062, true, nullptr).first, 0);
    EXPECT_FALSE(LinhasComoJson(74061).isEmpty());
    EXPECT_EQ(LinhasComoJson(74062), LinhasComoJson(74061));
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(CAST(id_arquivo_retorno - min AS text), ',' ORDER BY linha)"
                                   "  FROM (SELECT *, min(id_arquivo_retorno) OVER () FROM kevra_fin.arquivo_retorno"
                                   "         WHERE sequencial_retorno = 74062) a"))
                  .toString(),
              QStringLiteral("0,1,2,3"));

    // The third row's movement species is too long for its column.
    const auto [pendentes, ditas] = grava(74063, true, "LONGO-DEMAIS");
    EXPECT_EQ(pendentes, 1);
    ASSERT_EQ(ditas.size(), 1);
    EXPECT_TRUE(ditas[0].contains(QStringLiteral("character varying(5)"))) << ditas[0].toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(CAST(linha AS text), ',' ORDER BY linha) FROM kevra_fin.arquivo_retorno"
                                   " WHERE sequencial_retorno = 74063"))
                  .toString(),
              QStringLiteral("2,3,5"));
}

// More rows than one statement stores, stored together: every row once, its key in line
// order. A row of the last statement that the table refuses takes back what the statements
// before it stored (sent while the next rows were bound): sent again one by one, the others
// are stored once each and only the refused one stays pending.
TEST_F(ImportacaoRetornoBanco, RowsStoredInSeveralStatementsGoTogetherOrAreSentAgainOneByOne)
{
    const int n = 2 * static_cast<int>(retorno::DadosRetorno::kLinhasPorComando) + 500;
    const int recusada = n - 300;
    const auto grava = [&](double retorno, bool comRecusa) {
        return GravaLinhasNovas(retorno, true, true, [&](ClientDataSet& ds) {
            for (int linha = 1; linha <= n; ++linha) {
                ds.Append();
                ds.FieldByName(QStringLiteral("LINHA")).SetAsInteger(linha);
                ds.FieldByName(QStringLiteral("VALOR_PAGO")).SetAsFloat(linha / 100.0);
                ds.FieldByName(QStringLiteral("CODIGO_ESPECIE_MOVIMENTO"))
                    .SetAsString(comRecusa && linha == recusada ? QStringLiteral("LONGO-DEMAIS") : QStringLiteral("LQ"));
                ds.Post();
            }
        });
    };
    const auto guardadas = [](double retorno) {
        return Valor(QStringLiteral("SELECT count(*) || ' ' || count(DISTINCT linha) || ' '"
                                    "       || bool_and(valor_pago = linha / 100.0) || ' '"
                                    "       || (max(id_arquivo_retorno) - min(id_arquivo_retorno) + 1)"
                                    "  FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                     {{QStringLiteral("R"), retorno}})
            .toString();
    };
    const auto emOrdem = [](double retorno) {
        return Valor(QStringLiteral("SELECT bool_and(anterior IS NULL OR anterior < id_arquivo_retorno)"
                                    "  FROM (SELECT id_arquivo_retorno, lag(id_arquivo_retorno) OVER (ORDER BY linha) AS anterior"
                                    "          FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)) a"),
                     {{QStringLiteral("R"), retorno}})
            .toBool();
    };

    EXPECT_EQ(grava(74071, false).first, 0);
    EXPECT_EQ(guardadas(74071), QStringLiteral("%1 %1 true %1").arg(n));
    EXPECT_TRUE(emOrdem(74071));

    const auto [pendentes, ditas] = grava(74072, true);
    EXPECT_EQ(pendentes, 1);
    ASSERT_EQ(ditas.size(), 1);
    EXPECT_TRUE(ditas[0].contains(QStringLiteral("character varying(5)"))) << ditas[0].toStdString();
    EXPECT_EQ(guardadas(74072).section(u' ', 0, 2), QStringLiteral("%1 %1 true").arg(n - 1));
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno"
                                   " WHERE sequencial_retorno = 74072 AND linha = :L"),
                    {{QStringLiteral("L"), recusada}})
                  .toInt(),
              0);
    EXPECT_TRUE(emOrdem(74072));
}

// The Bradesco reader's file imported with the keys of its lines looked up together (as
// the matcher does while a file is read) and with every line asked alone (its switch
// off): the same rows, values and messages, for titles with and without a collection
// species, a settled one, a title on two lines and a key with no title.
TEST_F(ImportacaoRetornoBanco, AFileImportedWithItsKeysLookedUpTogetherStoresWhatLineByLineStores)
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', g, 'numero_titulo', 'LOTE-' || g,"
        "                       'numero_titulo_banco', lpad(g::text, 11, '0'),"
        "                       'id_especie_cobranca', CASE WHEN g = 74102 THEN NULL ELSE t.id_especie_cobranca END,"
        "                       'valor', CASE WHEN g = 74103 THEN 1600 ELSE t.valor END,"
        "                       'data_baixa', CASE WHEN g = 74104 THEN '2026-12-06T00:00:00' END))).*"
        "  FROM kevra_fin.titulo_receber t, generate_series(74101, 74104) g WHERE t.sequencial_titulo_receber = 1001"));
    const auto detalhe = [](const char* titulo, const char* nosso, const char* pago, const char* credito = "081226") {
        return DetalheBradesco{titulo, nosso, "06", "0000000000245", "0000000000030", pago, credito, ""};
    };
    const QStringList arquivo = ArquivoBradesco({detalhe("000000000074101", "00000074101", "0000000150000"),
                                                 detalhe("000000000074102", "00000074102", "0000000150000"),
                                                 detalhe("000000000074199", "00000074199", "0000000150000"),
                                                 detalhe("000000000074103", "00000074103", "0000000120000"),
                                                 detalhe("000000000074101", "00000074101", "0000000150000", "091226"),
                                                 detalhe("000000000074104", "00000074104", "0000000150000"), kEntrada});
    const auto importa = [&](ContextoRetornoBanco& ctx, const QString& nome) {
        Roteiro().limpa();
        Importa(ctx, Arquivo(nome, arquivo));
        return Mostradas();
    };
    CriaRetorno(74071, 1, kManha);
    CriaRetorno(74072, 1, kManha);
    ContextoRetornoBanco juntas(74071);
    ContextoRetornoBanco sozinhas(74072);
    sozinhas.Casamento().ChavesJuntas(false);
    const QStringList ditasJuntas = importa(juntas, QStringLiteral("CB071271.RET"));
    const QStringList ditasSozinhas = importa(sozinhas, QStringLiteral("CB071272.RET"));
    EXPECT_EQ(ditasJuntas, (QStringList{Concluido(7), kProcessar}));
    EXPECT_EQ(ditasJuntas, ditasSozinhas);
    EXPECT_EQ(QuantasLinhas(74071), 7);
    EXPECT_EQ(LinhasComoJson(74071), LinhasComoJson(74072));
    // The settled title shows its settlement; the key without a title finds none.
    ClientDataSet& rows = juntas.LinhasRetorno();
    ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 7));
    EXPECT_FALSE(rows.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
    ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), 4));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 0);
}

// A file longer than one part of the keys, or of the bank numbers, asked together: every line
// finds its title across the parts as when each line is asked alone, and the settled titles
// at the parts' edges show their settlement. Without the keys in the control field the
// titles are found by their bank numbers.
TEST_F(ImportacaoRetornoBanco, KeysAskedInPartsFindTheirTitlesAndSettlementsAcrossTheParts)
{
    for (const bool comChaves : {true, false}) {
        SCOPED_TRACE(comChaves ? "by key" : "by bank number");
        LimpaImportacoes();
        ExecutaComoDono(QStringLiteral(
            "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
            " || jsonb_build_object('sequencial_titulo_receber', g, 'numero_titulo', 'PARTE-' || g,"
            "                       'numero_titulo_banco', lpad(g::text, 11, '0'),"
            "                       'data_baixa', CASE WHEN g IN (74300, 74799, 74800, 74899) THEN '2026-12-06T00:00:00' END))).*"
            "  FROM kevra_fin.titulo_receber t, generate_series(74300, 74899) g WHERE t.sequencial_titulo_receber = 1001"));
        std::vector<QByteArray> chaves, nossos;
        for (int g = 74300; g <= 74899; ++g) {
            chaves.push_back(QByteArray::number(comChaves ? g : 0).rightJustified(15, '0'));
            nossos.push_back(QByteArray::number(g).rightJustified(11, '0'));
        }
        QStringList arquivo = ArquivoBradesco({});
        QString trailer = arquivo.takeLast();
        for (size_t i = 0; i < chaves.size(); ++i) {
            const DetalheBradesco d{chaves[i].constData(), nossos[i].constData(), "06", "0000000000245", "0000000000030",
                                    "0000000150000", "081226", ""};
            QString detalhe = ArquivoBradesco({d}).at(1);
            detalhe.replace(394, 6, QStringLiteral("%1").arg(i + 2, 6, 10, QChar(u'0')));
            arquivo << detalhe;
        }
        trailer.replace(394, 6, QStringLiteral("%1").arg(chaves.size() + 2, 6, 10, QChar(u'0')));
        arquivo << trailer;
        CriaRetorno(74073, 1, kManha);
        CriaRetorno(74074, 1, kManha);
        ContextoRetornoBanco juntas(74073);
        ContextoRetornoBanco sozinhas(74074);
        sozinhas.Casamento().ChavesJuntas(false);
        Importa(juntas, Arquivo(QStringLiteral("CB071273.RET"), arquivo));
        Importa(sozinhas, Arquivo(QStringLiteral("CB071274.RET"), arquivo));
        EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 74073"
                                       "   AND sequencial_titulo_receber = 74298 + linha")).toInt(), 600);
        EXPECT_EQ(LinhasComoJson(74073), LinhasComoJson(74074));
        ClientDataSet& rows = juntas.LinhasRetorno();
        // Line 2 holds title 74300; the parts of 500 titles meet between 74799 and 74800.
        for (const auto& [linha, baixado] : std::vector<std::pair<int, bool>>{
                 {2, true}, {3, false}, {500, false}, {501, true}, {502, true}, {503, false}, {600, false}, {601, true}}) {
            SCOPED_TRACE(linha);
            ASSERT_TRUE(rows.Locate(QStringLiteral("LINHA"), linha));
            EXPECT_EQ(!rows.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull(), baixado);
        }
    }
}

// What leaves everything as it was: no account on the return, the user keeping the
// loaded rows, the dialog cancelled (processing is still offered for the rows there).
TEST_F(ImportacaoRetornoBanco, RefusalsAndCancelsKeepTheReturnAsItWas)
{
    CriaRetorno(74021, 0, kManha, 237);
    {
        ContextoRetornoBanco ctx(74021);
        Importa(ctx, QString());
    }
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Cota Corrente não informada! Por favor, verifique! ")});
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_TRUE(RoteiroDialogo().aberturas.empty());

    CriaRetorno(74022, 1, kManha);
    CriaLinhaRetorno(74022, 74022, 5);
    ContextoRetornoBanco ctx(74022);
    Roteiro().limpa();
    RoteiroDialogo().limpa();
    Roteiro().respostas = {mrNo};
    Importa(ctx, QStringLiteral("/nao/usado.RET"));
    EXPECT_EQ(Mostradas(), QStringList{kSobrepor});
    EXPECT_TRUE(RoteiroDialogo().aberturas.empty());
    EXPECT_EQ(QuantasLinhas(74022), 1);

    Roteiro().limpa();
    RoteiroDialogo().limpa();
    ctx.eventos.clear();
    Roteiro().respostas = {mrYes};
    Importa(ctx, QString());
    EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, kProcessar}));
    EXPECT_EQ(RoteiroDialogo().aberturas.size(), 1u);
    EXPECT_EQ(QuantasLinhas(74022), 1);
    EXPECT_TRUE(NomesPedidos().isEmpty());
    EXPECT_EQ(ctx.DaLista().diretorio, QString());
    EXPECT_EQ(ctx.eventos.last(), QStringLiteral("importação encerrada 1 1")) << ctx.eventos.join(u',').toStdString();
}

// Only a regular file is imported: a FIFO or a device is refused at once, with a message
// that says what it is, and the return keeps its rows. Should the import wait on the FIFO
// after all, a writer of the test's own ends it after some seconds, and the time tells.
TEST_F(ImportacaoRetornoBanco, AFifoOrADeviceIsRefusedAtOnce)
{
    const QString fifo = QDir(pasta.path()).filePath(QStringLiteral("CB071299.RET"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Caso {
        QString arquivo;
        QString mensagem;
    } casos[] = {
        {fifo, QStringLiteral("O arquivo \"%1\" não foi lido: é um FIFO (pipe), não um arquivo gravado no disco.").arg(fifo)},
        {QStringLiteral("/dev/null"), QStringLiteral("O arquivo \"/dev/null\" não foi lido: é um dispositivo, não um arquivo "
                                                     "gravado no disco.")},
    };
    CriaRetorno(74043, 1, kManha);
    CriaLinhaRetorno(74043, 74043, 5);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        std::atomic<bool> lido{false};
        std::thread escritor([&] {
            for (int i = 0; i < 100 && !lido; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!lido)
                if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        });
        QElapsedTimer relogio;
        relogio.start();
        Roteiro().limpa();
        Roteiro().respostas = {mrYes};   // the rows loaded are to be replaced
        ContextoRetornoBanco ctx(74043);
        Importa(ctx, c.arquivo);
        lido = true;
        escritor.join();
        EXPECT_LT(relogio.elapsed(), 2000);
        EXPECT_EQ(Mostradas(), (QStringList{kSobrepor, c.mensagem}));
        EXPECT_EQ(QuantasLinhas(74043), 1);
    }
}

// A key is believed only when the bank's number agrees: the line whose key names title 1001
// while its nosso número is title 1002's settles nothing and stays as an error row that
// names the key, the line's number and the title it would have settled.
TEST_F(ImportacaoRetornoBanco, AKeyWhoseTitleHasAnotherBankNumberSettlesNothing)
{
    CriaRetorno(74041, 1, kManha);
    DetalheBradesco outroNumero = kLiquidacao;
    outroNumero.nosso = "00000000102";
    ContextoRetornoBanco ctx(74041);
    Importa(ctx, Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({outroNumero, kEntrada})));
    EXPECT_EQ(Mostradas(), (QStringList{kConcluido + QStringLiteral("\r\rLinhas lidas: 1\rLinhas recusadas: 1 (linhas 2; o motivo "
                                                                    "de cada uma está nos erros do retorno)"),
                                        kProcessar}));
    EXPECT_EQ(LinhasGravadas(74041), QStringList{kLinhaEntrada});
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(e.linha || '|' || e.mensagem, '\n' ORDER BY e.linha)"
                                   "  FROM kevra_fin.log_retorno_erro e JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                   " WHERE l.sequencial_retorno = 74041"))
                  .toString(),
              QString::fromUtf8("2|Linha 2 não lida: a chave do título 1001 é do título 1001 (número 12345-01), de nosso número "
                                "00000000101, e a linha traz o nosso número 00000000102: a linha não baixou nada"));
}

// A CNAB 400 file is one account's: lines of another account of the bank under the
// return's header refuse the whole file, with a message, and nothing is stored.
TEST_F(ImportacaoRetornoBanco, AFileWithLinesOfAnotherAccountIsRefusedWhole)
{
    CriaContaBradesco(74002, QStringLiteral("740002"));
    CriaRetorno(74042, 1, kManha);
    ContextoRetornoBanco ctx(74042);
    Importa(ctx, Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao, kEntrada}, 74002)));
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("O arquivo CB071201.RET não é um retorno da conta deste retorno: a linha 2 é "
                                                      "de outra conta. Nada foi importado.")});
    EXPECT_EQ(QuantasLinhas(74042), 0);
    EXPECT_TRUE(LogDoRetorno(74042).isEmpty());
}

// One payment has one identity whatever layout of its bank brings it: 600 on title 74003
// (bank number 79001) posted from a Bradesco CNAB 400 file of account 1 (71-81, its check
// digit at 82), then the same payment in CNAB 240 files of the same account, whose segment
// T carries the number with its check digit after it, with the portfolio before it, or as
// "009" "00000" number and digit: each is refused by the ledger, and the title has one
// receipt of 600 and the ledger one row.
TEST_F(ImportacaoRetornoBanco, OnePaymentThroughTheBanksCnab400AndCnab240FilesPostsOnce)
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', 74003, 'numero_titulo', '74003-01', 'numero_titulo_banco', '79001',"
        "                       'data_baixa', NULL, 'valor_recebido', NULL))).*"
        "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = 1001;"
        // Partial payments leave the title open, so that only the ledger refuses the same payment.
        "UPDATE kevra_fin.parametros SET tipo_desconto_cobranca = 'P' WHERE codigo_empresa = 1;"));
    Roteiro().respostaPadrao = mrYes;
    const auto processa = [this](double retorno, const QString& arquivo) {
        CriaRetorno(retorno, 1, kManha);
        Roteiro().limpa();
        ContextoRetornoBanco ctx(retorno);
        Importa(ctx, arquivo);
        return Mostradas();
    };
    const auto recebimentos = [] {
        return Valor(QStringLiteral("SELECT string_agg(CAST(valor_bruto AS text), '|') FROM kevra_fin.recebimento_titulo"
                                    " WHERE sequencial_titulo_receber = 74003"))
            .toString();
    };
    const auto livro = [] {
        return Valor(QStringLiteral("SELECT string_agg(numero_pagamento || '|' || valor, '\n' ORDER BY sequencial_retorno)"
                                    "  FROM kevra_fin.pagamento_lancado WHERE sequencial_titulo_receber = 74003"))
            .toString();
    };

    const DetalheBradesco seiscentos{"000000000074003", "00000079001", "06", "0000000000000", "0000000000000", "0000000060000",
                                     "081226", ""};
    QStringList cnab400 = ArquivoBradesco({seiscentos});
    cnab400[1] = LinhaTeste().Em(1, cnab400[1]).Em(82, QStringLiteral("3")).Texto();   // the check digit after 71-81
    const QStringList primeiro = processa(74051, Arquivo(QStringLiteral("CB071201.RET"), cnab400));
    ASSERT_EQ(recebimentos(), QStringLiteral("600.00")) << primeiro.join(u'\n').toStdString();
    EXPECT_EQ(livro(), QStringLiteral("N79001|600.00"));

    // The same account read as CNAB 240 by the FEBRABAN reader.
    ExecutaComoDono(QStringLiteral(
        "UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = 'ex_importa_retorno_cobranca_cnab240' WHERE codigo_banco = 237;"
        "UPDATE kevra_fin.conta_corrente SET layout_retorno = 0 WHERE sequencial_conta_corrente = 1;"));
    const auto registro = [](const char* tipo) {
        return LinhaTeste(240).Em(1, QStringLiteral("2370001")).Em(8, QString::fromLatin1(tipo));
    };
    const struct {
        const char* forma;
        QString numero;   // T 38-57
    } formas[] = {
        {"o número e o dígito", QStringLiteral("00000000000000790013")},
        {"a carteira antes, alinhado à esquerda", QStringLiteral("0900000079001 3     ")},
        {"009, 00000, o número e o dígito", QStringLiteral("00900000000000790013")},
    };
    double retorno = 74052;
    for (const auto& f : formas) {
        SCOPED_TRACE(f.forma);
        const QStringList linhas{
            LinhaTeste(240).Em(1, QStringLiteral("23700000")).Em(143, QStringLiteral("2")).Em(144, QStringLiteral("09122026")).Texto(),
            registro("1").Em(9, QStringLiteral("T01")).Texto(),
            registro("3")
                .Em(9, QStringLiteral("00001"))
                .Em(14, QStringLiteral("T"))
                .Em(16, QStringLiteral("06"))
                .Em(38, f.numero)
                .Em(106, QStringLiteral("0000000001000000000074003"))
                .Em(199, QStringLiteral("000000000000000"))
                .Texto(),
            registro("3")
                .Em(9, QStringLiteral("00002"))
                .Em(14, QStringLiteral("U"))
                .Em(16, QStringLiteral("06"))
                .Em(78, QStringLiteral("000000000060000"))
                .Em(108, QStringLiteral("000000000000000"))
                .Em(138, QStringLiteral("07122026"))
                .Em(146, QStringLiteral("08122026"))
                .Texto(),
            registro("5").Texto(),
            LinhaTeste(240).Em(1, QStringLiteral("23799999")).Texto(),
        };
        const QStringList ditas = processa(retorno, Arquivo(QStringLiteral("CB0712%1.RET").arg(retorno), linhas));
        EXPECT_EQ(Valor(QStringLiteral("SELECT nosso_numero FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = %1").arg(retorno))
                      .toString(),
                  QStringLiteral("00000079001"))
            << ditas.join(u'\n').toStdString();
        EXPECT_TRUE(Valor(QStringLiteral("SELECT string_agg(e.mensagem, '|') FROM kevra_fin.log_retorno_erro e"
                                         "  JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = %1")
                                  .arg(retorno))
                        .toString()
                        .contains(QStringLiteral("Pagamento já lançado pelo retorno 74051 (linha 2)")))
            << ditas.join(u'\n').toStdString();
        EXPECT_EQ(recebimentos(), QStringLiteral("600.00"));
        EXPECT_EQ(livro(), QStringLiteral("N79001|600.00"));
        ++retorno;
    }
}

// A reader that refuses the file name stores nothing; one that fails after storing a row
// leaves nothing of its reading: its failure is said once and nothing is offered.
TEST_F(ImportacaoRetornoBanco, AFailedReaderKeepsNothingOfItsReading)
{
    CriaContaBradesco(74002, QStringLiteral("740002"));
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.conta_corrente SET valida_prefixo_ext_retorno = 1 WHERE sequencial_conta_corrente = 74002"));
    CriaRetorno(74031, 74002, kManha);
    {
        ContextoRetornoBanco ctx(74031);
        Importa(ctx, Arquivo(QStringLiteral("OUTRO.TXT"), ArquivoBradesco({kLiquidacao})));
    }
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Nome do arquivo fora do padrão para o Banco Bradesco.\r"
                                                      "Verifique os prefixos e extensões de retorno, cadastrados no Banco.")});
    EXPECT_EQ(QuantasLinhas(74031), 0);
    EXPECT_TRUE(LogDoRetorno(74031).isEmpty());

    RotinaDoBanco(QStringLiteral("teste_falha"));
    CriaRetorno(74032, 1, kManha);
    Roteiro().limpa();
    ContextoRetornoBanco ctx(74032);
    Importa(ctx, Arquivo(QStringLiteral("CB071201.RET"), ArquivoBradesco({kLiquidacao})));
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("Falha do leitor de teste.")}));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_EQ(QuantasLinhas(74032), 0);
    EXPECT_TRUE(LogDoRetorno(74032).isEmpty());
    EXPECT_EQ(ctx.LinhasRetorno().RecordCount(), 0);
}

// A file that is not a Bradesco return, chosen on the Bradesco account: the reader refuses
// it by its header and says why; no row of it is stored, no log row is written, and the
// import does not say it ended.
TEST_F(ImportacaoRetornoBanco, AFileOfAnotherBankIsRefusedAndStoresNothing)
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
        Roteiro().limpa();
        RoteiroDialogo().limpa();
        QStringList arquivo = ArquivoBradesco({kLiquidacao, kEntrada});
        arquivo.first() = c.cabecalho;
        ContextoRetornoBanco ctx(retorno);
        Importa(ctx, Arquivo(QString::fromLatin1(c.arquivo), arquivo));
        EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("O arquivo %1 não é um retorno do Banco Bradesco: %2. Nada foi importado.")
                                               .arg(QString::fromLatin1(c.arquivo), QString::fromUtf8(c.achado))});
        EXPECT_EQ(QuantasLinhas(retorno), 0);
        EXPECT_TRUE(LogDoRetorno(retorno).isEmpty());
        EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno_erro e JOIN kevra_fin.log_retorno l"
                                       " ON l.id_log_retorno = e.id_log_retorno WHERE l.sequencial_retorno = CAST(:R AS numeric)"),
                        {{QStringLiteral("R"), retorno}})
                      .toInt(),
                  0);
        ++retorno;
    }
}

// An account flagged for CobreBemX: the component reads the file, no exported reader is
// called, the rows and the log row are written; the settlement refresh is not run.
TEST_F(ImportacaoRetornoBanco, ACobreBemXAccountIsReadByTheComponent)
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
    ContextoRetornoBanco ctx(74041);
    Importa(ctx, f.fileName());
    EXPECT_EQ(ctx.UtilizaCobreBemX(), 1);
    ASSERT_TRUE(ctx.LinhasRetorno().Locate(QStringLiteral("LINHA"), 2));
    EXPECT_TRUE(ctx.LinhasRetorno().FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
    EXPECT_EQ(ctx.eventos.last(), QStringLiteral("importação encerrada 1 1")) << ctx.eventos.join(u',').toStdString();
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
    void EnviaArquivoRetorno(Connection&, DataSet& Main_CDS, const QString& textoArquivo) override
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
// offer; the context goes on with the same return, its protocol now known.
TEST_F(ImportacaoRetornoBanco, AServiceAccountUploadsTheFile)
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
    ContextoRetornoBanco ctx(74051);
    Importa(ctx, QString());   // cancelled: nothing deleted, nothing sent
    EXPECT_EQ(QuantasLinhas(74051), 1);
    EXPECT_TRUE(enviados.isEmpty());
    Importa(ctx, ansi);
    EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat(), 74051);
    EXPECT_EQ(ctx.Retorno().FieldByName(QStringLiteral("TOKEN_RETORNO_PLUGBOLETO")).AsString(), QStringLiteral("PROTOCOLO-1"));
    EXPECT_TRUE(ctx.LinhasServico().IsEmpty());
    EXPECT_EQ(ctx.eventos.last(), QStringLiteral("enviado")) << ctx.eventos.join(u',').toStdString();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(QuantasLinhas(74051), 0);
    EXPECT_TRUE(LogDoRetorno(74051).isEmpty());
    EXPECT_TRUE(NomesPedidos().isEmpty());
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0], QStringLiteral("01 CONCEIÇÃO\r\n02 linha\r\n03 fim\r\n"));
    EXPECT_EQ(ctx.DaLista().diretorio, pasta.path());

    RoteiroDialogo().limpa();
    Importa(ctx, utf8);
    ASSERT_EQ(enviados.size(), 2);
    EXPECT_EQ(enviados[1], QStringLiteral("01 CONCEIÇÃO\r\n"));
}

} // namespace
