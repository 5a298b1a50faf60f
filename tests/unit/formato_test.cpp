/*
 * Pins the conversions between numbers or dates and their Brazilian text form, each test comparing
 * a result with a literal. Reading and writing are checked apart, and the tests share no state.
 * Numbers are written with a decimal comma and read the same way, a dot being refused on input.
 * Text that cannot be converted throws ErroConversao, which for integers is also checked for its
 * Portuguese message quoting the text as given.
 */
#include "core/erros.h"
#include "core/formato.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

TEST(FloatToStr, ShortestWithDecimalComma)
{
    struct Caso {
        double v;
        const char* t;
    };
    // Rounding noise is dropped: 0.1 + 0.2 is held as 0.30000000000000004 and still gives "0,3".
    // Plain notation gives way to an exponent between 0.0001 and 0.00001, and between the 15
    // digits of 123456789012345 and 1e15.
    for (const Caso& c : std::vector<Caso>{{0, "0"},
                                           {1500, "1500"},
                                           {1.5, "1,5"},
                                           {-0.25, "-0,25"},
                                           {0.1 + 0.2, "0,3"},
                                           {1234567.891, "1234567,891"},
                                           {0.0001, "0,0001"},
                                           {0.00001, "1E-5"},
                                           {1e15, "1E15"},
                                           {123456789012345.0, "123456789012345"},
                                           {2.675, "2,675"}})
        EXPECT_EQ(FloatToStr(c.v).toStdString(), c.t) << c.v;
}

TEST(StrToNumbers, StrictAndPortugueseMessages)
{
    EXPECT_EQ(StrToInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(StrToInt64(QStringLiteral("-9000000000")), -9000000000LL);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1500")), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("12,5")), 12.5);
    for (const char* ruim : {"", "  ", "12a", "1.5", "0x10", "1 2"}) {
        try {
            StrToInt(QString::fromUtf8(ruim));
            ADD_FAILURE() << ruim;
        } catch (const ErroConversao& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("'%1' não é um valor inteiro válido").arg(QString::fromUtf8(ruim)));
        }
    }
    EXPECT_THROW(StrToFloat(QStringLiteral("1.5")), ErroConversao);
    EXPECT_THROW(StrToFloat(QString()), ErroConversao);
}

TEST(FormatFloat, DisplayMask)
{
    // The mask has comma for thousands and dot for decimals; the result swaps them.
    EXPECT_EQ(FormatFloat(QStringLiteral("###,###,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatFloat(QStringLiteral("###,###,##0.00"), 0), QStringLiteral("0,00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("###,###,##0.00"), -1234567.891), QStringLiteral("-1.234.567,89"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), 2.5), QStringLiteral("2,5"));
}

TEST(Datas, ModuleShortDateFormat)
{
    EXPECT_EQ(DateToStr(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2026, 3, 7), QTime(0, 0))), QStringLiteral("07/03/2026"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9))), QStringLiteral("07/03/2026 14:05:09"));
    EXPECT_EQ(StrToDateTime(QStringLiteral("07/03/2026")), QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    // Day 0 is 30/12/1899, so 31/12/1899 is day 1 and 18:00 adds 18/24 = 0.75.
    EXPECT_DOUBLE_EQ(ParaDiaFracao(QDateTime(QDate(1899, 12, 31), QTime(18, 0))), 1.75);
    EXPECT_EQ(DeDiaFracao(46000.5), QDateTime(QDate(2025, 12, 9), QTime(12, 0)));
}

} // namespace
