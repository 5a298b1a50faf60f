/*
 * Queues notifications through the form's notificar and reads the notification and attachment
 * tables back to see what was kept. The fixture empties both tables and the list of recorded
 * messages before a test, builds a notification with its tags and writes attachment files to a
 * temporary directory. A test then passes pointers to its notifications in one list and compares
 * the returned flag, the messages shown and the rows. The rule running through the failure cases
 * is that a notification is queued with its attachments or not at all, while its neighbours in the
 * list are still queued.
 */
#include "core/db/query.h"
#include "core/global_library.h"
#include "forms/notify7.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kt;

namespace {

struct Notificacao : ::testing::Test {
    // Removed with its files when the fixture is destroyed, so attachment paths are good only
    // within one test.
    QTemporaryDir dir;
    void SetUp() override
    {
        teste::ConectaTeste();
        teste::Roteiro().limpa();
        // Attachment rows carry the id_notificacao of their notification, so they go first and
        // none is left pointing at a deleted row.
        Conexao().exec(QStringLiteral("DELETE FROM kevra.notificacao_anexo"));
        Conexao().exec(QStringLiteral("DELETE FROM kevra.notificacao"));
    }
    // The QFile closes as it goes out of scope, so the bytes are on disk before the caller gets
    // the path. Reusing a name in the same test overwrites the earlier file.
    QString arquivo(const QString& nome, const QByteArray& bytes)
    {
        const QString p = dir.filePath(nome);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    // The table name is pasted into the text because an identifier can't be a bound parameter;
    // pass only fixed names.
    static qint64 conta(const char* tabela)
    {
        Query q(&Conexao());
        q.SetSQL(QStringLiteral("SELECT count(*) FROM kevra.%1").arg(QLatin1String(tabela)));
        q.Open();
        return q.Fields(0).AsLargeInt();
    }
    TNotificacoes nova(const QString& assunto)
    {
        TNotificacoes n;
        n.remetente = QStringLiteral("financeiro@empresa.com.br");
        n.destinatario = QStringLiteral("cliente@exemplo.com.br");
        n.assunto = assunto;
        // The date tag is in lower case here and in upper case in the entity's tags, so replacing
        // it depends on the match ignoring case.
        n.mensagem = QStringLiteral("Segue remessa <data_remessa>. Anexos: <LISTA_ANEXO>");
        n.tabela = QStringLiteral("REMESSA");
        n.chave = QStringLiteral("42");
        n.codigoEmpresa = 1;
        n.idProcesso = 3;
        n.Entidade.idEntidade = 7;
        n.Entidade.adicionarTag(QStringLiteral("<DATA_REMESSA>"), QStringLiteral("15/12/2026"));
        // The tag is added with an empty value; the names of the attachments that are queued take
        // its place in the message.
        n.Entidade.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
        return n;
    }
};

TEST_F(Notificacao, QueuesRowAndItsAttachmentsWithPlaceholdersReplaced)
{
    TNotificacoes n = nova(QStringLiteral("Remessa <DATA_REMESSA>"));
    // The last value is the attachment's entity. The notification is for entity 7: 0 goes with it,
    // 99 is left out and 7 is kept, which gives two rows and the list "nfe.zip; desta.xml".
    n.ListaAnexos.push_back({QStringLiteral("nfe.zip"), arquivo(QStringLiteral("a.zip"), QByteArray("PK\x03\x04zip", 7)), 7, 0});
    n.ListaAnexos.push_back({QStringLiteral("outra.xml"), arquivo(QStringLiteral("b.xml"), "<x/>"), 4, 99});   // other entity
    n.ListaAnexos.push_back({QStringLiteral("desta.xml"), arquivo(QStringLiteral("c.xml"), "<y/>"), 4, 7});
    TF_Notify7 w;
    EXPECT_TRUE(w.notificar({&n}));
    EXPECT_TRUE(teste::Roteiro().mostradas.empty());

    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT * FROM kevra.notificacao"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("assunto")).AsString(), QStringLiteral("Remessa 15/12/2026"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("mensagem")).AsString(),
              QStringLiteral("Segue remessa 15/12/2026. Anexos: nfe.zip; desta.xml"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("tipo")).AsString(), QStringLiteral("E"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("enviado")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("usuario_criacao")).AsString(), QStringLiteral("kevra"));
    // The creation date is stored without its time of day.
    EXPECT_EQ(q.FieldByName(QStringLiteral("data_criacao")).AsDateTime().time(), QTime(0, 0));
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_empresa")).AsInteger(), 1);

    Query a(&Conexao());
    a.SetSQL(QStringLiteral("SELECT nome_arquivo, anexo FROM kevra.notificacao_anexo ORDER BY id_notificacao_anexo"));
    a.Open();
    ASSERT_EQ(a.RecordCount(), 2);
    EXPECT_EQ(a.FieldByName(QStringLiteral("nome_arquivo")).AsString(), QStringLiteral("nfe.zip"));
    EXPECT_EQ(a.FieldByName(QStringLiteral("anexo")).AsBytes(), QByteArray("PK\x03\x04zip", 7));
}

TEST_F(Notificacao, AFailedAttachmentLeavesNothingOfThatNotification)
{
    TNotificacoes boa = nova(QStringLiteral("boa"));
    boa.ListaAnexos.push_back({QStringLiteral("ok.zip"), arquivo(QStringLiteral("ok.zip"), "zip"), 3, 0});
    TNotificacoes ruim = nova(QStringLiteral("ruim"));
    ruim.ListaAnexos.push_back({QStringLiteral("ok2.zip"), arquivo(QStringLiteral("ok2.zip"), "zip"), 3, 0});
    // The file before this one can be read and this one does not exist, so the failure comes with
    // a good attachment already in the list.
    ruim.ListaAnexos.push_back({QStringLiteral("sumiu.zip"), dir.filePath(QStringLiteral("nao-existe.zip")), 0, 0});
    TF_Notify7 w;
    // The failure of the last notification is reported even after an earlier success.
    EXPECT_FALSE(w.notificar({&boa, &ruim}));
    ASSERT_EQ(teste::Roteiro().mostradas.size(), 1u);
    EXPECT_TRUE(teste::Roteiro().mostradas[0].texto.startsWith(QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ")));
    // One row in each table, both from "boa": neither the row of "ruim" nor its readable ok2.zip
    // stayed.
    EXPECT_EQ(conta("notificacao"), 1);
    EXPECT_EQ(conta("notificacao_anexo"), 1);

    // ...and a later success does not hide an earlier failure.
    teste::Roteiro().limpa();
    EXPECT_FALSE(w.notificar({&ruim, &boa}));
    // The tables were not emptied between the two calls, so the count is "boa" queued twice.
    EXPECT_EQ(conta("notificacao"), 2);
}

// A refused insert, of the row or of any attachment, leaves nothing of that
// notification queued, and the others of the list are queued whole.
TEST_F(Notificacao, ARefusedInsertLeavesNothingOfThatNotification)
{
    struct Caso {
        const char* nome;
        bool remetenteLongo;   // the row itself is refused (remetente has 200 characters at most)
        int anexoSemNome;      // the attachment (0-based) the database refuses, -1 none
        const char* mensagem;
    };
    for (const Caso& c : std::vector<Caso>{{"row refused", true, -1, "Erro ao gerar Notificação. Erro: "},
                                           {"first of three attachments refused", false, 0, "Erro ao gerar Anexo Notificação. Erro: "},
                                           {"last of three attachments refused", false, 2, "Erro ao gerar Anexo Notificação. Erro: "}}) {
        SCOPED_TRACE(c.nome);
        // The framework runs SetUp once for the whole test; calling it again gives each case empty
        // tables and no recorded messages.
        SetUp();
        TNotificacoes antes = nova(QStringLiteral("antes"));
        antes.ListaAnexos.push_back({QStringLiteral("a.zip"), arquivo(QStringLiteral("a.zip"), "zip"), 3, 0});
        TNotificacoes ruim = nova(QStringLiteral("ruim"));
        if (c.remetenteLongo)
            ruim.remetente = QString(201, u'x');
        // The files of all three exist, so a refusal comes from the null name and not from
        // reading. With -1 no index matches and all the names are filled in.
        for (int i = 0; i < 3; ++i)
            ruim.ListaAnexos.push_back({i == c.anexoSemNome ? QVariant(QString()) : QVariant(QStringLiteral("r%1.xml").arg(i)),
                                        arquivo(QStringLiteral("r%1.xml").arg(i), "<r/>"), 4, 0});
        TNotificacoes depois = nova(QStringLiteral("depois"));
        depois.ListaAnexos.push_back({QStringLiteral("d.zip"), arquivo(QStringLiteral("d.zip"), "zip"), 3, 0});
        TF_Notify7 w;
        EXPECT_FALSE(w.notificar({&antes, &ruim, &depois}));
        ASSERT_EQ(teste::Roteiro().mostradas.size(), 1u);
        EXPECT_TRUE(teste::Roteiro().mostradas[0].texto.startsWith(QString::fromUtf8(c.mensagem)))
            << teste::Roteiro().mostradas[0].texto.toStdString();

        Query q(&Conexao());
        // The LEFT JOIN keeps a notification without attachments, so a row of "ruim" left alone
        // would show as "ruim/0"; an inner join would hide it.
        q.SetSQL(QStringLiteral("SELECT n.assunto, count(a.id_notificacao_anexo) AS anexos FROM kevra.notificacao n"
                                " LEFT JOIN kevra.notificacao_anexo a ON a.id_notificacao = n.id_notificacao"
                                " GROUP BY n.assunto ORDER BY n.assunto"));
        q.Open();
        QStringList filas;
        for (q.First(); !q.Eof(); q.Next())
            filas << q.Fields(0).AsString() + u'/' + q.Fields(1).AsString();
        EXPECT_EQ(filas, (QStringList{QStringLiteral("antes/1"), QStringLiteral("depois/1")}));
    }
}

TEST_F(Notificacao, EmptyListAndCaseInsensitivePlaceholders)
{
    TF_Notify7 w;
    // Nothing to queue counts as not notified: the result is false.
    EXPECT_FALSE(w.notificar({}));
    EXPECT_EQ(conta("notificacao"), 0);
    std::vector<TTag> tags{TTag(QStringLiteral("<NOME>"), QStringLiteral("Ana")), TTag(QStringLiteral("<x>"), 1.5)};
    // Both spellings of the name tag are replaced, <x> also matches <X>, and 1.5 is written with a
    // decimal comma. A placeholder without a tag in the list stays as it was.
    EXPECT_EQ(TF_Notify7::SubstituiVariavelMensagem(tags, QStringLiteral("Olá <nome>, <NOME>! <X> <LISTA_ANEXO>")),
              QStringLiteral("Olá Ana, Ana! 1,5 <LISTA_ANEXO>"));
}

} // namespace
