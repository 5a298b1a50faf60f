#pragma once
// The scripted text editor: files opened in it are recorded instead of opened.

#include "core/editor_texto.h"

#include <QStringList>

namespace kt::teste {

// abre answers inicia.
class EditorRoteiro : public EditorTexto {
public:
    bool abre(const QString& arquivo) override
    {
        abertos << arquivo;
        return inicia;
    }

    QStringList abertos;
    bool inicia = true;
    void limpa()
    {
        abertos.clear();
        inicia = true;
    }
};
// Installed for the whole program at its first call.
EditorRoteiro& RoteiroEditor();

} // namespace kt::teste
