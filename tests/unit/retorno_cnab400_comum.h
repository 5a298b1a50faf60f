#pragma once
// Helpers of the tests of the CNAB 400 readers that read the "CNAB 400" item alone
// (Santander, Banco do Brasil, Pine, Unibanco and Citibank families).

#include "leitores_retorno_teste.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace kt::teste::cnab400 {

// A column's value as text, so that a null and a value compare plainly in a test.
inline std::string Repr(const QVariant& v)
{
    return v.isNull() ? std::string("<nulo>") : v.toString().toStdString();
}

// Runs the reader over a file of these lines; the rows it stored.
inline std::vector<QVariantMap> Le(RotinaRetorno rotina, const QStringList& linhas, ContextoRetornoMemoria& ctx)
{
    QTemporaryDir pasta;
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("RET.TXT"), linhas));
    const ResultadoRetorno r = ExecutaRetorno(rotina, ctx);
    EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
    return ctx.gravadas;
}

// Runs `corpo(leitor, caucionada, ctx)` for each reader, once for an ordinary account
// and once with account 42 pledged (COBRANCA_CAUCIONADA 1).
template <typename Leitor, typename Corpo>
void ComESemCaucao(const std::vector<Leitor>& leitores, Corpo corpo)
{
    for (const Leitor& e : leitores) {
        SCOPED_TRACE(e.nome);
        for (bool caucionada : {false, true}) {
            SCOPED_TRACE(caucionada);
            ContextoRetornoMemoria ctx;
            if (caucionada)
                ctx.caucionada[42] = 1;
            corpo(e, caucionada, ctx);
        }
    }
}

// A row of a DetalheComum line of occurrence 06, in the fields that line gives every
// reader alike (the title and the account found by their keys).
inline void VerificaCamposComuns(const QVariantMap& r)
{
    EXPECT_EQ(r.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
    EXPECT_EQ(r.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
    EXPECT_EQ(r.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
    EXPECT_EQ(r.value("CODIGO_OCORRENCIA").toDouble(), 6);
    EXPECT_EQ(r.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
    EXPECT_DOUBLE_EQ(r.value("VALOR_PAGO").toDouble(), 123.45);
    EXPECT_EQ(r.value("LINHA").toDouble(), 2);
    EXPECT_EQ(r.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);
}

// The fields at the positions the Santander layout shares with Pine, Unibanco and
// Citibank: the control field at 38 (account key 42, title key 12345), the occurrence,
// the movement date 10/01/2025, expenses 1.50 at 176 and 0.25 at 189, the amount paid
// 123.45 and the sequence number 2.
inline constexpr const char* kControle = "0000000042000000000012345";
inline LinhaTeste DetalheComum(const char* tipo, const char* ocorrencia)
{
    LinhaTeste l;
    l.Em(1, QString::fromLatin1(tipo))
        .Em(38, QString::fromLatin1(kControle))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(189, QStringLiteral("0000000000025"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(395, QStringLiteral("000002"));
    return l;
}

} // namespace kt::teste::cnab400
