#pragma once
// The print preview of a grid: every row and visible column of its model, with the
// column captions repeated on each page. The preview opens maximised and the caller
// does not wait for it; it frees itself when closed.

class QAbstractItemView;
class QPrintPreviewDialog;
class QWidget;

QPrintPreviewDialog* ImprimeGrade(QAbstractItemView& grade, QWidget* dono);
