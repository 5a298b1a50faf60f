/*
 * Keeps the fuzz targets' input file in one temporary folder and turns failures into an abort.
 */
#include "fuzz_comum.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kt::fuzz {

namespace {
// Created on first use and removed at normal exit; `abort()` skips that removal.
QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}
} // namespace

void Inicia(int*, char***)
{
    if (!Pasta().isValid()) {
        std::fprintf(stderr, "sem pasta temporária\n");
        std::abort();
    }
}

void Confere(bool condicao, const char* falha)
{
    if (!condicao) {
        std::fprintf(stderr, "falha: %s\n", falha);
        std::abort();
    }
}

QString EscreveEntrada(const QByteArray& bytes, const QString& nome)
{
    const QString caminho = QDir(Pasta().path()).filePath(nome);
    QFile f(caminho);
    // Inputs share one name, so without truncation a short one would keep a longer one's tail.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(caminho));
        std::abort();
    }
    return caminho;
}

} // namespace kt::fuzz
