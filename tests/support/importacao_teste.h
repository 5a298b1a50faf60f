#pragma once
// The import tests' data (keys 74000-74999) over the demo Bradesco account, a Bradesco
// return file built by hand, what the rows and the log row hold after an import, and the
// reader lookup that records every name it is asked for, for the import tests with and
// without a window.

#include "core/layouts_exportados.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace kt::teste {

// The fixtures of these tests (keys 74000-74999) and what they change on the demo rows.
void LimpaImportacoes();
// A Bradesco account of company 1, read with the CNAB 400 layout.
void CriaContaBradesco(double conta, const QString& numero, const QString& tipo = QStringLiteral("MM"), int cobreBemX = 0);
// The reader named by the Bradesco bank row and by the account (none when empty).
void RotinaDoBanco(const QString& rotina);
void RotinaDaConta(double conta, const QString& rotina);
// Title 74001: title 1001's copy under its own number, settled and paid by PIX.
void CriaTituloLiquidado();

// One detail line of a Bradesco return file, by field (position, length).
struct DetalheBradesco {
    const char* titulo;       // title key, the last 15 digits of the control field (account key 1)
    const char* nosso;        // 71, 11
    const char* ocorrencia;   // 109, 2
    const char* despesa;      // 176, 13
    const char* outras;       // 189, 13
    const char* pago;         // 254, 13
    const char* credito;      // 296, 6
    const char* motivos;      // 319, 20
};

// Header (credit date 091226 at 380), the detail lines numbered from 2 (occurrence date
// 071226, wallet 09 and account 012345 inside the company identification, the account key
// `conta` in the control field), trailer.
QStringList ArquivoBradesco(std::initializer_list<DetalheBradesco> detalhes, double conta = 1);

extern const DetalheBradesco kLiquidacao;        // title 1001 settled: 1500.00 paid, expenses 2.45 + 0.30
extern const DetalheBradesco kEntrada;           // title 1002 entered, motive 0017
extern const DetalheBradesco kTituloLiquidado;   // title 74001 settled: 980.00 paid

// Line, title, account, occurrence, dates, expenses, paid, wallet, motives, bank number,
// control field, the two flags and the company, as the table holds them.
extern const QString kLinhaLiquidacao;
extern const QString kLinhaEntrada;

// The rows of the return as above, one per line, in line order.
QStringList LinhasGravadas(double retorno);
// The return's log row: file, structure, counts, processed, key and date; empty without one.
QString LogDoRetorno(double retorno);
// How many rows the return has.
int QuantasLinhas(double retorno);

// The names the lookup below was asked for, in order.
QStringList& NomesPedidos();
// The module's lookup, recording every name it is asked for; "teste_falha" is a reader
// that stores one row and then fails, and the readers in LeitoresDeTeste() answer to
// their names.
TLayoutRetorno BuscaGravada(const QString& nome);
QMap<QString, TLayoutRetorno>& LeitoresDeTeste();

} // namespace kt::teste
