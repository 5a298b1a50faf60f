#pragma once
// What the row statements of a remittance are built from (linhas_remessa.cpp, the main rows;
// linhas_legado.cpp, the older rows of Itaú and Real): a statement is a table of columns,
// each a name and its expression, and the columns several statements share. Only those
// files include it.

#include "core/db/query.h"
#include "layouts/numero_banco.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace colunas_remessa {

enum class Tipo { Natural, Texto };

struct Coluna {
    QString nome;
    QString expressao;
    Tipo tipo;
};

using Colunas = std::vector<Coluna>;

// A text column: computed texts come back as varchar, like the table columns.
inline Coluna texto(const char* nome, const QString& expressao) { return {sql(nome), expressao, Tipo::Texto}; }
inline Coluna valor(const char* nome, const QString& expressao) { return {sql(nome), expressao, Tipo::Natural}; }
// A column taken as stored: `origem` is alias.column.
inline Coluna coluna(const char* nome, const char* origem) { return {sql(nome), sql(origem), Tipo::Natural}; }

// N digits with `decimais` implied decimals, zero-filled, without the sign blank.
inline QString digitos(const QString& e, int n, int decimais = 2)
{
    return QStringLiteral("to_char(") + e + QStringLiteral(", 'FM") + QString(n - decimais, u'0') + u'V' +
           QString(decimais, u'9') + QStringLiteral("')");
}

// The same as the database's plain number format writes it: with the leading sign blank.
inline QString digitosComSinal(const QString& e, int n, int decimais = 2)
{
    return QStringLiteral("to_char(") + e + QStringLiteral(", '") + QString(n - decimais, u'0') +
           (decimais > 0 ? u'V' + QString(decimais, u'9') : QString()) + QStringLiteral("')");
}

// A whole number in n digits, without the sign blank.
inline QString inteiro(const QString& e, int n)
{
    return QStringLiteral("to_char(") + e + QStringLiteral(", 'FM") + QString(n, u'0') + QStringLiteral("')");
}

// The value as plain text in the host's number format: decimal comma, no trailing zeros.
inline QString textoNumero(const QString& e)
{
    return QStringLiteral("replace(trim_scale(") + e + QStringLiteral(")::text, '.', ',')");
}

// CobreBemX accounts read plain values, every other account the digit string.
inline QString dual(const QString& e, int n)
{
    return QStringLiteral("CASE WHEN d.cbx THEN ") + textoNumero(e) + QStringLiteral(" ELSE ") + digitos(e, n) +
           QStringLiteral(" END");
}

// Digits only, as the host writes it: ".", "-", "/", blanks and "CPF" removed.
inline QString soDigitos(const QString& e)
{
    return QStringLiteral("NULLIF(replace(translate(") + e + QStringLiteral(", '.-/ ', ''), 'CPF', ''), '')");
}

inline QString data(const char* e, const char* mascara)
{
    return QStringLiteral("to_char(") + sql(e) + QStringLiteral(", '") + sql(mascara) + QStringLiteral("')");
}

// The customer's billing field when the billing address is filled, else the main one.
inline QString cobranca(const char* campo)
{
    const QString c = sql(campo);
    return QStringLiteral("CASE WHEN d.cobranca THEN c.") + c + QStringLiteral("_cobranca ELSE c.") + c +
           QStringLiteral(" END");
}

inline QString arredondado(const char* e) { return QStringLiteral("round(") + sql(e) + QStringLiteral(", 2)::numeric(15,2)"); }

inline QString lista(const std::vector<const Colunas*>& grupos)
{
    QStringList itens;
    for (const Colunas* g : grupos)
        for (const Coluna& c : *g) {
            if (c.tipo == Tipo::Texto)
                itens << QStringLiteral("CAST(") + c.expressao + QStringLiteral(" AS varchar) AS ") + c.nome;
            else
                itens << c.expressao + QStringLiteral(" AS ") + c.nome;
        }
    return itens.join(QStringLiteral(",\n       "));
}

struct Linhas {
    std::vector<const Colunas*> porLinha;   // the columns of each row; the last group may use the windows
    QString origem;                         // the joins and the WHERE after "FROM par"
    bool comBanco = false;                  // takes :CODIGO_BANCO
};

// Rows come title by title, and within a title in the order its instructions were made
// (window "ordem"); "titulos" and "titulos_desc" count distinct titles from both ends.
inline QString monta(const Linhas& s)
{
    QString r = sql("/*PRG# 7572*/\n"
                    "SELECT ");
    r += lista(s.porLinha);
    r += sql("\n  FROM (SELECT CAST(:SEQUENCIAL_REMESSA AS numeric) AS remessa");
    if (s.comBanco)
        r += sql(", CAST(:CODIGO_BANCO AS numeric) AS banco");
    r += sql(") par\n") + s.origem;
    r += sql("\nWINDOW ordem AS (ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber),\n"
             "       todas AS (),\n"
             "       titulos AS (ORDER BY t.sequencial_titulo_receber),\n"
             "       titulos_desc AS (ORDER BY t.sequencial_titulo_receber DESC)\n"
             " ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber");
    return r;
}

// Values several columns share: whether the account is a CobreBemX one, whether the
// customer has a billing address, the due date (a change-of-due-date instruction, code 6,
// carries the new date in its complement, read in the connection's date format), and
// interest and fine as amounts and rates, as the host's configuration reads MORA_DIARIA
// and MULTA.
inline constexpr const char* kDerivados =
    "CROSS JOIN LATERAL (SELECT\n"
    "       cc.utiliza_cobrebemx IS DISTINCT FROM 0 AS cbx,\n"
    "       NULLIF(trim(concat(c.endereco_cobranca, ' ', c.numero_cobranca)), '') IS NOT NULL AS cobranca,\n"
    "       CASE WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original ELSE t.data_vencimento END\n"
    "            AS vencimento_titulo,\n"
    "       CASE WHEN i.codigo_instrucao_cobranca = 6 THEN CAST(NULLIF(trim(i.complemento), '') AS timestamp(0))\n"
    "            WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original\n"
    "            ELSE t.data_vencimento END AS vencimento,\n"
    "       CASE WHEN s.calculo_mora = 'METODO_C' THEN t.valor * t.mora_diaria / 100 ELSE t.mora_diaria END AS mora_valor,\n"
    "       CASE WHEN s.calculo_mora = 'METODO_C' THEN t.mora_diaria ELSE t.mora_diaria / NULLIF(t.valor, 0) * 100 END\n"
    "            AS mora_percentual,\n"
    "       CASE WHEN s.calculo_multa = 'METODO_A' THEN t.valor * t.multa / 100 ELSE t.multa END AS multa_valor,\n"
    "       CASE WHEN s.calculo_multa = 'METODO_A' THEN t.multa ELSE t.multa / NULLIF(t.valor, 0) * 100 END\n"
    "            AS multa_percentual,\n"
    "       NULLIF(t.numero_titulo_banco, '') AS nnb\n"
    "   ) d";

// ------------------------------------------------------------------ columns shared by the row statements

// The account as the CobreBemX path reads it.
inline const Colunas& contaPbx()
{
    static const Colunas c = {
        coluna("codigo_agencia_pbx", "ag.codigo_agencia"),
        coluna("digito_agenciaa_pbx", "ag.digito"),
        texto("conta_correntea_pbx", sql("NULLIF(trim(cc.numero_conta), '')")),
        coluna("digito_conta_correntea_pbx", "cc.digito"),
    };
    return c;
}

inline const Colunas& datasCbx()
{
    static const Colunas c = {
        texto("data_remessa_cbx", data("r.data", "DD/MM/YYYY")),
        texto("data_emissao_cbx", data("t.data_emissao", "DD/MM/YYYY")),
        texto("data_vencimento_cbx", data("d.vencimento", "DD/MM/YYYY")),
    };
    return c;
}

// The module's control field (layouts/numero_banco.h), which the readers take back.
inline QString seuNumero()
{
    return inteiro(sql("cc.sequencial_conta_corrente"), kt::layouts::kControleDoModulo.conta) + sql(" || ") +
           inteiro(sql("t.sequencial_titulo_receber"), kt::layouts::kControleDoModulo.titulo);
}

inline QString tipoInscricaoCliente() { return sql("CASE c.tipo_pessoa WHEN 'F' THEN '01' WHEN 'J' THEN '02' ELSE '03' END"); }

inline QString prefixoBoleto() { return sql("CASE WHEN cc.utiliza_cobrebemx = 1 THEN cc.prefixo_boleto END"); }

inline QString imprimeSacador() { return sql("COALESCE(cc.imprime_sacador_avalista, 0)::numeric(1,0)"); }

// The older rows of Itaú and Real (Q_ArquivoItau, Q_ArquivoReal).
QString sqlArquivoItau();
QString sqlArquivoReal();

} // namespace colunas_remessa
