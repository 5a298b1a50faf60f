#pragma once
// The settlement of one return row (qryProcessaRetorno of the return detail form) and
// the complement check of a returned instruction (Q_ValidaInstrucao).
//
// Processing fills the named parameters, as it would a statement's, and runs ExecSQL
// once per row inside its transaction. The statements run in a fixed order: the bank's
// title number on a title without one; the correspondent number, return portfolio,
// bank identifier and returned-to-portfolio flag of a title not yet settled; the
// situation of every return row of the title in this return; the returned instruction;
// and, for a title not yet settled, the settlement (an invoice receipt, or a bank
// movement with its title receipt) and the rebate instruction related to the receipt.
// The title table's due-date validation is suspended around the title updates and
// restored even when one of them fails. Any failing statement raises; nothing is
// caught here, but for the ledger's refusal below.
//
// A row that posts a payment (a title receipt with its bank movement, or an invoice
// receipt) also writes it in the ledger of posted payments, kevra_fin.pagamento_lancado
// (kevra/db/660_pagamento_lancado.sql), right after the receipt, when the caller said
// which payment it is (DefinePagamento). The ledger's key is the payment's identity: a
// payment posted before, by any return (or by an earlier row of this run), fails the
// insert, whenever the other posting ran or runs, and ExecSQL raises PagamentoJaLancado
// naming the return and the line that posted it.
//
// A caller that sends many rows at once may write rows of the common settlement together
// (retorno::ConjuntoDeLinhas): the same writes, one statement per table for all of them;
// when any of them fails, the rows go again one by one and each gets its own outcome.

#include "core/db/connection.h"
#include "core/db/query.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class TBlocoLiquidacao {
public:
    // The bank payment of the row, as the ledger keys it (see 660_pagamento_lancado.sql).
    // The title is the row's, for the ledger's row; it is no part of the payment's identity.
    struct Pagamento {
        QVariant banco;            // the return's bank
        QVariant contaOriginal;    // the line's collection account (SEQUENCIAL_CONTA_ORIGINAL)
        QVariant conta;            // the account credited, for a line without the other
        QVariant nossoNumero;
        QVariant titulo;
        QVariant seuNumero;        // the line's control field, for a line without a bank number
        QVariant ocorrencia;
        QVariant dataMovimento, dataCredito, dataOperacao;
        QVariant valor;            // what the bank paid (VALOR_PAGO of the line)
        QVariant idLinha;          // ID_ARQUIVO_RETORNO
        QVariant linha;            // LINHA
    };
    // The ledger refused the payment: it was posted by that return and line (an empty
    // line for a service row). The message says that it may be a second payment of the
    // title, which the clerk then posts by hand.
    class PagamentoJaLancado : public Erro {
    public:
        PagamentoJaLancado(QString retorno, QString linha);
        const QString& retorno() const { return retorno_; }
        const QString& linha() const { return linha_; }

    private:
        QString retorno_, linha_;
    };


    explicit TBlocoLiquidacao(kt::Connection* conexao);
    // The connection its statements run on.
    kt::Connection& conexao() const { return *conexao_; }

    // The parameters in their declared order.
    static const QStringList& NomesParametros();
    // An unknown name raises.
    kt::Param& ParamByName(const QString& nome);
    // Every parameter back to null, and no payment.
    void LimpaParametros();
    // The payment the row posts, if it posts one; LimpaParametros forgets it.
    void DefinePagamento(const Pagamento& pagamento);
    // The ledger's row of the payment, if it was posted already: its return and line
    // (SEQUENCIAL_RETORNO, LINHA). For the message only: the ledger's key is the guarantee.
    static void ConsultaPagamento(kt::Query& q, const Pagamento& pagamento);
    // The same question for several payments in one statement: its rows name, for each
    // payment posted already, its index in the list (from 1), the return and the line.
    static kt::Connection::Comando ConsultaPagamentos(kt::Connection* conexao, const std::vector<Pagamento>& pagamentos);
    struct Lancamento {
        QString retorno, linha;   // as the messages write them
    };
    // That statement's answer: who posted each payment it found, by its index in the list.
    static std::map<int, Lancamento> LancadosNaConsulta(const kt::Result& r);
    // A key or line number as the messages write it (empty for none).
    static QString TextoDoNumero(const QVariant& v);
    // The bank number the ledger keys a payment on: the bank's own (numero_banco.h), the
    // same whatever layout of the bank the line came in; empty when the line has none.
    static QString NumeroDoPagamento(const QVariant& banco, const QVariant& nossoNumero);

    void ExecSQL();
    // A new run: what the block read once for the last one (the login's id) is read again.
    void NovaExecucao() { usuarioLido_ = false; }

    // The row's statements for a caller that sends several rows at once, each row a group
    // of its own that stands or falls whole (Connection::execGroups), with what tells
    // their outcome. Its statements have no savepoints of their own.
    struct Montado {
        std::vector<kt::Connection::Comando> comandos;
        int recebimento = -1;   // the statement that inserts the title receipt
        int lancado = -1;       // the statement that writes the payment in the ledger
        bool lancou = false;    // it posts a payment
        bool temPagamento = false;
        Pagamento pagamento;
        // The common settlement (a title receipt with its movement and ledger row, no
        // invoice receipt, no rebate): rows of it may be written together (Conjunto).
        bool emConjunto = false;
    };
    Montado Monta();
    // The group ran whole: UltimoRecebimentoTitulo and LancouPagamento say what it did.
    void Concluido(const Montado& m, const std::vector<kt::Result>& resultados);
    // The group failed at that statement and was rolled back: raises the row's error (the
    // ledger's refusal as PagamentoJaLancado).
    [[noreturn]] void Falhou(const Montado& m, int comando, const std::exception_ptr& erro);

    // The row ran whole as one of a set written together (retorno::ConjuntoDeLinhas), with
    // the receipt key drawn for it.
    void Concluido(const Montado& m, double recebimento);

    // Key of the title receipt the last run inserted (0 when it inserted none).
    double UltimoRecebimentoTitulo() const { return ultimoRecebimento_; }
    // Whether the last run posted a payment (a title or invoice receipt).
    bool LancouPagamento() const { return lancou_; }

private:
    QVariant valor(const QString& nome) const;
    bool igual(const QString& nome, double v) const;
    double numero(const QString& nome) const;
    qint64 executa(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras = {});
    QVariant consulta(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras = {});
    // The statement in $n form with its values: an extra of the same name first, else
    // the parameter's value.
    kt::Connection::Comando comando(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras);

    // The values of the ledger's statements, from the payment.
    static std::vector<std::pair<QString, QVariant>> extrasDoPagamento(const Pagamento& p);
    [[noreturn]] void recusaPagamento(const Pagamento& pagamento, const std::exception_ptr& erro);
    // Per statement: the suspension of the due-date check it runs in (-1 none), and
    // whether it is the statement that suspends it.
    struct Papel {
        int suspensao = -1;
        bool suspende = false;
    };
    Montado monta(std::vector<Papel>* papeis);
    struct Montagem;
    // The title's own updates: its bank number, and those of a title still open.
    void montaTitulo(Montagem& g, bool baixado);
    // The settlement of a title still open (an invoice receipt, or a movement with its
    // title receipt, and the ledger's row) and its rebate instruction; whether it has one.
    bool montaLiquidacao(Montagem& g, const QVariant& dataRecebimento, const QVariant& dataMovimento,
                         const std::pair<QString, QVariant>& usuario);

    kt::Connection* conexao_;
    std::vector<kt::Param> params_;
    QHash<QString, size_t> indice_;   // of params_, by name
    bool temPagamento_ = false;
    Pagamento pagamento_;
    double ultimoRecebimento_ = 0;
    bool lancou_ = false;
    bool usuarioLido_ = false;
    QVariant usuarioOid_;   // the login's oid, as the instructions record it
    QHash<QString, kt::ParsedSql> analisados_;   // the statements already turned into $n form
};

class TValidaInstrucao {
public:
    explicit TValidaInstrucao(kt::Connection* conexao);
    // codigo_instrucao_cobranca and complemento; an unknown name raises.
    kt::Param& ParamByName(const QString& nome);
    // The complement must convert to the instruction's complement type: a date for 'D'
    // (DD/MM/YYYY), a number for 'N' (the host's number format); raises when it does
    // not. Other types and unknown instructions pass.
    void ExecSQL();
    // The complement types read so far are read again from the next call on.
    void Esquece() { tipos_.clear(); }

private:
    kt::Connection* conexao_;
    QHash<QString, QString> tipos_;   // complement type by instruction code
    kt::Param codigo_{QStringLiteral("codigo_instrucao_cobranca")};
    kt::Param complemento_{QStringLiteral("complemento")};
};
