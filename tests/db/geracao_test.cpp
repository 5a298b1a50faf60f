// The generation engine on the real database: producing the file through the writer named
// on the account or bank (or through CobreBemX), what a produced file records and what a
// refused or failed one leaves alone, the seal refusing the file, the titles' remittance
// type inside the replication mode, the lookups, the file name with its day counter and
// the hand-over of a service account's instructions.
#include "core/erros.h"
#include "core/global_library.h"
#include "forms/preview7.h"
#include "remessa/geracao.h"
#include "remessa/geracao_remessa.h"
#include "remessa/janelas/janelas_geracao.h"
#include "remessa/janelas/divergencia_homologacao.h"
#include "remessa/homologacao.h"
#include "support/banco_teste.h"
#include "support/geracao_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTableView>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {


struct Geracao : ::testing::Test {
    QTemporaryDir pasta;
    void SetUp() override
    {
        PreparaGeracao();
        Roteiro().limpa();
        RoteiroModal().limpa();
    }
};

// How a call ended.
struct Saida {
    bool produzido = false;
    bool abortou = false;
    QString erro;
};

template <class F>
Saida Executa(F&& f)
{
    Saida s;
    try {
        s.produzido = f();
    } catch (const EAbort&) {
        s.abortou = true;
    } catch (const Erro& e) {
        s.erro = e.mensagem();
    }
    return s;
}

// Every file under the folder, relative to it.
QStringList Arquivos(const QString& pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}

QString Registro(double remessa)
{
    return ValorSql(QStringLiteral("SELECT concat_ws('|', nome_arquivo, usuario, data_envio = current_date)"
                                   " FROM kevra_fin.remessa WHERE sequencial_remessa = %1").arg(remessa));
}

QString TiposDosTitulos(double remessa)
{
    return ValorSql(QStringLiteral("SELECT string_agg(COALESCE(t.tipo_remessa, '-'), ',' ORDER BY t.sequencial_titulo_receber)"
                                   "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber IN"
                                   " (SELECT sequencial_titulo_receber FROM kevra_fin.instrucao_titulo"
                                   "   WHERE sequencial_remessa = %1)").arg(remessa));
}

QString Diretorios(double conta)
{
    return ValorSql(QStringLiteral("SELECT concat_ws('|', (SELECT diretorio_remessa FROM kevra_fin.parametros"
                                   " WHERE codigo_empresa = 78), diretorio_remessa_conta) FROM kevra_fin.conta_corrente"
                                   " WHERE sequencial_conta_corrente = %1").arg(conta));
}

// The generation's two moments, as a test steps in there, installed for the test's scope.
class Momentos {
public:
    std::function<void()> antesDoCommit, antesDaContagem;

    Momentos() { anterior_ = TMomentosGeracao::instala(std::make_unique<Instalado>(*this)); }
    ~Momentos() { TMomentosGeracao::instala(std::move(anterior_)); }
    Momentos(const Momentos&) = delete;
    Momentos& operator=(const Momentos&) = delete;

private:
    class Instalado : public TMomentosGeracao {
    public:
        explicit Instalado(Momentos& m) : m_(m) {}
        void AntesDoCommitRemessa() override
        {
            if (m_.antesDoCommit)
                m_.antesDoCommit();
        }
        void AntesDaContagemDivergencias() override
        {
            if (m_.antesDaContagem)
                m_.antesDaContagem();
        }

    private:
        Momentos& m_;
    };
    std::unique_ptr<TMomentosGeracao> anterior_;
};

Saida Produz(double remessa, double conta, const QString& nomeArquivo, bool fixo, int itemLayout = 1)
{
    ContextoBanco ctx;
    ctx.itemLayout = itemLayout;
    ctx.Abre(remessa, kBancoGeracao, conta, kEmpresaGeracao);
    ctx.DefineNomeArquivo(nomeArquivo);
    RemessaDaLista lista(remessa);
    InstrucoesDaRemessa instrucoes(remessa);
    TGeracaoRemessa g;
    g.sessao = &ctx;
    g.remessa = &lista.cds;
    g.instrucoes = &instrucoes;
    g.codigoBanco = kBancoGeracao;
    g.codigoEmpresa = kEmpresaGeracao;
    g.sequencialContaCorrente = conta;
    g.diretorioFixo = fixo;
    TJanelasGeracaoQt janelas;
    g.janelas = &janelas;
    return Executa([&] { return ProduzArquivoRemessa(g); });
}

// A produced file is recorded on the remittance, its save-dialog directory on the company
// and account, and the titles get the account's type; a name that is not a layout export,
// a writer that refuses the layout and a writer that fails each show their message and
// record nothing, and leave no file.
TEST_F(Geracao, ProducesTheFileAndRecordsItOnlyWhenItWasWritten)
{
    struct Caso {
        const char* nome;
        double remessa;
        double conta;
        const char* ajuste;       // SQL before the generation
        int itemLayout;
        const char* arquivo;      // under the test folder
        bool fixo;
        bool produz;
        bool aborta;
        bool falha;               // an error other than the abort
        QStringList mensagens;
    };
    const QString recusa = QStringLiteral("Layout \"CNAB240\" não disponível para o Banco Bradesco.");
    const std::vector<Caso> casos = {
        {"bank's writer, save dialog", kRemessaPares, kContaGeracao, "", 1, "FX0503001.REM", false, true, false, false,
         {kGeracaoConcluida}},
        {"account's writer, fixed directory", kRemessaPares, kContaGeracao,
         "UPDATE kevra_fin.conta_corrente SET remessa_cobranca_eletronica = 'ex_gera_remessa_cobranca_bradesco_generica'"
         " WHERE sequencial_conta_corrente = 9801",
         1, "FIXO.REM", true, true, false, false, {kGeracaoConcluida}},
        {"CobreBemX account", kRemessaCobreBemX, kContaCobreBemX, "", 1, "CBX0503001.REM", false, true, false, false,
         {kGeracaoConcluida}},
        {"name not among the exports", kRemessaPares, kContaGeracao,
         "UPDATE kevra_fin.conta_corrente SET remessa_cobranca_eletronica = 'ex_gera_remessa_cobranca_inexistente'"
         " WHERE sequencial_conta_corrente = 9801",
         1, "FX0503001.REM", false, false, false, false, {kGeracaoNaoGerada}},
        {"an export that is not a writer", kRemessaPares, kContaGeracao,
         "UPDATE kevra_fin.conta_corrente SET remessa_cobranca_eletronica = 'LibExit' WHERE sequencial_conta_corrente = 9801",
         1, "FX0503001.REM", false, false, false, false, {kGeracaoNaoGerada}},
        {"no writer named", kRemessaPares, kContaGeracao,
         "UPDATE kevra_fin.banco SET remessa_cobranca_eletronica = NULL WHERE codigo_banco = 998", 1, "FX0503001.REM",
         false, false, false, false, {kGeracaoNaoGerada}},
        {"writer refuses the layout", kRemessaPares, kContaGeracao, "", 0, "FX0503001.REM", false, false, true, false,
         {recusa}},
        {"writer fails", kRemessaPares, kContaGeracao, "", 1, "sem_pasta/FX0503001.REM", false, false, false, true, {}},
        {"component fails", kRemessaCobreBemX, kContaCobreBemX, "", 1, "sem_pasta/CBX.REM", false, false, false, false,
         {kGeracaoNaoGerada}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PreparaGeracao();
        Conexao().exec(QString::fromUtf8(c.ajuste).isEmpty() ? QStringLiteral("SELECT 1") : QString::fromUtf8(c.ajuste));
        Roteiro().limpa();
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QString::fromUtf8(c.arquivo));
        const Saida s = Produz(c.remessa, c.conta, caminho, c.fixo, c.itemLayout);
        EXPECT_EQ(s.produzido, c.produz);
        EXPECT_EQ(s.abortou, c.aborta);
        EXPECT_EQ(!s.erro.isEmpty(), c.falha) << s.erro.toStdString();
        EXPECT_EQ(Roteiro().textos(), c.mensagens);
        if (c.produz) {
            EXPECT_EQ(Arquivos(dir.path()), QStringList{QString::fromUtf8(c.arquivo)});
            EXPECT_EQ(Registro(c.remessa), caminho + QStringLiteral("|kevra|t"));
            EXPECT_EQ(Diretorios(c.conta), c.fixo ? QString() : dir.path() + u'|' + dir.path());
            EXPECT_EQ(TiposDosTitulos(c.remessa), c.remessa == kRemessaPares ? QStringLiteral("MM,MM,MM")
                                                                              : QStringLiteral("MM"));
        } else {
            EXPECT_EQ(Arquivos(dir.path()), QStringList());
            EXPECT_EQ(Registro(c.remessa), QString());
            EXPECT_EQ(Diretorios(c.conta), QString());
            EXPECT_EQ(TiposDosTitulos(c.remessa), c.remessa == kRemessaPares ? QStringLiteral("-,-,-") : QStringLiteral("-"));
        }
    }
}

// A remittance whose titles the bank would refuse: the writer gathers every refusal, the
// generation shows them in one list (TF_RecusasRemessa) with the bank's motive, and writes
// no file, stamps nothing, keeps no directory and leaves the titles' type as it was; no
// "concluído". Once the data are mended the same remittance generates.
TEST_F(Geracao, RefusedTitlesAreListedAndNothingIsWrittenNorStamped)
{
    Connection& c = Conexao();
    struct Repoe {
        Connection& c;
        ~Repoe()
        {
            ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.cliente SET cgc = '33.444.555/0001-81' WHERE codigo_cliente = 98001"));
            c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 200.00 WHERE sequencial_titulo_receber = 98102"));
        }
    } repoe{c};
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.cliente SET cgc = '33.444.555/0001-00' WHERE codigo_cliente = 98001"));
    c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 0 WHERE sequencial_titulo_receber = 98102"));
    std::vector<QStringList> linhas;
    RoteiroModal().roteiros.push_back([&](QDialog& janela) {
        auto* grade = janela.findChild<QTableView*>(QStringLiteral("cxGrid1"));
        ASSERT_NE(grade, nullptr);
        QAbstractItemModel* m = grade->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList l;
            for (int k : {0, 1, 2, 5})
                l << m->index(r, k).data().toString();
            linhas.push_back(l);
        }
        janela.reject();
    });
    const Saida s = Produz(kRemessaPares, kContaGeracao, pasta.filePath(QStringLiteral("FX0503001.REM")), false);
    EXPECT_FALSE(s.produzido);
    EXPECT_TRUE(s.abortou) << s.erro.toStdString();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TF_RecusasRemessa")});
    EXPECT_EQ(Roteiro().textos(), QStringList());
    const QString cnpj = QString::fromUtf8("Bradesco: motivo 02/46 \"Tipo/num. de inscrição do Sacado inválidos\"");
    const std::vector<QStringList> esperadas = {
        {QStringLiteral("G-98101"), QStringLiteral("CPF_CNPJ_CLIENTE"), QStringLiteral("221 a 234"), cnpj},
        {QStringLiteral("G-98102"), QStringLiteral("VALOR"), QStringLiteral("127 a 139"),
         QString::fromUtf8("Bradesco: motivo 03/20 \"Valor do Título inválido\"")},
        {QStringLiteral("G-98102"), QStringLiteral("CPF_CNPJ_CLIENTE"), QStringLiteral("221 a 234"), cnpj},
        {QStringLiteral("G-98103"), QStringLiteral("CPF_CNPJ_CLIENTE"), QStringLiteral("221 a 234"), cnpj},
    };
    EXPECT_EQ(linhas, esperadas);
    EXPECT_EQ(Arquivos(pasta.path()), QStringList());
    EXPECT_EQ(Registro(kRemessaPares), QString());
    EXPECT_EQ(Diretorios(kContaGeracao), QString());
    EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("-,-,-"));

    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.cliente SET cgc = '33.444.555/0001-81' WHERE codigo_cliente = 98001"));
    c.exec(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 200.00 WHERE sequencial_titulo_receber = 98102"));
    RoteiroModal().limpa();
    const Saida depois = Produz(kRemessaPares, kContaGeracao, pasta.filePath(QStringLiteral("FX0503001.REM")), false);
    EXPECT_TRUE(depois.produzido) << depois.erro.toStdString();
    EXPECT_EQ(Arquivos(pasta.path()), QStringList{QStringLiteral("FX0503001.REM")});
    EXPECT_EQ(RoteiroModal().exibidas, QStringList());
}

// The file goes in place in the stamp's transaction: a session lost between the two (after
// the rename, before the commit) puts the old file back or leaves none, stamps nothing and
// says no "concluído"; a generation that commits replaces the old file. Nothing is left
// beside the target either way.
TEST_F(Geracao, FileAndStampChangeTogetherOrNotAtAll)
{
    struct Caso {
        const char* nome;
        bool arquivoAnterior;
        bool derruba;
    };
    const std::vector<Caso> casos = {
        {"lost after the rename, an old file", true, true},
        {"lost after the rename, no old file", false, true},
        {"committed, an old file", true, false},
    };
    const QByteArray antigo = "REMESSA ANTERIOR\r\n";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PreparaGeracao();
        Roteiro().limpa();
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QStringLiteral("FX0503001.REM"));
        if (c.arquivoAnterior) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(antigo);
        }
        QByteArray instalado;
        Momentos momentos;
        momentos.antesDoCommit = [&] {
            QFile f(caminho);
            if (f.open(QIODevice::ReadOnly))
                instalado = f.readAll();
            if (c.derruba)
                EncerraSessao(Conexao().backendPid());
        };
        const Saida s = Produz(kRemessaPares, kContaGeracao, caminho, false);
        momentos.antesDoCommit = nullptr;
        EXPECT_TRUE(instalado.startsWith("0"));   // the new file was in place before the commit
        EXPECT_EQ(Arquivos(dir.path()), c.arquivoAnterior || !c.derruba ? QStringList{QStringLiteral("FX0503001.REM")}
                                                                        : QStringList());
        QFile f(caminho);
        if (c.derruba) {
            EXPECT_FALSE(s.produzido);
            EXPECT_FALSE(s.erro.isEmpty());
            EXPECT_EQ(Roteiro().textos(), QStringList());
            EXPECT_EQ(Registro(kRemessaPares), QString());
            if (c.arquivoAnterior) {
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), antigo);
            }
        } else {
            EXPECT_TRUE(s.produzido) << s.erro.toStdString();
            EXPECT_EQ(Roteiro().textos(), QStringList{kGeracaoConcluida});
            EXPECT_EQ(Registro(kRemessaPares), caminho + QStringLiteral("|kevra|t"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), instalado);
        }
    }
}

// A trigger of the owner's counts every row the generation writes (in a sequence, which no
// rollback takes back) and ends the module's own session at the k-th; the counting stops
// when the test ends.
class FalhaNaEscrita {
public:
    FalhaNaEscrita()
    {
        ExecutaComoDono(QStringLiteral(
            "CREATE SEQUENCE IF NOT EXISTS public.kt_escritas;"
            "GRANT SELECT ON SEQUENCE public.kt_escritas TO PUBLIC;"
            "CREATE TABLE IF NOT EXISTS public.kt_falha_escrita (alvo bigint NOT NULL, pid int NOT NULL);"
            "DELETE FROM public.kt_falha_escrita;"
            "CREATE OR REPLACE FUNCTION public.kt_conta_escrita() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $f$"
            " DECLARE f record; n bigint;"
            " BEGIN"
            "  SELECT * INTO f FROM public.kt_falha_escrita;"
            "  IF f IS NULL OR f.pid <> pg_backend_pid() THEN RETURN NULL; END IF;"
            "  n := nextval('public.kt_escritas');"
            "  IF n = f.alvo THEN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); END IF;"
            "  RETURN NULL;"
            " END $f$;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.remessa;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.parametros;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.conta_corrente;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.titulo_receber;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.homologacao_boleto;"
            "DROP TRIGGER IF EXISTS kt_conta_escrita ON kevra_fin.historico_homologacao;"
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.remessa"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita();"
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.parametros"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita();"
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.conta_corrente"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita();"
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.titulo_receber"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita();"
            // The seal of a pair in homologation and its history row.
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.homologacao_boleto"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita();"
            "CREATE TRIGGER kt_conta_escrita AFTER INSERT OR UPDATE OR DELETE ON kevra_fin.historico_homologacao"
            "  FOR EACH ROW EXECUTE FUNCTION public.kt_conta_escrita()"));
    }
    ~FalhaNaEscrita()
    {
        try {
            ExecutaComoDono(QStringLiteral("DROP TRIGGER kt_conta_escrita ON kevra_fin.remessa;"
                                           "DROP TRIGGER kt_conta_escrita ON kevra_fin.parametros;"
                                           "DROP TRIGGER kt_conta_escrita ON kevra_fin.conta_corrente;"
                                           "DROP TRIGGER kt_conta_escrita ON kevra_fin.titulo_receber;"
                                           "DROP TRIGGER kt_conta_escrita ON kevra_fin.homologacao_boleto;"
                                           "DROP TRIGGER kt_conta_escrita ON kevra_fin.historico_homologacao;"
                                           "DELETE FROM public.kt_falha_escrita"));
        } catch (const std::exception&) {
        }
    }
    FalhaNaEscrita(const FalhaNaEscrita&) = delete;
    FalhaNaEscrita& operator=(const FalhaNaEscrita&) = delete;

    // Counting the module's session from 1; alvo 0 only counts.
    static void Arma(long long alvo)
    {
        Conexao().exec(QStringLiteral("SELECT 1"));   // a session of its own, opened again if it was lost
        ExecutaComoDono(QStringLiteral("ALTER SEQUENCE public.kt_escritas RESTART WITH 1; DELETE FROM public.kt_falha_escrita;"
                                       "INSERT INTO public.kt_falha_escrita VALUES (%1, %2)")
                            .arg(alvo)
                            .arg(Conexao().backendPid()));
    }
    // How many rows were counted since Arma.
    static int Contadas()
    {
        ExecutaComoDono(QStringLiteral("DELETE FROM public.kt_falha_escrita"));
        return ValorSql(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM public.kt_escritas")).toInt();
    }
};

// The session ends at every row the generation writes, one fault per run: each run leaves
// the state before the generation (no file, nothing recorded, and a message saying so) or,
// when no fault is met, the state after it; never a part of it.
TEST_F(Geracao, ASessionEndedAtAnyRowWriteLeavesAllOrNothing)
{
    const FalhaNaEscrita falha;
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("FX0503001.REM"));
    FalhaNaEscrita::Arma(0);
    ASSERT_TRUE(Produz(kRemessaPares, kContaGeracao, caminho, false).produzido);
    const int escritas = FalhaNaEscrita::Contadas();
    // The stamp, the company's and the account's directory and the three titles.
    ASSERT_GE(escritas, 6);
    for (int k = 1; k <= escritas + 1; ++k) {
        SCOPED_TRACE(k);
        PreparaGeracao();
        Roteiro().limpa();
        QFile::remove(caminho);
        FalhaNaEscrita::Arma(k);
        const Saida s = Produz(kRemessaPares, kContaGeracao, caminho, false);
        FalhaNaEscrita::Contadas();
        if (k <= escritas) {
            EXPECT_FALSE(s.produzido);
            EXPECT_TRUE(s.erro.startsWith(QStringLiteral("A geração do arquivo de remessa foi interrompida: nenhum arquivo "
                                                         "foi gravado em \"") + caminho + QStringLiteral("\"; no banco de dados nada foi gravado")))
                << s.erro.toStdString();
            EXPECT_EQ(Roteiro().textos(), QStringList());
            EXPECT_EQ(Arquivos(dir.path()), QStringList());
            EXPECT_EQ(Registro(kRemessaPares), QString());
            EXPECT_EQ(Diretorios(kContaGeracao), QString());
            EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("-,-,-"));
        } else {
            EXPECT_TRUE(s.produzido) << s.erro.toStdString();
            EXPECT_EQ(Roteiro().textos(), QStringList{kGeracaoConcluida});
            EXPECT_EQ(Arquivos(dir.path()), QStringList{QStringLiteral("FX0503001.REM")});
            EXPECT_EQ(Registro(kRemessaPares), caminho + QStringLiteral("|kevra|t"));
            EXPECT_EQ(Diretorios(kContaGeracao), dir.path() + u'|' + dir.path());
            EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("MM,MM,MM"));
        }
    }
}

// One generation of a remittance at a time: while another session holds the remittance's
// lock the generation is refused, naming its user, and nothing is written; the lock goes
// with the job that took it, and with its session.
TEST_F(Geracao, ARemittanceIsGeneratedByOneSessionAtATime)
{
    Connection outra(QStringLiteral("outra"));
    outra.Database = ServidorTeste();
    outra.UserName = QStringLiteral("kevra");
    outra.Password = SenhaTeste();
    outra.Open();
    const auto tenta = [&](double remessa) {
        return QByteArray(outra.exec(QStringLiteral("SELECT pg_try_advisory_lock(7701301, CAST(:R AS integer))"),
                                     {{QStringLiteral("R"), remessa}})
                              .text(0, 0)) == "t";
    };
    const auto solta = [&](double remessa) {
        outra.exec(QStringLiteral("SELECT pg_advisory_unlock(7701301, CAST(:R AS integer))"), {{QStringLiteral("R"), remessa}});
    };

    ContextoBanco ctx;
    {
        const TTravaGeracaoRemessa trava(ctx, kRemessaPares);
        EXPECT_EQ(TTravaGeracaoRemessa::Detentor(Conexao(), kRemessaPares), QStringLiteral("kevra"));
        EXPECT_FALSE(tenta(kRemessaPares));
        EXPECT_TRUE(tenta(kRemessaSemHomologacao));   // another remittance is free
        solta(kRemessaSemHomologacao);
    }
    EXPECT_TRUE(Roteiro().textos().isEmpty());
    ASSERT_TRUE(tenta(kRemessaPares));   // released with the job

    Roteiro().limpa();
    bool abortou = false;
    try {
        const TTravaGeracaoRemessa trava(ctx, kRemessaPares);
    } catch (const EAbort&) {
        abortou = true;
    }
    EXPECT_TRUE(abortou);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Remessa em geração por outro usuário: kevra. Aguarde o fim da "
                                                             "geração dele e tente de novo.")});
    solta(kRemessaPares);

    // The other session ends while it holds the lock: the lock goes with it.
    ASSERT_TRUE(tenta(kRemessaPares));
    outra.Close();
    Roteiro().limpa();
    for (int i = 0; i < 200 && !TTravaGeracaoRemessa::Detentor(Conexao(), kRemessaPares).isEmpty(); ++i)
        QThread::msleep(10);
    EXPECT_NO_THROW({ const TTravaGeracaoRemessa t(ctx, kRemessaPares); });
    EXPECT_TRUE(Roteiro().textos().isEmpty());
}

// The account's pair is sealed with its settings, homologated, and then its "Código Cedente"
// changes: the seal no longer matches.
void SelaEAlteraOCedente()
{
    Conexao().exec(QStringLiteral("INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente,"
                                  " id_especie_cobranca, homologado) VALUES (98903, 9801, 9801, 0)"));
    {
        ContextoBanco selo;
        selo.Abre(kRemessaSemHomologacao, kBancoGeracao, kContaGeracao, kEmpresaGeracao);
        ValidaHomologacaoRemessa(&selo);
    }
    Conexao().exec(QStringLiteral("UPDATE kevra_fin.homologacao_boleto SET homologado = 1 WHERE id_homologacao_boleto = 98903"));
    Conexao().exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET codigo_cedente = '7654321'"
                                  " WHERE sequencial_conta_corrente = 9801"));
}

// While a homologated pair's settings differ from its seal the file is refused: message,
// report of the differences, abort, nothing written.
TEST_F(Geracao, RefusesTheFileWhileADivergenceStands)
{
    SelaEAlteraOCedente();
    QTemporaryDir dir;
    Roteiro().limpa();
    QStringList detalhe;
    RoteiroModal().roteiros.push_back([&](QDialog& janela) {
        auto* relatorio = qobject_cast<TF_Rel_DivergenciaHomologacaoRemessa*>(janela.parent());
        ASSERT_NE(relatorio, nullptr);
        ASSERT_GE(relatorio->Relatorio.PageCount(), 1);
        detalhe = relatorio->Relatorio.Paginas()[0].Textos(ItemRelatorio::Banda::Detalhe);
        janela.close();
    });
    const Saida s = Produz(kRemessaSemHomologacao, kContaGeracao, dir.filePath(QStringLiteral("SELO.REM")), true);
    EXPECT_TRUE(s.abortou);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Chave inválida! Não é possível gerar a remessa porque a "
                                                             "parametrização homologada foi alterada!")});
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TCF_Preview7")});
    EXPECT_EQ(detalhe, (QStringList{QStringLiteral("Código Cedente"), QStringLiteral("1111111"), QStringLiteral("7654321")}));
    EXPECT_EQ(Arquivos(dir.path()), QStringList());
    EXPECT_EQ(Registro(kRemessaSemHomologacao), QString());
    EXPECT_EQ(TiposDosTitulos(kRemessaSemHomologacao), QStringLiteral("-,-"));
}

// The session ends after the seal check wrote the divergence and before it counts it: the
// count does not run on a new session (where it would find none), the generation stops
// with the loss, and no file is written or recorded.
TEST_F(Geracao, TheSealHoldsAcrossALostSession)
{
    SelaEAlteraOCedente();
    QTemporaryDir dir;
    Roteiro().limpa();
    int escritas = -1;
    Momentos momentos;
    momentos.antesDaContagem = [&] {
        escritas = ValorSql(QStringLiteral("SELECT count(*) FROM kevra_fin.divergencia_homologacao_boleto")).toInt();
        EncerraSessao(Conexao().backendPid());
    };
    const Saida s = Produz(kRemessaSemHomologacao, kContaGeracao, dir.filePath(QStringLiteral("SELO.REM")), true);
    momentos.antesDaContagem = nullptr;
    EXPECT_EQ(escritas, 1);
    EXPECT_FALSE(s.produzido);
    EXPECT_FALSE(s.erro.isEmpty());
    EXPECT_EQ(Roteiro().textos(), QStringList());
    EXPECT_EQ(Arquivos(dir.path()), QStringList());
    EXPECT_EQ(Registro(kRemessaSemHomologacao), QString());
    EXPECT_EQ(TiposDosTitulos(kRemessaSemHomologacao), QStringLiteral("-,-"));
}

QString ModoReplicacao() { return ValorSql(QStringLiteral("SELECT CASE WHEN pkg_rpl.replication_mode() THEN 1 ELSE 0 END")); }

// Each title's type is written inside the host's replication mode, which is off again
// afterwards, also when an update fails; the rows keep their position.
TEST_F(Geracao, StampsTheTitlesInsideTheReplicationMode)
{
    InstrucoesDaRemessa instrucoes(kRemessaPares);
    instrucoes.SetRecNo(2);
    GravaTipoRemessaTitulos(Conexao(), instrucoes, kContaPlugBoleto);
    EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("PM,PM,PM"));
    EXPECT_EQ(ModoReplicacao(), QStringLiteral("0"));
    EXPECT_EQ(instrucoes.RecNo(), 2);
    EXPECT_FALSE(instrucoes.ControlsDisabled());

    // The host refuses the second title's update.
    ExecutaComoDono(QStringLiteral(
        "CREATE FUNCTION kevra_fin.kt_recusa_98102() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " IF NEW.sequencial_titulo_receber = 98102 THEN RAISE EXCEPTION 'título bloqueado'; END IF; RETURN NEW; END; $$;"
        " CREATE TRIGGER kt_recusa_98102 BEFORE UPDATE ON kevra_fin.titulo_receber FOR EACH ROW"
        " EXECUTE FUNCTION kevra_fin.kt_recusa_98102();"));
    struct Remove {
        ~Remove()
        {
            ExecutaComoDono(QStringLiteral("DROP TRIGGER kt_recusa_98102 ON kevra_fin.titulo_receber;"
                                           " DROP FUNCTION kevra_fin.kt_recusa_98102();"));
        }
    } remove;
    EXPECT_THROW(GravaTipoRemessaTitulos(Conexao(), instrucoes, kContaGeracao), DatabaseError);
    EXPECT_EQ(ModoReplicacao(), QStringLiteral("0"));
    EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("MM,PM,PM"));
    EXPECT_FALSE(instrucoes.ControlsDisabled());
}

TEST_F(Geracao, AccountAndInstructionLookups)
{
    Conexao().exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET diretorio_remessa_conta = '/srv/remessa/fixture'"
                                  " WHERE sequencial_conta_corrente = 9801"));
    EXPECT_EQ(TipoRemessaConta(Conexao(), kContaGeracao), QStringLiteral("MM"));
    EXPECT_EQ(TipoRemessaConta(Conexao(), kContaPlugBoleto), QStringLiteral("PM"));
    EXPECT_EQ(TipoRemessaConta(Conexao(), 999999), QString());
    EXPECT_EQ(DiretorioRemessaConta(Conexao(), kContaGeracao), QStringLiteral("/srv/remessa/fixture"));
    EXPECT_EQ(DiretorioRemessaConta(Conexao(), kContaPlugBoleto), QString());
    EXPECT_EQ(OcorrenciaPlugBoleto(Conexao(), 1), 99);
    EXPECT_EQ(OcorrenciaPlugBoleto(Conexao(), 2), 98);
    EXPECT_EQ(OcorrenciaPlugBoleto(Conexao(), 9), 0);       // no occurrence
    EXPECT_EQ(OcorrenciaPlugBoleto(Conexao(), 424242), 0);  // no instruction
    EXPECT_EQ(IdIntegracaoPlugBoleto(Conexao(), 98107), QStringLiteral("plug-98107"));
    EXPECT_EQ(IdIntegracaoPlugBoleto(Conexao(), 98101), QString());
    for (int o : {99, 98, 0, 1, 2})
        EXPECT_TRUE(ExisteTipoInstrucaoPlugBoleto(Conexao(), o)) << o;
    EXPECT_FALSE(ExisteTipoInstrucaoPlugBoleto(Conexao(), 97));
}

// The day counter counts the remittances of the company, bank and account made on the
// remittance's calendar day; the file name follows the bank's rules or the templates.
TEST_F(Geracao, FileNameAndDayCounter)
{
    for (const auto& [remessa, numero] : std::vector<std::pair<double, int>>{
             {kRemessaPares, 3}, {kRemessaTerceiraDoDia, 3}, {kRemessaDiaSeguinte, 1}, {kRemessaSemConta, 1},
             {kRemessaCobreBemX, 1}, {0, 1}, {-4, 1}, {999999, 1}})
        EXPECT_EQ(NumeradorRemessaDia(Conexao(), remessa), numero) << remessa;

    struct Caso {
        const char* nome;
        DadosNomeRemessa dados;
        const char* esperado;
    };
    const QDate cincoDeMarco(2025, 3, 5);
    auto dados = [&](QString prefixo, QString extensao, QString semPonto, bool ignoraPrefixo, bool ignoraExtensao) {
        DadosNomeRemessa d;
        d.identificador = QStringLiteral("1412");
        d.identificadorSemExt = QStringLiteral("140001");
        d.prefixo = prefixo;
        d.extensao = extensao;
        d.prefixoSemPonto = semPonto;
        d.ignorarPrefixo = ignoraPrefixo;
        d.ignorarExtensao = ignoraExtensao;
        d.sequencialRemessa = kRemessaTerceiraDoDia;
        d.data = cincoDeMarco;
        return d;
    };
    DadosNomeRemessa anterior = dados(QStringLiteral("CB"), QStringLiteral("REM"), QString(), false, false);
    anterior.nomeArquivo = QStringLiteral("C:\\REM\\CB1412001.REM");
    DadosNomeRemessa anteriorLinux = anterior;
    anteriorLinux.nomeArquivo = QStringLiteral("/srv/rem/CB1412009.REM");
    const std::vector<Caso> casos = {
        {"stored name of a Windows path", anterior, "CB1412001.REM"},
        {"stored name", anteriorLinux, "CB1412009.REM"},
        {"prefix, identifier, extension", dados(QStringLiteral("CB"), QStringLiteral("REM"), QStringLiteral("CB"), false, false),
         "CB1412.REM"},
        {"no extension: point-free prefix", dados(QStringLiteral("C.B"), QString(), QStringLiteral("CB"), false, false),
         "CB.140001"},
        {"blank extension counts as none", dados(QStringLiteral("C.B"), QStringLiteral("  "), QStringLiteral("CB"), false, false),
         "CB.140001"},
        {"neither", dados(QString(), QString(), QString(), false, false), "1412.140001"},
        {"templates", dados(QStringLiteral("CB<DIA><MES>"), QStringLiteral("<NUMERADOR>"), QString(), true, true), "CB0503.03"},
        {"templates in any case",
         dados(QStringLiteral("R<mes><Dia>-"), QStringLiteral("<numerador>X"), QString(), true, true), "R0305-.03X"},
        {"extension kept as it is", dados(QStringLiteral("CB<DIA><MES>"), QStringLiteral("<NUMERADOR>"), QString(), true, false),
         "CB0503.<NUMERADOR>"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NomeArquivoRemessa(Conexao(), c.dados), QString::fromUtf8(c.esperado)) << c.nome;

    // From the list's row and the bank settings.
    ContextoBanco ctx;
    ctx.Abre(kRemessaPares, kBancoGeracao, kContaGeracao, kEmpresaGeracao);
    RemessaDaLista lista(kRemessaPares);
    EXPECT_EQ(NomeArquivoRemessa(Conexao(), DadosNomeDaRemessa(lista.cds, ctx.banco)), QStringLiteral("FX0503001.REM"));
    EXPECT_EQ(DiretorioInicialRemessa(ctx.parametros), QString());
}

// The generation's dialogs as a test answers them, without a screen, and what the
// generation told its window, in order.
class JanelasRoteirizadas : public TJanelasGeracao {
public:
    QString nome;     // typed into the file-name dialog; empty cancels it
    QString salvo;    // chosen in the save dialog; empty cancels it
    QStringList eventos;

    bool PerguntaNomeArquivo(const QString&, QString& n) override
    {
        eventos << QStringLiteral("nome ") + n;
        if (nome.isEmpty())
            return false;
        n = nome;
        return true;
    }
    QString SalvaArquivoRemessa(const QString& proposto) override
    {
        eventos << QStringLiteral("salva ") + QFileInfo(proposto).fileName();
        return salvo;
    }
    QString SalvaArquivoServico(const QString& proposto) override
    {
        eventos << QStringLiteral("salva do serviço ") + proposto;
        return QString();
    }
    void ImprimeDivergencia() override { eventos << QStringLiteral("divergência"); }
    void AvisoGeracao(bool visivel) override { eventos << (visivel ? QStringLiteral("aviso") : QStringLiteral("fim do aviso")); }
    void SituacaoAlterada() override { eventos << QStringLiteral("situação"); }
    void ArquivoEncerrado() override { eventos << QStringLiteral("arquivo"); }
    void GeracaoEncerrada(bool enviada) override { eventos << (enviada ? QStringLiteral("enviada") : QStringLiteral("pendente")); }
};

// The species of the fixture's titles in homologation for the account, so that the checks
// let a generation through and it seals them.
void EspeciesEmHomologacao(double conta)
{
    Conexao().exec(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto IN (98911, 98912)"));
    Conexao().exec(QStringLiteral("INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente,"
                                  " id_especie_cobranca, homologado) VALUES (98911, CAST(:C AS numeric), 9801, 0),"
                                  " (98912, CAST(:C AS numeric), 9802, 0)"),
                   {{QStringLiteral("C"), conta}});
}

// The seal of each of those species (sealed or "-") and the count of their history rows.
QString Selos()
{
    return ValorSql(QStringLiteral("SELECT string_agg(id_homologacao_boleto || '|' || CASE WHEN chave_remessa_retorno IS NULL THEN '-'"
                                   "       ELSE 'selada' END, ',' ORDER BY id_homologacao_boleto) || '|' ||"
                                   "       (SELECT count(*) FROM kevra_fin.historico_homologacao WHERE id_especie_cobranca IN (9801, 9802)"
                                   "         AND sequencial_conta_corrente BETWEEN 9800 AND 9899)"
                                   "  FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto IN (98911, 98912)"));
}

Saida GeraDoInicio(double remessa, JanelasRoteirizadas& janelas);

// One generation from its start, over the context a window would fill.
Saida Gera(double remessa, double conta, JanelasRoteirizadas& janelas)
{
    EspeciesEmHomologacao(conta);
    return GeraDoInicio(remessa, janelas);
}

Saida GeraDoInicio(double remessa, JanelasRoteirizadas& janelas)
{
    remessa::SessaoGeracao sessao(Conexao(), FormatoRemessa::Cnab400);
    RemessaDaLista lista(remessa);
    InstrucoesDaRemessa instrucoes(remessa);
    TGeracaoRemessa g;
    g.sessao = &sessao;
    g.remessa = &lista.cds;
    g.instrucoes = &instrucoes;
    g.empresaDaLista = kEmpresaGeracao;
    g.janelas = &janelas;
    return Executa([&] {
        GeraRemessa(g);
        return true;
    });
}

// The same from the click on, over the context of the window, with the account's species in
// homologation: the seal and history rows of the three titles are written by the generation
// too, in its one transaction. Each run ended at one row write leaves the state before the
// generation, seals included, and says so; the run without a fault leaves all of it.
TEST_F(Geracao, ASessionEndedAtAnyRowWriteOfAWholeGenerationLeavesAllOrNothing)
{
    const FalhaNaEscrita falha;
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("FX0503001.REM"));
    const auto prepara = [&] {
        PreparaGeracao();
        Roteiro().limpa();
        QFile::remove(caminho);
        EspeciesEmHomologacao(kContaGeracao);
    };
    prepara();
    const QString selosAntes = Selos();
    ASSERT_EQ(selosAntes, QStringLiteral("98911|-,98912|-|0"));
    FalhaNaEscrita::Arma(0);
    JanelasRoteirizadas primeira;
    primeira.salvo = caminho;
    ASSERT_EQ(GeraDoInicio(kRemessaPares, primeira).erro, QString());
    const int escritas = FalhaNaEscrita::Contadas();
    const QString selosDepois = Selos();
    ASSERT_EQ(selosDepois, QStringLiteral("98911|selada,98912|selada|3"));
    // Three seals with their history rows, the stamp, the company's and the account's
    // directory and the three titles.
    ASSERT_GE(escritas, 12);
    for (int k = 1; k <= escritas + 1; ++k) {
        SCOPED_TRACE(k);
        prepara();
        FalhaNaEscrita::Arma(k);
        JanelasRoteirizadas janelas;
        janelas.salvo = caminho;
        const Saida s = GeraDoInicio(kRemessaPares, janelas);
        FalhaNaEscrita::Contadas();
        if (k <= escritas) {
            EXPECT_TRUE(s.erro.startsWith(QStringLiteral("A geração do arquivo de remessa foi interrompida: nenhum arquivo "
                                                         "foi gravado em \"") + caminho + QStringLiteral("\"; no banco de dados nada foi gravado")))
                << s.erro.toStdString();
            EXPECT_FALSE(Roteiro().textos().contains(kGeracaoConcluida));
            EXPECT_EQ(Arquivos(dir.path()), QStringList());
            EXPECT_EQ(Registro(kRemessaPares), QString());
            EXPECT_EQ(Diretorios(kContaGeracao), QString());
            EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("-,-,-"));
            EXPECT_EQ(Selos(), selosAntes);
        } else {
            EXPECT_EQ(s.erro, QString());
            EXPECT_TRUE(Roteiro().textos().contains(kGeracaoConcluida));
            EXPECT_EQ(Arquivos(dir.path()), QStringList{QStringLiteral("FX0503001.REM")});
            EXPECT_EQ(Registro(kRemessaPares), caminho + QStringLiteral("|kevra|t"));
            EXPECT_EQ(Diretorios(kContaGeracao), dir.path() + u'|' + dir.path());
            EXPECT_EQ(TiposDosTitulos(kRemessaPares), QStringLiteral("MM,MM,MM"));
            EXPECT_EQ(Selos(), selosDepois);
        }
    }
}

// From the click on: the target asked for by the save dialog or, for an account with its
// own directory, by the file-name dialog; a confirmed target produces and records the
// file, a cancelled one records nothing; the window's notice covers the whole run.
TEST_F(Geracao, RunsFromTheStartOverTheContextOfTheWindow)
{
    const QString invalido = QStringLiteral("Diretório Inválido! Por favor Verifique no Cadastro de Conta Corrente");
    // The account is in homologation: the seal's notice once per title, before the file.
    const QString emHomologacao = QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!");
    const QStringList produzido = {emHomologacao, emHomologacao, emHomologacao, kGeracaoConcluida};
    struct Caso {
        const char* nome;
        bool fixo;             // the account has its own directory (the test's folder)
        const char* resposta;  // typed name or chosen file under the folder; empty cancels
        bool aborta;
        QStringList eventos;
        QStringList mensagens;
        const char* arquivo;   // produced under the folder; empty for none
    };
    const std::vector<Caso> casos = {
        {"save dialog", false, "ESCOLHIDO.REM", false,
         {QStringLiteral("aviso"), QStringLiteral("salva FX0503001.REM"), QStringLiteral("arquivo"), QStringLiteral("enviada"),
          QStringLiteral("fim do aviso")},
         produzido, "ESCOLHIDO.REM"},
        {"save dialog cancelled", false, "", true,
         {QStringLiteral("aviso"), QStringLiteral("salva FX0503001.REM"), QStringLiteral("fim do aviso")}, {invalido}, ""},
        {"account's directory", true, "FIXO.REM", false,
         {QStringLiteral("aviso"), QStringLiteral("nome FX0503001.REM"), QStringLiteral("arquivo"), QStringLiteral("enviada"),
          QStringLiteral("fim do aviso")},
         produzido, "FIXO.REM"},
        {"file-name dialog cancelled", true, "", false,
         {QStringLiteral("aviso"), QStringLiteral("nome FX0503001.REM"), QStringLiteral("pendente"), QStringLiteral("fim do aviso")},
         {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PreparaGeracao();
        Roteiro().limpa();
        QTemporaryDir dir;
        if (c.fixo)
            Conexao().exec(QStringLiteral("UPDATE kevra_fin.conta_corrente SET diretorio_remessa_conta = CAST(:D AS varchar)"
                                          " WHERE sequencial_conta_corrente = 9801"),
                           {{QStringLiteral("D"), dir.path()}});
        JanelasRoteirizadas janelas;
        const QString resposta = QString::fromUtf8(c.resposta);
        if (c.fixo)
            janelas.nome = resposta;
        else if (!resposta.isEmpty())
            janelas.salvo = dir.filePath(resposta);
        const Saida s = Gera(kRemessaPares, kContaGeracao, janelas);
        EXPECT_EQ(s.abortou, c.aborta);
        EXPECT_EQ(s.erro, QString());
        EXPECT_EQ(janelas.eventos, c.eventos);
        EXPECT_EQ(Roteiro().textos(), c.mensagens);
        const QString arquivo = QString::fromUtf8(c.arquivo);
        EXPECT_EQ(Arquivos(dir.path()), arquivo.isEmpty() ? QStringList() : QStringList{arquivo});
        EXPECT_EQ(Registro(kRemessaPares), arquivo.isEmpty() ? QString() : dir.filePath(arquivo) + QStringLiteral("|kevra|t"));
        EXPECT_EQ(TiposDosTitulos(kRemessaPares), arquivo.isEmpty() ? QStringLiteral("-,-,-") : QStringLiteral("MM,MM,MM"));
        EXPECT_EQ(TTravaGeracaoRemessa::Detentor(Conexao(), kRemessaPares), QString());
    }
}

// A service account's instructions go to the boleto service by their occurrence.
class ServicoGravado : public TServicoBoletoRemessa {
public:
    QStringList chamadas;
    void EnviaAlteracaoLote(Connection&, TJanelasGeracao&, DataSet& cds, int ocorrencia, int modo) override
    {
        chamadas << QStringLiteral("alteracao %1 modo %2 linhas %3").arg(ocorrencia).arg(modo).arg(cds.RecordCount());
    }
    void EnviaBaixaLote(Connection&, TJanelasGeracao&, const QStringList& ids, double remessa, double empresa, int modo) override
    {
        chamadas << QStringLiteral("baixa %1 remessa %2 empresa %3 modo %4").arg(ids.join(u',')).arg(remessa).arg(empresa).arg(modo);
    }
    void EnviaRemessaLote(Connection&, TJanelasGeracao&, const QStringList& ids, double remessa, double empresa, int modo, const QString& texto) override
    {
        chamadas << QStringLiteral("registro %1 remessa %2 empresa %3 modo %4 [%5]")
                        .arg(ids.join(u','))
                        .arg(remessa)
                        .arg(empresa)
                        .arg(modo)
                        .arg(texto);
    }
};

TEST_F(Geracao, HandsServiceInstructionsToTheBoletoService)
{
    auto* servico = new ServicoGravado;
    auto anterior = TServicoBoletoRemessa::instala(std::unique_ptr<TServicoBoletoRemessa>(servico));
    struct Devolve {
        std::unique_ptr<TServicoBoletoRemessa>& s;
        ~Devolve() { TServicoBoletoRemessa::instala(std::move(s)); }
    } devolve{anterior};

    // Instruction rows of the two service titles, with the codes of each case.
    auto instrucoes = [](int primeiro, int ultimo) {
        auto ds = std::make_unique<DataSet>(QStringLiteral("CDS_InstrucaoTitulo"));
        ds->AddField(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), FieldType::Float);
        ds->AddField(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"), FieldType::Float);
        ds->CreateDataSet();
        for (const auto& [titulo, codigo] : {std::pair{98107, primeiro}, std::pair{98108, ultimo}}) {
            ds->Append();
            ds->Fields(0).SetAsFloat(titulo);
            ds->Fields(1).SetAsFloat(codigo);
            ds->Post();
        }
        return ds;
    };
    struct Caso {
        const char* nome;
        int primeiro, ultimo;
        const char* tipo;
        QStringList chamadas;
        QStringList mensagens;
        bool aborta;
    };
    const std::vector<Caso> casos = {
        {"registration, manual", 1, 1, "PM", {QStringLiteral("registro plug-98107,plug-98108 remessa 98404 empresa 78 modo 0 []")}, {}, false},
        {"write-off, automatic", 2, 2, "PA", {QStringLiteral("baixa plug-98107,plug-98108 remessa 98404 empresa 78 modo 1")}, {}, false},
        {"the last row's occurrence decides the list", 2, 1, "PM",
         {QStringLiteral("registro plug-98107,plug-98108 remessa 98404 empresa 78 modo 0 []")}, {}, false},
        {"change of due date", 6, 6, "PA", {QStringLiteral("alteracao 0 modo 1 linhas 2")}, {}, false},
        {"occurrence the service does not know", 9897, 9897, "PM", {},
         {QStringLiteral("Esse Tipo de Instrução não esta Cadastrada! Verifique")}, true},
    };
    TJanelasGeracaoQt janelas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servico->chamadas.clear();
        Roteiro().limpa();
        ContextoBanco ctx;
        auto cds = instrucoes(c.primeiro, c.ultimo);
        const Saida s = Executa([&] {
            EnviaRemessaPlugBoleto(ctx, janelas, *cds, kRemessaPlugBoleto, kEmpresaGeracao, QString::fromLatin1(c.tipo));
            return true;
        });
        EXPECT_EQ(s.abortou, c.aborta);
        EXPECT_EQ(servico->chamadas, c.chamadas);
        EXPECT_EQ(Roteiro().textos(), c.mensagens);
        EXPECT_EQ(ValorSql(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 7")), QStringLiteral("0"));
    }

    // From the start over the window's context: the service gets the instructions read
    // again, the window its state, and the titles the account's type; no dialog opens.
    servico->chamadas.clear();
    Roteiro().limpa();
    JanelasRoteirizadas pelaJanela;
    const Saida inteira = Gera(kRemessaPlugBoleto, kContaPlugBoleto, pelaJanela);
    EXPECT_FALSE(inteira.abortou);
    EXPECT_EQ(inteira.erro, QString());
    EXPECT_EQ(servico->chamadas, QStringList{QStringLiteral("registro plug-98107,plug-98108 remessa 98404 empresa 78 modo 0 []")});
    EXPECT_EQ(pelaJanela.eventos, (QStringList{QStringLiteral("aviso"), QStringLiteral("situação"), QStringLiteral("pendente"),
                                              QStringLiteral("fim do aviso")}));
    EXPECT_EQ(TiposDosTitulos(kRemessaPlugBoleto), QStringLiteral("PM,PM"));

    // By default the service client sends: without its address set, the send stops with
    // the client's error naming the setting, before any request.
    TServicoBoletoRemessa::instala(nullptr);
    Roteiro().limpa();
    ContextoBanco ctx;
    InstrucoesDaRemessa cds(kRemessaPlugBoleto);
    const Saida s = Executa([&] {
        EnviaRemessaPlugBoleto(ctx, janelas, cds, kRemessaPlugBoleto, kEmpresaGeracao, QStringLiteral("PM"));
        return true;
    });
    EXPECT_FALSE(s.abortou);
    EXPECT_TRUE(s.erro.contains(QStringLiteral("plugboleto/URLBaseHomologacao"))) << s.erro.toStdString();
    EXPECT_TRUE(Roteiro().mostradas.empty());
    EXPECT_EQ(ValorSql(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 7")), QStringLiteral("0"));
}

} // namespace
