#include "support/contexto_retorno_banco.h"

#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "retorno/consultas_retorno.h"

#include <QDateTime>

namespace kt::teste {

namespace {

TCasamentoRetorno::Formulario formulario(DataSet& linhas, DataSet& lista)
{
    TCasamentoRetorno::Formulario f;
    f.cdsRetorno = &linhas;
    f.linhaLista = [&lista]() -> DataSet* { return &lista; };
    return f;
}

} // namespace

ContextoRetornoBanco::ContextoRetornoBanco(double retorno, double empresa)
    : retorno_(retorno),
      empresa_(empresa),
      qryLista_(&Conexao(), QStringLiteral("Main_QRY")),
      dspLista_(&qryLista_),
      lista_(QStringLiteral("Main_CDS"), &dspLista_),
      dados_({[this]() -> ClientDataSet& { return lista_; },
              [this](const QString& m, TtipoMensagem t) { return ExibeMensagem(m, t); },
              [this](const QString& nome) { return ProximoSequencial(nome); }}),
      casamento_(formulario(dados_.cdsRetorno, lista_))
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
    codigo_banco = banco;
    dados_.AbreBanco(codigo_banco);
    dados_.AbreLinhas(retorno_);
    dados_.CDS_RetornoPlugBoleto.Close();
    dados_.CDS_RetornoPlugBoleto.Open();
    dados_.RecarregaLogs(retorno_);
}

void ContextoRetornoBanco::Importa()
{
    ExecutaProtegido([this] { TImportacaoRetorno(*this).B_ImportarArquivoClick(); });
}

void ContextoRetornoBanco::Processa()
{
    ExecutaProtegido([this] { TProcessamentoRetorno(*this).Executa(); });
}

// ---------------------------------------------------------------- reader context

bool ContextoRetornoBanco::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo)
{
    return casamento_.NomeArquivoPadraoBanco(CodigoBanco, NomeArquivo);
}

double ContextoRetornoBanco::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                                      double SeqConta)
{
    return casamento_.LocalizaSequencialTitulo(codigoBanco, chaveTitulo, nossoNumero, SeqConta);
}

double ContextoRetornoBanco::LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo)
{
    return casamento_.LocalizaTituloFactoring(codigoBanco, identificadorTitulo);
}

void ContextoRetornoBanco::LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                                              double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                                              double& cobrancaCaucionada, double carteirabanco)
{
    casamento_.LocalizaChaveConta(codigoBanco, numeroConta, identificacaoEmpresaBanco, chaveTitulo, chaveConta, chaveContaOriginal,
                                  cobrancaCaucionada, carteirabanco);
}

bool ContextoRetornoBanco::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                                            bool SetarDadosOcorrencia, bool SetarDadosParametros, bool SetarValorRecebimento,
                                            bool SetarDadosConta, bool SetarDadosAgencia)
{
    return casamento_.BuscaDadosTitulo(ContaCorrente, ContaCorrenteOriginal, TituloReceber, SetarDadosOcorrencia, SetarDadosParametros,
                                       SetarValorRecebimento, SetarDadosConta, SetarDadosAgencia);
}

int ContextoRetornoBanco::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco)
{
    return casamento_.BuscaInstrucaoBanco(InstrucaoRecebida, Banco);
}

int ContextoRetornoBanco::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco)
{
    return casamento_.BuscaInstrucaoBancoLiquida(InstrucaoRecebida, Banco);
}

QString ContextoRetornoBanco::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta)
{
    return casamento_.BuscaRetornoCobrancaConta(codigo_banco, conta, seqConta);
}

// ---------------------------------------------------------------- the engines

void ContextoRetornoBanco::GravaRetorno()
{
    lista_.Post();
    lista_.ApplyUpdates(0);
}

int ContextoRetornoBanco::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    return TContextoRetorno::ExibeMensagem(Msg, tipoMensagem);
}

double ContextoRetornoBanco::CodigoBancoLista() const { return codigo_banco; }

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

void ContextoRetornoBanco::ImportacaoRecusada()
{
    eventos << QStringLiteral("importação recusada");
    if (dados_.cdsLog.Active() && !dados_.cdsLog.IsEmpty())
        dados_.LogGravado();
}

void ContextoRetornoBanco::RecarregaErros() { dados_.RecarregaErros(retorno_); }

void ContextoRetornoBanco::LogItensDe(double idLogRetorno)
{
    dados_.qryLogItem.ParamByName(QStringLiteral("ID_LOG_RETORNO")).SetAsFloat(idLogRetorno);
}

} // namespace kt::teste
