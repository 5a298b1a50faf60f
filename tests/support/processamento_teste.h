#pragma once
// The return-processing data of tests/fixtures/retorno/processamento.sql (keys 75xxx:
// bank 75001, accounts 75001-75004, titles 75001-75006 of 100 each) and helpers to add
// returns and rows over it, for the processing tests with and without a window.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace kt::teste {

// The day of the returns, their time, and the movement and credit dates of the rows.
extern const QDate kDia;
extern const QDateTime kManha;
extern const QDateTime kMovimento;
extern const QDateTime kCredito;

// Every row of the 75xxx range removed (and the test triggers and renamed sequence put
// back), then the fixture loaded; LimpaProcessamento only removes.
void RecomecaProcessamento();
void LimpaProcessamento();

// A file of these bytes in the folder; its path.
QString EscreveArquivo(const QString& pasta, const QString& nome, const QByteArray& conteudo);

int Conta(const QString& tabelaEFiltro);
// IMPORTADOS|REJEITADOS|PROCESSADO of the log row of return 75001.
QString ContadoresDoLog();
// A row as a bank reader leaves it for a title and account found: a settlement
// (occurrence 6) of 100 on account 75001; `muda` replaces columns.
void CriaLinha(double id, double retorno, int linha, double titulo, const QMap<QString, QVariant>& muda = {});
// A return of the account, imported from the file (its log row names it).
void CriaRetornoImportado(double retorno, double conta, int linhas, const QString& arquivo = QString());
// A return of the boleto service account 75002 with the service's protocol (none when empty).
void CriaRetornoServico(double retorno, const QString& token = QStringLiteral("prot-75001"));
void ParametrosEmpresa(const QString& desconto, const QString& acrescimo = QString(), double abatimento = 7503);
// A title's receipts (gross|net, one per line) and a return's error rows (line|message).
QString Recebimentos(double titulo);
QString Erros(double retorno);
// What runs left behind: settlements, instructions, items of the 75xxx range.
QString Liquidacoes();
extern const QString kNada;

// A case that imports and processes returns on the database, every question answered "Sim":
// the returns and the processing fixture started afresh, a folder for its files.
struct LancamentoNoBanco : ::testing::Test {
    QTemporaryDir pasta;
    void SetUp() override;
    void TearDown() override;
};

} // namespace kt::teste
