// A bank's number as the bank defines it, from every form its layouts give it in, and the
// comparison of a line's number with a title's.
#include "layouts/numero_banco.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace kt::layouts;

TEST(NumeroCanonico, OneNumberWhateverTheLayoutItCameIn)
{
    const struct {
        int banco;
        const char* texto;
        const char* numero;
    } casos[] = {
        // Bradesco: CNAB 400 71-81 (eleven digits); its CNAB 240 field (38-57) as an earlier
        // reader stored it: the number and its check digit, with the portfolio before it,
        // with "009" "00000" before it, left-aligned; a check digit "P".
        {237, "00000079001", "79001"},
        {237, "00000000000000790013", "79001"},
        {237, "0900000079001 3", "79001"},
        {237, "00900000000000790013", "79001"},
        {237, "790013", "790013"},   // six characters: the CNAB 400 form
        {237, "0090000000000007900P", "7900"},
        // Itaú: CNAB 400 63-70 (eight digits); the CNAB 240 41-49 with its check digit.
        {341, "12345678", "12345678"},
        {341, "123456785", "12345678"},
        // Santander: the number and its check digit in both layouts; the generic CNAB 240
        // field 38-57 held the portfolio and the company's number after them.
        {33, "00001406", "140"},
        {33, "0000000001406", "140"},
        {33, "00000000014062000", "140"},
        // Sicoob: CNAB 400 63-73 (the number alone); the CNAB 240 field 38-57 stored whole by
        // an earlier reader: the number and its check digit, parcel, modality and form.
        {756, "00001234567", "1234567"},
        {756, "001234567801014", "1234567"},
        {756, "001234567801014     ", "1234567"},
        // A bank this place does not name: letters and digits, no zeros in front.
        {1, "14499570000020673", "14499570000020673"},
        {999, "00-12A3", "12A3"},
        {999, "0000", ""},
        {999, "", ""},
        {237, "", ""},
        {33, "0", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.texto);
        EXPECT_EQ(NumeroCanonico(c.banco, QString::fromLatin1(c.texto)), QString::fromLatin1(c.numero));
    }
}

TEST(NumeroCanonico, AFieldKeptToItsWidthAsTheOtherLayoutsGiveIt)
{
    const FormaNumero bradesco240{0, true, false, 11};
    EXPECT_EQ(NumeroNaLargura(bradesco240, u"00900000000000790013"), QStringLiteral("00000079001"));
    EXPECT_EQ(NumeroNaLargura(bradesco240, u"790013              "), QStringLiteral("00000079001"));
    EXPECT_EQ(NumeroNaLargura(bradesco240, u"0090000000000007900P"), QStringLiteral("00000007900"));
    EXPECT_EQ(NumeroNaLargura(bradesco240, u"                    "), QString());
    EXPECT_EQ(NumeroNaLargura(FormaNumero{}, u"0000000001406"), QStringLiteral("0000000001406"));
    EXPECT_EQ(NumeroNaLargura(FormaNumero{0, true, false, 8}, u"123456785"), QStringLiteral("12345678"));
}

TEST(NumeroCanonico, LettersAreUpperCasedWhateverTheirAlphabet)
{
    // Lower-case ASCII letters count as letters; a character outside ASCII counts when its
    // upper case is one (the dotless i is I, the long s is S), and is dropped otherwise.
    EXPECT_EQ(NumeroCanonico(FormaNumero{}, u"ab-12 z"), QStringLiteral("AB12Z"));
    EXPECT_EQ(NumeroCanonico(FormaNumero{}, u"0\u0131\u017F7\u00E9"), QStringLiteral("IS7"));
    EXPECT_EQ(NumeroCanonico(FormaNumero{0, false, false, 0}, u"x0012y"), QStringLiteral("12"));
}

TEST(NumerosConcordam, TheSameTitleInEveryFormAnotherTitleInNone)
{
    const struct {
        int banco;
        const char* linha;
        const char* titulo;
        bool concordam;
    } casos[] = {
        {237, "00000079001", "79001", true},
        {237, "00000079001", "00000079-001", true},
        {237, "00000079001", "00900000000000790013", true},  // stored as a CNAB 240 line had it
        {237, "00900000000000790013", "79001", true},
        {237, "00000079001", "79002", false},
        {237, "00000079001", "7900", false},
        {237, "00000070001", "70002", false},
        {33, "00001406", "140", true},
        {33, "0000000001406", "00001406", true},
        {33, "00001406", "141", false},
        // A bank this place does not name: a check digit on one side only.
        {4, "00001406", "140", true},
        {4, "00001406", "141", false},
        // Banco do Brasil: the agreement before the number.
        {1, "14499570000020673", "20673", true},
        {1, "14499570000020673", "20674", false},
        // Letters and separators do not count.
        {999, "12A3", "123", true},
        // Nothing to compare.
        {237, "", "79001", true},
        {237, "00000000000", "79001", true},
        {237, "00000079001", ".", true},
        {237, "00000079001", "", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.linha + " / " + c.titulo);
        EXPECT_EQ(NumerosConcordam(c.banco, QString::fromLatin1(c.linha), QString::fromLatin1(c.titulo)), c.concordam);
    }
}

// The text a reader stores for the bank number it reads: a CNAB 240 field in a form of its
// own is kept as the bank's other layouts give the number, any other as it stands, trimmed.
QString NumeroGuardado(const LugarDoTitulo& l, const QString& campo)
{
    if (l.leiaute == LeiauteArquivo::Cnab240 && (l.forma.digito || l.forma.direita > 0 || l.forma.esquerda > 0))
        return NumeroNaLargura(l.forma, campo);
    return campo.trimmed();
}

// One payment, the bank's number 1234567 with check digit 8, as the reader of each layout
// of the places reads it from its return (the field at numeroRetorno, or the part of it the
// reader reads), by the layouts' tables.
const std::map<std::string, QString>& CamposDeUmPagamento()
{
    static const std::map<std::string, QString> t = {
        {"Bradesco CNAB 400", "00001234567"},                 // 71-81, the digit at 82
        {"QI SCD CNAB 400", "00001234567"},
        {"Factoring NA CNAB 400", "000012345678     "},       // the twelve of the writer, left-aligned
        {"CNAB 240 Bradesco", "00900000000012345678"},        // portfolio, zeros, number, digit
        {"Itaú CNAB 400", "01234567"},                        // 63-70
        {"Credit Partners CNAB 400", "012345678        "},    // number and digit, left-aligned
        {"Kobold CNAB 400", "0012345678"},                    // 63-72, number and digit
        {"CNAB 240 Itaú", "012345678"},                       // 41-49
        {"Santander CNAB 400", "12345678"},                   // number and digit
        {"Bocom BBM CNAB 400", "000012345678"},
        {"CNAB 240 Santander", "0000012345678"},
        {"Sicoob CNAB 400", "00001234567"},                   // 63-73, without the digit
        {"CNAB 240 Sicoob", "001234567801014     "},          // number, digit, parcel, modality, form
        {"Banco do Brasil CNAB 400", "14499570001234567"},    // agreement and number
        {"CNAB 240 FEBRABAN", "14499570001234567   "},        // the same, left-aligned
        {"Industrial do Brasil CNAB 400", "01234567"},
        {"Industrial do Brasil CNAB 400 versões 2 e 3", "00001234567"},
        {"Banestes CNAB 400", "01234567"},
        {"Paulista CNAB 400", "00001234567"},
        {"Sofisa CNAB 400", "0000001234567"},
        {"Sofisa CNAB 400 versão 2", "0000001234567"},
        {"Rendimento CNAB 400", "0000001234567"},             // 95-107, both versions
        {"Rendimento CNAB 400 versão 2", "0000001234567"},
        {"Voiter CNAB 400", "01234567"},
        {"Indusval CNAB 400", "000001234567"},
        {"Fibra CNAB 400", "000001234567"},
        {"Fibra CNAB 400 versão 3", "0000001234567"},
        {"Fibra CNAB 400 versão 4", "00001234567"},
        {"Daycoval CNAB 400 versão 2", "01234567"},
        {"Daycoval CNAB 400 de 10/2018", "0000001234567"},
    };
    return t;
}

// Every bank of the places declares its number's form; one payment read through any two
// layouts of its bank has one canonical number, the one the ledger keys it on and the
// matching compares.
TEST(LugaresDosTitulos, UmPagamentoTemUmNumeroEmTodosOsLayoutsDoBanco)
{
    std::map<int, std::vector<const LugarDoTitulo*>> porBanco;
    for (const LugarDoTitulo& l : LugaresDosTitulos()) {
        EXPECT_TRUE(FormaDeclarada(l.banco)) << l.nome << ": o banco " << l.banco << " não declara a forma do seu número";
        if (l.numeroRetorno)
            porBanco[l.banco].push_back(&l);
    }
    int bancos = 0;
    for (const auto& [banco, lugares] : porBanco) {
        if (lugares.size() < 2)
            continue;
        ++bancos;
        SCOPED_TRACE(banco);
        std::map<QString, std::vector<std::string>> numeros;
        for (const LugarDoTitulo* l : lugares) {
            const auto campo = CamposDeUmPagamento().find(l->nome);
            if (campo == CamposDeUmPagamento().end()) {
                ADD_FAILURE() << l->nome << ": falta o campo de um pagamento deste layout";
                continue;
            }
            numeros[NumeroCanonico(banco, NumeroGuardado(*l, campo->second))].push_back(l->nome);
        }
        std::string formas;
        for (const auto& [numero, nomes] : numeros)
            for (const std::string& n : nomes)
                formas += n + " -> " + numero.toStdString() + "\n";
        EXPECT_EQ(numeros.size(), 1u) << "um pagamento com mais de um número:\n" << formas;
        EXPECT_EQ(numeros.begin()->first, banco == 1 ? QStringLiteral("14499570001234567") : QStringLiteral("1234567")) << formas;
        for (const LugarDoTitulo* l : lugares) {
            if (const auto campo = CamposDeUmPagamento().find(l->nome); campo != CamposDeUmPagamento().end()) {
                EXPECT_TRUE(NumerosConcordam(banco, NumeroGuardado(*l, campo->second), u"1234567")) << l->nome;
            }
        }
    }
    EXPECT_GE(bancos, 10);
}

TEST(LugaresDosTitulos, EveryCnab240BankHasItsSegmentT)
{
    EXPECT_EQ(LugarCnab240(33).controleRetorno.inicio, 101);
    EXPECT_EQ(LugarCnab240(33).chaveTitulo.inicio, 111);
    EXPECT_EQ(LugarCnab240(33).chaveTitulo.Fim(), 125);
    EXPECT_EQ(LugarCnab240(237).chaveTitulo.inicio, 116);
    // A bank the place does not name reads the FEBRABAN segment.
    EXPECT_EQ(LugarCnab240(85).controleRetorno.inicio, 106);
    EXPECT_EQ(LugarCnab240(85).numeroRetorno.inicio, 38);
    EXPECT_EQ(LugarCnab240(85).numeroRetorno.largura, 20);
}

// The module's control field names an account and a title only in the form its writers
// write: the two keys zero-filled to their widths, digits alone, the account key not 0.
TEST(ControleDoModulo, SoNaFormaDosEscritoresNomeiaContaETitulo)
{
    struct Caso {
        const char* campo;
        ControleDoModulo forma;
        bool doModulo;
        double conta, titulo;
    };
    const Caso casos[] = {
        {"0000000042000000000006000", kControleDoModulo, true, 42, 6000},
        {"0000000042000000000000000", kControleDoModulo, true, 42, 0},
        {"0000000000000000000006000", kControleDoModulo, false, 0, 0},   // no account: another system's zero-filled number
        {"000000000000000123456789", kControleDoModulo, false, 0, 0},    // a width short
        {"00000000420000000000060000", kControleDoModulo, false, 0, 0},  // a width long
        {"123456789012             ", kControleDoModulo, false, 0, 0},   // another system's 12 digits
        {"PED6000-1/1              ", kControleDoModulo, false, 0, 0},   // an order reference
        {"0000000042 00000000006000", kControleDoModulo, false, 0, 0},
        {"                         ", kControleDoModulo, false, 0, 0},
        {"000000420000000006000", ControleDoModulo{8, 13}, true, 42, 6000},
        {"000000000000006000", ControleDoModulo{0, 18}, true, 0, 6000},
        {"00000000000000600 ", ControleDoModulo{0, 18}, false, 0, 0},
    };
    for (const Caso& c : casos) {
        const ChavesDoControle k = LeChavesDoControle(c.forma, QString::fromLatin1(c.campo));
        EXPECT_EQ(k.doModulo, c.doModulo) << c.campo;
        EXPECT_EQ(k.conta, c.conta) << c.campo;
        EXPECT_EQ(k.titulo, c.titulo) << c.campo;
    }
    EXPECT_EQ(kControleDoModulo.Largura(), 25);
}

} // namespace
