/*
 * Paints a table header in two layers: the column captions drawn by QHeaderView, pushed down by
 * the height of one band, and a strip of bands above them. sizeHint, paintSection and paintEvent
 * all take that height from alturaBanda, so the space asked for, the shift of the captions and the
 * painted strip stay equal. The band spans are worked out again from count() at each use, so they
 * follow a model whose columns change.
 */
#include "forms/cabecalho_bandas.h"

#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace kt {

CabecalhoBandas::CabecalhoBandas(QTableView* grade, std::vector<Banda> bandas)
    : QHeaderView(Qt::Horizontal, grade), bandas_(std::move(bandas))
{
    setObjectName(QStringLiteral("CabecalhoBandas"));
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A scroll moves the painted band row; the captions are placed anew.
    connect(grade->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewport()->update(); });
}

int CabecalhoBandas::alturaBanda() const { return fontMetrics().height() + 6; }

QSize CabecalhoBandas::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + alturaBanda());
    return s;
}

std::vector<std::pair<int, int>> CabecalhoBandas::intervalos() const
{
    std::vector<std::pair<int, int>> r;
    const int total = count();
    int primeira = 0;
    for (const Banda& b : bandas_) {
        // With 10 columns, bands of 4, 4 and 0 give (0,4), (4,4) and (8,2). With 6 columns the
        // second band is cut to 2. A band with nothing left keeps an entry with count 0, because
        // callers use the position in the result as the index into bandas_.
        const int n = b.colunas > 0 ? std::min(b.colunas, total - primeira) : total - primeira;
        r.emplace_back(primeira, std::max(0, n));
        primeira += std::max(0, n);
    }
    return r;
}

int CabecalhoBandas::BandaDaColuna(int coluna) const
{
    const auto faixas = intervalos();
    for (size_t i = 0; i < faixas.size(); ++i)
        if (coluna >= faixas[i].first && coluna < faixas[i].first + faixas[i].second)
            return static_cast<int>(i);
    return -1;
}

void CabecalhoBandas::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect.adjusted(0, alturaBanda(), 0, 0), logicalIndex);
}

void CabecalhoBandas::paintEvent(QPaintEvent* e)
{
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    const int altura = alturaBanda();
    const auto faixas = intervalos();
    for (size_t i = 0; i < faixas.size(); ++i) {
        const auto [primeira, n] = faixas[i];
        if (n <= 0)
            continue;
        int largura = 0;
        for (int c = primeira; c < primeira + n; ++c)
            largura += sectionSize(c);
        const QRect r(sectionViewportPosition(primeira), 0, largura, altura);
        p.fillRect(r, estilo_.color.isValid() ? estilo_.color : palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws one pixel past the width and height given, so the -1 keeps the
        // border inside the band.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QFont fonte = font();
        if (!estilo_.fontName.isEmpty())
            fonte.setFamily(estilo_.fontName);
        if (estilo_.fontHeight != 0)
            fonte.setPixelSize(std::abs(estilo_.fontHeight));
        p.setFont(fonte);
        p.setPen(estilo_.textColor.isValid() ? estilo_.textColor : palette().color(QPalette::ButtonText));
        // A band wider than the view keeps its caption in the part that shows.
        p.drawText(r.intersected(viewport()->rect()).adjusted(4, 0, -4, 0), Qt::AlignCenter, bandas_[i].caption);
    }
}

} // namespace kt
