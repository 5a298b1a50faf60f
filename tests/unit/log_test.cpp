// The module's log file: where it goes, what a job writes, and what it never holds.
#include "core/configuracao.h"
#include "core/erros.h"
#include "core/log.h"
#include "support/ambiente_teste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kt;

namespace {

using teste::Ambiente;

// The entries of a log file as the tests compare them, from the level on. A file that cannot be
// opened gives an empty list, so a log that was never written fails a comparison instead of
// stopping the test.
QStringList linhasDe(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList r = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Cuts the first two blank-separated fields, which change from run to run; the rest of the
    // entry keeps its blanks.
    for (QString& l : r)
        l = l.section(u' ', 2);   // without time and process
    return r;
}

// A job writes its start when it is built and its end when it is destroyed, so the braces and the
// try block below decide when each end line is written. The three jobs end in the three basic
// ways: normally, by an exception, and by a failure reported with failed().
TEST(Log, EachJobWritesItsStartAndItsEndOrFailure)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    // Declared after the folder and so destroyed before it: the log stops pointing there before
    // the folder is removed.
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    ASSERT_EQ(Log::path(), arquivo);
    { LoggedJob t(QStringLiteral("geração de remessa"), QStringLiteral("remessa 12")); }
    // The job is destroyed while the exception passes, before the handler runs. Its end line has
    // only the general reason; the text of the Erro, "arquivo inválido", does not reach the log.
    try {
        LoggedJob t(QStringLiteral("importação de retorno"));
        throw Erro(QStringLiteral("arquivo inválido"));
    } catch (const Erro&) {
    }
    {
        LoggedJob t(QStringLiteral("processamento de retorno"));
        t.failed(QStringLiteral("2 linhas com inconsistência"));
    }
    EXPECT_EQ(linhasDe(arquivo),
              (QStringList{QStringLiteral("INFO início: geração de remessa (remessa 12)"),
                           QStringLiteral("INFO fim: geração de remessa (remessa 12)"),
                           QStringLiteral("INFO início: importação de retorno"),
                           QStringLiteral("AVISO falha: importação de retorno: interrompido por um erro ou pelo usuário"),
                           QStringLiteral("INFO início: processamento de retorno"),
                           QStringLiteral("AVISO falha: processamento de retorno: 2 linhas com inconsistência")}));
    // The mask leaves the owner's permissions out of the comparison: group and others may neither
    // read nor write the file.
    EXPECT_EQ(QFileInfo(arquivo).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// The end line names what the job worked on and how it ended: the last message shown (the
// counts of an import), a refusal the user was shown, the refusal before an abort, the
// service's failure noted by the client; a note outside any job goes nowhere.
TEST(Log, AJobsEndSaysWhatItWorkedOnAndHowItEnded)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    // No job is open yet, so this text must be missing from the expected lines, which begin with
    // the first job's start.
    LoggedJob::note(QStringLiteral("sem trabalho"));
    {
        LoggedJob t(QStringLiteral("importação de retorno"), QStringLiteral("retorno 4, conta 1"));
        // A note joins the subject in the brackets of the end line, while a message shown goes
        // after the colon.
        LoggedJob::note(QStringLiteral("arquivo /tmp/CB101201.RET"));
        LoggedJob::shown(QStringLiteral("Processo de Importação concluído! Linhas lidas: 2"), Mostrada::Informacao);
    }
    {
        LoggedJob t(QStringLiteral("importação de retorno"), QStringLiteral("retorno 5, conta 1"));
        // A problem is logged at once and again as the job's result. The job then ends without an
        // exception, so the line says "recusado"; the question that follows does not replace the
        // reason.
        LoggedJob::shown(QStringLiteral("Arquivo recusado: prefixo inválido"), Mostrada::Problema);
        LoggedJob::shown(QStringLiteral("Deseja continuar?"), Mostrada::Pergunta);
    }
    try {
        // The same kind of message followed by an exception gives "falha" instead of "recusado",
        // with the message shown as its reason in place of the general one.
        LoggedJob t(QStringLiteral("geração de remessa"), QStringLiteral("remessa 1, conta 9"));
        LoggedJob::shown(QStringLiteral("Espécie 9 não homologada"), Mostrada::Problema);
        throw EAbort();
    } catch (const EAbort&) {
    }
    try {
        LoggedJob t(QStringLiteral("geração de remessa"), QStringLiteral("remessa 90, conta 9"));
        {
            // The inner job's end has to make the outer job current again: the note after it is
            // expected in the outer job's end line, not in that of "consulta".
            LoggedJob interno(QStringLiteral("consulta"));
        }
        LoggedJob::note(QStringLiteral("serviço de boletos POST /api/v1/remessas/lote: HTTP 500 Erro: fora do ar"));
        throw Erro(QStringLiteral("O serviço de boletos respondeu com o erro HTTP 500"));
    } catch (const Erro&) {
    }
    EXPECT_EQ(linhasDe(arquivo),
              (QStringList{
                  QStringLiteral("INFO início: importação de retorno (retorno 4, conta 1)"),
                  QStringLiteral("INFO fim: importação de retorno (retorno 4, conta 1, arquivo /tmp/CB101201.RET): Processo de Importação "
                                 "concluído! Linhas lidas: 2"),
                  QStringLiteral("INFO início: importação de retorno (retorno 5, conta 1)"),
                  QStringLiteral("AVISO mostrado ao usuário: Arquivo recusado: prefixo inválido"),
                  QStringLiteral("AVISO recusado: importação de retorno (retorno 5, conta 1): Arquivo recusado: prefixo inválido"),
                  QStringLiteral("INFO início: geração de remessa (remessa 1, conta 9)"),
                  QStringLiteral("AVISO mostrado ao usuário: Espécie 9 não homologada"),
                  QStringLiteral("AVISO falha: geração de remessa (remessa 1, conta 9): Espécie 9 não homologada"),
                  QStringLiteral("INFO início: geração de remessa (remessa 90, conta 9)"),
                  QStringLiteral("INFO início: consulta"),
                  QStringLiteral("INFO fim: consulta"),
                  QStringLiteral("AVISO falha: geração de remessa (remessa 90, conta 9, serviço de boletos POST /api/v1/remessas/lote: "
                                 "HTTP 500 Erro: fora do ar): interrompido por um erro ou pelo usuário"),
              }));
}

// The end line is what the job did: its last result, not a question asked after it nor a
// warning it went past (which it names); a job the user called off says so; the last thing
// shown being a refusal, the job was refused.
TEST(Log, TheEndLineIsTheJobsResultNotItsLastQuestion)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    // Each trabalho runs inside a job called "t (1)", and fim is the last line the log must then
    // have.
    struct Caso {
        const char* nome;
        std::function<void()> trabalho;
        const char* fim;
    };
    const std::vector<Caso> casos{
        {"a warning, then the result",
         [] {
             LoggedJob::shown(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), Mostrada::Problema);
             LoggedJob::shown(QStringLiteral("Processo de Geração do Arquivo concluído!"), Mostrada::Informacao);
         },
         "INFO fim: t (1): Processo de Geração do Arquivo concluído! (antes, o aviso: ATENÇÃO! Conta Corrente em Homologação!)"},
        {"the counts, then a question",
         [] {
             // The two carriage returns come out as a single " | ", which keeps the entry on one
             // line.
             LoggedJob::shown(QStringLiteral("Processo de Importação concluído!\r\rLinhas lidas: 2"), Mostrada::Informacao);
             LoggedJob::shown(QStringLiteral("Deseja processar o retorno?"), Mostrada::Pergunta);
         },
         "INFO fim: t (1): Processo de Importação concluído! | Linhas lidas: 2"},
        {"the file dialog cancelled",
         [] { LoggedJob::cancelled(QStringLiteral("nenhum arquivo foi escolhido; nada foi importado")); },
         "INFO cancelado: t (1): nenhum arquivo foi escolhido; nada foi importado"},
        {"a refusal after a cancel",
         [] {
             // The later refusal wins over the cancellation, and the level goes from INFO to AVISO
             // with it.
             LoggedJob::cancelled(QStringLiteral("nada"));
             LoggedJob::shown(QStringLiteral("A pasta não existe"), Mostrada::Problema);
         },
         "AVISO recusado: t (1): A pasta não existe"},
        {"a question alone", [] { LoggedJob::shown(QStringLiteral("Deseja gravar?"), Mostrada::Pergunta); }, "INFO fim: t (1)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts without a file. Otherwise a case that wrote nothing would be compared
        // with the last line of the one before.
        QFile::remove(arquivo);
        {
            LoggedJob t(QStringLiteral("t"), QStringLiteral("1"));
            c.trabalho();
        }
        const QStringList linhas = linhasDe(arquivo);
        // last() must not be called on an empty list, so the test stops here if nothing was
        // written.
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_EQ(linhas.last(), QString::fromUtf8(c.fim));
    }
}

// A message of a megabyte (a service's error page) in a job takes a few kilobytes of the
// log: its start once where it was shown, a shorter start in the end line.
TEST(Log, AHugeMessageTakesAFewKilobytes)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    // 1 << 20 is 1,048,576 characters, and the tags add 13.
    const QString pagina = QStringLiteral("<html>") + QString(1 << 20, u'x') + QStringLiteral("</html>");
    {
        LoggedJob t(QStringLiteral("envio de retorno"), QStringLiteral("retorno 4"));
        LoggedJob::shown(QStringLiteral("Ocorreu o Erro ") + pagina, Mostrada::Problema);
    }
    EXPECT_LT(QFileInfo(arquivo).size(), 8 * 1024);
    const QStringList linhas = linhasDe(arquivo);
    // The start, the message and the end. On a failure only the first 500 characters are printed,
    // as the text could be the whole page.
    ASSERT_EQ(linhas.size(), 3) << linhas.join(u'\n').left(500).toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("AVISO mostrado ao usuário: Ocorreu o Erro <html>xxx")));
    // The number left out is counted over the whole entry after its level, so the 36 characters of
    // "mostrado ao usuário: Ocorreu o Erro " are added to the page's length before the limit is
    // taken off.
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("... (mais %1 caracteres)").arg(pagina.size() + QStringLiteral("mostrado ao usuário: Ocorreu o Erro ").size() - Log::kMaximoEntrada)))
        << linhas[1].right(80).toStdString();
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("AVISO recusado: envio de retorno (retorno 4): Ocorreu o Erro <html>xxx")));
    EXPECT_LT(linhas[2].size(), 500);
}

// Past the size limit the file becomes "<file>.1", replacing the one kept before.
TEST(Log, AFullFileIsKeptOnceAndANewOneBegins)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    // The limit is given in megabytes: 1 stands for the 1024 * 1024 bytes compared below.
    Ambiente limite("KT77013_LOG_TAMANHO_MAXIMO", QByteArrayLiteral("1"));
    const QString linha(600, u'x');
    for (int i = 0; i < 2000; ++i)   // about 1.3 MB
        Log::info(linha);
    // The 1000 bytes of slack leave room for one entry past the limit. The kept file must have at
    // least the full megabyte, which shows that it was not set aside early.
    EXPECT_LT(QFileInfo(arquivo).size(), 1024 * 1024 + 1000);
    EXPECT_GE(QFileInfo(arquivo + QStringLiteral(".1")).size(), 1024 * 1024);
    // Together the 4000 entries pass 2.4 million bytes, more than twice the limit, so the file is
    // set aside a second time and the earlier ".1" has to give way.
    for (int i = 0; i < 2000; ++i)
        Log::info(linha);
    // The whole folder is listed, so a second kept file under another name would fail the test
    // too.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), (QStringList{QStringLiteral("modulo.log"), QStringLiteral("modulo.log.1")}));
    EXPECT_LT(QFileInfo(arquivo).size(), 1024 * 1024 + 1000);
}

// With no log file named, by the variable or by a settings file, the path comes from
// XDG_STATE_HOME. The folder must end up open to its owner alone, both when the log creates it and
// when it was there before with wider permissions.
TEST(Log, DefaultsToAFolderOfTheUsersOwn)
{
    QTemporaryDir estado;
    Ambiente log("KT77013_LOG_ARQUIVO", QByteArray());
    Ambiente xdg("XDG_STATE_HOME", estado.path().toLocal8Bit());
    // This name is never created, so the settings of the machine running the test have no part in
    // the result.
    Configuracao::usaArquivo(estado.filePath(QStringLiteral("sem_arquivo.ini")));
    const QString esperado = estado.filePath(QStringLiteral("M51872_KT77013/M51872_KT77013.log"));
    EXPECT_EQ(Log::path(), esperado);
    Log::info(QStringLiteral("primeira linha"));
    // Done before the checks, because a failed ASSERT leaves the test at once and would skip it.
    Configuracao::usaArquivo(QString());
    EXPECT_EQ(linhasDe(esperado), QStringList{QStringLiteral("INFO primeira linha")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(esperado).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The folder there already, as another program makes folders (0755): made the user's.
    QTemporaryDir outro;
    const Ambiente xdg2("XDG_STATE_HOME", outro.path().toLocal8Bit());
    const QString pasta = outro.filePath(QStringLiteral("M51872_KT77013"));
    ASSERT_EQ(::mkdir(QFile::encodeName(pasta).constData(), 0755), 0);
    // mkdir takes the umask off the mode it is given; with a umask of 077 the folder would already
    // be 0700 and the check below would prove nothing. chmod sets 0755 whatever the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0755), 0);
    Configuracao::usaArquivo(outro.filePath(QStringLiteral("sem_arquivo.ini")));
    Log::info(QStringLiteral("segunda pasta"));
    Configuracao::usaArquivo(QString());
    ASSERT_EQ(::stat(QFile::encodeName(pasta).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(linhasDe(pasta + QStringLiteral("/M51872_KT77013.log")), QStringList{QStringLiteral("INFO segunda pasta")});
}

// A log file that is no regular file (a pipe nobody reads, one somebody reads, a device) is
// not written, and writing never waits for it.
TEST(Log, OnlyARegularFileIsWrittenAndNothingWaitsForIt)
{
    QTemporaryDir pasta;
    const QString pipe = pasta.filePath(QStringLiteral("modulo.log"));
    const QByteArray nome = QFile::encodeName(pipe);
    ASSERT_EQ(::mkfifo(nome.constData(), 0600), 0);
    Ambiente log("KT77013_LOG_ARQUIVO", nome);
    // Opening a pipe for writing normally waits until somebody opens it for reading. The write
    // therefore runs on another thread, and the test gives it five seconds.
    auto escrita = std::async(std::launch::async, [] { Log::info(QStringLiteral("não vai para o pipe")); });
    const bool terminou = escrita.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!terminou) {
        // A reader lets a writer that waits for one go, so that the test ends.
        const int fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK);
        // The reader stays open until the writer is done, since writing to a pipe without a reader
        // raises SIGPIPE. Without this release the future's destructor would wait for ever.
        escrita.wait();
        ::close(fd);
    }
    EXPECT_TRUE(terminou) << "a escrita do log esperou pelo pipe";
    // Opened without blocking, a pipe can be read from before anyone writes to it. Now a writer
    // would not have to wait, so this checks that the log refuses the pipe itself and not only the
    // wait.
    const int leitor = ::open(nome.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    Log::info(QStringLiteral("nem com quem leia"));
    char buf[64];
    // With no data, read gives 0 when nobody has the pipe open for writing, or -1 when somebody
    // has; a positive count would mean that the entry went in.
    EXPECT_LE(::read(leitor, buf, sizeof buf), 0);
    ::close(leitor);
    // Writes to this device fail for lack of space. Nothing is compared afterwards: the call only
    // has to return.
    const Ambiente dispositivo("KT77013_LOG_ARQUIVO", "/dev/full");
    Log::info(QStringLiteral("nem num dispositivo"));
}

// A text is masked for one of three reasons: it is a configured secret that was read, it was given
// to addSecret, or it follows a name such as password, senha or token. Log::clean is called
// directly, so no file is needed.
TEST(Log, NeverHoldsASecretNorBreaksALine)
{
    Ambiente cifra("KT77013_CIFRA_CHAVE", QByteArrayLiteral("chave-secreta-do-teste-de-log"));
    Configuracao::valor(chave::ChaveCifra);   // read once: known as a secret from now on
    Log::addSecret(QStringLiteral("s3nh4-do-banco"));
    struct Caso {
        const char* texto;
        const char* escrito;
    };
    // A quoted value is masked up to its closing quote, blanks included, and the name is
    // recognised in capitals too. Each line break becomes " | ", with a carriage return and line
    // feed counting as one, also at the end of the text. Other control characters become a
    // question mark each, except the tab, which stays.
    for (const Caso& c : std::vector<Caso>{
             {"login falhou: s3nh4-do-banco", "login falhou: ***"},
             {"cifra chave-secreta-do-teste-de-log usada", "cifra *** usada"},
             {"SERVER NAME=/tmp/x\r\nUSER NAME=kevra\r\nPASSWORD=outra\r\n", "SERVER NAME=/tmp/x | USER NAME=kevra | PASSWORD=*** | "},
             {"host=h password='a b' dbname=d", "host=h password=*** dbname=d"},
             {"Authorization token: abc.def senha=\"x y\"", "Authorization token: *** senha=***"},
             {"linha 1\nlinha 2", "linha 1 | linha 2"},
             // What some readers of a file take for a new line, and control characters.
             {"a\u0085b\u2028c\u2029d\ve\ff", "a | b | c | d | e | f"},
             {"cor \x1b[31mvermelha\x7f \u0090\u009f\tfim", "cor ?[31mvermelha? ??\tfim"},
         })
        EXPECT_EQ(Log::clean(QString::fromUtf8(c.texto)).toStdString(), c.escrito);
}

// The log's path is a symbolic link to another file. The entry must be dropped and not follow the
// link, so the target has to keep its content.
TEST(Log, DoesNotWriteThroughALinkPlantedInPlaceOfTheFile)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("de_outro.txt"));
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intacto");
    f.close();
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.log"));
    // The first name is the target and the second the link made, so the path the log is given next
    // is the link.
    ASSERT_TRUE(QFile::link(alvo, arquivo));
    Ambiente log("KT77013_LOG_ARQUIVO", arquivo.toLocal8Bit());
    Log::error(QStringLiteral("não vai para o alvo"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intacto"));
}

} // namespace
