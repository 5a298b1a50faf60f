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
// caught here.

#include "core/db/connection.h"
#include "core/db/query.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TBlocoLiquidacao {
public:
    explicit TBlocoLiquidacao(kt::Connection* conexao);

    // The parameters in their declared order.
    static const QStringList& NomesParametros();
    // An unknown name raises.
    kt::Param& ParamByName(const QString& nome);
    // Every parameter back to null.
    void LimpaParametros();

    void ExecSQL();

    // Key of the title receipt the last run inserted (0 when it inserted none).
    double UltimoRecebimentoTitulo() const { return ultimoRecebimento_; }

private:
    QVariant valor(const QString& nome) const;
    bool igual(const QString& nome, double v) const;
    double numero(const QString& nome) const;
    qint64 executa(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras = {});
    QVariant consulta(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras = {});
    // The statement in $n form with its values: an extra of the same name first, else
    // the parameter's value.
    kt::Connection::Comando comando(const QString& sql, const std::vector<std::pair<QString, QVariant>>& extras);

    kt::Connection* conexao_;
    std::vector<kt::Param> params_;
    double ultimoRecebimento_ = 0;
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
