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
#include <QTranslator>

#include <algorithm>
#include <map>
#include <vector>

void InicializaBiblioteca()
{
    InicializaNucleo();
    // A host without Qt gets its application object from DBSyncXE, which creates the
    // lookup dialog then.
    CriaPesquisaGlobal();
    InstalaLayoutsExportados();
    kt::Log::info(QStringLiteral("módulo carregado"));
}

namespace {
std::vector<QPointer<QWidget>>& janelasDoModulo()
{
    static std::vector<QPointer<QWidget>> j;
    return j;
}
} // namespace

void RegistraJanelaDoModulo(QWidget* janela) { janelasDoModulo().emplace_back(janela); }

void LiberaJanelasDoModulo()
{
    auto janelas = std::move(janelasDoModulo());
    janelasDoModulo().clear();
    for (auto& j : janelas)
        delete j.data();
}

void FinalizaBiblioteca()
{
    DestroiPesquisaGlobal();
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
        servidor = DataHoraServidor();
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
    // Qt's own dialogs (files, calendars) write dates, sizes and types as a Brazilian
    // clerk reads them, whatever locale the host process runs with.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (traducoesQt)
        return true;
    auto* t = new QTranslator;
    // "qt_pt_BR" pulls in qtbase_pt_BR and the other modules' files that exist.
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traducoesQt = t;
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

// ---------------------------------------------------------------- exports

namespace {
int argcModulo = 1;
char nomeModulo[] = "M51872_KT77013";
char* argvModulo[] = {nomeModulo, nullptr};
QApplication* aplicacaoPropria = nullptr;
} // namespace

KT_API void DBSyncXE(void*, void*, const char* textoConexao)
{
    // Modal windows and message boxes need an application object.
    if (!QCoreApplication::instance())
        aplicacaoPropria = new QApplication(argcModulo, argvModulo);
    InstalaTraducoesQt();
    if (Global_Library)
        CriaPesquisaGlobal();
    if (!kt::Mensagens::instalado())
        kt::Mensagens::instala(std::make_unique<kt::MensagensQt>());
    ConectaComTexto(QString::fromLocal8Bit(textoConexao ? textoConexao : ""));
}

KT_API void SetEmpresa(double empresa)
{
    if (!Global_Library)
        throw Erro(QStringLiteral("Módulo não inicializado: Global_Library não existe."));
    Global_Library->SetEmpresa(empresa);
}

KT_API void Ex_F_ArquivoRemessa(void*, bool modal)
{
    AbreFormularioArquivo([] { return new TF_ArquivoRemessa(); }, F_ArquivoRemessa, modal);
}

KT_API void Ex_F_ArquivoRetorno(void*, bool modal)
{
    AbreFormularioArquivo([] { return new TF_ArquivoRetorno(); }, F_ArquivoRetorno, modal);
}

namespace {
// The application object the module made for a host without one, and what it owns.
void LiberaAplicacaoPropria()
{
    if (!aplicacaoPropria)
        return;
    LiberaJanelasDoModulo();
    RemoveTraducoesQt();
    delete aplicacaoPropria;
    aplicacaoPropria = nullptr;
}
} // namespace

KT_API void LibExit()
{
    kt::Log::info(QStringLiteral("LibExit: módulo finalizado"));
    FinalizaBiblioteca();
    // Here, not when the library is unloaded: a host that links the library unloads it at
    // its exit, after Qt's own globals are gone, and an application object freed then
    // would crash the host on its way out.
    LiberaAplicacaoPropria();
}

// Called when the module is unloaded: what the application object still owns goes with it.
void DescarregaModulo()
{
    LiberaJanelasDoModulo();
    FinalizaBiblioteca();
    LiberaAplicacaoPropria();
    RemoveTraducoesQt();
}
