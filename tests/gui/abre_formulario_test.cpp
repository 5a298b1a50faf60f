#include "core/db/connection.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/servicos_janela.h"
#include "host/exports.h"
#include "host/inicializacao.h"
#include "remessa/janelas/arquivo_remessa.h"
#include "retorno/janelas/arquivo_retorno.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kt;

namespace {

// The workstation's clock, a fixed distance from the server's.
struct RelogioDeslocado : Relogio {
    qint64 deslocamentoMs;
    explicit RelogioDeslocado(qint64 d) : deslocamentoMs(d) {}
    QDateTime agora() const override { return DataHoraServidor(Conexao()).addMSecs(deslocamentoMs); }
};

// A list window of the tests: counts how often it was shown and closes itself.
struct JanelaDeTeste : QDialog {
    static inline int exibicoes = 0;
    static inline int vivas = 0;
    bool fechaSozinha;
    explicit JanelaDeTeste(bool fecha) : fechaSozinha(fecha) { ++vivas; }
    ~JanelaDeTeste() override { --vivas; }
    void showEvent(QShowEvent* e) override
    {
        ++exibicoes;
        QDialog::showEvent(e);
        if (fechaSozinha)
            QTimer::singleShot(0, this, &QDialog::accept);
    }
};

struct AbreFormulario : ::testing::Test {
    QPointer<QWidget> global;
    std::unique_ptr<Relogio> anterior;
    void SetUp() override
    {
        teste::ConectaTeste();
        teste::Roteiro().limpa();
        JanelaDeTeste::exibicoes = 0;
    }
    void TearDown() override
    {
        if (anterior)
            Relogio::instala(std::move(anterior));
        LiberaJanelasDoModulo();
    }
    // The clock the program had is kept once, so that TearDown puts that one back.
    void relogio(qint64 ms)
    {
        auto trocado = Relogio::instala(std::make_unique<RelogioDeslocado>(ms));
        if (!anterior)
            anterior = std::move(trocado);
    }
    void abre(bool modal, bool fecha = true)
    {
        AbreFormularioArquivo([fecha] { return new JanelaDeTeste(fecha); }, global, modal);
    }
};

constexpr qint64 kTresHoras = 3LL * 3600 * 1000;
const QString kAviso = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

TEST_F(AbreFormulario, ModalWithinThreeHoursShowsAndDestroys)
{
    const int antes = JanelaDeTeste::vivas;
    relogio(-kTresHoras);   // exactly three hours behind (at most a second less by the clock's tick)
    abre(true);
    EXPECT_EQ(JanelaDeTeste::exibicoes, 1);
    EXPECT_TRUE(teste::Roteiro().mostradas.empty());
    EXPECT_TRUE(global.isNull());
    EXPECT_EQ(JanelaDeTeste::vivas, antes);
}

TEST_F(AbreFormulario, ModalBeyondThreeHoursWarnsAndShowsNothing)
{
    const int antes = JanelaDeTeste::vivas;
    for (qint64 d : {-kTresHoras - 2000, kTresHoras + 2000}) {
        teste::Roteiro().limpa();
        relogio(d);
        abre(true);
        ASSERT_EQ(teste::Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(teste::Roteiro().mostradas[0].texto, kAviso);
        EXPECT_EQ(teste::Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));   // the module's one style
        EXPECT_EQ(teste::Roteiro().mostradas[0].botoes, Botoes::Ok);
    }
    EXPECT_EQ(JanelaDeTeste::exibicoes, 0);
    EXPECT_TRUE(global.isNull());
    EXPECT_EQ(JanelaDeTeste::vivas, antes);
}

TEST_F(AbreFormulario, ModelessSkipsTheClockAndLivesOn)
{
    relogio(-10 * kTresHoras);
    abre(false, false);
    QPointer<QWidget> primeira = global;
    ASSERT_FALSE(primeira.isNull());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(teste::Roteiro().mostradas.empty());
    abre(false, false);   // a second window opens and the global refers to it
    EXPECT_NE(global.data(), primeira.data());
    EXPECT_TRUE(primeira->isVisible());
    primeira->close();   // closing only hides it
    EXPECT_FALSE(primeira.isNull());
    LiberaJanelasDoModulo();
    EXPECT_TRUE(primeira.isNull());
    EXPECT_TRUE(global.isNull());
}

TEST_F(AbreFormulario, ClosedConnectionFailsWithTheDatabaseError)
{
    const int antes = JanelaDeTeste::vivas;
    Conexao().Close();
    for (bool modal : {true, false}) {
        EXPECT_THROW(abre(modal), DatabaseError);
        EXPECT_TRUE(global.isNull());
    }
    EXPECT_EQ(JanelaDeTeste::vivas, antes);
    EXPECT_EQ(JanelaDeTeste::exibicoes, 0);
}

// No list opens on a company the host did not give: without one (no "DEFAULT COMPANY", or
// one refused) both exports are refused with a message; with one, the list shows it, and a
// company refused afterwards leaves it so.
TEST(ExportacaoDaLista, OpensOnlyOnTheCompanyTheHostGave)
{
    teste::ConectaTeste();
    ConectaComTexto(QStringLiteral("SERVER NAME=%1\nUSER NAME=kevra\nPASSWORD=%2\n").arg(teste::ServidorTeste(), teste::SenhaTeste()));
    const auto recusa = [](void (*exportacao)(void*, bool), const char* nome) {
        try {
            exportacao(nullptr, false);
            ADD_FAILURE() << nome;
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Nenhuma empresa foi definida para o módulo: informe DEFAULT COMPANY no DBSyncXE ou "
                                                   "chame SetEmpresa antes de %1.")
                                        .arg(QString::fromLatin1(nome)));
        }
    };
    recusa(Ex_F_ArquivoRemessa, "Ex_F_ArquivoRemessa");
    recusa(Ex_F_ArquivoRetorno, "Ex_F_ArquivoRetorno");
    EXPECT_THROW(SetEmpresa(99), Erro);
    recusa(Ex_F_ArquivoRemessa, "Ex_F_ArquivoRemessa");
    EXPECT_TRUE(F_ArquivoRemessa.isNull());
    EXPECT_TRUE(F_ArquivoRetorno.isNull());

    SetEmpresa(12);
    EXPECT_THROW(SetEmpresa(99), Erro);
    Ex_F_ArquivoRemessa(nullptr, false);
    Ex_F_ArquivoRetorno(nullptr, false);
    ASSERT_FALSE(F_ArquivoRemessa.isNull());
    ASSERT_FALSE(F_ArquivoRetorno.isNull());
    for (auto [lista, combo] : {std::pair{F_ArquivoRemessa.data(), "DBKLP_Empresa"}, std::pair{F_ArquivoRetorno.data(), "comboEmpresas"}}) {
        auto* empresas = lista->findChild<QComboBox*>(QString::fromLatin1(combo));
        ASSERT_NE(empresas, nullptr) << combo;
        EXPECT_EQ(empresas->currentData().toDouble(), 12) << combo;
    }
    LiberaJanelasDoModulo();
}

// The windows' show handlers run pending events: a window closed by one of them before the
// modal loop starts ends the call instead of leaving it waiting on a hidden window; a window
// hidden for a while without ending its loop stays in it until it is closed.
TEST(ExibicaoModalJanela, ClosedDuringItsShowOrHiddenOnPurpose)
{
    struct FechaAoMostrar : QDialog {
        void showEvent(QShowEvent* e) override
        {
            QDialog::showEvent(e);
            QTimer::singleShot(0, this, &QDialog::accept);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } fecha;
    QTimer socorro;   // a hang becomes a failure, not a stuck run
    socorro.setSingleShot(true);
    QObject::connect(&socorro, &QTimer::timeout, [] { FAIL() << "the modal call did not return"; QCoreApplication::exit(1); });
    socorro.start(20000);
    EXPECT_EQ(ExibeModalmente(fecha), QDialog::Accepted);
    EXPECT_FALSE(fecha.isVisible());

    QDialog oculta;
    int passos = 0;
    QTimer::singleShot(0, &oculta, [&] {
        oculta.setProperty(kOcultaSemTerminar, true);
        oculta.hide();
        QTimer::singleShot(0, &oculta, [&] {
            ++passos;
            EXPECT_FALSE(oculta.isVisible());
            oculta.setProperty(kOcultaSemTerminar, false);
            oculta.show();
            QTimer::singleShot(0, &oculta, [&] {
                ++passos;
                oculta.reject();
            });
        });
    });
    EXPECT_EQ(ExibeModalmente(oculta), QDialog::Rejected);
    EXPECT_EQ(passos, 2);
    socorro.stop();
}

} // namespace
