#pragma once
// The column header of a banded grid: a row of bands above the column captions, each
// band spanning consecutive columns, as the banded views of the return windows group
// their columns ("Registros" over the counts, "Erros do Retorno" over the error rows).
//
//   grade->setHorizontalHeader(new kt::CabecalhoBandas(grade, {{QString(), 4}, {"Registros", 4}}));
//
// A band of 0 columns takes every column left after the bands before it.

#include "forms/lado_janelas.h"

#include "core/estilo_grade.h"

#include <QHeaderView>
#include <QString>

#include <vector>

class QTableView;

namespace kt {

struct Banda {
    QString caption;
    int colunas = 0;
};

class CabecalhoBandas : public QHeaderView {
    Q_OBJECT
public:
    CabecalhoBandas(QTableView* grade, std::vector<Banda> bandas);

    const std::vector<Banda>& Bandas() const { return bandas_; }
    // The band of a column (-1 when no band covers it).
    int BandaDaColuna(int coluna) const;
    // Colours and font of the band row (the style sheet's band header).
    void SetEstilo(const GridStyle& estilo) { estilo_ = estilo; viewport()->update(); }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* e) override;

private:
    int alturaBanda() const;
    // First column and count of each band, clipped to the model's columns.
    std::vector<std::pair<int, int>> intervalos() const;

    std::vector<Banda> bandas_;
    GridStyle estilo_;
};

} // namespace kt
