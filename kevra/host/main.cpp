// Stand-in for the host program: starts (or reuses) the private database with demo data,
// loads the collection-file module, hands it the login and the company, and offers the
// module's windows. It knows nothing of the module but its exported C functions.
//
//   kevra_host [--biblioteca PATH] [--servidor SERVER] [--usuario U] [--senha S]
//              [--empresa N] [--sem-janela] [--sem-aplicacao]
//              [--abre-remessas modal|nao-modal [--captura ARQUIVO.png]]
//
// Without --servidor it runs tools/kevra-db.sh start and uses its database "kevra".
// --abre-remessas calls Ex_F_ArquivoRemessa once, as the "Remessas" buttons do, saves a
// picture of the list window when asked, closes it and exits (a check without a user).

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <string>

namespace {

using FnDBSyncXE = void (*)(void*, void*, const char*);
using FnSetEmpresa = void (*)(double);
using FnLibExit = void (*)();
using FnJanela = void (*)(void*, bool);

struct Modulo {
    void* handle = nullptr;
    FnDBSyncXE dbSync = nullptr;
    FnSetEmpresa setEmpresa = nullptr;
    FnLibExit libExit = nullptr;
    FnJanela remessa = nullptr;
    FnJanela retorno = nullptr;
};

QString erroDoModulo(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The module's list window of that caption, once it is on the screen.
QWidget* janelaAberta(const QString& titulo)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == titulo)
            return w;
    return nullptr;
}

// Opens the remittance list through its export, pictures it and closes it.
int abreRemessas(FnJanela remessa, bool modal, const QString& captura)
{
    const QString titulo = QStringLiteral("Arquivo de Remessa");
    bool vista = false;
    auto registra = [&] {
        QWidget* w = janelaAberta(titulo);
        if (!w)
            return;
        vista = true;
        if (!captura.isEmpty())
            w->grab().save(captura);
        w->close();
    };
    // A modal show returns only once the window is closed: the timer plays the user.
    if (modal)
        QTimer::singleShot(300, registra);
    try {
        remessa(nullptr, modal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kevra_host: %s\n", e.what());
        return 1;
    }
    if (!modal) {
        for (int i = 0; i < 20 && !janelaAberta(titulo); ++i)
            QApplication::processEvents();
        registra();
        QApplication::processEvents();
    }
    std::printf("kevra_host: janela %s %s\n", qPrintable(titulo),
                vista ? (modal ? "aberta e fechada (modal)" : "aberta e fechada (não modal)") : "não apareceu");
    return vista ? 0 : 1;
}

QString iniciaBanco()
{
    QProcess p;
    p.start(QStringLiteral(KT_SOURCE_DIR "/tools/kevra-db.sh"), {QStringLiteral("start")});
    p.waitForFinished(120000);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

// With --sem-aplicacao the host makes no Qt application of its own before DBSyncXE, as a
// host built without Qt would: the module must then create it.
int semAplicacao(int argc, char** argv)
{
    const char* servidor = nullptr;
    const char* biblioteca = KT_DEFAULT_LIBRARY;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--servidor")
            servidor = argv[i + 1];
        if (std::string(argv[i]) == "--biblioteca")
            biblioteca = argv[i + 1];
    }
    if (!servidor)
        return 2;
    void* h = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return 2;
    auto dbSync = reinterpret_cast<FnDBSyncXE>(dlsym(h, "DBSyncXE"));
    auto libExit = reinterpret_cast<FnLibExit>(dlsym(h, "LibExit"));
    const std::string senha = qEnvironmentVariableIsSet("KT_PGSENHA") ? qgetenv("KT_PGSENHA").toStdString() : "kevra";
    const std::string texto = std::string("SERVER NAME=") + servidor + "\r\nUSER NAME=kevra\r\nPASSWORD=" + senha + "\r\n";
    try {
        dbSync(nullptr, nullptr, texto.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kevra_host: %s\n", e.what());
        return 1;   // the module stays loaded until exit
    }
    const bool criada = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    std::printf("kevra_host: aplicação %s\n", criada ? "criada pelo módulo" : "ausente");
    // The module's lookup dialog is a top-level window of that application.
    bool pesquisa = false;
    if (criada)
        for (QWidget* w : QApplication::topLevelWidgets())
            pesquisa = pesquisa || w->windowTitle() == QLatin1String("Pesquisa ");
    std::printf("kevra_host: janela de pesquisa %s\n", pesquisa ? "criada" : "ausente");
    libExit();
    dlclose(h);
    return criada ? 0 : 1;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--sem-aplicacao")
            return semAplicacao(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kevra"));
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({QStringLiteral("biblioteca"), QStringLiteral("Caminho do módulo."), QStringLiteral("caminho"),
                   QStringLiteral(KT_DEFAULT_LIBRARY)});
    cli.addOption({QStringLiteral("servidor"), QStringLiteral("SERVER NAME (pasta do socket/banco)."), QStringLiteral("servidor")});
    cli.addOption({QStringLiteral("usuario"), QStringLiteral("Usuário do banco."), QStringLiteral("usuario"), QStringLiteral("kevra")});
    cli.addOption({QStringLiteral("senha"), QStringLiteral("Senha do banco."), QStringLiteral("senha"),
                   qEnvironmentVariable("KT_PGSENHA", QStringLiteral("kevra"))});
    cli.addOption({QStringLiteral("empresa"), QStringLiteral("Empresa padrão."), QStringLiteral("empresa"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("sem-janela"), QStringLiteral("Conecta, chama as exportações e sai.")});
    cli.addOption({QStringLiteral("sem-aplicacao"), QStringLiteral("Não cria a aplicação Qt antes de DBSyncXE.")});
    cli.addOption({QStringLiteral("abre-remessas"), QStringLiteral("Abre a lista de remessas (modal ou nao-modal) e sai."),
                   QStringLiteral("modo")});
    cli.addOption({QStringLiteral("captura"), QStringLiteral("Imagem PNG da lista aberta por --abre-remessas."),
                   QStringLiteral("arquivo")});
    cli.process(app);

    QString servidor = cli.value(QStringLiteral("servidor"));
    if (servidor.isEmpty())
        servidor = iniciaBanco();
    if (servidor.isEmpty()) {
        std::fprintf(stderr, "kevra_host: não foi possível iniciar o banco de dados\n");
        return 2;
    }

    Modulo m;
    const QByteArray caminho = cli.value(QStringLiteral("biblioteca")).toLocal8Bit();
    m.handle = dlopen(caminho.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        std::fprintf(stderr, "kevra_host: %s\n", dlerror());
        return 2;
    }
    m.dbSync = reinterpret_cast<FnDBSyncXE>(dlsym(m.handle, "DBSyncXE"));
    m.setEmpresa = reinterpret_cast<FnSetEmpresa>(dlsym(m.handle, "SetEmpresa"));
    m.libExit = reinterpret_cast<FnLibExit>(dlsym(m.handle, "LibExit"));
    m.remessa = reinterpret_cast<FnJanela>(dlsym(m.handle, "Ex_F_ArquivoRemessa"));
    m.retorno = reinterpret_cast<FnJanela>(dlsym(m.handle, "Ex_F_ArquivoRetorno"));
    if (!m.dbSync || !m.setEmpresa || !m.libExit) {
        std::fprintf(stderr, "kevra_host: exportações do módulo ausentes\n");
        return 2;
    }

    const QString empresa = cli.value(QStringLiteral("empresa"));
    const QByteArray texto = (QStringLiteral("SERVER NAME=") + servidor + QStringLiteral("\r\nUSER NAME=") +
                              cli.value(QStringLiteral("usuario")) + QStringLiteral("\r\nPASSWORD=") +
                              cli.value(QStringLiteral("senha")) + QStringLiteral("\r\nDEFAULT COMPANY=") + empresa +
                              QStringLiteral("\r\n"))
                                 .toLocal8Bit();
    int codigo = 0;
    bool falhou = false;
    try {
        m.dbSync(nullptr, nullptr, texto.constData());
        m.setEmpresa(empresa.toDouble());
    } catch (const std::exception& e) {
        // The exception object belongs to the module: it must be gone before the unload.
        std::fprintf(stderr, "kevra_host: %s\n", e.what());
        falhou = true;
    }
    if (falhou) {
        m.libExit();
        dlclose(m.handle);
        return 1;
    }
    std::printf("kevra_host: conectado a %s, empresa %s\n", qPrintable(servidor), qPrintable(empresa));

    if (cli.isSet(QStringLiteral("abre-remessas"))) {
        codigo = m.remessa ? abreRemessas(m.remessa, cli.value(QStringLiteral("abre-remessas")) == QLatin1String("modal"),
                                          cli.value(QStringLiteral("captura")))
                           : 2;
    } else if (!cli.isSet(QStringLiteral("sem-janela"))) {
        QWidget janela;
        janela.setWindowTitle(QStringLiteral("Kevra - Financeiro"));
        auto* layout = new QVBoxLayout(&janela);
        layout->addWidget(new QLabel(QStringLiteral("Empresa %1 — %2").arg(empresa, servidor)));
        auto* botoes = new QHBoxLayout;
        layout->addLayout(botoes);
        auto chama = [&](FnJanela f, bool modal) {
            try {
                f(nullptr, modal);
            } catch (const std::exception& e) {
                QMessageBox::critical(&janela, QStringLiteral("Kevra"), erroDoModulo(e));
            }
        };
        if (m.remessa) {
            auto* b = new QPushButton(QStringLiteral("Remessas"));
            QObject::connect(b, &QPushButton::clicked, [&] { chama(m.remessa, true); });
            botoes->addWidget(b);
            auto* b2 = new QPushButton(QStringLiteral("Remessas (não modal)"));
            QObject::connect(b2, &QPushButton::clicked, [&] { chama(m.remessa, false); });
            botoes->addWidget(b2);
        }
        if (m.retorno) {
            auto* b = new QPushButton(QStringLiteral("Retornos"));
            QObject::connect(b, &QPushButton::clicked, [&] { chama(m.retorno, true); });
            botoes->addWidget(b);
        }
        auto* sair = new QPushButton(QStringLiteral("Sair"));
        QObject::connect(sair, &QPushButton::clicked, &janela, &QWidget::close);
        botoes->addWidget(sair);
        janela.show();
        codigo = app.exec();
    }

    m.libExit();
    dlclose(m.handle);
    return codigo;
}
