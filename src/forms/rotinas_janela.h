#pragma once
// Window routines of the module's utility unit: enabling a window's controls, the columns
// a grid shows of its dataset and the export of a grid to an Excel (.xls) file.

#include "forms/lado_janelas.h"

#include <QString>

#include <initializer_list>
#include <span>
#include <utility>

class QAbstractItemView;
class QWidget;

namespace kt {
class DataSet;
}

// Walks the container's child controls (into those that have children first): plain
// and data-aware edit boxes become read-only (they stay enabled) when disabled; other
// edit boxes, buttons, radio groups, check boxes and date edits are enabled or
// disabled; anything else is left alone.
void HabilitaControles(QWidget* container, bool habilita);

// Only the named fields are shown, in the dataset's order, with these captions. Read-only
// (somenteLeitura): every field is, and the window opens the ones it edits; otherwise the
// fields shown are editable and the hidden ones keep what they were.
void MostraColunas(kt::DataSet& ds, std::span<const std::pair<const char*, const char*>> colunas,
                   bool somenteLeitura = true);
void MostraColunas(kt::DataSet& ds, std::initializer_list<std::pair<const char*, const char*>> colunas,
                   bool somenteLeitura = true);

// Asks for the file ("Exportar dados do grid"), refuses an extension other than .xls and
// writes every row and visible column of the grid with the values' own types.
void ExportaGridExcel(QAbstractItemView& grade);
// The file chosen in the save dialog, or empty when cancelled or when the user will not
// replace an existing file.
QString EscolheArquivoExcel();
