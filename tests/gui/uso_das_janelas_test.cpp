// What a clerk meets at the screen, in real windows over the real database: boxes that show
// outside text as plain text and cut, the return list's default bank once it is up, grids
// that sort by a click on a column title, the account lookup's pick, the keyboard (first
// field, Enter on a row, default buttons, date fields), lists that show what the detail
// window changed, the return list's report and the preview.
#include "core/erros_sistema.h"
#include "core/global_library.h"
#include "core/log.h"
#include "core/rotinas.h"
#include "forms/base_forms.h"
#include "forms/db_grid.h"
#include "forms/impressao_grade.h"
#include "forms/locale_janelas.h"
#include "forms/pesquisa_global7.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/mensagens_qt.h"
#include "forms/preview7.h"
#include "forms/relatorio.h"
#include "forms/servicos_janela.h"
#include "gui/retorno_telas.h"
#include "gui/telas_teste.h"
#include "remessa/janelas/remessa_plugboleto.h"
#include "remessa/janelas/remessa_plugboleto_detalhe.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kt;
using namespace kt::teste;

namespace {

const QDate kDia(2026, 11, 10);
const QDateTime kManha(kDia, QTime(9, 30));

// The lookup grid's "Nome" column: its width and what its title and contents need.
void MedeColunaNome(DBGrid& grade, int& largura, int& precisa)
{
    QAbstractItemModel* m = grade.model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Nome")) {
            largura = grade.columnWidth(c);
            precisa = std::max(static_cast<const QAbstractItemView&>(grade).sizeHintForColumn(c),
                               grade.horizontalHeader()->sectionSizeHint(c));
        }
}

// The real box: the test reads it while it shows, pictures it and closes it with Enter.
struct CaixaVista {
    Qt::TextFormat formato = Qt::AutoText;
    QString texto;
    int largura = 0;
    int larguraPedida = 0;   // what its layout asks, before the screen's limit
    bool fechouComEnter = false;
};

CaixaVista MostraCaixaReal(const Caixa& caixa, const QString& captura = QString())
{
    CaixaVista vista;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        vista.formato = box->textFormat();
        vista.texto = box->text();
        vista.largura = box->width();
        vista.larguraPedida = box->layout()->totalMinimumSize().width();
        if (!captura.isEmpty())
            Captura(*box, captura);
        QTest::keyClick(box, Qt::Key_Return);
        vista.fechouComEnter = !box->isVisible();
    });
    MensagensQt m;
    m.mostra(caixa);
    return vista;
}

TEST(UsoDasJanelas, BoxesShowOutsideTextAsPlainTextCutAndLoggedShort)
{
    // Markup from a service is shown as the characters it is made of.
    const QString marcacao = QStringLiteral("Ocorreu o Erro <h1><font color=green>Tudo certo: arquivo aceito.</font></h1>");
    CaixaVista v = MostraCaixaReal({QStringLiteral(".:: Erro ::."), marcacao, Icone::Erro, Botoes::Ok},
                                   QStringLiteral("caixa_texto_simples"));
    EXPECT_EQ(v.formato, Qt::PlainText);
    EXPECT_EQ(v.texto, marcacao);
    EXPECT_TRUE(v.fechouComEnter);

    // A body of a megabyte: the box shows its start and "...", the log its start and how
    // much more there was, never the whole page.
    const QString marca = QStringLiteral("inicio-do-corpo-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString enorme = QStringLiteral("Ocorreu o Erro ") + marca + QString(1 << 20, u'x') + QStringLiteral("fim-do-corpo");
    const qint64 antes = QFileInfo(Log::path()).size();
    QElapsedTimer relogio;
    relogio.start();
    v = MostraCaixaReal({QStringLiteral(".:: Erro ::."), enorme, Icone::Erro, Botoes::Ok});
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_TRUE(v.texto.startsWith(QStringLiteral("Ocorreu o Erro ") + marca + QStringLiteral("xxx")));
    EXPECT_TRUE(v.texto.endsWith(QStringLiteral("...")));
    EXPECT_LE(v.texto.size(), 1503);
    QFile log(Log::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray escrito = log.readAll().mid(antes);
    EXPECT_TRUE(escrito.contains(QStringLiteral("mensagem cortada na tela (.:: Erro ::.): Ocorreu o Erro ").toUtf8() + marca.toUtf8()));
    EXPECT_FALSE(escrito.contains("fim-do-corpo"));
    EXPECT_LT(escrito.size(), 8 * 1024);

    // Many short lines: the first thirty.
    QStringList linhas;
    for (int i = 1; i <= 100; ++i)
        linhas << QStringLiteral("Título %1").arg(i);
    v = MostraCaixaReal({QStringLiteral(".:: Advertência ::."), linhas.join(u'\r'), Icone::Aviso, Botoes::Ok});
    EXPECT_EQ(v.texto, QStringList(linhas.mid(0, 30)).join(u'\n') + QStringLiteral("..."));

    // A long title over a short text: the box is wide enough for it; a system's English
    // text inside a message comes in Portuguese.
    const QString titulo = QStringLiteral("Confirmar Processamento do Retorno");
    v = MostraCaixaReal({titulo, QStringLiteral("Não foi possível abrir o arquivo \"x\": ") +
                                     QString::fromLocal8Bit(std::strerror(EPERM)),
                         Icone::Pergunta, Botoes::SimNao},
                        QStringLiteral("caixa_titulo_longo"));
    EXPECT_GE(v.largura, QFontMetrics(QApplication::font()).horizontalAdvance(titulo) + 100);
    EXPECT_EQ(v.texto, QStringLiteral("Não foi possível abrir o arquivo \"x\": Operação não permitida"));
    // The module's long titles over short texts: room for each in a title bar's larger bold
    // font, beside its icon and buttons, not only in the box's own font.
    for (const QString& longo : {QStringLiteral(".:: Confirmar Processamento do Retorno ::."),
                                 QStringLiteral(".:: Inconsistências no Processamento de Retorno ::."),
                                 QStringLiteral(".:: Confirma Processamento Retorno ::.")}) {
        SCOPED_TRACE(longo.toStdString());
        v = MostraCaixaReal({longo, QStringLiteral("Sim?"), Icone::Pergunta, Botoes::SimNao});
        // The box asks for it; the test's small screen (800 pixels) limits what it gets.
        const QFontMetrics barra(FonteDaBarraDeTitulo(QApplication::font()));
        EXPECT_GE(v.larguraPedida, barra.horizontalAdvance(longo) + 4 * barra.height());
    }
}

TEST(UsoDasJanelas, SystemErrorsInPortugueseAndOneBoxTitleStyle)
{
    Roteiro().limpa();
    ExecutaProtegido([] {
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"/tmp/x\": ") + QString::fromLocal8Bit(std::strerror(EACCES)));
    });
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_EQ(Roteiro().mostradas[0].texto, QStringLiteral("Não foi possível gravar o arquivo \"/tmp/x\": Permissão negada"));
    struct Caso {
        int codigo;
        const char* texto;
    };
    for (const Caso& c : std::vector<Caso>{{ENOENT, "Arquivo ou diretório não encontrado"},
                                           {ENOSPC, "Não há espaço disponível no dispositivo"},
                                           {EROFS, "Sistema de arquivos somente para leitura"}}) {
        EXPECT_EQ(TextoDoErroDoSistema(c.codigo), QString::fromUtf8(c.texto));
        EXPECT_EQ(TraduzErroDoSistema(QString::fromLocal8Bit(std::strerror(c.codigo))), QString::fromUtf8(c.texto));
    }
    EXPECT_EQ(TraduzErrosNoTexto(QStringLiteral("nada do sistema")), QStringLiteral("nada do sistema"));
    // The module's windows, and Qt's dialogs over them, follow the Brazilian locale; the
    // process's default stays the host's.
    const QLocale doHost;
    InstalaTraducoesQt();
    InstalaLocaleDasJanelas();
    EXPECT_EQ(QLocale(), doHost);
    TCF_Global_Form7 janela;
    EXPECT_EQ(janela.locale().name(), QStringLiteral("pt_BR"));
    EXPECT_EQ(janela.locale().toString(QDate(2026, 12, 16), QLocale::ShortFormat), QStringLiteral("16/12/2026"));
    auto* data = new QDateEdit(&janela);
    EXPECT_EQ(data->locale().name(), QStringLiteral("pt_BR"));
    QDialog sobre(&janela);   // a window Qt opens over the module's
    sobre.show();
    EXPECT_EQ(sobre.locale().name(), QStringLiteral("pt_BR"));
    QDialog doProprioHost;
    doProprioHost.show();
    EXPECT_EQ(doProprioHost.locale(), doHost);
    Roteiro().limpa();
}

TEST(UsoDasJanelas, ServiceErrorAnswersShowTheirMessage)
{
    struct Caso {
        const char* resposta;
        const char* mostrada;
    };
    for (const Caso& c : std::vector<Caso>{
             {R"({"_status": "erro", "_mensagem": "Arquivo sem header"})", "Arquivo sem header"},
             {R"({"_status": "erro", "_dados": {"mensagem": "Token inválido"}})", "Token inválido"},
             {R"({"message": "Too many requests"})", "Too many requests"},
             {R"({"_status": "erro", "_mensagem": ""})", R"({"_status": "erro", "_mensagem": ""})"},
             {"Arquivo inválido: linha 2", "Arquivo inválido: linha 2"},
             {R"(["a", "b"])", R"(["a", "b"])"}}) {
        SCOPED_TRACE(c.resposta);
        EXPECT_EQ(MensagemDaResposta(QString::fromUtf8(c.resposta)), QString::fromUtf8(c.mostrada));
    }
}

// Takes from this thread what lets root read any file, so that a test running as root meets
// the denial a clerk meets; an ordinary user is denied as it is.
class SemLeituraPrivilegiada {
public:
    SemLeituraPrivilegiada()
    {
        if (::geteuid() != 0) {
            ativo_ = true;
            return;
        }
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &cabecalho, antes_) != 0)
            return;
        __user_cap_data_struct sem[2] = {antes_[0], antes_[1]};
        sem[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        cabecalho = {_LINUX_CAPABILITY_VERSION_3, 0};
        ativo_ = restaura_ = ::syscall(SYS_capset, &cabecalho, sem) == 0;
    }
    ~SemLeituraPrivilegiada()
    {
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        if (restaura_)
            ::syscall(SYS_capset, &cabecalho, antes_);
    }
    SemLeituraPrivilegiada(const SemLeituraPrivilegiada&) = delete;
    SemLeituraPrivilegiada& operator=(const SemLeituraPrivilegiada&) = delete;
    bool ativo() const { return ativo_; }

private:
    __user_cap_data_struct antes_[2] = {};
    bool ativo_ = false;
    bool restaura_ = false;
};

TEST(UsoDasJanelas, FileDialogWritesSizesAndDatesInPortugueseAndRefusesAFileThatCannotBeRead)
{
    InstalaTraducoesQt();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString legivel = pasta.filePath(QStringLiteral("CB101201.RET"));
    const QString fechado = pasta.filePath(QStringLiteral("CB101202.RET"));
    const QString trancada = pasta.filePath(QStringLiteral("trancada"));
    for (const QString& nome : {legivel, fechado}) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2000, '0'));
        f.flush();
        f.setFileTime(QDateTime(QDate(2026, 12, 3), QTime(14, 5)), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(QDir().mkdir(trancada));
    {
        QFile f(trancada + QStringLiteral("/CB101203.RET"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(fechado, {}));
    ASSERT_TRUE(QFile::setPermissions(trancada, {}));

    DialogoArquivoQt dlg(nullptr, QStringLiteral("Arquivo de Retorno"), pasta.path(), QStringLiteral("Todos os Arquivos|*.*"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.show();
    auto* arvore = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(arvore, nullptr);
    const auto linhaDe = [&](const QString& nome) {
        const QAbstractItemModel* m = arvore->model();
        for (int i = 0; i < m->rowCount(arvore->rootIndex()); ++i)
            if (m->index(i, 0, arvore->rootIndex()).data().toString() == nome)
                return i;
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return linhaDe(QStringLiteral("CB101201.RET")) >= 0; }, 5000));
    const QModelIndex raiz = arvore->rootIndex();
    const int linha = linhaDe(QStringLiteral("CB101201.RET"));
    EXPECT_EQ(arvore->model()->index(linha, 3, raiz).data().toString(), QStringLiteral("03/12/2026 14:05"));
    EXPECT_EQ(arvore->model()->index(linha, 1, raiz).data().toString(),
              QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(2000));
    const int linhaPasta = linhaDe(QStringLiteral("trancada"));
    EXPECT_EQ(arvore->model()->index(linhaPasta, 2, raiz).data().toString(), QStringLiteral("Pasta"));
    QCoreApplication::processEvents();
    EXPECT_GE(arvore->columnWidth(3), arvore->fontMetrics().horizontalAdvance(QStringLiteral("03/12/2026 14:05")));
    Captura(dlg, QStringLiteral("dialogo_arquivo"));

    SemLeituraPrivilegiada semPrivilegio;
    if (!semPrivilegio.ativo()) {
        QFile::setPermissions(trancada, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "sem como negar a leitura neste processo";
    }
    // A file the clerk may not read, also one in a folder the clerk may not enter, is
    // named as such; one that is not there is left to the dialog's own "not found".
    const QString negado = QStringLiteral("Não é possível ler o arquivo \"%1\": Permissão negada.");
    EXPECT_EQ(MotivoArquivoIlegivel(fechado), negado.arg(fechado));
    EXPECT_EQ(MotivoArquivoIlegivel(trancada + QStringLiteral("/CB101203.RET")), negado.arg(trancada + QStringLiteral("/CB101203.RET")));
    EXPECT_EQ(MotivoArquivoIlegivel(legivel), QString());
    EXPECT_EQ(MotivoArquivoIlegivel(pasta.filePath(QStringLiteral("nenhum.RET"))), QString());

    // The name typed in the dialog, as the clerk does.
    auto* nome = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    Roteiro().limpa();
    nome->setText(QStringLiteral("CB101202.RET"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Roteiro().textos(), QStringList{negado.arg(fechado)});
    nome->setText(QStringLiteral("CB101201.RET"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.selectedFiles(), QStringList{legivel});
    Roteiro().limpa();
    QFile::setPermissions(trancada, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---------------------------------------------------------------- the return list

struct ListaRetornoNaTela : ::testing::Test {
    void SetUp() override { RecomecaJanelasRetorno(); }
    void TearDown() override
    {
        Executa(QStringLiteral("UPDATE kevra_fin.parametros SET banco_padrao = NULL WHERE codigo_empresa = 1"));
        LiberaJanelasDoModulo();
    }
};

TEST_F(ListaRetornoNaTela, DefaultBankOfTheServiceAccountAndARefusalOverTheWindow)
{
    // The demo's Banco Inter has its return routine: the list opens without a word.
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET banco_padrao = 77 WHERE codigo_empresa = 1"));
    {
        TF_ArquivoRetorno lista;
        MostraAtiva(lista);
        EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
        EXPECT_EQ(lista.lblBanco->text(), QStringLiteral("BANCO INTER S.A."));
        // The first field has the focus, not a tool bar button.
        EXPECT_EQ(QApplication::focusWidget(), lista.comboEmpresas);
        Captura(lista, QStringLiteral("lista_retorno_banco_inter"));
    }

    // A default bank the lookup refuses: the box comes once the window is up, over it.
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET banco_padrao = 999 WHERE codigo_empresa = 1"));
    bool visivelNaCaixa = false;
    Roteiro().aoMostrar = [&](const Caixa&) { visivelNaCaixa = F_ArquivoRetorno && F_ArquivoRetorno->isVisible(); };
    TF_ArquivoRetorno lista;
    F_ArquivoRetorno = &lista;
    lista.show();
    EXPECT_TRUE(Mostradas().isEmpty());   // nothing during the show itself
    MostraAtiva(lista);
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Banco Não Encontrado ou sem Rotina de Retorno cadastrada")});
    EXPECT_TRUE(visivelNaCaixa);
}

TEST_F(ListaRetornoNaTela, TheBankLookupShowsEveryColumnWhole)
{
    TF_ArquivoRetorno lista;
    MostraAtiva(lista);
    int largura = 0, precisa = 0, rolagem = -1;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal_kv&>(d);
        QCoreApplication::processEvents();
        MedeColunaNome(*p.DBGrid1, largura, precisa);
        rolagem = p.DBGrid1->horizontalScrollBar()->maximum();
        Captura(d, QStringLiteral("pesquisa_banco"));
        p.reject();
    });
    lista.kvPesquisa1->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_PesquisaGlobal_kv")});
    EXPECT_GT(precisa, 0);
    EXPECT_GE(largura, precisa);   // "BANCO INTER S.A." and the longer names, whole
    EXPECT_EQ(rolagem, 0);         // and every column in sight
}

TEST_F(ListaRetornoNaTela, ColumnTitleSortsEnterOpensAndTheListFollowsTheDetail)
{
    CriaRetorno(72001, 1, kManha);
    CriaRetorno(72002, 1, kManha.addSecs(60));
    CriaRetorno(72003, 1, kManha.addSecs(120));
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET nome_arquivo = CASE sequencial_retorno WHEN 72001 THEN 'B.RET'"
                           " WHEN 72002 THEN 'C.RET' ELSE 'A.RET' END WHERE sequencial_retorno IN (72001, 72002, 72003)"));
    auto lista = ListaRetornos(237, kDia, kDia);
    ASSERT_EQ(lista->Main_CDS.RecordCount(), 3);
    EXPECT_EQ(TextosDaColuna(lista->Main_CDS, QStringLiteral("NOME_ARQUIVO")),
              (QStringList{QStringLiteral("A.RET"), QStringLiteral("C.RET"), QStringLiteral("B.RET")}));   // newest first
    const int coluna = lista->Main_DTS->ColumnOf(QStringLiteral("NOME_ARQUIVO"));
    QHeaderView* h = lista->cxGrid1->horizontalHeader();
    const auto clica = [&] {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(coluna) + 5, h->height() - 6));
    };
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72002));
    clica();
    EXPECT_EQ(TextosDaColuna(lista->Main_CDS, QStringLiteral("NOME_ARQUIVO")),
              (QStringList{QStringLiteral("A.RET"), QStringLiteral("B.RET"), QStringLiteral("C.RET")}));
    EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsInteger(), 72002);   // still current
    clica();
    EXPECT_EQ(TextosDaColuna(lista->Main_CDS, QStringLiteral("NOME_ARQUIVO")),
              (QStringList{QStringLiteral("C.RET"), QStringLiteral("B.RET"), QStringLiteral("A.RET")}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // The order holds when the list is searched again.
    lista->B_LocalizaClick();
    EXPECT_EQ(TextosDaColuna(lista->Main_CDS, QStringLiteral("NOME_ARQUIVO")).first(), QStringLiteral("C.RET"));
    Captura(*lista, QStringLiteral("lista_retorno_ordenada"));

    // Enter on a row opens it as the double click does.
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72001));
    EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("Pendente"));
    RoteiroModal().roteiros.push_back([](QDialog& d) {
        CriaLogRetorno(72001, 72001, 1, 1, 0, 1);
        DetalheRetorno(d).B_Grava->Click();
    });
    lista->cxGrid1->setFocus();
    QTest::keyClick(lista->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_ArquivoRetornoDetalhe")});
    EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsInteger(), 72001);
}

// A return without a file keeps "." as its name: the list and its print show no name.
TEST_F(ListaRetornoNaTela, AReturnWithoutAFileShowsNoName)
{
    CriaRetorno(72011, 1, kManha);
    CriaRetorno(72012, 1, kManha.addSecs(60));
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET nome_arquivo = CASE sequencial_retorno WHEN 72011 THEN '.' ELSE 'CB.RET' END"
                           " WHERE sequencial_retorno IN (72011, 72012)"));
    auto lista = ListaRetornos(237, kDia, kDia);
    const int coluna = lista->Main_DTS->ColumnOf(QStringLiteral("NOME_ARQUIVO"));
    QStringList nomes;
    for (int linha = 0; linha < lista->Main_DTS->rowCount(); ++linha)
        nomes << lista->Main_DTS->index(linha, coluna).data().toString();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("CB.RET"), QString()}));
    Relatorio r;
    MontaRelatorioDaGrade(r, *lista->cxGrid1);
    ASSERT_EQ(r.LinhasDeDados(), 2);
    EXPECT_EQ(r.Linha(1).value(2), QString());
    EXPECT_EQ(r.Linha(0).value(2), QStringLiteral("CB.RET"));
    // Still stored as it was.
    EXPECT_EQ(Valor(QStringLiteral("SELECT nome_arquivo FROM kevra_fin.retorno WHERE sequencial_retorno = 72011")).toString(), QStringLiteral("."));
}

// The pending returns' window: Enter on a row brings it back into the list, as the double
// click does, and closes the window.
TEST_F(ListaRetornoNaTela, EnterOnAPendingReturnBringsItBack)
{
    CriaRetorno(72005, 2, QDateTime(kDia.addDays(3), QTime(8, 0)));
    auto lista = ListaRetornos(237, kDia, kDia);
    ASSERT_TRUE(lista->btnVerAtencao->isVisible());
    bool fechou = false;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& a = dynamic_cast<TF_ArquivoRetornoAtencao&>(d);
        MostraAtiva(a);
        ASSERT_TRUE(a.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), 72005));
        a.grdAtencao->setFocus();
        QTest::keyClick(a.grdAtencao, Qt::Key_Return);
        fechou = !a.isVisible();
    });
    lista->btnVerAtencao->Click();
    EXPECT_TRUE(fechou);
    EXPECT_EQ(lista->nedtCodBanco->Value(), 341);
    EXPECT_EQ(lista->cxDataInicial->date(), kDia.addDays(3));
    EXPECT_EQ(TextosDaColuna(lista->Main_CDS, QStringLiteral("SEQUENCIAL_RETORNO")), QStringList{QStringLiteral("72005")});
}

TEST_F(ListaRetornoNaTela, ProgressReachesTheEndOnlyWithTheRowsShown)
{
    CriaRetorno(72001, 1, kManha);
    auto lista = ListaRetornos(237, kDia, kDia);
    int duranteLeitura = -1, aoFim = -1, maximo = 0;
    AbreDetalhe(*lista, 72001, [&](TF_ArquivoRetornoDetalhe& det) {
        auto& barra = Controle<QProgressBar>(det, "ProgressaoImportacao");
        det.MostraProgresso(retorno::Barra::Leitura, retorno::Passo::Mostra, 0);
        det.MostraProgresso(retorno::Barra::Leitura, retorno::Passo::Inicia, 3);
        for (int i = 0; i < 3; ++i)
            det.MostraProgresso(retorno::Barra::Leitura, retorno::Passo::Avanca, 0);
        duranteLeitura = barra.value();
        maximo = barra.maximum();
        det.MostraProgresso(retorno::Barra::Leitura, retorno::Passo::Encerra, 0);
        aoFim = barra.value();
        EXPECT_FALSE(barra.isVisible());
        det.B_Sair->Click();
    });
    EXPECT_LT(duranteLeitura, maximo);   // every line read, the rows not shown yet
    EXPECT_EQ(aoFim, maximo);
}

TEST_F(ListaRetornoNaTela, DateFieldsTakeTypingAtOnce)
{
    TF_ArquivoRetorno lista;
    MostraAtiva(lista);
    lista.cxDataInicial->setDate(QDate(2026, 12, 16));
    // Reached by Tab from the field before it: two digits replace the day.
    lista.kvPesquisa1->setFocus();
    lista.nedtCodBanco->setFocus();
    QTest::keyClick(lista.nedtCodBanco, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(lista.cxDataInicial->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("03"));
    EXPECT_EQ(lista.cxDataInicial->date(), QDate(2026, 12, 3));
    // A click into the year takes the year.
    lista.cxDataFinal->setDate(QDate(2026, 12, 16));
    QWidget* linha = lista.cxDataFinal->findChild<QLineEdit*>();
    ASSERT_NE(linha, nullptr);
    const QFontMetrics fm(linha->font());
    QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(fm.horizontalAdvance(QStringLiteral("16/12/20")) + 4, linha->height() / 2));
    QCoreApplication::processEvents();
    QTest::keyClicks(linha, QStringLiteral("2027"));
    EXPECT_EQ(lista.cxDataFinal->date(), QDate(2027, 12, 16));
    // In the field that has the focus already, a click into another section takes that
    // section's digits at once, the day and then the month.
    ASSERT_TRUE(lista.cxDataFinal->hasFocus());
    QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(fm.horizontalAdvance(QStringLiteral("1")) + 2, linha->height() / 2));
    QCoreApplication::processEvents();
    QTest::keyClicks(linha, QStringLiteral("05"));
    EXPECT_EQ(lista.cxDataFinal->date(), QDate(2027, 12, 5));
    QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(fm.horizontalAdvance(QStringLiteral("05/1")) + 2, linha->height() / 2));
    QCoreApplication::processEvents();
    QTest::keyClicks(linha, QStringLiteral("03"));
    EXPECT_EQ(lista.cxDataFinal->date(), QDate(2027, 3, 5));
}

TEST_F(ListaRetornoNaTela, PrintHasTheReportFrameAndThePreviewStartsAtTheTop)
{
    for (int i = 0; i < 150; ++i)
        CriaRetorno(72100 + i, 1, kManha.addSecs(i));
    auto lista = ListaRetornos(237, kDia, kDia);
    ASSERT_EQ(lista->Main_CDS.RecordCount(), 150);
    std::vector<PaginaRelatorio> paginas;
    int topo = -1, minimo = 0;
    QString salvo;
    const QString pdf = QDir::tempPath() + QStringLiteral("/kt_lista_retorno_%1.pdf").arg(QCoreApplication::applicationPid());
    QFile::remove(pdf);
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TCF_Preview7&>(d);
        QCoreApplication::processEvents();
        if (QScrollBar* v = p.ppViewer1->findChild<QGraphicsView*>()->verticalScrollBar()) {
            topo = v->value();
            minimo = v->minimum();
        }
        EXPECT_EQ(p.PaginaAtual(), 1);
        EXPECT_GE(p.Paginas(), 2);
        Captura(d, QStringLiteral("lista_retorno_relatorio"));
        RoteiroDialogo().respostas.push_back(pdf);
        p.SalvaPdf();
        salvo = Mostradas().join(u'\n');
        p.reject();
    });
    lista->B_Print->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TCF_Preview7")});
    EXPECT_EQ(topo, minimo);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(salvo, QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(pdf)));
    QFile::remove(pdf);

    // The same report laid out: title, company, bank, period on every page, the grid's
    // columns inside the page, emission, user and page number below.
    Relatorio r;
    r.Papel = QPageSize(QPageSize::Letter);
    r.Margens = QMarginsF(12.7, 12.7, 12.7, 12.7);
    MontaRelatorioDaGrade(r, *lista->cxGrid1);
    double largura = 0;
    QStringList titulos;
    for (const ColunaRelatorio& c : r.Colunas) {
        largura += c.largura;
        titulos << c.titulo;
    }
    EXPECT_LE(largura, r.Area().width() + 0.01);
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Nº Retorno"), QStringLiteral("Data"), QStringLiteral("Nome do Arquivo"),
                                    QStringLiteral("Situação"), QStringLiteral("Importados"), QStringLiteral("Rejeitados"),
                                    QStringLiteral("Ignorado"), QStringLiteral("Total")}));
}

// ---------------------------------------------------------------- the remittance side

struct RemessaNaTela : ::testing::Test {
    void SetUp() override { RecomecaJanelasRemessa(); }
    void TearDown() override
    {
        LiberaJanelasDoModulo();
        LimpaClausulaIn(Conexao(), 77);
        LimpaClausulaIn(Conexao(), 99);
    }
};

TEST_F(RemessaNaTela, AccountPickedInTheLookupListsAtOnce)
{
    auto lista = ListaComConta(QString());
    EXPECT_TRUE(lista->Main_CDS.IsEmpty());
    // The first field has the focus, not a tool bar button.
    EXPECT_EQ(QApplication::focusWidget(), lista->DBKLP_Empresa);
    int largura = 0, precisa = 0;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TF_PesquisaGlobal7&>(d);
        QCoreApplication::processEvents();
        MedeColunaNome(*p.DBGrid1, largura, precisa);
        Captura(d, QStringLiteral("pesquisa_conta"));
        ASSERT_TRUE(p.cdsMain.Locate(QStringLiteral("ID"), 1));
        p.B_OK->Click();
    });
    lista->B_Conta->Click();
    EXPECT_GT(precisa, 0);
    EXPECT_GE(largura, precisa);   // the account names whole
    EXPECT_EQ(lista->EDT_ContaCorrente->text(), QStringLiteral("0012345"));
    ASSERT_TRUE(lista->Main_CDS.Active());
    EXPECT_GT(lista->Main_CDS.RecordCount(), 0);
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
}

// The sum's label shows its whole text: wide enough, inside the footer and not covered.
void SomaInteira(const QLabel& l)
{
    ASSERT_TRUE(l.isVisible());
    const int precisa = l.fontMetrics().horizontalAdvance(l.text());
    EXPECT_GE(l.width(), precisa);
    EXPECT_GE(l.x(), 0);
    EXPECT_LE(l.geometry().right(), l.parentWidget()->width());
    EXPECT_GE(l.visibleRegion().boundingRect().width(), precisa);
}

TEST_F(RemessaNaTela, WizardEnterAddsTheKeyStaysHiddenAndTheFooterFitsItsSum)
{
    auto lista = ListaComConta(QStringLiteral("7654321"));
    TF_RemessaPlugBoleto w(lista.get(), ListaDoAssistente(*lista));
    MostraAtiva(w);
    // The focus starts on the first option (the date above it is not editable).
    EXPECT_EQ(QApplication::focusWidget(), w.RB_Todas);
    // Enter on the filter option presses the default button: the first "Adiciona".
    w.RB_Todas->setFocus();
    QTest::keyClick(w.RB_Todas, Qt::Key_Return);
    ASSERT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    EXPECT_TRUE(w.CXG_Titulos->isColumnHidden(w.DS_Conteudo->ColumnOf(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"))));
    QCoreApplication::processEvents();
    // Six titles, 9.451,40 written with the footer's three decimals, every digit shown.
    EXPECT_EQ(w.LBL_TotalChave->text(), QStringLiteral("6"));
    EXPECT_EQ(w.LBL_TotalValor->text(), QStringLiteral("9.451,400"));
    SomaInteira(*w.LBL_TotalValor);
    SomaInteira(*w.LBL_TotalChave);
    Captura(w, QStringLiteral("assistente_primeira_adiciona"));
    w.B_SairClick();
}

// "Remessas Geradas": the focus on its grid, its columns whole, and Enter there presses its
// default button, "Concluir" (a double click on a row opens nothing); in the first step's
// grid Enter still walks the columns and adds nothing.
TEST_F(RemessaNaTela, GeneratedStepEndsTheWizardOnEnter)
{
    auto lista = ListaComConta(QStringLiteral("7654321"));
    TF_RemessaPlugBoleto w(lista.get(), ListaDoAssistente(*lista));
    MostraAtiva(w);
    w.B_Adiciona->Click();
    ASSERT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), 6);
    const int antes = w.CDS_InstrucaoTitulo.RecordCount();
    w.CXG_Titulos->setFocus();
    w.CXG_Titulos->setCurrentIndex(w.DS_Conteudo->index(0, 1));
    QTest::keyClick(w.CXG_Titulos, Qt::Key_Return);
    EXPECT_EQ(w.CDS_InstrucaoTitulo.RecordCount(), antes);
    EXPECT_TRUE(w.isVisible());

    QString foco;
    int linhas = 0;
    bool fechou = false;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& g = dynamic_cast<TF_RemessaPlugBoleto_Detalhe&>(d);
        MostraAtiva(g);
        foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        linhas = g.Q_Geradas.RecordCount();
        // Every column shows its title and contents whole ("Concessão de Abatimento").
        QCoreApplication::processEvents();
        for (int c = 0; c < g.DS_Geradas->columnCount(); ++c) {
            const int precisa = std::max(static_cast<const QAbstractItemView&>(*g.CXG_Remessas).sizeHintForColumn(c),
                                         g.CXG_Remessas->horizontalHeader()->sectionSizeHint(c));
            EXPECT_GE(g.CXG_Remessas->columnWidth(c), precisa) << g.DS_Geradas->headerData(c, Qt::Horizontal).toString().toStdString();
        }
        Captura(g, QStringLiteral("remessas_geradas_enter"));
        // The double click leaves the window as it is.
        g.CXG_Remessas->setCurrentIndex(g.DS_Geradas->index(0, 0));
        if (g.CXG_Remessas->OnDblClick)
            g.CXG_Remessas->OnDblClick();
        ASSERT_TRUE(g.isVisible());
        g.CXG_Remessas->setFocus();
        QTest::keyClick(g.CXG_Remessas, Qt::Key_Return);
        fechou = !g.isVisible();
    });
    w.B_Proximo->Click();
    EXPECT_EQ(foco, QStringLiteral("CXG_Remessas"));
    EXPECT_GT(linhas, 0);
    EXPECT_TRUE(fechou);
    EXPECT_TRUE(w.ConcluiuWizard());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(RemessaNaTela, WizardDatesTakeTypingAtOnce)
{
    auto lista = ListaComConta(QStringLiteral("7654321"));
    TF_RemessaPlugBoleto w(lista.get(), ListaDoAssistente(*lista));
    MostraAtiva(w);
    w.RB_GeradasEm->click();
    ASSERT_TRUE(w.CXD_DataInicial->isEnabled());
    w.CXD_DataInicial->setDate(QDate(2026, 12, 16));
    // Reached by Tab from its option: two digits replace the day.
    w.RB_GeradasEm->setFocus();
    QTest::keyClick(w.RB_GeradasEm, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.CXD_DataInicial->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
    EXPECT_EQ(w.CXD_DataInicial->date(), QDate(2026, 12, 1));
    // Tab on to the final date: its day takes the digits too.
    w.CXD_DataFinal->setDate(QDate(2026, 12, 16));
    w.CXD_DataFinal->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("02"));
    EXPECT_EQ(w.CXD_DataFinal->date(), QDate(2026, 12, 2));
    w.B_SairClick();
}

// The attachment dialog of the detail window: focus on its first option, typed dates, Enter
// presses "OK".
TEST_F(RemessaNaTela, AttachDialogStartsOnItsFirstOptionTakesTypedDatesAndEnterPressesOk)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    QString focoInicial;
    QDate digitada;
    bool fechouComEnter = false;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        Botao(Detalhe(d), "b_Adiciona").Click();
        d.close();
    });
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        TF_ArquivoRemessaDetalheAdiciona& a = Adiciona(d);
        MostraAtiva(a);
        focoInicial = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        a.cxRadioButton2->click();
        a.cxDateEdit1->setDate(QDate(2026, 12, 16));
        a.cxRadioButton2->setFocus();
        QTest::keyClick(a.cxRadioButton2, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_TRUE(a.cxDateEdit1->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("05"));
        digitada = a.cxDateEdit1->date();
        Captura(a, QStringLiteral("dialogo_adiciona_teclado"));
        a.cxRadioButton1->click();
        a.cxRadioButton1->setFocus();
        QTest::keyClick(a.cxRadioButton1, Qt::Key_Return);
        fechouComEnter = !a.isVisible();
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(RoteiroModal().exibidas,
              (QStringList{QStringLiteral("TF_ArquivoRemessaDetalhe"), QStringLiteral("TF_ArquivoRemessaDetalheAdiciona")}));
    EXPECT_EQ(focoInicial, QStringLiteral("cxRadioButton1"));
    EXPECT_EQ(digitada, QDate(2026, 12, 5));
    EXPECT_TRUE(fechouComEnter);
    EXPECT_EQ(lista->Main_CDS.FieldByName(QStringLiteral("TITULOS")).AsInteger(), 3);   // what "OK" attached
}

// Count and sum of a remittance's instructions as the database has them.
QString TitulosEValor(double remessa)
{
    return Valor(QStringLiteral("SELECT count(*) || '|' || coalesce(sum(t.valor), 0)::float8"
                                "  FROM kevra_fin.instrucao_titulo i"
                                "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber"
                                " WHERE i.sequencial_remessa = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), remessa}})
        .toString();
}

TEST_F(RemessaNaTela, TheListShowsWhatTheDetailWindowChangedWithoutASearch)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    ClientDataSet& r = lista->Main_CDS;
    const auto naLista = [&] {
        return r.FieldByName(QStringLiteral("TITULOS")).AsString() + u'|' +
               QString::number(r.FieldByName(QStringLiteral("VALOR_AGREGADO")).AsFloat());
    };
    const auto naGrade = [&] {
        const int coluna = lista->Main_DTS->ColumnOf(QStringLiteral("TITULOS"));
        return lista->Main_DTS->data(lista->Main_DTS->index(r.RecNo() - 1, coluna)).toString();
    };
    // A new remittance gets three instructions in its detail window.
    RoteiroModal().roteiros.push_back([](QDialog& d) {
        Botao(Detalhe(d), "b_Adiciona").Click();
        d.close();
    });
    RoteiroModal().roteiros.push_back([](QDialog& d) { Adiciona(d).B_OK->Click(); });
    lista->B_Novo->Click();
    EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
    const double nova = r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    ASSERT_EQ(TitulosEValor(nova).section(u'|', 0, 0), QStringLiteral("3"));
    EXPECT_EQ(naLista(), TitulosEValor(nova));
    EXPECT_EQ(naGrade(), QStringLiteral("3"));
    EXPECT_EQ(r.State(), DataSetState::Browse);
    EXPECT_EQ(r.CurrentUpdateStatus(), UpdateStatus::Unmodified);
    // The identifier worked out at the save still names the file.
    EXPECT_EQ(r.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA")).AsString(),
              r.FieldByName(QStringLiteral("DATA")).AsDateTime().toString(QStringLiteral("ddMM")) + QStringLiteral("001"));
    Captura(*lista, QStringLiteral("lista_remessa_titulos"));

    // Opened again, every instruction goes: the row says 0 on the same remittance, which
    // stays listed until the next search.
    RoteiroModal().roteiros.push_back([](QDialog& d) {
        Roteiro().respostas = {mrYes};
        Botao(Detalhe(d), "b_remove").Click();
        d.close();
    });
    lista->B_Altera->Click();
    EXPECT_EQ(r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat(), nova);
    EXPECT_EQ(naLista(), QStringLiteral("0|0"));
    EXPECT_EQ(naGrade(), QStringLiteral("0"));
}

// The remittance's report opens at the top of its first page, the header in view; a PDF
// saved from it is named in a message, and one that could not be written says so.
TEST_F(RemessaNaTela, TheReportOpensAtTheTopOfPageOneAndSavingItsPdfSaysWhere)
{
    auto lista = ListaComConta(QStringLiteral("0012345"));
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), 1));
    QTemporaryDir pasta;
    const QString bom = pasta.filePath(QStringLiteral("remessa_1.pdf"));
    const QString semPasta = pasta.filePath(QStringLiteral("nao_existe/remessa_1.pdf"));
    struct Caso {
        const char* nome;
        QString arquivo;
        QString mensagem;
        bool existe;
    };
    const Caso casos[] = {
        {"gravado", bom, QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(bom)), true},
        {"pasta que não existe", semPasta, QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(semPasta)),
         false},
    };
    int topo = -1, minimo = 0, esquerda = -1, minimoH = 0, pagina = 0;
    QStringList mensagens;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TCF_Preview7&>(d);
        QCoreApplication::processEvents();
        auto* vista = p.ppViewer1->findChild<QGraphicsView*>();
        ASSERT_NE(vista, nullptr);
        topo = vista->verticalScrollBar()->value();
        minimo = vista->verticalScrollBar()->minimum();
        esquerda = vista->horizontalScrollBar()->value();
        minimoH = vista->horizontalScrollBar()->minimum();
        pagina = p.PaginaAtual();
        Captura(d, QStringLiteral("relatorio_remessa_topo"));
        for (const Caso& c : casos) {
            Roteiro().limpa();
            RoteiroDialogo().respostas.push_back(c.arquivo);
            p.B_SalvaPDF->Click();
            mensagens << Mostradas().join(u'\n');
        }
        p.reject();
    });
    lista->B_Print->Click();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TCF_Preview7")});
    EXPECT_EQ(pagina, 1);
    EXPECT_EQ(topo, minimo);
    EXPECT_EQ(esquerda, minimoH);
    ASSERT_EQ(mensagens.size(), 2);
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(mensagens[static_cast<int>(i)], casos[i].mensagem);
        EXPECT_EQ(QFile::exists(casos[i].arquivo), casos[i].existe);
        EXPECT_FALSE(QFile::exists(casos[i].arquivo + QStringLiteral(".tmp")));
    }
}

} // namespace
