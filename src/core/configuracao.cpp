/*
 * Finds a setting in the environment first and, when no variable is set for it, in the module's
 * ini file. valor reads the file through QSettings and goes back to the raw line when the reader
 * made a list of it, while comoEscrito takes the raw line directly. Both call verifica before the
 * file is opened, but not when the environment answered. The path is worked out again at each
 * call, so a change made by usaArquivo or in KT77013_CONFIG counts from the next reading.
 */
#include "core/configuracao.h"

#include "core/erros.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

#include <dlfcn.h>

namespace kt {

namespace {

// Holds the path set by usaArquivo, which assigns through the returned reference; built on first
// use, so it does not depend on the order of static initialization.
QString& arquivoForcado()
{
    static QString caminho;
    return caminho;
}

QString diretorioDoModulo()
{
    // The address of a function of this module leads to the file it was loaded from, which for a
    // library is not the host program's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&diretorioDoModulo), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

} // namespace

QString Configuracao::arquivo()
{
    if (!arquivoForcado().isEmpty())
        return arquivoForcado();
    // Taken as given, with no test that the file exists.
    const QByteArray env = qgetenv("KT77013_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString dir = diretorioDoModulo();
    // Beside the library; a test program's folder sits next to the library's; an installed
    // library (prefix/lib) has its settings in prefix/etc.
    for (const QString& c : {dir + QStringLiteral("/M51872_KT77013.ini"), dir + QStringLiteral("/../lib/M51872_KT77013.ini"),
                             dir + QStringLiteral("/../etc/M51872_KT77013.ini")})
        if (QFileInfo::exists(c))
            return QFileInfo(c).absoluteFilePath();
    // With no candidate present the default name is returned anyway, so callers must expect a
    // missing file.
    return dir + QStringLiteral("/M51872_KT77013.ini");
}

void Configuracao::usaArquivo(const QString& caminho) { arquivoForcado() = caminho; }

QString Configuracao::variavelAmbiente(const QString& chave)
{
    // "banco/tempo_limite" gives KT77013_BANCO_TEMPO_LIMITE.
    QString nome = chave.toUpper();
    nome.replace(u'/', u'_');
    return QStringLiteral("KT77013_") + nome;
}

namespace {

bool chaveSecreta(const QString& chave)
{
    // A part counts anywhere in the key, group included, in either case: "banco/senha_papel" and
    // "cifra/chave" both match.
    const QString c = chave.toLower();
    for (const char* parte : {"senha", "password", "chave", "token", "segredo"})
        if (c.contains(QLatin1String(parte)))
            return true;
    return false;
}

// The file's line "key=..." of the key's group, after the "=", trimmed; null when none.
QString linhaDoArquivo(const QString& caminho, const QString& chave)
{
    // "banco/senha_papel" splits into group "banco" and name "senha_papel"; a key without a slash
    // has no name and finds nothing.
    const QString grupo = chave.section(u'/', 0, 0);
    const QString nome = chave.section(u'/', 1);
    QFile f(caminho);
    if (nome.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString secao;
    QString achado;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        if (igual > 0 && secao == grupo && linha.left(igual).trimmed() == nome)
            achado = linha.mid(igual + 1).trimmed();   // the last one counts, as for the reader
    }
    return achado;
}

QString valorDoAmbiente(const QString& chave, bool& definido)
{
    const QByteArray nomeEnv = Configuracao::variavelAmbiente(chave).toLatin1();
    // Tells a variable set to nothing from one not set: the first overrides the file with an empty
    // value.
    definido = qEnvironmentVariableIsSet(nomeEnv.constData());
    return definido ? qEnvironmentVariable(nomeEnv.constData()) : QString();
}

QString leValor(const QString& chave)
{
    bool doAmbiente = false;
    const QString ambiente = valorDoAmbiente(chave, doAmbiente);
    if (doAmbiente)
        return ambiente;
    Configuracao::verifica();
    const QString caminho = Configuracao::arquivo();
    if (!QFileInfo::exists(caminho))
        return QString();
    QSettings s(caminho, QSettings::IniFormat);
    const QVariant v = s.value(chave);
    // "a,b" unquoted is a list to the reader, and its text would be empty.
    if (v.metaType().id() == QMetaType::QStringList)
        return linhaDoArquivo(caminho, chave);
    return v.toString();
}

} // namespace

void Configuracao::verifica()
{
    const QString caminho = arquivo();
    struct stat st {};
    // A missing file passes, as the settings are then simply empty. stat follows links, so a link
    // to a regular file passes too.
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    const QString o = S_ISDIR(st.st_mode)    ? QStringLiteral("uma pasta")
                      : S_ISFIFO(st.st_mode) ? QStringLiteral("um pipe (FIFO)")
                      : S_ISSOCK(st.st_mode) ? QStringLiteral("um socket")
                                             : QStringLiteral("um dispositivo");
    throw Erro(QStringLiteral("O arquivo de configurações do módulo \"%1\" é %2, não um arquivo comum: o módulo não o lê. "
                              "Ponha ali o arquivo de configurações, ou aponte KT77013_CONFIG para ele.")
                   .arg(caminho, o));
}

QString Configuracao::comoEscrito(const QString& chave)
{
    bool doAmbiente = false;
    const QString ambiente = valorDoAmbiente(chave, doAmbiente);
    if (doAmbiente)
        return ambiente;
    verifica();
    return linhaDoArquivo(arquivo(), chave);
}

QString Configuracao::valor(const QString& chave)
{
    const QString v = leValor(chave);
    // Handed to the log before the caller gets the value, so it is known as a secret before anyone
    // could write it there.
    if (chaveSecreta(chave))
        Log::addSecret(v);
    return v;
}

} // namespace kt
