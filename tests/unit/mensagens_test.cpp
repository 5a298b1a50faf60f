#include "core/configuracao.h"
#include "core/erros.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "support/mensagens_roteiro.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kt;

namespace {

TEST(ExibeMensagem, CaptionsButtonsAndResults)
{
    auto& r = teste::Roteiro();
    struct Caso {
        TtipoMensagem tipo;
        const char* titulo;
        Icone icone;
        Botoes botoes;
        int resposta, esperado;
    };
    for (const Caso& c : std::vector<Caso>{{alerta, ".:: Advertência ::.", Icone::Aviso, Botoes::Ok, mrOk, 1},
                                           {erro, ".:: Erro ::.", Icone::Erro, Botoes::Ok, mrOk, 1},
                                           {informacao, ".:: Informação ::.", Icone::Informacao, Botoes::Ok, mrOk, 1},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrYes, 6},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrNo, 7},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrCancel, 7}}) {
        r.limpa();
        r.respostas.push_back(c.resposta);
        EXPECT_EQ(ExibeMensagem(QStringLiteral("texto"), c.tipo), c.esperado);
        ASSERT_EQ(r.mostradas.size(), 1u);
        EXPECT_EQ(r.mostradas[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(r.mostradas[0].icone, c.icone);
        EXPECT_EQ(r.mostradas[0].botoes, c.botoes);
        EXPECT_EQ(r.mostradas[0].texto, QStringLiteral("texto"));
    }
}

TEST(Guarda, SilentAbortShowsNothingOtherErrorsShowTheirText)
{
    auto& r = teste::Roteiro();
    r.limpa();
    ExecutaProtegido([] { Abort(); });
    EXPECT_TRUE(r.mostradas.empty());
    ExecutaProtegido([] { throw Erro(QStringLiteral("Sequence x não existe!")); });
    ExecutaProtegido([] { throw std::runtime_error("falha"); });
    ASSERT_EQ(r.mostradas.size(), 2u);
    EXPECT_EQ(r.mostradas[0].texto, QStringLiteral("Sequence x não existe!"));
    EXPECT_EQ(r.mostradas[0].icone, Icone::Erro);
    EXPECT_EQ(r.mostradas[1].texto, QStringLiteral("falha"));
}

TEST(Configuracao, FileThenEnvironmentOverride)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("m.ini"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[banco]\nsenha_papel=do-arquivo\n");
    }
    Configuracao::usaArquivo(arquivo);
    EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-arquivo"));
    EXPECT_EQ(Configuracao::valor(chave::ChaveCifra), QString());
    EXPECT_EQ(Configuracao::variavelAmbiente(QStringLiteral("banco/senha_papel")), QStringLiteral("KT77013_BANCO_SENHA_PAPEL"));
    qputenv("KT77013_BANCO_SENHA_PAPEL", "do-ambiente");
    EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-ambiente"));
    qunsetenv("KT77013_BANCO_SENHA_PAPEL");
    Configuracao::usaArquivo(QString());
}

} // namespace
