// The bank file as the generation puts it in place (ArquivoRemessa under a ConclusaoRetida):
// whatever was at the target name, the new file is a regular file of its own. It takes the
// rights of a regular file it replaces, else the process's default; a link planted there is
// replaced, never written through, and its rights (0777) are never copied.
#include "layouts/escrita_remessa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using kt::layouts::ArquivoRemessa;
using kt::layouts::ConclusaoRetida;

namespace {

QByteArray Conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}

void Grava(const QString& caminho, const QByteArray& bytes, mode_t modo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), modo), 0);
}

struct stat Estado(const QString& caminho)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st;
}

mode_t ModoPadrao()
{
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}

} // namespace

TEST(EscritaRemessa, TheNewFileIsARegularFileOfItsOwnWithTheRightsOfTheFileItReplaces)
{
    enum class Alvo { Nenhum, Regular0640, Regular0600, Link, LinkSemDestino };
    struct Caso {
        const char* nome;
        Alvo alvo;
        mode_t modo;   // of the new file
    };
    const Caso casos[] = {
        {"no file", Alvo::Nenhum, ModoPadrao()},
        {"a regular file 0640", Alvo::Regular0640, 0640},
        {"a regular file 0600", Alvo::Regular0600, 0600},
        {"a link to another file", Alvo::Link, ModoPadrao()},
        {"a link to nothing", Alvo::LinkSemDestino, ModoPadrao()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
        const QString outro = dir.filePath(QStringLiteral("outro.txt"));
        Grava(outro, "NAO TOCAR\r\n", 0600);
        switch (c.alvo) {
        case Alvo::Nenhum:
            break;
        case Alvo::Regular0640:
            Grava(alvo, "ANTERIOR\r\n", 0640);
            break;
        case Alvo::Regular0600:
            Grava(alvo, "ANTERIOR\r\n", 0600);
            break;
        case Alvo::Link:
            ASSERT_EQ(::symlink(QFile::encodeName(outro).constData(), QFile::encodeName(alvo).constData()), 0);
            break;
        case Alvo::LinkSemDestino:
            ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("nada"))).constData(),
                                QFile::encodeName(alvo).constData()),
                      0);
            break;
        }
        {
            ConclusaoRetida retida;
            ArquivoRemessa arquivo(alvo);
            arquivo.Escreve(QStringLiteral("0REMESSA"));
            arquivo.Conclui();
            retida.Instala();
            retida.Confirma();
        }
        const struct stat st = Estado(alvo);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.modo) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(Conteudo(alvo), QByteArray("0REMESSA\r\n"));
        // The other file is as it was, and nothing is left beside the target.
        EXPECT_EQ(Conteudo(outro), QByteArray("NAO TOCAR\r\n"));
        EXPECT_EQ(Estado(outro).st_mode & 07777, mode_t(0600));
        QStringList esperados{QStringLiteral("CB0101.REM"), QStringLiteral("outro.txt")};
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), esperados);
    }
}

// Undone before its commit, the generation puts the link back as it was, still a link.
TEST(EscritaRemessa, UndoneItPutsALinkBackAsALink)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
    const QString outro = dir.filePath(QStringLiteral("outro.txt"));
    Grava(outro, "NAO TOCAR\r\n", 0600);
    ASSERT_EQ(::symlink(QFile::encodeName(outro).constData(), QFile::encodeName(alvo).constData()), 0);
    {
        ConclusaoRetida retida;
        ArquivoRemessa arquivo(alvo);
        arquivo.Escreve(QStringLiteral("0REMESSA"));
        arquivo.Conclui();
        retida.Instala();
        EXPECT_TRUE(S_ISREG(Estado(alvo).st_mode));
    }   // no Confirma
    EXPECT_TRUE(S_ISLNK(Estado(alvo).st_mode));
    EXPECT_EQ(QFile::symLinkTarget(alvo), outro);
    EXPECT_EQ(Conteudo(outro), QByteArray("NAO TOCAR\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("CB0101.REM"), QStringLiteral("outro.txt")}));
}
