#pragma once
// The grid style sheets of the global data form: fonts and colours of each element of
// a grid view, as the windows copy them into their grids. Fonts are kept as family and
// height (negative: character height in pixels), so that the sheets exist before any
// application object does.

#include <QColor>
#include <QString>

#include <optional>

namespace kt {

struct GridStyle {
    QColor color;       // background; invalid: the view's default
    QColor textColor;   // invalid: the view's default
    QString fontName;
    int fontHeight = 0;
};

struct GridStyleSheet {
    QString Caption;
    GridStyle Content, ContentEven, ContentOdd, Inactive, Selection, Footer, Group, GroupByBox, Header, Indicator, Preview;
    std::optional<GridStyle> BandHeader;   // banded views only
};

// "Windows Standard": the table-view sheet, and with the band header the banded one.
GridStyleSheet WindowsStandardStyleSheet(bool banded);

} // namespace kt
