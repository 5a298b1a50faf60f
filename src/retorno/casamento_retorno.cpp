#include "retorno/casamento_retorno.h"

#include <stdexcept>

// Placeholder until the matching lands: every lookup refuses.
namespace {
[[noreturn]] void indisponivel() { throw std::runtime_error("Casamento de retorno indisponível."); }
}

struct TCasamentoRetorno::Impl {
    Formulario f;
};

TCasamentoRetorno::TCasamentoRetorno(Formulario formulario) : d_(new Impl{std::move(formulario)}) {}
TCasamentoRetorno::~TCasamentoRetorno() = default;

double TCasamentoRetorno::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero, double SeqConta) { indisponivel(); }
double TCasamentoRetorno::LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo) { indisponivel(); }
void TCasamentoRetorno::LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco, double chaveTitulo, double& chaveConta, double& chaveContaOriginal, double& cobrancaCaucionada, double carteirabanco) { indisponivel(); }
bool TCasamentoRetorno::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber, bool SetarDadosOcorrencia, bool SetarDadosParametros, bool SetarValorRecebimento, bool SetarDadosConta, bool SetarDadosAgencia) { indisponivel(); }
int TCasamentoRetorno::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco) { indisponivel(); }
int TCasamentoRetorno::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) { indisponivel(); }
bool TCasamentoRetorno::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo) { indisponivel(); }
bool TCasamentoRetorno::ValidarPadraoNomeArquivo(double SeqContaCorrente) { indisponivel(); }
QString TCasamentoRetorno::TipoComplemento(double ACod) { indisponivel(); }
double TCasamentoRetorno::TipoBaixaContaRetorno(double titulo, double conta, double carteiraBanco) { indisponivel(); }
QString TCasamentoRetorno::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) { indisponivel(); }
kt::Query& TCasamentoRetorno::qryLocalizaTitulo() { indisponivel(); }
