#include "core/log.h"

#include "core/configuracao.h"
#include "core/db/database_error.h"
#include "core/erros.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {

namespace {

QMutex& trava()
{
    static QMutex m;
    return m;
}

QStringList& segredos()
{
    static QStringList s;
    return s;
}

QString pastaPadrao()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/M51872_KT77013");
}

constexpr qint64 kTamanhoPadraoMB = 10;

// A setting the log reads: a settings file that cannot be read leaves it its default, so
// that the log still tells why.
QString configuracaoDoLog(const char* chave)
{
    try {
        return Configuracao::valor(chave).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

qint64 tamanhoMaximo()
{
    bool ok = false;
    const qint64 mb = configuracaoDoLog(chave::TamanhoMaximoLog).toLongLong(&ok);
    return (ok && mb > 0 ? mb : kTamanhoPadraoMB) * 1024 * 1024;
}

// A full file is kept as "<file>.1" (replacing the one before) and a new one begins. Only a
// regular file is moved, and only the one that was measured (another process may have
// moved it meanwhile).
void rodaSeCheio(const QString& caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    struct stat antes {};
    if (::lstat(nome.constData(), &antes) != 0 || !S_ISREG(antes.st_mode) || antes.st_size < tamanhoMaximo())
        return;
    struct stat agora {};
    if (::lstat(nome.constData(), &agora) == 0 && agora.st_ino == antes.st_ino && agora.st_dev == antes.st_dev)
        ::rename(nome.constData(), QFile::encodeName(caminho + QStringLiteral(".1")).constData());
}

// The log's folder is made only its user's (0700). The default one is the module's own and
// is made so also when it was there already (another program of the module may have made
// it with the usual 0755); a folder the setting names is the host's: only one the module
// makes is made so.
void preparaPasta(const QString& pasta)
{
    const QByteArray nome = QFile::encodeName(pasta);
    if (!QFileInfo::exists(pasta)) {
        QDir().mkpath(pasta);
        ::chmod(nome.constData(), 0700);
        return;
    }
    static QString conferida;
    if (conferida == pasta || QDir::cleanPath(pasta) != QDir::cleanPath(pastaPadrao()))
        return;
    conferida = pasta;
    struct stat st {};
    if (::lstat(nome.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(nome.constData(), st.st_mode & 0700);
}

void escreve(const char* nivel, const QString& texto)
{
    const QString caminho = Log::path();
    const QString linha = QStringLiteral("%1 [%2] %3 %4\n")
                              .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs))
                              .arg(getpid())
                              .arg(QString::fromLatin1(nivel), Log::clean(texto));
    const QByteArray bytes = linha.toUtf8();
    QMutexLocker l(&trava());
    preparaPasta(QFileInfo(caminho).absolutePath());
    rodaSeCheio(caminho);
    // Appended whole, so that two processes sharing the file do not mix their lines; a link
    // planted in place of the file is not followed, and only a regular file is written: the
    // open does not wait (a pipe with nobody reading would hang the host), and anything else
    // at the name is left alone.
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        static QString avisado;
        if (avisado != caminho) {
            avisado = caminho;
            std::fprintf(stderr, "M51872_KT77013: o arquivo de log \"%s\" não é um arquivo comum; nada é registrado nele\n",
                         QFile::encodeName(caminho).constData());
        }
        return;
    }
    const ssize_t escrito = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    (void)escrito;
    ::close(fd);
}

} // namespace

QString Log::path()
{
    const QString configurado = configuracaoDoLog(chave::ArquivoLog);
    if (!configurado.isEmpty())
        return QDir::cleanPath(QDir::isAbsolutePath(configurado) ? configurado
                                                                  : QDir::home().absoluteFilePath(configurado));
    return pastaPadrao() + QStringLiteral("/M51872_KT77013.log");
}

void Log::addSecret(const QString& valor)
{
    if (valor.isEmpty())
        return;
    QMutexLocker l(&trava());
    if (!segredos().contains(valor))
        segredos() << valor;
}

QString Log::clean(const QString& texto)
{
    QString t = texto;
    {
        QMutexLocker l(&trava());
        // Longest first, so that a secret holding another is masked whole.
        QStringList s = segredos();
        std::sort(s.begin(), s.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& v : std::as_const(s))
            t.replace(v, QStringLiteral("***"));
    }
    static const QRegularExpression chaveValor(QStringLiteral("((?:password|senha|token)\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|[^\\s;&]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    t.replace(chaveValor, QStringLiteral("\\1***"));
    // Line breaks as any reader of the file may take them (NEL, the line and paragraph
    // separators, vertical tab and form feed too); other control characters stand out.
    static const QRegularExpression quebras(QStringLiteral("[\\r\\n\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]+"));
    t.replace(quebras, QStringLiteral(" | "));
    for (QChar& c : t) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            c = u'?';
    }
    if (t.size() > kMaximoEntrada) {
        const qsizetype resto = t.size() - kMaximoEntrada;
        t.truncate(kMaximoEntrada);
        if (t.back().isHighSurrogate())
            t.chop(1);
        t += QStringLiteral("... (mais %1 caracteres)").arg(resto);
    }
    return t;
}

void Log::info(const QString& texto) { escreve("INFO", texto); }
void Log::warning(const QString& texto) { escreve("AVISO", texto); }
void Log::error(const QString& texto) { escreve("ERRO", texto); }

void Log::error(const QString& contexto, const std::exception& e)
{
    QString texto;
    if (auto* b = dynamic_cast<const DatabaseError*>(&e)) {
        texto = b->mensagem();
        const QString banco = b->databaseText();
        if (banco != texto || !b->sqlState().isEmpty())
            texto += QStringLiteral(" [banco de dados: %1%2]")
                         .arg(b->sqlState().isEmpty() ? QString() : b->sqlState() + QStringLiteral(" "), banco);
    } else if (auto* m = dynamic_cast<const Erro*>(&e)) {
        texto = m->mensagem();
    } else {
        texto = QString::fromUtf8(e.what());
    }
    error(contexto.isEmpty() ? texto : contexto + QStringLiteral(": ") + texto);
}

namespace {
// The jobs running on this thread, innermost last (a job may run inside another's event).
thread_local LoggedJob* jobAtual = nullptr;
// The number of the outermost running job, 0 when none.
thread_local quint64 trabalhoAtual = 0;
quint64 ultimoTrabalho = 0;
} // namespace

quint64 LoggedJob::current() { return trabalhoAtual; }

LoggedJob::LoggedJob(QString nome, const QString& detalhe)
    : nome_(std::move(nome)), detalhe_(detalhe), excecoes_(std::uncaught_exceptions()), anterior_(jobAtual)
{
    if (trabalhoAtual == 0) {
        externo_ = true;
        trabalhoAtual = ++ultimoTrabalho;
    }
    jobAtual = this;
    Log::info(QStringLiteral("início: ") + titulo());
}

QString LoggedJob::titulo() const
{
    QStringList partes;
    if (!detalhe_.isEmpty())
        partes << detalhe_;
    partes << notas_;
    return partes.isEmpty() ? nome_ : nome_ + QStringLiteral(" (") + partes.join(QStringLiteral(", ")) + u')';
}

void LoggedJob::note(const QString& texto)
{
    if (jobAtual && !texto.isEmpty() && !jobAtual->notas_.contains(texto))
        jobAtual->notas_ << texto;
}

void LoggedJob::shown(const QString& texto, Mostrada tipo)
{
    if (tipo == Mostrada::Problema)
        Log::warning(QStringLiteral("mostrado ao usuário: ") + texto);
    if (!jobAtual || tipo == Mostrada::Pergunta)
        return;
    jobAtual->ultimaProblema_ = tipo == Mostrada::Problema;
    (tipo == Mostrada::Problema ? jobAtual->problema_ : jobAtual->resultado_) = texto;
}

void LoggedJob::cancelled(const QString& motivo)
{
    if (jobAtual)
        jobAtual->cancelado_ = motivo;
}

void LoggedJob::failed(const QString& motivo)
{
    falhou_ = true;
    Log::warning(QStringLiteral("falha: ") + titulo() + QStringLiteral(": ") + motivo);
}

LoggedJob::~LoggedJob()
{
    jobAtual = anterior_;
    if (externo_)
        trabalhoAtual = 0;
    // Each message was logged when it was shown: here its start says which one it was.
    const auto curta = [](const QString& m) { return m.size() > 300 ? m.left(300) + QStringLiteral("...") : m; };
    const QString problema = problema_.isEmpty() ? QString() : QStringLiteral(": ") + curta(problema_);
    // Left by an exception: the refusal the user was shown before it, else the error, which
    // the line after this one gives as it is shown.
    if (std::uncaught_exceptions() > excecoes_)
        Log::warning(QStringLiteral("falha: ") + titulo() +
                     (problema_.isEmpty() ? QStringLiteral(": interrompido por um erro ou pelo usuário") : problema));
    else if (falhou_)
        return;
    else if (ultimaProblema_)
        Log::warning(QStringLiteral("recusado: ") + titulo() + problema);
    else if (!cancelado_.isEmpty())
        Log::info(QStringLiteral("cancelado: ") + titulo() + QStringLiteral(": ") + cancelado_);
    else
        Log::info(QStringLiteral("fim: ") + titulo() + (resultado_.isEmpty() ? QString() : QStringLiteral(": ") + curta(resultado_)) +
                  (problema_.isEmpty() ? QString() : QStringLiteral(" (antes, o aviso") + problema + u')'));
}

} // namespace kt
