/*
 * Loads one return from the database and runs the import and processing engines over it, answering
 * in place of the window. The list query supplies the current row, and the session holds the
 * return's rows, bank and logs; both are filled together by one reload, which the constructor
 * runs. The engines call back into the same object to save the row, show messages and choose a
 * file, and their notices become short texts in `eventos`. Each command builds a fresh engine, so
 * what carries over from import to processing lives in the session, the list and the database.
 */
#include "support/contexto_retorno_banco.h"

#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/rotinas.h"
#include "core/mensagens.h"
#include "forms/servicos_janela.h"
#include "retorno/consultas_retorno.h"

#include <QDateTime>

namespace kt::teste {

// The list is a chain in which each part takes the address of the one before: query, provider,
// client dataset. The session keeps to the same connection.
RetornoDoBanco::RetornoDoBanco(Connection& conexao, retorno::ContextoComando& contexto,
                               TCasamentoRetorno::Formulario& formulario, retorno::ObservadorRetorno& observador)
    : qryLista_(&conexao, QStringLiteral("Main_QRY")),
      dspLista_(&qryLista_),
      lista_(QStringLiteral("Main_CDS"), &dspLista_),
      sessao_(conexao, contexto, formulario, observador)
{
}

ContextoRetornoBanco::ContextoRetornoBanco(double retorno, double empresa) : ContextoRetornoBanco(::Conexao(), retorno, empresa) {}

ContextoRetornoBanco::ContextoRetornoBanco(Connection& conexao, double retorno, double empresa)
    : RetornoDoBanco(conexao, *this, *this, *this),
      retorno_(retorno),
      empresa_(empresa)
{
    // The table name, the SQL and the hook are set before Recarrega, which opens the list for the
    // first time. The hook runs after each opening of the query, so the keys are marked again on
    // every reload.
    dspLista_.TableName = QStringLiteral("KEVRA_FIN.RETORNO");
    qryLista_.SetSQL(retorno::SqlListaRetornos());
    qryLista_.AfterOpen = [](DataSet& ds) { retorno::ChavesListaRetornos(ds); };
    Recarrega();
}

ContextoRetornoBanco::~ContextoRetornoBanco() = default;

void ContextoRetornoBanco::Recarrega()
{
    // The bank is read first because the list query needs it as a parameter. An unknown return
    // raises here, and since the constructor comes through this method, no context is built for
    // it.
    const Result r = sessao_.conexao.exec(QStringLiteral("SELECT codigo_banco FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                                          {{QStringLiteral("R"), retorno_}});
    if (r.rows() == 0)
        throw Erro(QStringLiteral("retorno %1 não existe").arg(retorno_));
    const double banco = QString::fromUtf8(r.text(0, 0)).toDouble();
    lista_.Close();
    qryLista_.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
    qryLista_.ParamByName(QStringLiteral("BANCO")).SetAsFloat(banco);
    // The list query wants a period; this one is wide enough, 1900 to 2999, that the return's date
    // does not leave it out.
    qryLista_.ParamByName(QStringLiteral("DATA_INICIAL")).SetValue(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    qryLista_.ParamByName(QStringLiteral("DATA_FINAL")).SetValue(QDateTime(QDate(2999, 12, 31), QTime(0, 0)));
    lista_.Open();
    // Puts the list on the return's row, the one that Retorno() and linhaLista() give the engines.
    // A return of another company is not in the list and raises.
    if (!lista_.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno_))
        throw Erro(QStringLiteral("retorno %1 não está na lista da empresa %2").arg(retorno_).arg(empresa_));
    sessao_.leitura.DefineCodigoBanco(banco);
    sessao_.dados.AbreBanco(banco);
    sessao_.dados.AbreLinhas(retorno_);
    // Closed first so that opening reads the rows anew.
    sessao_.dados.CDS_RetornoPlugBoleto.Close();
    sessao_.dados.CDS_RetornoPlugBoleto.Open();
    sessao_.dados.RecarregaLogs(retorno_);
}

void ContextoRetornoBanco::Importa()
{
    // The engine lasts for this one call. If the import ends well and the question is answered
    // yes, Processa runs nested inside it, through ImportacaoConcluida.
    ExecutaProtegido([this] { TImportacaoRetorno(*this, sessao_).B_ImportarArquivoClick(); });
}

void ContextoRetornoBanco::Processa()
{
    ExecutaProtegido([this] { TProcessamentoRetorno(*this, sessao_).Executa(); });
}

// ---------------------------------------------------------------- the engines

void ContextoRetornoBanco::GravaRetorno()
{
    // Post ends the edit in the client dataset; ApplyUpdates then sends the change on to the
    // database.
    lista_.Post();
    lista_.ApplyUpdates(0);
}

int ContextoRetornoBanco::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    // The leading :: picks the program's own function; without it this method would call itself
    // without end.
    return ::ExibeMensagem(Msg, tipoMensagem);
}

void ContextoRetornoBanco::ImportacaoConcluida(bool processavel)
{
    // The question is put only when the import left something to process, so a scripted answer is
    // used up only in that case.
    if (processavel && ExibeMensagem(QStringLiteral("Deseja processar o retorno?"), confirmacao) == mrYes)
        Processa();
}

retorno::ContextoComando::Lista ContextoRetornoBanco::DaLista() const
{
    // The directory is empty until SetarDiretorioRetorno has been called; the bank's name comes
    // from the list's current row.
    return {empresa_, diretorio_, sessao_.leitura.codigo_banco(), lista_.FieldByName(QStringLiteral("NOME_BANCO")).AsString()};
}

void ContextoRetornoBanco::RecarregaLista()
{
    // Reopens with the parameters Recarrega set. It does not look for the return's row again, as
    // Recarrega does.
    lista_.Close();
    lista_.Open();
}

QString ContextoRetornoBanco::EscolheArquivoRetorno(const QString& diretorio)
{
    DialogoAbrir d;
    d.diretorio = diretorio;
    return DialogoArquivo::atual().abrir(d);
}

void ContextoRetornoBanco::Progresso(retorno::Barra barra, retorno::Passo passo, int)
{
    if (barra == retorno::Barra::Leitura && passo == retorno::Passo::Mostra)
        eventos << QStringLiteral("leitura");
}

void ContextoRetornoBanco::Notifica(const retorno::Aviso& aviso)
{
    using E = retorno::EstadoComando;
    // Two numbers, the second 1 or 0 for `processavel`: with `linhas` 1 and `processavel` true, a
    // loading notice is recorded as "linhas 1 1".
    const auto par = [&aviso] { return QStringLiteral("%1 %2").arg(int(aviso.linhas)).arg(int(aviso.processavel)); };
    switch (aviso.estado) {
    case E::ImportacaoSolicitada: eventos << QStringLiteral("importação"); break;
    case E::LinhasCarregadas: eventos << QStringLiteral("linhas ") + par(); break;
    case E::ArquivoRegistrado: eventos << QStringLiteral("arquivo ") + aviso.texto; break;
    case E::ImportacaoRecusada:
        eventos << QStringLiteral("importação recusada");
        // A refused import may come before the log is open, so Active() is tested ahead of
        // IsEmpty(). With no log rows there is nothing to finish.
        if (sessao_.dados.cdsLog.Active() && !sessao_.dados.cdsLog.IsEmpty())
            sessao_.dados.LogGravado();
        break;
    case E::ImportacaoEncerrada: eventos << QStringLiteral("importação encerrada ") + par(); break;
    case E::ArquivoEnviadoAoServico: eventos << QStringLiteral("enviado"); break;
    case E::ProcessamentoSolicitado: eventos << QStringLiteral("processamento"); break;
    case E::ExecucaoIniciada: eventos << QStringLiteral("execução"); break;
    case E::ExecucaoEncerrada: eventos << QStringLiteral("fim da execução"); break;
    case E::RetornoProcessado: eventos << QStringLiteral("processado"); break;
    case E::RetornoAlterado: eventos << QStringLiteral("alterado"); break;
    // These states leave no event. They are named instead of falling to a default, so a compiler
    // that checks switches can point out a state added later.
    case E::RetornoGravado:
    case E::ServicoProcessado:
    case E::Situacao:
    case E::ConsultaIniciada:
    case E::ConsultaParada:
    case E::ConsultaFalhou:
    case E::ConsultaConcluida: break;
    }
}

} // namespace kt::teste
