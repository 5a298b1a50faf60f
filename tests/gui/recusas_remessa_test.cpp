// The list of a remittance's refusals: one row per refusal with its title, field,
// positions, value, reason and the bank's motive, a summary that counts them, and the list
// saved as text where the clerk chooses (nothing written when the dialog is cancelled, no
// link at the chosen name written through).
#include "remessa/janelas/recusas_remessa.h"
#include "gui/telas_teste.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kt;
using namespace kt::teste;
using kt::layouts::RecusaRemessa;

namespace {

std::vector<RecusaRemessa> Recusas()
{
    RecusaRemessa valor;
    valor.titulo = QStringLiteral("NF-1");
    valor.campo = QStringLiteral("VALOR");
    valor.inicio = 127;
    valor.fim = 139;
    valor.valor = QStringLiteral("0000000000000");
    valor.problema = QString::fromUtf8("está zerado: o banco não registra um título sem valor");
    valor.motivoBanco = QString::fromUtf8("Bradesco: motivo 03/20 \"Valor do Título inválido\"");
    RecusaRemessa remessa;
    remessa.registro = QStringLiteral("0");
    remessa.campo = QStringLiteral("NUMERO_REMESSA");
    remessa.inicio = 111;
    remessa.fim = 117;
    remessa.valor = QStringLiteral("12345678");
    remessa.problema = QString::fromUtf8("tem 8 caracteres, mais que as 7 posições do layout");
    return {valor, remessa};
}

// The saved list of Recusas().
QString TextoDasRecusas()
{
    return QString::fromUtf8("A remessa tem 2 valores que o banco recusaria; o arquivo não foi gerado:\n"
                             "- O campo VALOR (posições 127 a 139) do título NF-1 está zerado: o banco não registra um "
                             "título sem valor (Bradesco: motivo 03/20 \"Valor do Título inválido\").\n"
                             "- O campo NUMERO_REMESSA (posições 111 a 117) do registro tipo 0 tem 8 caracteres, mais que "
                             "as 7 posições do layout.\n");
}

QString Conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<não abre>");
}

QStringList Linha(const TF_RecusasRemessa& j, int linha)
{
    QStringList r;
    for (int c = 0; c < j.DTS_Recusas->columnCount(); ++c)
        r << j.DTS_Recusas->data(j.DTS_Recusas->index(linha, c)).toString();
    return r;
}

TEST(RecusasRemessa, ListsEveryRefusalWithItsBanksMotive)
{
    TF_RecusasRemessa janela;
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Recusas da Remessa"));
    QStringList titulos, primeira, segunda;
    QString resumo;
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        for (int c = 0; c < janela.DTS_Recusas->columnCount(); ++c)
            titulos << janela.DTS_Recusas->headerData(c, Qt::Horizontal).toString();
        ASSERT_EQ(janela.DTS_Recusas->rowCount(), 2);
        primeira = Linha(janela, 0);
        segunda = Linha(janela, 1);
        resumo = janela.LBL_Resumo->text();
        janela.B_Sair->click();
    });
    janela.Mostra(Recusas());
    EXPECT_EQ(titulos, (QStringList{QString::fromUtf8("Título"), QStringLiteral("Campo"), QString::fromUtf8("Posições"),
                                    QStringLiteral("Valor"), QStringLiteral("Motivo"), QStringLiteral("Motivo do banco")}));
    EXPECT_EQ(primeira, (QStringList{QStringLiteral("NF-1"), QStringLiteral("VALOR"), QStringLiteral("127 a 139"),
                                     QStringLiteral("0000000000000"),
                                     QString::fromUtf8("está zerado: o banco não registra um título sem valor"),
                                     QString::fromUtf8("Bradesco: motivo 03/20 \"Valor do Título inválido\"")}));
    EXPECT_EQ(segunda, (QStringList{QStringLiteral("(registro tipo 0)"), QStringLiteral("NUMERO_REMESSA"),
                                    QStringLiteral("111 a 117"), QStringLiteral("12345678"),
                                    QString::fromUtf8("tem 8 caracteres, mais que as 7 posições do layout"), QString()}));
    EXPECT_EQ(resumo, QString::fromUtf8("O arquivo não foi gerado: o banco recusaria estes 2 valores. Corrija-os e gere a "
                                        "remessa de novo."));
}

TEST(RecusasRemessa, SavesTheListAsText)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TF_RecusasRemessa janela;
    janela.Preenche(Recusas());

    RoteiroDialogo().limpa();
    RoteiroDialogo().respostas.push_back(QString());   // cancelled
    EXPECT_FALSE(janela.Salva());
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());

    const QString caminho = pasta.filePath(QStringLiteral("recusas.txt"));
    RoteiroDialogo().respostas.push_back(caminho);
    janela.B_Salvar->click();
    ASSERT_EQ(RoteiroDialogo().pedidos.size(), 2u);
    EXPECT_EQ(RoteiroDialogo().pedidos[1].titulo, QStringLiteral("Salvar Recusas da Remessa"));
    EXPECT_EQ(Conteudo(caminho), TextoDasRecusas());
    RoteiroDialogo().limpa();
}

// A link planted at the chosen name (to another file of the clerk, or to a name where
// nothing is yet) is replaced by the report: nothing is written through it.
TEST(RecusasRemessa, ALinkAtTheChosenNameIsReplacedNotWrittenThrough)
{
    struct Caso {
        const char* nome;
        bool destinoExiste;
    };
    for (const Caso& c : {Caso{"a link to another file", true}, Caso{"a link to nothing", false}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta, outra;
        ASSERT_TRUE(pasta.isValid() && outra.isValid());
        const QString destino = outra.filePath(QStringLiteral("senhas.txt"));
        if (c.destinoExiste) {
            QFile f(destino);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("NAO TOCAR\n");
        }
        const QString caminho = pasta.filePath(QStringLiteral("recusas.txt"));
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(caminho).constData()), 0);
        TF_RecusasRemessa janela;
        janela.Preenche(Recusas());
        RoteiroDialogo().limpa();
        RoteiroDialogo().respostas.push_back(caminho);
        EXPECT_TRUE(janela.Salva());
        RoteiroDialogo().limpa();

        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Conteudo(caminho), TextoDasRecusas());
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("recusas.txt")});
        if (c.destinoExiste)
            EXPECT_EQ(Conteudo(destino), QStringLiteral("NAO TOCAR\n"));
        else
            EXPECT_FALSE(QFileInfo::exists(destino));
    }
}

} // namespace
