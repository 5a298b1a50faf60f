/*
 * One recorder is created and handed to EditorTexto on the first call, and later calls return that
 * same object.
 */
#include "support/editor_roteiro.h"

#include <memory>

namespace kt::teste {

EditorRoteiro& RoteiroEditor()
{
    static EditorRoteiro* r = [] {
        auto s = std::make_unique<EditorRoteiro>();
        EditorRoteiro* p = s.get();
        EditorTexto::instala(std::move(s));
        return p;
    }();
    return *r;
}

} // namespace kt::teste
