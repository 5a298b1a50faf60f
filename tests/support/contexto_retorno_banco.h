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

// What the context holds once the engines' contexts are built: the list's row and the
// session over the context's own interfaces, both on one connection.
struct RetornoDoBanco {
    RetornoDoBanco(Connection& conexao, retorno::ContextoComando& contexto, TCasamentoRetorno::Formulario& formulario,
                   retorno::ObservadorRetorno& observador);

    Query qryLista_;
    Provider dspLista_;
    mutable ClientDataSet lista_;
    retorno::SessaoRetorno sessao_;
};

// The interfaces come first: the session is built over them.
class ContextoRetornoBanco : public retorno::ContextoComando,
                             public TCasamentoRetorno::Formulario,
                             public retorno::ObservadorRetorno,
                             private RetornoDoBanco {
public:
    // The return of the company, its rows, logs and bank read from the database, on the
    // module's connection or on the one given.
    explicit ContextoRetornoBanco(double retorno, double empresa = 1);
    ContextoRetornoBanco(Connection& conexao, double retorno, double empresa = 1);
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

    // ---- the engines' context
    ClientDataSet& Retorno() const override { return lista_; }
    void GravaRetorno() override;
    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;
    Lista DaLista() const override;
    void SetarDiretorioRetorno(const QString& diretorio, double) override { diretorio_ = diretorio; }
    void RecarregaLista() override;
    // The open dialog service answers, as the window's dialog does.
    QString EscolheArquivoRetorno(const QString& diretorio) override;
    // Offers processing as the window does, its button always enabled.
    void ImportacaoConcluida(bool processavel) override;

    // ---- the matching's
    DataSet* linhaLista() override { return &lista_; }
    void ProcessaEventos() override {}

    // ---- the observer: the steps go to `eventos`, and of the bars only the reading's
    // showing ("leitura")
    void Progresso(retorno::Barra barra, retorno::Passo passo, int) override;
    void Notifica(const retorno::Aviso& aviso) override;

private:
    double retorno_;
    double empresa_;
    QString diretorio_;
};

} // namespace kt::teste
