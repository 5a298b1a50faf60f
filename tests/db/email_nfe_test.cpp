// The e-mail of a remittance's NF-e XML files on the real database: the archive's entries
// and bytes as the notification's attachment holds them, the notification row, the
// account's set-up checks, the remittance without NF-e, and an XML that cannot be exported.
#include "core/erros.h"
#include "core/global_library.h"
#include "remessa/email_nfe.h"
#include "remessa/janelas/fila_notificacoes.h"
#include "support/geracao_teste.h"
#include "support/leitor_zip.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

// Runs EnviaXMLRemessa on the test database and judges each send by its messages in Roteiro(), its
// progress steps in progresso, and the notification and attachment rows it queued. SetUp rebuilds
// the data, clears earlier rows of the remittances whose key starts with 984 and points TMPDIR at
// a folder of the test, so that Restos and the directory listings can show what a send left
// behind. TearDown puts TMPDIR back. The last test needs neither fixture nor database, as it calls
// VerificaErroXML directly.
struct Email : ::testing::Test {
    QTemporaryDir temporario;
    // Read while the fixture is constructed, which gtest does before SetUp overwrites the
    // variable; read any later it would hold the test's own folder.
    QByteArray tmpAnterior = qgetenv("TMPDIR");
    QStringList progresso;
    // The callbacks write each step as text, so one list comparison checks count and order
    // together. They capture this and append to progresso; a test may replace one of them, as
    // fixtures are built anew per test.
    TAcompanhamentoXML acompanhamento{[this](int n) { progresso << QStringLiteral("inicia %1").arg(n); },
                                      [this] { progresso << QStringLiteral("avanca"); },
                                      [this] { progresso << QStringLiteral("termina"); }};
    TFilaNotificacoesNotify7 fila;

    void SetUp() override
    {
        PreparaGeracao();
        Roteiro().limpa();
        // Attachments go first: they are found through the ids of their notifications, and once
        // those rows were deleted the subquery would find nothing. The pattern 984% covers keys
        // such as 98405.
        Conexao().exec(QStringLiteral("DELETE FROM kevra.notificacao_anexo WHERE id_notificacao IN (SELECT id_notificacao"
                                      " FROM kevra.notificacao WHERE tabela = 'KEVRA_FIN.REMESSA' AND chave LIKE '984%')"));
        Conexao().exec(QStringLiteral("DELETE FROM kevra.notificacao WHERE tabela = 'KEVRA_FIN.REMESSA' AND chave LIKE '984%'"));
        // Qt takes its temporary path from TMPDIR on Unix, so this must be set before the send
        // creates its folder.
        qputenv("TMPDIR", temporario.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // qgetenv gives an empty value for an unset variable and for one set to nothing; both end
        // up unset here.
        if (tmpAnterior.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAnterior);
    }
    // Every file left under the temporary directory.
    QStringList Restos() const
    {
        QStringList r;
        // Hidden makes dot files count too. With the Files filter an empty folder is not reported,
        // so a test that cares about folders must list the directory itself.
        QDirIterator it(temporario.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << it.next();
        return r;
    }
};

// Puts all matching notifications into one text, columns split by | and rows by a comma. Without
// rows string_agg gives NULL, which the tests compare as an empty QString. concat_ws skips NULL
// columns, so a missing value shortens the text instead of leaving an empty place. The rows are
// not ordered, so an exact comparison suits one row at most.
QString Notificacoes()
{
    return ValorSql(QStringLiteral("SELECT string_agg(concat_ws('|', tipo, remetente, destinatario, assunto, mensagem, tabela,"
                                   " chave, codigo_empresa, id_processo_notificacao, enviado), ',')"
                                   " FROM kevra.notificacao WHERE chave LIKE '984%'"));
}


TEST_F(Email, QueuesOneNotificationWithTheArchiveOfTheAuthorizedXmlFiles)
{
    EXPECT_TRUE(EnviaXMLRemessa(Conexao(), kRemessaEmail, fila, acompanhamento));
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Arquivo XML enviado com sucesso.")});
    // One start with the number of XML files, one step per file and one end: three files give five
    // entries.
    EXPECT_EQ(progresso, (QStringList{QStringLiteral("inicia 3"), QStringLiteral("avanca"), QStringLiteral("avanca"),
                                      QStringLiteral("avanca"), QStringLiteral("termina")}));
    // The tail 98405|78|9801|0 is the remittance's key, the company, the notification process and
    // enviado still at 0; the archive's name carries the same 98405.
    EXPECT_EQ(Notificacoes().toStdString(),
              "E|nfe@geracao-fixture.com.br|cobranca@banco-fixture.com.br|XML da remessa de 05/03/2025 09:00:00"
              "|Conta 0098050, agência 4321. Anexo: XML_98405.zip|KEVRA_FIN.REMESSA|98405|78|9801|0");

    Query a(&Conexao());
    a.SetSQL(QStringLiteral("SELECT a.nome_arquivo, a.anexo FROM kevra.notificacao_anexo a JOIN kevra.notificacao n"
                            " ON n.id_notificacao = a.id_notificacao WHERE n.chave = '98405'"));
    a.Open();
    ASSERT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(a.Fields(0).AsString(), QStringLiteral("XML_98405.zip"));
    const auto entradas = EntradasZip(a.Fields(1).AsBytes());
    // Stops the test here on a wrong count, since the lines below index the entries by position.
    // The order expected follows the note numbers inside the keys, 9001, 9002 and 9005, and not
    // the file names: by name the second, of series 002, would come last.
    ASSERT_EQ(entradas.size(), 3u);
    // The stored texts' UTF-8 bytes, line ends as stored.
    EXPECT_EQ(entradas[0].first, QStringLiteral("35250322333444000105550010000090011000090011.xml"));
    EXPECT_EQ(entradas[0].second,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc><xNome>Gera\xc3\xa7\xc3\xa3o A\xc3\xa7\xc3\xa3o Ltda"
                         "</xNome></nfeProc>\n"));
    EXPECT_EQ(entradas[1].first, QStringLiteral("35250322333444000105550020000090021000090022.xml"));
    // CRLF and no final line end here, against LF with a final one in the first entry, so any
    // normalising of line ends fails one of the two.
    EXPECT_EQ(entradas[1].second,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc><xNome>Cliente S\xc3\xa3o Jo\xc3\xa3o</xNome>"
                         "</nfeProc>"));
    EXPECT_EQ(entradas[2].first, QStringLiteral("35250322333444000105550010000090051000090055.xml"));
    // A \x escape takes in every hex digit that follows it: \xaa ends here only because n is not
    // one. Before a letter from a to f the literal would have to be split.
    EXPECT_EQ(entradas[2].second, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc>conting\xc3\xaancia</nfeProc>"));

    // Nothing of the send stays in the temporary directory, not even its folder.
    EXPECT_EQ(Restos(), QStringList());
    // Restos sees files only; this listing also catches an empty folder.
    EXPECT_EQ(QDir(temporario.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Another user of the machine plants links where a shared folder with fixed names would be:
// the send works in a folder of its own, owner-only, and writes through no link.
TEST_F(Email, AFolderOfItsOwnPerSendAndNoLinkFollowed)
{
    QTemporaryDir alheio;
    const QString vitima = QDir(alheio.path()).filePath(QStringLiteral("relatorio.txt"));
    {
        // The inner block closes the file, so its bytes are on disk before the send runs and can
        // be compared afterwards.
        QFile f(vitima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de outro usuario");
    }
    const QDir tmp(temporario.path());
    ASSERT_TRUE(tmp.mkpath(QStringLiteral("pasta_xml")));
    // These two links carry the archive's name and the first XML's name, both pointing at
    // relatorio.txt: a write through either would change that file.
    ASSERT_TRUE(QFile::link(vitima, tmp.filePath(QStringLiteral("pasta_xml/XML_98405.zip"))));
    ASSERT_TRUE(QFile::link(vitima, tmp.filePath(QStringLiteral("pasta_xml/35250322333444000105550010000090011000090011.xml"))));
    // This link leads to a folder and bears the prefix of the send's own folder, so files written
    // through it would turn up in alheio.
    ASSERT_TRUE(QFile::link(alheio.path(), tmp.filePath(QStringLiteral("M51872_KT77013-xml-AAAAAA"))));
    // Taken before the send and compared after it, so a planted link that vanished and an entry
    // that was added both show.
    const QStringList plantados = tmp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QStringList pastas;
    // The send's folder exists only while the send runs, so it is looked at from inside the
    // progress callback. This replaces the fixture's callback, and progresso gets no "avanca"
    // here. NoSymLinks leaves out the planted link, whose name has the same prefix and would
    // otherwise count as a folder of the send.
    acompanhamento.avanca = [&] {
        for (const QFileInfo& i : tmp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
            // The callback runs at each step; keeping a path once makes a final count of 1 mean
            // that every step saw the same folder.
            if (!i.fileName().startsWith(QLatin1String("M51872_KT77013-xml-")) || pastas.contains(i.filePath()))
                continue;
            pastas << i.filePath();
            // Qt reports the owner's and the current user's bits separately, so both sets are
            // masked out and what remains is group and others. Mode 0700 leaves nothing; 0750
            // would leave the group's read and execute bits and fail.
            EXPECT_EQ(i.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ExeUser),
                      QFile::Permissions())
                << i.filePath().toStdString();
        }
    };
    EXPECT_TRUE(EnviaXMLRemessa(Conexao(), kRemessaEmail, fila, acompanhamento));
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Arquivo XML enviado com sucesso.")});
    // Zero would mean that no folder was seen during the send, and pastas[0] below would then be
    // out of range.
    ASSERT_EQ(pastas.size(), 1);
    EXPECT_TRUE(QFileInfo(pastas[0]).fileName().startsWith(QStringLiteral("M51872_KT77013-xml-")));
    EXPECT_FALSE(QFileInfo::exists(pastas[0]));

    QFile f(vitima);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("de outro usuario"));
    EXPECT_EQ(QDir(alheio.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("relatorio.txt")});
    EXPECT_EQ(tmp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), plantados);
    Query a(&Conexao());
    a.SetSQL(QStringLiteral("SELECT a.anexo FROM kevra.notificacao_anexo a JOIN kevra.notificacao n"
                            " ON n.id_notificacao = a.id_notificacao WHERE n.chave = '98405'"));
    a.Open();
    ASSERT_EQ(a.RecordCount(), 1);
    // Avoiding the links must not cost content: the archive still holds all three files.
    EXPECT_EQ(EntradasZip(a.Fields(0).AsBytes()).size(), 3u);
}

// The account's set-up is checked in this order; each gap ends the send with its message.
TEST_F(Email, RefusesAnAccountNotSetUpForIt)
{
    struct Caso {
        const char* ajuste;
        const char* mensagem;
    };
    // Each statement opens one gap in an otherwise complete set-up. The flag is tried with 0 and
    // with NULL, which must give the same message.
    const std::vector<Caso> casos = {
        {"UPDATE kevra_fin.conta_corrente SET gerar_remessa_xml_nfe = 0 WHERE sequencial_conta_corrente = 9805",
         "A conta corrente não está parametrizada para enviar e-mail! Verifique no cadastro de conta corrente, aba Impressão "
         "Boleto / Cobrança Eletrônica, sub-aba Remessa! Por Favor Verifique!"},
        {"UPDATE kevra_fin.conta_corrente SET gerar_remessa_xml_nfe = NULL WHERE sequencial_conta_corrente = 9805",
         "A conta corrente não está parametrizada para enviar e-mail! Verifique no cadastro de conta corrente, aba Impressão "
         "Boleto / Cobrança Eletrônica, sub-aba Remessa! Por Favor Verifique!"},
        {"UPDATE kevra_fin.conta_corrente SET email_notificacao = NULL WHERE sequencial_conta_corrente = 9805",
         "Não foi informado o e-mail do destinatário no cadastro de conta corrente! Por Favor Verifique!"},
        {"UPDATE kevra_fin.conta_corrente SET id_auto_texto = NULL WHERE sequencial_conta_corrente = 9805",
         "Não foi informado o Auto Texto no cadastro de conta corrente! Por Favor Verifique!"},
        {"UPDATE kevra.processo_notificacao SET remetente_default = NULL WHERE id_processo_notificacao = 9801",
         "Não foi informado o e-mail do rementente na tela de Processo de Notificação! Por Favor Verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajuste);
        // Undoes the previous case's statement. Otherwise the third case would still meet the NULL
        // flag of the second and get that earlier check's message instead of its own.
        PreparaGeracao();
        Conexao().exec(QString::fromUtf8(c.ajuste));
        Roteiro().limpa();
        progresso.clear();
        EXPECT_FALSE(EnviaXMLRemessa(Conexao(), kRemessaEmail, fila, acompanhamento));
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
        // No progress entry at all, not even the start: the refusal comes before the export
        // begins.
        EXPECT_EQ(progresso, QStringList());
        EXPECT_EQ(Notificacoes(), QString());
    }
    // A remittance without account gives up without a word.
    Roteiro().limpa();
    EXPECT_FALSE(EnviaXMLRemessa(Conexao(), kRemessaSemConta, fila, acompanhamento));
    // The result is false for a refused account as well; only the empty message list tells this
    // case apart.
    EXPECT_EQ(Roteiro().textos(), QStringList());
}

// Without an authorized NF-e there is nothing to send, and the user is told so.
TEST_F(Email, ARemittanceWithoutNfeSendsNothing)
{
    EXPECT_FALSE(EnviaXMLRemessa(Conexao(), kRemessaSemNotas, fila, acompanhamento));
    EXPECT_EQ(Roteiro().textos(),
              QStringList{QStringLiteral("Não há XML de NF-e autorizada nesta remessa. Nenhum e-mail foi enviado.")});
    // The title sets this apart from the set-up refusals, which are shown as errors.
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(Notificacoes(), QString());
    EXPECT_EQ(Restos(), QStringList());
}

// An XML that holds an error text, or an access key that is no plain file name, stops the
// send: its message, the error raised, nothing queued, nothing left behind.
TEST_F(Email, AnXmlThatCannotBeExportedStopsTheSend)
{
    // Goes into the UPDATE below between quotes, so it must not contain an apostrophe. The word
    // Exception in it is what marks the stored text as an error.
    const QString erroOracle = QStringLiteral("java.lang.Exception: ORA-01403 nenhum dado encontrado");
    struct Caso {
        const char* nome;
        QString ajuste;
        QString erro;
    };
    const std::vector<Caso> casos = {
        {"error text stored", QStringLiteral("UPDATE kevra_nfe.nota_fiscal SET arquivo_nfe = '%1' WHERE id_nota_fiscal = 98202").arg(erroOracle),
         QStringLiteral("Erro ao recuperar xml da nota: 9002, Série: 2. Verifique se a mesma se encontra mesmo Autorizada e na "
                        "base de dados do Nuvex! Erro:  ") + erroOracle},
        {"access key with a path", QStringLiteral("UPDATE kevra_nfe.nota_fiscal SET chave_acesso = '../../fora' WHERE id_nota_fiscal = 98202"),
         QStringLiteral("Chave de acesso inválida para um nome de arquivo: \"../../fora.xml\".")},
    };
    const QString original = ValorSql(QStringLiteral("SELECT arquivo_nfe FROM kevra_nfe.nota_fiscal WHERE id_nota_fiscal = 98202"));
    const QString chave = ValorSql(QStringLiteral("SELECT chave_acesso FROM kevra_nfe.nota_fiscal WHERE id_nota_fiscal = 98202"));
    auto restaura = [&] {
        // The values go back as parameters because the stored XML may hold characters that would
        // break a quoted literal.
        Conexao().exec(QStringLiteral("UPDATE kevra_nfe.nota_fiscal SET arquivo_nfe = :xml, chave_acesso = :chave"
                                      " WHERE id_nota_fiscal = 98202"),
                       {{QStringLiteral("xml"), original}, {QStringLiteral("chave"), chave}});
    };
    // Restores the note on any way out of the test, including an exception that is not an Erro. It
    // is declared after the strings and the lambda it uses, so it is destroyed before them. After
    // a normal loop it merely writes the same values again.
    struct Guarda {
        std::function<void()> f;
        ~Guarda() { f(); }
    } guarda{restaura};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Conexao().exec(c.ajuste);
        Roteiro().limpa();
        progresso.clear();
        // Stays empty when nothing is thrown, so a send that wrongly succeeds fails the comparison
        // with c.erro.
        QString erro;
        try {
            EnviaXMLRemessa(Conexao(), kRemessaEmail, fila, acompanhamento);
        } catch (const Erro& e) {
            erro = e.mensagem();
        }
        EXPECT_EQ(erro, c.erro);
        // The user sees the same text that is raised, behind a fixed heading and a carriage
        // return.
        EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Problemas ao exportar XML!\r") + c.erro});
        EXPECT_EQ(progresso.first(), QStringLiteral("inicia 3"));
        // The end must be reported although the send threw. The steps between first and last are
        // left open, since the faulty note is not the first one exported.
        EXPECT_EQ(progresso.last(), QStringLiteral("termina"));
        EXPECT_EQ(Notificacoes(), QString());
        EXPECT_EQ(Restos(), QStringList());
        EXPECT_FALSE(QFile::exists(QDir(temporario.path()).filePath(QStringLiteral("fora.xml"))));
        // Needed between the cases too: with the first case's error text still stored, the second
        // would not test the access key alone.
        restaura();
    }
}

TEST(EmailXml, VerificaErroXML)
{
    EXPECT_NO_THROW(VerificaErroXML(QStringLiteral("<nfeProc/>"), QStringLiteral("1"), QStringLiteral("1")));
    // The word is found in any mix of cases, alone or inside a longer text, and the message quotes
    // the text as it was given. The second and third arguments appear as note 123 and series 9.
    for (const char* texto : {"EXCEPTION", "ora exception", "java.lang.ExCePtIoN: x"}) {
        try {
            VerificaErroXML(QString::fromLatin1(texto), QStringLiteral("123"), QStringLiteral("9"));
            // Reached only when the call did not throw; without it a missed error text would pass
            // unnoticed.
            ADD_FAILURE() << texto;
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Erro ao recuperar xml da nota: 123, Série: 9. Verifique se a mesma se "
                                                   "encontra mesmo Autorizada e na base de dados do Nuvex! Erro:  ") +
                                        QString::fromLatin1(texto));
        }
    }
}

} // namespace
