#pragma once
// "Open in the editor": a generated file is shown in the text editor that the setting
// editor/comando (chave::Editor, e.g. "gedit --new-window") names: a program and its
// arguments, split as a command line (quoted words kept together); the file is passed as
// one more argument. No shell runs, so nothing in a file name is ever read as a command.
// The module's one way to open a file in an editor; tests install their own.

#include "core/configuracao.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kt {

class EditorTexto {
public:
    virtual ~EditorTexto() = default;
    // Starts the editor on the file, detached from the module; false when it did not start.
    virtual bool abre(const QString& arquivo);

    static EditorTexto& atual();
    // Installs a service; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<EditorTexto> instala(std::unique_ptr<EditorTexto> servico);
};

// The program and arguments that open the file: the setting's words and the file last;
// "xdg-open" (the desktop's program for the file) when the setting is empty.
QStringList ComandoEditor(const QString& arquivo);

} // namespace kt
