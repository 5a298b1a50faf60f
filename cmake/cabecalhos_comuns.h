// Headers that nearly every file of the module includes, compiled once per target: the
// engines' and the windows' own.
#pragma once

#include "cabecalhos_motores.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
