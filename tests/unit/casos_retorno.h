#pragma once
// Table-driven checks of return readers: a case is one hand-built file run through one
// reader, with the lookups it must call (in order) and the columns of each stored row.

#include "leitores_retorno_teste.h"

#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace kt::teste {

// Null, as a stored column is expected to be.
inline const QVariant kNulo{};

struct CasoRetorno {
    const char* nome;
    RotinaRetorno rotina;
    QStringList linhas;
    std::function<void(ContextoRetornoMemoria&)> prepara;   // scripted tables, bank row
    QStringList chamadas;                                  // every lookup, in order
    std::vector<QVariantMap> gravadas;                     // columns checked, per stored row
    int item = 1;                                          // rgLayout item
};

// Runs the case in `pasta` (file "CB150101.RET") and checks it with gtest.
void ConfereCaso(const CasoRetorno& caso, const QString& pasta);

// How many texts a motive table gives under each occurrence 0 to 99 that has any
// (ContaMotivos of each).
std::map<int, int> GruposDeMotivos(const kt::layouts::retorno::TabelaMotivos& tabela);
int TotalDeMotivos(const std::map<int, int>& grupos);
// Every 2-character code of 0-9 and A-Z, in order.
const QStringList& CodigosDeMotivo();

// Sampled rows of a motive table, each text checked character by character (UTF-8;
// empty: the table gives nothing).
struct TextoDeMotivo {
    int ocorrencia;
    const char* codigo;
    const char* texto;
};
void ConfereTextos(const char* nome, const kt::layouts::retorno::TabelaMotivos& tabela,
                   std::initializer_list<TextoDeMotivo> linhas);

} // namespace kt::teste
