#include "core/configuracao.h"

#include "core/log.h"

#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

namespace kt {

namespace {

QString& arquivoForcado()
{
    static QString caminho;
    return caminho;
}

QString diretorioDoModulo()
{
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
    return dir + QStringLiteral("/M51872_KT77013.ini");
}

void Configuracao::usaArquivo(const QString& caminho) { arquivoForcado() = caminho; }

QString Configuracao::variavelAmbiente(const QString& chave)
{
    QString nome = chave.toUpper();
    nome.replace(u'/', u'_');
    return QStringLiteral("KT77013_") + nome;
}

namespace {

bool chaveSecreta(const QString& chave)
{
    const QString c = chave.toLower();
    for (const char* parte : {"senha", "password", "chave", "token", "segredo"})
        if (c.contains(QLatin1String(parte)))
            return true;
    return false;
}

QString leValor(const QString& chave)
{
    const QByteArray nomeEnv = Configuracao::variavelAmbiente(chave).toLatin1();
    if (qEnvironmentVariableIsSet(nomeEnv.constData()))
        return qEnvironmentVariable(nomeEnv.constData());
    const QString caminho = Configuracao::arquivo();
    if (!QFileInfo::exists(caminho))
        return QString();
    QSettings s(caminho, QSettings::IniFormat);
    return s.value(chave).toString();
}

} // namespace

QString Configuracao::valor(const QString& chave)
{
    const QString v = leValor(chave);
    if (chaveSecreta(chave))
        Log::addSecret(v);
    return v;
}

} // namespace kt
