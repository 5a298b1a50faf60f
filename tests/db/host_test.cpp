// The host stand-in drives the real library through its exports only.
#include "support/banco_teste.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Saida {
    int codigo;
    QString texto;
};

Saida executaHost(const QStringList& argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KT_HOST_PATH), argumentos);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

TEST(HostStandIn, ConnectsSetsCompanyAndExits)
{
    const Saida s = executaHost({QStringLiteral("--servidor"), kt::teste::ServidorTeste(), QStringLiteral("--empresa"),
                                 QStringLiteral("12"), QStringLiteral("--sem-janela")});
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("conectado"))) << s.texto.toStdString();
}

TEST(HostStandIn, ModuleCreatesTheApplicationWhenTheHostHasNone)
{
    const Saida s = executaHost({QStringLiteral("--sem-aplicacao"), QStringLiteral("--servidor"), kt::teste::ServidorTeste()});
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("criada pelo módulo"))) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("janela de pesquisa criada"))) << s.texto.toStdString();
}

TEST(HostStandIn, ConnectionErrorReachesTheHost)
{
    const Saida s = executaHost({QStringLiteral("--servidor"), kt::teste::ServidorTeste(), QStringLiteral("--senha"),
                                 QStringLiteral("errada"), QStringLiteral("--sem-janela")});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("password authentication failed"))) << s.texto.toStdString();
}

// The "Remessas" and "Retornos" buttons' calls, modal and modeless, through the real library.
TEST(HostStandIn, OpensTheListsModalAndModeless)
{
    QTemporaryDir pasta;
    for (const auto& [opcao, titulo] : {std::pair{"--abre-remessas", "Arquivo de Remessa"}, std::pair{"--abre-retornos", "Arquivo de Retorno"}})
        for (const char* modo : {"modal", "nao-modal"}) {
            SCOPED_TRACE(std::string(opcao) + " " + modo);
            const QString captura = pasta.filePath(QStringLiteral("lista%1_%2.png").arg(QString::fromLatin1(opcao), QString::fromLatin1(modo)));
            const Saida s = executaHost({QStringLiteral("--servidor"), kt::teste::ServidorTeste(), QString::fromLatin1(opcao),
                                         QString::fromLatin1(modo), QStringLiteral("--captura"), captura});
            EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
            EXPECT_TRUE(s.texto.contains(QStringLiteral("janela %1 aberta e fechada").arg(QString::fromUtf8(titulo))))
                << s.texto.toStdString();
            const QImage imagem(captura);
            EXPECT_GT(imagem.width(), 600);
            EXPECT_GT(imagem.height(), 300);
        }
}

} // namespace
