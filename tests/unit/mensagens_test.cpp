/*
 * Checks how messages are shown, how a guard turns exceptions into messages, and where a setting's
 * value comes from. The message tests work through a shared script: answers are queued before a
 * call, and what was shown is read back afterwards. The settings tests write temporary files and
 * point the static Configuracao at them. Script, file path and environment variables outlive a
 * test, so the message tests clear the script first and the settings tests put path and variable
 * back at the end.
 */
#include "core/configuracao.h"
#include "core/erros.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "support/mensagens_roteiro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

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
    // A confirmation answered with mrCancel returns 7, the same as mrNo, so a caller that tests
    // for 6 goes ahead only on an explicit yes.
    for (const Caso& c : std::vector<Caso>{{alerta, ".:: Advertência ::.", Icone::Aviso, Botoes::Ok, mrOk, 1},
                                           {erro, ".:: Erro ::.", Icone::Erro, Botoes::Ok, mrOk, 1},
                                           {informacao, ".:: Informação ::.", Icone::Informacao, Botoes::Ok, mrOk, 1},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrYes, 6},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrNo, 7},
                                           {confirmacao, ".:: Confirmação ::.", Icone::Pergunta, Botoes::SimNao, mrCancel, 7}}) {
        r.limpa();
        // The answer has to be queued before the call, because ExibeMensagem returns only once it
        // has one.
        r.respostas.push_back(c.resposta);
        EXPECT_EQ(ExibeMensagem(QStringLiteral("texto"), c.tipo), c.esperado);
        // Fatal on purpose: the lines below index the first entry, which does not exist if nothing
        // was shown.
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
    // The aborted call left no entry, so these two calls fill indexes 0 and 1 in order.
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
        // The inner scope destroys the QFile, which flushes and closes it before the settings are
        // read.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[banco]\nsenha_papel=do-arquivo\n");
    }
    Configuracao::usaArquivo(arquivo);
    EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-arquivo"));
    // A key the file lacks gives an empty text, not an error.
    EXPECT_EQ(Configuracao::valor(chave::ChaveCifra), QString());
    // The variable's name is the prefix KT77013_ plus the key in upper case, with the slash turned
    // into an underscore.
    EXPECT_EQ(Configuracao::variavelAmbiente(QStringLiteral("banco/senha_papel")), QStringLiteral("KT77013_BANCO_SENHA_PAPEL"));
    qputenv("KT77013_BANCO_SENHA_PAPEL", "do-ambiente");
    // The file's value was already returned above, yet the variable set since then wins, so an
    // earlier read does not fix the answer.
    EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-ambiente"));
    // The environment belongs to the whole process; left set, this would hide the file's value
    // from the next test.
    qunsetenv("KT77013_BANCO_SENHA_PAPEL");
    Configuracao::usaArquivo(QString());
}

// Something at the settings file's name that is not a regular file (a pipe would hang every
// read, a folder gives nothing) is refused at once with a message; a link to a file is read.
TEST(Configuracao, ASettingsFileThatIsNoRegularFileIsRefused)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("m.ini"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[banco]\nsenha_papel=do-arquivo\n[editor]\ncomando=kate, --novo\n");
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString pasta = dir.filePath(QStringLiteral("pasta.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.ini")));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(arquivo, link));
    struct Caso {
        QString caminho;
        const char* e;   // what is there; null: read
    };
    for (const Caso& c : {Caso{pipe, "um pipe (FIFO)"}, Caso{pasta, "uma pasta"}, Caso{link, nullptr}}) {
        SCOPED_TRACE(c.caminho.toStdString());
        Configuracao::usaArquivo(c.caminho);
        if (!c.e) {
            EXPECT_NO_THROW(Configuracao::verifica());
            EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-arquivo"));
            // A comma the file's format would take for a list: the value as written.
            EXPECT_EQ(Configuracao::valor(chave::Editor), QStringLiteral("kate, --novo"));
            continue;
        }
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        const QString esperado = QStringLiteral("O arquivo de configurações do módulo \"%1\" é %2, não um arquivo comum: o módulo não o "
                                                "lê. Ponha ali o arquivo de configurações, ou aponte KT77013_CONFIG para ele.")
                                     .arg(c.caminho, QString::fromUtf8(c.e));
        // The explicit check and a plain read must fail with the same text; std::function gives
        // the two lambdas one type to loop over.
        for (const auto& le : {std::function<void()>([] { Configuracao::verifica(); }),
                               std::function<void()>([] { Configuracao::valor(chave::SenhaPapel); })}) {
            try {
                le();
                // Reached only if nothing was thrown; it records the failure and lets the
                // remaining cases run.
                ADD_FAILURE() << "lido";
            } catch (const Erro& e) {
                EXPECT_EQ(e.mensagem(), esperado);
            }
        }
        // An override in the environment needs no file.
        qputenv("KT77013_BANCO_SENHA_PAPEL", "do-ambiente");
        EXPECT_EQ(Configuracao::valor(chave::SenhaPapel), QStringLiteral("do-ambiente"));
        // Unset within the loop, because the link case that follows expects the file's own value.
        qunsetenv("KT77013_BANCO_SENHA_PAPEL");
    }
    Configuracao::usaArquivo(QString());
}

} // namespace
