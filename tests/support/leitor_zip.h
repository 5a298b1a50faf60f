#pragma once
// The entries of a zip archive held in memory (libzip), to check archives the module makes.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace kt::teste {

// Name and bytes of each entry, in the archive's order; a test failure when it is no archive.
std::vector<std::pair<QString, QByteArray>> EntradasZip(const QByteArray& bytes);

} // namespace kt::teste
