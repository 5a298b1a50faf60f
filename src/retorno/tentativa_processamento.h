#pragma once
// One attempt of a processing over the rows of its return, inside the run's transaction:
// each row read (LeiturasAdiante), worked out by its rules (RegrasDaLinha), its log item
// started and its settlement run or sent with the next rows (EnvioDeLiquidacoes); a row
// that fails gets its error row and is counted rejected, and the rows after it go on. An
// excluded row, or one whose title was paid by PIX, is ignored with a log item saying so
// (own-reader rows). The run (TProcessamentoRetorno) makes one per attempt and decides
// what follows from the count.

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "retorno/bloco_liquidacao.h"
#include "retorno/dados_retorno.h"
#include "retorno/envio_liquidacoes.h"
#include "retorno/leituras_adiante.h"
#include "retorno/regras_linha.h"
#include "retorno/sessao_retorno.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace retorno {

// What a run counts of its rows, and the failed ones.
struct ContagemDoProcessamento {
    int processadas = 0;
    int inconsistencias = 0;
    int ignoradas = 0;
    QList<qint64> rejeitadas;   // ID_ARQUIVO_RETORNO of the failed rows
};

// What the attempts of one run share.
struct ExecucaoDoProcessamento {
    TBlocoLiquidacao& bloco;          // the settlement of a row (qryProcessaRetorno)
    TValidaInstrucao& validaInstrucao;
    // The account whose settlement-date rule was read last (read once per account and run).
    kt::Query& contaCorrente;
    double& contaAberta;
    ContagemDoProcessamento& contagem;
    std::function<void()> avanca;     // one step of the run's bar
};

class TentativaDeProcessamento {
public:
    // servico: the rows are the boleto service's (CDS_RetornoPlugBoleto), read and posted one
    // at a time; else the own-reader rows (cdsRetorno), read and posted several at a time.
    TentativaDeProcessamento(ContextoComando& form, SessaoRetorno& sessao, bool servico, ExecucaoDoProcessamento execucao);
    ~TentativaDeProcessamento();

    // Every row from the first; false when a returned instruction's complement type is
    // misconfigured, which ends the attempt with its message. A conflict with another
    // transaction raises Conflito; an error that is no row's ends the attempt after the rows
    // before it ran.
    bool Percorre();
    // The error rows this attempt appended (ID_LOG_RETORNO_ERRO), kept in the window only.
    const QList<double>& Erros() const { return erros_; }
    // The log items a run keeps in the window before they are stored.
    static constexpr size_t kItensPorGravacao = 2 * DadosRetorno::kLinhasPorComando;

private:
    struct FalhaComplemento {
        QString codigo;
    };
    // What the rules look up, answered from the row's reads and the database.
    class Consultas;

    kt::DataSet& linhasDoRetorno() const;
    DadosRetorno& dadosRetorno() const { return sessao_.dados; }
    double banco() const;
    QString tipoDesconto() const;
    // What the rules know of the run, once the company's parameters are read.
    void preparaRegras();
    void ignoraLinha();
    void processaLinha();
    // The row's settlement: sent with the next ones, or run now.
    void liquidaLinha(double titulo, bool liquida);
    // A service row's amounts worked out from its title now.
    void calculaValoresServico(double titulo);
    void iniciaItem();
    // The log items of the rows done so far stored once there are kItensPorGravacao of
    // them, inside the run's transaction (its rollback takes them away again), and dropped
    // from the window: a return of a million rows never holds an item a row.
    void gravaItensFeitos();
    void validaComplemento();
    // The failed row's error row; the key is the block's title key when it was set.
    void falhaLinha(const QString& erro, const QVariant& chave);
    // A row of a round trip of settlements failed there.
    void falhaNoEnvio(const LinhaPendente& p, const QString& texto);

    ContextoComando& form_;
    SessaoRetorno& sessao_;
    const bool servico_;
    const bool adiante_;   // own-reader rows go to the server several at a time
    ExecucaoDoProcessamento execucao_;
    kt::Query qryParametros;
    kt::Query Q_BorderoDados;
    EnvioDeLiquidacoes envio_;
    LeiturasAdiante leituras_;
    std::unique_ptr<Consultas> consultas_;
    ExecucaoDasRegras regras_execucao_;
    RegrasDaLinha regras_;
    QElapsedTimer eventosTratados_;   // when the window last handled its events
    // The titles this attempt posted a payment on: the last line that did it, and what it left.
    QHash<double, LancadoNoTitulo> lancadosNoTitulo_;
    // What the current row leaves open of its title once posted, and what the title's
    // earlier lines in this attempt left (negative: none did).
    double restanteDaLinha_ = 0;
    double deixadoAntes_ = -1;
    bool pelaDataCredito_ = false;   // the row's account settles on the credit date
    QList<double> erros_;
};

} // namespace retorno
