/*
 * Replaces a file's content by writing a new file beside it and renaming that over the target. The
 * content goes through a callback into an exclusively created hidden file, which is flushed,
 * synced, closed and given its rights before the rename. A failure on the way removes the new file
 * and raises the reason, so the target changes only at the last step.
 */
#include "core/arquivo_ao_lado.h"

#include "core/erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {

QString NomeAoLado(const QString& alvo, const char* papel)
{
    const QFileInfo fi(alvo);
    for (;;) {
        // From the system's source: a name nobody can tell from the names made before it.
        const QString nome = fi.dir().filePath(QStringLiteral(".%1.%2-%3")
                                                   .arg(fi.fileName(), QLatin1String(papel))
                                                   .arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0')));
        // exists() follows links and is false for a link to nothing, so links are tested apart.
        if (!QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink())
            return nome;
    }
}

void DireitosDoAnterior(const QString& alvo, const QString& novo)
{
    // lstat looks at the name itself, so a link does not lend its target's rights. A mode of 0755
    // gives 0640.
    struct stat st {};
    if (::lstat(QFile::encodeName(alvo).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(QFile::encodeName(novo).constData(), st.st_mode & 0660);
}

QString MotivoPasta() { return QStringLiteral("é uma pasta"); }

void FalhaArquivo(const QString& acao, const QString& caminho, const QString& motivo)
{
    throw Erro(QStringLiteral("Não foi possível %1 o arquivo \"%2\": %3").arg(acao, QDir::toNativeSeparators(caminho), motivo));
}

void FalhaArquivoDoSistema(const QString& acao, const QString& caminho)
{
    FalhaArquivo(acao, caminho, QString::fromLocal8Bit(std::strerror(errno)));
}

void GravaArquivoAoLado(const QString& caminho, const std::function<void(QFile&)>& escreve)
{
    const QString acao = QStringLiteral("gravar");
    if (QFileInfo(caminho).isDir() && !QFileInfo(caminho).isSymLink())
        FalhaArquivo(acao, caminho, MotivoPasta());
    const QString novo = NomeAoLado(caminho, "nova");
    const QByteArray nomeNovo = QFile::encodeName(novo);
    const int fd = ::open(nomeNovo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        FalhaArquivoDoSistema(acao, caminho);
    // Closing and unlinking may change errno, which desiste still has to report, so it is kept
    // across them.
    const auto remove = [&](int fdAberto) {
        const int e = errno;
        if (fdAberto >= 0)
            ::close(fdAberto);
        ::unlink(nomeNovo.constData());
        errno = e;
    };
    const auto desiste = [&](int fdAberto) {
        remove(fdAberto);
        FalhaArquivoDoSistema(acao, caminho);
    };
    {
        QFile arquivo;
        // The descriptor must outlive the QFile, because fsync and the checked close come after
        // this block.
        if (!arquivo.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            desiste(fd);
        try {
            escreve(arquivo);
        } catch (...) {
            arquivo.close();
            remove(fd);
            throw;
        }
        if (!arquivo.flush() || arquivo.error() != QFileDevice::NoError) {
            const QString motivo = arquivo.errorString();
            arquivo.close();
            remove(fd);
            FalhaArquivo(acao, caminho, motivo);
        }
    }
    // On the disk before it takes the name: a crash never leaves an empty file in its place.
    if (::fsync(fd) != 0)
        desiste(fd);
    // The descriptor is not closed a second time after a failed close, hence the -1.
    if (::close(fd) != 0)
        desiste(-1);
    DireitosDoAnterior(caminho, novo);
    if (::rename(nomeNovo.constData(), QFile::encodeName(caminho).constData()) != 0)
        desiste(-1);
}

void GravaArquivoAoLado(const QString& caminho, const QByteArray& bytes)
{
    GravaArquivoAoLado(caminho, [&](QFile& arquivo) {
        // Raising inside the callback makes the caller above remove the new file.
        if (arquivo.write(bytes) != bytes.size())
            FalhaArquivo(QStringLiteral("gravar"), caminho, arquivo.errorString());
    });
}

} // namespace kt
