#pragma once
// The names of the files a step creates in a folder, as the kernel reports them (inotify):
// a name a writer uses only for a moment, and renames or removes at once, is seen too. The
// kernel merges a creation into the one before it when both are of the same name and the
// earlier one was not read yet: a name created twice in a row is listed once.

#include <QString>
#include <QStringList>

#include <functional>

namespace kt::teste {

// The names created in the folder (not below it) while `passo` runs, in their order.
QStringList NomesCriados(const QString& pasta, const std::function<void()>& passo);

} // namespace kt::teste
