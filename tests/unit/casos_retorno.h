#pragma once
// Table-driven checks of return readers: a case is one hand-built file run through one
// reader, with the lookups it must call (in order) and the columns of each stored row.

#include "layouts/retorno/leitor_retorno.h"
#include "support/contexto_retorno_memoria.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace kt::teste {

QDateTime Dia(int ano, int mes, int dia);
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

// A reader's layout items and messages: item 0 shows the layout message and reads
// nothing, item 2 reads only when le444, item 3 reads nothing silently; a refused file
// name shows the name message, aborts and stores nothing. `linhas` hold one detail line.
struct ItensRetorno {
    const char* nome;
    RotinaRetorno rotina;
    QStringList linhas;
    const char* mensagemNome;     // UTF-8
    const char* mensagemLayout;   // UTF-8
    bool le444;
    std::function<void(ContextoRetornoMemoria&)> prepara;
};
void ConfereItens(const ItensRetorno& caso, const QString& pasta);

// How many texts a motive table gives under each occurrence 0 to 99, probing every
// 2-character code of 0-9 and A-Z.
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
