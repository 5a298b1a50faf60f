#pragma once
// Window routines of the module's utility unit: enabling a window's controls and the
// export of a grid to an Excel (.xls) file.

#include "forms/lado_janelas.h"

#include <QString>

class QAbstractItemView;
class QWidget;

// Walks the container's child controls (into those that have children first): plain
// and data-aware edit boxes become read-only (they stay enabled) when disabled; other
// edit boxes, buttons, radio groups, check boxes and date edits are enabled or
// disabled; anything else is left alone.
void HabilitaControles(QWidget* container, bool habilita);

// Asks for the file ("Exportar dados do grid"), refuses an extension other than .xls and
// writes every row and visible column of the grid with the values' own types.
void ExportaGridExcel(QAbstractItemView& grade);
// The file chosen in the save dialog, or empty when cancelled or when the user will not
// replace an existing file.
QString EscolheArquivoExcel();
