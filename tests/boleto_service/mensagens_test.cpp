// The service's request bodies and the members read from its answers (no network).
#include "support/teste_plug_boleto.h"
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/mensagens_plug_boleto.h"
#include "core/erros.h"
#include "support/qt_gtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <clocale>
#include <functional>
#include <gtest/gtest.h>

using kt::teste::MensagemDe;

namespace {

// The machine's locale is C while the test runs: amounts and dates must not follow it.
class LocaleC {
public:
    // The initialiser list runs before the body, so anterior_ holds the default locale from before
    // setDefault replaces it; the destructor then gives that one back to the tests that follow.
    LocaleC() : anterior_(QLocale())
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
    ~LocaleC() { QLocale::setDefault(anterior_); }

private:
    QLocale anterior_;
};

TEST(MensagensPedido, IdArrayKeepsEveryIdAString)
{
    // These ids look like other JSON values once written bare: 012345 would lose its zero, and
    // true and null would change type. An id that arrives already wrapped in quotes, "C3", comes
    // out with a single pair, and a lone backslash is doubled.
    const QString json = MontaJSONIds({QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("012345"), QStringLiteral("true"),
                                       QStringLiteral("null"), QStringLiteral("\"C3\""), QStringLiteral("Jos\u00e9\\")});
    EXPECT_EQ(json, QStringLiteral(R"(["A1","B2","012345","true","null","C3","José\\"])"));
    const QJsonArray a = QJsonDocument::fromJson(json.toUtf8()).array();
    ASSERT_EQ(a.size(), 7);
    // Parsing the text back proves the types, which a comparison of text alone would leave to the
    // eye.
    for (const QJsonValue& v : a)
        EXPECT_TRUE(v.isString());
    // No ids still gives a valid JSON array, not an empty text.
    EXPECT_EQ(MontaJSONIds({}), QStringLiteral("[]"));
}

TEST(MensagensPedido, ChangeObjectInPortugueseFormsUnderACLocale)
{
    // The guard lives to the end of the test, so the points and commas expected below cannot come
    // from the default locale.
    LocaleC c;
    // Type 1 sends the value as TituloValor. A number and a text both end up with two decimals and
    // a point between thousands: 1234.5 becomes 1.234,50 and the text 10 becomes 10,00.
    EXPECT_EQ(MontaJSONAlteracao(1, {{QStringLiteral("A1"), 1234.5}, {QStringLiteral("B2"), QStringLiteral("10")}}),
              QStringLiteral(R"({"Tipo":"1","Boletos":[{"IdIntegracao":"A1","TituloValor":"1.234,50"},)"
                             R"({"IdIntegracao":"B2","TituloValor":"10,00"}]})"));
    // Type 2 formats the amount in the same way but names the member TituloValorAbatimento. Text
    // input uses the decimal comma, so 1234,5 is read as 1234.5 before it is written.
    EXPECT_EQ(MontaJSONAlteracao(2, {{QStringLiteral("A1"), QStringLiteral("1234,5")}}),
              QStringLiteral(R"({"Tipo":"2","Boletos":[{"IdIntegracao":"A1","TituloValorAbatimento":"1.234,50"}]})"));
    // Type 0 sends a due date as day/month/year. The time is dropped whether the value comes as
    // text (10:30:00) or as a QDateTime.
    EXPECT_EQ(MontaJSONAlteracao(0, {{QStringLiteral("A1"), QStringLiteral("15/01/2027 10:30:00")},
                                     {QStringLiteral("B2"), QDateTime(QDate(2027, 2, 3), QTime(0, 0))}}),
              QStringLiteral(R"({"Tipo":"0","Boletos":[{"IdIntegracao":"A1","TituloDataVencimento":"15/01/2027"},)"
                             R"({"IdIntegracao":"B2","TituloDataVencimento":"03/02/2027"}]})"));
    // Any other type: the id alone.
    EXPECT_EQ(MontaJSONAlteracao(7, {{QStringLiteral("A1"), QStringLiteral("qualquer")}}),
              QStringLiteral(R"({"Tipo":"7","Boletos":[{"IdIntegracao":"A1"}]})"));
    // The output form is not a valid input form: a text amount that already has its thousands
    // point is refused instead of being read as some other number.
    EXPECT_THROW(MontaJSONAlteracao(1, {{QStringLiteral("A1"), QStringLiteral("1.234,50")}}), ErroConversao);
    // Date text must be day first; the ISO order throws and no body is built.
    EXPECT_THROW(MontaJSONAlteracao(0, {{QStringLiteral("A1"), QStringLiteral("2027-01-15")}}), ErroConversao);
}

TEST(MensagensPedido, CharactersTravelAsThemselvesAndQuotesStayEscaped)
{
    // Type 5 writes no value member, so the null QVariant passes without a conversion error. The
    // id mixes accents, quotes, a euro sign, a backslash and a real tab.
    const QString json = MontaJSONAlteracao(5, {{QStringLiteral("Ação \"1\" € \\ \t"), QVariant()}});
    EXPECT_EQ(json, QStringLiteral(R"({"Tipo":"5","Boletos":[{"IdIntegracao":"Ação \"1\" € \\ \t"}]})"));
    // Accented letters and the euro sign must stand in the body as they are; only the quote,
    // backslash and tab get a short escape.
    EXPECT_FALSE(json.contains(QStringLiteral("\\u")));
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    // Reading the body back must give the id unchanged, which shows that the escaping loses
    // nothing.
    EXPECT_EQ(o.value(QStringLiteral("Boletos")).toArray().at(0).toObject().value(QStringLiteral("IdIntegracao")).toString(),
              QStringLiteral("Ação \"1\" € \\ \t"));
}

TEST(MensagensPedido, UploadObjectIsTheFileLinesInWindows1252)
{
    // Checks that Arquivo is the only member and returns the decoded bytes, so the cases below
    // compare file content and not Base64 text. It uses EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    auto arquivo = [](const QString& json) {
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        EXPECT_EQ(o.keys(), QStringList{QStringLiteral("Arquivo")});
        return QByteArray::fromBase64(o.value(QStringLiteral("Arquivo")).toString().toLatin1());
    };
    // The last line has no line end in the input and gains CR LF. The letters ç and ã become the
    // single bytes E7 and E3, where UTF-8 would take two bytes each.
    EXPECT_EQ(arquivo(MontaJSONArquivoRetorno(QStringLiteral("02RETORNO\r\n1Ação\r\n9"))), QByteArray("02RETORNO\r\n1A\xE7\xE3o\r\n9\r\n"));
    // Bare LF becomes CR LF and the blank line in the middle is kept. The final LF closes L4 and
    // does not add a further empty line.
    EXPECT_EQ(arquivo(MontaJSONArquivoRetorno(QStringLiteral("L1\nL2\n\nL4\n"))), QByteArray("L1\r\nL2\r\n\r\nL4\r\n"));
    // Empty content stays at zero bytes; no line end is added to it.
    EXPECT_EQ(arquivo(MontaJSONArquivoRetorno(QString())), QByteArray());
    // 400 zeros plus CR LF make 402 bytes, or 536 Base64 characters, long enough for an encoder
    // that wraps its lines to show a break. Each group of three zeros encodes as MDAw.
    const QString json = MontaJSONArquivoRetorno(QStringLiteral("0").repeated(400));
    EXPECT_FALSE(json.contains(u'\n'));
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"Arquivo\":\"MDAw")));
}

TEST(MensagensResposta, TitleQueryNamesInAnyCase)
{
    // Member names match in upper, lower or mixed case, and the unknown member x is ignored.
    const auto t = LeConsultaTitulos(QStringLiteral(R"({"_dados":[{"SITUACAO":"EMITIDO","IdIntegracao":"A1","x":1},)"
                                                    R"({"situacao":"REGISTRADO","idintegracao":"B2"}]})"));
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].situacao, QStringLiteral("EMITIDO"));
    EXPECT_EQ(t[0].idintegracao, QStringLiteral("A1"));
    EXPECT_EQ(t[1].idintegracao, QStringLiteral("B2"));
    // An empty list is a valid answer here, while LeTituloConciliado treats it as an error.
    EXPECT_TRUE(LeConsultaTitulos(QStringLiteral(R"({"_dados":[]})")).isEmpty());
    // The message names the member in the spelling the reader asks for, in lower case, and not as
    // the service might have sent it.
    EXPECT_EQ(MensagemDe([] { LeConsultaTitulos(QStringLiteral(R"({"_dados":[{"situacao":"EMITIDO"}]})")); }),
              QStringLiteral("TJSONObject[\"idintegracao\"] not found."));
    EXPECT_EQ(MensagemDe([] { LeConsultaTitulos(QStringLiteral(R"({"dados":[]})")); }), QStringLiteral("TJSONObject[\"_dados\"] not found."));
    // A member that exists with the wrong JSON type raises a different error from a missing one.
    EXPECT_THROW(LeConsultaTitulos(QStringLiteral(R"({"_dados":{"situacao":"x"}})")), ErroJSONPlugBoleto);
}

TEST(MensagensResposta, BatchResultFilesAndFailures)
{
    // One file and one failure: the file counts, the failure is not read.
    auto r = LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":[{"arquivo":"CB150101.REM","remessa":"MDEy\r\nMw==",)"
                                            R"("situacao":"GERADA","mensagem":"Remessa gerada"}],"_falha":[{"idintegracao":"X"}]}})"));
    ASSERT_EQ(r.sucesso.size(), 1);
    EXPECT_TRUE(r.falha.isEmpty());
    EXPECT_EQ(r.sucesso[0].arquivo, QStringLiteral("CB150101.REM"));
    EXPECT_EQ(r.sucesso[0].mensagem, QStringLiteral("Remessa gerada"));
    EXPECT_EQ(r.sucesso[0].EstadoRemessa(), QStringLiteral("G"));
    // The parser turns the \r\n escapes into a real line break inside the Base64, and decoding has
    // to skip it: MDEy gives 012 and Mw== gives 3.
    EXPECT_EQ(r.sucesso[0].RemessaDecodificada(), QByteArray("0123"));

    // No file and three failures.
    r = LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":"A1","_erro":" sem registro"},)"
                                       R"({"IdIntegracao":"B2","_ERRO":"Título baixado"},{"idintegracao":"C3","_erro":""}]}})"));
    EXPECT_TRUE(r.sucesso.isEmpty());
    ASSERT_EQ(r.falha.size(), 3);
    // TextoErro joins the id and the error with nothing between them. The space seen here belongs
    // to the error text itself; B2 has none, and an empty error leaves the id alone.
    EXPECT_EQ(r.falha[0].TextoErro(), QStringLiteral("A1 sem registro"));
    EXPECT_EQ(r.falha[1].TextoErro(), QStringLiteral("B2Título baixado"));
    EXPECT_EQ(r.falha[2].TextoErro(), QStringLiteral("C3"));

    // Two empty lists are a valid result, not an error.
    r = LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":[],"_falha":[]}})"));
    EXPECT_TRUE(r.sucesso.isEmpty());
    EXPECT_TRUE(r.falha.isEmpty());

    // Once _sucesso is empty the failures are read, so _falha has to be present.
    EXPECT_EQ(MensagemDe([] { LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":[]}})")); }),
              QStringLiteral("TJSONObject[\"_falha\"] not found."));
    EXPECT_EQ(MensagemDe([] { LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":[{"arquivo":"a","remessa":"",)"
                                                             R"("situacao":"GERADA"}],"_falha":[]}})")); }),
              QStringLiteral("TJSONObject[\"mensagem\"] not found."));
    // The batch answer needs an object under _dados, where the title query needs an array.
    EXPECT_THROW(LeResultadoLote(QStringLiteral(R"({"_dados":[]})")), ErroJSONPlugBoleto);
    // A text that happens to contain an array is still a text and is refused.
    EXPECT_THROW(LeResultadoLote(QStringLiteral(R"({"_dados":{"_sucesso":"[]","_falha":[]}})")), ErroJSONPlugBoleto);
}

TEST(MensagensResposta, RemittanceStateAndStrictBase64)
{
    struct Caso {
        const char* situacao;
        const char* estado;
    };
    // The comparison is exact, case included: only GERADA gives G and only FALHA gives F, while
    // the other values tried, the empty one among them, fall to E.
    for (const Caso& c : std::vector<Caso>{{"GERADA", "G"}, {"FALHA", "F"}, {"gerada", "E"}, {"Falha", "E"}, {"", "E"}, {"PENDENTE", "E"}}) {
        TArquivoGerado a;
        a.situacao = QString::fromLatin1(c.situacao);
        EXPECT_EQ(a.EstadoRemessa(), QString::fromLatin1(c.estado)) << c.situacao;
    }
    TArquivoGerado a;
    a.arquivo = QStringLiteral("CB.REM");
    // The three refused forms are characters outside the alphabet, a stray asterisk between two
    // good groups, and data after the padding. A lenient decoder would skip these and yield a
    // damaged file.
    for (const char* ruim : {"não é base64", "MDEy*Mw==", "MDEyMw==MDEy"}) {
        a.remessa = QString::fromUtf8(ruim);
        EXPECT_TRUE(MensagemDe([&] { a.RemessaDecodificada(); }).contains(QStringLiteral("não está em Base64"))) << ruim;
    }
    // No content decodes to no bytes, without an error.
    a.remessa = QString();
    EXPECT_EQ(a.RemessaDecodificada(), QByteArray());
}

// Slots 1, 2, 4 and 5 are bare, so the caller passes a whole JSON value with its own quotes if it
// is a text. Slot 3 is already quoted and takes the plain date.
const char* const kNaoConciliado = R"({"Ocorrencias":["Liquida\u00e7\u00e3o normal","outra"],"CodigoMovimento":%1,)"
                                   R"("TituloNossoNumero":"00012345","PagamentoValorPago":%2,"PagamentoData":"%3",)"
                                   R"("PagamentoRealizado":%4,"PagamentoDataCredito":%5,"TituloNumeroDocumento":"NF 10/1",)"
                                   R"("PagamentoValorTaxaCobranca":"1,50","TituloIdentificacaoEmpresa":"SN-9"})";

// The envelope always carries a message, so a test can see whether the reader took it when a title
// is present.
QString RetornoCom(const QString& elemento)
{
    return QStringLiteral(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[%1],"mensagem":"x"}})").arg(elemento);
}

QString NaoConciliado(const char* codigo, const char* valor, const char* data, const char* realizado, const char* credito)
{
    // The arg overload with several values fills the slots in one pass, so a percent sign inside a
    // value would not be taken for a later slot.
    return QString::fromUtf8(kNaoConciliado).arg(QString::fromLatin1(codigo), QString::fromLatin1(valor), QString::fromLatin1(data),
                                                 QString::fromLatin1(realizado), QString::fromLatin1(credito));
}

TEST(MensagensResposta, ReturnResultTitlesAndMessage)
{
    auto r = LeResultadoRetorno(RetornoCom(NaoConciliado("\"06\"", "\"1500,25\"", "15/01/2027", "true", "null")));
    ASSERT_EQ(r.titulosNaoConciliados.size(), 1);
    const TTituloNaoConciliado& n = r.titulosNaoConciliados[0];
    // Only the first entry of Ocorrencias is kept; the second is dropped.
    EXPECT_EQ(n.Ocorrencia, QStringLiteral("Liquidação normal"));
    // The code arrives as the text 06 and is read as the number 6, while TituloNossoNumero stays a
    // text and keeps its leading zeros.
    EXPECT_EQ(n.CodigoMovimento, 6);
    EXPECT_EQ(n.TituloNossoNumero, QStringLiteral("00012345"));
    EXPECT_DOUBLE_EQ(n.PagamentoValorPago, 1500.25);
    EXPECT_EQ(n.PagamentoData, QDate(2027, 1, 15));
    EXPECT_TRUE(n.PagamentoRealizado);
    // A null credit date means no date, but an empty text in the same member is refused further
    // down.
    EXPECT_FALSE(n.PagamentoDataCredito.has_value());
    EXPECT_EQ(n.TituloNumeroDocumento, QStringLiteral("NF 10/1"));
    EXPECT_DOUBLE_EQ(n.PagamentoValorTaxaCobranca, 1.5);
    EXPECT_EQ(n.TituloIdentificacaoEmpresa, QStringLiteral("SN-9"));
    // The envelope holds the message x, yet it is not read because there is an unconciliated
    // title.
    EXPECT_TRUE(r.mensagem.isEmpty());

    // The same members in their other forms: code and amount as JSON numbers, the flag as a text,
    // and a credit date that is present.
    r = LeResultadoRetorno(RetornoCom(NaoConciliado("17", "10", "15/01/2027", "\"true\"", "\"16/01/2027\"")));
    EXPECT_EQ(r.titulosNaoConciliados[0].CodigoMovimento, 17);
    EXPECT_TRUE(r.titulosNaoConciliados[0].PagamentoRealizado);
    EXPECT_EQ(r.titulosNaoConciliados[0].PagamentoDataCredito, QDate(2027, 1, 16));
    // As a text, only the lower-case true counts; TRUE is read as false and raises no error.
    r = LeResultadoRetorno(RetornoCom(NaoConciliado("17", "10", "15/01/2027", "\"TRUE\"", "null")));
    EXPECT_FALSE(r.titulosNaoConciliados[0].PagamentoRealizado);

    // Both arrays empty: the message is read; a conciliated title alone needs none.
    r = LeResultadoRetorno(QStringLiteral(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[],"mensagem":"Arquivo sem t\u00edtulos"}})"));
    EXPECT_EQ(r.mensagem, QStringLiteral("Arquivo sem títulos"));
    EXPECT_TRUE(r.titulos.isEmpty());
    r = LeResultadoRetorno(QStringLiteral(R"({"_dados":{"titulos":[{"IDINTEGRACAO":"A1"},{"idIntegracao":"B2"}],"titulosNaoConciliados":[]}})"));
    EXPECT_EQ(r.titulos, (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
    // With no title of either kind the message is required, so its absence is an error.
    EXPECT_EQ(MensagemDe([] { LeResultadoRetorno(QStringLiteral(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[]}})")); }),
              QStringLiteral("TJSONObject[\"mensagem\"] not found."));

    // Refused forms of an unconciliated title.
    for (const QString& ruim : {NaoConciliado("6", "10.5", "15/01/2027", "true", "null"),
                                NaoConciliado("6", "\"10.5\"", "15/01/2027", "true", "null"),
                                NaoConciliado("6", "10", "15/01/2027 10:30", "true", "null"),
                                NaoConciliado("6", "10", "2027-01-15", "true", "null"),
                                NaoConciliado("\"seis\"", "10", "15/01/2027", "true", "null"),
                                NaoConciliado("6", "10", "15/01/2027", "true", "\"\"")})
        EXPECT_THROW(LeResultadoRetorno(RetornoCom(ruim)), ErroConversao) << ruim.toStdString();
    QString semOcorrencia = NaoConciliado("6", "10", "15/01/2027", "true", "null");
    semOcorrencia.replace(QStringLiteral(R"(["Liquida\u00e7\u00e3o normal","outra"])"), QStringLiteral("[]"));
    EXPECT_EQ(MensagemDe([&] { LeResultadoRetorno(RetornoCom(semOcorrencia)); }),
              QStringLiteral("A resposta do serviço de boletos não é a esperada: a lista \"Ocorrencias\" veio vazia."));
}

TEST(MensagensResposta, AmountsAndEscapes)
{
    // Puts a JSON fragment in the amount slot and reads it through the whole return reader, so
    // quoted and bare values take the same path as a real answer.
    auto valor = [](const char* json) {
        return LeResultadoRetorno(RetornoCom(NaoConciliado("6", json, "15/01/2027", "true", "null"))).titulosNaoConciliados[0].PagamentoValorPago;
    };
    LocaleC c;
    EXPECT_DOUBLE_EQ(valor("\"0,00\""), 0);
    EXPECT_DOUBLE_EQ(valor("10"), 10);
    EXPECT_DOUBLE_EQ(valor("\"10\""), 10);
    EXPECT_DOUBLE_EQ(valor("\"1234,56\""), 1234.56);
    EXPECT_DOUBLE_EQ(valor("-3"), -3);
    // A JSON number is accepted when whole, and a fraction has to come as a text with a decimal
    // comma. A thousands point, an empty text, null and true are refused too, so none of them
    // turns quietly into zero.
    for (const char* ruim : {"10.5", "0.25", "-1.5", "\"1.234,56\"", "\"\"", "null", "true"})
        EXPECT_THROW(valor(ruim), ErroConversao) << ruim;

    // Escapes are decoded by the parser: é, € (not its low byte) and a quote.
    const auto t = LeConsultaTitulos(QStringLiteral(R"({"_dados":[{"situacao":"Jos\u00e9 \u20ac \"x\" \\","idintegracao":"\u0041"}]})"));
    EXPECT_EQ(t[0].situacao, QStringLiteral("José € \"x\" \\"));
    EXPECT_EQ(t[0].idintegracao, QStringLiteral("A"));
}

// Slot 1 sits inside quotes; slots 2, 3 and 5 take complete JSON values. Slot 4 takes a whole
// member with its trailing comma, so an empty text removes that member and leaves valid JSON.
const char* const kConciliado =
    R"({"_dados":[{"IdIntegracao":"A1","situacao":"%1","PagamentoRealizado":%2,"PagamentoValorPago":"100,50",)"
    R"("TituloValor":"100,00","PagamentoValorTaxaCobranca":"2,00","TituloValorJuros":"0,50","TituloValorDesconto":0,)"
    R"("TituloNossoNumeroImpressao":"109/00012345-6","TituloNossoNumero":"00012345","CedenteConta":"012345",)"
    R"("CedenteContaNumeroDV":7,"CedenteAgencia":"0321","CedenteAgenciaDV":"0","TituloNumeroDocumento":"NF10",)"
    R"("PagamentoData":%3,"PagamentoDataCredito":null,"TituloDataEmissao":"02/01/2027 08:00:00",)"
    R"("CedenteCarteira":"109",%4"PagamentoValorOutrasDespesas":"3,25","TituloMovimentos":%5}],"_status":"sucesso"})";

QString Conciliado(const char* situacao, const char* realizado, const char* data, const char* movimentos,
                   const char* especie = R"("TituloDocEspecie":{"codigo":2},)")
{
    // The order here follows the slots, not the parameters: especie, the last parameter because it
    // has a default, goes before movimentos.
    return QString::fromUtf8(kConciliado)
        .arg(QString::fromLatin1(situacao), QString::fromLatin1(realizado), QString::fromLatin1(data), QString::fromLatin1(especie),
             QString::fromLatin1(movimentos));
}

TEST(MensagensResposta, ConciliatedTitleAndMovements)
{
    const TTituloConciliado t = LeTituloConciliado(Conciliado(
        "LIQUIDADO", "true", "\"15/01/2027 10:30:00\"",
        R"([{"codigo":"06","mensagem":"Liquida\u00e7\u00e3o","data":"15/01/2027 10:30","taxa":"1,50"},)"
        R"({"codigo":2,"mensagem":"Entrada","data":"","taxa":"0,00"},{"codigo":"9","mensagem":"","data":"16/01/2027","taxa":0}])"));
    EXPECT_EQ(t.IdIntegracao, QStringLiteral("A1"));
    EXPECT_TRUE(t.Liquidado());
    EXPECT_DOUBLE_EQ(t.PagamentoValorPago, 100.5);
    EXPECT_DOUBLE_EQ(t.TituloValorJuros, 0.5);
    EXPECT_DOUBLE_EQ(t.TituloValorDesconto, 0);
    EXPECT_EQ(t.TituloNossoNumeroImpressao, QStringLiteral("109/00012345-6"));
    EXPECT_EQ(t.TituloNossoNumero, QStringLiteral("00012345"));
    // Account, branch and wallet are read as numbers, so 012345 becomes 12345 and 0321 becomes
    // 321. The check digits may come as a number (7) or as a text (0).
    EXPECT_EQ(t.CedenteConta, 12345);
    EXPECT_EQ(t.CedenteContaNumeroDV, 7);
    EXPECT_EQ(t.CedenteAgencia, 321);
    EXPECT_EQ(t.CedenteAgenciaDV, 0);
    EXPECT_EQ(t.CedenteCarteira, 109);
    // The time of day is dropped, with or without seconds.
    EXPECT_EQ(t.PagamentoData, QDate(2027, 1, 15));
    EXPECT_FALSE(t.PagamentoDataCredito.has_value());
    EXPECT_EQ(t.TituloDataEmissao, QDate(2027, 1, 2));
    EXPECT_DOUBLE_EQ(t.PagamentoValorOutrasDespesas, 3.25);
    ASSERT_EQ(t.TituloMovimentos.size(), 3);
    EXPECT_EQ(t.TituloMovimentos[0].codigo, 6);
    EXPECT_EQ(t.TituloMovimentos[0].mensagem, QStringLiteral("Liquidação"));
    EXPECT_EQ(t.TituloMovimentos[0].data, QDate(2027, 1, 15));
    // The rate is kept as the text that arrived, so 1,50 and 0,00 keep their form and the number 0
    // becomes the text 0.
    EXPECT_EQ(t.TituloMovimentos[0].taxa, QStringLiteral("1,50"));
    EXPECT_EQ(t.TituloMovimentos[1].codigo, 2);
    // An empty date in a movement means no date.
    EXPECT_FALSE(t.TituloMovimentos[1].data.has_value());
    EXPECT_EQ(t.TituloMovimentos[1].taxa, QStringLiteral("0,00"));
    EXPECT_EQ(t.TituloMovimentos[2].taxa, QStringLiteral("0"));

    struct Caso {
        const char* situacao;
        const char* realizado;
        bool liquidado;
    };
    // Liquidado needs both the exact upper-case situation and the payment flag; either one alone
    // gives false.
    for (const Caso& c : std::vector<Caso>{{"LIQUIDADO", "true", true}, {"LIQUIDADO", "false", false},
                                           {"liquidado", "true", false}, {"EMITIDO", "true", false}})
        EXPECT_EQ(LeTituloConciliado(Conciliado(c.situacao, c.realizado, "null", "[]")).Liquidado(), c.liquidado)
            << c.situacao << ' ' << c.realizado;
    const TTituloConciliado semData = LeTituloConciliado(Conciliado("EMITIDO", "false", "null", "[]"));
    EXPECT_FALSE(semData.PagamentoData.has_value());
    EXPECT_TRUE(semData.TituloMovimentos.isEmpty());

    // Exactly one title is wanted here, so an empty list is reported as an unexpected answer.
    EXPECT_EQ(MensagemDe([] { LeTituloConciliado(QStringLiteral(R"({"_dados":[]})")); }),
              QStringLiteral("A resposta do serviço de boletos não é a esperada: a lista \"_dados\" veio vazia."));
    // The empty last argument takes TituloDocEspecie out of the answer, and the reader insists on
    // that member.
    EXPECT_EQ(MensagemDe([] { LeTituloConciliado(Conciliado("EMITIDO", "false", "null", "[]", "")); }),
              QStringLiteral("TJSONObject[\"TituloDocEspecie\"] not found."));
    // Though the rate is stored as text, it is still checked as an amount, so a decimal point is
    // refused.
    EXPECT_THROW(LeTituloConciliado(Conciliado("EMITIDO", "false", "null", R"([{"codigo":1,"mensagem":"","data":"","taxa":"1.5"}])")),
                 ErroConversao);
    // A single movement outside an array is not accepted as a list of one.
    EXPECT_THROW(LeTituloConciliado(Conciliado("EMITIDO", "false", "null", R"({"codigo":1})")), ErroJSONPlugBoleto);
}

} // namespace
