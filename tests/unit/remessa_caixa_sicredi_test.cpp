// The Caixa and Sicredi writers and the boleto message builder they share, with the
// host's template and lookups answered in memory; their golden files are rows of the
// writer table (remessa_escritores_test.cpp), over the same rows and lookups.
#include "layouts/remessa/caixa.h"
#include "layouts/remessa/mensagem_boleto.h"
#include "layouts/remessa/sicredi.h"

#include "core/erros.h"
#include "support/arquivo_esperado.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include "remessa_linhas_caixa_sicredi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using kt::layouts::ConsultasBoleto;

// Fixture that lends the writers in-memory lookups through one global setting: SetUp puts them in
// place and TearDown puts the former ones back.
class CaixaSicredi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        // The registered pointer is to a member of this fixture, so the one it replaces is kept
        // for TearDown; without the swap back, later tests would be left with a pointer to a
        // destroyed object.
        anterior = kt::layouts::DefineConsultas(&consultas);
    }
    void TearDown() override { kt::layouts::DefineConsultas(anterior); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        // The counter rises before it is used, giving CX1.REM, CX2.REM and so on, so a test that
        // asks for several contexts does not find the file of an earlier one at its path.
        c->DefineNomeArquivo(pasta.filePath(QStringLiteral("CX%1.REM").arg(++arquivos)));
        c->itemLayout = item;
        AdicionaLinhasCaixaSicredi(c->qryRemessaCNAB400());
        return c;
    }

    // Registros leaves the CR on each record, so one of 400 characters arrives with 401; the chop
    // goes through a reference and alters the list that is returned.
    static QList<QByteArray> Linhas(const ResultadoRemessa& r)
    {
        QList<QByteArray> l = Registros(r.arquivo);
        for (QByteArray& b : l)
            b.chop(1);
        return l;
    }

    QTemporaryDir pasta;
    ConsultasMemoria consultas;
    ConsultasBoleto* anterior = nullptr;
    int arquivos = 0;
};

// Sicredi's writers over the Caixa rows as they are (Sicredi's species not set); the Caixa
// writers' refusals, and both banks' expected files, are rows of the table of
// remessa_escritores_test.cpp.
TEST_F(CaixaSicredi, RecusaOsOutrosLayouts)
{
    struct Caso {
        RotinaRemessa rotina;
        const char* banco;
    };
    for (const Caso& k : std::vector<Caso>{{GeraRemessaCobrancaSicredi, "Sicredi"},
                                           {GeraRemessaCobrancaSicrediv1, "Sicredi"}}) {
        // Item 1, the default of Contexto, is left out because the writers accept it. Item 0 has
        // its own message, which names CNAB240; 2, 3 and -1 share the general one.
        for (int item : {0, 2, 3, -1}) {
            SCOPED_TRACE(std::string(k.banco) + " " + std::to_string(item));
            auto c = Contexto(item);
            EscreveAnterior(c->nome_arquivo());
            const QString msg = item == 0
                ? QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco %1.").arg(k.banco)
                : QString::fromUtf8("Layout não disponível para o Banco %1.").arg(k.banco);
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(k.rotina, *c), *c, msg));
        }
    }
}

// The records each writer writes for the two rows, and positions the variants change.
TEST_F(CaixaSicredi, RegistrosECamposDasVersoes)
{
    // Positions count from 1 and include both ends: 31 to 46 is 16 characters, read below as
    // mid(30, 16).
    struct Trecho {
        int linha, inicio, fim;
        const char* esperado;
    };
    struct Caso {
        const char* nome;
        RotinaRemessa rotina;
        // First character of each record in file order. In 0126719 the first row gives 1, 2, 6 and
        // 7 and the second a 1 alone, between header and trailer; in 01267129 the second row also
        // gives a 2.
        QByteArray tipos;
        std::vector<Trecho> trechos;
    };
    const std::vector<Caso> casos = {
        {"caixa v2", GeraRemessaCobrancaCaixaV2, "01219",
         {{1, 31, 46, "0567890         "}, {1, 101, 104, "007 "}, {2, 18, 27, "0000567890"},
          {2, 74, 85, "    2802250 "}, {3, 18, 27, "1234567890"}}},
        {"caixa v3", GeraRemessaCobrancaCaixaV3, "01219",
         {{1, 31, 46, "5678900         "}, {2, 74, 85, "   1      0 "}, {2, 157, 158, "09"}}},
        // Row 1: bank prints, guarantor, discount; row 2: company prints, neither.
        {"sicredi", GeraRemessaCobrancaSicredi, "0126719",
         {{1, 27, 45, "1234599888777000166"}, {1, 77, 94, "748SICREDI        "}, {1, 95, 117, "00150125        0000042"},
          {1, 391, 400, "2.00000001"},
          {2, 2, 4, "C A"}, {2, 48, 74, "               20250115 S A"}, {2, 93, 96, "0250"},
          {2, 111, 120, "0000f123-1"}, {2, 157, 160, "  05"}, {2, 219, 220, "10"},
          {2, 335, 366, "SaO PAULO                SP34567"},
          {3, 13, 21, "000000000"}, {3, 22, 101, "NF 1234 PED  Conceder Abatimento de 1.200,00 sobre o Valor do Titulo            "},
          {4, 27, 45, "3456799888777000166"}, {5, 27, 59, "998887770001662002250000000001500"},
          {6, 48, 74, "140000000      20250115 N B"}, {6, 111, 120, "2345678901"}, {6, 157, 160, "0000"},
          {6, 335, 394, "0001200000000000000                                         "},
          {7, 1, 10, "9174800321"}, {7, 395, 400, "000007"}}},
        {"sicrediv1", GeraRemessaCobrancaSicrediv1, "01267129",
         {{2, 111, 120, "000nf123-1"}, {2, 362, 366, "34567"}, {4, 27, 45, "3456711222333000181"},
          {5, 27, 40, "11222333000181"}, {7, 1, 1, "2"}, {7, 13, 21, "140000000"}, {8, 395, 400, "000008"}}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        auto c = Contexto();
        // Only the two Sicredi cases expect more than five records, so the length of tipos picks
        // them out; the Caixa ones run over the rows with the species they came with.
        if (k.tipos.size() > 5)
            EspecieSicredi(*c);
        if (k.rotina == GeraRemessaCobrancaSicredi) {
            // The template fits the whole code: a longer one would stop the file.
            c->qryRemessaCNAB400().Edit();
            c->qryRemessaCNAB400().FieldByName("CODIGO_CLIENTE").SetValue(34567);
            c->qryRemessaCNAB400().Post();
        }
        const ResultadoRemessa r = ExecutaRemessa(k.rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString() << (c->mensagens.empty() ? std::string() : c->mensagens[0].first.toStdString());
        const QList<QByteArray> l = Linhas(r);
        QByteArray tipos;
        for (qsizetype i = 0; i < l.size(); ++i) {
            tipos += l[i].left(1);
            EXPECT_EQ(l[i].size(), 400) << i;
            // Positions 395 to 400 number the records from 1, header and trailer included: the
            // third must end in 000003.
            EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0')) << i;
        }
        EXPECT_EQ(tipos, k.tipos);
        for (const Trecho& t : k.trechos)
            EXPECT_EQ(l.value(t.linha - 1).mid(t.inicio - 1, t.fim - t.inicio + 1), QByteArray(t.esperado))
                << t.linha << " " << t.inicio;
    }
}

TEST_F(CaixaSicredi, CalculoMoraDoV3)
{
    // Only the exact spelling METODO_C gives 3; the lower-case form and an empty value give 1.
    for (const auto& [valor, esperado] : std::vector<std::pair<QString, char>>{{"METODO_C", '3'}, {"metodo_c", '1'}, {"", '1'}}) {
        consultas.calculoMora = valor;
        auto c = Contexto();
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCaixaV3, *c);
        ASSERT_TRUE(r.concluiu);
        EXPECT_EQ(Linhas(r)[1].at(76), esperado) << valor.toStdString();
    }
}

// A template line break never splits a record; the newer Sicredi wraps by words.
TEST_F(CaixaSicredi, QuebrasDeLinhaDoModelo)
{
    consultas.modelos[104] = QStringLiteral("um\r\ndois");
    consultas.modelos[748] = QStringLiteral("um\r\n\r\ndois\ntres\rquatro\ncinco\nseis");
    auto c = Contexto();
    ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCaixa, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    // The CR LF pair becomes one blank, not two: positions 143 to 152 hold um dois and three
    // blanks.
    EXPECT_EQ(Linhas(r)[2].mid(142, 10), "um dois   ");
    EspecieSicredi(*c);
    r = ExecutaRemessa(GeraRemessaCobrancaSicrediv1, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    // Each text has a field of 80, from positions 22, 102, 182 and 262. CR LF, LF and CR alone
    // each end a line, and the blank line after um takes no field, or dois would stand one field
    // later.
    const QByteArray m = Linhas(r)[2];
    EXPECT_EQ(m.mid(21, 80).trimmed(), "um");
    EXPECT_EQ(m.mid(101, 80).trimmed(), "dois");
    EXPECT_EQ(m.mid(181, 80).trimmed(), "tres");
    EXPECT_EQ(m.mid(261, 80).trimmed(), "quatro");
}

TEST(QuebraMensagem, PalavrasInteirasAte80)
{
    const QString palavra = QString(10, u'x');
    QStringList p;
    for (int i = 0; i < 9; ++i)
        p << palavra;
    // Nine words of 10 letters and one of 90, at width 80. Seven words take 7 x 10 + 6 = 76 and an
    // eighth would make 87, so the other two move down; the 90 letters fit no line and are cut at
    // 80, leaving 10.
    const QStringList l = kt::layouts::sicredi::QuebraMensagem(p.join(u' ') + QStringLiteral(" ") + QString(90, u'y'), 80);
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].size(), 76);   // seven words and their blanks
    EXPECT_EQ(l[1], palavra + u' ' + palavra);
    EXPECT_EQ(l[2], QString(80, u'y'));
    EXPECT_EQ(l[3], QString(10, u'y'));
}

TEST_F(CaixaSicredi, MontaMensagemBoleto)
{
    using kt::layouts::MontaMensagemBoleto;
    consultas.modelos[1] = QStringLiteral("linha 1\r\nlinha 2");
    consultas.modelos[2] = QStringLiteral("NF <numero nota> PED <numero pedido>");
    // Tags are matched by exact case: NUMERO NOTA in capitals stays in the text as written, while
    // the lower-case tags of the client and agent codes become 77 and 9.
    consultas.modelos[3] = QStringLiteral("<NUMERO NOTA> <codigo cliente>/<codigo agente>");
    consultas.modelos[4] = QStringLiteral("<Valor Abatimento>|<valor abatimento>|<VALOR ABATIMENTO>");
    EXPECT_EQ(MontaMensagemBoleto(consultas, 1, 101, 0), "linha 1\r\nlinha 2");
    EXPECT_EQ(MontaMensagemBoleto(consultas, 2, 101, 0), "NF 1234 PED ");
    EXPECT_EQ(MontaMensagemBoleto(consultas, 3, 101, 0), "<NUMERO NOTA> 77/9");
    // A zero amount empties the tag in the two spellings the builder knows; the one in capitals
    // stays.
    EXPECT_EQ(MontaMensagemBoleto(consultas, 4, 101, 0), "||<VALOR ABATIMENTO>");
    EXPECT_EQ(MontaMensagemBoleto(consultas, 4, 101, 1234.5),
              QString::fromUtf8(" Conceder Abatimento de 1.234,50 sobre o Valor do Título|<valor abatimento>|<VALOR ABATIMENTO>")
                  .replace(QStringLiteral("|<valor abatimento>"), QString::fromUtf8("| Conceder Abatimento de 1.234,50 sobre o Valor do Título")));
    EXPECT_EQ(MontaMensagemBoleto(consultas, 99, 101, 0), "");
    consultas.falhaNota = true;
    // When the lookup of the note fails its tag stays visible, yet the tag of the order is still
    // replaced, here by nothing.
    EXPECT_EQ(MontaMensagemBoleto(consultas, 2, 101, 0), "NF <numero nota> PED ");
    consultas.falhaModelo = true;
    EXPECT_EQ(MontaMensagemBoleto(consultas, 2, 101, 5), "");
}

} // namespace
