/*
 * Gives a bank reader one object to talk to and forwards what it asks. Datasets and the connection
 * come from dados_, lookups go to casamento_, and progress goes to observador_. No result is
 * cached or changed on the way, so a change in lookup behaviour belongs in the matcher. The three
 * are held by reference and must outlive this object.
 */
#include "retorno/leitura_retorno.h"

#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"

namespace retorno {

LeituraRetorno::LeituraRetorno(DadosRetorno& dados, TCasamentoRetorno& casamento, ObservadorRetorno& observador)
    : dados_(dados), casamento_(casamento), observador_(observador)
{
}

void LeituraRetorno::ProgressaoInicia(int maximo) { observador_.Progresso(Barra::Leitura, Passo::Inicia, maximo); }

// The 0 fills the maximum, which was already given by ProgressaoInicia; a step carries no new one.
void LeituraRetorno::ProgressaoAvanca() { observador_.Progresso(Barra::Leitura, Passo::Avanca, 0); }

// Returns the dataset itself, not a copy: what a reader writes or where it moves the cursor is
// seen by everyone else using dados_.
kt::DataSet& LeituraRetorno::cdsRetorno() { return dados_.cdsRetorno; }

kt::DataSet& LeituraRetorno::cdsErros() { return dados_.cdsErros; }

kt::DataSet& LeituraRetorno::cdsLog() { return dados_.cdsLog; }

kt::DataSet& LeituraRetorno::qryBanco() { return dados_.qryBanco; }

kt::Connection& LeituraRetorno::ConexaoDoHost() { return dados_.conexao(); }

bool LeituraRetorno::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo)
{
    return casamento_.NomeArquivoPadraoBanco(CodigoBanco, NomeArquivo);
}

double LeituraRetorno::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                                double SeqConta)
{
    return casamento_.LocalizaSequencialTitulo(codigoBanco, chaveTitulo, nossoNumero, SeqConta);
}

double LeituraRetorno::LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo)
{
    return casamento_.LocalizaTituloFactoring(codigoBanco, identificadorTitulo);
}

// chaveConta, chaveContaOriginal and cobrancaCaucionada are passed on by reference, so the matcher
// writes straight into the caller's variables. Nothing is reset here beforehand; a value the
// matcher leaves alone keeps what the caller put in it.
void LeituraRetorno::LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                                        double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                                        double& cobrancaCaucionada, double carteirabanco)
{
    casamento_.LocalizaChaveConta(codigoBanco, numeroConta, identificacaoEmpresaBanco, chaveTitulo, chaveConta, chaveContaOriginal,
                                  cobrancaCaucionada, carteirabanco);
}

bool LeituraRetorno::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                                      const PartesDoTitulo& partes)
{
    return casamento_.BuscaDadosTitulo(ContaCorrente, ContaCorrenteOriginal, TituloReceber, partes);
}

int LeituraRetorno::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco)
{
    return casamento_.BuscaInstrucaoBanco(InstrucaoRecebida, Banco);
}

int LeituraRetorno::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco)
{
    return casamento_.BuscaInstrucaoBancoLiquida(InstrucaoRecebida, Banco);
}

// The file's name is taken at the moment reading starts, so DefineArquivoImportado has to come
// before the call with true. The call with false ends the matcher's reading and needs no file.
void LeituraRetorno::LeituraEmCurso(bool emCurso)
{
    if (emCurso)
        casamento_.IniciaLeitura(ArquivoImportado());
    else
        casamento_.EncerraLeitura();
}

void LeituraRetorno::LinhaEmLeitura(int linha) { casamento_.LinhaEmLeitura(linha); }

// Two answers come back: the returned text and seqConta, which the matcher receives by reference.
QString LeituraRetorno::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta)
{
    return casamento_.BuscaRetornoCobrancaConta(codigo_banco, conta, seqConta);
}

} // namespace retorno
