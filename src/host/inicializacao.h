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
// What LibExit releases, in its order (the module's windows, the lookup dialog, Qt's
// translator, then the data form); safe to call twice.
void FinalizaBiblioteca();
// The module's Qt objects that outlive a call (windows, lookup dialog, translator) freed
// while their application object is there, forgotten once it is gone.
void LiberaObjetosQt();
// Ties the module's Qt objects to the application object now running, so that they go
// before it does, also when the host ends without LibExit.
void LigaObjetosAAplicacao();

// Creates a list window, stores it in its global and shows it: modally after the clock
// check (the window is destroyed before returning), or modelessly at once.
void AbreFormularioArquivo(const std::function<QWidget*()>& cria, QPointer<QWidget>& global, bool modal);

// Qt's own Brazilian Portuguese texts (file dialogs, print preview, standard buttons) on
// the application, once; removed again at unload. False when the translations are not
// installed (the dialogs then speak English).
bool InstalaTraducoesQt();
void RemoveTraducoesQt();
// The translator forgotten, not freed (its application is gone).
void EsqueceTraducoesQt();

// Shows a window modally and returns when it is closed.
void ExibeModal(QWidget* janela);

// Windows the module owns, released by LibExit or before their application object goes.
void RegistraJanelaDoModulo(QWidget* janela);
void LiberaJanelasDoModulo();
