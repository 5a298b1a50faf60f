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

namespace {

TCasamentoRetorno::Formulario formulario(DataSet& lista)
{
    TCasamentoRetorno::Formulario f;
    f.linhaLista = [&lista]() -> DataSet* { return &lista; };
    return f;
}

} // namespace

RetornoDoBanco::RetornoDoBanco(std::function<int(const QString&, TtipoMensagem)> mensagem)
    : qryLista_(&Conexao(), QStringLiteral("Main_QRY")),
      dspLista_(&qryLista_),
      lista_(QStringLiteral("Main_CDS"), &dspLista_),
      sessao_({[this]() -> ClientDataSet& { return lista_; }, std::move(mensagem),
               [](const QString& nome) { return ::ProximoSequencial(nome); }},
              formulario(lista_), *this)
{
}

ContextoRetornoBanco::ContextoRetornoBanco(double retorno, double empresa)
    : RetornoDoBanco([this](const QString& m, TtipoMensagem t) { return ExibeMensagem(m, t); }),
      retorno_(retorno),
      empresa_(empresa)
{
    dspLista_.TableName = QStringLiteral("KEVRA_FIN.RETORNO");
    qryLista_.SetSQL(retorno::SqlListaRetornos());
    qryLista_.AfterOpen = [](DataSet& ds) { retorno::ChavesListaRetornos(ds); };
    Recarrega();
}

ContextoRetornoBanco::~ContextoRetornoBanco() = default;

void ContextoRetornoBanco::Recarrega()
{
    const Result r = Conexao().exec(QStringLiteral("SELECT codigo_banco FROM kevra_fin.retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                                    {{QStringLiteral("R"), retorno_}});
    if (r.rows() == 0)
        throw Erro(QStringLiteral("retorno %1 não existe").arg(retorno_));
    const double banco = QString::fromUtf8(r.text(0, 0)).toDouble();
    lista_.Close();
    qryLista_.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
    qryLista_.ParamByName(QStringLiteral("BANCO")).SetAsFloat(banco);
    qryLista_.ParamByName(QStringLiteral("DATA_INICIAL")).SetValue(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    qryLista_.ParamByName(QStringLiteral("DATA_FINAL")).SetValue(QDateTime(QDate(2999, 12, 31), QTime(0, 0)));
    lista_.Open();
    if (!lista_.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno_))
        throw Erro(QStringLiteral("retorno %1 não está na lista da empresa %2").arg(retorno_).arg(empresa_));
    sessao_.leitura.codigo_banco = banco;
    sessao_.dados.AbreBanco(banco);
    sessao_.dados.AbreLinhas(retorno_);
    sessao_.dados.CDS_RetornoPlugBoleto.Close();
    sessao_.dados.CDS_RetornoPlugBoleto.Open();
    sessao_.dados.RecarregaLogs(retorno_);
}

void ContextoRetornoBanco::Importa()
{
    ExecutaProtegido([this] { TImportacaoRetorno(*this, sessao_).B_ImportarArquivoClick(); });
}

void ContextoRetornoBanco::Processa()
{
    ExecutaProtegido([this] { TProcessamentoRetorno(*this, sessao_).Executa(); });
}

// ---------------------------------------------------------------- the engines

void ContextoRetornoBanco::GravaRetorno()
{
    lista_.Post();
    lista_.ApplyUpdates(0);
}

int ContextoRetornoBanco::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    return ::ExibeMensagem(Msg, tipoMensagem);
}

double ContextoRetornoBanco::CodigoBancoLista() const { return sessao_.leitura.codigo_banco; }

QString ContextoRetornoBanco::NomeBancoLista() const { return lista_.FieldByName(QStringLiteral("NOME_BANCO")).AsString(); }

void ContextoRetornoBanco::RecarregaLista()
{
    lista_.Close();
    lista_.Open();
}

void ContextoRetornoBanco::ProgressoVisivel(bool visivel)
{
    if (visivel)
        eventos << QStringLiteral("leitura");
}

void ContextoRetornoBanco::LinhasCarregadas(bool linhas, bool processavel)
{
    eventos << QStringLiteral("linhas %1 %2").arg(int(linhas)).arg(int(processavel));
}

bool ContextoRetornoBanco::ImportacaoEncerrada(bool linhas, bool processavel)
{
    eventos << QStringLiteral("importação encerrada %1 %2").arg(int(linhas)).arg(int(processavel));
    return processavel;
}

QString ContextoRetornoBanco::EscolheArquivoRetorno(const QString& diretorio)
{
    DialogoAbrir d;
    d.diretorio = diretorio;
    return DialogoArquivo::atual().abrir(d);
}

void ContextoRetornoBanco::ImportacaoRecusada()
{
    eventos << QStringLiteral("importação recusada");
    if (sessao_.dados.cdsLog.Active() && !sessao_.dados.cdsLog.IsEmpty())
        sessao_.dados.LogGravado();
}

} // namespace kt::teste
