/*
 * Checks the text scrambler in two ways: with a fixed key passed in, and with the key read from
 * the settings. The local cifra helper covers the first and keeps those cases independent of the
 * configuration. The later tests call CifraTexto directly and change the key through an
 * environment variable or a temporary settings file; both are state of the whole process, so each
 * test puts them back before it ends.
 */
#include "core/cifra.h"
#include "core/configuracao.h"
#include "core/erros.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kChave = QStringLiteral("Kt77013!Remessa@Retorno*Cobranca+Selo-2026.Hml&");

// With inicio left at -1 the function picks the start value itself, so two calls on the same text
// may differ; a case that compares exact output has to pass a start.
QString cifra(const QString& modo, const QString& texto, const QString& chave = QString(), int inicio = -1)
{
    return CifraTextoComChave(modo, texto, chave, kChave, inicio);
}

TEST(CifraTexto, RoundTripOfEveryCodeFrom1To254)
{
    QString todos;
    // The sum in the worked example below is taken modulo 255, where 0 and 255 would be the same,
    // so the codes that can be told apart stop at 254.
    for (int c = 1; c <= 254; ++c)
        todos += QChar(static_cast<char16_t>(c));
    for (const QString& texto : {todos, QString::fromUtf8("Conta 1234-5 Agência 0001 ação"), QStringLiteral("x")}) {
        const QString e = cifra(QStringLiteral("E"), texto);
        // Two hex digits for the start value and two for each character: "x" gives 4 digits.
        EXPECT_EQ(e.size(), 2 + 2 * texto.size());
        EXPECT_EQ(e, e.toUpper());
        EXPECT_EQ(cifra(QStringLiteral("D"), e), texto);
        EXPECT_EQ(cifra(QStringLiteral("D"), cifra(QStringLiteral("E"), texto, QStringLiteral("chave do chamador")),
                        QStringLiteral("chave do chamador")),
                  texto);
    }
}

TEST(CifraTexto, WorkedExample)
{
    // Start 0x10; "AB" with key "Kt7...": b1 = ((16+65) mod 255) xor 'K'(75) = 81 ^ 75 = 26 (0x1A);
    // b2 = ((26+66) mod 255) xor 't'(116) = 92 ^ 116 = 40 (0x28).
    EXPECT_EQ(cifra(QStringLiteral("E"), QStringLiteral("AB"), QString(), 0x10), QStringLiteral("101A28"));
    // The way back: 0x1A xor 75 = 81, less 16 is 65, 'A'; 0x28 xor 116 = 92, less the previous
    // byte 26 is 66, 'B'. The start is read from the text, so none is passed.
    EXPECT_EQ(cifra(QStringLiteral("D"), QStringLiteral("101A28")), QStringLiteral("AB"));
}

TEST(CifraTexto, StartValueDiffersAndEmptyText)
{
    QSet<QString> inicios;
    // The first two digits are the start value. Forty runs need just two different ones, since
    // repeats among them are legitimate.
    for (int i = 0; i < 40; ++i)
        inicios.insert(cifra(QStringLiteral("E"), QStringLiteral("abc")).left(2));
    EXPECT_GT(inicios.size(), 1);
    const QString vazio = cifra(QStringLiteral("E"), QString());
    // An empty text still gets its start value, but a start value with no characters after it is
    // refused on decoding.
    EXPECT_EQ(vazio.size(), 2);
    EXPECT_THROW(cifra(QStringLiteral("D"), vazio), ErroConversao);
}

TEST(CifraTexto, KeyCyclesOverLongTexts)
{
    // 200 = 4 x 47 + 12, so the key starts over four times and ends partway.
    const QString longo(200, u'z');   // longer than the 47-character working key
    EXPECT_EQ(cifra(QStringLiteral("D"), cifra(QStringLiteral("E"), longo)), longo);
}

TEST(CifraTexto, ModesAndMalformedInput)
{
    // Modes are case-sensitive, and an unknown one gives an empty result rather than an error.
    // Malformed hex in a valid mode throws.
    EXPECT_EQ(cifra(QStringLiteral("X"), QStringLiteral("abc")), QString());
    EXPECT_EQ(cifra(QStringLiteral("e"), QStringLiteral("abc")), QString());
    EXPECT_EQ(cifra(QStringLiteral("d"), QStringLiteral("1A28")), QString());
    EXPECT_THROW(cifra(QStringLiteral("D"), QStringLiteral("10ZZ")), ErroConversao);
    EXPECT_THROW(cifra(QStringLiteral("D"), QStringLiteral("1")), ErroConversao);
    // An odd length of five or more drops the last single digit.
    EXPECT_EQ(cifra(QStringLiteral("D"), QStringLiteral("101A28F")), QStringLiteral("AB"));
}

TEST(CifraTexto, BuiltInKeyComesFromTheSettings)
{
    // The settings file beside the library holds the same 47-character key everywhere.
    EXPECT_EQ(kt::Configuracao::valor(kt::chave::ChaveCifra), kChave);
    // Scrambled with the configured key and read back with kChave, which shows that both calls use
    // the same one.
    const QString e = CifraTexto(QStringLiteral("E"), QStringLiteral("selo"), QString());
    EXPECT_EQ(cifra(QStringLiteral("D"), e), QStringLiteral("selo"));
    // The environment overrides the settings file. This key also has 47 characters, so it is
    // accepted and yields another text instead of a refusal.
    qputenv("KT77013_CIFRA_CHAVE", "outra-chave-tambem-de-47-caracteres-imprimiveis");
    EXPECT_NE(CifraTexto(QStringLiteral("D"), e, QString()), QStringLiteral("selo"));
    // Left set, it would change the key for every later test in the process.
    qunsetenv("KT77013_CIFRA_CHAVE");
    EXPECT_EQ(CifraTexto(QStringLiteral("D"), e, QString()), QStringLiteral("selo"));
}

// A mistyped key would write seals every other machine refuses: any key but one of 47
// printable ASCII characters stops the scrambler with a message naming the setting.
TEST(CifraTexto, AKeyOtherThan47PrintableAsciiCharactersIsRefused)
{
    const QByteArray boa = kChave.toLatin1();
    struct Caso {
        const char* nome;
        QByteArray chave;
    };
    // The accented case is 45 characters plus a two-byte letter, 47 bytes in all, so counting
    // bytes would let it through. The tab and DEL cases have the right length and fail on the
    // character alone.
    const std::vector<Caso> casos = {
        {"curta", QByteArrayLiteral("abc")},
        {"46", boa.left(46)},
        {"48", boa + 'x'},
        {"10 MB", QByteArray(10 * 1024 * 1024, 'k')},
        {"acento", boa.left(45) + QByteArrayLiteral("\xc3\xa9")},
        {"controle", boa.left(46) + '\t'},
        {"DEL", boa.left(46) + '\x7f'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        qputenv("KT77013_CIFRA_CHAVE", c.chave);
        for (const char* modo : {"E", "D"}) {
            try {
                // The text is valid hex for mode D, so a refusal can come from the key and not
                // from the input.
                CifraTexto(QString::fromLatin1(modo), QStringLiteral("101A28"), QString());
                ADD_FAILURE() << "aceitou a chave";
            } catch (const Erro& e) {
                EXPECT_TRUE(e.mensagem().contains(QStringLiteral("\"cifra/chave\""))) << e.mensagem().toStdString();
                EXPECT_TRUE(e.mensagem().contains(QStringLiteral("47 caracteres ASCII imprimíveis")))
                    << e.mensagem().toStdString();
            }
        }
    }
    // '~' is the last printable ASCII character, just below DEL: the upper edge is accepted.
    qputenv("KT77013_CIFRA_CHAVE", boa.left(46) + '~');
    EXPECT_EQ(CifraTexto(QStringLiteral("D"), CifraTexto(QStringLiteral("E"), QStringLiteral("selo"), QString()), QString()),
              QStringLiteral("selo"));
    qunsetenv("KT77013_CIFRA_CHAVE");
}

// The refusal counts the key as the settings file has it, and says which character is not
// allowed and what the file's format did to an unquoted "," (a list) or ";" (a comment).
TEST(CifraTexto, TheRefusalCountsTheKeyAsWritten)
{
    const QByteArray boa = kChave.toLatin1();
    struct Caso {
        const char* nome;
        QByteArray linha;      // after "chave=" in the file
        const char* motivo;    // after "deve ter 47 caracteres ASCII imprimíveis; "
    };
    // Lengths are those of the written line: 40 + ",abcde" is 46, 40 + ";abcdef" is 47. The tab
    // takes the place of character 21. The accented letter counts as one character, the 46th,
    // though it is two bytes. Quotes around a value are not counted.
    const std::vector<Caso> casos{
        {"a comma, unquoted", boa.left(40) + ",abcde", "a configurada tem 46 caracteres."},
        {"a semicolon, unquoted", boa.left(40) + ";abcdef",
         "a configurada tem 47 caracteres. No arquivo de configurações, \";\" e \",\" só fazem parte do valor entre aspas: "
         "escreva a chave entre aspas."},
        {"a tab", boa.left(20) + '\t' + boa.mid(21), "a configurada tem 47 caracteres, e o 21º é uma tabulação."},
        {"an accented letter", boa.left(45) + "\xc3\xa9" + 'x',
         "a configurada tem 47 caracteres, e o 46º é um caractere fora do ASCII (uma letra acentuada, um símbolo)."},
        {"too short", "\"abc\"", "a configurada tem 3 caracteres."},
    };
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("m.ini"));
    // The variable would win over the file that this test writes.
    qunsetenv("KT77013_CIFRA_CHAVE");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[cifra]\nchave=" + c.linha + "\n");
        f.close();
        kt::Configuracao::usaArquivo(arquivo);
        // Stays empty when nothing is thrown, and the comparison below then fails.
        QString mensagem;
        try {
            CifraTexto(QStringLiteral("E"), QStringLiteral("selo"), QString());
        } catch (const Erro& e) {
            mensagem = e.mensagem();
        }
        EXPECT_EQ(mensagem, QStringLiteral("A chave de embaralhamento de textos (configuração \"cifra/chave\") deve ter 47 caracteres "
                                           "ASCII imprimíveis; ") +
                                QString::fromUtf8(c.motivo) + QStringLiteral(" Corrija a configuração do módulo."));
    }
    // A key of 47 with an unquoted comma is the key as written.
    QFile f(arquivo);
    // 40 + ",abcdef" is 47 characters. The comma must come back as part of one string, not split
    // the value into a list.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[cifra]\nchave=" + boa.left(40) + ",abcdef\n");
    f.close();
    EXPECT_EQ(kt::Configuracao::valor(kt::chave::ChaveCifra), QString::fromLatin1(boa.left(40) + ",abcdef"));
    // The temporary file goes away with pasta, so later tests must not be left reading from it.
    kt::Configuracao::usaArquivo(QString());
}

} // namespace
