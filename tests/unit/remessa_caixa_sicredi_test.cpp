// The Caixa and Sicredi writers and the boleto message builder they share, with the
// host's template and lookups answered in memory.
#include "layouts/remessa/caixa.h"
#include "layouts/remessa/mensagem_boleto.h"
#include "layouts/remessa/sicredi.h"

#include "core/erros.h"
#include "support/arquivo_esperado.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using kt::layouts::ConsultasBoleto;

struct ConsultasMemoria : ConsultasBoleto {
    QMap<int, QString> modelos;
    QMap<double, QStringList> notas, pedidos, clientes;
    bool falhaModelo = false, falhaNota = false;
    QString calculoMora;

    QString Modelo(int banco) override
    {
        if (falhaModelo)
            throw Erro(QStringLiteral("tabela ausente"));
        return modelos.value(banco);
    }
    QStringList Valores(Busca b, double titulo) override
    {
        if (b == Busca::NotaSaida && falhaNota)
            throw Erro(QStringLiteral("consulta falhou"));
        const auto& m = b == Busca::NotaSaida ? notas : b == Busca::Pedido ? pedidos : clientes;
        return m.value(titulo);
    }
    QVariant Configuracao(const QString&) override { return calculoMora; }
};

class CaixaSicredi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        anterior = kt::layouts::DefineConsultas(&consultas);
        consultas.modelos[104] = QStringLiteral("NF <numero nota> PED <numero pedido><valor abatimento>");
        consultas.modelos[748] = QStringLiteral("NF <numero nota> PED <numero pedido><valor abatimento>");
        consultas.notas[101] = {QStringLiteral("1234")};
        consultas.clientes[101] = {QStringLiteral("77"), QStringLiteral("9")};
    }
    void TearDown() override { kt::layouts::DefineConsultas(anterior); }

    std::unique_ptr<ContextoMemoria> Contexto(int item = 1)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->nome_arquivo = pasta.filePath(QStringLiteral("CX%1.REM").arg(++arquivos));
        c->itemLayout = item;
        const std::vector<std::pair<QString, QVariant>> comum = {
            {"PREFIXO_AGENCIA", "1234"}, {"CODIGO_EMPRESA_BANCO", "567890"},
            {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")}, {"DATA_REMESSA", "150125"}, {"NUMERO_REMESSA", 42},
            {"TIPO_INSCRICAO_EMPRESA", "02"}, {"INSCRICAO_EMPRESA", "99888777000166"},
            {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")}, {"CODIGO_CEDENTE_FORMATADO", "12345678"},
            {"CODIGO_CEDENTE", "321"}, {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
            {"LOGRADOURO_SACADOR", "Av. Paulista, 1000"}, {"CIDADE_SACADOR", QString::fromUtf8("São Paulo")},
            {"CEP_SACADOR", "01310100"}, {"ESTADO_SACADOR", "SP"}, {"DATA_INSTRUCAO", "20250115"},
            {"DATA_MORA", "280225"}, {"INSTRUCAO_1", "9"},
        };
        const std::vector<std::vector<std::pair<QString, QVariant>>> titulos = {
            {{"IMPRIME_BOLETO", 0}, {"SEU_NUMERO", "0000000001000000000000101"}, {"COBRANCA_REGISTRADA", 2},
             {"NOSSO_NUMERO", "0"}, {"CODIGO_INSTRUCAO_COBRANCA", "01"}, {"NUMERO_TITULO", "nf123-1"},
             {"DATA_VENCIMENTO", "280225"}, {"VALOR", "0000000123456"}, {"ESPECIE_BOLETO", "01"},
             {"ACEITE_COBRANCA", "A"}, {"DATA_EMISSAO", "150125"}, {"PROTESTAR", 1},
             {"VALOR_MORA_DIARIA", "0000000000041"}, {"DATA_DESCONTO", "200225"}, {"VALOR_DESCONTO", "0000000001500"},
             {"VALOR_ABATIMENTO", "0000000123450"}, {"TIPO_INSCRICAO_CLIENTE", "1"}, {"CPF_CNPJ_CLIENTE", "12345678909"},
             {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila")},
             {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")}, {"BAIRRO_CLIENTE", "Centro"},
             {"CEP_CLIENTE", "01234000"}, {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")}, {"UF_CLIENTE", "sp"},
             {"VALOR_MULTA_FORMATADO", "0000002469"}, {"DATA_MULTA", "010325"}, {"DIAS_PROTESTO", 5},
             {"DIAS_DEVOLUCAO", 30}, {"MOEDA", 1}, {"CHAVE", "00000000101"}, {"PORCENTAGEM_MULTA", 2.5},
             {"CODIGO_CLIENTE", 1234567}, {"IMPRIME_SACADOR_AVALISTA", 1}},
            {{"IMPRIME_BOLETO", 1}, {"SEU_NUMERO", "0000000001000000000000102"}, {"COBRANCA_REGISTRADA", 1},
             {"NOSSO_NUMERO", "14000000000000123"}, {"CODIGO_INSTRUCAO_COBRANCA", "02"},
             {"NUMERO_TITULO", "123456789012"}, {"DATA_VENCIMENTO", "100325"}, {"VALOR", "0000000050000"},
             {"ESPECIE_BOLETO", "02"}, {"ACEITE_COBRANCA", "N"}, {"DATA_EMISSAO", "160125"}, {"PROTESTAR", 2},
             {"VALOR_MORA_DIARIA", "0000000000000"}, {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0000000000000"},
             {"VALOR_ABATIMENTO", "0000000000000"}, {"TIPO_INSCRICAO_CLIENTE", "02"},
             {"CPF_CNPJ_CLIENTE", "12345678000195"}, {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("Loja Ângela")},
             {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")}, {"BAIRRO_CLIENTE", QString::fromUtf8("Sé")},
             {"CEP_CLIENTE", "13010000"}, {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"},
             {"VALOR_MULTA_FORMATADO", "0000000000"}, {"DATA_MULTA", "110325"}, {"DIAS_PROTESTO", 0},
             {"DIAS_DEVOLUCAO", 30}, {"MOEDA", 1}, {"CHAVE", "00000000102"}, {"PORCENTAGEM_MULTA", 2.0},
             {"CODIGO_CLIENTE", 12}, {"IMPRIME_SACADOR_AVALISTA", 0}},
        };
        for (const auto& t : titulos) {
            auto linha = comum;
            linha.insert(linha.end(), t.begin(), t.end());
            AdicionaLinha(c->qryRemessaCNAB400(), linha);
        }
        c->qryRemessaCNAB400().First();
        return c;
    }

    // Sicredi's species code has one character.
    static void EspecieSicredi(ContextoMemoria& c)
    {
        kt::DataSet& d = c.qryRemessaCNAB400();
        for (d.First(); !d.Eof(); d.Next()) {
            d.Edit();
            d.FieldByName("ESPECIE_BOLETO").SetValue("A");
            d.Post();
        }
        d.First();
    }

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

// The expected files of the writers whose message records read the host's template (the
// consultations of this fixture); the other writers' are in remessa_escritores_test.cpp.
TEST_F(CaixaSicredi, ArquivosIguaisAosEsperados)
{
    struct Caso {
        RotinaRemessa rotina;
        const char* fixture;
        bool sicredi;   // Sicredi's species of one character
        QVariant codigoCliente = {};   // the first row's, when the file needs another
    };
    const std::vector<Caso> casos = {
        {GeraRemessaCobrancaCaixa, "remessa/caixa_400.txt", false},
        {GeraRemessaCobrancaCaixaV2, "remessa/caixa_v2.txt", false},
        {GeraRemessaCobrancaCaixaV3, "remessa/caixa_v3.txt", false},
        // The template writes the whole customer code in its five positions.
        {GeraRemessaCobrancaSicredi, "remessa/sicredi_400.txt", true, 34567},
        {GeraRemessaCobrancaSicrediv1, "remessa/sicredi_v1.txt", true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.fixture);
        auto c = Contexto();
        if (k.sicredi)
            EspecieSicredi(*c);
        if (k.codigoCliente.isValid()) {
            c->qryRemessaCNAB400().Edit();
            c->qryRemessaCNAB400().FieldByName("CODIGO_CLIENTE").SetValue(k.codigoCliente);
            c->qryRemessaCNAB400().Post();
        }
        ConfereComEsperado(k.rotina, *c, c->qryRemessaCNAB400(), k.fixture);
    }
}

TEST_F(CaixaSicredi, RecusaOsOutrosLayouts)
{
    struct Caso {
        RotinaRemessa rotina;
        const char* banco;
    };
    for (const Caso& k : std::vector<Caso>{{GeraRemessaCobrancaCaixa, "Caixa"},
                                           {GeraRemessaCobrancaCaixaV2, "Caixa"},
                                           {GeraRemessaCobrancaCaixaV3, "Caixa"},
                                           {GeraRemessaCobrancaSicredi, "Sicredi"},
                                           {GeraRemessaCobrancaSicrediv1, "Sicredi"}}) {
        for (int item : {0, 2, 3, -1}) {
            SCOPED_TRACE(std::string(k.banco) + " " + std::to_string(item));
            auto c = Contexto(item);
            EscreveAnterior(c->nome_arquivo);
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
    struct Trecho {
        int linha, inicio, fim;
        const char* esperado;
    };
    struct Caso {
        const char* nome;
        RotinaRemessa rotina;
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
          {3, 13, 21, "000000000"}, {3, 22, 101, "NF 1234 PED  Conceder Abatimento de 1.234,50 sobre o Valor do Titulo            "},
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
    EXPECT_EQ(Linhas(r)[2].mid(142, 10), "um dois   ");
    EspecieSicredi(*c);
    r = ExecutaRemessa(GeraRemessaCobrancaSicrediv1, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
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
    consultas.modelos[3] = QStringLiteral("<NUMERO NOTA> <codigo cliente>/<codigo agente>");
    consultas.modelos[4] = QStringLiteral("<Valor Abatimento>|<valor abatimento>|<VALOR ABATIMENTO>");
    EXPECT_EQ(MontaMensagemBoleto(1, 101, 0), "linha 1\r\nlinha 2");
    EXPECT_EQ(MontaMensagemBoleto(2, 101, 0), "NF 1234 PED ");
    EXPECT_EQ(MontaMensagemBoleto(3, 101, 0), "<NUMERO NOTA> 77/9");
    EXPECT_EQ(MontaMensagemBoleto(4, 101, 0), "||<VALOR ABATIMENTO>");
    EXPECT_EQ(MontaMensagemBoleto(4, 101, 1234.5),
              QString::fromUtf8(" Conceder Abatimento de 1.234,50 sobre o Valor do Título|<valor abatimento>|<VALOR ABATIMENTO>")
                  .replace(QStringLiteral("|<valor abatimento>"), QString::fromUtf8("| Conceder Abatimento de 1.234,50 sobre o Valor do Título")));
    EXPECT_EQ(MontaMensagemBoleto(99, 101, 0), "");
    consultas.falhaNota = true;
    EXPECT_EQ(MontaMensagemBoleto(2, 101, 0), "NF <numero nota> PED ");
    consultas.falhaModelo = true;
    EXPECT_EQ(MontaMensagemBoleto(2, 101, 5), "");
}

} // namespace
