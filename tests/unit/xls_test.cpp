// The .xls writer, read back by an independent reader.
#include "core/erros.h"
#include "core/xls.h"
#include "support/leitor_xls.h"
#include "support/qt_gtest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kt;

namespace {

// Text cells are compared on the shown value; the reader gives their raw form as UTF-16.
QStringList semBruto(const QStringList& linhas)
{
    QStringList r;
    for (const QString& l : linhas) {
        QStringList c = l.split(u'\t');
        // Cell lines have five tab-separated fields: row, column, type, raw, shown. The sheet line
        // has six, so it passes through unchanged. The prefix test covers both "Text" and "TextB";
        // numbers and dates keep their raw value, which the tests do compare.
        if (c.size() == 5 && c[2].startsWith(QLatin1String("Text")))
            c[3] = QStringLiteral("-");
        r << c.join(u'\t');
    }
    return r;
}

TEST(XlsWorkbook, CellsKeepTheirTypesAndTexts)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("grade.xls"));
    XlsWorkbook w(QStringLiteral("Remessas"));
    const QStringList cab = {QStringLiteral("Chave"), QStringLiteral("Sacado"), QStringLiteral("Emissão"),
                             QStringLiteral("Envio"), QStringLiteral("Valor"), QStringLiteral("Ativo")};
    for (int c = 0; c < cab.size(); ++c)
        w.SetCell(0, c, cab[c], true);
    // Too large for 32 bits, yet it must come back digit for digit.
    w.SetCell(1, 0, QVariant::fromValue<qint64>(1234567890123));
    w.SetCell(1, 1, QStringLiteral("Comércio D'Ávila; \"Ltda\""));
    w.SetCell(1, 2, QDateTime(QDate(2026, 10, 5), QTime(0, 0)));
    w.SetCell(1, 3, QDateTime(QDate(2026, 10, 5), QTime(13, 45, 10)));
    w.SetCell(1, 4, 1234.5);
    // Expected back as a text cell reading TRUE, not as a boolean type.
    w.SetCell(1, 5, true);
    w.SetCell(2, 0, QVariant::fromValue<qint16>(-7));
    w.SetCell(2, 1, QVariant());          // null: no cell
    // Serial 61, not 60: the 1900 date system counts a 29 February 1900 that never existed.
    w.SetCell(2, 2, QDate(1900, 3, 1));
    w.SetCell(2, 4, QStringLiteral("Comércio D'Ávila; \"Ltda\""));   // a repeated text
    w.SetColumnWidth(1, 30);
    w.SaveToFile(arquivo);

    // The list comparison is exact in order and count, so an extra line for the null at row 2,
    // column 1 would fail it. The sheet line ends with the first and last row, then the first and
    // last column, zero-based. Times are day fractions: 13:45:10 is 49510 s / 86400 =
    // 0.5730324074.
    const QStringList esperado = {
        QStringLiteral("sheet\tRemessas\t0\t2\t0\t5"),
        QStringLiteral("0\t0\tTextB\t-\tChave"),
        QStringLiteral("0\t1\tTextB\t-\tSacado"),
        QStringLiteral("0\t2\tTextB\t-\tEmissão"),
        QStringLiteral("0\t3\tTextB\t-\tEnvio"),
        QStringLiteral("0\t4\tTextB\t-\tValor"),
        QStringLiteral("0\t5\tTextB\t-\tAtivo"),
        QStringLiteral("1\t0\tNumeric\t1234567890123\t1234567890123"),
        QStringLiteral("1\t1\tText\t-\tComércio D'Ávila; \"Ltda\""),
        QStringLiteral("1\t2\tDate\t46300\t05/10/2026"),
        // The reader reports only pure date formats as dates; the shown text is the format's.
        QStringLiteral("1\t3\tNumeric\t46300.5730324074\t05/10/2026 13:45:10"),
        QStringLiteral("1\t4\tNumeric\t1234.5\t1234.5"),
        QStringLiteral("1\t5\tText\t-\tTRUE"),
        QStringLiteral("2\t0\tNumeric\t-7\t-7"),
        QStringLiteral("2\t2\tDate\t61\t01/03/1900"),
        QStringLiteral("2\t4\tText\t-\tComércio D'Ávila; \"Ltda\""),
    };
    EXPECT_EQ(semBruto(teste::LeXls(arquivo)), esperado);
}

// Enough text for CONTINUE records, a text split across records, and a file past the
// 109 FAT sectors that the header lists itself (about 7 MB).
TEST(XlsWorkbook, LargeSheetSplitsStringsAndGrowsTheAllocationTable)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("grande.xls"));
    XlsWorkbook w;
    const int linhas = 20000;
    for (int i = 0; i < linhas; ++i) {
        w.SetCell(i, 0, i);
        // The row number at the end makes each text distinct, so sharing repeated texts cannot
        // shrink the file.
        w.SetCell(i, 1, QString(200, QChar(u'a' + i % 26)) + QString::number(i));
    }
    // At 10003 characters it exceeds the 8224 data bytes of one BIFF8 record even at one byte
    // each; "fim" shows that the tail survived.
    const QString longo = QString(10000, u'ç') + QStringLiteral("fim");
    w.SetCell(linhas, 1, longo);
    const QByteArray dados = w.Save();
    // Each 512-byte FAT sector holds 128 four-byte entries, one per 512-byte sector, so 109 of
    // them map 7,143,424 bytes.
    ASSERT_GT(dados.size(), 109 * 128 * 512);
    w.SaveToFile(arquivo);

    const QStringList lidas = teste::LeXls(arquivo);
    // One sheet line, two cells per row and the long text: 40002. Fatal on mismatch, since the
    // checks below index into the list.
    ASSERT_EQ(lidas.size(), 1 + 2 * linhas + 1);
    EXPECT_EQ(lidas[0], QStringLiteral("sheet\tPlan1\t0\t%1\t0\t1").arg(linhas));
    // Row i fills entries 2i+1 and 2i+2, so the text of row 777 is at 1556; 777 % 26 = 23 gives
    // 'x'.
    EXPECT_EQ(lidas[2 * 777 + 2].section(u'\t', 4), QString(200, QChar(u'a' + 777 % 26)) + QStringLiteral("777"));
    EXPECT_EQ(lidas.last().section(u'\t', 4), longo);
}

TEST(XlsWorkbook, RefusesWhatTheFormatCannotHold)
{
    XlsWorkbook w;
    // Both limits are counts, so the limit itself is the first index refused, already at SetCell
    // rather than on saving.
    EXPECT_THROW(w.SetCell(XlsWorkbook::MaxRows, 0, 1), Erro);
    EXPECT_THROW(w.SetCell(0, XlsWorkbook::MaxColumns, 1), Erro);
    EXPECT_THROW(w.SetCell(0, 0, QString(32768, u'x')), Erro);
    // Last row, last column and longest text together must still be accepted.
    EXPECT_NO_THROW(w.SetCell(XlsWorkbook::MaxRows - 1, XlsWorkbook::MaxColumns - 1, QString(32767, u'x')));
}

} // namespace
