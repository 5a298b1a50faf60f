#pragma once
// What the tests of every family of remittance writers share: the table of a family's
// writers with the layout items they refuse, the check of one golden case, and the check
// that a call refused without touching the file already at nome_arquivo.

#include "support/contexto_memoria.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <stdexcept>
#include <vector>

namespace kt::teste {

struct EscritorRemessa {
    const char* nome;
    RotinaRemessa rotina;
    QString cnab240;   // message for rgLayout item 0
    QString outros;    // message for the other refused items
    std::vector<int> recusados;
};

// The writer of that name; a family whose table has more per writer derives its entry
// from EscritorRemessa.
template <class Escritor>
const Escritor& PorNome(const std::vector<Escritor>& escritores, const char* nome)
{
    for (const Escritor& e : escritores)
        if (qstrcmp(e.nome, nome) == 0)
            return e;
    throw std::runtime_error(nome);
}

// A good file from an earlier generation, which a refused or failed one must leave as it is.
extern const QByteArray kArquivoAnterior;
void EscreveAnterior(const QString& caminho);

// The records of a written file, each still with its CR (the LF split them).
QList<QByteArray> Registros(const QByteArray& arquivo);

// No temporary file was left beside nome_arquivo (every file of its folder has its suffix).
::testing::AssertionResult SemTemporarios(const ContextoMemoria& ctx);

// One golden case: the writer runs over an earlier file (EscreveAnterior), concludes
// without a message and writes the bytes of the fixture (relative to the fixtures folder),
// leaving the rows it read on their first row and no temporary file.
void ConfereComEsperado(RotinaRemessa rotina, ContextoMemoria& ctx, const DataSet& linhas, const char* fixture);

// The call showed exactly this error message, ended with the silent abort, and left the
// earlier file (EscreveAnterior) as it was, with no temporary file beside it.
::testing::AssertionResult RecusouSemTocarNoArquivo(const ResultadoRemessa& r, const ContextoMemoria& ctx,
                                                    const QString& mensagem);

} // namespace kt::teste
