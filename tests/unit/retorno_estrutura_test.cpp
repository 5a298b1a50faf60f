// The structure of a return file before it may post money: a CNAB 240 segment U given
// only to the T right before it, keys and amounts cut or padded by the line end, a
// second file or another bank's records inside a file, settling amounts out of bounds,
// detail lines no record reads, and the fees where the banks' files carry them.
#include "layouts/retorno/abc_brasil.h"
#include "layouts/retorno/brasil.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/cnab240.h"
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/itau.h"
#include "layouts/retorno/sofisa.h"

#include "support/contexto_retorno_memoria.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

// CNAB 240 records of bank 237, batch 0001.
LinhaTeste Registro240(const char* tipo)
{
    return LinhaTeste(240).Em(1, QStringLiteral("2370001")).Em(8, QString::fromLatin1(tipo));
}

QString Cabecalho240() { return Registro240("0").Em(143, QStringLiteral("2")).Texto(); }

QString T(int chave, int sequencia, const char* ocorrencia = "06")
{
    return Registro240("3")
        .Em(9, QStringLiteral("%1").arg(sequencia, 5, 10, QChar(u'0')))
        .Em(14, QStringLiteral("T"))
        .Em(16, QString::fromLatin1(ocorrencia))
        .Em(24, QStringLiteral("000000123456"))
        .Em(38, QStringLiteral("NOSSO%1").arg(chave))
        .Em(106, QStringLiteral("0000000042%1").arg(chave, 15, 10, QChar(u'0')))
        .Em(199, QStringLiteral("000000000000250"))
        .Texto();
}

// Paid (10000 + chave) cents, other expenses 1.50.
QString U(int chave, int sequencia, const char* pago = nullptr)
{
    return Registro240("3")
        .Em(9, QStringLiteral("%1").arg(sequencia, 5, 10, QChar(u'0')))
        .Em(14, QStringLiteral("U"))
        .Em(16, QStringLiteral("06"))
        .Em(78, pago ? QString::fromLatin1(pago) : QStringLiteral("%1").arg(10000 + chave, 15, 10, QChar(u'0')))
        .Em(108, QStringLiteral("000000000000150"))
        .Em(138, QStringLiteral("10012025"))
        .Em(146, QStringLiteral("13012025"))
        .Texto();
}

class EstruturaRetorno : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    ResultadoRetorno Le(ContextoRetornoMemoria& ctx, RotinaRetorno rotina, const QStringList& linhas)
    {
        ctx.cabecalhoDoBanco = false;   // the files are given whole, as a bank would send them
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), linhas));
        return ExecutaRetorno(rotina, ctx);
    }

    // Settled rows (EXECUTA_MOV_BANCARIO 1) as they stand at the end: title -> paid.
    static std::map<double, double> Baixas(ContextoRetornoMemoria& ctx)
    {
        std::map<double, double> r;
        for (ctx.retorno.First(); !ctx.retorno.Eof(); ctx.retorno.Next())
            if (ctx.retorno.FieldByName(QStringLiteral("EXECUTA_MOV_BANCARIO")).AsFloat() == 1)
                r[ctx.retorno.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat()] =
                    ctx.retorno.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat();
        return r;
    }

    static std::vector<int> NaoLidas(const ContextoRetornoMemoria& ctx)
    {
        std::vector<int> r;
        for (const auto& l : ctx.linhasNaoLidas())
            r.push_back(l.linha);
        return r;
    }

    QTemporaryDir pasta;
};

TEST_F(EstruturaRetorno, SegmentoUCompletaSoOTImediatamenteAnterior)
{
    struct Caso {
        const char* nome;
        QStringList detalhes;                 // lines 2 on
        std::map<double, double> baixas;
        std::vector<int> naoLidas;
    };
    const Caso casos[] = {
        {"pares em ordem", {T(1, 1), U(1, 2), T(2, 3), U(2, 4)}, {{1, 100.01}, {2, 100.02}}, {}},
        // The U of title 3, whose T was lost, never settles title 1; title 1's T is left alone.
        {"U de outro titulo", {T(1, 1), U(3, 6), T(2, 7), U(2, 8)}, {{2, 100.02}}, {2, 3}},
        // A second U does not overwrite the first.
        {"U repetido", {T(1, 1), U(1, 2), U(9, 3), T(2, 4), U(2, 5)}, {{1, 100.01}, {2, 100.02}}, {4}},
        {"U sem T", {U(1, 1), T(2, 2), U(2, 3)}, {{2, 100.02}}, {2}},
        {"T sem U no fim", {T(1, 1), U(1, 2), T(2, 3)}, {{1, 100.01}}, {4}},
        // A segment between T and U breaks the pair.
        {"Y entre T e U", {T(1, 1), Registro240("3").Em(9, QStringLiteral("00002")).Em(14, QStringLiteral("Y")).Texto(), U(1, 3)},
         {}, {2, 4}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, QStringList{Cabecalho240()} + c.detalhes).concluiu);
        EXPECT_EQ(Baixas(ctx), c.baixas);
        EXPECT_EQ(NaoLidas(ctx), c.naoLidas);
    }
}

TEST_F(EstruturaRetorno, ChaveCortadaNaoEncontraTitulo)
{
    // The line ends inside the key (116-130): 12345 would read as 1234.
    ContextoRetornoMemoria ctx;
    ctx.DefineCodigoBanco(237);
    ctx.itemLayout = 0;
    const QString cortada = T(12345, 1).left(128);
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), cortada, U(12345, 2)}).concluiu);
    for (const QString& chamada : ctx.chamadas)
        EXPECT_FALSE(chamada.startsWith(u"LocalizaSequencialTitulo")) << chamada.toStdString();
    ASSERT_EQ(ctx.retorno.RecordCount(), 1);
    ctx.retorno.First();
    EXPECT_EQ(ctx.retorno.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 0);

    // TrendBank takes its key (41-55) as the title without a lookup: a line that ends at
    // 53 would name title 123.
    ContextoRetornoMemoria trend;
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto();
    const QString curta = LinhaTeste().Em(1, QStringLiteral("1")).Em(31, QStringLiteral("0000000042000000000012345")).Texto().left(53);
    ASSERT_TRUE(Le(trend, ImportaRetornoCobrancaTrendBank, {cabecalho, curta}).concluiu);
    ASSERT_EQ(trend.gravadas.size(), 1u);
    EXPECT_EQ(trend.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 0);
}

TEST_F(EstruturaRetorno, ValoresEmBrancoComBrancosOuCortadosNaoLiquidam)
{
    struct Caso {
        const char* nome;
        QString u;
        bool liquida;
        const char* tarifa = "000000000000250";   // T 199-213
    };
    const QString tab = U(1, 2).left(77) + QStringLiteral("00000000000050\t") + U(1, 2).mid(92);
    const QString quinhentos = U(1, 2, "000000000000500");
    const Caso casos[] = {
        {"zeros a esquerda", quinhentos, true},
        {"brancos a esquerda", U(1, 2, "            500"), true},
        {"em branco", U(1, 2, "               "), false},
        {"branco a direita", U(1, 2, "00000000000050 "), false},
        {"tab no fim", tab, false},
        {"cortado antes da data de ocorrencia", U(1, 2).left(121), false},
        {"data de ocorrencia em branco", U(1, 2).left(137) + QString(8, u' ') + U(1, 2).mid(145), false},
        // Zeros with blanks on their right, as a bank's T gives a fee of none: zero.
        {"tarifa de zeros e brancos", quinhentos, true, "0000000000000  "},
        {"tarifa de brancos, zeros e brancos", quinhentos, true, "   0000000000  "},
        {"tarifa com digitos e brancos", quinhentos, false, "0000000000025  "},
        {"tarifa com branco no meio", quinhentos, false, "000000 00000000"},
        {"tarifa de zeros com branco no meio", quinhentos, false, "000000 0000000 "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        const QString t = T(1, 1).left(198) + QString::fromLatin1(c.tarifa) + T(1, 1).mid(213);
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), t, c.u}).concluiu);
        const auto baixas = Baixas(ctx);
        if (c.liquida) {
            EXPECT_EQ(baixas, (std::map<double, double>{{1, 5.0}}));
            EXPECT_EQ(ctx.erros.RecordCount(), 0);
        } else {
            EXPECT_TRUE(baixas.empty());
            ASSERT_EQ(ctx.erros.RecordCount(), 1);
            ctx.erros.First();
            EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("LINHA")).AsFloat(), 3);
            EXPECT_TRUE(ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString().startsWith(u"Linha 3 recusada"));
        }
    }

    // CNAB 400 (Bradesco's paid amount at 254-266).
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto();
    const auto detalhe = [](const char* pago) {
        return LinhaTeste()
            .Em(1, QStringLiteral("1"))
            .Em(38, QStringLiteral("0000000042000000000000001"))
            .Em(109, QStringLiteral("06"))
            .Em(111, QStringLiteral("100125"))
            .Em(254, QString::fromLatin1(pago))
            .Em(395, QStringLiteral("000002"))
            .Texto();
    };
    const struct {
        const char* nome;
        QString linha;
        bool liquida;
    } casos400[] = {
        {"zeros a esquerda", detalhe("0000000000500"), true},
        {"em branco", detalhe("             "), false},
        {"branco a direita", detalhe("000000000050 "), false},
        {"cortado", detalhe("0000000000500").left(260), false},
    };
    for (const auto& c : casos400) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, 237}] = 1;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaBradesco, {cabecalho, c.linha}).concluiu);
        const std::map<double, double> esperadas = c.liquida ? std::map<double, double>{{1, 5.0}} : std::map<double, double>{};
        EXPECT_EQ(Baixas(ctx), esperadas);
        EXPECT_EQ(ctx.erros.RecordCount(), c.liquida ? 0 : 1);
    }
}

TEST_F(EstruturaRetorno, OutroArquivoOuOutroBancoRecusaOArquivo)
{
    const QString outroBanco = QStringLiteral("341") + U(1, 2).mid(3);
    const QString outroLote = QStringLiteral("341") + Registro240("1").Texto().mid(3);
    const QStringList casos[] = {
        {Cabecalho240(), T(1, 1), outroBanco},
        {Cabecalho240(), outroLote, T(1, 1), U(1, 2)},
        // Another bank's file joined to this one.
        {Cabecalho240(), T(1, 1), U(1, 2), QStringLiteral("341") + Cabecalho240().mid(3), QStringLiteral("341") + T(2, 1).mid(3)},
        // A remittance header inside the file.
        {Cabecalho240(), T(1, 1), U(1, 2), Registro240("0").Em(143, QStringLiteral("1")).Texto()},
    };
    for (const QStringList& linhas : casos) {
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        EXPECT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, linhas).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.contains(u"Nada foi importado")) << ctx.mensagens[0].first.toStdString();
        if (&linhas == &casos[0]) {
            EXPECT_TRUE(ctx.mensagens[0].first.contains(u"a linha 3 é do banco 341, não do banco 237 do cabeçalho"))
                << ctx.mensagens[0].first.toStdString();
        }
    }

    // CNAB 400: another bank's file joined to this one.
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto();
    const QString detalhe = LinhaTeste().Em(1, QStringLiteral("1")).Em(109, QStringLiteral("06")).Texto();
    const QString outro = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("341")).Texto();
    ContextoRetornoMemoria ctx;
    EXPECT_TRUE(Le(ctx, ImportaRetornoCobrancaBradesco, {cabecalho, detalhe, outro, detalhe}).abortou);
    EXPECT_TRUE(ctx.gravadas.empty());
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_TRUE(ctx.mensagens[0].first.contains(u"a linha 3 é o cabeçalho de outro arquivo"))
        << ctx.mensagens[0].first.toStdString();
}

// A Bradesco header and detail line (title key `chave`, sequence `sequencia`), paid 5.00.
QString Cabecalho400() { return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto(); }
QString Detalhe400(int chave, int sequencia)
{
    return LinhaTeste()
        .Em(1, QStringLiteral("1"))
        .Em(38, QStringLiteral("0000000042%1").arg(chave, 15, 10, QChar(u'0')))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(254, QStringLiteral("0000000000500"))
        .Em(395, QStringLiteral("%1").arg(sequencia, 6, 10, QChar(u'0')))
        .Texto();
}

// The same record twice in one return (the same line again, or its content under another
// sequence number; a CNAB 240 T and U pair again, or a whole batch again under another
// number) is read once: the second reading is refused and named, with the line it repeats,
// in the return's errors and in a message at the end.
TEST_F(EstruturaRetorno, RegistroRepetidoNoArquivoELidoUmaVezSo)
{
    const QString lote = Registro240("1").Texto();
    const QString fimDoLote = Registro240("5").Texto();
    const auto doLote2 = [](const QString& l) { return l.left(3) + QStringLiteral("0002") + l.mid(7); };
    struct Caso {
        const char* nome;
        RotinaRetorno rotina;
        QStringList linhas;
        int liquidadas;
        std::vector<std::pair<int, int>> repetidas;   // line -> the line it repeats
    };
    const Caso casos[] = {
        {"a mesma linha", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), Detalhe400(1, 2), Detalhe400(2, 4)}, 2, {{3, 2}}},
        {"sob outra sequencia", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), Detalhe400(2, 3), Detalhe400(1, 4)}, 2,
         {{4, 2}}},
        {"outro titulo", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), Detalhe400(2, 3)}, 2, {}},
        {"o mesmo par T U", ImportaRetornoCobrancaCNAB240, {Cabecalho240(), T(1, 1), U(1, 2), T(1, 1), U(1, 2)}, 1, {{4, 2}, {5, 2}}},
        {"par sob outra sequencia", ImportaRetornoCobrancaCNAB240, {Cabecalho240(), T(1, 1), U(1, 2), T(2, 3), U(2, 4), T(1, 5), U(1, 6)}, 2,
         {{6, 2}, {7, 2}}},
        // One T with another U is another record: both are read.
        {"o mesmo T com outro U", ImportaRetornoCobrancaCNAB240, {Cabecalho240(), T(1, 1), U(1, 2), T(1, 3), U(1, 4, "000000000000900")}, 2, {}},
        {"o mesmo lote sob outro numero", ImportaRetornoCobrancaCNAB240,
         {Cabecalho240(), lote, T(1, 1), U(1, 2), T(2, 3), U(2, 4), fimDoLote, doLote2(lote), doLote2(T(1, 1)), doLote2(U(1, 2)),
          doLote2(T(2, 3)), doLote2(U(2, 4)), doLote2(fimDoLote)},
         2, {{9, 3}, {10, 3}, {11, 5}, {12, 5}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = c.rotina == ImportaRetornoCobrancaCNAB240 ? 0 : 1;
        ctx.liquida[{6, 237}] = 1;
        const ResultadoRetorno r = Le(ctx, c.rotina, c.linhas);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        int liquidadas = 0;
        for (ctx.retorno.First(); !ctx.retorno.Eof(); ctx.retorno.Next())
            liquidadas += ctx.retorno.FieldByName(QStringLiteral("EXECUTA_MOV_BANCARIO")).AsFloat() == 1;
        EXPECT_EQ(liquidadas, c.liquidadas);

        QStringList erros, linhas, avisos;
        for (const auto& [linha, anterior] : c.repetidas) {
            erros << QStringLiteral("%1|Linha %1 recusada: repete a linha %2 (o mesmo registro outra vez no arquivo); foi lida uma "
                                    "vez só.")
                         .arg(linha)
                         .arg(anterior);
            // A U whose T was refused is no record of its own: only the T is said.
            if (c.rotina != ImportaRetornoCobrancaCNAB240 || c.linhas[linha - 1][13] == u'T')
                linhas << QString::number(linha);
        }
        QStringList lidos;
        for (ctx.erros.First(); !ctx.erros.Eof(); ctx.erros.Next())
            lidos << ctx.erros.FieldByName(QStringLiteral("LINHA")).AsString() + u'|' +
                         ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
        if (c.rotina == ImportaRetornoCobrancaCNAB240)
            erros = erros.filter(QRegularExpression(QStringLiteral("^(%1)\\|").arg(linhas.join(u'|'))));
        EXPECT_EQ(lidos, c.repetidas.empty() ? QStringList() : erros);
        if (!c.repetidas.empty())
            avisos << QStringLiteral("%1 linha(s) recusada(s) por repetirem outra linha do arquivo (linhas %2): cada registro foi lido "
                                     "uma vez só.")
                          .arg(linhas.size())
                          .arg(linhas.join(QStringLiteral(", ")));
        QStringList mensagens;
        for (const auto& m : ctx.mensagens)
            mensagens << m.first;
        EXPECT_EQ(mensagens, avisos);
    }
}

// In a file of thousands of records a repeat is found however far from its first reading:
// right after it, thousands of lines later, and as the file's last record. The lines end
// early (a file whose records hold fewer characters than its layout's), so that the record
// count outgrows what the file's size suggests.
TEST_F(EstruturaRetorno, RegistroRepetidoLongeDoPrimeiroNumArquivoGrande)
{
    constexpr int kDetalhes = 3000;
    const auto detalhe = [](int chave) {
        return LinhaTeste(120)
            .Em(1, QStringLiteral("1"))
            .Em(38, QStringLiteral("0000000042%1").arg(chave, 15, 10, QChar(u'0')))
            .Em(109, QStringLiteral("02"))
            .Texto();
    };
    QStringList linhas{Cabecalho400()};
    for (int i = 1; i <= kDetalhes; ++i)
        linhas << detalhe(i);
    // Lines 2, 3 and 501 are titles 1, 2 and 500; they come again at 502, 2900 and last.
    linhas[501] = linhas[500];
    linhas[2899] = linhas[1];
    linhas[kDetalhes] = linhas[2];
    linhas << LinhaTeste().Em(1, QStringLiteral("9201237")).Em(395, QStringLiteral("%1").arg(kDetalhes + 2, 6, 10, QChar(u'0'))).Texto();

    ContextoRetornoMemoria ctx;
    ctx.DefineCodigoBanco(237);
    const ResultadoRetorno r = Le(ctx, ImportaRetornoCobrancaBradesco, linhas);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    QStringList erros;
    for (ctx.erros.First(); !ctx.erros.Eof(); ctx.erros.Next())
        erros << ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
    const auto repete = [](int linha, int anterior) {
        return QStringLiteral("Linha %1 recusada: repete a linha %2 (o mesmo registro outra vez no arquivo); foi lida uma vez só.")
            .arg(linha)
            .arg(anterior);
    };
    EXPECT_EQ(erros, (QStringList{repete(502, 501), repete(2900, 2), repete(kDetalhes + 1, 3)}));
    EXPECT_EQ(ctx.retorno.RecordCount(), kDetalhes - 3);
}

// A record that differs from the first one in a single character, wherever it stands (the
// sequence numbers apart), is another record and is read; only the last line, the first
// record again under another number, is refused as a repeat.
TEST_F(EstruturaRetorno, RegistroQueDifereEmUmCaractereNaoERepetido)
{
    const auto trocaEm = [](QString linha, int posicao) {
        const QChar c = linha[posicao - 1];
        linha[posicao - 1] = c.isDigit() ? QChar(u'0' + (c.digitValue() + 1) % 10) : QChar(u'1');
        return linha;
    };
    // Bradesco: every place of 2-394 (395-400 is the sequence number).
    QStringList bradesco{Cabecalho400(), Detalhe400(1, 2)};
    for (int p = 2; p <= 394; ++p)
        bradesco << trocaEm(Detalhe400(1, bradesco.size() + 1), p);
    bradesco << Detalhe400(1, bradesco.size() + 1);
    // CNAB 240: every place of a T and then of a U past the segment (1-8 and 14 say whose
    // record and of which kind it is, 9-13 is the sequence number).
    QStringList cnab240{Cabecalho240(), T(1, 1), U(1, 2)};
    for (int p = 15; p <= 240; ++p) {
        const int s = static_cast<int>(cnab240.size());
        cnab240 << trocaEm(T(1, s), p) << U(1, s + 1);
        cnab240 << T(1, s + 2) << trocaEm(U(1, s + 3), p);
    }
    cnab240 << T(1, static_cast<int>(cnab240.size())) << U(1, static_cast<int>(cnab240.size()) + 1);

    const struct {
        const char* nome;
        RotinaRetorno rotina;
        const QStringList& linhas;
        int itemLayout;
    } casos[] = {{"Bradesco", ImportaRetornoCobrancaBradesco, bradesco, 1}, {"CNAB 240", ImportaRetornoCobrancaCNAB240, cnab240, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = c.itemLayout;
        ctx.liquida[{6, 237}] = 1;
        const ResultadoRetorno r = Le(ctx, c.rotina, c.linhas);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        QStringList repetidas;
        for (ctx.erros.First(); !ctx.erros.Eof(); ctx.erros.Next()) {
            const QString mensagem = ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
            if (mensagem.contains(u"repete a linha"))
                repetidas << mensagem;
        }
        const int ultimo = static_cast<int>(c.linhas.size()) - (c.rotina == ImportaRetornoCobrancaCNAB240 ? 1 : 0);
        EXPECT_EQ(repetidas, QStringList{QStringLiteral("Linha %1 recusada: repete a linha 2 (o mesmo registro outra vez no arquivo); "
                                                        "foi lida uma vez só.")
                                             .arg(ultimo)});
    }
}

// A return is read whole or not at all: without its trailer (a file cut short, or still
// being copied) or with a trailer whose counts the file does not have, it is refused with a
// message that says so, and nothing is read.
TEST_F(EstruturaRetorno, ArquivoSemTrailerOuQueNaoTemOQueOTrailerContaERecusado)
{
    const auto trailer400 = [](const char* sequencia) {
        return LinhaTeste().Em(1, QStringLiteral("9201237")).Em(395, QString::fromLatin1(sequencia)).Texto();
    };
    const auto trailer240 = [](const char* lotes, const char* registros) {
        return Registro240("9").Em(1, QStringLiteral("23799999")).Em(18, QString::fromLatin1(lotes)).Em(24, QString::fromLatin1(registros)).Texto();
    };
    const QString lote = Registro240("1").Texto();
    const QString fimDoLote = Registro240("5").Texto();
    const QString semTrailer = QStringLiteral("O arquivo CB150101.RET não tem o registro final (trailer) do retorno: está incompleto, cortado "
                                              "ou ainda sendo copiado. Nada foi importado.");
    const auto conta = [](int linha, int noTrailer, const char* oQue, int lidos) {
        return QStringLiteral("O arquivo CB150101.RET está incompleto: o registro final (trailer, linha %1) conta %2 %3, e o arquivo "
                              "tem %4. Nada foi importado.")
            .arg(linha)
            .arg(noTrailer)
            .arg(QString::fromLatin1(oQue))
            .arg(lidos);
    };
    struct Caso {
        const char* nome;
        RotinaRetorno rotina;
        QStringList linhas;
        QString recusa;   // empty: read
    };
    const Caso casos[] = {
        {"400 sem trailer", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), Detalhe400(2, 3)}, semTrailer},
        {"400 cortado no meio", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), Detalhe400(2, 3).left(200)}, semTrailer},
        {"400 trailer que conta mais", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), trailer400("000009")},
         conta(3, 9, "registros", 3)},
        {"400 trailer que conta menos", ImportaRetornoCobrancaBradesco,
         {Cabecalho400(), Detalhe400(1, 2), Detalhe400(2, 3), trailer400("000002")}, conta(4, 2, "registros", 4)},
        {"400 trailer certo", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), trailer400("000003")}, {}},
        {"400 trailer sem contagem", ImportaRetornoCobrancaBradesco, {Cabecalho400(), Detalhe400(1, 2), trailer400("      ")}, {}},
        // A blank line among the records may have been counted as one.
        {"400 trailer que conta a linha em branco", ImportaRetornoCobrancaBradesco,
         {Cabecalho400(), Detalhe400(1, 2), QString(), trailer400("000004")}, {}},
        {"240 sem trailer", ImportaRetornoCobrancaCNAB240, {Cabecalho240(), lote, T(1, 1), U(1, 2), fimDoLote}, semTrailer},
        {"240 trailer que conta mais lotes", ImportaRetornoCobrancaCNAB240,
         {Cabecalho240(), lote, T(1, 1), U(1, 2), fimDoLote, trailer240("000002", "000006")}, conta(6, 2, "lotes", 1)},
        {"240 trailer que conta mais registros", ImportaRetornoCobrancaCNAB240,
         {Cabecalho240(), lote, T(1, 1), U(1, 2), fimDoLote, trailer240("000001", "000009")}, conta(6, 9, "registros", 6)},
        {"240 trailer certo", ImportaRetornoCobrancaCNAB240,
         {Cabecalho240(), lote, T(1, 1), U(1, 2), fimDoLote, trailer240("000001", "000006")}, {}},
        // A bank may count fewer than the file has (one BTG trailer counts 1 record of 8).
        {"240 trailer que conta menos", ImportaRetornoCobrancaCNAB240,
         {Cabecalho240(), lote, T(1, 1), U(1, 2), fimDoLote, trailer240("000001", "000001")}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.trailerDoArquivo = false;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = c.rotina == ImportaRetornoCobrancaCNAB240 ? 0 : 1;
        ctx.liquida[{6, 237}] = 1;
        const ResultadoRetorno r = Le(ctx, c.rotina, c.linhas);
        if (c.recusa.isEmpty()) {
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            EXPECT_TRUE(ctx.mensagens.empty());
            EXPECT_EQ(ctx.retorno.RecordCount(), 1);
            continue;
        }
        EXPECT_TRUE(r.abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_EQ(ctx.mensagens[0].first, c.recusa);
    }
}

TEST_F(EstruturaRetorno, CorrespondenteSoAceitaOsBancosDaConta)
{
    // The writers put the titles' correspondent bank (else the bank's own) in the header.
    struct Caso {
        const char* nome;
        RotinaRetorno rotina;
        const char* cabecalho;
        std::vector<int> correspondentes;
        bool aceito;
        double bancoDoRetorno = 0;   // the AutBank correspondent's own code
    };
    const Caso casos[] = {
        {"sofisa proprio", ImportaRetornoCobrancaSofisa, "637", {}, true},
        {"sofisa correspondente da conta", ImportaRetornoCobrancaSofisa, "341", {341}, true},
        {"sofisa arquivo do itau", ImportaRetornoCobrancaSofisa, "341", {}, false},
        {"sofisa arquivo do brasil", ImportaRetornoCobrancaSofisa, "001", {341}, false},
        {"voiter arquivo do santander", ImportaRetornoCobrancaVoiter, "033", {237}, false},
        {"sofisa v2 arquivo do itau", ImportaRetornoCobrancaSofisaV2, "341", {237}, false},
        {"prosper correspondente da conta", ImportaRetornoCobrancaProsper, "237", {237}, true},
        {"prosper arquivo do itau", ImportaRetornoCobrancaProsper, "341", {}, false},
        {"autbank proprio", ImportaRetornoCobrancaCorrespondenteAutBank, "623", {}, true, 623},
        {"autbank arquivo do brasil", ImportaRetornoCobrancaCorrespondenteAutBank, "001", {341}, false, 623},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.correspondentes = c.correspondentes;
        ctx.DefineCodigoBanco(c.bancoDoRetorno);
        const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QString::fromLatin1(c.cabecalho)).Texto();
        const QString detalhe = LinhaTeste().Em(1, QStringLiteral("1")).Em(109, QStringLiteral("02")).Texto();
        const ResultadoRetorno r = Le(ctx, c.rotina, {cabecalho, detalhe});
        EXPECT_EQ(r.concluiu, c.aceito);
        EXPECT_EQ(r.abortou, !c.aceito);
        EXPECT_EQ(ctx.gravadas.empty(), !c.aceito);
    }
}

TEST_F(EstruturaRetorno, ValorPagoForaDosLimitesEhRecusado)
{
    struct Caso {
        const char* nome;
        const char* pago;
        double valorTitulo;   // 0: no title value known
        bool liquida;
    };
    const Caso casos[] = {
        {"sem titulo ate 100 milhoes", "000010000000000", 0, true},
        {"sem titulo acima de 100 milhoes", "000010000000001", 0, false},
        {"mil vezes o titulo", "000000000100000", 1, true},
        {"acima de mil vezes o titulo", "000000000100001", 1, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        if (c.valorTitulo > 0) {
            ctx.retorno.BeforePost = [v = c.valorTitulo](kt::DataSet& ds) {
                ds.FieldByName(QStringLiteral("VALOR_TITULO")).SetAsFloat(v);
            };
        }
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), T(1, 1), U(1, 2, c.pago)}).concluiu);
        EXPECT_EQ(Baixas(ctx).size(), c.liquida ? 1u : 0u);
        EXPECT_EQ(ctx.erros.RecordCount(), c.liquida ? 0 : 1);
    }
}

TEST_F(EstruturaRetorno, TarifasDoT240EDoBancoDoBrasil)
{
    // CNAB 240: the T's fee (2.50) and the U's other expenses (1.50).
    ContextoRetornoMemoria ctx;
    ctx.DefineCodigoBanco(237);
    ctx.itemLayout = 0;
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), T(1, 1), U(1, 2)}).concluiu);
    ctx.retorno.First();
    EXPECT_DOUBLE_EQ(ctx.retorno.FieldByName(QStringLiteral("VALOR_DESPESA")).AsFloat(), 4.0);

    // Banco do Brasil CNAB 400: the fee at 182-188 (1.30) and the other expenses at 189-201
    // (0.20); a type "1" line, which the reader does not read, is said to be left unread.
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("001")).Texto();
    const QString sete = LinhaTeste()
                             .Em(1, QStringLiteral("7"))
                             .Em(39, QStringLiteral("0000000042000000000012345"))
                             .Em(109, QStringLiteral("02"))
                             .Em(182, QStringLiteral("0000130"))
                             .Em(189, QStringLiteral("0000000000020"))
                             .Em(254, QStringLiteral("0000000000000"))
                             .Texto();
    const QString um = LinhaTeste().Em(1, QStringLiteral("1")).Em(109, QStringLiteral("06")).Texto();
    ContextoRetornoMemoria bb;
    ASSERT_TRUE(Le(bb, ImportaRetornoCobrancaBrasil, {cabecalho, sete, um}).concluiu);
    ASSERT_EQ(bb.retorno.RecordCount(), 1);
    bb.retorno.First();
    EXPECT_DOUBLE_EQ(bb.retorno.FieldByName(QStringLiteral("VALOR_DESPESA")).AsFloat(), 1.5);
    EXPECT_EQ(NaoLidas(bb), std::vector<int>{3});
    ASSERT_EQ(bb.linhasNaoLidas().size(), 1u);
    EXPECT_TRUE(bb.linhasNaoLidas()[0].motivo.contains(u"tipo \"1\"")) << bb.linhasNaoLidas()[0].motivo.toStdString();
}

// A settling title line of a CNAB 400 reader: account key 42 and title key 12345 (the
// account key's 10 digits right before it), nosso número 12345678 where the reader takes
// it, occurrence 06 of 10/01/2025, paid 123.45 at 254, sequence 000002.
struct Leitor400 {
    const char* nome;
    RotinaRetorno rotina;
    const char* banco;          // header's bank code (77-79)
    const char* tipo;           // record type
    int chave;                  // the title key's start (15 digits)
    int nossoNumero;            // 0: the reader looks no title up by it
    int liquidacao;             // bank of BuscaInstrucaoBancoLiquida; 0: the reader's own list
};

QString Detalhe400(const Leitor400& e, bool comChave = true)
{
    LinhaTeste l;
    l.Em(1, QString::fromLatin1(e.tipo))
        .Em(e.chave - 10, QStringLiteral("0000000042"))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(395, QStringLiteral("000002"));
    if (comChave)
        l.Em(e.chave, QStringLiteral("000000000012345"));
    if (e.nossoNumero > 0)
        l.Em(e.nossoNumero, QStringLiteral("12345678"));
    return l.Texto();
}

QString Troca(const QString& linha, int posicao, const QString& texto)
{
    return linha.left(posicao - 1) + texto + linha.mid(posicao - 1 + texto.size());
}

// Rows given a title, and the lookups by nosso número that ran with this text.
bool ProcurouPor(const ContextoRetornoMemoria& ctx, const QString& nossoNumero)
{
    for (const QString& c : ctx.chamadas)
        if (c.startsWith(u"LocalizaSequencialTitulo(") && c.contains(QStringLiteral(", ") + nossoNumero + QStringLiteral(", ")))
            return true;
    return false;
}

bool AlgumTitulo(const ContextoRetornoMemoria& ctx)
{
    for (const QVariantMap& g : ctx.gravadas)
        if (g.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble() != 0)
            return true;
    return false;
}

// Every field a settling line uses is checked before the line posts anything: digits
// where a number is, blanks only where the layout allows them, nothing cut by the end of
// the line, nothing padded after the digits of an amount. The line refused becomes an
// error row naming the line and the field; a cut key or nosso número finds no title.
TEST_F(EstruturaRetorno, CamposHostisNaoLiquidamENomeiamLinhaECampo)
{
    const Leitor400 leitores[] = {
        {"bradesco", ImportaRetornoCobrancaBradesco, "237", "1", 48, 71, 237},
        {"itau", ImportaRetornoCobrancaItauNovoCNAB400, "341", "1", 48, 63, 341},
        {"banco do brasil", ImportaRetornoCobrancaBrasil, "001", "7", 49, 64, 1},
        {"trendbank", ImportaRetornoCobrancaTrendBank, "237", "1", 41, 0, 0},
    };
    struct Hostil {
        const char* nome;
        std::function<QString(const Leitor400&)> linha;
        const char* campo;      // named by the error row; null: the line is cut before its occurrence
    };
    const auto troca = [](int posicao, const char* texto) {
        return [=](const Leitor400& e) { return Troca(Detalhe400(e), posicao, QString::fromLatin1(texto)); };
    };
    const Hostil hostis[] = {
        {"letra no valor pago", troca(254, "00000000123A5"), "VALOR_PAGO (posição 254, 13 caracteres)"},
        {"valor pago em branco", troca(254, "             "), "VALOR_PAGO (posição 254"},
        {"branco depois do valor", troca(254, "000000001234 "), "VALOR_PAGO (posição 254"},
        {"tab depois do valor", troca(254, "000000001234\t"), "VALOR_PAGO (posição 254"},
        {"NUL depois do valor",
         [](const Leitor400& e) { return Troca(Detalhe400(e), 254, QStringLiteral("000000001234") + QChar(0)); },
         "VALOR_PAGO (posição 254"},
        {"data do movimento em branco", troca(111, "      "), "DATA_MOVIMENTO (posição 111"},
        {"letra no número da linha", troca(395, "00000X"), "LINHA (posição 395, 6 caracteres)"},
        // 12345 would read as 1234; the cut also takes the occurrence, so nothing settles.
        {"chave cortada", [](const Leitor400& e) { return Detalhe400(e).left(e.chave + 13); }, nullptr},
    };
    for (const Leitor400& e : leitores) {
        const QString cabecalho =
            LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QString::fromLatin1(e.banco)).Texto();
        const auto prepara = [&e](ContextoRetornoMemoria& ctx) {
            if (e.liquidacao)
                ctx.liquida[{6, e.liquidacao}] = 1;
            ctx.titulosPorNossoNumero[QStringLiteral("1234")] = 99;
        };
        {
            SCOPED_TRACE(e.nome);
            ContextoRetornoMemoria ctx;
            prepara(ctx);
            ASSERT_TRUE(Le(ctx, e.rotina, {cabecalho, Detalhe400(e)}).concluiu);
            ASSERT_EQ(Baixas(ctx), (std::map<double, double>{{12345, 123.45}}));
        }
        for (const Hostil& h : hostis) {
            SCOPED_TRACE(std::string(e.nome) + ": " + h.nome);
            ContextoRetornoMemoria ctx;
            prepara(ctx);
            ASSERT_TRUE(Le(ctx, e.rotina, {cabecalho, h.linha(e)}).concluiu);
            EXPECT_TRUE(Baixas(ctx).empty());
            if (!h.campo) {
                EXPECT_FALSE(AlgumTitulo(ctx));
                for (const QString& c : ctx.chamadas)
                    EXPECT_FALSE(c.startsWith(u"LocalizaSequencialTitulo(") && c.contains(u", 1234, ")) << c.toStdString();
                continue;
            }
            ASSERT_EQ(ctx.erros.RecordCount(), 1);
            ctx.erros.First();
            EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("LINHA")).AsFloat(), 2);
            const QString mensagem = ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
            EXPECT_TRUE(mensagem.startsWith(u"Linha 2 recusada")) << mensagem.toStdString();
            EXPECT_TRUE(mensagem.contains(QString::fromUtf8(h.campo))) << mensagem.toStdString();
        }
        if (e.nossoNumero == 0)
            continue;
        // No title key, and the line ends inside the nosso número: 1234 is another title's.
        SCOPED_TRACE(std::string(e.nome) + ": nosso número cortado");
        ContextoRetornoMemoria ctx;
        prepara(ctx);
        ASSERT_TRUE(Le(ctx, e.rotina, {cabecalho, Detalhe400(e, false).left(e.nossoNumero + 3)}).concluiu);
        EXPECT_FALSE(ProcurouPor(ctx, QStringLiteral("1234")));
        EXPECT_FALSE(AlgumTitulo(ctx));
        EXPECT_TRUE(Baixas(ctx).empty());
    }
}

// The same over CNAB 240's T and U: the U's amounts and dates, the T's key and nosso
// número (bank 341 settles on the T, so its cut nosso número is an error row of its own).
TEST_F(EstruturaRetorno, CamposHostisDoT240EDoU)
{
    struct Caso {
        const char* nome;
        QString t, u;
        const char* campo;       // named by the error row; null: no error row, no title
        int linhaDoErro = 3;
    };
    const QString t = T(1, 1), u = U(1, 2);
    const QString semChave = Troca(t, 106, QString(25, u' '));
    const Caso casos[] = {
        {"letra no valor pago", t, Troca(u, 78, QStringLiteral("0000000000100A1")), "VALOR_PAGO (posição 78, 15 caracteres)"},
        {"valor pago em branco", t, Troca(u, 78, QString(15, u' ')), "VALOR_PAGO (posição 78"},
        {"NUL depois do valor", t, Troca(u, 78, QStringLiteral("00000000001000") + QChar(0)), "VALOR_PAGO (posição 78"},
        {"letra na data de crédito", t, Troca(u, 146, QStringLiteral("1301202X")), "DATA_CREDITO (posição 146, 8 caracteres)"},
        {"data do movimento em branco", t, Troca(u, 138, QString(8, u' ')), "DATA_MOVIMENTO (posição 138"},
        {"letra nas outras despesas", t, Troca(u, 108, QStringLiteral("00000000000015O")), "VALOR_DESPESA (posição 108"},
        // A T cut before its key's end gives no title lookup; the pair does not settle on a
        // row without a title either: the T's fields are checked as the U's.
        {"chave cortada", t.left(128), u, "segmento T da linha 2: chave do título (posição 116, 15 caracteres)"},
        {"nosso número cortado sem chave", semChave.left(41), u, "segmento T da linha 2: NOSSO_NUMERO (posição 38, 20 caracteres)"},
        {"T cortado na ocorrência", t.left(17), u, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        ctx.titulosPorNossoNumero[QStringLiteral("NOS")] = 99;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), c.t, c.u}).concluiu);
        const auto baixas = Baixas(ctx);
        EXPECT_TRUE(baixas.empty() || (baixas.size() == 1 && baixas.begin()->first == 0));
        if (!c.campo) {
            EXPECT_FALSE(AlgumTitulo(ctx));
            EXPECT_FALSE(ProcurouPor(ctx, QStringLiteral("NOS")));
            EXPECT_FALSE(ProcurouPor(ctx, QStringLiteral("NOSSO")));
            continue;
        }
        ASSERT_EQ(ctx.erros.RecordCount(), 1);
        ctx.erros.First();
        EXPECT_EQ(ctx.erros.FieldByName(QStringLiteral("LINHA")).AsFloat(), c.linhaDoErro);
        const QString mensagem = ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Linha %1 recusada").arg(c.linhaDoErro))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QString::fromUtf8(c.campo))) << mensagem.toStdString();
        EXPECT_FALSE(ProcurouPor(ctx, QStringLiteral("NOS")));
    }

    // Bank 341 settles on the T (occurrence 06): a T that ends inside its nosso número
    // (41-49) with no key ("SO" of "NOSSO1") is refused by name and looks nothing up.
    ContextoRetornoMemoria itau;
    itau.DefineCodigoBanco(341);
    itau.itemLayout = 0;
    itau.titulosPorNossoNumero[QStringLiteral("SO")] = 99;
    const auto doItau = [](const QString& linha) { return QStringLiteral("341") + linha.mid(3); };
    ASSERT_TRUE(Le(itau, ImportaRetornoCobrancaCNAB240, {doItau(Cabecalho240()), doItau(semChave).left(42), doItau(u)}).concluiu);
    EXPECT_FALSE(ProcurouPor(itau, QStringLiteral("SO")));
    EXPECT_FALSE(AlgumTitulo(itau));
    ASSERT_GE(itau.erros.RecordCount(), 1);
    itau.erros.First();
    const QString mensagem = itau.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
    EXPECT_TRUE(mensagem.startsWith(u"Linha 2 recusada")) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(u"NOSSO_NUMERO (posição 41, 9 caracteres)")) << mensagem.toStdString();
}

// A T cut at any position of its fee (199-213) would record 0.12 or 0.01 for 1.25 on the
// row its U settles, and one that ends anywhere from 17 to 129 (inside its key) gives no
// title lookup while its U settles on a row without a title: the
// pair does not settle, and the error row names the T's field.
TEST_F(EstruturaRetorno, TCortadoNaTarifaNaoLiquidaOPar)
{
    const QString t = T(1, 1), u = U(1, 2);
    std::vector<int> fins;
    for (int fim = 18; fim <= 130; ++fim)
        fins.push_back(fim);
    for (int fim = 199; fim <= 213; ++fim)
        fins.push_back(fim);
    for (int fim : fins) {
        SCOPED_TRACE(fim);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), t.left(fim - 1), u}).concluiu);
        EXPECT_TRUE(Baixas(ctx).empty());
        if (fim <= 130) {
            EXPECT_FALSE(AlgumTitulo(ctx));
        }
        ASSERT_EQ(ctx.erros.RecordCount(), 1);
        ctx.erros.First();
        const QString mensagem = ctx.erros.FieldByName(QStringLiteral("MENSAGEM")).AsString();
        EXPECT_TRUE(mensagem.contains(fim >= 199 ? u"segmento T da linha 2: VALOR_DESPESA (posição 199, 15 caracteres)"
                                                 : u"segmento T da linha 2: "))
            << mensagem.toStdString();
    }
    // The whole T settles, its fee added to the U's expenses.
    ContextoRetornoMemoria ctx;
    ctx.DefineCodigoBanco(237);
    ctx.itemLayout = 0;
    ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), t, u}).concluiu);
    EXPECT_EQ(Baixas(ctx), (std::map<double, double>{{1, 100.01}}));
    ctx.retorno.First();
    EXPECT_DOUBLE_EQ(ctx.retorno.FieldByName(QStringLiteral("VALOR_DESPESA")).AsFloat(), 4.00);
}

// A key is a key in the form the writers write the control field: the account key and the
// title key zero-filled to their widths. Blanks around its digits, a blank, a tab or a NUL
// inside or after them (12345 that lost digits would read as 123), a letter: the field is
// not the module's and names no title, in CNAB 400 (38-62) and CNAB 240 (T 106-130) alike.
TEST_F(EstruturaRetorno, ChavesComBrancosOuControlesNaoNomeiamTitulo)
{
    const struct {
        const char* nome;
        QString chave;          // the 15 positions of the title key
        double lida;
    } casos[] = {
        {"zeros a esquerda", QStringLiteral("000000000012345"), 12345},
        // Not zero-filled to its width: not the form the writers write, no key.
        {"brancos a esquerda", QStringLiteral("          12345"), 0},
        {"alinhada a esquerda", QStringLiteral("12345          "), 0},
        {"brancos depois dos zeros e digitos", QStringLiteral("0000000000123  "), 0},
        {"tab depois", QStringLiteral("0000000000123\t\t"), 0},
        {"NUL depois", QStringLiteral("0000000000123") + QChar(0) + QChar(0), 0},
        {"branco no meio", QStringLiteral("0000000001 2345"), 0},
        {"branco no meio alinhada a esquerda", QStringLiteral("123 45         "), 0},
        {"tab no meio", QStringLiteral("0000000001\t2345"), 0},
        {"letra", QStringLiteral("00000000001234X"), 0},
        {"brancos dos dois lados", QStringLiteral("   12345       "), 0},
    };
    const QString cabecalho400 = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(c.chave.size(), 15);
        const QString linha = LinhaTeste()
                                  .Em(1, QStringLiteral("1"))
                                  .Em(38, QStringLiteral("0000000042") + c.chave)
                                  .Em(109, QStringLiteral("06"))
                                  .Em(111, QStringLiteral("100125"))
                                  .Em(254, QStringLiteral("0000000008000"))
                                  .Em(395, QStringLiteral("000002"))
                                  .Texto();
        ContextoRetornoMemoria ctx400;
        ctx400.liquida[{6, 237}] = 1;
        ASSERT_TRUE(Le(ctx400, ImportaRetornoCobrancaBradesco, {cabecalho400, linha}).concluiu);
        EXPECT_TRUE(ctx400.chamadas.contains(QStringLiteral("LocalizaSequencialTitulo(237, %1, , 0)").arg(c.lida)))
            << ctx400.chamadas.join(u'\n').toStdString();
        EXPECT_EQ(Baixas(ctx400), (std::map<double, double>{{c.lida, 80.00}}));

        ContextoRetornoMemoria ctx240;
        ctx240.DefineCodigoBanco(237);
        ctx240.itemLayout = 0;
        const QString t = Troca(T(1, 1), 106, QStringLiteral("0000000007") + c.chave);
        ASSERT_TRUE(Le(ctx240, ImportaRetornoCobrancaCNAB240, {Cabecalho240(), t, U(1, 2, "000000000000500")}).concluiu);
        bool achou = false;
        for (const QString& chamada : std::as_const(ctx240.chamadas))
            achou = achou || chamada.startsWith(QStringLiteral("LocalizaSequencialTitulo(237, %1, ").arg(c.lida));
        EXPECT_TRUE(achou) << ctx240.chamadas.join(u'\n').toStdString();
        EXPECT_EQ(Baixas(ctx240), (std::map<double, double>{{c.lida, 5.00}}));
    }
}

// Sifra/Opinião's writer puts the control field at 352-376, where a protest line of the
// Bradesco return layout holds the notary office and the protocol (369-380): a key is read
// there only in the form the writer writes (25 digits, an account key first).
TEST_F(EstruturaRetorno, SifraOpiniaoLeAChaveSoNaFormaDoEscritor)
{
    const QString cabecalho = LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto();
    const auto linha = [](const char* ocorrencia) {
        return LinhaTeste()
            .Em(1, QStringLiteral("1"))
            .Em(109, QString::fromLatin1(ocorrencia))
            .Em(111, QStringLiteral("100125"))
            .Em(254, QStringLiteral("0000000003790"))
            .Em(395, QStringLiteral("000002"));
    };
    const struct {
        const char* nome;
        QString linha;
        double chave;
    } casos[] = {
        {"do escritor", linha("06").Em(352, QStringLiteral("0000000042000000000012345")).Texto(), 12345},
        {"protesto", linha("23").Em(369, QStringLiteral("01")).Em(371, QStringLiteral("0001123456")).Texto(), 0},
        {"protesto com zeros", linha("23").Em(352, QString(17, u'0')).Em(369, QStringLiteral("01")).Em(371, QStringLiteral("0001123456")).Texto(), 0},
        {"protesto sem cartório", linha("23").Em(352, QString(17, u'0')).Em(369, QString(12, u'0')).Texto(), 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, 348}] = 1;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaSifraOpiniao, {cabecalho, c.linha}).concluiu);
        EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("LocalizaSequencialTitulo(348, %1, , 0)").arg(c.chave)))
            << ctx.chamadas.join(u'\n').toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 1u);
        EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), c.chave);
        EXPECT_EQ(ctx.gravadas[0].value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), c.chave > 0 ? 42 : 0);
    }
}

// A file that is not a collection return (a statement, a payment file of the same layout)
// is refused with a message that says so, and nothing is read; a header that is neither a
// return's nor a remittance's (a header squeezed by one position) is not called a remittance.
TEST_F(EstruturaRetorno, ArquivoQueNaoEhDeCobrancaEhRecusadoDizendoOQueE)
{
    const QString lote = Registro240("1").Em(9, QStringLiteral("T01")).Texto();
    const QString segmentoA = Registro240("3").Em(9, QStringLiteral("00001")).Em(14, QStringLiteral("A")).Texto();
    const QString segmentoE = Registro240("3").Em(9, QStringLiteral("00001")).Em(14, QStringLiteral("E")).Texto();
    const struct {
        const char* nome;
        RotinaRetorno rotina;
        int item;
        QStringList linhas;
        const char* achado;
    } casos[] = {
        {"extrato CNAB 240", ImportaRetornoCobrancaCNAB240, 0,
         {Cabecalho240(), Registro240("1").Em(9, QStringLiteral("E04")).Texto(), segmentoE, Registro240("9").Texto()},
         "o lote da linha 2 é do serviço 04 (extrato ou pagamento), não de cobrança"},
        {"pagamentos CNAB 240", ImportaRetornoCobrancaCNAB240, 0,
         {Cabecalho240(), Registro240("1").Em(9, QStringLiteral("C20")).Texto(), segmentoA, Registro240("9").Texto()},
         "o lote da linha 2 é do serviço 20 (extrato ou pagamento), não de cobrança"},
        {"segmentos sem título", ImportaRetornoCobrancaCNAB240, 0, {Cabecalho240(), lote, segmentoA, Registro240("9").Texto()},
         "nenhum registro de detalhe é de um título (segmentos T e U): não é um arquivo de cobrança"},
        {"extrato CNAB 400", ImportaRetornoCobrancaBradesco, 1,
         {LinhaTeste().Em(1, QStringLiteral("02RETORNO03EXTRATO")).Em(77, QStringLiteral("237")).Texto()},
         "o cabeçalho é de um arquivo do serviço EXTRATO, não de cobrança"},
        {"outro código de serviço CNAB 400", ImportaRetornoCobrancaBradesco, 1,
         {LinhaTeste().Em(1, QStringLiteral("02RETORNO05")).Em(77, QStringLiteral("237")).Texto()},
         "o cabeçalho é de um arquivo do serviço 05, não de cobrança"},
        // A return header whose 143 moved one position left: the generation date's first
        // digit is where the file's kind is.
        {"cabeçalho 240 espremido", ImportaRetornoCobrancaCNAB240, 0,
         {Cabecalho240().left(100) + Cabecalho240().mid(101, 41) + QStringLiteral("2150320191") + QString(88, u' ')},
         "o primeiro registro não é um cabeçalho de retorno"},
        {"remessa 240", ImportaRetornoCobrancaCNAB240, 0,
         {Registro240("0").Em(143, QStringLiteral("115032019")).Texto()}, "o cabeçalho é de um arquivo de remessa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = c.item;
        EXPECT_TRUE(Le(ctx, c.rotina, c.linhas).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.contains(QString::fromUtf8(c.achado))) << ctx.mensagens[0].first.toStdString();
    }
    // The same in UTF-8 (the lines decoded before they are looked at), and a statement's
    // batch after a line of another bank, which the file's structure refuses on its own:
    // the message says the service, in either code.
    const QString cabecalhoUtf8 = Registro240("0").Em(73, QStringLiteral("COBRANÇA LTDA")).Em(143, QStringLiteral("2")).Texto();
    const QString outroBanco = Registro240("3").Em(1, QStringLiteral("3410001")).Em(9, QStringLiteral("00001")).Em(14, QStringLiteral("T")).Texto();
    const QString extrato = Registro240("1").Em(9, QStringLiteral("E04")).Texto();
    const struct {
        const char* nome;
        QStringList linhas;
        bool utf8;
        const char* achado;
    } servicos[] = {
        {"extrato em UTF-8", {cabecalhoUtf8, extrato, segmentoE, Registro240("9").Texto()}, true,
         "o lote da linha 2 é do serviço 04 (extrato ou pagamento), não de cobrança"},
        {"segmentos sem título em UTF-8", {cabecalhoUtf8, lote, segmentoA, Registro240("9").Texto()}, true,
         "nenhum registro de detalhe é de um título (segmentos T e U): não é um arquivo de cobrança"},
        {"extrato depois de outro banco", {Cabecalho240(), outroBanco, extrato, segmentoE, Registro240("9").Texto()}, false,
         "o lote da linha 3 é do serviço 04 (extrato ou pagamento), não de cobrança"},
        {"extrato depois de outro banco em UTF-8", {cabecalhoUtf8, outroBanco, extrato, segmentoE, Registro240("9").Texto()}, true,
         "o lote da linha 3 é do serviço 04 (extrato ou pagamento), não de cobrança"},
    };
    for (const auto& c : servicos) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineCodigoBanco(237);
        ctx.itemLayout = 0;
        ctx.cabecalhoDoBanco = false;
        QString caminho = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), c.linhas);
        if (c.utf8) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((c.linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        }
        ctx.DefineArquivoImportado(caminho);
        EXPECT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaCNAB240, ctx).abortou);
        EXPECT_TRUE(ctx.gravadas.empty());
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_TRUE(ctx.mensagens[0].first.contains(QString::fromUtf8(c.achado))) << ctx.mensagens[0].first.toStdString();
    }
    // The collection services read as before.
    for (const char* servico : {"02RETORNO01COBRANCA", "02RETORNO01COBR. SIMPLES", "02RETORNO00000000000000000", "02RETORNO"}) {
        SCOPED_TRACE(servico);
        ContextoRetornoMemoria ctx;
        ASSERT_TRUE(Le(ctx, ImportaRetornoCobrancaBradesco,
                       {LinhaTeste().Em(1, QString::fromLatin1(servico)).Em(77, QStringLiteral("237")).Texto(),
                        LinhaTeste().Em(1, QStringLiteral("1")).Em(109, QStringLiteral("02")).Em(395, QStringLiteral("000002")).Texto()})
                        .concluiu);
        EXPECT_EQ(ctx.gravadas.size(), 1u);
    }
}

} // namespace
