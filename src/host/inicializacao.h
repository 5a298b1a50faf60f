#pragma once
// Start-up and shut-down of the module (the engines' part is InicializaNucleo of
// core/global_library.h, the connection text ConectaComTexto there) and the shared routine
// of the two window exports.

#include "forms/lado_janelas.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Library start-up: the data form (connection closed), the lookup dialog F_PesquisaGlobal7
// when a QApplication exists, and the module's date format.
void InicializaBiblioteca();
// What LibExit releases, in its order (the lookup dialog, then the data form); safe to
// call twice.
void FinalizaBiblioteca();

// Creates a list window, stores it in its global and shows it: modally after the clock
// check (the window is destroyed before returning), or modelessly at once.
void AbreFormularioArquivo(const std::function<QWidget*()>& cria, QPointer<QWidget>& global, bool modal);

// Qt's own Brazilian Portuguese texts (file dialogs, print preview, standard buttons) on
// the application, once; removed again at unload. False when the translations are not
// installed (the dialogs then speak English).
bool InstalaTraducoesQt();
void RemoveTraducoesQt();

// Shows a window modally and returns when it is closed.
void ExibeModal(QWidget* janela);

// Windows the module owns, released at unload (the application object's children).
void RegistraJanelaDoModulo(QWidget* janela);
void LiberaJanelasDoModulo();
