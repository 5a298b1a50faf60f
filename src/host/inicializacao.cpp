#include "host/inicializacao.h"

#include "core/configuracao.h"
#include "core/data_hora.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/log.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/locale_janelas.h"
#include "forms/mensagens_qt.h"
#include "forms/pesquisa_global7.h"
#include "forms/servicos_janela.h"
#include "host/exports.h"
#include "remessa/janelas/arquivo_remessa.h"
#include "retorno/janelas/arquivo_retorno.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The application object under which the module made its widgets and other Qt objects
// that live beyond a call (the lookup dialog, the modeless lists, Qt's translator, the
// locale of the module's windows). They go before it does: with LibExit, or from its
// destructor when the host ends without LibExit (a routine Qt runs there). Once it is
// gone they are only forgotten: freed after it, they would crash the host.
QPointer<QCoreApplication> aplicacaoDosObjetos;
bool rotinaDeSaidaRegistrada = false;
// Set by exit() before the library's own finalization: Qt's globals are gone by then, so
// the unload touches nothing of Qt.
bool processoTerminando = false;
// The application object the module made for a host without one.
QApplication* aplicacaoPropria = nullptr;

void desligaDaAplicacao();

void liberaAplicacaoPropria()
{
    if (!aplicacaoPropria)
        return;
    LiberaObjetosQt();
    desligaDaAplicacao();
    delete aplicacaoPropria;
    aplicacaoPropria = nullptr;
}

void aoTerminarProcesso()
{
    processoTerminando = true;
    // A host without Qt that ends without LibExit: the module's own application goes here,
    // before the Qt globals the calls brought about (the routine is registered again after
    // each call, so that it runs before them).
    liberaAplicacaoPropria();
}

// After each call of a host without Qt.
void saidaDaAplicacaoPropria()
{
    if (aplicacaoPropria)
        std::atexit(aoTerminarProcesso);
}

void liberaNaSaidaDaAplicacao()
{
    // Qt has taken the routine off its list already.
    rotinaDeSaidaRegistrada = false;
    LiberaObjetosQt();
}

std::vector<QPointer<QWidget>>& janelasDoModulo()
{
    static std::vector<QPointer<QWidget>> j;
    return j;
}

bool aplicacaoViva() { return !aplicacaoDosObjetos.isNull() && aplicacaoDosObjetos == QCoreApplication::instance(); }

} // namespace

void LigaObjetosAAplicacao()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static bool saidaRegistrada = false;
    if (!saidaRegistrada) {
        // Registered once the host's main has begun, so that exit() runs it before the
        // library's finalization, whether the library is linked or loaded.
        std::atexit(aoTerminarProcesso);
        saidaRegistrada = true;
    }
    if (aplicacaoDosObjetos != app) {
        aplicacaoDosObjetos = app;
        if (!rotinaDeSaidaRegistrada) {
            qAddPostRoutine(liberaNaSaidaDaAplicacao);
            rotinaDeSaidaRegistrada = true;
        }
    }
}

void InicializaBiblioteca()
{
    InicializaNucleo();
    // A host without Qt gets its application object from DBSyncXE, which creates the
    // lookup dialog then.
    CriaPesquisaGlobal();
    if (F_PesquisaGlobal7)
        LigaObjetosAAplicacao();
    InstalaLayoutsExportados();
    kt::Log::info(QStringLiteral("módulo carregado"));
}

void RegistraJanelaDoModulo(QWidget* janela)
{
    LigaObjetosAAplicacao();
    janelasDoModulo().emplace_back(janela);
}

void LiberaJanelasDoModulo()
{
    auto janelas = std::move(janelasDoModulo());
    janelasDoModulo().clear();
    for (auto& j : janelas)
        delete j.data();
}

void LiberaObjetosQt()
{
    if (!aplicacaoViva()) {
        // Their application is gone (and with it what they needed): forgotten, not freed.
        janelasDoModulo().clear();
        EsquecePesquisaGlobal();
        EsqueceTraducoesQt();
        return;
    }
    LiberaJanelasDoModulo();
    DestroiPesquisaGlobal();
    RemoveTraducoesQt();
    kt::RemoveLocaleDasJanelas();
}

void FinalizaBiblioteca()
{
    LiberaObjetosQt();
    FinalizaNucleo();
}

void ExibeModal(QWidget* janela)
{
    if (auto* d = qobject_cast<QDialog*>(janela)) {
        kt::ExibeModalmente(*d);
        return;
    }
    janela->setWindowModality(Qt::ApplicationModal);
    kt::MostraEAguarda(*janela);
}

namespace {

// The windows a global has referred to, newest last: when the one it names goes, it names
// the newest one still open, so that closing a modal list leaves the others reachable.
std::map<QPointer<QWidget>*, std::vector<QPointer<QWidget>>>& janelasDoGlobal()
{
    static std::map<QPointer<QWidget>*, std::vector<QPointer<QWidget>>> j;
    return j;
}

void defineGlobal(QPointer<QWidget>& global, QWidget* janela)
{
    janelasDoGlobal()[&global].emplace_back(janela);
    global = janela;
    QObject::connect(janela, &QObject::destroyed, [&global, janela] {
        auto& vivas = janelasDoGlobal()[&global];
        vivas.erase(std::remove_if(vivas.begin(), vivas.end(),
                                   [janela](const QPointer<QWidget>& w) { return w.isNull() || w.data() == janela; }),
                    vivas.end());
        if (global.isNull() || global.data() == janela)
            global = vivas.empty() ? nullptr : vivas.back().data();
    });
}

} // namespace

void AbreFormularioArquivo(const std::function<QWidget*()>& cria, QPointer<QWidget>& global, bool modal)
{
    QWidget* janela = cria();
    defineGlobal(global, janela);
    auto destroi = [&] {
        if (global == janela)
            global = nullptr;
        delete janela;
    };
    QDateTime servidor, local;
    try {
        servidor = DataHoraServidor(Conexao());
        local = kt::Relogio::atual().agora();
    } catch (...) {
        destroi();
        throw;
    }
    if (!modal) {
        RegistraJanelaDoModulo(janela);
        janela->show();
        return;
    }
    try {
        if (RelogiosDivergem(servidor, local))
            kt::Aviso(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        else
            ExibeModal(janela);
    } catch (...) {
        destroi();
        throw;
    }
    destroi();
}

namespace {
QTranslator* traducoesQt = nullptr;
} // namespace

bool InstalaTraducoesQt()
{
    if (traducoesQt)
        return true;
    auto* t = new QTranslator;
    // "qt_pt_BR" pulls in qtbase_pt_BR and the other modules' files that exist.
    if (!t->load(kt::LocaleDoModulo(), QStringLiteral("qt"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traducoesQt = t;
    LigaObjetosAAplicacao();
    return true;
}

void RemoveTraducoesQt()
{
    if (!traducoesQt)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(traducoesQt);
    delete traducoesQt;
    traducoesQt = nullptr;
}

void EsqueceTraducoesQt() { traducoesQt = nullptr; }

// ---------------------------------------------------------------- exports

namespace {
int argcModulo = 1;
char nomeModulo[] = "M51872_KT77013";
char* argvModulo[] = {nomeModulo, nullptr};
// An export's failure reaches the host as raised, and the log has it too.
template <class F>
void exportacao(const char* nome, F&& chamada)
{
    const auto depois = qScopeGuard(saidaDaAplicacaoPropria);
    try {
        chamada();
    } catch (const std::exception& e) {
        kt::Log::error(QString::fromLatin1(nome), e);
        throw;
    }
}

// What every export but DBSyncXE needs: a module that DBSyncXE started and connected (not
// released by LibExit since).
void exigeConexao(const char* nome)
{
    if (!Global_Library || !Global_Library->DBXConnection.Connected())
        throw Erro(QStringLiteral("O módulo não está conectado ao banco de dados: %1 só pode ser chamada depois de um "
                                  "DBSyncXE bem-sucedido.")
                       .arg(QString::fromLatin1(nome)));
}

// A window export also needs Qt's widgets and a company the host gave.
void exigeJanela(const char* nome)
{
    exigeConexao(nome);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Erro(QStringLiteral("As janelas do módulo precisam de uma aplicação com janelas (QApplication), e o programa "
                                  "criou uma aplicação sem elas: %1 não pode abrir a lista.")
                       .arg(QString::fromLatin1(nome)));
    if (Global_Library->Empresa() == 0)
        throw Erro(QStringLiteral("Nenhuma empresa foi definida para o módulo: informe DEFAULT COMPANY no DBSyncXE ou chame "
                                  "SetEmpresa antes de %1.")
                       .arg(QString::fromLatin1(nome)));
}

void abreLista(const char* nome, const std::function<QWidget*()>& cria, QPointer<QWidget>& global, bool modal)
{
    exportacao(nome, [&] {
        exigeJanela(nome);
        AbreFormularioArquivo(cria, global, modal);
    });
}

void desligaDaAplicacao()
{
    if (rotinaDeSaidaRegistrada)
        qRemovePostRoutine(liberaNaSaidaDaAplicacao);
    rotinaDeSaidaRegistrada = false;
    aplicacaoDosObjetos = nullptr;
}

} // namespace

KT_API void DBSyncXE(void*, void*, const char* textoConexao)
{
    // Modal windows and message boxes need an application object.
    if (!QCoreApplication::instance())
        aplicacaoPropria = new QApplication(argcModulo, argvModulo);
    // After LibExit the module starts again as when it was loaded.
    InicializaNucleo();
    InstalaLayoutsExportados();
    CriaPesquisaGlobal();
    LigaObjetosAAplicacao();
    InstalaTraducoesQt();
    kt::InstalaLocaleDasJanelas();
    if (!kt::Mensagens::instalado())
        kt::Mensagens::instala(std::make_unique<kt::MensagensQt>());
    const auto depois = qScopeGuard(saidaDaAplicacaoPropria);
    ConectaComTexto(QString::fromLocal8Bit(textoConexao ? textoConexao : ""));
}

KT_API void SetEmpresa(double empresa)
{
    exportacao("SetEmpresa", [empresa] {
        exigeConexao("SetEmpresa");
        Global_Library->SetEmpresa(empresa);
    });
}

KT_API void Ex_F_ArquivoRemessa(void*, bool modal)
{
    abreLista("Ex_F_ArquivoRemessa", [] { return new TF_ArquivoRemessa(); }, F_ArquivoRemessa, modal);
}

KT_API void Ex_F_ArquivoRetorno(void*, bool modal)
{
    abreLista("Ex_F_ArquivoRetorno", [] { return new TF_ArquivoRetorno(); }, F_ArquivoRetorno, modal);
}

KT_API void LibExit()
{
    kt::Log::info(QStringLiteral("LibExit: módulo finalizado"));
    // Everything of the module goes here, while the application it was made under is
    // there: a host that links the library unloads it at its exit, after the host's
    // application and Qt's own globals are gone.
    FinalizaBiblioteca();
    desligaDaAplicacao();
    liberaAplicacaoPropria();
}

// Called when the module is unloaded. By dlclose, Qt is whole: what LibExit releases goes
// now. At the process's exit Qt's globals are gone already: nothing of Qt is touched, and
// what the module holds goes with the process.
void DescarregaModulo()
{
    if (processoTerminando)
        return;
    FinalizaBiblioteca();
    desligaDaAplicacao();
    liberaAplicacaoPropria();
}
