#pragma once
// The module's global data form: one instance from load to LibExit, owning the single
// database connection over which every statement of the module runs.

#include "core/db/connection.h"
#include "core/estilo_grade.h"

#include <QMap>
#include <QString>

#include <optional>

class TGlobal_Library {
public:
    TGlobal_Library();
    TGlobal_Library(const TGlobal_Library&) = delete;
    TGlobal_Library& operator=(const TGlobal_Library&) = delete;
    ~TGlobal_Library();

    kt::Connection DBXConnection{QStringLiteral("DBXConnection")};
    // Copied into the grids: Default by the remittance windows' table views, Default2
    // (with the band header) by the banded views of the return and boleto windows.
    const kt::GridStyleSheet Default = kt::WindowsStandardStyleSheet(false);
    const kt::GridStyleSheet Default2 = kt::WindowsStandardStyleSheet(true);

    // Role, session settings and company, in this order, after every connect. A session
    // opened again after a loss then gets back the company SetEmpresa last gave. A
    // "DEFAULT COMPANY" the host's database does not know fails the connect.
    void DBXConnectionAfterConnect(kt::Connection& conexao);
    // Sets the connection's company in the host's package; a company the host's database
    // does not know is refused, naming it, and the connection keeps the one it had.
    void SetEmpresa(double empresa);
    // The company of the connection; 0 when the host gave none.
    double Empresa() const { return empresa_; }

private:
    void DefineEmpresa(kt::Connection& conexao, double empresa, const QString& origem);
    std::optional<double> empresaEscolhida_;   // since the host's last connect
    double empresa_ = 0;
};

extern TGlobal_Library* Global_Library;

// The data form's connection; raises when the module was not loaded.
kt::Connection& Conexao();

// "DEFAULT COMPANY" read as a number with the module's settings; 0 when absent or not a number.
double EmpresaPadrao(const kt::Connection& conexao);

// The engines' part of the library's start-up: the data form (unless it exists, its
// connection closed) and the module's date and number formats.
void InicializaNucleo();
// The data form released, its connection closed; safe to call twice.
void FinalizaNucleo();

// NAME=VALUE lines split at CR LF, CR or LF; names upper-cased, value after the first "=".
QMap<QString, QString> LeTextoConexao(const QString& texto);

// Applies the connection text to the data form's connection and opens it.
void ConectaComTexto(const QString& texto);
