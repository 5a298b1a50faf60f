#pragma once
// Start-up and shut-down of the module, the connection text and the shared routine of
// the two window exports.

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// NAME=VALUE lines split at CR LF, CR or LF; names upper-cased, value after the first "=".
QMap<QString, QString> LeTextoConexao(const QString& texto);

// Applies the connection text to the data form's connection and opens it.
void ConectaComTexto(const QString& texto);

// Library start-up: the data form (connection closed), the lookup dialog F_PesquisaGlobal7
// when a QApplication exists, and the module's date format.
void InicializaBiblioteca();
// What LibExit releases, in its order (the lookup dialog, then the data form); safe to
// call twice.
void FinalizaBiblioteca();

// True when the two clocks are more than 3 hours apart (exactly 3 hours is accepted).
bool RelogiosDivergem(const QDateTime& servidor, const QDateTime& local);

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
