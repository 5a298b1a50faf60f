// The host stand-in drives the real library through its exports only.
#include "host/exports.h"
#include "support/caminhos.h"
#include "host/inicializacao.h"
#include "support/ambiente_teste.h"
#include "support/banco_teste.h"
#include "support/processo_filho.h"
#include "support/retorno_janelas_teste.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Saida {
    int codigo;
    QString texto;
};

Saida executaHost(const QStringList& argumentos, int limiteMs = 120000, const QString& pastaDeTrabalho = QString())
{
    QProcess p;
    if (!pastaDeTrabalho.isEmpty())
        p.setWorkingDirectory(pastaDeTrabalho);
    p.setProcessChannelMode(QProcess::MergedChannels);
    kt::teste::IniciaFilho(p, ::kt::teste::CaminhoHost(), argumentos);
    if (!p.waitForFinished(limiteMs)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("still running after %1 ms\n").arg(limiteMs) + QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The child's code, or the one expected when only LeakSanitizer's tracer failed at its exit.
int codigoDe(const Saida& s, int esperado)
{
    return kt::teste::FalhaDoRastreadorDeVazamentos(s.codigo, s.texto) ? esperado : s.codigo;
}

// A scripted run ends by itself, well before the host's own limit of 60 s.
constexpr int kTermina = 45000;
const QString kExemploRetorno = (::kt::teste::PastaFonte() + QStringLiteral("/kevra/host/exemplos/CB101201.RET"));

QStringList comServidor(QStringList argumentos)
{
    return QStringList{QStringLiteral("--servidor"), kt::teste::ServidorTeste()} + argumentos;
}

void esperaSaida(const Saida& s, int codigo, const QStringList& linhas)
{
    EXPECT_EQ(codigoDe(s, codigo), codigo) << s.texto.toStdString();
    for (const QString& l : linhas)
        EXPECT_TRUE(s.texto.contains(l)) << "missing: " << l.toStdString() << "\n" << s.texto.toStdString();
}

TEST(HostStandIn, ConnectsSetsCompanyAndExits)
{
    const Saida s = executaHost({QStringLiteral("--servidor"), kt::teste::ServidorTeste(), QStringLiteral("--empresa"),
                                 QStringLiteral("12"), QStringLiteral("--sem-janela")});
    EXPECT_EQ(codigoDe(s, 0), 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("conectado"))) << s.texto.toStdString();
}

TEST(HostStandIn, ModuleCreatesTheApplicationWhenTheHostHasNone)
{
    const Saida s = executaHost({QStringLiteral("--sem-aplicacao"), QStringLiteral("--servidor"), kt::teste::ServidorTeste()});
    EXPECT_EQ(codigoDe(s, 0), 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("criada pelo módulo"))) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("janela de pesquisa criada"))) << s.texto.toStdString();
}

TEST(HostStandIn, ConnectionErrorReachesTheHost)
{
    const Saida s = executaHost({QStringLiteral("--servidor"), kt::teste::ServidorTeste(), QStringLiteral("--senha"),
                                 QStringLiteral("errada"), QStringLiteral("--sem-janela")});
    EXPECT_EQ(codigoDe(s, 1), 1);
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
            EXPECT_EQ(codigoDe(s, 0), 0) << s.texto.toStdString();
            EXPECT_TRUE(s.texto.contains(QStringLiteral("janela %1 aberta e fechada").arg(QString::fromUtf8(titulo))))
                << s.texto.toStdString();
            const QImage imagem(captura);
            EXPECT_GT(imagem.width(), 600);
            EXPECT_GT(imagem.height(), 300);
        }
}

// Scripted modes on bad input: every box and dialog answered, the run ends at once with 1
// and says why.
TEST(HostStandIn, ScriptedModesEndWithTheirCodeOnBadInput)
{
    QTemporaryDir pasta;
    struct Caso {
        QStringList argumentos;
        int codigo;
        QStringList linhas;
    };
    const std::vector<Caso> casos{
        {{QStringLiteral("--gera-remessa"), QStringLiteral("9999999:1"), QStringLiteral("--pasta"), pasta.path()},
         1,
         {QStringLiteral("kevra_host: mensagem: Conta não encontrada"), QStringLiteral("kevra_host: remessa 1 não listada")}},
        {{QStringLiteral("--importa-retorno"), QStringLiteral("4"), QStringLiteral("--desde"), QStringLiteral("01/12/2026"),
          QStringLiteral("--arquivo"), pasta.filePath(QStringLiteral("nao_existe.RET"))},
         1,
         {QStringLiteral("kevra_host: o diálogo recusou o arquivo; cancelado"), QStringLiteral("kevra_host: nenhum arquivo importado")}},
        {{QStringLiteral("--importa-retorno"), QStringLiteral("999"), QStringLiteral("--arquivo"), kExemploRetorno},
         1,
         {QStringLiteral("kevra_host: retorno 999 não listado")}},
        {{QStringLiteral("--importa-retorno"), QStringLiteral("4"), QStringLiteral("--desde"), QStringLiteral("31/02/2026")},
         2,
         {QStringLiteral("kevra_host: data inválida em --desde")}},
        // Refused before the remittance is touched: a retry would find it sent.
        {{QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1"), QStringLiteral("--pasta"), pasta.filePath(QStringLiteral("nao_ha"))},
         2,
         {QStringLiteral("kevra_host: a pasta de --pasta não existe: ") + pasta.filePath(QStringLiteral("nao_ha"))}},
        {{QStringLiteral("--importa-retorno"), QStringLiteral("4"), QStringLiteral("--desde"), QStringLiteral("01/12/2026"),
          QStringLiteral("--banco"), QStringLiteral("341"), QStringLiteral("--arquivo"), kExemploRetorno},
         1,
         {QStringLiteral("kevra_host: retorno 4 não listado")}},
        // A wrong option: said in Portuguese, code 2, before anything is touched.
        {{QStringLiteral("--gera-remesa"), QStringLiteral("0012345:1")}, 2, {QStringLiteral("kevra_host: opção desconhecida: --gera-remesa")}},
        {{QStringLiteral("--gera-remessa"), QStringLiteral("0012345"), QStringLiteral("--pasta"), pasta.path()},
         2,
         {QStringLiteral("kevra_host: --gera-remessa espera CONTA:REMESSA (por exemplo 0012345:1), não \"0012345\"")}},
        {{QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1"), QStringLiteral("--pasta")},
         2,
         {QStringLiteral("kevra_host: falta o valor da opção --pasta")}},
        {{QStringLiteral("--importa-retorno"), QStringLiteral("4")}, 2, {QStringLiteral("kevra_host: --importa-retorno precisa de --arquivo")}},
        {{QStringLiteral("--sem-janela"), QStringLiteral("demais")}, 2, {QStringLiteral("kevra_host: argumento inesperado: demais")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.argumentos.join(u' ').toStdString());
        esperaSaida(executaHost(comServidor(c.argumentos), kTermina), c.codigo, c.linhas);
    }
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

// A settings file that is no regular file (a pipe would hang the host at its start) is
// refused by DBSyncXE with a message, and the host ends at once.
TEST(HostStandIn, ASettingsFileThatIsNoRegularFileIsRefusedAtTheStart)
{
    QTemporaryDir pasta;
    const QString pipe = pasta.filePath(QStringLiteral("M51872_KT77013.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray antes = qgetenv("KT77013_CONFIG");
    qputenv("KT77013_CONFIG", QFile::encodeName(pipe));
    const Saida s = executaHost(comServidor({QStringLiteral("--sem-janela")}), kTermina);
    qputenv("KT77013_CONFIG", antes);
    esperaSaida(s, 1,
                {QStringLiteral("kevra_host: O arquivo de configurações do módulo \"%1\" é um pipe (FIFO), não um arquivo comum").arg(pipe)});
    EXPECT_FALSE(s.texto.contains(QStringLiteral("conectado"))) << s.texto.toStdString();
}

// A log file that is a pipe (nobody reading it) does not hang the host at its start: the
// module writes no log there, and the host connects and ends.
TEST(HostStandIn, ALogFileThatIsAPipeDoesNotHangTheHost)
{
    QTemporaryDir pasta;
    const QString pipe = pasta.filePath(QStringLiteral("M51872_KT77013.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const kt::teste::Ambiente log("KT77013_LOG_ARQUIVO", QFile::encodeName(pipe));
    esperaSaida(executaHost(comServidor({QStringLiteral("--sem-janela")}), kTermina), 0, {QStringLiteral("kevra_host: conectado a ")});
}

// The demo service makes the module's folder of the user's state only the user's (0700),
// as the module makes it for its log.
TEST(HostStandIn, TheDemoServiceMakesTheModulesFolderTheUsersOnly)
{
    QTemporaryDir estado;
    const kt::teste::Ambiente xdg("XDG_STATE_HOME", QFile::encodeName(estado.path()));
    esperaSaida(executaHost(comServidor({QStringLiteral("--servico-demo"), QStringLiteral("--sem-janela")}), kTermina), 0,
                {QStringLiteral("kevra_host: serviço de boletos de demonstração em ")});
    for (const char* pasta : {"M51872_KT77013", "M51872_KT77013/servico-demo"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(estado.path()).filePath(QString::fromLatin1(pasta))).constData(), &st), 0) << pasta;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << pasta;
    }
}

// The clerk's "Não" to replacing the rows already loaded is the clerk's choice: the import's
// end line says it was cancelled, not that it failed.
TEST(HostStandIn, AClerksNoToReplacingTheRowsIsLoggedAsCancelled)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    const kt::teste::Ambiente log("KT77013_LOG_ARQUIVO", QFile::encodeName(arquivo));
    const QStringList importa{QStringLiteral("--importa-retorno"), QStringLiteral("4"), QStringLiteral("--banco"), QStringLiteral("237"),
                              QStringLiteral("--desde"), QStringLiteral("01/12/2026"), QStringLiteral("--arquivo"), kExemploRetorno};
    esperaSaida(executaHost(comServidor(importa), kTermina), 0, {QStringLiteral("kevra_host: arquivo importado")});
    esperaSaida(executaHost(comServidor(importa), kTermina), 1,
                {QStringLiteral("kevra_host: mensagem: Deseja realmente sobrepor os registros já carregados?")});
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList fins;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (linha.contains(QStringLiteral(": importação de retorno")) && !linha.contains(QStringLiteral(" início: ")))
            fins << linha.section(u' ', 2);
    ASSERT_EQ(fins.size(), 2) << fins.join(u'\n').toStdString();
    EXPECT_TRUE(fins[0].startsWith(QStringLiteral("INFO fim: importação de retorno (retorno 4, conta "))) << fins[0].toStdString();
    EXPECT_TRUE(fins[1].startsWith(QStringLiteral("INFO cancelado: importação de retorno (retorno 4, conta "))) << fins[1].toStdString();
    EXPECT_TRUE(fins[1].endsWith(QStringLiteral("): os registros já carregados foram mantidos; nada foi importado"))) << fins[1].toStdString();
}

// The README's examples on the demo data: each job is done once; done again, it is not (the
// remittance was already generated; the return's rows are kept), and the code says so.
TEST(HostStandIn, TheReadmeExamplesWorkOnTheDemoDataOnce)
{
    QTemporaryDir pasta;
    const QStringList gera{QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1"), QStringLiteral("--pasta"), pasta.path()};
    esperaSaida(executaHost(comServidor(gera), kTermina), 0,
                {QStringLiteral("kevra_host: mensagem: Processo de Geração do Arquivo concluído!"),
                 QStringLiteral("kevra_host: arquivo gerado: ") + pasta.path()});
    const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    esperaSaida(executaHost(comServidor(gera), kTermina), 1,
                {QStringLiteral("kevra_host: a remessa 1 já foi enviada (o botão \"Gerar Arquivo\" está desabilitado)")});
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), arquivos);

    // The example is imported from a copy: the checkout keeps its file and gets no ".BAK".
    const QStringList exemplos = QDir(QFileInfo(kExemploRetorno).absolutePath()).entryList(QDir::Files);
    const QStringList importa{QStringLiteral("--importa-retorno"), QStringLiteral("4"), QStringLiteral("--banco"), QStringLiteral("237"),
                              QStringLiteral("--desde"), QStringLiteral("01/12/2026"), QStringLiteral("--arquivo"), kExemploRetorno};
    const Saida primeira = executaHost(comServidor(importa), kTermina);
    esperaSaida(primeira, 0,
                {QStringLiteral("kevra_host: exemplo copiado para "),
                 QStringLiteral("kevra_host: mensagem: Processo de Importação de títulos do Arquivo concluído!"),
                 QStringLiteral("kevra_host: mensagem: Deseja processar o retorno?"), QStringLiteral("kevra_host: arquivo importado")});
    EXPECT_FALSE(primeira.texto.contains(QStringLiteral("kevra_host: arquivo escolhido: ") + kExemploRetorno)) << primeira.texto.toStdString();
    esperaSaida(executaHost(comServidor(importa), kTermina), 1,
                {QStringLiteral("kevra_host: mensagem: Deseja realmente sobrepor os registros já carregados?"),
                 QStringLiteral("kevra_host: nenhum arquivo importado")});
    EXPECT_EQ(QDir(QFileInfo(kExemploRetorno).absolutePath()).entryList(QDir::Files), exemplos);
}

// The README's example of a demo layout account (kevra/db/950): remittance 6201 of
// Bradesco's account 62001 generated, then the bank's answer to it (its three titles paid in
// full, a Bradesco CNAB 400 return written by hand) imported and processed in return 6201.
TEST(HostStandIn, TheReadmeExampleOfALayoutAccountGeneratesAndSettles)
{
    QTemporaryDir pasta;
    esperaSaida(executaHost(comServidor({QStringLiteral("--gera-remessa"), QStringLiteral("62001:6201"), QStringLiteral("--pasta"),
                                         pasta.path()}),
                            kTermina),
                0, {QStringLiteral("kevra_host: arquivo gerado: ") + pasta.filePath(QStringLiteral("BD"))});
    const QString exemplo = ::kt::teste::PastaFonte() + QStringLiteral("/kevra/host/exemplos/BD181201.RET");
    esperaSaida(executaHost(comServidor({QStringLiteral("--importa-retorno"), QStringLiteral("6201"), QStringLiteral("--banco"),
                                         QStringLiteral("237"), QStringLiteral("--desde"), QStringLiteral("16/12/2026"),
                                         QStringLiteral("--arquivo"), exemplo, QStringLiteral("--processa")}),
                            kTermina),
                0,
                {QStringLiteral("kevra_host: mensagem: Processo de Importação de títulos do Arquivo concluído!"),
                 QStringLiteral("kevra_host: mensagem: Processamento concluído!"), QStringLiteral("kevra_host: arquivo importado"),
                 QStringLiteral("kevra_host: retorno processado")});
    kt::teste::ConectaTeste();
    EXPECT_EQ(kt::teste::Linhas(QStringLiteral("SELECT sequencial_titulo_receber, valor_recebido::numeric(15,2)::text FROM kevra_fin.titulo_receber"
                                               " WHERE sequencial_conta_corrente = 6201 AND data_baixa IS NOT NULL ORDER BY 1")),
              QStringLiteral("620011|1250.00\n620012|489.90\n620013|3075.35"));
    EXPECT_TRUE(QFileInfo::exists(exemplo));
}

// The file reported is the file written: a relative --pasta is taken from the working folder
// once (not once more by the dialog), and without --pasta the file goes where the dialog
// proposes and the run names it.
TEST(HostStandIn, GenerationReportsTheFileItWrote)
{
    QTemporaryDir trabalho;
    ASSERT_TRUE(QDir(trabalho.path()).mkdir(QStringLiteral("saida")));
    const Saida s = executaHost(comServidor({QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1"), QStringLiteral("--pasta"),
                                             QStringLiteral("saida")}),
                                kTermina, trabalho.path());
    const QString saida = QDir(trabalho.path()).filePath(QStringLiteral("saida"));
    const QStringList arquivos = QDir(saida).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1) << s.texto.toStdString();
    const QString arquivo = QDir(saida).filePath(arquivos.value(0));
    esperaSaida(s, 0,
                {QStringLiteral("kevra_host: arquivo escolhido: ") + arquivo, QStringLiteral("kevra_host: arquivo gerado: ") + arquivo,
                 QStringLiteral("kevra_host: a remessa 1 foi registrada como enviada")});
    EXPECT_EQ(QDir(trabalho.path()).entryList(QDir::Files), QStringList());
}

// A remittance with a title its bank would refuse: the scripted run prints the list of
// refusals as the window shows it and ends with 1; no file is written and the remittance
// stays unsent (a second run is refused again, not taken for one already sent).
TEST(HostStandIn, GenerationOfARefusedTitlePrintsTheListAndFails)
{
    kt::teste::ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 0 WHERE sequencial_titulo_receber = 1003"));
    QTemporaryDir pasta;
    const QStringList gera{QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1"), QStringLiteral("--pasta"), pasta.path()};
    const QStringList linhas = {
        QString::fromUtf8("kevra_host: recusas da remessa: O arquivo não foi gerado: o banco recusaria este valor. Corrija-o e "
                          "gere a remessa de novo."),
        QString::fromUtf8("kevra_host: recusa: Título: 12346-01; Campo: VALOR; Posições: 127 a 139; Valor: 0000000000000; "
                          "Motivo: está zerado: o banco não registra um título sem valor; Motivo do banco: Bradesco: motivo "
                          "03/20 \"Valor do Título inválido\""),
        QStringLiteral("kevra_host: nenhum arquivo gerado"),
    };
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        const Saida s = executaHost(comServidor(gera), kTermina);
        esperaSaida(s, 1, linhas);
        EXPECT_FALSE(s.texto.contains(QString::fromUtf8("concluído"))) << s.texto.toStdString();
        EXPECT_TRUE(QDir(pasta.path()).isEmpty());
    }
    kt::teste::ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 1850.40 WHERE sequencial_titulo_receber = 1003"));
}

TEST(HostStandIn, GenerationWithoutAFolderNamesTheFileTheDialogProposed)
{
    QTemporaryDir trabalho;
    const Saida s = executaHost(comServidor({QStringLiteral("--gera-remessa"), QStringLiteral("0012345:1")}), kTermina, trabalho.path());
    const QString linha = QStringLiteral("kevra_host: arquivo gerado: ");
    const qsizetype p = s.texto.indexOf(linha);
    ASSERT_GE(p, 0) << s.texto.toStdString();
    const QString arquivo = s.texto.mid(p + linha.size()).section(u'\n', 0, 0);
    EXPECT_TRUE(QFileInfo(arquivo).isAbsolute()) << arquivo.toStdString();
    EXPECT_TRUE(QFileInfo(arquivo).isFile()) << arquivo.toStdString();
    esperaSaida(s, 0, {QStringLiteral("kevra_host: a remessa 1 foi registrada como enviada")});
    EXPECT_FALSE(s.texto.contains(QStringLiteral("nenhum arquivo gerado"))) << s.texto.toStdString();
    QFile::remove(arquivo);
}

// The README's example of the demo boleto service: remittance 90 of the "PM" account is sent
// to the service on loopback, which returns its file; the remittance is then sent.
TEST(HostStandIn, TheDemoServiceAnswersTheRegistrationOfTheReadmeExample)
{
    QTemporaryDir pasta;
    const QStringList gera{QStringLiteral("--servico-demo"), QStringLiteral("--gera-remessa"), QStringLiteral("7654321:90"),
                           QStringLiteral("--pasta"), pasta.path()};
    const Saida s = executaHost(comServidor(gera), kTermina);
    esperaSaida(s, 0,
                {QStringLiteral("kevra_host: serviço de boletos de demonstração em http://127.0.0.1:"),
                 QStringLiteral("kevra_host: remessa 90: tipo PlugBoleto (Manual), situação Gerada"),
                 QStringLiteral("kevra_host: arquivo gerado: ") + pasta.path(),
                 QStringLiteral("kevra_host: a remessa 90 foi registrada como enviada (situação Gerada)")});
    const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    QFile f(QDir(pasta.path()).filePath(arquivos[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("DEMONSTRACAO REGISTRO"));
    esperaSaida(executaHost(comServidor(gera), kTermina), 1, {QStringLiteral("kevra_host: a remessa 90 já foi enviada")});
}

// The small hosts of each kind (tests/hospedes), through every order of calls and exits: each
// ends by itself with 0 (nothing of the module outlives its application, nothing is freed
// after it); a call made too early is refused in Portuguese, naming no internals, and the
// log records it; DBSyncXE after LibExit starts the module again.
Saida executaHospede(const QString& programa, const QString& ordem)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    kt::teste::IniciaFilho(p, QDir(kt::teste::PastaHospedes()).filePath(programa), {ordem, kt::teste::ServidorTeste()});
    if (!p.waitForFinished(kTermina)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("still running after %1 ms\n").arg(kTermina) + QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

const QString kAntesDeDBSyncXE =
    QStringLiteral("O módulo não está conectado ao banco de dados: %1 só pode ser chamada depois de um DBSyncXE bem-sucedido.");

void esperaOrdens(const QString& programa, const std::vector<std::pair<QString, QStringList>>& ordens)
{
    for (const auto& [ordem, linhas] : ordens) {
        SCOPED_TRACE((programa + u' ' + ordem).toStdString());
        const Saida s = executaHospede(programa, ordem);
        esperaSaida(s, 0, linhas);
        EXPECT_FALSE(s.texto.contains(QStringLiteral("Global_Library"))) << s.texto.toStdString();
        EXPECT_FALSE(s.texto.contains(QStringLiteral("QApplication"))) << s.texto.toStdString();
    }
}

const QStringList kJanelasAntes{QStringLiteral("hospede: Ex_F_ArquivoRemessa recusado: ") + kAntesDeDBSyncXE.arg(QStringLiteral("Ex_F_ArquivoRemessa")),
                                QStringLiteral("hospede: Ex_F_ArquivoRetorno recusado: ") + kAntesDeDBSyncXE.arg(QStringLiteral("Ex_F_ArquivoRetorno")),
                                QStringLiteral("hospede: SetEmpresa recusado: ") + kAntesDeDBSyncXE.arg(QStringLiteral("SetEmpresa")),
                                QStringLiteral("hospede: fim depois de LibExit")};

TEST(HostPrograms, ACppHostWithoutQtInEveryOrder)
{
    esperaOrdens(QStringLiteral("hospede_sem_qt"),
                 {{QStringLiteral("libexit"), {QStringLiteral("hospede: Ex_F_ArquivoRetorno aceito"), QStringLiteral("hospede: fim depois de LibExit")}},
                  {QStringLiteral("sem-libexit"), {QStringLiteral("hospede: Ex_F_ArquivoRetorno aceito"), QStringLiteral("hospede: fim sem LibExit")}},
                  {QStringLiteral("janela-antes"), kJanelasAntes},
                  {QStringLiteral("libexit-antes"), {QStringLiteral("hospede: LibExit aceito"), QStringLiteral("hospede: SetEmpresa aceito"),
                                                     QStringLiteral("hospede: Ex_F_ArquivoRetorno aceito")}},
                  {QStringLiteral("reinicia"), {QStringLiteral("hospede: SetEmpresa aceito"), QStringLiteral("hospede: fim depois de LibExit")}}});
    // The refusals are in the log too.
    QFile log(kt::Log::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(kAntesDeDBSyncXE.arg(QStringLiteral("Ex_F_ArquivoRemessa"))));
}

// The README's order, and every other: with the module linked or loaded, unloaded or not.
TEST(HostPrograms, AQtHostOwningItsApplicationInEveryOrder)
{
    const std::vector<std::pair<QString, QStringList>> comuns{
        {QStringLiteral("libexit"), {QStringLiteral("hospede: Ex_F_ArquivoRetorno aceito"), QStringLiteral("hospede: fim depois de LibExit")}},
        {QStringLiteral("sem-libexit"), {QStringLiteral("hospede: Ex_F_ArquivoRetorno aceito"), QStringLiteral("hospede: fim sem LibExit")}},
        {QStringLiteral("janela-antes"), kJanelasAntes},
        {QStringLiteral("reinicia"), {QStringLiteral("hospede: SetEmpresa aceito"), QStringLiteral("hospede: fim depois de LibExit")}},
    };
    esperaOrdens(QStringLiteral("hospede_qt_ligado"), comuns);
    auto carregado = comuns;
    carregado.push_back({QStringLiteral("descarrega"), {QStringLiteral("hospede: dlclose feito"), QStringLiteral("hospede: fim depois de LibExit")}});
    carregado.push_back({QStringLiteral("descarrega-sem-libexit"), {QStringLiteral("hospede: dlclose feito"), QStringLiteral("hospede: fim sem LibExit")}});
    esperaOrdens(QStringLiteral("hospede_qt_dlopen"), carregado);
}

// The module writes in Brazilian Portuguese in its own windows, and the host's own locale
// is the one it had before DBSyncXE, also after LibExit.
TEST(HostPrograms, TheHostsLocaleIsLeftAsItWas)
{
    for (const QString& programa : {QStringLiteral("hospede_qt_ligado"), QStringLiteral("hospede_qt_dlopen")})
        esperaOrdens(programa, {{QStringLiteral("locale"),
                                 {QStringLiteral("hospede: locale do host en_US, da lista pt_BR"),
                                  QStringLiteral("hospede: locale do host depois de LibExit en_US")}}});
}

// DBSyncXE puts Qt's own dialogs and buttons in Brazilian Portuguese.
TEST(HostStandIn, DBSyncXELoadsQtsPortugueseTexts)
{
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    const QByteArray texto = kt::teste::TextoConexaoTeste(QStringLiteral("1")).toLocal8Bit();
    DBSyncXE(nullptr, nullptr, texto.constData());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Abrir"));
    RemoveTraducoesQt();
}

} // namespace
