#pragma once
// Expected bank files, written by hand position by position in fixture files under
// tests/fixtures/ (format in tests/fixtures/remessa/README.md), and the comparison of a
// written file with one of them that names the record, the position and the fixture's
// field where they differ.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace kt::teste {

struct CampoEsperado {
    int inicio = 0;
    int fim = 0;
    QString anotacao;   // the fixture line, for messages
};

struct RegistroEsperado {
    QString descricao;
    QString texto;
    std::vector<CampoEsperado> campos;
};

// Reads a fixture (path relative to the fixtures folder); raises on a malformed line.
std::vector<RegistroEsperado> LeArquivoEsperado(const QString& fixture);
// The file's bytes: each record in Windows-1252 followed by CR LF.
QByteArray BytesEsperados(const std::vector<RegistroEsperado>& registros);

::testing::AssertionResult ArquivoIgualAo(const QByteArray& obtido, const QString& fixture);

// The whole content of a file (empty when it does not exist).
QByteArray LeArquivo(const QString& caminho);

} // namespace kt::teste
