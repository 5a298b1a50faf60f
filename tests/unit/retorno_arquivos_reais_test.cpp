// The readers on real return files that other public bank-file projects publish
// (../shared/fixtures/peers/retorno, listed in its MANIFEST.tsv), through the export a user
// of each bank gets: the title rows and the first title of each file, worked out by hand
// from the file's bytes at the layout's positions; the same files with other line ends;
// the files no reader of ours is for, refused. Then the refusals of damaged lines on
// hand-built files, and the reader and writer names stored in the demo and fixture data.
#include "layouts/exportacoes.h"
#include "support/caminhos.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/cnab240.h"
#include "layouts/retorno/leitor_retorno.h"

#include "core/texto_banco.h"
#include "support/contexto_retorno_memoria.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

// Beside the project, or beside the folder of its work trees.
const QString kPasta = [] {
    const QString perto = (::kt::teste::PastaFonte() + QStringLiteral("/../shared/fixtures/peers/retorno"));
    return QDir(perto).exists() ? perto : (::kt::teste::PastaFonte() + QStringLiteral("/../../shared/fixtures/peers/retorno"));
}();

// One file with a reader: hand-counted title records (record "1"/"7" of CNAB 400,
// segments T of CNAB 240) and the first title's occurrence (109-110; T 16-17) and paid
// amount (254-266; U 78-92), or refused when its header does not hold what a return
// header must.
struct ArquivoReal {
    const char* arquivo;
    const char* exportacao;
    int item;
    int banco;
    int titulos;
    int ocorrencia;
    double pago;
    bool recusado = false;
    int liquidacoesRecusadas = 0;   // settling lines refused by the field checks, noted by design
};

const ArquivoReal kArquivos[] = {
    {"brc_CNAB400BRADESCO.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, 6, 2, 1450.00},
    {"lb_cnab400_bradesco.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, 7, 2, 0},
    // Itaú's paid amount takes the fee at 176 too: 37,90 + 2,10 and 209,97 + 3,33.
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 52, 6, 40.00},
    {"lb_cnab400_itau.ret", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 4, 6, 213.30},
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_novoCNAB400", 1, 341, 52, 6, 40.00},
    {"brc_CNAB400SANTANDER.RET", "ex_importa_retorno_cobranca_santander", 1, 33, 52, 6, 37.90},
    {"lb_cnab400_santander.ret", "ex_importa_retorno_cobranca_santander", 1, 33, 1, 2, 100.00},
    {"lb_cnab400_santander_pix.ret", "ex_importa_retorno_cobranca_santander", 1, 33, 1, 2, 100.00},
    {"brc_CBR64310.RET", "ex_importa_retorno_cobranca_brasil", 1, 1, 26, 6, 90.64},
    {"lb_cnab400_banco_brasil.ret", "ex_importa_retorno_cobranca_brasil", 1, 1, 1, 6, 25.00},
    {"lb_cnab400_bb.ret", "ex_importa_retorno_cobranca_brasil", 1, 1, 1, 2, 100.00},
    // Its settlement holds "001110" where the layout keeps the credit date (296-301): day
    // 00 is not a date, so the line is refused rather than settled.
    {"brc_CNAB400BANCONORDESTE.RET", "ex_importa_retorno_cobranca_banconordeste", 1, 4, 0, 6, 175.00},
    {"lb_cnab400_bnb.ret", "ex_importa_retorno_cobranca_banconordeste", 1, 4, 10, 2, 0},
    {"lb_cnab400_cef.ret", "ex_importa_retorno_cobranca_caixa", 1, 104, 1, 2, 100.00},
    {"lb_cnab400_sicredi.ret", "ex_importa_retorno_cobranca_sicredi", 1, 748, 1, 2, 100.00},
    {"lb_cnab400_hsbc.ret", "ex_importa_retorno_cobranca_hsbc", 1, 399, 1, 2, 100.00},
    {"lb_cnab400_pine.ret", "ex_importa_retorno_cobranca_pine", 1, 643, 5, 6, 11642.98},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibra", 1, 224, 11, 6, 58590.00},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibrav4", 1, 224, 11, 6, 58590.00},
    {"lb_cnab400_ourinvest.ret", "ex_importa_retorno_cobranca_ouribank", 1, 712, 1, 2, 100.00},
    {"brc_CNAB240.RET", "ex_importa_retorno_cobranca_cnab240", 0, 1, 35, 17, 344.00},
    {"lb_cnab240_banco_brasil.ret", "ex_importa_retorno_cobranca_cnab240", 0, 1, 5, 6, 40.00},
    {"brc_CNAB240SANTANDER.RET", "ex_importa_retorno_cobranca_cnab240", 0, 33, 2, 2, 10.00},
    {"lb_cnab240_santander.ret", "ex_importa_retorno_cobranca_cnab240", 0, 33, 1, 17, 11.00},
    {"brc_CNAB240SICREDI.CRT", "ex_importa_retorno_cobranca_cnab240", 0, 748, 2, 2, 0},
    {"lb_cnab240_caixa.ret", "ex_importa_retorno_cobranca_cnab240", 0, 104, 9, 6, 80.00},
    // With a BOM; its second title's T holds "0000000000000  " where the fee is (199-213):
    // zeros with blanks on their right, a fee of none.
    {"lb_cnab240_btg.ret", "ex_importa_retorno_cobranca_cnab240", 0, 208, 2, 2, 0},
    // Their header was shortened by the project that publishes them: 153 and 154
    // characters, no "2" at 143.
    {"brc_CNAB240SICOOB.RET", "ex_importa_retorno_cobranca_sicoob", 0, 756, 0, 0, 0, true},
    {"brc_CNAB240AILOS.RET", "ex_importa_retorno_cobranca_cnab240", 0, 85, 0, 0, 0, true},
};

// Files no reader of ours is for, each with the reader its bank code or layout might be
// mistaken for, and the header's bank the message names.
struct Alheio {
    const char* arquivo;
    const char* exportacao;
    int item;
    int banco;
    const char* achado;
};
const Alheio kAlheios[] = {
    {"brc_CNAB400BANCOBRASILIA.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 070"},
    {"brc_CNAB400BANRISUL.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 041"},
    {"brc_CNAB400CREDISIS.RET", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, "o cabeçalho indica o banco 097"},
    {"brc_CNAB400UNICRED.RET", "ex_importa_retorno_cobranca_santander", 1, 33, "o cabeçalho indica o banco 001"},
    {"lb_cnab400_banrisul.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 041"},
    {"lb_cnab400_delbank.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 435"},
    {"lb_cnab400_inter.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 077"},
    {"lb_cnab400_retorno_banco_fake.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237,
     "o cabeçalho indica o banco 999"},
    {"lb_cnab400_retorno_banco_fake_2.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237,
     "o primeiro registro não é um cabeçalho de retorno"},
    // A file of the other bank or layout.
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, "o cabeçalho indica o banco 341"},
    {"lb_cnab240_caixa.ret", "ex_importa_retorno_cobranca_caixa", 1, 104, "o arquivo está no layout CNAB 240"},
    {"brc_CNAB400BRADESCO.RET", "ex_importa_retorno_cobranca_cnab240", 0, 237, "o arquivo está no layout CNAB 400"},
};

// The export found by name, called as the host calls it.
TLayoutRetorno exportacaoAtual = nullptr;
void ChamaExportacao(TContextoRetorno*& form)
{
    TContextoRetorno* p = form;
    exportacaoAtual(&p);
}

class ArquivosReais : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDir(kPasta).exists())
            GTEST_SKIP() << "sem ../shared/fixtures/peers/retorno: os arquivos reais de retorno não estão aqui";
        ASSERT_TRUE(pasta.isValid());
    }

    QByteArray Bytes(const char* arquivo)
    {
        QFile f(kPasta + u'/' + QString::fromLatin1(arquivo));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
        return f.readAll();
    }

    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, const char* exportacao, int item, int banco,
                        const QByteArray& bytes, const QString& nome)
    {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ctx.cabecalhoDoBanco = false;   // the file as it came, its header and trailer its own
        ctx.trailerDoArquivo = false;
        ctx.DefineArquivoImportado(caminho);
        ctx.itemLayout = item;
        ctx.DefineCodigoBanco(banco);
        exportacaoAtual = BuscaLayoutRetorno(QString::fromLatin1(exportacao));
        return ExecutaRetorno(ChamaExportacao, ctx);
    }

    QTemporaryDir pasta;
};

// Rows as the table shows them, for comparing two readings.
QStringList LinhasLidas(kt::DataSet& ds)
{
    QStringList r;
    ds.First();
    while (!ds.Eof()) {
        QStringList c;
        for (const char* n : {"NOSSO_NUMERO", "CODIGO_OCORRENCIA", "VALOR_PAGO", "VALOR_DESPESA", "DATA_MOVIMENTO",
                              "DATA_CREDITO", "EXECUTA_MOV_BANCARIO", "MOTIVO_REJEICAO"})
            c << ds.FieldByName(QString::fromLatin1(n)).AsString();
        r << c.join(u'|');
        ds.Next();
    }
    return r;
}

TEST_F(ArquivosReais, CadaArquivoPeloLeitorDoSeuBanco)
{
    for (const ArquivoReal& a : kArquivos) {
        SCOPED_TRACE(std::string(a.arquivo) + " " + a.exportacao);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, a.banco}] = 1;
        const ResultadoRetorno r = Le(ctx, a.exportacao, a.item, a.banco, Bytes(a.arquivo), QString::fromLatin1(a.arquivo));
        if (a.recusado) {
            EXPECT_TRUE(r.abortou);
            EXPECT_TRUE(ctx.gravadas.empty());
            ASSERT_EQ(ctx.mensagens.size(), 1u);
            EXPECT_TRUE(ctx.mensagens[0].first.contains(u"o primeiro registro não é um cabeçalho de retorno"))
                << ctx.mensagens[0].first.toStdString();
            continue;
        }
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString()
                                << (ctx.mensagens.empty() ? std::string() : ctx.mensagens[0].first.toStdString());
        EXPECT_EQ(ctx.retorno.RecordCount(), a.titulos)
            << (ctx.mensagens.empty() ? std::string() : ctx.mensagens[0].first.toStdString());
        if (a.titulos == 0) {
            ASSERT_EQ(ctx.mensagens.size(), 1u);
            EXPECT_TRUE(ctx.mensagens[0].first.startsWith(u"1 linha(s) de liquidação recusada(s)"));
            EXPECT_EQ(ctx.erros.RecordCount(), 1);
            continue;
        }
        ctx.retorno.First();
        EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("CODIGO_OCORRENCIA")).AsInteger(), a.ocorrencia);
        EXPECT_NEAR(ctx.retorno.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat(), a.pago, 0.005);
    }
}

// A real file read by its bank's reader leaves no detail line unread; a Banco do Brasil
// file of 6-digit agreements (record type "1", which the reader does not read) says so
// for each of its title lines instead of concluding without a word.
TEST_F(ArquivosReais, NenhumaLinhaDeDetalheFicaSemAviso)
{
    for (const ArquivoReal& a : kArquivos) {
        if (a.recusado || a.titulos == 0)   // refused settlements are noted by design
            continue;
        SCOPED_TRACE(std::string(a.arquivo) + " " + a.exportacao);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, a.banco}] = 1;
        ASSERT_TRUE(Le(ctx, a.exportacao, a.item, a.banco, Bytes(a.arquivo), QString::fromLatin1(a.arquivo)).concluiu);
        int recusadas = 0;
        for (const auto& n : ctx.linhasNaoLidas()) {
            if (n.comErro && ++recusadas <= a.liquidacoesRecusadas)
                continue;
            ADD_FAILURE() << "linha " << n.linha << ": " << n.motivo.toStdString();
        }
        EXPECT_EQ(recusadas, a.liquidacoesRecusadas);
    }
    // The Unicred sample is three lines of a longer file: its trailer counts 16 records,
    // so it is refused as cut short. Its three lines, counted by their trailer, are read.
    const QByteArray unicred = Bytes("brc_CNAB400UNICRED.RET");
    {
        ContextoRetornoMemoria ctx;
        EXPECT_TRUE(Le(ctx, "ex_importa_retorno_cobranca_brasil", 1, 1, unicred,
                       QStringLiteral("brc_CNAB400UNICRED.RET")).abortou);
        EXPECT_EQ(ctx.retorno.RecordCount(), 0);
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.contains(u"conta 16 registros, e o arquivo tem 3"))
            << ctx.mensagens[0].first.toStdString();
    }
    QByteArray inteiro = unicred;
    const qsizetype trailer = inteiro.lastIndexOf("000016");
    ASSERT_GT(trailer, 0);
    inteiro.replace(trailer, 6, "000003");
    ContextoRetornoMemoria ctx;
    ctx.liquida[{6, 1}] = 1;
    ASSERT_TRUE(Le(ctx, "ex_importa_retorno_cobranca_brasil", 1, 1, inteiro,
                   QStringLiteral("brc_CNAB400UNICRED.RET"))
                    .concluiu);
    EXPECT_EQ(ctx.retorno.RecordCount(), 0);
    ASSERT_EQ(ctx.linhasNaoLidas().size(), 1u);
    EXPECT_EQ(ctx.linhasNaoLidas()[0].linha, 2);
    EXPECT_TRUE(ctx.linhasNaoLidas()[0].motivo.contains(u"tipo \"1\"")) << ctx.linhasNaoLidas()[0].motivo.toStdString();
}

// Fibra's title numbers have eleven digits (63-73 of the file); the first two titles
// share their first eight (00113365), so a shorter field would give both one number.
TEST_F(ArquivosReais, FibraLeONossoNumeroInteiro)
{
    for (const char* exportacao : {"ex_importa_retorno_cobranca_fibra", "ex_importa_retorno_cobranca_fibrav4"}) {
        SCOPED_TRACE(exportacao);
        ContextoRetornoMemoria ctx;
        const char* arquivo = "lb_cnab400_fibra.ret";
        ASSERT_TRUE(Le(ctx, exportacao, 1, 224, Bytes(arquivo), QString::fromLatin1(arquivo)).concluiu);
        ASSERT_GE(ctx.gravadas.size(), 2u);
        EXPECT_EQ(ctx.gravadas[0].value(QStringLiteral("NOSSO_NUMERO")).toString(), QStringLiteral("00113365383"));
        EXPECT_EQ(ctx.gravadas[1].value(QStringLiteral("NOSSO_NUMERO")).toString(), QStringLiteral("00113365557"));
    }
}

TEST_F(ArquivosReais, OutrosFinsDeLinhaDaoAsMesmasLinhas)
{
    for (const ArquivoReal& a : kArquivos) {
        if (a.recusado)
            continue;
        SCOPED_TRACE(a.arquivo);
        const QByteArray bytes = Bytes(a.arquivo);
        ContextoRetornoMemoria base;
        ASSERT_TRUE(Le(base, a.exportacao, a.item, a.banco, bytes, QString::fromLatin1(a.arquivo)).concluiu);
        const QStringList esperadas = LinhasLidas(base.retorno);

        // Its lines, whatever ended them.
        QList<QByteArray> linhas = bytes.split('\n');
        for (QByteArray& l : linhas)
            if (l.endsWith('\r'))
                l.chop(1);
        while (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        QList<QByteArray> aparadas = linhas;
        for (QByteArray& l : aparadas)
            while (l.endsWith(' '))
                l.chop(1);
        const struct {
            const char* nome;
            QByteArray conteudo;
        } variantes[] = {
            {"LF", linhas.join('\n') + '\n'},
            {"CR", linhas.join('\r') + '\r'},
            {"sem fim de linha", linhas.join("\r\n")},
            {"aparadas", aparadas.join("\r\n") + "\r\n"},
        };
        for (const auto& v : variantes) {
            SCOPED_TRACE(v.nome);
            ContextoRetornoMemoria ctx;
            ASSERT_TRUE(Le(ctx, a.exportacao, a.item, a.banco, v.conteudo, QString::fromLatin1(a.arquivo)).concluiu);
            EXPECT_EQ(LinhasLidas(ctx.retorno), esperadas);
            EXPECT_EQ(ctx.mensagens.size(), a.liquidacoesRecusadas > 0 ? 1u : 0u);
        }
    }
}

TEST_F(ArquivosReais, ArquivosDeOutroBancoOuLayoutSaoRecusados)
{
    for (const Alheio& a : kAlheios) {
        SCOPED_TRACE(std::string(a.arquivo) + " " + a.exportacao);
        ContextoRetornoMemoria ctx;
        const ResultadoRetorno r = Le(ctx, a.exportacao, a.item, a.banco, Bytes(a.arquivo), QStringLiteral("RET.RET"));
        EXPECT_TRUE(r.abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        EXPECT_EQ(ctx.retorno.RecordCount(), 0);
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.startsWith(u"O arquivo RET.RET não é um retorno d"));
        EXPECT_TRUE(ctx.mensagens[0].first.endsWith(QString::fromUtf8(a.achado) + QStringLiteral(". Nada foi importado.")))
            << ctx.mensagens[0].first.toStdString();
        EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
    }
}

// Single lines of the real files, each field worked out by hand from the line's bytes at
// the positions of its bank's layout: the first title, a settlement and, where the file
// has one, a line that settles nothing. `registro` is the row's LINHA: the record's
// sequence number (395-400) in CNAB 400, the title's place among the segments T in
// CNAB 240. Amounts carry two implied decimals; DDMMYY dates take the century of the
// 50-year window (09 is 2009, 23 is 2023); a date of zeros or blanks stays null.
struct LinhaReal {
    const char* arquivo;
    const char* exportacao;
    int item;
    int banco;
    int linha;              // the line in the file (for the trace)
    int registro;
    const char* nossoNumero;
    int ocorrencia;
    double pago;
    double despesa;
    QDate movimento;
    QDate credito;          // null when the line leaves it so
};

QDate D(int a, int m, int d) { return QDate(a, m, d); }

const LinhaReal kLinhasReais[] = {
    // Bradesco: 71-81, 109-110, 254-266, 176-188 + 189-201, 111-116, 296-301 (blank: the
    // header's 380-385).
    {"brc_CNAB400BRADESCO.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, 2, 2, "00000000030", 2, 1450.00, 1.60,
     D(2015, 5, 15), D(2015, 5, 15)},
    {"brc_CNAB400BRADESCO.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, 3, 3, "51350000004", 2, 0, 1.60,
     D(2015, 5, 15), D(2015, 5, 15)},   // 296-301 blank, header 150515
    {"brc_CNAB400BRADESCO.RET", "ex_importa_retorno_cobranca_bradesco", 1, 237, 7, 7, "50980000002", 10, 0, 0,
     D(2015, 5, 15), D(2015, 5, 15)},
    // 296-301 blank: the header's 130412, two days after the occurrence.
    {"lb_cnab400_bradesco.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, 2, 2, "00000000009", 2, 0, 2.52,
     D(2012, 4, 11), D(2012, 4, 13)},
    {"lb_cnab400_bradesco.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, 3, 3, "00000000009", 6, 5.00, 0,
     D(2012, 4, 11), D(2012, 4, 13)},
    {"lb_cnab400_bradesco.ret", "ex_importa_retorno_cobranca_bradesco", 1, 237, 4, 4, "00000000018", 17, 0.02, 0,
     D(2012, 4, 11), D(2012, 4, 13)},
    // Ouribank, Bradesco's layout: 296-301 "000000" is not blank, so no header date.
    {"lb_cnab400_ourinvest.ret", "ex_importa_retorno_cobranca_ouribank", 1, 712, 2, 2, "00000000002", 2, 100.00, 0,
     D(2023, 4, 30), QDate()},
    // Itaú: 63-70, 109-110, 254-266 plus the fee at 176-188 when there is one, 111-116,
    // 296-301 (no header date).
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 2, 2, "00000011", 6, 40.00, 2.10,
     D(2013, 5, 20), D(2013, 5, 21)},   // 37,90 + 2,10
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 42, 42, "00003136", 6, 49.77, 2.10,
     D(2013, 5, 20), D(2013, 5, 21)},   // 47,67 + 2,10
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 53, 53, "27714592", 9, 4.20, 2.10,
     D(2013, 5, 20), QDate()},          // 2,10 + 2,10; 296-301 blank
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_novoCNAB400", 1, 341, 2, 2, "00000011", 6, 40.00, 2.10,
     D(2013, 5, 20), D(2013, 5, 21)},
    {"brc_CNAB400ITAU.RET", "ex_importa_retorno_cobranca_itau_novoCNAB400", 1, 341, 53, 53, "27714592", 9, 4.20,
     2.10, D(2013, 5, 20), QDate()},
    {"lb_cnab400_itau.ret", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 2, 2, "00231327", 6, 213.30, 3.33,
     D(2013, 6, 20), D(2013, 6, 21)},   // 209,97 + 3,33
    {"lb_cnab400_itau.ret", "ex_importa_retorno_cobranca_itau_jan00", 1, 341, 3, 3, "00123442", 25, 367.85, 3.33,
     D(2013, 6, 20), D(2013, 6, 21)},   // 364,52 + 3,33
    // Santander: 63-70, 109-110, 254-266 alone, 176-188 + 189-201, 111-116, 296-301.
    {"brc_CNAB400SANTANDER.RET", "ex_importa_retorno_cobranca_santander", 1, 33, 2, 2, "00000011", 6, 37.90, 2.10,
     D(2013, 5, 20), D(2013, 5, 21)},
    {"brc_CNAB400SANTANDER.RET", "ex_importa_retorno_cobranca_santander", 1, 33, 52, 52, "27615123", 6, 42.88, 2.10,
     D(2013, 5, 20), D(2013, 5, 21)},
    {"brc_CNAB400SANTANDER.RET", "ex_importa_retorno_cobranca_santander", 1, 33, 53, 53, "27714592", 9, 2.10, 2.10,
     D(2013, 5, 20), QDate()},
    {"lb_cnab400_santander.ret", "ex_importa_retorno_cobranca_santander", 1, 33, 2, 2, "00000019", 2, 100.00, 0,
     D(2016, 10, 20), QDate()},
    {"lb_cnab400_santander_pix.ret", "ex_importa_retorno_cobranca_santander", 1, 33, 2, 2, "00000019", 2, 100.00, 0,
     D(2016, 10, 20), QDate()},
    // Banco do Brasil, records "7": 64-80, 109-110, 254-266, 182-188 (the fee) + 189-201,
    // 111-116, 176-181.
    {"brc_CBR64310.RET", "ex_importa_retorno_cobranca_brasil", 1, 1, 2, 2, "16224200000000003", 6, 90.64, 5.00,
     D(2009, 1, 20), D(2009, 1, 22)},
    {"brc_CBR64310.RET", "ex_importa_retorno_cobranca_brasil", 1, 1, 27, 27, "16224200000000055", 6, 567.38, 5.00,
     D(2009, 1, 20), D(2009, 1, 22)},
    {"lb_cnab400_banco_brasil.ret", "ex_importa_retorno_cobranca_brasil", 1, 1, 2, 2, "11122450000000290", 6, 25.00, 9.00,
     D(2015, 9, 8), D(2015, 9, 10)},
    {"lb_cnab400_bb.ret", "ex_importa_retorno_cobranca_brasil", 1, 1, 2, 2, "12345670000000001", 2, 100.00, 0,
     D(2016, 10, 20), QDate()},
    // Banco do Nordeste: 63-70, 109-110, 254-266, 176-188 + 189-201, 111-116, 296-301.
    {"lb_cnab400_bnb.ret", "ex_importa_retorno_cobranca_banconordeste", 1, 4, 2, 2, "09908714", 2, 0, 2.46,
     D(2017, 3, 7), QDate()},
    {"lb_cnab400_bnb.ret", "ex_importa_retorno_cobranca_banconordeste", 1, 4, 5, 5, "09907980", 6, 2345.25, 0,
     D(2017, 3, 7), D(2017, 3, 8)},
    {"lb_cnab400_bnb.ret", "ex_importa_retorno_cobranca_banconordeste", 1, 4, 11, 11, "09907971", 6, 4723.64, 0,
     D(2017, 3, 7), D(2017, 3, 8)},
    // Caixa: 57-73, 109-110, 254-266, 176-188, 111-116, 294-299.
    {"lb_cnab400_cef.ret", "ex_importa_retorno_cobranca_caixa", 1, 104, 2, 2, "14000000000000001", 2, 100.00, 0,
     D(2016, 10, 20), QDate()},
    // Sicredi: 48-62 (" 00000162000015"), 109-110, 254-266 plus 176-188, 111-116,
    // 329-336 YYYYMMDD ("00000000").
    {"lb_cnab400_sicredi.ret", "ex_importa_retorno_cobranca_sicredi", 1, 748, 2, 2, "00000162000015", 2, 100.00, 0,
     D(2016, 11, 11), QDate()},
    // HSBC: 63-73, 109-110, 254-266, 176-188, 111-116 for both dates.
    {"lb_cnab400_hsbc.ret", "ex_importa_retorno_cobranca_hsbc", 1, 399, 2, 2, "12345000010", 2, 100.00, 0,
     D(2016, 10, 20), D(2016, 10, 20)},
    // Pine: 63-76, 109-110, 254-266, 189-201 (blank), 111-116, 386-391.
    {"lb_cnab400_pine.ret", "ex_importa_retorno_cobranca_pine", 1, 643, 2, 2, "01044552172", 6, 11642.98, 0,
     D(2023, 1, 13), D(2023, 1, 13)},
    {"lb_cnab400_pine.ret", "ex_importa_retorno_cobranca_pine", 1, 643, 6, 6, "01044786531", 6, 42165.85, 0,
     D(2023, 1, 13), D(2023, 1, 13)},
    // Fibra: 63-73, 109-110, 254-266, 176-188, 111-116; the credit date at 296-301 (blank
    // in this file) or, version 4, 386-391.
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibra", 1, 224, 2, 2, "00113365383", 6, 58590.00, 0,
     D(2023, 1, 13), QDate()},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibra", 1, 224, 6, 6, "00113583803", 6, 2354.40, 0,
     D(2023, 1, 13), QDate()},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibra", 1, 224, 8, 8, "00114045208", 2, 0, 4.50,
     D(2023, 1, 13), QDate()},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibrav4", 1, 224, 2, 2, "00113365383", 6, 58590.00, 0,
     D(2023, 1, 13), D(2023, 1, 16)},
    {"lb_cnab400_fibra.ret", "ex_importa_retorno_cobranca_fibrav4", 1, 224, 8, 8, "00114045208", 2, 0, 4.50,
     D(2023, 1, 13), D(2023, 1, 13)},
    // CNAB 240: segment T 38-57 (the title number; Santander's number and check digit at
    // 41-53), 16-17, the fee 199-213 (Santander 194-208); its segment U 78-92, 108-122
    // (added to the fee), 138-145 and 146-153 (DDMMYYYY).
    {"brc_CNAB240.RET", "ex_importa_retorno_cobranca_cnab240", 0, 1, 3, 1, "14499570000020673", 17, 344.00, 1.07,
     D(2011, 12, 29), D(2012, 1, 2)},
    {"brc_CNAB240.RET", "ex_importa_retorno_cobranca_cnab240", 0, 1, 71, 35, "14499570007451702", 17, 380.00, 1.03,
     D(2011, 12, 29), D(2012, 1, 2)},
    {"lb_cnab240_banco_brasil.ret", "ex_importa_retorno_cobranca_cnab240", 0, 1, 3, 1, "32948600000000196", 6, 40.00, 5.00,
     D(2011, 3, 21), D(2011, 3, 23)},
    {"lb_cnab240_banco_brasil.ret", "ex_importa_retorno_cobranca_cnab240", 0, 1, 11, 5, "32948600000005048", 6, 28.80,
     5.00, D(2011, 3, 21), D(2011, 3, 23)},
    {"brc_CNAB240SANTANDER.RET", "ex_importa_retorno_cobranca_cnab240", 0, 33, 3, 1, "0000000001406", 2, 10.00, 3.92,
     D(2016, 4, 1), D(2016, 4, 1)},
    {"brc_CNAB240SANTANDER.RET", "ex_importa_retorno_cobranca_cnab240", 0, 33, 5, 2, "0000000001406", 6, 10.00, 0,
     D(2016, 4, 1), D(2016, 4, 4)},
    {"lb_cnab240_santander.ret", "ex_importa_retorno_cobranca_cnab240", 0, 33, 3, 1, "0000000001040", 17, 11.00, 3.24,
     D(2014, 6, 4), D(2014, 6, 5)},
    {"brc_CNAB240SICREDI.CRT", "ex_importa_retorno_cobranca_cnab240", 0, 748, 3, 1, "172000595", 2, 0, 0,
     D(2017, 4, 6), QDate()},           // 146-153 blank
    {"brc_CNAB240SICREDI.CRT", "ex_importa_retorno_cobranca_cnab240", 0, 748, 5, 2, "172000595", 28, 0, 3.80,
     D(2017, 4, 6), D(2017, 4, 6)},
    {"lb_cnab240_caixa.ret", "ex_importa_retorno_cobranca_cnab240", 0, 104, 3, 1, "240000000111369979", 6, 80.00, 1.25,
     D(2014, 1, 6), D(2014, 1, 7)},
    {"lb_cnab240_caixa.ret", "ex_importa_retorno_cobranca_cnab240", 0, 104, 17, 8, "240000000000319990", 6, 420.00, 1.25,
     D(2014, 1, 6), D(2014, 1, 7)},
    {"lb_cnab240_btg.ret", "ex_importa_retorno_cobranca_cnab240", 0, 208, 3, 1, "00000000000000000268", 2, 0, 0,
     D(2021, 6, 15), QDate()},
};

// Santander's segment T holds the company's control field at 101-125 (blank in both files)
// and the currency, the payer's inscription type and its first digits at 126-130: read at
// 116-130 these were the keys 200, 100 and 201, and their payments settled those titles.
TEST_F(ArquivosReais, Cnab240SantanderNaoLeChaveDepoisDoCampoDaEmpresa)
{
    for (const char* arquivo : {"brc_CNAB240SANTANDER.RET", "lb_cnab240_santander.ret"}) {
        SCOPED_TRACE(arquivo);
        ContextoRetornoMemoria ctx;
        const ResultadoRetorno r = Le(ctx, "ex_importa_retorno_cobranca_cnab240", 0, 33, Bytes(arquivo), QString::fromLatin1(arquivo));
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        ASSERT_GT(ctx.retorno.RecordCount(), 0);
        int buscas = 0;
        for (const QString& c : std::as_const(ctx.chamadas)) {
            if (!c.startsWith(u"LocalizaSequencialTitulo("))
                continue;
            ++buscas;
            EXPECT_TRUE(c.startsWith(u"LocalizaSequencialTitulo(33, 0, 000000000")) << c.toStdString();
        }
        EXPECT_EQ(buscas, ctx.retorno.RecordCount());
        for (ctx.retorno.First(); !ctx.retorno.Eof(); ctx.retorno.Next()) {
            EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 0);
            EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("SEU_NUMERO")).AsString(), QString());
        }
    }
}

// A CNAB 400 file is one account's, and one return: Bradesco's header over the detail lines
// of Itaú's file, the file twice, or its detail lines again after its trailer are refused
// whole, with a message, and nothing is read.
TEST_F(ArquivosReais, Cnab400DeUmaContaEUmRetorno)
{
    const QByteArray bradesco = Bytes("brc_CNAB400BRADESCO.RET");
    const QByteArray itau = Bytes("brc_CNAB400ITAU.RET");
    const auto linhas = [](const QByteArray& b) {
        QList<QByteArray> l = b.split('\n');
        while (!l.isEmpty() && l.last().trimmed().isEmpty())
            l.removeLast();
        return l;
    };
    const QList<QByteArray> deBradesco = linhas(bradesco), deItau = linhas(itau);
    const auto junta = [](const QList<QByteArray>& l) { return l.join('\n') + '\n'; };
    const auto le = [&](ContextoRetornoMemoria& ctx, const QByteArray& bytes) {
        // The return's account is the one of Bradesco's file (account 019669 at 31-36).
        ctx.DefineContaDoRetorno(42);
        ctx.contasPorNumero[19669] = 42;
        ctx.liquida[{6, 237}] = 1;
        return Le(ctx, "ex_importa_retorno_cobranca_bradesco", 1, 237, bytes, QStringLiteral("CB.RET"));
    };
    {
        ContextoRetornoMemoria ctx;
        ASSERT_TRUE(le(ctx, bradesco).concluiu);
        EXPECT_EQ(ctx.retorno.RecordCount(), 6);
    }
    const struct {
        const char* nome;
        QByteArray bytes;
        const char* mensagem;
    } casos[] = {
        {"cabeçalho do Bradesco sobre o Itaú", junta(QList<QByteArray>{deBradesco.first()} + deItau.mid(1)),
         "O arquivo CB.RET não é um retorno da conta deste retorno: a linha 2 é de uma conta que não é deste banco nesta "
         "empresa. Nada foi importado."},
        {"o arquivo duas vezes", junta(deBradesco + deBradesco),
         "O arquivo contém mais de um retorno: a linha 9 vem depois do fim do retorno, na linha 8. Nada foi importado."},
        {"linhas depois do trailer", junta(deBradesco + deBradesco.mid(1, 6)),
         "O arquivo contém mais de um retorno: a linha 9 vem depois do fim do retorno, na linha 8. Nada foi importado."},
    };
    ASSERT_EQ(deBradesco.size(), 8);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        EXPECT_TRUE(le(ctx, c.bytes).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8(c.mensagem));
    }
}

// A CNAB 240 T and its U settle as one record: the T's fee of zeros padded with blanks on
// its right ("0000000000000  ") is no fee, and the pair settles the U's 800.00.
TEST_F(ArquivosReais, Cnab240DoBtgComATarifaDeZerosEBrancosLiquida)
{
    ContextoRetornoMemoria ctx;
    ctx.liquida[{6, 208}] = 1;
    const char* arquivo = "lb_cnab240_btg.ret";
    ASSERT_TRUE(Le(ctx, "ex_importa_retorno_cobranca_cnab240", 0, 208, Bytes(arquivo), QString::fromLatin1(arquivo)).concluiu);
    ASSERT_EQ(ctx.retorno.RecordCount(), 2);
    EXPECT_EQ(ctx.erros.RecordCount(), 0);
    EXPECT_TRUE(ctx.mensagens.empty());
    ctx.retorno.Last();   // the second title
    EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("EXECUTA_MOV_BANCARIO")).AsInteger(), 1);
    EXPECT_NEAR(ctx.retorno.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat(), 800.00, 0.005);
    EXPECT_NEAR(ctx.retorno.FieldByName(QStringLiteral("VALOR_DESPESA")).AsFloat(), 0, 0.005);
}

TEST_F(ArquivosReais, LinhasConferidasCampoACampo)
{
    for (const LinhaReal& e : kLinhasReais) {
        SCOPED_TRACE(std::string(e.arquivo) + " " + e.exportacao + " linha " + std::to_string(e.linha));
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, e.banco}] = 1;
        const ResultadoRetorno r = Le(ctx, e.exportacao, e.item, e.banco, Bytes(e.arquivo), QString::fromLatin1(e.arquivo));
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString()
                                << (ctx.mensagens.empty() ? std::string() : ctx.mensagens[0].first.toStdString());
        ASSERT_TRUE(ctx.retorno.Locate(QStringLiteral("LINHA"), e.registro)) << "sem a linha " << e.registro;
        auto campo = [&](const char* n) { return ctx.retorno.FieldByName(QString::fromLatin1(n)); };
        EXPECT_EQ(campo("NOSSO_NUMERO").AsString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(campo("CODIGO_OCORRENCIA").AsInteger(), e.ocorrencia);
        EXPECT_NEAR(campo("VALOR_PAGO").AsFloat(), e.pago, 0.005);
        EXPECT_NEAR(campo("VALOR_DESPESA").AsFloat(), e.despesa, 0.005);
        EXPECT_EQ(campo("DATA_MOVIMENTO").AsDateTime().date(), e.movimento);
        EXPECT_EQ(campo("DATA_CREDITO").IsNull(), e.credito.isNull());
        if (!e.credito.isNull()) {
            EXPECT_EQ(campo("DATA_CREDITO").AsDateTime().date(), e.credito);
        }
    }
}

// ---- damaged files, by hand -------------------------------------------------------

QString Cabecalho400(const char* banco)
{
    return LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(77, QString::fromLatin1(banco)).Texto();
}

LinhaTeste Liquidacao(const QString& pago = QStringLiteral("0000000150000"))
{
    return LinhaTeste()
        .Em(1, QStringLiteral("1"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(71, QStringLiteral("12345678901"))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(254, pago)
        .Em(395, QStringLiteral("000002"));
}

class LinhasDanificadas : public ::testing::Test {
protected:
    ResultadoRetorno Le(ContextoRetornoMemoria& c, RotinaRetorno rotina, const QStringList& linhas)
    {
        c.cabecalhoDoBanco = false;
        c.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB.RET"), linhas));
        return ExecutaRetorno(rotina, c);
    }
    ResultadoRetorno Le(RotinaRetorno rotina, const QStringList& linhas) { return Le(ctx, rotina, linhas); }
    QTemporaryDir pasta;
    ContextoRetornoMemoria ctx;
};

TEST_F(LinhasDanificadas, LiquidacaoComValorInvalidoOuCortadoViraLinhaDeErro)
{
    const struct {
        const char* nome;
        QString linha;
    } casos[] = {
        {"sinal", Liquidacao(QStringLiteral("-000000150000")).Texto()},
        {"vírgula", Liquidacao(QStringLiteral("00000001500,0")).Texto()},
        {"expoente", Liquidacao(QStringLiteral("000000015e004")).Texto()},
        {"cortada no valor", Liquidacao().Texto().left(258)},
        {"cortada antes do valor", Liquidacao().Texto().left(250)},
        {"valor com letra", Liquidacao(QStringLiteral("00000001500O0")).Texto()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, 237}] = 1;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaBradesco, {Cabecalho400("237"), Liquidacao().Texto(), c.linha}).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);   // the sound line alone
        EXPECT_DOUBLE_EQ(ctx.gravadas[0].value("VALOR_PAGO").toDouble(), 1500.00);
        ASSERT_EQ(ctx.erros.RecordCount(), 1);
        EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("LINHA")).AsInteger(), 3);
        EXPECT_TRUE(ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString().contains(u"VALOR_PAGO (posição 254"));
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.startsWith(u"1 linha(s) de liquidação recusada(s)"))
            << ctx.mensagens[0].first.toStdString();
    }
}

TEST_F(LinhasDanificadas, LinhaQueNaoLiquidaSegueComValorZero)
{
    ctx.liquida[{6, 237}] = 1;
    ASSERT_TRUE(Le(ImportaRetornoCobrancaBradesco,
                   {Cabecalho400("237"), Liquidacao(QStringLiteral("-000000150000")).Em(109, QStringLiteral("02")).Texto()})
                    .concluiu);
    ASSERT_EQ(ctx.gravadas.size(), 1u);
    EXPECT_DOUBLE_EQ(ctx.gravadas[0].value("VALOR_PAGO").toDouble(), 0);
    EXPECT_TRUE(ctx.mensagens.empty());
}

LinhaTeste Registro240(const char* tipo)
{
    return LinhaTeste(240).Em(1, QStringLiteral("2370001")).Em(8, QString::fromLatin1(tipo));
}
QString Cabecalho240() { return LinhaTeste(240).Em(1, QStringLiteral("23700000")).Em(143, QStringLiteral("2")).Texto(); }
// Sequence numbers 00001 for the T, 00002 for the segment after it.
QString SegmentoT()
{
    return Registro240("3")
        .Em(9, QStringLiteral("00001"))
        .Em(14, QStringLiteral("T"))
        .Em(16, QStringLiteral("06"))
        .Em(38, QStringLiteral("NOSSO1"))
        .Texto();
}
QString Segmento(const char* letra, const QString& pago)
{
    return Registro240("3")
        .Em(9, QStringLiteral("00002"))
        .Em(14, QString::fromLatin1(letra))
        .Em(16, QStringLiteral("06"))
        .Em(78, pago)
        .Em(138, QStringLiteral("10012025"))
        .Em(146, QStringLiteral("13012025"))
        .Texto();
}

TEST_F(LinhasDanificadas, Cnab240SoOSegmentoUCompletaOT)
{
    ctx.DefineCodigoBanco(237);
    ctx.itemLayout = 0;
    ASSERT_TRUE(Le(ImportaRetornoCobrancaCNAB240,
                   {Cabecalho240(), Segmento("U", QStringLiteral("000000000000500")), SegmentoT(),
                    Segmento("U", QStringLiteral("000000000001100")), Segmento("Y", QStringLiteral("000009876543210")),
                    Segmento("W", QStringLiteral("TEXTO QUALQUER "))})
                    .concluiu);
    ASSERT_EQ(ctx.retorno.RecordCount(), 1);   // the U before any T gives nothing
    ctx.retorno.First();
    EXPECT_DOUBLE_EQ(ctx.retorno.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat(), 11.00);
    EXPECT_FALSE(ctx.retorno.FieldByName(QStringLiteral("DATA_MOVIMENTO")).IsNull());
    EXPECT_EQ(ctx.gravadas.size(), 2u);        // stored on T and on its U only
}

TEST_F(LinhasDanificadas, Cnab240UComValorInvalidoTiraOsFlagsDoTitulo)
{
    ctx.DefineCodigoBanco(237);
    ctx.itemLayout = 0;
    ASSERT_TRUE(Le(ImportaRetornoCobrancaCNAB240, {Cabecalho240(), SegmentoT(), Segmento("U", QStringLiteral("-00000000001100"))})
                    .concluiu);
    ASSERT_EQ(ctx.retorno.RecordCount(), 1);
    ctx.retorno.First();
    EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("EXECUTA_MOV_BANCARIO")).AsInteger(), 0);
    EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("EXECUTA_RET_INSTRUCAO")).AsInteger(), 0);
    EXPECT_DOUBLE_EQ(ctx.retorno.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat(), 0);
    EXPECT_EQ(ctx.erros.RecordCount(), 1);
    ASSERT_EQ(ctx.mensagens.size(), 1u);
}

TEST_F(LinhasDanificadas, RemessaNoLugarDoRetornoERecusada)
{
    ASSERT_TRUE(Le(ImportaRetornoCobrancaBradesco,
                   {LinhaTeste().Em(1, QStringLiteral("01REMESSA01COBRANCA")).Em(77, QStringLiteral("237")).Texto(),
                    Liquidacao().Texto()})
                    .abortou);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8("O arquivo CB.RET não é um retorno do Banco Bradesco: o cabeçalho "
                                                        "é de um arquivo de remessa. Nada foi importado."));
}

TEST_F(LinhasDanificadas, MarcaDeOrdemDeBytesEUtf8)
{
    const QString nome = QString::fromUtf8("JOSÉ CONCEIÇÃO");
    const QString detalhe = Liquidacao().Em(38, QStringLiteral("0000000042000000000012345")).Texto();
    // The name of a line put where the Bradesco layout keeps SEU_NUMERO's neighbour, and
    // the amount after it, so that a wrong decoding shifts the amount.
    QString comNome = detalhe;
    comNome.replace(218, nome.size(), nome);
    for (const QByteArray& inicio : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        SCOPED_TRACE(inicio.isEmpty() ? "UTF-8" : "BOM");
        ContextoRetornoMemoria ctx;
        ctx.cabecalhoDoBanco = false;
        ctx.liquida[{6, 237}] = 1;
        const QString caminho = QDir(pasta.path()).filePath(QStringLiteral("CB.RET"));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inicio + (Cabecalho400("237") + QStringLiteral("\r\n") + comNome + QStringLiteral("\r\n")).toUtf8());
        f.close();
        ctx.DefineArquivoImportado(caminho);
        ASSERT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaBradesco, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_DOUBLE_EQ(ctx.gravadas[0].value("VALOR_PAGO").toDouble(), 1500.00);
        EXPECT_TRUE(ctx.mensagens.empty());
    }
    EXPECT_EQ(DecodificaRetorno(QByteArray("JOS\xC9")), QString::fromUtf8("JOSÉ"));   // Windows-1252 stays
}

// ---- the bank code of the header, per reader ------------------------------------------

// For each reader family, a header code it accepts and one it refuses, with the refusal's
// whole text. CNAB 400 keeps the code at 77-79 of "02RETORNO..."; CNAB 240 at 1-3 of a
// header with "0" at 8 and "2" at 143. The Bradesco-layout readers also take Bradesco's
// own files (237) and Athena's (000); the readers of correspondent files take any code,
// so only a header that is no return header is refused there.
struct CasoCabecalho {
    const char* exportacao;
    int item;
    int banco;              // the return's bank (codigo_banco, and qryBanco for the generic ones)
    const char* aceito;
    const char* recusado;
    const char* doBanco;    // how the message names the reader's bank
    const char* achado;     // the refusal's reason; empty: "o cabeçalho indica o banco <recusado>"
};

const CasoCabecalho kCabecalhos[] = {
    {"ex_importa_retorno_cobranca_bradesco", 1, 237, "237", "341", "do Banco Bradesco", ""},
    {"ex_importa_retorno_cobranca_bradesco", 1, 237, "000", "   ", "do Banco Bradesco", "o cabeçalho indica o banco em branco"},
    {"ex_importa_retorno_cobranca_athena", 1, 237, "000", "033", "do Banco Athena", ""},
    {"ex_importa_retorno_cobranca_ouribank", 1, 712, "712", "341", "do Banco Ouribank", ""},
    {"ex_importa_retorno_cobranca_qi_quata", 1, 329, "329", "341", "do Banco QI SCD", ""},
    {"ex_importa_retorno_cobranca_bradesco_generica", 1, 94, "094", "341", "do BANCO GENERICO", ""},
    {"ex_importa_retorno_cobranca_bocombbm107", 1, 107, "107", "237", "do BANCO GENERICO", ""},
    {"ex_importa_retorno_cobranca_trend_bank", 1, 237, "237", "633", "da Factoring TrendBank", ""},
    {"ex_importa_retorno_cobranca_BMP", 1, 274, "274", "341", "do Banco BMP Money Plus", ""},
    {"ex_importa_retorno_cobranca_BMP", 1, 274, "237", "033", "do Banco BMP Money Plus", ""},
    {"ex_importa_retorno_cobranca_cruzeirodosul", 1, 229, "229", "237", "do Banco Cruzeiro do Sul", ""},
    {"ex_importa_retorno_cobranca_rendimento", 1, 633, "633", "237", "do Banco Rendimento", ""},
    {"ex_importa_retorno_cobranca_itau_jan00", 1, 341, "341", "237", "do Banco Itaú", ""},
    // C6 Bank's files carry its own code, the one its title and account lookups use.
    {"ex_importa_retorno_cobranca_c6bank", 1, 336, "336", "237", "do Banco Itaú", ""},
    {"ex_importa_retorno_cobranca_c6bank", 1, 336, "341", "033", "do Banco Itaú", ""},
    // UBS Pactual's titles go to Itaú as collateral: the return comes back under its own code
    // or under Itaú's, which its remittance's header carries.
    {"ex_importa_retorno_cobranca_ubspactual", 1, 208, "208", "237", "do Banco Ubs Pactual", ""},
    {"ex_importa_retorno_cobranca_ubspactual", 1, 208, "341", "033", "do Banco Ubs Pactual", ""},
    {"ex_importa_retorno_cobranca_kobold", 1, 341, "341", "237", "do Banco Itaú", ""},
    {"ex_importa_retorno_cobranca_safra", 1, 422, "422", "237", "do Banco Safra", ""},
    {"ex_importa_retorno_cobranca_hsbc", 1, 399, "399", "237", "do Banco HSBC", ""},
    {"ex_importa_retorno_cobranca_fibra", 1, 224, "224", "237", "do Banco Fibra", ""},
    {"ex_importa_retorno_cobranca_abc_brasil", 1, 246, "246", "237", "do Banco Abc Brasil", ""},
    {"ex_importa_retorno_cobranca_daycoval", 1, 707, "707", "237", "do Banco Daycoval", ""},
    {"ex_importa_retorno_cobranca_rural", 1, 453, "453", "237", "do Banco Rural", ""},
    {"ex_importa_retorno_cobranca_indusval", 1, 653, "653", "237", "do Indusval", ""},
    {"ex_importa_retorno_cobranca_pine", 1, 643, "643", "237", "do Banco Pine S/A", ""},
    {"ex_importa_retorno_cobranca_citibank", 1, 745, "745", "237", "do Banco CitiBank", ""},
    {"ex_importa_retorno_cobranca_brasil", 1, 1, "001", "237", "do Banco do Brasil", ""},
    {"ex_importa_retorno_cobranca_fidcs_exodus", 1, 1, "001", "237", "do Banco do Brasil", ""},
    {"ex_importa_retorno_cobranca_santander", 1, 33, "033", "341", "do Banco Santander", ""},
    {"ex_importa_retorno_cobranca_bic", 1, 320, "320", "033", "do Banco BIC", ""},
    {"ex_importa_retorno_cobranca_banconordeste", 1, 4, "004", "001", "do Banco Nordeste", ""},
    {"ex_importa_retorno_cobranca_industrial_brasil", 1, 604, "604", "237", "do Banco Industrial do Brasil", ""},
    {"ex_importa_retorno_cobranca_banestes", 1, 21, "021", "237", "do Banco Banestes", ""},
    {"ex_importa_retorno_cobranca_votorantim", 1, 655, "655", "237", "do Banco Votorantim", ""},
    {"ex_importa_retorno_cobranca_sicredi", 1, 748, "748", "237", "do Banco Sicredi", ""},
    {"ex_importa_retorno_cobranca_caixa", 1, 104, "104", "237", "do Banco Caixa", ""},
    {"ex_importa_retorno_cobranca_sicoob", 1, 756, "756", "001", "do Banco do Sicoob", ""},
    // Correspondents: the bank's own code, or a correspondent bank of the account's titles
    // (none here).
    {"ex_importa_retorno_cobranca_sofisa", 1, 637, "637", "001", "do Banco Sofisa", ""},
    {"ex_importa_retorno_cobranca_correspondente_autbank", 1, 341, "341", "237", "deste Banco", ""},
    // CNAB 240.
    {"ex_importa_retorno_cobranca_cnab240", 0, 341, "341", "237", "do Banco 341", ""},
    {"ex_importa_retorno_cobranca_sicoob", 0, 756, "756", "748", "do Banco do Sicoob", ""},
};

class CabecalhoDoBanco : public ::testing::Test {
protected:
    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, const CasoCabecalho& c, const QStringList& linhas)
    {
        ctx.cabecalhoDoBanco = false;
        ctx.itemLayout = c.item;
        ctx.DefineCodigoBanco(c.banco);
        ctx.banco.Append();
        ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(c.banco);
        ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("BANCO GENERICO"));
        ctx.banco.Post();
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB.RET"), linhas));
        exportacaoAtual = BuscaLayoutRetorno(QString::fromLatin1(c.exportacao));
        EXPECT_NE(exportacaoAtual, nullptr) << c.exportacao;
        return ExecutaRetorno(ChamaExportacao, ctx);
    }
    QTemporaryDir pasta;
};

QStringList Arquivo(const CasoCabecalho& c, const char* codigo, bool remessa = false)
{
    if (c.item == 0)
        return {LinhaTeste(240).Em(1, QString::fromLatin1(codigo) + QStringLiteral("00000")).Em(143, QStringLiteral("2")).Texto(),
                Registro240("3").Em(1, QString::fromLatin1(codigo)).Em(14, QStringLiteral("T")).Em(16, QStringLiteral("02")).Texto()};
    return {LinhaTeste()
                .Em(1, remessa ? QStringLiteral("01REMESSA01COBRANCA") : QStringLiteral("02RETORNO01COBRANCA"))
                .Em(77, QString::fromLatin1(codigo))
                .Texto(),
            Liquidacao().Em(109, QStringLiteral("02")).Texto(), LinhaTeste().Em(1, QStringLiteral("9")).Texto()};
}

TEST_F(CabecalhoDoBanco, CadaFamiliaAceitaOSeuCodigoERecusaOutro)
{
    for (const CasoCabecalho& c : kCabecalhos) {
        SCOPED_TRACE(std::string(c.exportacao) + " item " + std::to_string(c.item) + " " + c.aceito);
        {
            ContextoRetornoMemoria ctx;
            const ResultadoRetorno r = Le(ctx, c, Arquivo(c, c.aceito));
            EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
            for (const auto& m : ctx.mensagens)
                EXPECT_FALSE(m.first.contains(u"não é um retorno")) << m.first.toStdString();
        }
        ContextoRetornoMemoria ctx;
        const ResultadoRetorno r =
            Le(ctx, c, c.recusado ? Arquivo(c, c.recusado) : Arquivo(c, c.aceito, /*remessa=*/true));
        EXPECT_TRUE(r.abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        const QString achado = *c.achado ? QString::fromUtf8(c.achado)
                                         : QStringLiteral("o cabeçalho indica o banco ") + QString::fromLatin1(c.recusado);
        if (ctx.mensagens.size() != 1u) {
            ADD_FAILURE() << ctx.mensagens.size() << " mensagens";
            continue;
        }
        EXPECT_EQ(ctx.mensagens[0].first, QStringLiteral("O arquivo CB.RET não é um retorno %1: %2. Nada foi importado.")
                                              .arg(QString::fromUtf8(c.doBanco), achado));
        EXPECT_EQ(ctx.mensagens[0].second, TtipoMensagem::alerta);
    }
}

// ---- names stored in the demo and fixture data ---------------------------------------

TEST(NomesGravados, CadaLeitorECadaEscritorDosDadosEUmaExportacao)
{
    const QRegularExpression nome(QStringLiteral("'\\s*(ex_(?:importa_retorno|gera_remessa)_\\w+)\\s*'"));
    int vistos = 0;
    for (const QString& pasta : {(::kt::teste::PastaFonte() + QStringLiteral("/kevra/db")), (::kt::teste::PastaFonte() + QStringLiteral("/tests/fixtures/retorno"))}) {
        for (const QString& arquivo : QDir(pasta).entryList({QStringLiteral("*.sql")}, QDir::Files)) {
            QFile f(QDir(pasta).filePath(arquivo));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString texto = QString::fromUtf8(f.readAll());
            for (auto it = nome.globalMatch(texto); it.hasNext();) {
                const QString n = it.next().captured(1);
                ++vistos;
                const bool retorno = n.startsWith(u"ex_importa_retorno");
                EXPECT_TRUE((retorno ? NomesLayoutRetorno() : NomesLayoutRemessa()).contains(n))
                    << arquivo.toStdString() << ": " << n.toStdString();
            }
        }
    }
    EXPECT_GT(vistos, 5);
}

} // namespace
