// The fixed-directory file-name dialog and the choice of the generation's target path
// (that dialog, or the save dialog), as real widgets with scripted answers.
#include "core/erros.h"
#include "remessa/janelas/detalhe_arquivo.h"
#include "remessa/geracao.h"
#include "remessa/janelas/janelas_geracao.h"
#include "support/contexto_memoria.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

// These texts are compared whole with what the message script recorded, so a change of a single
// accent or space in the dialog's wording fails the tests below.
const QString kVazio = QStringLiteral("Nome de Arquivo não pode ser vazio! Por favor Verifique.");
const QString kInvalido =
    QStringLiteral("Nome de Arquivo inválido! Informe apenas o nome do arquivo, sem \"/\", \"\\\" nem \"..\". Por favor Verifique.");
const QString kDiretorioInvalido = QStringLiteral("Diretório Inválido! Por favor Verifique no Cadastro de Conta Corrente");

// The scripted answers and the recorded requests live in shared objects, not in a test, so they
// carry over from one case to the next. An answer left unused or an old request would otherwise be
// counted in the next case's checks.
void Recomeca()
{
    Roteiro().limpa();
    RoteiroModal().limpa();
    RoteiroDialogo().respostas.clear();
    RoteiroDialogo().pedidos.clear();
}

// Types each name in turn and presses OK, recording whether the dialog stayed open.
std::function<void(QDialog&)> Digita(QStringList nomes, std::vector<bool>* aberto)
{
    // The names are captured by value because the function runs after Digita has returned. The
    // vector is held by address and must outlive the dialog. The cast is unchecked, so this script
    // may be queued only for the file-name dialog.
    return [nomes, aberto](QDialog& janela) {
        auto& d = static_cast<TF_ArquivoRemessaDetalheArquivo&>(janela);
        for (const QString& nome : nomes) {
            d.edtArquivo->setText(nome);
            d.B_OK->click();
            // The loop does not stop when a name is accepted, so an accepted name belongs at the
            // end of the list.
            aberto->push_back(d.isVisible());
        }
    };
}

TEST(DetalheArquivo, OkTakesOnlyAPlainFileNameAsTyped)
{
    Recomeca();
    TF_ArquivoRemessaDetalheArquivo d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Remessa Detalhe Salvar Arquivo"));
    EXPECT_TRUE(d.lblAviso->text().startsWith(QStringLiteral("ATENÇÃO: O caminho destino só poderá ser alterado")));
    // Both fields are set after construction and the widgets are read while the dialog shows, so
    // the check covers the copy from the fields to the widgets at display time.
    d.fDiretorioArquivo = QStringLiteral("/srv/remessa/conta");
    d.fNomeArquivo = QStringLiteral("CB0503.REM");
    std::vector<bool> aberto;
    QString diretorioMostrado, nomeMostrado;
    RoteiroModal().roteiros.push_back([&](QDialog& janela) {
        diretorioMostrado = d.lblDiretorio->text();
        nomeMostrado = d.edtArquivo->text();
        // Six names give five messages: the empty one brings kVazio, the next four kInvalido, and
        // the last closes the dialog. "C:\CB.REM" holds no slash and no "..", so it is the case
        // that covers the backslash.
        Digita({QString(), QStringLiteral("../CB.REM"), QStringLiteral("sub/CB.REM"), QStringLiteral(".."),
                QStringLiteral("C:\\CB.REM"), QStringLiteral(" CB 0503.REM")},
               &aberto)(janela);
    });
    EXPECT_EQ(ExibeModalmente(d), QDialog::Accepted);
    EXPECT_EQ(diretorioMostrado, QStringLiteral("/srv/remessa/conta"));
    EXPECT_EQ(nomeMostrado, QStringLiteral("CB0503.REM"));
    EXPECT_EQ(aberto, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(Roteiro().textos(), (QStringList{kVazio, kInvalido, kInvalido, kInvalido, kInvalido}));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(d.fNomeArquivo, QStringLiteral(" CB 0503.REM"));   // not trimmed

    // Cancel leaves the name as it was.
    TF_ArquivoRemessaDetalheArquivo c;
    c.fNomeArquivo = QStringLiteral("CB0503.REM");
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        c.edtArquivo->setText(QStringLiteral("outro.REM"));
        c.B_Cancela->click();
    });
    EXPECT_EQ(ExibeModalmente(c), QDialog::Rejected);
    EXPECT_EQ(c.fNomeArquivo, QStringLiteral("CB0503.REM"));
}

struct Destino {
    TDestinoRemessa destino;
    bool abortou = false;
};

// A non-empty fixo leads to the name dialog, an empty one to the save dialog that starts at
// inicial. The chosen path is read from ctx afterwards. Only EAbort is turned into a flag; another
// exception leaves the function and fails the test.
Destino Escolhe(ContextoMemoria& ctx, const QString& fixo, const QString& inicial, const QString& proposto)
{
    Destino d;
    TJanelasGeracaoQt janelas;
    try {
        d.destino = EscolheDestinoRemessa(ctx, fixo, inicial, proposto, janelas);
    } catch (const EAbort&) {
        // The assignment was cut short here, so destino holds no result and callers look at
        // abortou first.
        d.abortou = true;
    }
    return d;
}

// These are the warnings given through the context. The boxes a dialog shows itself are recorded
// by Roteiro(), which is why the tests compare two lists.
QStringList Textos(const ContextoMemoria& ctx)
{
    QStringList r;
    for (const auto& m : ctx.mensagens)
        r << m.first;
    return r;
}

TEST(DetalheArquivo, TargetInTheAccountsFixedDirectory)
{
    QTemporaryDir dir;
    struct Caso {
        const char* nome;
        QString fixo;
        std::function<void(QDialog&)> roteiro;
        QString arquivo;
        bool confirmado;
        bool aborta;
        QStringList avisos;   // the dialog's own
    };
    // Declared ahead of the cases because their scripts keep its address until the loop has run
    // them.
    std::vector<bool> aberto;
    // In the first case "../fora.REM" is refused with kInvalido and "CB0503-2.REM" is then
    // accepted, so the path ends in the second name. In the last one "apagado" was never created:
    // the dialog accepts the name, but the choice aborts and the path stays empty.
    const std::vector<Caso> casos = {
        {"name confirmed", dir.path(), Digita({QStringLiteral("../fora.REM"), QStringLiteral("CB0503-2.REM")}, &aberto),
         dir.filePath(QStringLiteral("CB0503-2.REM")), true, false, {kInvalido}},
        {"cancelled: the proposed name in the directory", dir.path(),
         [](QDialog& j) { static_cast<TF_ArquivoRemessaDetalheArquivo&>(j).B_Cancela->click(); },
         dir.filePath(QStringLiteral("CB0503.REM")), false, false, {}},
        {"directory gone", dir.filePath(QStringLiteral("apagado")), Digita({QStringLiteral("CB0503.REM")}, &aberto), QString(),
         true, true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Recomeca();
        ContextoMemoria ctx;
        // Queued after Recomeca, which would have emptied the queue.
        RoteiroModal().roteiros.push_back(c.roteiro);
        const Destino d = Escolhe(ctx, c.fixo, QStringLiteral("/nao/usado"), QStringLiteral("CB0503.REM"));
        EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_ArquivoRemessaDetalheArquivo")});
        EXPECT_TRUE(RoteiroDialogo().pedidos.empty());
        EXPECT_EQ(ctx.nome_arquivo(), c.arquivo);
        EXPECT_EQ(d.abortou, c.aborta);
        if (!c.aborta) {
            EXPECT_EQ(d.destino.confirmado, c.confirmado);
            EXPECT_TRUE(d.destino.diretorioFixo);
        }
        EXPECT_EQ(Textos(ctx), c.aborta ? QStringList{kDiretorioInvalido} : QStringList());
        EXPECT_EQ(Roteiro().textos(), c.avisos);
        // The global pointer must be null again after a confirmed, a cancelled and an aborted
        // choice alike.
        EXPECT_EQ(F_ArquivoRemessaDetalheArquivo, nullptr);
    }
}

TEST(DetalheArquivo, TargetChosenInTheSaveDialog)
{
    struct Caso {
        const char* nome;
        QString anterior;    // nome_arquivo of an earlier generation
        QString resposta;    // empty: cancelled
        QString arquivo;
        bool confirmado;
        bool aborta;
    };
    // An empty answer means cancel. With "/tmp/antes/CB.REM" already in the context that path
    // stays and nothing aborts; with no earlier path there is nothing to fall back on, so the
    // choice aborts with the directory warning.
    const std::vector<Caso> casos = {
        {"accepted", QString(), QStringLiteral("/tmp/escolhido/CB0503.REM"), QStringLiteral("/tmp/escolhido/CB0503.REM"), true,
         false},
        {"cancelled after an earlier generation", QStringLiteral("/tmp/antes/CB.REM"), QString(),
         QStringLiteral("/tmp/antes/CB.REM"), false, false},
        {"cancelled, nothing chosen ever", QString(), QString(), QString(), false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Recomeca();
        ContextoMemoria ctx;
        // Set before the choice, since a cancelled save dialog falls back on this value.
        ctx.DefineNomeArquivo(c.anterior);
        RoteiroDialogo().respostas.push_back(c.resposta);
        const Destino d = Escolhe(ctx, QString(), QStringLiteral("/srv/remessa"), QStringLiteral("CB0503.REM"));
        EXPECT_TRUE(RoteiroModal().exibidas.isEmpty());
        ASSERT_EQ(RoteiroDialogo().pedidos.size(), 1u);
        // The proposal is the starting directory joined to the proposed name: "/srv/remessa" and
        // "CB0503.REM".
        EXPECT_EQ(RoteiroDialogo().pedidos[0].diretorio, QStringLiteral("/srv/remessa/CB0503.REM"));
        EXPECT_EQ(ctx.nome_arquivo(), c.arquivo);
        EXPECT_EQ(d.abortou, c.aborta);
        if (!c.aborta) {
            EXPECT_EQ(d.destino.confirmado, c.confirmado);
            EXPECT_FALSE(d.destino.diretorioFixo);
        }
        EXPECT_EQ(Textos(ctx), c.aborta ? QStringList{kDiretorioInvalido} : QStringList());
    }
}

// A proposed name built from the bank's or account's settings is checked as a typed one is:
// one that would leave the directory ("../" in PREFIXO_REMESSA) is not proposed, neither
// in the save dialog nor in the fixed directory's name dialog.
TEST(DetalheArquivo, NameFromTheSettingsThatLeavesTheDirectoryIsNotProposed)
{
    QTemporaryDir dir;
    // The names cover a climb out of the directory, a subdirectory, a bare ".." and a backslash
    // used as separator.
    const QStringList propostos = {QStringLiteral("../../home/outro/CB0503.REM"), QStringLiteral("sub/CB0503.REM"),
                                   QStringLiteral(".."), QStringLiteral("..\\CB0503.REM")};
    for (const QString& proposto : propostos) {
        SCOPED_TRACE(proposto.toStdString());
        Recomeca();
        ContextoMemoria salvar;
        // The dialog is cancelled and this context has no earlier path, so the abort expected
        // below comes from the cancel and not from the proposed name.
        RoteiroDialogo().respostas.push_back(QString());
        const Destino d = Escolhe(salvar, QString(), QStringLiteral("/srv/remessa"), proposto);
        ASSERT_EQ(RoteiroDialogo().pedidos.size(), 1u);
        // Only the directory is left in the request: the refused name is dropped whole, not cut
        // down to its last part.
        EXPECT_EQ(RoteiroDialogo().pedidos[0].diretorio, QStringLiteral("/srv/remessa"));
        EXPECT_TRUE(d.abortou);

        Recomeca();
        ContextoMemoria fixo;
        // The "?" tells an empty edit from a script that never ran: if the dialog did not open,
        // the "?" would remain and the last check would fail.
        QString nomeMostrado = QStringLiteral("?");
        RoteiroModal().roteiros.push_back([&](QDialog& j) {
            auto& janela = static_cast<TF_ArquivoRemessaDetalheArquivo&>(j);
            nomeMostrado = janela.edtArquivo->text();
            janela.B_Cancela->click();
        });
        // The result is ignored because only the name shown matters here.
        Escolhe(fixo, dir.path(), QStringLiteral("/nao/usado"), proposto);
        EXPECT_EQ(nomeMostrado, QString());
    }
}

} // namespace
