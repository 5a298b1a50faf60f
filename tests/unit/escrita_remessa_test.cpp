// The bank file as the generation puts it in place (ArquivoRemessa under a ConclusaoRetida),
// as a writer alone writes it, and the files the module writes whole: whatever was at the
// target name, the new file is a regular file of its own. It takes the owner's and group's
// reading and writing of a regular file it replaces, else the process's default; a link
// planted there is replaced, never written through, and its rights (0777) are never copied.
#include "core/arquivo_ao_lado.h"
#include "core/erros.h"
#include "layouts/escrita_remessa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>
#include <vector>

#include <sys/resource.h>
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
    enum class Alvo { Nenhum, Regular, Link, LinkSemDestino };
    struct Caso {
        const char* nome;
        Alvo alvo;
        mode_t anterior;   // of a regular file at the target
        mode_t modo;       // of the new file
    };
    // Of a regular file's rights only the owner's and the group's reading and writing pass on:
    // never a set-id or sticky bit, nor execution, nor anything for others.
    const Caso casos[] = {
        {"no file", Alvo::Nenhum, 0, ModoPadrao()},
        {"a regular file 0640", Alvo::Regular, 0640, 0640},
        {"a regular file 0600", Alvo::Regular, 0600, 0600},
        {"a regular file 0666", Alvo::Regular, 0666, 0660},
        {"a regular file 0644", Alvo::Regular, 0644, 0640},
        {"a regular file 04777 (setuid, open to all)", Alvo::Regular, 04777, 0660},
        {"a regular file 03771 (setgid, sticky)", Alvo::Regular, 03771, 0660},
        {"a link to another file", Alvo::Link, 0, ModoPadrao()},
        {"a link to nothing", Alvo::LinkSemDestino, 0, ModoPadrao()},
    };
    // The generation's writer (the file put in place at its commit), a writer run alone, and
    // the files the module writes whole (a service's files, the automatic batch's request).
    const std::pair<const char*, std::function<void(const QString&)>> escritores[] = {
        {"the generation",
         [](const QString& alvo) {
             ConclusaoRetida retida;
             ArquivoRemessa arquivo(alvo);
             arquivo.Escreve(QStringLiteral("0REMESSA"));
             arquivo.Conclui();
             retida.Instala();
             retida.Confirma();
         }},
        {"a writer alone",
         [](const QString& alvo) {
             ArquivoRemessa arquivo(alvo);
             arquivo.Escreve(QStringLiteral("0REMESSA"));
             arquivo.Conclui();
         }},
        {"a whole file", [](const QString& alvo) { kt::GravaArquivoAoLado(alvo, "0REMESSA\r\n"); }},
    };
    for (const auto& [escritor, escreve] : escritores)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(escritor) + ", " + c.nome);
            QTemporaryDir dir;
            const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
            const QString outro = dir.filePath(QStringLiteral("outro.txt"));
            Grava(outro, "NAO TOCAR\r\n", 0600);
            switch (c.alvo) {
            case Alvo::Nenhum:
                break;
            case Alvo::Regular:
                Grava(alvo, "ANTERIOR\r\n", c.anterior);
                ASSERT_EQ(Estado(alvo).st_mode & 07777, c.anterior);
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
            escreve(alvo);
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

// A folder at the file's name: the message says so, and the folder stays as it was.
TEST(EscritaRemessa, AFolderAtTheNameIsSaidToBeOne)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("CB0101.REM")));
    const QString motivo = QStringLiteral("\"%1\": é uma pasta").arg(alvo);
    try {
        ArquivoRemessa arquivo(alvo);
        ADD_FAILURE() << "a pasta foi aceita";
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível criar o arquivo ") + motivo);
    }
    try {
        kt::GravaArquivoAoLado(alvo, "X");
        ADD_FAILURE() << "a pasta foi aceita";
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível gravar o arquivo ") + motivo);
    }
    EXPECT_TRUE(QFileInfo(alvo).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("CB0101.REM")});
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

// A file of many blocks holds every record once, in its order, each in Windows-1252 and
// ended by CR LF, whatever block boundary it falls on; small and large files alike.
TEST(EscritaRemessa, EveryRecordOfAFileOfManyBlocksIsWrittenOnceInItsOrder)
{
    for (const int registros : {1, 700, 20011}) {
        SCOPED_TRACE(registros);
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
        QByteArray esperado;
        {
            ArquivoRemessa arquivo(alvo);
            for (int i = 0; i < registros; ++i) {
                // Records of different lengths, so that they fall across the blocks' ends.
                const QByteArray numero = QByteArray::number(i).rightJustified(7, '0');
                const QByteArray texto = numero + QByteArray(i % 397, 'A' + i % 26) + "\xC7\xC3O";
                arquivo.Escreve(QString::fromLatin1(texto));
                esperado += texto + "\r\n";
            }
            arquivo.Conclui();
        }
        EXPECT_TRUE(Conteudo(alvo) == esperado);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("CB0101.REM")});
    }
}

// A write that fails (here the process's file size limit, as a full disk would) fails the
// file with the system's reason, at the next block or at its end, in a file of one block and
// in one of many: the file it would replace stays as it was and nothing of the new one is
// left beside it.
TEST(EscritaRemessa, AWriteThatFailsFailsTheFileAndLeavesTheOldOneAsItWas)
{
    struct Caso {
        rlim_t limite;
        int registros;
    };
    for (const Caso& c : std::vector<Caso>{{64 * 1024, 250}, {3 * 1024 * 1024, 20000}}) {
        SCOPED_TRACE(c.registros);
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QStringLiteral("CB0101.REM"));
        Grava(alvo, "ANTERIOR\r\n", 0644);
        struct rlimit antes {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        if (antes.rlim_max != RLIM_INFINITY && antes.rlim_max < c.limite)
            GTEST_SKIP() << "o limite de tamanho de arquivo do processo é menor que o do teste";
        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limite = antes;
        limite.rlim_cur = c.limite;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
        QString mensagem;
        int escritos = 0;
        try {
            ArquivoRemessa arquivo(alvo);
            const QString registro(400, u'9');
            for (; escritos < c.registros; ++escritos)
                arquivo.Escreve(registro);
            arquivo.Conclui();
        } catch (const Erro& e) {
            mensagem = e.mensagem();
        }
        ::setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, sinal);
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(alvo)))
            << mensagem.toStdString();
        EXPECT_EQ(Conteudo(alvo), QByteArray("ANTERIOR\r\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("CB0101.REM")});
    }
}
