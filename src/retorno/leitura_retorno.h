#pragma once
// What a bank reader reads into: the return's datasets (retorno::DadosRetorno) and the
// matching object (TCasamentoRetorno), which answers every lookup itself. The import
// hands it to the reader; no window stands between the reader and the matcher. The
// frame's start and end of a file and its lines go to the matcher, which decides on its
// own whether to ask the keys of several lines together; the progress goes to the
// observer.

#include "layouts/contexto_retorno.h"
#include "retorno/observador_retorno.h"

class TCasamentoRetorno;

namespace retorno {

class DadosRetorno;

class LeituraRetorno : public TContextoRetorno {
public:
    // The reading's lines counted, then one step per line, go to the observer's reading bar.
    LeituraRetorno(DadosRetorno& dados, TCasamentoRetorno& casamento, ObservadorRetorno& observador);

    // The import and the window state the return's file, bank and accounts.
    using TContextoRetorno::DefineArquivoImportado;
    using TContextoRetorno::DefineCodigoBanco;
    using TContextoRetorno::DefineContaDoRetorno;
    using TContextoRetorno::DefineSeqConta;

    // The file format of the return's account (rgLayout of the detail window).
    FormatoRemessa formato = FormatoRemessa::Cnab400;

    FormatoRemessa Formato() const override { return formato; }
    void ProgressaoInicia(int maximo) override;
    void ProgressaoAvanca() override;
    kt::DataSet& cdsRetorno() override;
    kt::DataSet& cdsErros() override;
    kt::DataSet& cdsLog() override;
    kt::DataSet& qryBanco() override;
    // The connection of the return's datasets.
    kt::Connection& ConexaoDoHost() override;

    bool NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo) override;
    double LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                    double SeqConta) override;
    double LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo) override;
    void LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                            double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                            double& cobrancaCaucionada, double carteirabanco) override;
    bool BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                          const PartesDoTitulo& partes) override;
    int BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco) override;
    int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) override;
    void LeituraEmCurso(bool emCurso) override;
    void LinhaEmLeitura(int linha) override;
    QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) override;

private:
    DadosRetorno& dados_;
    TCasamentoRetorno& casamento_;
    ObservadorRetorno& observador_;
};

} // namespace retorno
