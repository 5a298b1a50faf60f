/*
 * Fills one fixed grid style sheet in code, giving each grid element its colours and a font.
 */
#include "core/estilo_grade.h"

namespace kt {

GridStyleSheet WindowsStandardStyleSheet(bool banded)
{
    const QColor branco(Qt::white), preto(Qt::black), marinho(0x0A, 0x24, 0x6A), cinza(0xD4, 0xD0, 0xC8);
    // Every element but the band header shares Verdana at 11 pixels.
    const auto estilo = [](QColor fundo, QColor texto) {
        return GridStyle{fundo, texto, QStringLiteral("Verdana"), -11};
    };
    GridStyleSheet s;
    s.Caption = QStringLiteral("Windows Standard");
    s.Content = estilo(branco, preto);
    s.ContentEven = estilo(QColor(0xF1, 0xF0, 0xED), preto);
    s.ContentOdd = estilo(branco, preto);
    s.Inactive = estilo(marinho, branco);
    s.Selection = estilo(marinho, branco);
    s.Footer = estilo(cinza, preto);
    s.Group = estilo(QColor(0x80, 0x80, 0x80), cinza);
    s.GroupByBox = estilo(QColor(0x3A, 0x6E, 0xA5), branco);
    // The default QColor is invalid, which leaves the header's text colour to the view.
    s.Header = estilo(QColor(0xDE, 0xDE, 0xBC), QColor());
    s.Indicator = estilo(cinza, preto);
    s.Preview = estilo(branco, marinho);
    // Without bands BandHeader stays empty, so callers must test it before use.
    if (banded)
        s.BandHeader = GridStyle{cinza, preto, QStringLiteral("Tahoma"), -13};
    return s;
}

} // namespace kt
