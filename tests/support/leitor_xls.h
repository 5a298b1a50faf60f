#pragma once
// An .xls file as an independent reader (Perl's Spreadsheet::ParseExcel) sees it:
// "sheet<TAB>name<TAB>first row<TAB>last row<TAB>first column<TAB>last column", then one
// "row<TAB>column<TAB>type[B for bold]<TAB>raw<TAB>shown" line per cell.

#include <QString>
#include <QStringList>

namespace kt::teste {

QStringList LeXls(const QString& arquivo);

} // namespace kt::teste
