/*
 * Runs table-driven cases of return files through a reader and compares the calls and rows it
 * leaves in an in-memory context. ConfereCaso prepares the context, writes the file, runs the
 * routine and checks each stored row column by column. The motive helpers work apart from that:
 * they count a table's texts per occurrence and compare sampled ones.
 */
#include "casos_retorno.h"

#include "support/qt_gtest.h"

#include <gtest/gtest.h>

namespace kt::teste {

namespace {

void ConfereColuna(const QVariantMap& gravada, const QString& coluna, const QVariant& esperado)
{
    SCOPED_TRACE(coluna.toStdString());
    ASSERT_TRUE(gravada.contains(coluna));
    const QVariant v = gravada.value(coluna);
    // The type of the expected value picks the comparison: an invalid one such as kNulo asks for
    // null, and whatever is neither a date nor a string is compared as a number.
    if (!esperado.isValid()) {
        EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    } else if (esperado.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(v.toDateTime(), esperado.toDateTime());
    } else if (esperado.typeId() == QMetaType::QString) {
        EXPECT_EQ(v.toString(), esperado.toString());
    } else {
        // A null converts to 0, so without this check it would pass where 0 is expected.
        EXPECT_FALSE(v.isNull());
        EXPECT_DOUBLE_EQ(v.toDouble(), esperado.toDouble());
    }
}

ResultadoRetorno Executa(RotinaRetorno rotina, ContextoRetornoMemoria& ctx, const QString& pasta,
                         const QStringList& linhas, int item)
{
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta, QStringLiteral("CB150101.RET"), linhas));
    ctx.itemLayout = item;
    return ExecutaRetorno(rotina, ctx);
}

} // namespace

void ConfereCaso(const CasoRetorno& caso, const QString& pasta)
{
    SCOPED_TRACE(caso.nome);
    ContextoRetornoMemoria ctx;
    if (caso.prepara)
        caso.prepara(ctx);
    const ResultadoRetorno r = Executa(caso.rotina, ctx, pasta, caso.linhas, caso.item);
    // The reader's error text is shown here; rows of an unfinished reading are not compared.
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_TRUE(ctx.mensagens.empty());
    EXPECT_EQ(ctx.chamadas, caso.chamadas);
    // Stops the case on a different count, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(ctx.gravadas.size(), caso.gravadas.size());
    for (std::size_t i = 0; i < caso.gravadas.size(); ++i) {
        SCOPED_TRACE("linha gravada " + std::to_string(i));
        // Goes through the expected columns, so a column the case does not name is not checked.
        for (auto it = caso.gravadas[i].begin(); it != caso.gravadas[i].end(); ++it)
            ConfereColuna(ctx.gravadas[i], it.key(), it.value());
    }
}

const QStringList& CodigosDeMotivo()
{
    // Built on the first call and kept: 36 x 36 = 1296 codes, from "00" to "ZZ".
    static const QStringList codigos = [] {
        const QString letras = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        QStringList l;
        for (QChar a : letras)
            for (QChar b : letras)
                l << QString(a) + b;
        return l;
    }();
    return codigos;
}

std::map<int, int> GruposDeMotivos(const kt::layouts::retorno::TabelaMotivos& tabela)
{
    std::map<int, int> grupos;
    for (int oc = 0; oc < 100; ++oc)
        if (const int n = ContaMotivos(tabela, oc))
            grupos[oc] = n;
    return grupos;
}

int TotalDeMotivos(const std::map<int, int>& grupos)
{
    int n = 0;
    for (const auto& [oc, linhas] : grupos)
        n += linhas;
    return n;
}

void ConfereTextos(const char* nome, const kt::layouts::retorno::TabelaMotivos& tabela,
                   std::initializer_list<TextoDeMotivo> linhas)
{
    for (const TextoDeMotivo& m : linhas)
        EXPECT_EQ(tabela(m.ocorrencia, QString::fromLatin1(m.codigo)), QString::fromUtf8(m.texto))
            << nome << " " << m.ocorrencia << " " << m.codigo;
}

} // namespace kt::teste
