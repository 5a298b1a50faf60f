#pragma once
// The rules of one return row in a processing: what the row must be to post (its title of
// the return's company, its accounts of the return's bank, its payment not posted before, a
// title's later payment worked out from what the earlier lines left), and what it posts:
// the settlement block's parameters and payment (TBlocoLiquidacao, whose statements they
// make) and what its log item says. One row and its title's data in, its statements and its
// log item out. The round trips that bring the data and take the statements are the
// processing's (TProcessamentoRetorno); what else the rules look up they ask of
// ConsultasDaLinha, which the processing answers and a test answers from a table, so that
// the rules of a row run without a database.
//
// Amounts are read as the processing always read them: a field as a number (empty as 0),
// or through its text where the settlement rules convert it (an empty one raises).

#include "core/dataset.h"
#include "retorno/bloco_liquidacao.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace retorno {

// The row's title as read under its lock.
struct TituloDaLinha {
    bool existe = false;         // the title exists
    bool baixado = false;        // its DATA_BAIXA is set
    double valorAberto = 0;
    bool daEmpresa = false;      // of the return's company or one of its branches
    QString codigoEmpresa;       // as the messages write it
    double desconto = 0;
    QDateTime dataDesconto = QDateTime(QDate(1899, 12, 30), QTime(0, 0));   // the platform's zero date when none
    double recebimentos = 0;     // 1 when the title has a receipt at all
};

// What the rules know of the run, the same for all its rows.
struct ExecucaoDasRegras {
    bool servico = false;            // rows fetched from the boleto service
    double banco = 0;                // the return's bank
    double bancoDasInstrucoes = 0;   // CODIGO_BANCO of the return's bank row: the instructions' mapping
    QString empresa;                 // the return's company, as the messages write it
    double sequencialRetorno = 0;
    // The company's collection parameters; without a row of them every rule takes its default.
    bool temParametros = false;
    QString tipoDesconto;            // TIPO_DESCONTO_COBRANCA as stored
    QString tipoAcrescimo;           // TIPO_ACRESCIMO_COBRANCA in upper case
    double instrucaoAbatimento = 0;  // INSTRUCAO_ABATIMENTO_COBRANCA
};

// A title's payment an earlier row of this attempt posted: the line that posted it and what
// of the title's open value it left (its gross and, for a rebate, the rebate taken off).
struct LancadoNoTitulo {
    QVariant linha;
    double restante = 0;
};

// What the rules ask as they go, in the order they need it.
class ConsultasDaLinha {
public:
    virtual ~ConsultasDaLinha() = default;
    // Who posted the payment of a settling row of an open title before; none when nobody did.
    virtual std::optional<TBlocoLiquidacao::Lancamento> LancadoPor() = 0;
    // For a settling row: whether its own account, and the account it credits, are of the
    // return's bank (or the one the line's account is settled into).
    virtual std::pair<bool, bool> ContasDaLinha() = 0;
    // The instruction the bank's occurrence stands for (BuscaInstrucaoBanco).
    virtual int InstrucaoDoBanco(int ocorrencia, int banco) = 0;
    // Whether the title has that instruction already.
    virtual bool TituloTemInstrucao(double titulo, double instrucao) = 0;
    // The title's bordero (0: none).
    virtual double Bordero(double titulo) = 0;
    // The returned-to-portfolio flag of the instruction's mapping for the row's collection types.
    virtual int RetornaTitCartCobranca(double instrucao, double tipoCobranca1, double tipoCobranca2) = 0;
    // The bordero's factoring company and bank, as the messages name them.
    struct DadosBordero {
        bool existe = false;
        QVariant factoring, banco;            // their keys as numbers; null: none
        QString textoFactoring, razaoSocial;  // as the messages write them
        QString textoBanco, nomeBanco;
    };
    virtual DadosBordero DoBordero(double bordero) = 0;
    // The settlement types of a title on a bordero: the factoring's, or the collection
    // account's; 0 when none is configured.
    virtual double TipoBaixaFactoring(double factoring, double empresa) = 0;
    virtual double TipoBaixaContaRetorno(double titulo, double contaOriginal, double carteira) = 0;
    // Whether the title was returned to the collection portfolio; whether the settlement
    // type is an invoice receipt.
    virtual int RetornadoCartCobranca(double titulo) = 0;
    virtual double TipoBaixaRecebeFatura(double tipoBaixa) = 0;
};

// What the row's log item says besides what it took from the row.
struct ItemDaLinha {
    QString motivo;    // empty: none
    int liquidado = 0;
    QVariant carteira;
};

// What the row posts, once its block has its parameters.
struct LiquidacaoDaLinha {
    ItemDaLinha item;
    // What the row leaves open of its title once posted (0 when it posts nothing).
    double restante = 0;
};

class RegrasDaLinha {
public:
    RegrasDaLinha(const ExecucaoDasRegras& execucao, ConsultasDaLinha& consultas);

    // The checks of the row (positioned on it) before its amounts are final; a refusal
    // raises with the row's message. A title's later payment in this file (anterior: what
    // the earlier one left, nullptr for none) goes on from what the earlier ones left, its
    // amounts worked out again in the row (own-reader rows). Returns what the earlier
    // lines left of the title, negative when none did.
    double Confere(kt::DataSet& linha, const TituloDaLinha& titulo, const LancadoNoTitulo* anterior);

    // The block's parameters (cleared first) and payment, and the item. instrucaoExiste: a
    // service row's instruction the title has already (only brought up to date);
    // pelaDataCredito: the row's account settles on the credit date.
    LiquidacaoDaLinha Define(const kt::DataSet& linha, const TituloDaLinha& titulo, bool instrucaoExiste, bool pelaDataCredito,
                             TBlocoLiquidacao& bloco);

    // The payment of the row as the ledger keys it.
    static TBlocoLiquidacao::Pagamento PagamentoDaLinha(const kt::DataSet& linha, double banco);

private:
    // The row's amounts worked out again from the title's open value now, or from what the
    // earlier lines of the title left when that is less.
    void recalculaValores(kt::DataSet& linha, const TituloDaLinha& titulo, double deixadoAntes);
    void confereEmpresaEConta(const kt::DataSet& linha, const TituloDaLinha& titulo);
    // The block's parameters of a row that posts a receipt: its settlement type, account,
    // dates and amounts.
    void defineRecebimento(const kt::DataSet& linha, double chave, double bordero, bool pelaDataCredito, TBlocoLiquidacao& bloco);
    // What a posted row leaves open of its title: its gross as the block writes it (what was
    // paid, when a part discount or a rebate goes apart) and the rebate taken off.
    double restanteDaLinha(const kt::DataSet& linha, TBlocoLiquidacao& bloco, bool parcial, bool abatimento) const;
    // The settlement type and the invoice receipt of a title on a bordero.
    void regrasBordero(const kt::DataSet& linha, double titulo, double bordero, double& insereFatura, double& tipoBaixa);
    // Whether the row is posted by its own amounts (not by the title's open value).
    bool pelaLinha(const kt::DataSet& linha) const;

    const ExecucaoDasRegras& execucao_;
    ConsultasDaLinha& consultas_;
};

} // namespace retorno
