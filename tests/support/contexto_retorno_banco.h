#pragma once
// The import and processing engines without a window: one return of the database as the
// return list shows it (the list's own query), the return's datasets as the detail window
// holds them (retorno::DadosRetorno), the matching object, and the reader context over
// them. Messages go to the program's scripted message service (Roteiro()), the open
// dialog to RoteiroDialogo(); what the engines say of their progress is recorded in
// `eventos`.
//
//   ContextoRetornoBanco ctx(75001);
//   RoteiroDialogo().respostas = {arquivo};
//   ctx.Importa();                        // "Importar Arquivo"
//   ctx.Processa();                       // "Processar Retorno"

#include "layouts/contexto_retorno.h"
#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"
#include "retorno/importacao_retorno.h"
#include "retorno/processamento_retorno.h"

#include <QStringList>

#include <memory>

namespace kt::teste {

class ContextoRetornoBanco : public TContextoRetorno, public TImportacaoRetorno::Contexto, public TProcessamentoRetorno::Contexto {
public:
    // The return of the company, its rows, logs and bank read from the database.
    explicit ContextoRetornoBanco(double retorno, double empresa = 1);
    ~ContextoRetornoBanco() override;

    // The commands as their buttons run them; the silent abort ends them quietly.
    void Importa();
    void Processa();
    // Everything read again from the database, as a new window would show it.
    void Recarrega();

    QStringList eventos;
    int layout = 1;                  // the layout radio group (CNAB 400)

    // ---- reader context
    int rgLayoutItemIndex() const override { return layout; }
    void ProgressaoInicia(int) override { casamento_.LinhaEmLeitura(linhaEmLeitura_ = -1); }
    void ProgressaoAvanca() override { casamento_.LinhaEmLeitura(++linhaEmLeitura_); }
    DataSet& cdsRetorno() override { return dados_.cdsRetorno; }
    DataSet& cdsErros() override { return dados_.cdsErros; }
    DataSet& cdsLog() override { return dados_.cdsLog; }
    DataSet& qryBanco() override { return dados_.qryBanco; }
    bool NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo) override;
    double LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero, double SeqConta) override;
    double LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo) override;
    void LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco, double chaveTitulo,
                            double& chaveConta, double& chaveContaOriginal, double& cobrancaCaucionada, double carteirabanco) override;
    bool BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber, bool SetarDadosOcorrencia,
                          bool SetarDadosParametros, bool SetarValorRecebimento, bool SetarDadosConta, bool SetarDadosAgencia) override;
    int BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco) override;
    int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) override;
    void LeituraEmCurso(bool emCurso) override
    {
        casamento_.LembraOcorrencias(emCurso);
        if (emCurso)
            casamento_.ArquivoEmLeitura(ArquivoImportado);
    }
    QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) override;

    // ---- both engines
    ClientDataSet& Retorno() const override { return lista_; }
    void GravaRetorno() override;
    double EmpresaSelecionada() const override { return empresa_; }
    ClientDataSet& LinhasRetorno() override { return dados_.cdsRetorno; }
    ClientDataSet& LinhasServico() override { return dados_.CDS_RetornoPlugBoleto; }
    ClientDataSet& Log() override { return dados_.cdsLog; }
    DataSet& Banco() override { return dados_.qryBanco; }
    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;

    // ---- import
    TContextoRetorno& Leitura() override { return *this; }
    Query& ContaCorrente() override { return dados_.qryContaCorrente; }
    int UtilizaCobreBemX() const override { return cobreBemX_; }
    void SetUtilizaCobreBemX(int valor) override { cobreBemX_ = valor; }
    QString DiretorioRetorno() const override { return diretorio_; }
    void SetarDiretorioRetorno(const QString& diretorio, double) override { diretorio_ = diretorio; }
    double CodigoBancoLista() const override;
    QString NomeBancoLista() const override;
    DataSet& RetornosLista() override { return lista_; }
    void RecarregaLista() override;
    void ImportacaoSolicitada() override { eventos << QStringLiteral("importação"); }
    void ProgressoVisivel(bool visivel) override;
    void LinhasCarregadas(bool linhas, bool processavel) override;
    bool ImportacaoEncerrada(bool linhas, bool processavel) override;
    void ArquivoRegistrado(const QString& arquivo) override { eventos << QStringLiteral("arquivo ") + arquivo; }
    void ProcessaRetorno() override { Processa(); }
    void ArquivoEnviadoAoServico() override { eventos << QStringLiteral("enviado"); }
    void ImportacaoRecusada() override;
    void GravacaoEmLote(bool ligada) override { dados_.GravacaoEmLote(ligada); }
    void GravaLinhas() override { dados_.GravaLinhas(); }

    // ---- processing
    ClientDataSet& Erros() override { return dados_.cdsErros; }
    void RecarregaErros() override;
    void LogGravado() override { dados_.LogGravado(); }
    ClientDataSet& LogItens() override { return dados_.cdsLogItem; }
    void LogItensDe(double idLogRetorno) override;
    TCasamentoRetorno& Casamento() override { return casamento_; }
    double ProximoSequencial(const QString& nome) override { return TContextoRetorno::ProximoSequencial(nome); }
    void ProgressoInicia(bool, int) override {}
    void ProgressoAvanca() override {}
    void ProgressoEncerra() override {}
    void ProcessamentoSolicitado() override { eventos << QStringLiteral("processamento"); }
    void ExecucaoIniciada() override { eventos << QStringLiteral("execução"); }
    void ExecucaoEncerrada() override { eventos << QStringLiteral("fim da execução"); }
    void RetornoGravado() override {}
    void RetornoProcessado(bool) override { eventos << QStringLiteral("processado"); }
    void ServicoProcessado() override {}
    void RetornoAlterado() override { eventos << QStringLiteral("alterado"); }

private:
    double retorno_;
    double empresa_;
    Query qryLista_;
    Provider dspLista_;
    mutable ClientDataSet lista_;
    int linhaEmLeitura_ = -1;
    retorno::DadosRetorno dados_;
    TCasamentoRetorno casamento_;
    QString diretorio_;
    int cobreBemX_ = 0;
};

} // namespace kt::teste
