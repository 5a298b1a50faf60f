#include "core/global_library.h"

#include "core/configuracao.h"
#include "core/db/query.h"
#include "core/formato.h"

TGlobal_Library* Global_Library = nullptr;

TGlobal_Library::TGlobal_Library()
{
    DBXConnection.AfterConnect = [this](kt::Connection& c) { DBXConnectionAfterConnect(c); };
}

TGlobal_Library::~TGlobal_Library()
{
    DBXConnection.Close();
    if (Global_Library == this)
        Global_Library = nullptr;
}

kt::Connection& Conexao()
{
    if (!Global_Library)
        throw Erro(QStringLiteral("Módulo não inicializado: Global_Library não existe."));
    return Global_Library->DBXConnection;
}

double EmpresaPadrao(const kt::Connection& conexao)
{
    if (!conexao.HasParam(QStringLiteral("DEFAULT COMPANY")))
        return 0;
    double v = 0;
    return kt::TryStrToFloat(conexao.Param(QStringLiteral("DEFAULT COMPANY")), v) ? v : 0;
}

void TGlobal_Library::DBXConnectionAfterConnect(kt::Connection& conexao)
{
    kt::Query q(&conexao);
    // The role's password setting has no PostgreSQL form; membership enables the role.
    q.SetSQL(QStringLiteral("SET ROLE kevra_user"));
    q.ExecSQL();
    // Short statements only: compiling one costs more than running it.
    q.SetSQL(QStringLiteral("SET jit = off"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("CALL kevra.set_nls_parameters()"));
    q.ExecSQL();
    DefineEmpresa(conexao, EmpresaPadrao(conexao));
    if (!conexao.Reconnecting())
        empresaEscolhida_.reset();
    else if (empresaEscolhida_)
        DefineEmpresa(conexao, *empresaEscolhida_);
}

void TGlobal_Library::DefineEmpresa(kt::Connection& conexao, double empresa)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("CALL pkg_kevra.set_empresa(:empresa)"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    q.ExecSQL();
}

void TGlobal_Library::SetEmpresa(double empresa)
{
    DefineEmpresa(DBXConnection, empresa);
    empresaEscolhida_ = empresa;
}
