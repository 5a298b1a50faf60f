#pragma once
// What the fuzz targets share: the set-up of the process and the file each input is
// written to (the readers read their file by name).

#include <QByteArray>
#include <QString>

namespace kt::fuzz {

// Once per process: the fixed clock and settings the readers' tests run with.
void Inicia(int* argc, char*** argv);

// Ends the process with the failure's text when the condition does not hold, so that the
// fuzzer keeps the input.
void Confere(bool condicao, const char* falha);

// Writes the input to `nome` in a private temporary folder of the process and returns
// its path (the same file for every input).
QString EscreveEntrada(const QByteArray& bytes, const QString& nome);

} // namespace kt::fuzz
