/*
 * Runs a remittance writer over a file that already exists and checks what it leaves on disk.
 * EscreveAnterior puts known bytes at the target path; then either ConfereComEsperado runs the
 * writer and compares its result with a fixture, or the test runs it and passes the result to
 * RecusouSemTocarNoArquivo. Both end with SemTemporarios, which looks at the target's folder.
 */
#include "support/remessa_teste.h"

#include "support/arquivo_esperado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kt::teste {

const QByteArray kArquivoAnterior("arquivo bom de ontem\r\n");

void EscreveAnterior(const QString& caminho)
{
    QFile anterior(caminho);
    // A short write throws as well, since a partial earlier file would make the later comparison
    // meaningless.
    if (!anterior.open(QIODevice::WriteOnly) || anterior.write(kArquivoAnterior) != kArquivoAnterior.size())
        throw std::runtime_error(caminho.toStdString());
}

QList<QByteArray> Registros(const QByteArray& arquivo)
{
    // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty rest. The file must end with a line feed,
    // or the piece removed would be a real record; an empty file gives an empty list.
    QList<QByteArray> r = arquivo.split('\n');
    r.removeLast();   // the empty rest after the last line end
    return r;
}

::testing::AssertionResult SemTemporarios(const ContextoMemoria& ctx)
{
    // Hidden files count too, as a temporary may have a dot name. With a target x.rem, a leftover
    // x.tmp fails, while another .rem passes.
    const QFileInfo alvo(ctx.nome_arquivo());
    for (const QFileInfo& f : alvo.dir().entryInfoList(QDir::Files | QDir::Hidden))
        if (f.suffix() != alvo.suffix())
            return ::testing::AssertionFailure() << "arquivo temporário deixado: " << f.fileName().toStdString();
    return ::testing::AssertionSuccess();
}

void ConfereComEsperado(RotinaRemessa rotina, ContextoMemoria& ctx, const DataSet& linhas, const char* fixture)
{
    EscreveAnterior(ctx.nome_arquivo());
    const ResultadoRemessa r = ExecutaRemessa(rotina, ctx);
    // ASSERT leaves only this function, so the caller's test goes on after a failure here.
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString() << (ctx.mensagens.empty() ? QString() : ctx.mensagens[0].first).toStdString();
    EXPECT_TRUE(ctx.mensagens.empty());
    EXPECT_TRUE(ArquivoIgualAo(r.arquivo, fixture));
    EXPECT_EQ(linhas.RecNo(), 1);
    EXPECT_TRUE(SemTemporarios(ctx));
}

::testing::AssertionResult RecusouSemTocarNoArquivo(const ResultadoRemessa& r, const ContextoMemoria& ctx,
                                                    const QString& mensagem)
{
    if (!r.abortou)
        return ::testing::AssertionFailure() << "não terminou com o abort silencioso; erro: " << r.erro.toStdString();
    // The size is compared first, so the first message is read only when there is exactly one.
    if (ctx.mensagens.size() != 1 || ctx.mensagens[0].first != mensagem || ctx.mensagens[0].second != erro) {
        auto f = ::testing::AssertionFailure() << ctx.mensagens.size() << " mensagens, esperada \"" << mensagem.toStdString()
                                               << "\" (erro)";
        for (const auto& [texto, tipo] : ctx.mensagens)
            f << "\n  mostrada: \"" << texto.toStdString() << "\" tipo " << static_cast<int>(tipo);
        return f;
    }
    if (r.arquivo != kArquivoAnterior)
        return ::testing::AssertionFailure() << "o arquivo anterior mudou: [" << r.arquivo.left(60).toStdString() << "]";
    return SemTemporarios(ctx);
}

} // namespace kt::teste
