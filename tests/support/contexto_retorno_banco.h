#pragma once
// The import and processing engines without a window: one return of the database as the
// return list shows it (the list's own query), the return's datasets as the detail window
// holds them (retorno::SessaoRetorno: the datasets, the matching object and the reading
// over them, as the window's). Messages go to the program's scripted
// message service (Roteiro()), the open dialog to RoteiroDialogo(); what the engines say
// of their progress is recorded in `eventos`.
//
//   ContextoRetornoBanco ctx(75001);
//   RoteiroDialogo().respostas = {arquivo};
//   ctx.Importa();                        // "Importar Arquivo"
//   ctx.Processa();                       // "Processar Retorno"

#include "retorno/importacao_retorno.h"
#include "retorno/processamento_retorno.h"
#include "retorno/sessao_retorno.h"

#include <QStringList>

#include <memory>

namespace kt::teste {

// What the context holds before the engines' contexts are built over it.
struct RetornoDoBanco : retorno::ProgressoLeitura {
    explicit RetornoDoBanco(std::function<int(const QString&, TtipoMensagem)> mensagem);

    void ProgressaoInicia(int) override {}
    void ProgressaoAvanca() override {}

    Query qryLista_;
    Provider dspLista_;
    mutable ClientDataSet lista_;
    retorno::SessaoRetorno sessao_;
};

class ContextoRetornoBanco : private RetornoDoBanco, public TImportacaoRetorno::Contexto, public TProcessamentoRetorno::Contexto {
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

    // ---- the session, as the tests look at it
    retorno::SessaoRetorno& Sessao() { return sessao_; }
    retorno::LeituraRetorno& Leitura() { return sessao_.leitura; }
    TCasamentoRetorno& Casamento() { return sessao_.casamento; }
    ClientDataSet& LinhasRetorno() { return sessao_.dados.cdsRetorno; }
    ClientDataSet& LinhasServico() { return sessao_.dados.CDS_RetornoPlugBoleto; }
    ClientDataSet& Erros() { return sessao_.dados.cdsErros; }
    ClientDataSet& Log() { return sessao_.dados.cdsLog; }
    ClientDataSet& LogItens() { return sessao_.dados.cdsLogItem; }
    int UtilizaCobreBemX() const { return sessao_.utilizaCobreBemX; }
    void GravacaoEmLote(bool ligada) { sessao_.dados.GravacaoEmLote(ligada); }
    void GravaLinhas() { sessao_.dados.GravaLinhas(); }

    // ---- both engines
    ClientDataSet& Retorno() const override { return lista_; }
    void GravaRetorno() override;
    double EmpresaSelecionada() const override { return empresa_; }
    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;

    // ---- import
    QString DiretorioRetorno() const override { return diretorio_; }
    void SetarDiretorioRetorno(const QString& diretorio, double) override { diretorio_ = diretorio; }
    // The open dialog service answers, as the window's dialog does.
    QString EscolheArquivoRetorno(const QString& diretorio) override;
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

    // ---- processing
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
    QString diretorio_;
};

} // namespace kt::teste
