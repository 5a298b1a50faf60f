#pragma once
// A one-sheet workbook in the Excel 97-2003 file format (.xls): BIFF8 records in a
// compound file, as Excel and LibreOffice open it. Cells take the value's own type:
// numbers, texts (shared string table), dates and date-times (day numbers with a date
// format) and booleans; null leaves the cell empty. The grid export writes with it.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace kt {

class XlsWorkbook {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;

    explicit XlsWorkbook(QString sheetName = QStringLiteral("Plan1"));

    // Raises Erro beyond the format's rows, columns or text length.
    void SetCell(int row, int column, const QVariant& value, bool bold = false);
    // Column width in characters (Excel's unit: width of a digit).
    void SetColumnWidth(int column, int characters);

    QByteArray Save() const;
    // Writes beside the target and renames, so that a failure leaves no partial file.
    void SaveToFile(const QString& path) const;

private:
    struct Cell {
        int row;
        int column;
        QVariant value;
        bool bold;
    };
    QString sheet_;
    std::vector<Cell> cells_;
    std::vector<int> widths_;
};

} // namespace kt
