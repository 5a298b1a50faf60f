#pragma once
// The module's windows write dates, numbers and sizes in Brazilian Portuguese whatever the
// host's own locale, which the module never changes: each window of the module carries the
// module's locale, and so does every window Qt opens over one of them (a calendar, a file
// or print dialog).

#include "forms/lado_janelas.h"

class QWidget;

namespace kt {

// Marks a window as the module's and gives it (and its children) the module's locale.
void MarcaJanelaDoModulo(QWidget* janela);
// True for a window marked so, or one opened over such a window.
bool EhDoModulo(const QWidget* janela);

// Watches the application for the windows Qt opens over the module's ones; once per
// application, undone by RemoveLocaleDasJanelas (or with the application).
void InstalaLocaleDasJanelas();
void RemoveLocaleDasJanelas();

} // namespace kt
