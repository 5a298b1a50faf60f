// The Banco Paulista writer against its hand-built golden file, with the boleto messages
// answered in memory: the message record, the splitting of a message into lines, the
// titles without a message, a failed look-up, the refusals and the empty remittance.
#include "layouts/remessa/paulista.h"

#include "core/erros.h"
#include "linhas_paulista.h"
#include "remessa_casos.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace kt::teste;
using kt::layouts::paulista::DefineBuscaMensagem;
using kt::layouts::paulista::SeparaLinhasMensagem;

// One writer with its two refusal messages and the layout items it is tried with. Item 1 is absent
// from that list because it is the one the other tests run with.
const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_paulista", GeraRemessaCobrancaPaulista,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Paulista."),
         QString::fromUtf8("Layout não disponível para o Banco Paulista."), {0, 2, 3, -1}},
    };
    return e;
}

// A message that is too long both ways. Its first line has 20 + 55 = 75 characters, over the 69 of
// a line in the message record, and its ten lines exceed the eight that SeparaLinhasMensagem
// keeps.
QString DezLinhas()
{
    QString m = QString::fromUtf8("Instrução número um ") + QString(55, u'A');
    for (int i = 2; i <= 10; ++i)
        m += QStringLiteral("*Linha %1").arg(i);
    return m;
}

class RemessaPaulista : public RemessaFamilia {
protected:
    RemessaPaulista()
    {
        linhas = LinhasPaulista;
        // Title 102 is left out on purpose of the map, so one of the three titles has no message.
        mensagens = {
            {101, QString::fromUtf8("Não receber após o vencimento\r\n\r\nJuros de 1% ao mês*Multa de 2%")},
            {103, DezLinhas()},
        };
        // The title is noted before the failure flag is read, so consultados also counts look-ups
        // that throw. A missing entry gives nullopt, which differs from an entry holding an empty
        // text.
        DefineBuscaMensagem([this](double titulo) -> std::optional<QString> {
            consultados.push_back(titulo);
            if (falha)
                throw Erro(QStringLiteral("relação \"kevra_fin.titulo_receber_boleto\" não existe"));
            auto it = mensagens.find(static_cast<int>(titulo));
            if (it == mensagens.end())
                return std::nullopt;
            return it->second;
        });
    }
    // The look-up captures this, so it has to be replaced before the fixture dies, or a later call
    // would use a destroyed object.
    ~RemessaPaulista() override { DefineBuscaMensagem({}); }

    std::map<int, QString> mensagens;
    std::vector<double> consultados;
    bool falha = false;
};

TEST_F(RemessaPaulista, ArquivoIgualAoEsperado)
{
    auto c = Contexto(1);
    ConfereComEsperado(GeraRemessaCobrancaPaulista, *c, c->linhas, "remessa/paulista_400.txt");
    // One look-up per title, in row order, with 102 asked even though it has no message.
    EXPECT_EQ(consultados, (std::vector<double>{101, 102, 103}));
}

TEST_F(RemessaPaulista, RecusaOsLayoutsQueNaoAceita)
{
    ConfereRecusas(Escritores());
    // The refusal of a layout comes before any message is looked up.
    EXPECT_TRUE(consultados.empty());
}

TEST_F(RemessaPaulista, SemLinhasRecusada) { ConfereSemLinhas(Escritores()); }

// A failed look-up is a title without message; a title without key is not looked up.
TEST_F(RemessaPaulista, SemConsultaOuConsultaQueFalha)
{
    falha = true;
    auto c = Contexto(1);
    ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaPaulista, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    // Header, three titles and trailer: no message record is written, and the next check shows
    // that the user is told nothing.
    EXPECT_EQ(RegistrosSemCr(r).size(), 5);
    EXPECT_TRUE(c->mensagens.empty());

    falha = false;
    // The first run already noted its look-ups, which would otherwise mix with those of the
    // second.
    consultados.clear();
    // A null key and a negative one both count as no key, which leaves only the second title to
    // look up.
    AlteraColuna(*c, "SEQUENCIAL_TITULO_RECEBER", QVariant(), 1);
    AlteraColuna(*c, "SEQUENCIAL_TITULO_RECEBER", -5, 3);
    r = ExecutaRemessa(GeraRemessaCobrancaPaulista, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(consultados, (std::vector<double>{102}));
    // Without message records in between, the third title is record 4, after the header and two
    // titles.
    EXPECT_EQ(Trecho(r, 4, 395, 400), "000004");
}

// An empty message still gives a record of five blank lines.
TEST_F(RemessaPaulista, MensagemVazia)
{
    // The null string is stored in the map, so the look-up returns a value and not nullopt.
    mensagens[102] = QString();
    auto c = Contexto(1);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaPaulista, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = RegistrosSemCr(r);
    // Header, three titles each followed by its message record, and trailer; index 4 is therefore
    // the message of title 102.
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[4].left(2), "21");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l[4].mid(37 + i * 70, 69), QByteArray(69, ' '));
        EXPECT_EQ(l[4].at(37 + i * 70 + 69), '3');
    }
    EXPECT_EQ(l[7].mid(394, 6), "000008");
}

TEST_F(RemessaPaulista, CamposDasLinhas)
{
    const char* p = "ex_gera_remessa_cobranca_paulista";
    // Each case gives the column, its new value, the row changed (0 for every row), the record,
    // its first and last positions and the text expected there. In the last case 18 digits are cut
    // to the 14 of positions 18 to 31.
    ConfereCampos(Escritores(), {
        // Any type but "E" names the bank; "e" is not "E".
        {p, "TIPO_CNPJ_REMESSA", "e", 1, 1, 47, 76, QStringLiteral("BANCO CORRESPONDENTE") + QString(10, u' ')},
        {p, "TIPO_CNPJ_REMESSA", QVariant(), 1, 1, 47, 76, QStringLiteral("BANCO CORRESPONDENTE") + QString(10, u' ')},
        {p, "IMPRIME_SACADOR_AVALISTA", QVariant(), 1, 2, 352, 391, QString(40, u' ')},
        {p, "ACEITE_COBRANCA", "sim", 1, 2, 150, 150, "A"},
        {p, "CODIGO_EMPRESA_BANCO", "123456789012345678", 0, 3, 18, 31, "12345678901234"},
    });
}

// What the bank refuses or would misread stops the file before it is written, naming
// title, field and positions.
TEST_F(RemessaPaulista, RecusaOQueOBancoRecusaria)
{
    // The lambda builds a new context on request, so one refused value does not carry over into
    // the next case.
    ConfereRecusasDeCampo(GeraRemessaCobrancaPaulista, [&] { return Contexto(1); },
                          RecusasDeCampo({.titulo = QStringLiteral("123"),
                                          .nosso = "NOSSO_NUMERO_BRADESCO",
                                          .nossoInicio = 59,
                                          .nossoLargura = 12}));
    ConfereContaQueNaoCabe(GeraRemessaCobrancaPaulista, [&] { return Contexto(1); }, QStringLiteral("123"));
}

TEST(SeparaLinhasMensagem, SeparadoresELinhasVazias)
{
    // CR, LF and '*' each separate lines; pieces are trimmed and blank ones dropped, so "\r\n"
    // adds no empty line and "*a**b*" gives just a and b. Of ten pieces the ninth and tenth are
    // lost.
    const std::vector<std::pair<QString, QStringList>> casos = {
        {"", {}},
        {"uma", {"uma"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\rb\nc*d", {"a", "b", "c", "d"}},
        {"*a**b*", {"a", "b"}},
        {"  a  *  b ", {"a", "b"}},
        {" \r\n ", {}},
        {"1*2*3*4*5*6*7*8*9*10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& [texto, linhas] : casos)
        EXPECT_EQ(SeparaLinhasMensagem(texto), linhas) << texto.toStdString();
}

} // namespace
