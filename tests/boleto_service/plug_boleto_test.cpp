// The client's settings, addresses, protocol extraction and text routines (no network).
#include "support/teste_plug_boleto.h"
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/fmx_utils.h"
#include "boleto_service/plug_boleto.h"
#include "core/erros.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kt;
using kt::teste::AmbientePlugBoleto;
using kt::teste::MensagemDe;

namespace {

// Two different hosts, so an address taken from the wrong environment's setting fails the
// comparison. Neither ends in a slash, because the paths joined to them start with one.
const QString kProducao = QStringLiteral("https://producao.exemplo.com.br");
const QString kHomologacao = QStringLiteral("https://homologacao.exemplo.com.br");

// Crosses seven environment values with eight getters, 56 comparisons in total, so that no getter
// can choose its host by a rule of its own.
TEST(PlugBoletoEnderecos, EnvironmentOneIsProductionForEveryGetter)
{
    // The getters whose path ends in a slash are prefixes: URLComProtocolo appends the protocol
    // straight after them, so losing that slash would glue the two together.
    const std::vector<std::pair<QString (*)(), const char*>> getters{
        {&TPlugBoleto::URLBoletos, "/api/v1/boletos"},
        {&TPlugBoleto::URLRemessasLote, "/api/v1/remessas/lote"},
        {&TPlugBoleto::URLAlteraLote, "/api/v1/boletos/altera/lote"},
        {&TPlugBoleto::URLAlteraLoteProtocolo, "/api/v1/boletos/altera/lote/"},
        {&TPlugBoleto::URLBaixaLote, "/api/v1/boletos/baixa/lote"},
        {&TPlugBoleto::URLBaixaLoteProtocolo, "/api/v1/boletos/baixa/lote/"},
        {&TPlugBoleto::URLRetornos, "/api/v1/retornos"},
        {&TPlugBoleto::URLRetornosProtocolo, "/api/v1/retornos/"},
    };
    // The match is textual and exact. " 1" and "01" would equal 1 after trimming or numeric
    // conversion, yet they must lead to homologation, as must an empty value.
    const std::vector<std::pair<const char*, QString>> ambientes{
        {"1", kProducao}, {"", kHomologacao}, {"0", kHomologacao}, {"2", kHomologacao},
        {" 1", kHomologacao}, {"01", kHomologacao}, {"producao", kHomologacao}};
    for (const auto& [ambiente, base] : ambientes) {
        // Both bases are filled in, so a wrong choice shows up as a wrong address and not as a
        // missing setting. The getters take no argument, so the settings must be in place before
        // they are called.
        AmbientePlugBoleto a({{chave::AmbientePlugBoleto, QString::fromLatin1(ambiente)},
                              {chave::URLBaseProducao, kProducao},
                              {chave::URLBaseHomologacao, kHomologacao}});
        for (const auto& [getter, caminho] : getters)
            EXPECT_EQ(getter(), base + QString::fromLatin1(caminho)) << "AmbientePlugBoleto='" << ambiente << "' " << caminho;
    }
}

TEST(PlugBoletoEnderecos, PlainHttpOnlyForLoopbackHosts)
{
    // https is accepted with or without a port. Plain http passes for loopback in several
    // spellings: another 127.x address, upper case, and bracketed IPv6 followed by a port.
    for (const char* base : {"https://servico.exemplo.com.br", "https://servico.exemplo.com.br:8443", "http://127.0.0.1:8080",
                             "http://localhost:9", "http://LOCALHOST", "http://127.0.0.2", "http://[::1]:8080"}) {
        // An empty environment selects homologation, so the base under test goes into that
        // setting.
        AmbientePlugBoleto a({{chave::AmbientePlugBoleto, QString()}, {chave::URLBaseHomologacao, QString::fromLatin1(base)}});
        EXPECT_EQ(TPlugBoleto::URLRetornos(), QString::fromLatin1(base) + QStringLiteral("/api/v1/retornos"));
    }
    struct Recusa {
        const char* base;
        const char* trecho;
    };
    for (const Recusa& r : std::vector<Recusa>{{"http://servico.exemplo.com.br", "deve usar https"},
                                               {"http://10.0.0.1", "deve usar https"},
                                               {"http://localhost.exemplo.com", "deve usar https"},
                                               {"ftp://servico.exemplo.com.br", "não é um endereço http(s) válido"},
                                               {"servico.exemplo.com.br", "não é um endereço http(s) válido"},
                                               {"", "não está configurado"}}) {
        // Environment "1" moves the check to the production setting, which the messages below must
        // name.
        AmbientePlugBoleto a({{chave::AmbientePlugBoleto, QStringLiteral("1")}, {chave::URLBaseProducao, QString::fromLatin1(r.base)}});
        const QString m = MensagemDe([] { TPlugBoleto::URLBoletos(); });
        // The fragments hold accented letters in UTF-8, so reading them as Latin-1 would make the
        // match fail.
        EXPECT_TRUE(m.contains(QString::fromUtf8(r.trecho))) << r.base << ": " << m.toStdString();
        // The message must give the setting under both of its names, so that whoever configures
        // the service can find it.
        EXPECT_TRUE(m.contains(QStringLiteral("plugboleto/URLBaseProducao"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("KT77013_PLUGBOLETO_URLBASEPRODUCAO"))) << m.toStdString();
    }
}

TEST(PlugBoletoEnderecos, IdsAndProtocolsArePercentEncoded)
{
    AmbientePlugBoleto a({{chave::AmbientePlugBoleto, QString()}, {chave::URLBaseHomologacao, kHomologacao}});
    // The commas between ids stay literal while the ids are encoded one by one. Ids are plain
    // text: "012345" keeps its leading zero and "true" gets no quotes.
    EXPECT_EQ(TPlugBoleto::URLBoletosIds({QStringLiteral("A1"), QStringLiteral("012345"), QStringLiteral("true")}),
              kHomologacao + QStringLiteral("/api/v1/boletos?IdIntegracao=A1,012345,true"));
    // A comma, blank, ampersand or hash inside an id stays inside it.
    EXPECT_EQ(TPlugBoleto::URLBoletosIds({QStringLiteral("x,y"), QStringLiteral("B 2"), QStringLiteral("a&IdIntegracao=c#d"),
                                          QStringLiteral("José")}),
              kHomologacao + QStringLiteral("/api/v1/boletos?IdIntegracao=x%2Cy,B%202,a%26IdIntegracao%3Dc%23d,Jos%C3%A9"));
    // Encoding the slash and the question mark keeps the protocol within one path segment:
    // "../12?x=1" becomes "..%2F12%3Fx%3D1" and can neither climb the path nor open a query.
    EXPECT_EQ(TPlugBoleto::URLComProtocolo(TPlugBoleto::URLRetornosProtocolo(), QStringLiteral("../12?x=1")),
              kHomologacao + QStringLiteral("/api/v1/retornos/..%2F12%3Fx%3D1"));
    EXPECT_EQ(TPlugBoleto::URLComProtocolo(TPlugBoleto::URLBaixaLoteProtocolo(), QStringLiteral("9f8e-77")),
              kHomologacao + QStringLiteral("/api/v1/boletos/baixa/lote/9f8e-77"));
}

TEST(PlugBoletoCliente, HeadersAndTimeLimitOfTheSettings)
{
    AmbientePlugBoleto a(QStringLiteral("http://127.0.0.1:1"));
    // An empty limit stands for the default, 60000 ms, checked below.
    a.define(chave::TempoLimitePlugBoleto, QString());
    const auto http = TPlugBoleto::CriaHTTPPlugBoleto();
    EXPECT_EQ(http->TempoLimiteMs(), 60000);
    // The blank at the start of the cnpj-sh value is part of what is expected, so trimming that
    // value would break this test. The whole collection is compared, so an extra header fails too.
    const CabecalhosHTTP esperados{{"Content-Type", "application/json"},
                                   {"cnpj-sh", " 12345678000199"},
                                   {"token-sh", "0123456789abcdef0123456789abcdef"},
                                   {"cnpj-cedente", "98765432000110"}};
    EXPECT_EQ(http->Cabecalhos(), esperados);
    // The setting is in seconds and the client works in milliseconds: 5 becomes 5000. A new client
    // is created to pick up the changed value.
    a.define(chave::TempoLimitePlugBoleto, QStringLiteral("5"));
    EXPECT_EQ(TPlugBoleto::CriaHTTPPlugBoleto()->TempoLimiteMs(), 5000);
    // Zero, a negative, a non-number and a number that is too large are refused with an error
    // naming the setting, not replaced by the default.
    for (const char* ruim : {"0", "-1", "abc", "99999"}) {
        a.define(chave::TempoLimitePlugBoleto, QString::fromLatin1(ruim));
        const QString m = MensagemDe([] { TPlugBoleto::CriaHTTPPlugBoleto(); });
        EXPECT_TRUE(m.contains(QStringLiteral("plugboleto/TempoLimite"))) << m.toStdString();
    }
}

TEST(PlugBoletoProtocolo, StringOrIntegerAndTheMissingCases)
{
    EXPECT_EQ(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_dados":{"protocolo":"a1b2-c3"}})")), QStringLiteral("a1b2-c3"));
    // A numeric protocol must come out as its plain decimal digits, with no exponent or decimal
    // part.
    EXPECT_EQ(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_status":"sucesso","_dados":{"protocolo":20260115}})")),
              QStringLiteral("20260115"));
    // Key names are matched without regard to case.
    EXPECT_EQ(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_DADOS":{"Protocolo":"X"}})")), QStringLiteral("X"));

    // The two missing cases have different texts, both compared in full: one for a reply without
    // _dados, the other for a _dados without protocolo.
    EXPECT_EQ(MensagemDe([] { TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_mensagem":"erro"})")); }),
              QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    EXPECT_EQ(MensagemDe([] { TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_dados":{"situacao":"OK"}})")); }),
              QStringLiteral("TJSONObject[\"protocolo\"] not found."));
    // _dados must be an object; an array is not searched, even when its first element holds a
    // protocol.
    EXPECT_THROW(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_dados":[{"protocolo":"1"}]})")), ErroJSONPlugBoleto);
    // The protocol is complete here but both closing braces are missing. A cut-off reply must fail
    // as a whole and not yield what was read so far.
    EXPECT_THROW(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"({"_dados":{"protocolo":"1")")), ErroJSONPlugBoleto);
    EXPECT_THROW(TPlugBoleto::ExtraiProtocolo(QStringLiteral("<html><body>OK</body></html>")), ErroJSONPlugBoleto);
    EXPECT_THROW(TPlugBoleto::ExtraiProtocolo(QStringLiteral(R"([{"_dados":{"protocolo":"1"}}])")), ErroJSONPlugBoleto);
}

TEST(FMXUtils, ReplaceHexToStringAsGiven)
{
    struct Caso {
        QString entrada;
        QString saida;
    };
    for (const Caso& c : std::vector<Caso>{
             {QString(), QString()},
             {QStringLiteral("sem escapes: \\n \\t"), QStringLiteral("sem escapes: \\n \\t")},
             {QStringLiteral("Jos\\u00e9"), QStringLiteral("José")},
             {QStringLiteral("\\u00e9 e \\u00E9 e \\u00e9"), QStringLiteral("é e é e é")},
             // Only the low byte survives.
             {QStringLiteral("\\u20ac 10"), QString(QChar(0xAC)) + QStringLiteral(" 10")},
             // An escaped quote becomes a bare quote (which is why JSON never goes through it).
             {QStringLiteral("{\"a\":\"x\\u0022y\"}"), QStringLiteral("{\"a\":\"x\"y\"}")},
             // Fewer than four characters at the end: the escape goes away.
             {QStringLiteral("fim\\u00"), QStringLiteral("fim")},
             {QStringLiteral("fim\\u0"), QStringLiteral("fim")},
             {QStringLiteral("fim\\u"), QStringLiteral("fim")},
             // A backslash produced by one escape starts the next one.
             {QStringLiteral("\\u005Cu0041"), QStringLiteral("A")},
         })
        EXPECT_EQ(TFMXUtils::ReplaceHexToString(c.entrada), c.saida) << c.entrada.toStdString();
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("x\\uZZZZ")), ErroConversao);
    // "-1" would parse as a signed number, so this pins that the four characters must be
    // hexadecimal digits.
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("x\\u-1-1")), ErroConversao);
}

TEST(FMXUtils, HexToStringPairsFirstDroppedAtMostHundred)
{
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("0041")), QStringLiteral("A"));
    // A single pair is the dropped one, so nothing remains.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("41")), QString());
    // The odd digit at the end forms no pair and is ignored.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("00414")), QStringLiteral("A"));
    EXPECT_EQ(TFMXUtils::HexToString(QString()), QString());
    // The first pair goes whatever its value: 41 is lost, and 42 and 43 give "BC".
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("414243")), QStringLiteral("BC"));
    // 102 pairs: the first dropped, 101 left, 100 kept.
    const QString longo = QStringLiteral("00") + QStringLiteral("42").repeated(100) + QStringLiteral("43");
    EXPECT_EQ(TFMXUtils::HexToString(longo), QStringLiteral("B").repeated(100));
    // The exact limit: 101 pairs less the first leave 100, and none is cut.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("00") + QStringLiteral("42").repeated(100)), QStringLiteral("B").repeated(100));
    // The bad pair is the first one, whose value would be dropped anyway, and it still raises the
    // error.
    EXPECT_THROW(TFMXUtils::HexToString(QStringLiteral("0G")), ErroConversao);
    EXPECT_THROW(TFMXUtils::HexToString(QStringLiteral(" 1")), ErroConversao);
}

TEST(FMXUtils, RemoveAcentoAndReplaceCommaText)
{
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("Liquidação")), QStringLiteral("Liquidacao"));
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("ÇÉÃÔÜÑ çéãôüñ")), QStringLiteral("CEAOUN ceaoun"));
    // Nothing to strip an accent from: "?", one per character.
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("€ 漢")), QStringLiteral("? ?"));
    // The emoji takes two UTF-16 units in a QString but must give one "?". The literal is split
    // before "b" because b is a hexadecimal digit and would be absorbed into the \x80 escape.
    EXPECT_EQ(TFMXUtils::RemoveAcento(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QStringLiteral("a?b"));
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("Entrada Confirmada")), QStringLiteral("Entrada Confirmada"));

    // Quotes are removed without regard to the list they delimit: the comma inside "C,3" stays, so
    // three items read like four afterwards.
    EXPECT_EQ(TFMXUtils::ReplaceCommaText(QStringLiteral("\"A 1\",B2,\"C,3\"")), QStringLiteral("A 1,B2,C,3"));
    EXPECT_EQ(TFMXUtils::ReplaceCommaText(QStringLiteral("sem aspas")), QStringLiteral("sem aspas"));
}

} // namespace
