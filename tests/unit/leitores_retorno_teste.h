#pragma once
// What the tests of the return reader families share: the count of a motive table's rows
// found by trying every code, the reading of a dataset's rows, and the check of the layout
// items a reader reads and of its two messages.

#include "layouts/retorno/leitor_retorno.h"
#include "support/contexto_retorno_memoria.h"
#include "support/qt_gtest.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace kt::teste {

inline QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

// Rows of `tabela` under the occurrence: every code of `largura` characters (digits and
// capitals for 2, digits for 4) that has a text.
int ContaMotivos(const kt::layouts::retorno::TabelaMotivos& tabela, int ocorrencia, int largura = 2);

// Every row of the dataset, in order.
std::vector<QVariantMap> Linhas(DataSet& ds);

// Runs the reader over `arquivo` with each rgLayout item: 0 shows `mensagemLayout` as an
// alert and reads nothing, 1 (and 2 when le444) reads `linhas` rows, any other item reads
// nothing silently; a refused file name shows `mensagemNome` and aborts without a row.
// `prepara` sets up each context first (the return's bank row, for instance).
void VerificaItensEMensagens(RotinaRetorno rotina, const QString& arquivo, bool le444, size_t linhas,
                             const QString& mensagemNome, const QString& mensagemLayout,
                             const std::function<void(ContextoRetornoMemoria&)>& prepara = {});

} // namespace kt::teste
