#pragma once
// Every event handler of the module's windows runs inside this guard, so that no exception
// crosses the Qt event loop: the silent abort is discarded, any other error's text is shown
// in an error box.

#include <functional>

namespace kt {

void ExecutaProtegido(const std::function<void()>& acao);

} // namespace kt
