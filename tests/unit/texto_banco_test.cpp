/*
 * Pins the behaviour of the text and number helpers in core/texto_banco.h: digit filtering, accent
 * removal, number reading and rounding, text cutting and splitting, and conversion to and from
 * Windows-1252. Most tests hold a table of inputs with literal results, so a change in a helper
 * shows up as a named case. The encoding tests build on one another: CodificaAnsi is first checked
 * against known bytes, and then serves as the reference for the table-driven CodificaAnsiPorTabela
 * over every UTF-16 unit. Tests share no state and can run in any order.
 */
#include "core/texto_banco.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(SomenteNumeros, KeepsOnlyAsciiDigits)
{
    // QString compares null and empty as equal, so this and the next line fix only that no
    // characters come back, not which of the two it is.
    EXPECT_EQ(SomenteNumeros(QString()), QString());
    EXPECT_EQ(SomenteNumeros(QStringLiteral("abc")), QString());
    EXPECT_EQ(SomenteNumeros(QStringLiteral("12.345/0001-99")), QStringLiteral("12345000199"));
    // Arabic-Indic and full-width digits are not ASCII.
    EXPECT_EQ(SomenteNumeros(QString::fromUtf8("1\u0663\uFF125")), QStringLiteral("15"));
}

TEST(GeraEspacos, CountOrNothing)
{
    // A negative count is accepted and behaves like zero.
    EXPECT_EQ(GeraEspacos(-3), QString());
    EXPECT_EQ(GeraEspacos(0), QString());
    EXPECT_EQ(GeraEspacos(5), QStringLiteral("     "));
}

// Every row of the replacement table, and the characters it leaves alone.
TEST(RetiraAcentos, WholeTable)
{
    // One row per replacement character. A source character may stand in only one row, since two
    // rows would demand two results for it.
    struct Linha {
        char16_t destino;
        std::vector<char16_t> origens;
    };
    const std::vector<Linha> tabela = {
        {u' ', {0x22, 0x27, 0xA3, 0xA4, 0xA9, 0xAC, 0xB1, 0xB6, 0xBC, 0xBD, 0xBE, 0xBF, 0xDE, 0xF7, 0xFE, 0x201D, 0x2020, 0x2021}},
        {u'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}},
        {u'a', {0xA6, 0xAA, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}},
        {u'C', {0xC7}},
        {u'c', {0xA2, 0xE7}},
        {u'D', {0xD0}},
        {u'E', {0xC8, 0xC9, 0xCA, 0xCB}},
        {u'e', {0xE8, 0xE9, 0xEA, 0xEB}},
        {u'I', {0xA1, 0xCC, 0xCD, 0xCE, 0xCF}},
        {u'i', {0xEC, 0xED, 0xEE, 0xEF}},
        {u'N', {0xD1}},
        {u'n', {0xF1}},
        {u'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8}},
        {u'o', {0xA7, 0xB0, 0xBA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8}},
        {u'U', {0xD9, 0xDA, 0xDB}},
        {u'u', {0xB5, 0xF9, 0xFA, 0xFB}},
        {u'Y', {0xDD, 0x178}},
        {u'y', {0xA5, 0xFD, 0xFF}},
        {u'b', {0xDF}},
        {u'2', {0xB2}},
        {u'3', {0xB3}},
        {u'R', {0x152}},
        {u'S', {0x153, 0x160}},
        {u'Z', {0x17D}},
        {u'z', {0x17E}},
        {u'f', {0x192}},
    };
    // Gathers each character the table replaces, so the loop below can demand that the rest stay
    // as they are. A replacement added to RetiraAcentos below U+0200 but not to the table fails
    // there.
    std::set<char16_t> trocados;
    for (const auto& l : tabela)
        for (char16_t o : l.origens) {
            EXPECT_EQ(RetiraAcentos(QString(QChar(o))), QString(QChar(l.destino))) << "U+" << std::hex << int(o);
            trocados.insert(o);
        }
    // Everything else below U+0200, and the quotes the table does not name, stays.
    for (char16_t c = 1; c < 0x200; ++c) {
        // Ü (U+00DC) and ü (U+00FC) are absent from the U rows, so they are among the characters
        // that must pass through unchanged.
        if (!trocados.count(c)) {
            EXPECT_EQ(RetiraAcentos(QString(QChar(c))), QString(QChar(c))) << "U+" << std::hex << int(c);
        }
    }
    // These lie above the loop's range and need their own check. The closing quote U+201D becomes
    // a blank in the table, while its opening partner U+201C stays.
    for (char16_t c : {char16_t(0x201C), char16_t(0x2018), char16_t(0x2019)})
        EXPECT_EQ(RetiraAcentos(QString(QChar(c))), QString(QChar(c)));
}

TEST(RetiraAcentos, Sentences)
{
    EXPECT_EQ(RetiraAcentos(QString()), QString());
    // The apostrophe turns into a blank instead of vanishing, so the text keeps its length.
    EXPECT_EQ(RetiraAcentos(QString::fromUtf8("São João D'Ávila")), QStringLiteral("Sao Joao D Avila"));
    EXPECT_EQ(RetiraAcentos(QString::fromUtf8("Üü")), QString::fromUtf8("Üü"));
}

TEST(ConverteValor, DecimalCommaAndDefault)
{
    // The default of -1 differs from the expected value, so a failed reading cannot pass for a
    // good one.
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("1.234,56"), -1), 1234.56);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("1,5"), -1), 1.5);
    // A point is dropped wherever it stands and is never taken as a decimal mark, so "1.5" reads
    // as 15.
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("1.5"), -1), 15);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral(" 2,5 "), -1), 2.5);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("1,5E2"), -1), 150);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("-3"), 0), -3);
    // From here on the text is not a number as a whole: empty, letters, a currency sign before the
    // digits, a second comma. Each gives the default, with no partial reading such as 10 or 1.2.
    EXPECT_DOUBLE_EQ(ConverteValor(QString(), 7), 7);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("abc"), 7), 7);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("R$ 10,00"), 7), 7);
    EXPECT_DOUBLE_EQ(ConverteValor(QStringLiteral("1,2,3"), 7), 7);
}

TEST(ArredondaDecimais, HalfToEvenOnTheBinaryValue)
{
    struct Caso {
        int casas;
        double valor, esperado;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal value and must give 2.67. Multiplying
    // it by 100 in double yields exactly 267.5, which would round to 268, so a plain
    // scale-and-round fails this case.
    for (const Caso& c : std::vector<Caso>{{2, 0.125, 0.12},
                                           {2, 0.375, 0.38},
                                           {2, 2.675, 2.67},
                                           {0, 2.5, 2},
                                           {0, 3.5, 4},
                                           {2, -0.125, -0.12},
                                           {2, 1.005, 1.0},
                                           {3, 1234.5678, 1234.568},
                                           {0, -2.5, -2}})
        EXPECT_DOUBLE_EQ(ArredondaDecimais(static_cast<quint8>(c.casas), c.valor), c.esperado)
            << c.valor << " com " << c.casas;
}

// Positions count from 1: cutting 2 characters at position 2 of "ABCDEF" removes "BC". A start
// outside 1 to 6 or a count below 1 changes nothing, and a count running past the end stops at the
// end.
TEST(ApagaTrecho, BoundsLeaveTextUnchanged)
{
    const QString t = QStringLiteral("ABCDEF");
    EXPECT_EQ(ApagaTrecho(t, 0, 2), t);
    EXPECT_EQ(ApagaTrecho(t, 7, 2), t);
    EXPECT_EQ(ApagaTrecho(t, 2, 0), t);
    EXPECT_EQ(ApagaTrecho(t, 2, -1), t);
    EXPECT_EQ(ApagaTrecho(t, 2, 2), QStringLiteral("ADEF"));
    EXPECT_EQ(ApagaTrecho(t, 4, 99), QStringLiteral("ABC"));
    EXPECT_EQ(ApagaTrecho(t, 6, 1), QStringLiteral("ABCDE"));
}

TEST(SeparaCampos, Cases)
{
    struct Caso {
        QChar delim;
        QString texto;
        QStringList esperado;
    };
    // With '*' the mark is dropped and an empty field between two marks is skipped, while ';'
    // stays at the end of the field it closes. A '*' inside a ';' list is still removed, so
    // "a*1;b" gives "a1;" and "b". Only the blank at the very start of the text is lost; " y "
    // keeps its own. Empty text still gives one empty field.
    const std::vector<Caso> casos = {
        {u'*', QStringLiteral("A*B**C"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {u'*', QStringLiteral("A *B"), {QStringLiteral("A "), QStringLiteral("B")}},
        {u'*', QStringLiteral("sem asterisco"), {QStringLiteral("sem asterisco")}},
        {u'*', QString(), {QString()}},
        {u'*', QStringLiteral(" x * y "), {QStringLiteral("x "), QStringLiteral(" y ")}},
        {u'*', QStringLiteral("A*"), {QStringLiteral("A")}},
        {u';', QStringLiteral("a;b;c"), {QStringLiteral("a;"), QStringLiteral("b;"), QStringLiteral("c")}},
        {u';', QStringLiteral("a*1;b"), {QStringLiteral("a1;"), QStringLiteral("b")}},
    };
    for (const Caso& c : casos) {
        // The list starts with a leftover entry to prove that the call replaces its contents
        // instead of appending.
        QStringList lista{QStringLiteral("lixo")};
        SeparaCampos(c.delim, c.texto, lista);
        EXPECT_EQ(lista, c.esperado) << c.texto.toStdString();
    }
}

TEST(MaiusculasAscii, OnlyAToZ)
{
    EXPECT_EQ(MaiusculasAscii(QString::fromUtf8("comércio ação")), QString::fromUtf8("COMéRCIO AçãO"));
    // Order matters when both are combined: upper-casing first skips the é, which then loses its
    // accent and stays a small e. Removing accents first would let it be upper-cased.
    EXPECT_EQ(RetiraAcentos(MaiusculasAscii(QString::fromUtf8("Comércio"))), QStringLiteral("COMeRCIO"));
}

TEST(CodificaAnsi, OneBytePerCharacter)
{
    // The first seven units are 1, É, €, a blank, one Chinese character and the two halves of an
    // emoji; the X filler completes 400. One byte per unit keeps the later columns of a
    // fixed-width record in place.
    const QString registro = QString::fromUtf8("1É€ ") + QString(QChar(0x4E2D)) + QString::fromUtf8("😀") +
                             QString(400 - 7, u'X');
    ASSERT_EQ(registro.size(), 400);
    const QByteArray b = CodificaAnsi(registro);
    ASSERT_EQ(b.size(), 400);
    // The cast is needed because plain char may be signed, which would make bytes from 0x80 up
    // compare as negative.
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xC9);
    EXPECT_EQ(static_cast<unsigned char>(b[2]), 0x80);
    EXPECT_EQ(b[4], '?');     // outside the code page
    EXPECT_EQ(b[5], '?');     // each half of a surrogate pair
    EXPECT_EQ(b[6], '?');
    EXPECT_EQ(DecodificaAnsi(CodificaAnsi(QString::fromUtf8("Ação €‰"))), QString::fromUtf8("Ação €‰"));
}

// The conversion of a whole record by a table gives, for every class of character and
// wherever it falls (alone, before, on and after each eight- and sixteen-unit step), the
// bytes of the character by character conversion, and tells whether the code page holds
// every character as CabeNoAnsi of each one tells.
TEST(CodificaAnsiPorTabela, ComoCodificaAnsiEmCadaClasseDeCaractere)
{
    // Both members have the same length, one byte for each UTF-16 unit, so a surrogate pair
    // carries two bytes.
    struct Caractere {
        const char* classe;
        QString unidades;   // one character: one UTF-16 unit, or a surrogate pair
        QByteArray bytes;   // its bytes in the file
    };
    // Builds text from a bare code unit, which also allows lone surrogates and control codes that
    // are awkward to write as UTF-8 literals.
    const auto um = [](char16_t c) { return QString(QChar(c)); };
    const std::vector<Caractere> tabela = {
        {"ASCII", "A", "A"},
        {"ASCII", "z", "z"},
        {"ASCII", "0", "0"},
        {"ASCII", "?", "?"},
        {"ASCII", "~", "~"},
        {"controle", um(0x00), QByteArray(1, '\0')},
        {"controle", "\t", "\t"},
        {"controle", "\r", "\r"},
        {"controle", "\n", "\n"},
        {"controle", um(0x1F), "\x1F"},
        {"controle", um(0x7F), "\x7F"},
        {"Latin-1", um(0xA0), "\xA0"},
        {"Latin-1", QString::fromUtf8("Á"), "\xC1"},
        {"Latin-1", QString::fromUtf8("ç"), "\xE7"},
        {"Latin-1", QString::fromUtf8("Ñ"), "\xD1"},
        {"Latin-1", QString::fromUtf8("ÿ"), "\xFF"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("€"), "\x80"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("‚"), "\x82"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("ƒ"), "\x83"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("ˆ"), "\x88"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("Š"), "\x8A"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("Œ"), "\x8C"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("Ž"), "\x8E"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("“"), "\x93"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("—"), "\x97"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("˜"), "\x98"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("™"), "\x99"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("œ"), "\x9C"},
        {"Windows-1252 0x80-0x9F", QString::fromUtf8("Ÿ"), "\x9F"},
        {"controle C1", um(0x80), "?"},
        {"controle C1", um(0x81), "?"},
        {"controle C1", um(0x8D), "?"},
        {"controle C1", um(0x9D), "?"},
        {"controle C1", um(0x9F), "?"},
        {"fora do Windows-1252", um(0x100), "?"},
        {"fora do Windows-1252", QString::fromUtf8("ẞ"), "?"},
        {"fora do Windows-1252", um(0x2121), "?"},
        {"fora do Windows-1252", um(0x2123), "?"},
        {"fora do Windows-1252", QString::fromUtf8("中"), "?"},
        {"fora do Windows-1252", um(0xFFFD), "?"},
        {"fora do Windows-1252", um(0xFFFF), "?"},
        {"par substituto", QString::fromUtf8("😀"), "??"},
        {"par substituto", QString::fromUtf8("𝄞"), "??"},
        {"metade de um par", um(0xD800), "?"},
        {"metade de um par", um(0xDFFF), "?"},
    };
    for (const Caractere& c : tabela) {
        // Expected answer for the whole record, built from the single-unit overload. The 'x'
        // filler fits the code page, so only the tested character decides it.
        bool cabe = true;
        for (QChar u : c.unidades)
            cabe = cabe && CabeNoAnsi(u.unicode());
        // Lengths just under, at and over 8 and 16 exercise the steps and their remainders; 24 is
        // one step of each, and 400 a full record.
        for (int tamanho : {1, 2, 7, 8, 9, 15, 16, 17, 24, 400}) {
            for (int posicao : {0, 1, 7, 8, 15, 16, tamanho - 2, tamanho - 1}) {
                // Drops positions that do not exist at this length, such as -1 for length 1, and
                // those where a pair would run past the end.
                if (posicao < 0 || posicao + c.unidades.size() > tamanho)
                    continue;
                SCOPED_TRACE(std::string(c.classe) + " U+" + QString::number(c.unidades[0].unicode(), 16).toStdString() +
                             " em " + std::to_string(posicao) + " de " + std::to_string(tamanho));
                QString registro(tamanho, u'x');
                registro.replace(posicao, c.unidades.size(), c.unidades);
                QByteArray esperado(tamanho, 'x');
                esperado.replace(posicao, c.bytes.size(), c.bytes);
                // The destination must already have one byte per unit, as the function receives
                // only a raw pointer. The 0xEE fill matches no expected byte, so a position left
                // unwritten shows up.
                QByteArray convertido(tamanho, '\xEE');
                CodificaAnsiPorTabela(registro, convertido.data());
                EXPECT_EQ(convertido, esperado);
                EXPECT_EQ(convertido, CodificaAnsi(registro));
                EXPECT_EQ(CabeNoAnsi(QStringView(registro)), cabe);
            }
        }
    }
    // Every unit, on its own and past the first sixteen of a record.
    QString registro(24, u'x');
    QByteArray convertido(24, 'x');
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const QString so(QChar(static_cast<char16_t>(u)));
        char b = 0;
        CodificaAnsiPorTabela(so, &b);
        // ASSERT stops at the first bad unit instead of reporting up to 65536 of them.
        ASSERT_EQ(QByteArray(1, b), CodificaAnsi(so)) << "U+" << std::hex << static_cast<int>(u);
        ASSERT_EQ(CabeNoAnsi(QStringView(so)), CabeNoAnsi(static_cast<char16_t>(u))) << "U+" << std::hex << static_cast<int>(u);
        // Index 19 falls after the first sixteen units, inside the following group of eight.
        // Overwriting it on each pass leaves the other 23 units as 'x'.
        registro[19] = QChar(static_cast<char16_t>(u));
        CodificaAnsiPorTabela(registro, convertido.data());
        ASSERT_EQ(convertido, CodificaAnsi(registro)) << "U+" << std::hex << static_cast<int>(u);
        ASSERT_EQ(CabeNoAnsi(QStringView(registro)), CabeNoAnsi(static_cast<char16_t>(u))) << "U+" << std::hex << static_cast<int>(u);
    }
    // An empty record must write nothing, so the byte keeps its value, and it counts as fitting
    // the code page.
    char nada = 'x';
    CodificaAnsiPorTabela(QStringView(), &nada);
    EXPECT_EQ(nada, 'x');
    EXPECT_TRUE(CabeNoAnsi(QStringView()));
}

// Windows-1252 bytes decoded wherever they fall in the text: before, on and after each
// sixteen-byte step of the ASCII run, alone or after other high bytes, into a reused text.
TEST(DecodificaAnsi, CadaByteEmQualquerPosicao)
{
    // 0x81 and 0x9D decode to the code points of the same value, yet the encoding table above
    // turns those code points into '?', so these bytes do not survive a round trip.
    struct Byte {
        unsigned char b;
        char16_t esperado;
    } bytes[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x9F, 0x0178}, {0x9D, 0x009D},
                 {0xA0, 0x00A0}, {0xE7, 0x00E7}, {0xFF, 0x00FF}, {0x7F, 0x007F}, {0x00, 0x0000}};
    // Reused across all cases, so leftovers of the previous text would show in the next
    // comparison.
    QString destino;
    for (int tamanho : {1, 15, 16, 17, 31, 32, 33, 48, 400}) {
        for (int posicao : {0, 1, 14, 15, 16, 17, 31, 32, 47, tamanho - 1}) {
            if (posicao >= tamanho)
                continue;
            for (const Byte& b : bytes) {
                QByteArray entrada(tamanho, 'x');
                entrada[posicao] = static_cast<char>(b.b);
                QString esperado(tamanho, u'x');
                esperado[posicao] = QChar(b.esperado);
                // The second high byte checks that decoding carries on properly after the first.
                // From position 14 it lands on 17, in the next sixteen-byte step; near the end it
                // is left out.
                if (posicao + 3 < tamanho) {
                    entrada[posicao + 3] = static_cast<char>(0x93);   // a second one later on
                    esperado[posicao + 3] = QChar(0x201C);
                }
                DecodificaAnsi(QByteArrayView(entrada), destino);
                EXPECT_EQ(destino, esperado) << tamanho << " " << posicao << " " << int(b.b);
                EXPECT_EQ(DecodificaAnsi(entrada), esperado) << tamanho << " " << posicao << " " << int(b.b);
            }
        }
    }
    // The text still holds 400 characters from the last case, so empty input has to clear it.
    DecodificaAnsi(QByteArrayView(), destino);
    EXPECT_TRUE(destino.isEmpty());
}

} // namespace
