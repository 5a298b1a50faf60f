// The return reader frame: its field conversions, and the frame's steps as the Bradesco
// reader (the frame's reference layout) runs them over hand-built return files.
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/leitor_retorno.h"

#include "core/servicos.h"
#include "support/contexto_retorno_memoria.h"

#include "core/erros.h"
#include "core/texto_banco.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// The workstation's clock fixed at 15/12/2026, for the century of two-digit years.
class RelogioFixo : public kt::Relogio {
public:
    QDateTime agora() const override { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); }
};

class ComRelogioFixo : public ::testing::Test {
protected:
    void SetUp() override { anterior_ = kt::Relogio::instala(std::make_unique<RelogioFixo>()); }
    void TearDown() override { kt::Relogio::instala(std::move(anterior_)); }

private:
    std::unique_ptr<kt::Relogio> anterior_;
};

QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

// ---- conversions ---------------------------------------------------------------

using Conversoes = ComRelogioFixo;

TEST_F(Conversoes, CamposSaoCortadosPelaPosicaoEAparadosDeBrancosEControles)
{
    const QString linha = QStringLiteral("1  ABC\t 0012345,6");
    EXPECT_EQ(CampoTexto(linha, 2, 6), QStringLiteral("ABC"));
    EXPECT_EQ(CampoTexto(linha, 11, 50), QStringLiteral("12345,6"));   // cut where the line ends
    EXPECT_EQ(CampoTexto(linha, 30, 5), QString());                     // past the end
    EXPECT_DOUBLE_EQ(CampoNumero(linha, 7, 12), 0);        // a comma: not a number of a bank file
    EXPECT_DOUBLE_EQ(CampoNumero(linha, 7, 9), 12345);
}

TEST_F(Conversoes, NumerosQueNaoConvertemDaoZero)
{
    struct Caso {
        const char* texto;
        double esperado;
    } casos[] = {
        {"0000012345", 12345}, {"", 0}, {"   ", 0}, {"12A45", 0}, {"12.345", 0}, {"-15", 0}, {"+15", 0},
        {"1,5", 0}, {"90e46", 0}, {"1E3", 0}, {"nan", 0}, {"inf", 0}, {" 0042 ", 42},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(TextoNumero(QString::fromLatin1(c.texto)), c.esperado) << c.texto;
    EXPECT_DOUBLE_EQ(CampoValor(QStringLiteral("0000000012345"), 1, 13), 123.45);
}

TEST_F(Conversoes, DatasDDMMAANulasQuandoNaoSaoDatas)
{
    struct Caso {
        const char* texto;
        QDateTime esperado;   // invalid: null
    } casos[] = {
        {"150125", Dia(2025, 1, 15)},
        {"010180", Dia(1980, 1, 1)},     // the 50-year window around 2026
        {"311275", Dia(2075, 12, 31)},
        {"010176", Dia(1976, 1, 1)},
        {"000000", QDateTime()},
        {"311399", QDateTime()},          // not a date
        {"300225", QDateTime()},
        {"", QDateTime()},
        {"1501", QDateTime()},
        {"15 125", QDateTime()},
    };
    for (const Caso& c : casos) {
        const QVariant v = TextoData(QString::fromLatin1(c.texto));
        if (c.esperado.isValid()) {
            EXPECT_EQ(v.toDateTime(), c.esperado) << c.texto;
        } else {
            EXPECT_TRUE(v.isNull()) << c.texto;
        }
    }
    EXPECT_EQ(TextoDataAAAAMMDD(QStringLiteral("20250115")).toDateTime(), Dia(2025, 1, 15));
    EXPECT_TRUE(TextoDataAAAAMMDD(QStringLiteral("20251315")).isNull());
    EXPECT_EQ(TextoDataDDMMAAAA(QStringLiteral("15012025")).toDateTime(), Dia(2025, 1, 15));
}

// The check of a field's kind against what the conversions make of it: a field that
// passes holds digits alone and, for a date, zeros or a day the converter builds.
TEST_F(Conversoes, CampoValidoConcordaComAsConversoes)
{
    struct Caso {
        const char* linha;
        int posicao, tamanho;
        TipoCampo tipo;
        bool valido;
    } casos[] = {
        {"X0001234", 2, 7, TipoCampo::Numero, true},
        {"X00012 4", 2, 7, TipoCampo::Numero, false},
        {"X0001234", 2, 9, TipoCampo::Numero, false},        // cut by the end of the line
        {"X", 2, 7, TipoCampo::Numero, true},                // wholly past the end: blank
        {"X       ", 2, 7, TipoCampo::Numero, true},
        {"X150125", 2, 6, TipoCampo::DataDDMMAA, true},
        {"X000000", 2, 6, TipoCampo::DataDDMMAA, true},
        {"X290224", 2, 6, TipoCampo::DataDDMMAA, true},      // 2024 is a leap year
        {"X290225", 2, 6, TipoCampo::DataDDMMAA, false},
        {"X311325", 2, 6, TipoCampo::DataDDMMAA, false},
        {"X 15012", 2, 6, TipoCampo::DataDDMMAA, false},     // five digits after the trim
        {"X15012025", 2, 8, TipoCampo::DataDDMMAAAA, true},
        {"X29022024", 2, 8, TipoCampo::DataDDMMAAAA, true},
        {"X29022100", 2, 8, TipoCampo::DataDDMMAAAA, false},  // 2100 is not a leap year
        {"X31042025", 2, 8, TipoCampo::DataDDMMAAAA, false},
        {"X00000000", 2, 8, TipoCampo::DataDDMMAAAA, true},
        {"X01010000", 2, 8, TipoCampo::DataDDMMAAAA, false},  // there is no year 0
        {"X1501202 ", 2, 8, TipoCampo::DataDDMMAAAA, false},
        {"X20250115", 2, 8, TipoCampo::DataAAAAMMDD, true},
        {"X20240229", 2, 8, TipoCampo::DataAAAAMMDD, true},
        {"X20250229", 2, 8, TipoCampo::DataAAAAMMDD, false},
        {"X20251301", 2, 8, TipoCampo::DataAAAAMMDD, false},
        {"X00000000", 2, 8, TipoCampo::DataAAAAMMDD, true},
    };
    for (const Caso& c : casos) {
        const QString linha = QString::fromLatin1(c.linha);
        EXPECT_EQ(CampoValido(linha, c.posicao, c.tamanho, c.tipo), c.valido) << c.linha;
        const QString texto = CampoTexto(linha, c.posicao, c.tamanho);
        if (c.tipo == TipoCampo::Numero || texto.isEmpty() || texto.count(u'0') == texto.size() || !c.valido)
            continue;
        // A valid date that is not zeros is one the converter builds.
        const QVariant data = c.tipo == TipoCampo::DataDDMMAA     ? TextoData(texto)
                              : c.tipo == TipoCampo::DataDDMMAAAA ? TextoDataDDMMAAAA(texto)
                                                                  : TextoDataAAAAMMDD(texto);
        EXPECT_TRUE(data.toDateTime().isValid()) << c.linha;
    }
    EXPECT_TRUE(TextoDataDDMMAAAA(QStringLiteral("29022100")).isNull());
    EXPECT_EQ(TextoDataDDMMAAAA(QStringLiteral(" 29022024\t")).toDateTime(), Dia(2024, 2, 29));
    EXPECT_EQ(TextoDataAAAAMMDD(QStringLiteral("20240229")).toDateTime(), Dia(2024, 2, 29));
    EXPECT_EQ(CampoVista(QStringLiteral("  AB  C "), 2, 5), u"AB");
    EXPECT_TRUE(CampoVista(QStringLiteral("AB"), 3, 2).isEmpty());
}

// Every character a line can hold, at every place of an amount and of a number (widths
// that the checks walk a few characters at a time and one by one): only digits pass, and a
// blank only on the left of an amount or around a number.
TEST_F(Conversoes, SoDigitosPassamPorCampoNumerico)
{
    for (const int largura : {3, 4, 7, 8, 13}) {
        const CampoLido valor(1, largura, kt::layouts::Natureza::Valor, QStringLiteral("VALOR"));
        const CampoLido numero(1, largura, kt::layouts::Natureza::Numero, QStringLiteral("NUMERO"));
        QString linha(largura, u'7');
        for (int k = 0; k < largura; ++k) {
            for (unsigned u = 0; u <= 0xFFFF; ++u) {
                linha[k] = QChar(static_cast<char16_t>(u));
                const bool digito = u >= u'0' && u <= u'9';
                const bool pontaValor = k == 0 && u == u' ';
                const bool pontaNumero = (k == 0 || k == largura - 1) && u <= 32;
                ASSERT_EQ(CampoConfere(linha, valor), digito || pontaValor) << largura << " " << k << " " << u;
                ASSERT_EQ(CampoConfere(linha, numero), digito || pontaNumero) << largura << " " << k << " " << u;
            }
            linha[k] = u'7';
        }
    }
}

TEST_F(Conversoes, LinhasTerminadasPorCrLfLfOuCr)
{
    EXPECT_EQ(LinhasDoArquivo(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(LinhasDoArquivo(QStringLiteral("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(LinhasDoArquivo(QString()).isEmpty());
}

// The lines read from the file a block at a time are the lines of the whole text, in
// every encoding the reader tells apart, whatever block the line ends fall in.
TEST_F(Conversoes, LinhasLidasDoArquivoIguaisAsDoTextoInteiro)
{
    const QByteArray casos[] = {
        QByteArray(),
        QByteArray("a"),
        QByteArray("a\r\nb\nc\rd"),
        QByteArray("a\r\n\r\nb\r\n"),
        QByteArray("\r\n\r\n"),
        QByteArray("\r\r\n\n\r"),
        QByteArray("abc\r"),
        QByteArray("JOS\xC9\r\nA\x80\x81\x9F\r\n"),                 // Windows-1252
        QByteArray("JOS\xC3\x89\r\nOK\r\n"),                          // UTF-8 without a mark
        QByteArray("\xEF\xBB\xBFJOS\xC3\x89\r\nX\xEF\xBB\xBFY\r\n"),  // marked UTF-8
        QByteArray("\xEF\xBB\xBF"),
        QByteArray("\xEF\xBB\xBF" "A\r\n\xEF\xBB\xBF" "B\xC3\x89"),        // a mark opening a later line
        QByteArray("A\xC3\x89\r\n\xEF\xBB\xBF" "B"),                        // the same without the first mark
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "A\r\n"),               // two marks
        QByteArray("\xEF\xBB\xBFJOS\xC9\r\nB\r\n"),                   // marked, not UTF-8
        QByteArray("\xEF\xBB\xBF" "A\xC3\r\nB\xC3"),
        QByteArray("OK\r\nJOS\xC3"),                                  // UTF-8 cut at the end
        QByteArray("A\xC3\r\n\xA9Z"),                                 // a sequence cut by a line end
        QByteArray("\xED\xA0\x80\r\n"),                               // a surrogate: not UTF-8
        QByteArray("linha sem fim de linha no fim"),
    };
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("RET.TXT"));
    int i = 0;
    for (const QByteArray& bytes : casos) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const QStringList esperadas = LinhasDoArquivo(DecodificaRetorno(bytes));
        for (qsizetype bloco : {1, 2, 3, 5, 1 << 16}) {
            const LinhasRetorno linhas(caminho, bloco);
            QStringList lidas;
            for (const QString& l : linhas)
                lidas << l;
            EXPECT_EQ(lidas, esperadas) << "caso " << i << ", bloco " << bloco;
            EXPECT_EQ(linhas.size(), esperadas.size()) << "caso " << i;
            EXPECT_EQ(linhas.first(), esperadas.value(0)) << "caso " << i;
            // A second pass reads the same lines again.
            QStringList deNovo;
            for (const QString& l : linhas)
                deNovo << l;
            EXPECT_EQ(deNovo, esperadas) << "caso " << i;
        }
        ++i;
    }
    EXPECT_THROW(LinhasRetorno(pasta.filePath(QStringLiteral("NAO_EXISTE.RET"))), Erro);
}

// The message of the refusal LinhasRetorno raises for `caminho`, and the seconds it took.
// A reading still going after `limite` seconds hangs: the test says so and its process
// ends there, rather than wait for it (or for the memory it takes).
std::pair<QString, double> RecusaDasLinhas(const QString& caminho, int limite = 20)
{
    auto resultado = std::make_shared<std::promise<QString>>();
    std::future<QString> pronto = resultado->get_future();
    QElapsedTimer relogio;
    relogio.start();
    std::thread([caminho, resultado] {
        QString mensagem;
        try {
            const LinhasRetorno linhas(caminho);
            for (const QString& l : linhas)
                (void)l;
        } catch (const Erro& e) {
            mensagem = e.mensagem();
        }
        resultado->set_value(mensagem);
    }).detach();
    if (pronto.wait_for(std::chrono::seconds(limite)) != std::future_status::ready) {
        std::fprintf(stderr, "A leitura de \"%s\" não terminou em %d segundos.\n", qPrintable(caminho), limite);
        std::fflush(stderr);
        std::_Exit(1);
    }
    return {pronto.get(), static_cast<double>(relogio.elapsed()) / 1000.0};
}

// Only a regular file is read: a FIFO or a device is refused at once, without waiting for
// a writer or reading without end.
TEST_F(Conversoes, SoUmArquivoComumELido)
{
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(QStringLiteral("CB.RET"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto [doFifo, segundosFifo] = RecusaDasLinhas(fifo);
    EXPECT_LT(segundosFifo, 2.0);
    EXPECT_EQ(doFifo, QStringLiteral("O arquivo \"%1\" não foi lido: é um FIFO (pipe), não um arquivo gravado no disco.").arg(fifo));

    for (const char* dispositivo : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(dispositivo);
        if (!QFileInfo::exists(QString::fromLatin1(dispositivo)))
            continue;
        const auto [mensagem, segundos] = RecusaDasLinhas(QString::fromLatin1(dispositivo));
        EXPECT_LT(segundos, 2.0);
        EXPECT_EQ(mensagem, QStringLiteral("O arquivo \"%1\" não foi lido: é um dispositivo, não um arquivo gravado no disco.")
                                .arg(QString::fromLatin1(dispositivo)));
    }
    EXPECT_TRUE(RecusaDasLinhas(pasta.path()).first.contains(u"é uma pasta"));
    EXPECT_THROW(LeArquivoBytes(fifo), Erro);
    EXPECT_THROW(LeArquivoBytes(pasta.path()), Erro);
}

// A file whose line has no end in sight is no return: refused once its line is longer than
// any record, in a pass that reads each byte once. A sparse file of 2 GB of zeros is
// refused within seconds, having read only the start.
TEST_F(Conversoes, ArquivoSemFimDeLinhaERecusadoLogo)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB.RET"));
    const auto escreve = [&](const QByteArray& bytes, qint64 tamanho) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        ASSERT_TRUE(f.resize(tamanho));
    };
    const QString longa = QStringLiteral("uma linha de mais de 32768 caracteres, sem fim de linha");
    struct Caso {
        const char* nome;
        QByteArray inicio;
        qint64 tamanho;
    };
    const Caso casos[] = {
        {"texto sem fim de linha", QByteArray(100000, 'A'), 100000},
        {"uma linha curta e depois nenhum fim", QByteArray("02RETORNO\r\n") + QByteArray(40000, '1'), 40011},
        {"esparso de 2 GB", QByteArray(), qint64(2) << 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escreve(c.inicio, c.tamanho);
        const auto [mensagem, segundos] = RecusaDasLinhas(caminho);
        EXPECT_LT(segundos, 5.0);
        EXPECT_TRUE(mensagem.contains(longa)) << mensagem.toStdString();
    }
    // A line of 32768 characters is still a line.
    escreve(QByteArray(1 << 15, 'A') + "\r\nB\r\n", (1 << 15) + 5);
    const LinhasRetorno linhas(caminho);
    EXPECT_EQ(linhas.size(), 2);
}

// The passes over a file read the file the first one read: a file changed between them is
// refused, not read half old and half new.
TEST_F(Conversoes, ArquivoMudadoEntreAsLeiturasERecusado)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB.RET"));
    const auto escreve = [&](const QByteArray& bytes) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
        f.resize(bytes.size());
    };
    struct Caso {
        const char* nome;
        QByteArray depois;
    };
    const Caso casos[] = {
        {"outro byte", "A\r\nC\r\n"},
        {"mais linhas", "A\r\nB\r\nC\r\n"},
        {"cortado", "A\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escreve("A\r\nB\r\n");
        const LinhasRetorno linhas(caminho);
        escreve(c.depois);
        QString mensagem;
        try {
            for (const QString& l : linhas)
                (void)l;
        } catch (const Erro& e) {
            mensagem = e.mensagem();
        }
        EXPECT_TRUE(mensagem.contains(u"mudou enquanto era lido")) << mensagem.toStdString();
    }
    // Another file put in its place: the one opened is read.
    escreve("A\r\nB\r\n");
    const LinhasRetorno linhas(caminho);
    ASSERT_TRUE(QFile::remove(caminho));
    escreve("X\r\n");
    QStringList lidas;
    for (const QString& l : linhas)
        lidas << l;
    EXPECT_EQ(lidas, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(Conversoes, MotivosDeUmaTabelaEAlteracoesDaVariante)
{
    const TabelaDeMotivos base{{2, "00", "Aceita"}, {2, "00", "repetida"}, {3, "07", "Conta"}};
    EXPECT_EQ(base.Texto(2, QStringLiteral("00")), QStringLiteral("Aceita"));   // first row of the pair
    EXPECT_EQ(base.Texto(3, QStringLiteral("7")), QString());                   // compared exactly
    const TabelaDeMotivos variante = base.Altera({{3, "07", "Outra"}});
    EXPECT_EQ(variante.Texto(3, QStringLiteral("07")), QStringLiteral("Outra"));
    EXPECT_EQ(base.Texto(3, QStringLiteral("07")), QStringLiteral("Conta"));

    // An occurrence completed with another's rows keeps its own text of a code both have.
    const TabelaDeMotivos grupos{{2, "07", "Própria"}, {3, "07", "Conta"}, {3, "08", "Número"}, {4, "09", "Outro"}};
    const TabelaDeMotivos completa = grupos.Completa(2, 3);
    EXPECT_EQ(completa.Texto(2, QStringLiteral("07")), QString::fromUtf8("Própria"));
    EXPECT_EQ(completa.Texto(2, QStringLiteral("08")), QString::fromUtf8("Número"));
    EXPECT_EQ(completa.Texto(2, QStringLiteral("09")), QString());
    EXPECT_EQ(completa.Texto(3, QStringLiteral("08")), QString::fromUtf8("Número"));
    EXPECT_EQ(grupos.Texto(2, QStringLiteral("08")), QString());
}

// ---- the frame, through the Bradesco reader -----------------------------------------

// A Bradesco header with the credit date at 380.
QString Cabecalho(const QString& dataCredito = QStringLiteral("150125"))
{
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(380, dataCredito).Em(395, QStringLiteral("000001")).Texto();
}

// A Bradesco detail line: account key 42 and title key 12345 in the control field.
LinhaTeste Detalhe()
{
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(21, QStringLiteral("00090123401234567"))    // wallet 09 at 23, account 123456 at 31
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(71, QStringLiteral("12345678901"))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000075"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(296, QStringLiteral("130125"))
        .Em(319, QStringLiteral("00"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

QString Trailer(int n) { return LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'))).Texto(); }

class FrameRetorno : public ComRelogioFixo {
protected:
    void SetUp() override
    {
        ComRelogioFixo::SetUp();
        ASSERT_TRUE(pasta.isValid());
        ctx.liquida[{6, 237}] = 1;
    }

    ResultadoRetorno Le(const QStringList& linhas, RotinaRetorno rotina = ImportaRetornoCobrancaBradesco)
    {
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), linhas));
        return ExecutaRetorno(rotina, ctx);
    }

    QTemporaryDir pasta;
    ContextoRetornoMemoria ctx;
};

TEST_F(FrameRetorno, DetalheBradescoPreencheCadaColunaDaTabela)
{
    const ResultadoRetorno r = Le({Cabecalho(), Detalhe().Texto(), Trailer(3)});
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    const QVariantMap& g = ctx.gravadas[0];
    EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
    EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("0000000042000000000012345"));
    EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QStringLiteral("12345678901"));
    EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
    EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
    EXPECT_EQ(g.value("CARTEIRA_BANCO").toDouble(), 9);
    EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
    EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
    EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), Dia(2025, 1, 10));
    EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), 123.45);
    EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
    EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());   // occurrence 06 has no motive group
    EXPECT_EQ(g.value("LINHA").toDouble(), 2);
    EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
    EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
    // Defaults of the form that the reader leaves alone.
    EXPECT_EQ(g.value("CONCILIADO").toString(), QStringLiteral("S"));
    EXPECT_EQ(g.value("VALOR_DESCONTO").toDouble(), 0);

    EXPECT_EQ(ctx.progressaoMaximo, 3);
    EXPECT_EQ(ctx.progressao, 3);   // header and trailer count too
    EXPECT_EQ(ctx.chamadas, (QStringList{
                                "NomeArquivoPadraoBanco(237, CB150101.RET)",
                                "LocalizaSequencialTitulo(237, 12345, 12345678901, 0)",
                                "LocalizaChaveConta(237, 123456, 00090123401234567, 12345, 42, 0)",
                                "BuscaDadosTitulo(42, 42, 12345, 11111)",
                                "BuscaInstrucaoBancoLiquida(6, 237)",
                            }));
}

TEST_F(FrameRetorno, LookupsRecebemOQueEncontraram)
{
    // The title is found by its bank number and the account credited is another one.
    ctx.titulosInexistentes = {12345};
    ctx.titulosPorNossoNumero[QStringLiteral("12345678901")] = 777;
    ctx.contaCredito[42] = 50;
    ASSERT_TRUE(Le({Detalhe().Texto()}).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 777);
    EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 50);
    EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
    EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("LocalizaChaveConta(237, 123456, 00090123401234567, 777, 42, 0)")));
    EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("BuscaDadosTitulo(50, 42, 777, 11111)")));
}

TEST_F(FrameRetorno, CabecalhoNaoViraLinhaEDetalheCurtoELidoComoQualquerOutro)
{
    const QString curta = QStringLiteral("1") + QString(36, u' ') + QStringLiteral("0000000042000000000012345");
    ASSERT_TRUE(Le({Cabecalho(), curta, QString(), Trailer(4)}).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    const QVariantMap& g = ctx.gravadas[0];
    EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), QString());
    EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 0);
    EXPECT_TRUE(g.value("DATA_MOVIMENTO").isNull());
    EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 15));   // the header's
    EXPECT_EQ(g.value("LINHA").toDouble(), 0);
    EXPECT_EQ(ctx.progressao, 4);
}

TEST_F(FrameRetorno, DatasDoDetalheENaoDatas)
{
    struct Caso {
        const char* movimento;
        const char* credito;
        bool comCabecalho;
        QDateTime esperadoMovimento, esperadoCredito;
    } casos[] = {
        {"000000", "130125", true, QDateTime(), Dia(2025, 1, 13)},
        {"000000", "      ", true, QDateTime(), Dia(2025, 1, 15)},   // blank credit: the header's date
        {"100125", "      ", false, Dia(2025, 1, 10), QDateTime()},  // no header: null
        {"100125", "000000", true, Dia(2025, 1, 10), QDateTime()},   // "000000" is not blank: no fallback
    };
    for (const Caso& c : casos) {
        ctx.gravadas.clear();
        QStringList linhas;
        if (c.comCabecalho)
            linhas << Cabecalho();
        linhas << Detalhe().Em(111, QString::fromLatin1(c.movimento)).Em(296, QString::fromLatin1(c.credito)).Texto();
        ASSERT_TRUE(Le(linhas).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u) << c.movimento;
        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), c.esperadoMovimento) << c.movimento;
        EXPECT_EQ(g.value("DATA_MOVIMENTO").isNull(), !c.esperadoMovimento.isValid()) << c.movimento;
        EXPECT_EQ(g.value("DATA_OPERACAO").isNull(), !c.esperadoMovimento.isValid()) << c.movimento;
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), c.esperadoCredito) << c.credito;
        EXPECT_EQ(g.value("DATA_CREDITO").isNull(), !c.esperadoCredito.isValid()) << c.credito;
    }
}

TEST_F(FrameRetorno, CobrancaCaucionadaTomaACreditoDaDataDaOcorrencia)
{
    ctx.caucionada[42] = 1;
    ASSERT_TRUE(Le({Cabecalho(), Detalhe().Texto()}).concluiu);
    EXPECT_EQ(ctx.gravadas.at(0).value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 10));
    ctx.caucionada[42] = 2;
    ctx.gravadas.clear();
    ASSERT_TRUE(Le({Cabecalho(), Detalhe().Texto()}).concluiu);
    EXPECT_EQ(ctx.gravadas.at(0).value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 13));
}

TEST_F(FrameRetorno, DecodificacaoDosMotivos)
{
    struct Caso {
        const char* ocorrencia;
        const char* campo;
        const char* esperado;
    } casos[] = {
        {"02", "0000000000",
         "Ocorrência aceita, Ocorrência aceita, Ocorrência aceita, Ocorrência aceita, Ocorrência aceita"},
        {"02", "1799", "Data de vencimento anterior a data de emissão, "},
        {"02", " 1702", "Data de vencimento anterior a data de emissão, "},   // trimmed whole: 17 and 02
        {"02", "0017", "Ocorrência aceita, Data de vencimento anterior a data de emissão"},
        {"06", "0017", ""},
        {"02", "73", "Débito não agendado -  Data de vencimento inválida"},
        {"03", "73", "Débito não agendado - Data de vencimento inválida"},
        {"03", "07", "Agência/conta/Digito - |Inválido"},
        {"32", "28", "Código de desconto via Telebradesco inválido"},
        {"02", "", ""},
    };
    for (const Caso& c : casos) {
        ctx.gravadas.clear();
        ASSERT_TRUE(Le({Detalhe()
                            .Em(109, QString::fromLatin1(c.ocorrencia))
                            .Em(319, QString::fromUtf8(c.campo).leftJustified(20, u' '))
                            .Texto()})
                        .concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(c.esperado))
            << c.ocorrencia << " " << c.campo;
    }
}

TEST_F(FrameRetorno, ErroEmUmaLinhaCancelaSoAQuelaLinha)
{
    ctx.tituloComErro = 222;
    const ResultadoRetorno r =
        Le({Detalhe().Em(48, QStringLiteral("000000000000111")).Texto(),
            Detalhe().Em(48, QStringLiteral("000000000000222")).Texto(),
            Detalhe().Em(48, QStringLiteral("000000000000333")).Texto()});
    ASSERT_TRUE(r.concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 2u);
    EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 111);
    EXPECT_EQ(ctx.gravadas[1].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 333);
    EXPECT_EQ(ctx.retorno.RecordCount(), 2);   // the failed row was cancelled, not left behind
    EXPECT_TRUE(ctx.mensagens.empty());
}

TEST_F(FrameRetorno, FalhaAoGravarUmaLinhaNaoParaAsSeguintes)
{
    ctx.falhaAoGravar = [](const kt::DataSet& ds) {
        return ds.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat() == 111;
    };
    ASSERT_TRUE(Le({Detalhe().Em(48, QStringLiteral("000000000000111")).Texto(),
                    Detalhe().Em(48, QStringLiteral("000000000000333")).Texto()})
                    .concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 333);
}

TEST_F(FrameRetorno, NomeForaDoPadraoNaoGravaNada)
{
    ctx.nomeAceito = false;
    const ResultadoRetorno r = Le({Cabecalho(), Detalhe().Texto()});
    EXPECT_TRUE(r.abortou);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_EQ(ctx.mensagens[0].first,
              QString::fromUtf8("Nome do arquivo fora do padrão para o Banco Bradesco.\rVerifique os prefixos e "
                                "extensões de retorno, cadastrados no Banco."));
    EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
    EXPECT_EQ(ctx.progressaoMaximo, -1);   // nothing was read
}

TEST_F(FrameRetorno, ItensDoLayout)
{
    struct Caso {
        int item;
        int linhas;
        bool mensagem;
    } casos[] = {{0, 0, true}, {1, 1, false}, {2, 1, false}, {3, 0, false}, {-1, 0, false}};
    for (const Caso& c : casos) {
        ctx.gravadas.clear();
        ctx.mensagens.clear();
        ctx.itemLayout = c.item;
        const ResultadoRetorno r = Le({Detalhe().Texto()});
        EXPECT_TRUE(r.concluiu) << c.item;   // the import goes on as after a read
        EXPECT_EQ(static_cast<int>(ctx.gravadas.size()), c.linhas) << c.item;
        ASSERT_EQ(ctx.mensagens.size(), c.mensagem ? 1u : 0u) << c.item;
        if (c.mensagem) {
            EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8("Layout \"CNAB240\" não disponível para o Bradesco."));
        }
    }
}

TEST_F(FrameRetorno, ArquivoInexistenteLevantaErroSemGravar)
{
    ctx.DefineArquivoImportado(pasta.filePath(QStringLiteral("nao_existe.RET")));
    const ResultadoRetorno r = ExecutaRetorno(ImportaRetornoCobrancaBradesco, ctx);
    EXPECT_FALSE(r.concluiu);
    EXPECT_TRUE(r.erro.contains(QStringLiteral("nao_existe.RET"))) << r.erro.toStdString();
    EXPECT_TRUE(ctx.gravadas.empty());
}

TEST_F(FrameRetorno, ArquivoWindows1252LidoComoTal)
{
    // A bank text with an accented letter in Windows-1252 (0xC7 = "Ç").
    ASSERT_TRUE(Le({Detalhe().Em(38, QString::fromUtf8("ÇÃO")).Texto()}).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_TRUE(ctx.gravadas[0].value("SEU_NUMERO").toString().startsWith(QString::fromUtf8("ÇÃO")));
}

} // namespace

namespace {

TEST_F(FrameRetorno, TextosDoArquivoWindows1252ChegamComoOArquivoOsDiz)
{
    // A text field of a Windows-1252 file: the letters the code page puts at 0x80-0x9F
    // (not Latin-1's), Latin-1's own, and the trim of blanks and control characters at
    // both ends.
    struct Caso {
        const char* campo;      // the characters at 38 (blanks to 25), UTF-8 here
        const char* esperado;   // SEU_NUMERO
    } casos[] = {
        {"ÇÃO DA SILVA             ", "ÇÃO DA SILVA"},
        {"€ Œ Š Ÿ ‰                ", "€ Œ Š Ÿ ‰"},
        {"  ABC DE\t               ", "ABC DE"},
        {"                         ", ""},
        {"ÁÉÍÓÚáéíóúÿ              ", "ÁÉÍÓÚáéíóúÿ"},
    };
    for (const Caso& c : casos) {
        ctx.gravadas.clear();
        const QString campo = QString::fromUtf8(c.campo).leftJustified(25);
        ASSERT_EQ(campo.size(), 25) << c.campo;
        ASSERT_TRUE(Le({Detalhe().Em(38, campo).Texto()}).concluiu) << c.campo;
        ASSERT_EQ(ctx.gravadas.size(), 1u) << c.campo;
        EXPECT_EQ(ctx.gravadas[0].value("SEU_NUMERO").toString(), QString::fromUtf8(c.esperado)) << c.campo;
    }
}

} // namespace

namespace {

// Amounts and numbers of every length the fields hold, with and without zeros in front and
// with blanks around a number: each row holds the value its digits give.
TEST_F(FrameRetorno, QuantiasENumerosComoSeusDigitos)
{
    struct Linha {
        QString pago;     // 254, 13 digits
        QString numero;   // LINHA, 395, 6 characters
        double valorPago;
        double valorNumero;
    };
    std::vector<Linha> casos;
    quint64 semente = 12345;
    const auto proximo = [&semente] {
        semente = semente * 6364136223846793005ull + 1442695040888963407ull;
        return semente >> 11;
    };
    for (int i = 0; i < 300; ++i) {
        // A number of 1 to 13 digits, zero-filled to 13; a LINHA of 1 to 6 digits, placed
        // with blanks on either side.
        const int digitosPago = 1 + static_cast<int>(proximo() % 13);
        quint64 pago = 0;
        for (int d = 0; d < digitosPago; ++d)
            pago = pago * 10 + proximo() % 10;
        const int digitosNumero = 1 + static_cast<int>(proximo() % 6);
        quint64 numero = 0;
        for (int d = 0; d < digitosNumero; ++d)
            numero = numero * 10 + proximo() % 10;
        QString textoNumero = QString::number(numero);
        const auto esquerda = static_cast<int>(proximo() % static_cast<quint64>(7 - textoNumero.size()));
        textoNumero = (QString(esquerda, u' ') + textoNumero).leftJustified(6);
        casos.push_back({QStringLiteral("%1").arg(pago, 13, 10, QChar(u'0')), textoNumero, static_cast<double>(pago) / 100.0,
                         static_cast<double>(numero)});
    }
    casos.push_back({QStringLiteral("9999999999999"), QStringLiteral("999999"), 99999999999.99, 999999});
    casos.push_back({QStringLiteral("0000000000000"), QStringLiteral("000000"), 0, 0});

    // Each line its own record (its title key): lines that differ only in their sequence
    // number would be one record read twice.
    QStringList linhas{Cabecalho()};
    int chave = 0;
    for (const Linha& c : casos)
        linhas << Detalhe().Em(48, QString::number(++chave).rightJustified(15, u'0')).Em(254, c.pago).Em(395, c.numero).Texto();
    ctx.liquida.clear();   // no settlement: the amount's bounds do not refuse a line
    ASSERT_TRUE(Le(linhas).concluiu);
    ASSERT_EQ(ctx.gravadas.size(), casos.size());
    for (size_t i = 0; i < casos.size(); ++i) {
        EXPECT_EQ(ctx.gravadas[i].value("VALOR_PAGO").toDouble(), casos[i].valorPago) << casos[i].pago.toStdString();
        EXPECT_EQ(ctx.gravadas[i].value("LINHA").toDouble(), casos[i].valorNumero) << casos[i].numero.toStdString();
    }
}

} // namespace
