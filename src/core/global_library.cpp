/*
 * Holds the module's one database connection and the company it works for. InicializaNucleo
 * creates the Global_Library object and must run before Conexao or ConectaComTexto, which both
 * need it; FinalizaNucleo destroys it. ConectaComTexto fills the connection from "name=value"
 * lines and opens it. DBXConnectionAfterConnect, hooked in by the constructor, prepares the
 * session and sets the company through DefineEmpresa. SetEmpresa changes the company later, and
 * that choice is restored after a reconnection.
 */
#include "core/global_library.h"

#include "core/configuracao.h"
#include "core/db/query.h"
#include "core/formato.h"
#include "core/log.h"

#include <QRegularExpression>

TGlobal_Library* Global_Library = nullptr;

void InicializaNucleo()
{
    // A second call keeps the existing object and its connection, and only sets the formats again.
    if (!Global_Library)
        Global_Library = new TGlobal_Library();
    kt::Formato().formatoData = QStringLiteral("dd/MM/yyyy");
    kt::Formato().separadorDecimal = u',';
    kt::Formato().separadorMilhar = u'.';
}

void FinalizaNucleo()
{
    if (TGlobal_Library* g = Global_Library) {
        // Cleared before the delete, so a call to Conexao() during destruction throws instead of
        // reaching an object half destroyed.
        Global_Library = nullptr;
        delete g;
    }
}

QMap<QString, QString> LeTextoConexao(const QString& texto)
{
    QMap<QString, QString> valores;
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    for (const QString& linha : texto.split(quebra)) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0)
            continue;
        // Cut at the first '=', so "Password=a=b" stores "a=b" under "PASSWORD". Names are matched
        // in upper case, blanks are kept, and a repeated name takes its last value.
        valores.insert(linha.left(igual).toUpper(), linha.mid(igual + 1));
    }
    return valores;
}

void ConectaComTexto(const QString& texto)
{
    // A settings file the module cannot read is refused before anything else is done.
    try {
        kt::Configuracao::verifica();
    } catch (const std::exception& e) {
        kt::Log::error(QStringLiteral("DBSyncXE"), e);
        throw;
    }
    const QMap<QString, QString> v = LeTextoConexao(texto);
    kt::Connection& c = Conexao();
    c.Database = v.value(QStringLiteral("SERVER NAME"));
    c.UserName = v.value(QStringLiteral("USER NAME"));
    c.Password = v.value(QStringLiteral("PASSWORD"));
    // Given to the log before Open, whose failure is logged below.
    kt::Log::addSecret(c.Password);
    const QString empresa = v.value(QStringLiteral("DEFAULT COMPANY"));
    // The connection object is reused, so a company left from an earlier text must be removed when
    // this one names none.
    if (empresa.isEmpty())
        c.RemoveParam(QStringLiteral("DEFAULT COMPANY"));
    else
        c.SetParam(QStringLiteral("DEFAULT COMPANY"), empresa);
    try {
        c.Open();   // closes and reopens when already open
    } catch (const std::exception& e) {
        kt::Log::error(QStringLiteral("DBSyncXE: a conexão com o banco de dados falhou"), e);
        throw;
    }
    kt::Log::info(QStringLiteral("DBSyncXE: conectado ao banco de dados como %1").arg(c.UserName));
}

TGlobal_Library::TGlobal_Library()
{
    DBXConnection.AfterConnect = [this](kt::Connection& c) { DBXConnectionAfterConnect(c); };
}

TGlobal_Library::~TGlobal_Library()
{
    DBXConnection.Close();
    // Covers a direct delete; through FinalizaNucleo the pointer is already null.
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
    // A company that does not read as a number counts as 0, the same as none.
    return kt::TryStrToFloat(conexao.Param(QStringLiteral("DEFAULT COMPANY")), v) ? v : 0;
}

void TGlobal_Library::DBXConnectionAfterConnect(kt::Connection& conexao)
{
    // A new connection starts without a company. A reconnection keeps the number, which
    // DefineEmpresa may quote in its error text.
    if (!conexao.Reconnecting())
        empresa_ = 0;
    kt::Query q(&conexao);
    // The role's password setting has no PostgreSQL form; membership enables the role.
    q.SetSQL(QStringLiteral("SET ROLE kevra_user"));
    q.ExecSQL();
    // Short statements only: compiling one costs more than running it.
    q.SetSQL(QStringLiteral("SET jit = off"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("CALL kevra.set_nls_parameters()"));
    q.ExecSQL();
    // The default is set first and the user's choice over it, so after a reconnection the choice
    // wins. A new connection forgets the choice.
    DefineEmpresa(conexao, EmpresaPadrao(conexao), QStringLiteral("DEFAULT COMPANY"));
    if (!conexao.Reconnecting())
        empresaEscolhida_.reset();
    else if (empresaEscolhida_)
        DefineEmpresa(conexao, *empresaEscolhida_, QString());
}

// Checks that the company exists, tells the server, and only then records it, so a throw leaves
// empresa_ as it was. An empty origem means the company was chosen in the module and selects the
// message that says which company stays.
void TGlobal_Library::DefineEmpresa(kt::Connection& conexao, double empresa, const QString& origem)
{
    // 0 is no company (no "DEFAULT COMPANY"): the windows refuse to open until one is given.
    if (empresa != 0) {
        kt::Query existe(&conexao);
        existe.SetSQL(QStringLiteral("SELECT count(*) FROM kevra_fis.empresa WHERE codigo_empresa = CAST(:empresa AS numeric)"));
        existe.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
        existe.Open();
        if (existe.Fields(0).AsInteger() == 0)
            throw Erro(origem.isEmpty()
                           ? QStringLiteral("A empresa %1 não está cadastrada no banco de dados; o módulo continua %2.")
                                 .arg(kt::FloatToStr(empresa), empresa_ == 0 ? QStringLiteral("sem empresa")
                                                                             : QStringLiteral("com a empresa ") + kt::FloatToStr(empresa_))
                           : QStringLiteral("A empresa %1 de %2 não está cadastrada no banco de dados; a conexão não foi aberta.")
                                 .arg(kt::FloatToStr(empresa), origem));
    }
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("CALL pkg_kevra.set_empresa(:empresa)"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    q.ExecSQL();
    empresa_ = empresa;
}

void TGlobal_Library::SetEmpresa(double empresa)
{
    DefineEmpresa(DBXConnection, empresa, QString());
    // Remembered only after DefineEmpresa succeeds, so a refused company is not tried again on
    // reconnection.
    empresaEscolhida_ = empresa;
}
