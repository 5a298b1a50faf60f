// Stand-in for the host program: starts (or reuses) the private database with demo data,
// loads the collection-file module, hands it the login and the company, and offers the
// module's windows. It knows nothing of the module but its exported C functions.
//
//   kevra_host [--biblioteca PATH] [--servidor SERVER] [--usuario U] [--senha S]
//              [--empresa N] [--sem-janela] [--sem-aplicacao] [--servico-demo]
//              [--abre-remessas modal|nao-modal [--captura ARQUIVO.png]]
//              [--abre-retornos modal|nao-modal [--captura ARQUIVO.png]]
//              [--gera-remessa CONTA:REMESSA --pasta PASTA]
//              [--importa-retorno RETORNO --arquivo ARQUIVO [--banco BANCO] [--desde DD/MM/AAAA] [--processa]]
//
// Without --servidor it runs tools/kevra-db.sh start and uses its database "kevra".
// --servico-demo answers as the boleto service on 127.0.0.1 while the program runs (the
// module's service settings are pointed at it), so the "PM" and "PA" accounts reach it.
// --abre-remessas calls Ex_F_ArquivoRemessa once, as the "Remessas" buttons do, saves a
// picture of the list window when asked, closes it and exits (a check without a user);
// --abre-retornos does the same with Ex_F_ArquivoRetorno and the "Retornos" buttons.
// --gera-remessa plays a user on the list that call opens: types the account, opens the
// remittance, clicks "Gerar Arquivo", saves the file in PASTA under the proposed name (in
// the folder the dialog proposes without --pasta) and answers every message box with its
// first button, printing each; then it prints the file written and exits.
// --importa-retorno plays a user on the return list that call opens: searches the returns
// of --banco (the company's default bank without it) from the day --desde gives (today, as
// the list opens, without it) to today, opens the return, clicks "Importar Arquivo",
// chooses ARQUIVO in the open dialog (a copy in a temporary folder when ARQUIVO lies in the
// checkout) and answers every message box with No when it asks (OK otherwise), printing
// each; it closes the detail window after the import and exits. With --processa it answers
// Yes instead: the import's offer to process the return is taken, and the return is
// processed; the job is then done when the module said the processing was concluded.
// A scripted run answers every window: a file dialog that refuses the file is cancelled,
// a window it does not know is closed. It exits 0 only when the job was done (the module
// said it was concluded, and a generation wrote its file), 1 when it was not, 2 when the
// host could not start or an option is wrong (said in Portuguese); after kLimiteSegundos in
// which nothing moved it gives up with 3.

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "servico_demo.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <dlfcn.h>
#include <exception>
#include <functional>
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

// Why the command line was refused, in Portuguese (the parser says it in English).
QString ErroDeOpcao(const QCommandLineParser& cli)
{
    if (!cli.unknownOptionNames().isEmpty()) {
        QStringList nomes;
        for (const QString& n : cli.unknownOptionNames())
            nomes << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        return QStringLiteral("opção desconhecida: %1").arg(nomes.join(QStringLiteral(", ")));
    }
    static const QRegularExpression semValor(QStringLiteral("^Missing value after '(.*)'\\.$"));
    if (const QRegularExpressionMatch m = semValor.match(cli.errorText()); m.hasMatch())
        return QStringLiteral("falta o valor da opção %1").arg(m.captured(1));
    static const QRegularExpression semArgumento(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const QRegularExpressionMatch m = semArgumento.match(cli.errorText()); m.hasMatch())
        return QStringLiteral("a opção %1 não leva valor").arg(m.captured(1));
    return QStringLiteral("opção inválida: %1").arg(cli.errorText());
}

// The module's list window of that caption, once it is on the screen.
QWidget* janelaAberta(const QString& titulo)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == titulo)
            return w;
    return nullptr;
}

// Opens a list window through its export, pictures it and closes it.
int abreLista(FnJanela exportacao, const QString& titulo, bool modal, const QString& captura)
{
    bool vista = false;
    auto registra = [&] {
        QWidget* w = janelaAberta(titulo);
        if (!w)
            return;
        if (!vista && !captura.isEmpty())
            w->grab().save(captura);
        vista = true;
        w->close();
    };
    // A modal show returns only once the window is closed: the timer plays the user, and
    // looks again until the window is there (a loaded machine may take a while to show it).
    // A message box in the way (the clock test's warning, an error) is printed and
    // answered, so that the run ends and says why.
    QTimer jogador;
    if (modal) {
        QObject::connect(&jogador, &QTimer::timeout, [&] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                caixa && !caixa->property("kevra_respondida").toBool()) {
                caixa->setProperty("kevra_respondida", true);
                std::printf("kevra_host: mensagem: %s\n", qPrintable(caixa->text()));
                std::fflush(stdout);
                QAbstractButton* ok = caixa->button(QMessageBox::Ok);
                QTimer::singleShot(0, ok ? ok : caixa->buttons().value(0), &QAbstractButton::click);
                return;
            }
            registra();
            if (vista)
                jogador.stop();
        });
        jogador.start(100);
    }
    try {
        exportacao(nullptr, modal);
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

// A click that runs from the event loop, not inside the caller: the windows it opens are
// then answered by the same user.
void clicaDepois(QAbstractButton* botao)
{
    if (botao)
        QTimer::singleShot(0, botao, &QAbstractButton::click);
}

QAbstractButton* botao(QWidget* janela, const char* nome) { return janela->findChild<QAbstractButton*>(QString::fromLatin1(nome)); }

// Selects the list's row whose column of that caption shows the value.
bool escolheLinha(QWidget* lista, const QString& coluna, const QString& valor)
{
    auto* grade = lista->findChild<QTableView*>(QStringLiteral("cxGrid1"));
    QAbstractItemModel* m = grade ? grade->model() : nullptr;
    if (!m)
        return false;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal).toString() != coluna)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, c).data().toString() == valor) {
                grade->setCurrentIndex(m->index(r, c));
                return true;
            }
    }
    return false;
}

// What the scripted user saw: the messages it answered, an error among them, a window
// it had to give up on.
struct Respostas {
    QStringList mensagens;
    bool erro = false;
    bool desistiu = false;
    // The path a file dialog accepted (it may differ from the one typed into it).
    QString aceito;
    bool disse(const QString& texto) const { return mensagens.contains(texto); }
    // A message that begins with the text (the import's end adds its counts).
    bool disseComeco(const QString& inicio) const
    {
        return std::any_of(mensagens.begin(), mensagens.end(), [&](const QString& m) { return m.startsWith(inicio); });
    }
};

// The user at the module's modal windows, every 20 ms: a message box is printed and
// answered (No when it asks and `nao` is set, else OK or Yes, else its first button); a
// file dialog gets the path that `arquivo` gives for the name it proposes, and is
// cancelled if it is still there afterwards (it refused the file); any other window goes
// to `outra`, which answers it and returns true, or returns false and it is closed.
void respondeJanelas(QTimer& usuario, Respostas& r, bool nao, const std::function<QString(const QString&)>& arquivo,
                     const std::function<bool(QWidget*)>& outra)
{
    usuario.setInterval(20);
    QObject::connect(&usuario, &QTimer::timeout, [&r, nao, arquivo, outra] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (w->property("kevra_respondida").toBool()) {
            if (auto* dialogo = qobject_cast<QFileDialog*>(w); dialogo && !w->property("kevra_cancelada").toBool()) {
                w->setProperty("kevra_cancelada", true);
                r.desistiu = true;
                std::printf("kevra_host: o diálogo recusou o arquivo; cancelado\n");
                QTimer::singleShot(0, dialogo, &QDialog::reject);
            }
            return;
        }
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            w->setProperty("kevra_respondida", true);
            r.mensagens << caixa->text();
            r.erro = r.erro || caixa->icon() == QMessageBox::Critical;
            std::printf("kevra_host: mensagem: %s\n", qPrintable(caixa->text()));
            QAbstractButton* resposta = nao ? caixa->button(QMessageBox::No) : nullptr;
            for (auto padrao : {QMessageBox::Ok, QMessageBox::Yes})
                if (!resposta)
                    resposta = caixa->button(padrao);
            clicaDepois(resposta ? resposta : caixa->buttons().value(0));
        } else if (auto* dialogo = qobject_cast<QFileDialog*>(w)) {
            w->setProperty("kevra_respondida", true);
            const QString proposto = dialogo->selectedFiles().value(0);
            const QString caminho = arquivo(proposto);
            std::printf("kevra_host: arquivo escolhido: %s\n", qPrintable(caminho));
            QObject::connect(dialogo, &QFileDialog::fileSelected, [&r, caminho](const QString& aceito) {
                r.aceito = aceito;
                if (QFileInfo(aceito).absoluteFilePath() != QFileInfo(caminho).absoluteFilePath())
                    std::printf("kevra_host: o diálogo aceitou outro caminho: %s\n", qPrintable(aceito));
            });
            dialogo->selectFile(caminho);
            QTimer::singleShot(0, dialogo, &QDialog::accept);
        } else if (!outra(w)) {
            w->setProperty("kevra_respondida", true);
            r.desistiu = true;
            std::printf("kevra_host: janela inesperada fechada: %s\n", qPrintable(w->windowTitle()));
            if (auto* d = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, d, &QDialog::reject);
            else
                QTimer::singleShot(0, w, &QWidget::close);
        }
    });
    usuario.start();
}

// The list of a remittance's refusals as the window shows it: its summary, then one line per
// row, the columns in their order under their captions.
void imprimeRecusas(QWidget* lista)
{
    if (auto* resumo = lista->findChild<QLabel*>(QStringLiteral("LBL_Resumo")))
        std::printf("kevra_host: recusas da remessa: %s\n", qPrintable(resumo->text()));
    auto* grade = lista->findChild<QTableView*>(QStringLiteral("cxGrid1"));
    QAbstractItemModel* m = grade ? grade->model() : nullptr;
    if (!m)
        return;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList partes;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString texto = m->index(r, c).data().toString();
            if (!texto.isEmpty())
                partes << m->headerData(c, Qt::Horizontal).toString() + QStringLiteral(": ") + texto;
        }
        std::printf("kevra_host: recusa: %s\n", qPrintable(partes.join(QStringLiteral("; "))));
    }
    std::fflush(stdout);
}

// A scripted run in which nothing has moved for this long gives up (a window nobody
// answers). A job that goes on (a large import or processing) moves: its progress bar
// advances, a window comes or goes, or the module works without taking its events.
constexpr int kLimiteSegundos = 60;

// What a scripted run shows: its windows and where each progress bar of theirs stands.
QString quadroDasJanelas()
{
    QString quadro;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        quadro += w->windowTitle() + u'\n';
        for (const QProgressBar* barra : w->findChildren<QProgressBar*>())
            if (barra->isVisible())
                quadro += QStringLiteral("%1 %2/%3\n").arg(barra->objectName()).arg(barra->value()).arg(barra->maximum());
    }
    return quadro;
}

void limitaDuracao()
{
    struct Vigia {
        QString quadro;
        QElapsedTimer parado;   // since anything last moved
        QElapsedTimer olhado;   // since the last look
    };
    const auto vigia = std::make_shared<Vigia>();
    vigia->parado.start();
    vigia->olhado.start();
    auto* relogio = new QTimer(qApp);
    QObject::connect(relogio, &QTimer::timeout, [vigia] {
        // A look that comes late found the module busy between two of its event rounds.
        const bool ocupado = vigia->olhado.elapsed() > 5000;
        vigia->olhado.restart();
        QString quadro = quadroDasJanelas();
        if (ocupado || quadro != vigia->quadro) {
            vigia->quadro = std::move(quadro);
            vigia->parado.restart();
            return;
        }
        if (vigia->parado.elapsed() < kLimiteSegundos * 1000)
            return;
        QWidget* w = QApplication::activeModalWidget();
        std::printf("kevra_host: tempo esgotado (%d s sem progresso)%s%s\n", kLimiteSegundos, w ? ", janela aberta: " : "",
                    w ? qPrintable(w->windowTitle()) : "");
        std::fflush(stdout);
        std::_Exit(3);
    });
    relogio->start(1000);
}

// A list window opened through its export, modelessly; null, after saying why, when the
// export fails or the window does not appear.
QWidget* abreListaNaoModal(FnJanela exportacao, const QString& titulo)
{
    try {
        exportacao(nullptr, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kevra_host: %s\n", e.what());
        return nullptr;
    }
    QWidget* lista = janelaAberta(titulo);
    if (!lista)
        std::fprintf(stderr, "kevra_host: a janela %s não apareceu\n", qPrintable(titulo));
    return lista;
}

// The list's current row in its detail window ("Altera") while the user plays; the list is
// closed once the detail window is.
void alteraEFecha(QWidget* lista, QTimer& usuario)
{
    if (QAbstractButton* altera = botao(lista, "B_Altera"))
        altera->click();   // returns once the detail window is closed
    usuario.stop();
    lista->close();
    QApplication::processEvents();
}

// Clicks the button from the event loop (it returns once its work is done) and sets
// `feito` then.
void clicaEAguarda(QAbstractButton* b, bool& feito)
{
    QTimer::singleShot(0, b, [b, &feito] {
        b->click();
        feito = true;
    });
}

// The user of --gera-remessa: the account typed and left, the remittance opened, "Gerar
// Arquivo" clicked; the save dialog gets the proposed name in the folder (without a folder,
// the path it proposes), the file-name dialog of a fixed directory is confirmed, a message
// box is answered with its first button; a detail window left open after the generation is
// closed. A remittance already sent is not generated again (its button is off), and the run
// says so. Done when the module said so and the file the dialog accepted is there; the run
// prints what it found on disk and what the module recorded.
int geraRemessa(FnJanela remessa, const QString& contaERemessa, const QString& pasta)
{
    const QString conta = contaERemessa.section(u':', 0, 0);
    const QString chave = contaERemessa.section(u':', 1, 1);
    bool enviado = false, gerado = false, jaEnviada = false;
    QString destino, situacao;
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
    Respostas r;
    QTimer usuario;
    auto naPasta = [&](const QString& proposto) {
        return destino = pasta.isEmpty() ? proposto : QDir(pasta).filePath(QFileInfo(proposto).fileName());
    };
    respondeJanelas(usuario, r, false, naPasta, [&](QWidget* w) {
        if (w->windowTitle() == QLatin1String("Recusas da Remessa")) {
            // What the writer refused, every row of the list, printed; the generation wrote nothing.
            w->setProperty("kevra_respondida", true);
            r.erro = true;
            imprimeRecusas(w);
            QTimer::singleShot(0, w, &QWidget::close);
            return true;
        }
        if (w->windowTitle() == QLatin1String("Remessa Detalhe Salvar Arquivo")) {
            w->setProperty("kevra_respondida", true);
            auto* diretorio = w->findChild<QLabel*>(QStringLiteral("lblDiretorio"));
            auto* nome = w->findChild<QLineEdit*>(QStringLiteral("edtArquivo"));
            if (diretorio && nome)
                destino = QDir(diretorio->text()).filePath(nome->text());
            std::printf("kevra_host: arquivo no diretório fixo da conta: %s\n", qPrintable(destino));
            clicaDepois(botao(w, "B_OK"));
            return true;
        }
        if (w->windowTitle() == QLatin1String("Arquivo de Remessa Detalhe")) {
            QAbstractButton* gerar = botao(w, "b_Enviar");
            if (!enviado && !jaEnviada && gerar && !gerar->isEnabled()) {
                jaEnviada = true;
                w->setProperty("kevra_respondida", true);
                std::printf("kevra_host: a remessa %s já foi enviada (o botão \"%s\" está desabilitado); "
                            "nada foi gerado (\"Desfazer Remessa\" a libera)\n",
                            qPrintable(chave), qPrintable(gerar->text().remove(u'&')));
                QTimer::singleShot(0, w, &QWidget::close);
            } else if (!enviado && !jaEnviada) {
                enviado = true;
                clicaEAguarda(gerar, gerado);
            } else if (gerado) {
                w->setProperty("kevra_respondida", true);
                // What the boleto service's flow recorded on the remittance, as the window shows it.
                const auto rotulo = [w](const char* nome) {
                    auto* l = w->findChild<QLabel*>(QString::fromLatin1(nome));
                    return l ? l->text().trimmed() : QString();
                };
                situacao = rotulo("DBT_Situacao");
                if (!situacao.isEmpty())
                    std::printf("kevra_host: remessa %s: tipo %s, situação %s, mensagem: %s\n", qPrintable(chave),
                                qPrintable(rotulo("DBT_Tipo")), qPrintable(situacao), qPrintable(rotulo("LBL_Msgs")));
                std::printf("kevra_host: a janela de detalhe ficou aberta\n");
                QTimer::singleShot(0, w, &QWidget::close);
            }
            return true;
        }
        return false;
    });
    QWidget* lista = abreListaNaoModal(remessa, QStringLiteral("Arquivo de Remessa"));
    auto* edit = lista ? lista->findChild<QLineEdit*>(QStringLiteral("EDT_ContaCorrente")) : nullptr;
    if (!edit)
        return 1;
    // The account's check may answer with a message box at once.
    edit->setText(conta);
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &saida);
    if (!escolheLinha(lista, QStringLiteral("Chave"), chave)) {
        std::printf("kevra_host: remessa %s não listada\n", qPrintable(chave));
        usuario.stop();
        lista->close();
        return 1;
    }
    alteraEFecha(lista, usuario);
    if (jaEnviada)
        return 1;
    std::printf("kevra_host: Gerar Arquivo %s\n", enviado ? "clicado" : "não alcançado");
    // The file the dialog accepted is the file the module wrote.
    if (!r.aceito.isEmpty())
        destino = r.aceito;
    const QFileInfo arquivo(destino);
    const bool escrito = !destino.isEmpty() && arquivo.isFile() && arquivo.lastModified() >= inicio;
    // The module's writers end with their message; the boleto service's flow records a state.
    const bool concluido = r.disse(QStringLiteral("Processo de Geração do Arquivo concluído!")) || !situacao.isEmpty();
    const bool feito = enviado && !r.erro && !r.desistiu && concluido && escrito;
    if (feito) {
        std::printf("kevra_host: arquivo gerado: %s\n", qPrintable(arquivo.absoluteFilePath()));
        std::printf("kevra_host: a remessa %s foi registrada como enviada%s\n", qPrintable(chave),
                    situacao.isEmpty() ? "" : qPrintable(QStringLiteral(" (situação %1)").arg(situacao)));
    } else if (concluido) {
        // The module recorded the remittance as sent: the run must not pretend nothing happened.
        std::printf("kevra_host: o módulo concluiu a geração e registrou a remessa %s, %s\n", qPrintable(chave),
                    destino.isEmpty() ? "mas nenhum arquivo foi escolhido"
                                      : qPrintable(QStringLiteral("mas o arquivo %1 %2")
                                                       .arg(arquivo.absoluteFilePath(),
                                                            arquivo.isFile() ? QStringLiteral("não foi reescrito agora")
                                                                             : QStringLiteral("não existe"))));
    } else {
        std::printf("kevra_host: nenhum arquivo gerado\n");
    }
    return feito ? 0 : 1;
}

// The user of --importa-retorno: the list searched from the day given, the return opened,
// "Importar Arquivo" clicked once; the file chosen; the detail window closed once the
// import has ended (and the processing, with `processa`). Done when the module said the
// import was concluded (and the processing).
int importaRetorno(FnJanela retorno, const QString& chave, const QString& arquivo, const QDate& desde, const QString& banco,
                   bool processa)
{
    bool clicado = false, importado = false;
    Respostas r;
    QTimer usuario;
    respondeJanelas(usuario, r, !processa, [&arquivo](const QString&) { return arquivo; }, [&](QWidget* w) {
        if (w->windowTitle() != QStringLiteral("Importação do Arquivo Retorno"))
            return false;
        if (!clicado) {
            clicado = true;
            clicaEAguarda(botao(w, "B_ImportarArquivo"), importado);
        } else if (importado) {
            w->setProperty("kevra_respondida", true);
            QTimer::singleShot(0, w, &QWidget::close);
        }
        return true;
    });
    QWidget* lista = abreListaNaoModal(retorno, QStringLiteral("Arquivo de Retorno"));
    if (!lista)
        return 1;
    if (desde.isValid())
        if (auto* inicial = lista->findChild<QDateEdit*>(QStringLiteral("cxDataInicial")))
            inicial->setDate(desde);
    if (!banco.isEmpty()) {
        auto* codigo = lista->findChild<QLineEdit*>(QStringLiteral("nedtCodBanco"));
        if (!codigo) {
            std::printf("kevra_host: o campo do banco não foi encontrado na lista de retornos\n");
            usuario.stop();
            lista->close();
            return 1;
        }
        codigo->setText(banco);
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(codigo, &saida);
    }
    if (QAbstractButton* localiza = botao(lista, "B_Localiza"))
        localiza->click();
    if (!escolheLinha(lista, QStringLiteral("Nº Retorno"), chave)) {
        std::printf("kevra_host: retorno %s não listado\n", qPrintable(chave));
        usuario.stop();
        lista->close();
        return 1;
    }
    alteraEFecha(lista, usuario);
    std::printf("kevra_host: Importar Arquivo %s\n", clicado ? "clicado" : "não alcançado");
    const bool feito =
        clicado && !r.erro && !r.desistiu && r.disseComeco(QStringLiteral("Processo de Importação de títulos do Arquivo concluído!"));
    std::printf("kevra_host: %s\n", feito ? "arquivo importado" : "nenhum arquivo importado");
    if (!processa)
        return feito ? 0 : 1;
    const bool processado = feito && r.disseComeco(QStringLiteral("Processamento concluído!"));
    std::printf("kevra_host: %s\n", processado ? "retorno processado" : "retorno não processado");
    return processado ? 0 : 1;
}

// The module beside this program's folder (lib/ next to bin/, in the build tree and in an
// installed prefix alike), else the one this program was built with.
QString bibliotecaPadrao()
{
    const QString aoLado = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/libM51872_KT77013.so"));
    return QFileInfo::exists(aoLado) ? QDir::cleanPath(QFileInfo(aoLado).absoluteFilePath()) : QStringLiteral(KT_DEFAULT_LIBRARY);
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
    // Every line the run prints is out before anything that ends the process abruptly.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--sem-aplicacao")
            return semAplicacao(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kevra"));
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({QStringLiteral("biblioteca"), QStringLiteral("Caminho do módulo."), QStringLiteral("caminho"),
                   bibliotecaPadrao()});
    cli.addOption({QStringLiteral("servidor"), QStringLiteral("SERVER NAME (pasta do socket/banco)."), QStringLiteral("servidor")});
    cli.addOption({QStringLiteral("usuario"), QStringLiteral("Usuário do banco."), QStringLiteral("usuario"), QStringLiteral("kevra")});
    cli.addOption({QStringLiteral("senha"), QStringLiteral("Senha do banco."), QStringLiteral("senha"),
                   qEnvironmentVariable("KT_PGSENHA", QStringLiteral("kevra"))});
    cli.addOption({QStringLiteral("empresa"), QStringLiteral("Empresa padrão."), QStringLiteral("empresa"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("sem-janela"), QStringLiteral("Conecta, chama as exportações e sai.")});
    cli.addOption({QStringLiteral("servico-demo"),
                   QStringLiteral("Atende como o serviço de boletos (PlugBoleto) de demonstração em 127.0.0.1 enquanto o programa roda.")});
    cli.addOption({QStringLiteral("sem-aplicacao"), QStringLiteral("Não cria a aplicação Qt antes de DBSyncXE.")});
    cli.addOption({QStringLiteral("abre-remessas"), QStringLiteral("Abre a lista de remessas (modal ou nao-modal) e sai."),
                   QStringLiteral("modo")});
    cli.addOption({QStringLiteral("abre-retornos"), QStringLiteral("Abre a lista de retornos (modal ou nao-modal) e sai."),
                   QStringLiteral("modo")});
    cli.addOption({QStringLiteral("captura"), QStringLiteral("Imagem PNG da lista aberta por --abre-remessas ou --abre-retornos."),
                   QStringLiteral("arquivo")});
    cli.addOption({QStringLiteral("gera-remessa"), QStringLiteral("Gera o arquivo da remessa da conta (CONTA:REMESSA) e sai."),
                   QStringLiteral("conta:remessa")});
    cli.addOption({QStringLiteral("pasta"), QStringLiteral("Pasta onde --gera-remessa salva o arquivo."), QStringLiteral("pasta")});
    cli.addOption({QStringLiteral("importa-retorno"), QStringLiteral("Importa um arquivo no retorno (RETORNO) e sai."),
                   QStringLiteral("retorno")});
    cli.addOption({QStringLiteral("arquivo"), QStringLiteral("Arquivo que --importa-retorno escolhe."), QStringLiteral("arquivo")});
    cli.addOption({QStringLiteral("banco"), QStringLiteral("Banco cuja lista de retornos --importa-retorno busca (padrão: o da empresa)."),
                   QStringLiteral("banco")});
    cli.addOption({QStringLiteral("desde"), QStringLiteral("Data inicial da busca de --importa-retorno (padrão: hoje)."),
                   QStringLiteral("dd/mm/aaaa")});
    cli.addOption({QStringLiteral("processa"), QStringLiteral("Com --importa-retorno, responde Sim e processa o retorno importado.")});
    // A wrong option is said in Portuguese and ends with 2, as every refusal of the host's
    // input does; Qt's own check would end with 1, in English.
    if (!cli.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "kevra_host: %s (veja --help)\n", qPrintable(ErroDeOpcao(cli)));
        return 2;
    }
    if (cli.isSet(QStringLiteral("help")))
        cli.showHelp(0);
    if (!cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kevra_host: argumento inesperado: %s (veja --help)\n", qPrintable(cli.positionalArguments().join(u' ')));
        return 2;
    }
    if (cli.isSet(QStringLiteral("gera-remessa"))) {
        static const QRegularExpression forma(QStringLiteral("^[^:]+:[^:]+$"));
        if (!forma.match(cli.value(QStringLiteral("gera-remessa"))).hasMatch()) {
            std::fprintf(stderr, "kevra_host: --gera-remessa espera CONTA:REMESSA (por exemplo 0012345:1), não \"%s\"\n",
                         qPrintable(cli.value(QStringLiteral("gera-remessa"))));
            return 2;
        }
    }
    QDate desde;
    if (cli.isSet(QStringLiteral("desde"))) {
        desde = QDate::fromString(cli.value(QStringLiteral("desde")), QStringLiteral("dd/MM/yyyy"));
        if (!desde.isValid()) {
            std::fprintf(stderr, "kevra_host: data inválida em --desde: %s (use dd/mm/aaaa)\n", qPrintable(cli.value(QStringLiteral("desde"))));
            return 2;
        }
    }
    if (cli.isSet(QStringLiteral("importa-retorno")) && !cli.isSet(QStringLiteral("arquivo"))) {
        std::fprintf(stderr, "kevra_host: --importa-retorno precisa de --arquivo ARQUIVO\n");
        return 2;
    }

    // The folder is checked before anything is generated; a relative one is taken from here.
    QString pasta;
    if (cli.isSet(QStringLiteral("pasta"))) {
        const QFileInfo info(cli.value(QStringLiteral("pasta")));
        if (!info.isDir()) {
            std::fprintf(stderr, "kevra_host: a pasta de --pasta não existe: %s\n", qPrintable(info.absoluteFilePath()));
            return 2;
        }
        pasta = info.absoluteFilePath();
    }

    QString servidor = cli.value(QStringLiteral("servidor"));
    if (servidor.isEmpty())
        servidor = iniciaBanco();
    if (servidor.isEmpty()) {
        std::fprintf(stderr, "kevra_host: não foi possível iniciar o banco de dados\n");
        return 2;
    }

    // Before the module reads its settings: the demo service's address goes into them.
    ServicoDemo servicoDemo;
    if (cli.isSet(QStringLiteral("servico-demo"))) {
        if (!servicoDemo.inicia()) {
            std::fprintf(stderr, "kevra_host: o serviço de boletos de demonstração não pôde escutar em 127.0.0.1\n");
            return 2;
        }
        std::printf("kevra_host: serviço de boletos de demonstração em %s\n", qPrintable(servicoDemo.base()));
    }

    Modulo m;
    const QByteArray caminho = cli.value(QStringLiteral("biblioteca")).toLocal8Bit();
    m.handle = dlopen(caminho.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        std::fprintf(stderr, "kevra_host: %s\n", dlerror());
        return 2;
    }
    std::printf("kevra_host: módulo %s\n", caminho.constData());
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

    if (cli.isSet(QStringLiteral("abre-remessas")) || cli.isSet(QStringLiteral("abre-retornos")))
        limitaDuracao();
    if (cli.isSet(QStringLiteral("abre-remessas"))) {
        codigo = m.remessa ? abreLista(m.remessa, QStringLiteral("Arquivo de Remessa"),
                                       cli.value(QStringLiteral("abre-remessas")) == QLatin1String("modal"),
                                       cli.value(QStringLiteral("captura")))
                           : 2;
    } else if (cli.isSet(QStringLiteral("abre-retornos"))) {
        codigo = m.retorno ? abreLista(m.retorno, QStringLiteral("Arquivo de Retorno"),
                                       cli.value(QStringLiteral("abre-retornos")) == QLatin1String("modal"),
                                       cli.value(QStringLiteral("captura")))
                           : 2;
    } else if (cli.isSet(QStringLiteral("gera-remessa"))) {
        limitaDuracao();
        codigo = m.remessa ? geraRemessa(m.remessa, cli.value(QStringLiteral("gera-remessa")), pasta) : 2;
    } else if (cli.isSet(QStringLiteral("importa-retorno"))) {
        limitaDuracao();
        // Processing renames the file it read to ".BAK": an example of the checkout is imported
        // from a copy, so that the checkout stays as it was.
        QString arquivo = QFileInfo(cli.value(QStringLiteral("arquivo"))).absoluteFilePath();
        QTemporaryDir copia;
        if (const QString fonte = QDir(QStringLiteral(KT_SOURCE_DIR)).canonicalPath();
            !fonte.isEmpty() && QFileInfo(arquivo).canonicalFilePath().startsWith(fonte + u'/')) {
            const QString destino = copia.filePath(QFileInfo(arquivo).fileName());
            if (!copia.isValid() || !QFile::copy(arquivo, destino)) {
                std::fprintf(stderr, "kevra_host: não foi possível copiar %s para uma pasta temporária\n", qPrintable(arquivo));
                codigo = 2;
            } else {
                std::printf("kevra_host: exemplo copiado para %s (o original fica como está)\n", qPrintable(destino));
                arquivo = destino;
            }
        }
        if (codigo == 0)
            codigo = m.retorno ? importaRetorno(m.retorno, cli.value(QStringLiteral("importa-retorno")), arquivo, desde,
                                                cli.value(QStringLiteral("banco")), cli.isSet(QStringLiteral("processa")))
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
            auto* b2 = new QPushButton(QStringLiteral("Retornos (não modal)"));
            QObject::connect(b2, &QPushButton::clicked, [&] { chama(m.retorno, false); });
            botoes->addWidget(b2);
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
