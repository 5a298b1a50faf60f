#pragma once
// The print preview of a grid: every row and visible column of its model, with the
// column captions repeated on each page. The preview opens maximised and the caller
// does not wait for it; it frees itself when closed.

#include "forms/lado_janelas.h"

class QAbstractItemView;
class QPrintPreviewDialog;
class QWidget;

QPrintPreviewDialog* ImprimeGrade(QAbstractItemView& grade, QWidget* dono);

namespace kt {
class DBGrid;
class Relatorio;

// The columns and rows of a report from what a grid shows: its visible columns with their
// captions, in its order (and its rows' order), each as wide as its caption and its texts
// need, narrowed together when the page is too narrow for them all.
void MontaRelatorioDaGrade(Relatorio& r, const DBGrid& grade);
} // namespace kt
