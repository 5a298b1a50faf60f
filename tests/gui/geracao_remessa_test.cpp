// "Gerar Arquivo" and the list's "XML" as a user reaches them: the host's export opens the
// list, the account is typed, the remittance opened and the button clicked, with the real
// database and the real writers. The file of each writer family against its expected file,
// the remittance's records, the same through the host stand-in and the loaded library, the
// account's directory on later generations; the refusals and failures that record nothing;
// the homologation seal and its refusal with the report; the CobreBemX component; the
// boleto-service branch against the fake service; the e-mail of the remittance's NF-e files.
#include "core/rotinas.h"
#include "support/caminhos.h"
#include "core/servicos.h"
#include "forms/preview7.h"
#include "gui/remessa_telas.h"
#include "host/exports.h"
#include "remessa/janelas/detalhe_arquivo.h"
#include "remessa/janelas/divergencia_homologacao.h"
#include "remessa/geracao.h"
#include "remessa/homologacao.h"
#include "support/processo_filho.h"
#include "support/arquivo_esperado.h"
#include "support/banco_teste.h"
#include "support/geracao_janelas_teste.h"
#include "support/geracao_teste.h"
#include "support/leitor_zip.h"
#include "support/servico_boleto_falso.h"
#include "support/teste_plug_boleto.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace kt;
using namespace kt::teste;

namespace {

struct GeracaoPelaJanela : ::testing::Test {
    QTemporaryDir pasta;

    void SetUp() override { Recomeca(); }
    void TearDown() override
    {
        Roteiro().aoMostrar = nullptr;
        LiberaJanelasDoModulo();
    }
    static void Recomeca()
    {
        LiberaJanelasDoModulo();
        RecomecaJanelasRemessa();
        PreparaGeracaoJanelas();
    }

    // The list from the host's export, the family's account typed and left, on its remittance.
    static TF_ArquivoRemessa& Lista(const RemessaDaFamilia& f)
    {
        Ex_F_ArquivoRemessa(nullptr, false);
        auto* lista = qobject_cast<TF_ArquivoRemessa*>(F_ArquivoRemessa.data());
        if (!lista)
            throw Erro(QStringLiteral("a lista de remessas não abriu"));
        lista->EDT_ContaCorrente->setFocus();
        QTest::keyClicks(lista->EDT_ContaCorrente, f.numeroConta);
        ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
        if (!lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), f.remessa))
            throw Erro(QStringLiteral("a remessa %1 não está na lista").arg(f.remessa));
        return *lista;
    }

    // The detail window of the list's current remittance ("Altera") with a script while it
    // shows, before the scripts already queued for the windows it opens; true when the
    // window was still open once the script ended.
    static bool NoDetalhe(TF_ArquivoRemessa& lista, const std::function<void(TF_ArquivoRemessaDetalhe&)>& roteiro)
    {
        bool aberta = false;
        RoteiroModal().roteiros.push_front([&](QDialog& d) {
            roteiro(Detalhe(d));
            aberta = d.isVisible();
            if (aberta)
                d.close();
        });
        lista.B_Altera->Click();
        return aberta;
    }

    // "Gerar Arquivo" in the detail window; true when the window stayed open.
    static bool Gera(TF_ArquivoRemessa& lista) { return NoDetalhe(lista, [](TF_ArquivoRemessaDetalhe& d) { Botao(d, "b_Enviar").Click(); }); }

    QString Caminho(const RemessaDaFamilia& f) const { return pasta.filePath(f.arquivo); }

    // The files in the test's folder.
    QStringList Arquivos() const { return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden); }
};

// File name, user and send date of the remittance ("-" for none).
QString Carimbo(double remessa)
{
    return Valor(QStringLiteral("SELECT concat_ws('|', coalesce(nome_arquivo, '-'), coalesce(usuario, '-'),"
                                "       coalesce(to_char(data_envio, 'YYYY-MM-DD HH24:MI:SS'), '-'))"
                                "  FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), remessa}})
        .toString();
}

QString CarimboDeHoje(const QString& arquivo)
{
    return arquivo + u'|' + BuscaUsuarioBanco(Conexao()) + u'|' + Relogio::atual().agora().date().toString(Qt::ISODate) +
           QStringLiteral(" 00:00:00");
}

// The remittance type of the family's titles, in key order ("-" for none).
QString TiposDosTitulos(const RemessaDaFamilia& f)
{
    QStringList r;
    for (const auto& [titulo, codigo] : f.instrucoes)
        r << Valor(QStringLiteral("SELECT coalesce(tipo_remessa, '-') FROM kevra_fin.titulo_receber"
                                  " WHERE sequencial_titulo_receber = CAST(:T AS numeric)"),
                   {{QStringLiteral("T"), titulo}})
                 .toString();
    return r.join(u',');
}

// The company's and the account's remittance directories ("-" for none).
QString Diretorios(const RemessaDaFamilia& f)
{
    return Valor(QStringLiteral("SELECT concat_ws('|', coalesce(p.diretorio_remessa, '-'), coalesce(c.diretorio_remessa_conta, '-'))"
                                "  FROM kevra_fin.conta_corrente c JOIN kevra_fin.parametros p ON p.codigo_empresa = 1"
                                " WHERE c.sequencial_conta_corrente = CAST(:C AS numeric)"),
                 {{QStringLiteral("C"), f.conta}})
        .toString();
}

// ---------------------------------------------------------------- the file of each family

TEST_F(GeracaoPelaJanela, EachFamilysFileIsWrittenAndTheRemittanceRecorded)
{
    for (const RemessaDaFamilia& f : RemessasDasFamilias()) {
        SCOPED_TRACE(f.familia);
        Recomeca();
        CriaRemessaDaFamilia(f);
        RoteiroDialogo().respostas.push_back(Caminho(f));
        bool avisoDuranteAGeracao = false;
        Roteiro().aoMostrar = [&](const Caixa& c) {
            if (c.texto != kGeracaoConcluida)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* det = qobject_cast<TF_ArquivoRemessaDetalhe*>(w))
                    avisoDuranteAGeracao = avisoDuranteAGeracao || Controle<QLabel>(*det, "LBL_AvisoRemessa").isVisible();
        };
        TF_ArquivoRemessa& lista = Lista(f);
        QString legenda;
        bool aviso = true;
        const bool aberta = NoDetalhe(lista, [&](TF_ArquivoRemessaDetalhe& d) {
            legenda = Botao(d, "b_Enviar").text();
            Botao(d, "b_Enviar").Click();
            aviso = Controle<QLabel>(d, "LBL_AvisoRemessa").isVisible();
        });
        EXPECT_EQ(legenda, QStringLiteral("Ge&rar Arquivo"));
        EXPECT_EQ(Mostradas(), QStringList{kGeracaoConcluida});
        EXPECT_TRUE(avisoDuranteAGeracao);
        EXPECT_FALSE(aviso);
        EXPECT_FALSE(aberta);   // a produced file closes the window

        // The save dialog proposed the file name (the company has no directory yet).
        ASSERT_EQ(RoteiroDialogo().pedidos.size(), 1u);
        EXPECT_EQ(RoteiroDialogo().pedidos[0].diretorio, f.arquivo);
        EXPECT_TRUE(ArquivoIgualAo(LeArquivo(Caminho(f)), f.esperado));
        EXPECT_EQ(Arquivos(), QStringList{f.arquivo});   // nothing else, no temporary file

        EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));
        EXPECT_EQ(lista.Main_CDS.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString(), Caminho(f));
        EXPECT_EQ(TiposDosTitulos(f), QStringLiteral("MM,MM"));
        EXPECT_EQ(Diretorios(f), pasta.path() + u'|' + pasta.path());
        QFile::remove(Caminho(f));
    }
}

// The host stand-in plays the user on the real library, loaded as the host loads it.
TEST_F(GeracaoPelaJanela, TheHostStandInGeneratesTheFileThroughTheLibrary)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    IniciaFilho(host, ::kt::teste::CaminhoHost(), {QStringLiteral("--servidor"), ServidorTeste(), QStringLiteral("--gera-remessa"),
                                              f.numeroConta + QStringLiteral(":96401"), QStringLiteral("--pasta"), pasta.path()});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString saida = QString::fromUtf8(host.readAll());
    EXPECT_EQ(FalhaDoRastreadorDeVazamentos(host.exitCode(), saida) ? 0 : host.exitCode(), 0) << saida.toStdString();
    for (const QString& linha : {QStringLiteral("kevra_host: arquivo escolhido: ") + Caminho(f),
                                 QStringLiteral("kevra_host: mensagem: ") + kGeracaoConcluida, QStringLiteral("kevra_host: Gerar Arquivo clicado")})
        EXPECT_TRUE(saida.contains(linha)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QStringLiteral("ficou aberta"))) << saida.toStdString();
    EXPECT_TRUE(ArquivoIgualAo(LeArquivo(Caminho(f)), f.esperado));
    EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));
    EXPECT_EQ(TiposDosTitulos(f), QStringLiteral("MM,MM"));
}

// Two processes on one remittance: while this program generates it (holds its lock), the
// host stand-in's generation is refused with the holder's name and writes nothing; once
// the job ends, the host generates it.
TEST_F(GeracaoPelaJanela, TwoProcessesDoNotGenerateOneRemittanceAtOnce)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    const auto host = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        IniciaFilho(p, ::kt::teste::CaminhoHost(), {QStringLiteral("--servidor"), ServidorTeste(), QStringLiteral("--gera-remessa"),
                                                      f.numeroConta + QStringLiteral(":96401"), QStringLiteral("--pasta"), pasta.path()});
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAll())};
    };
    {
        ContextoBanco ctx;
        const TTravaGeracaoRemessa trava(ctx, f.remessa);
        const auto [codigo, saida] = host();
        EXPECT_EQ(FalhaDoRastreadorDeVazamentos(codigo, saida) ? 1 : codigo, 1) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("kevra_host: mensagem: Remessa em geração por outro usuário: kevra.")))
            << saida.toStdString();
        EXPECT_FALSE(saida.contains(kGeracaoConcluida)) << saida.toStdString();
        EXPECT_TRUE(Arquivos().isEmpty());
        EXPECT_EQ(Carimbo(f.remessa), QStringLiteral("-|-|-"));
    }
    const auto [codigo, saida] = host();
    EXPECT_EQ(FalhaDoRastreadorDeVazamentos(codigo, saida) ? 0 : codigo, 0) << saida.toStdString();
    EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));
}

// Two windows on one remittance, in two lists: B generates it while A shows it unsent; then
// A's "Gerar Arquivo" finds, under the generation's lock, that the remittance was generated:
// no second file, the stamp as B left it, a message, and A shows the remittance sent. Then
// a window that shows instructions another window removed since is refused the same way.
TEST_F(GeracaoPelaJanela, AWindowThatShowsTheRemittanceUnsentAfterAnotherGeneratedItGeneratesNothing)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    const auto abre = [&] {
        auto lista = ListaComConta(f.numeroConta);
        if (!lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), f.remessa))
            throw Erro(QStringLiteral("a remessa %1 não está na lista").arg(f.remessa));
        return lista;
    };
    auto listaA = abre();
    auto listaB = abre();
    QByteArray gerado;
    bool enviarA = true, desfazerA = false;
    NoDetalhe(*listaA, [&](TF_ArquivoRemessaDetalhe& a) {
        ASSERT_TRUE(Botao(a, "b_Enviar").isEnabled());
        RoteiroDialogo().respostas.push_back(Caminho(f));
        NoDetalhe(*listaB, [&](TF_ArquivoRemessaDetalhe& b) { Botao(b, "b_Enviar").Click(); });
        ASSERT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f))) << Mostradas().join(u'\n').toStdString();
        gerado = LeArquivo(Caminho(f));
        Roteiro().limpa();
        // Were A to go on, the account's fixed directory would ask for the name: another one.
        RoteiroModal().roteiros.push_back([](QDialog& d) {
            auto& dialogo = dynamic_cast<TF_ArquivoRemessaDetalheArquivo&>(d);
            dialogo.edtArquivo->setText(QStringLiteral("SEGUNDO.REM"));
            dialogo.B_OK->Click();
        });
        Botao(a, "b_Enviar").Click();
        enviarA = Botao(a, "b_Enviar").isEnabled();
        desfazerA = Botao(a, "b_cancela").isEnabled();
    });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("A remessa %1 já foi gerada em outra janela ou por outro usuário (arquivo \"%2\"): "
                                                      "nenhum arquivo foi gerado de novo e a remessa continua como estava. A janela "
                                                      "mostra agora a remessa gravada.")
                                           .arg(f.remessa)
                                           .arg(Caminho(f))});
    EXPECT_FALSE(enviarA);
    EXPECT_TRUE(desfazerA);
    EXPECT_EQ(Arquivos(), QStringList{f.arquivo});
    EXPECT_EQ(LeArquivo(Caminho(f)), gerado);
    EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));

    // Undone, then one of its instructions taken out elsewhere while A shows it.
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET nome_arquivo = NULL, usuario = NULL, data_envio = NULL"
                           " WHERE sequencial_remessa = CAST(:R AS numeric)"),
            {{QStringLiteral("R"), f.remessa}});
    QFile::remove(Caminho(f));
    auto listaC = abre();
    int instrucoesMostradas = -1;
    NoDetalhe(*listaC, [&](TF_ArquivoRemessaDetalhe& a) {
        ASSERT_TRUE(Botao(a, "b_Enviar").isEnabled());
        Executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = NULL WHERE sequencial_instrucao_receber ="
                               " (SELECT max(sequencial_instrucao_receber) FROM kevra_fin.instrucao_titulo"
                               "   WHERE sequencial_remessa = CAST(:R AS numeric))"),
                {{QStringLiteral("R"), f.remessa}});
        Roteiro().limpa();
        RoteiroModal().limpa();
        RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_ArquivoRemessaDetalheArquivo&>(d).B_OK->Click(); });
        Botao(a, "b_Enviar").Click();
        instrucoesMostradas = Controle<DataSetModel>(a, "DTS_InstrucaoTitulo").rowCount();
    });
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("As instruções da remessa %1 foram alteradas em outra janela ou por outro usuário "
                                                      "desde que a janela foi aberta: nenhum arquivo foi gerado. A janela mostra agora as "
                                                      "instruções gravadas; confira-as e gere a remessa de novo.")
                                           .arg(f.remessa)});
    EXPECT_EQ(instrucoesMostradas, static_cast<int>(f.instrucoes.size()) - 1);
    EXPECT_TRUE(Arquivos().isEmpty());
    EXPECT_EQ(Carimbo(f.remessa), QStringLiteral("-|-|-"));
}

// The account's directory, fixed by the first generation, is used by the next one after the
// remittance was undone: the fixed-directory dialog proposes the stored name; the name
// stays inside the directory; a directory that is gone stops the generation.
TEST_F(GeracaoPelaJanela, TheAccountsDirectoryServesTheNextGenerations)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    RoteiroDialogo().respostas.push_back(Caminho(f));
    TF_ArquivoRemessa& lista = Lista(f);
    ASSERT_FALSE(Gera(lista));
    ASSERT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));
    QFile::remove(Caminho(f));
    RoteiroDialogo().limpa();

    // Undone, the remittance can be generated again; its file opens in the editor.
    Roteiro().limpa();
    QString diretorio, nome;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto& dialogo = dynamic_cast<TF_ArquivoRemessaDetalheArquivo&>(d);
        diretorio = dialogo.lblDiretorio->text();
        nome = dialogo.edtArquivo->text();
        dialogo.edtArquivo->setText(QStringLiteral("../fora.REM"));
        dialogo.B_OK->Click();   // refused: the name must stay in the directory
        dialogo.edtArquivo->setText(nome);
        dialogo.B_OK->Click();
    });
    const bool aberta = NoDetalhe(lista, [](TF_ArquivoRemessaDetalhe& d) {
        ASSERT_TRUE(Botao(d, "b_cancela").isEnabled());
        ASSERT_FALSE(Botao(d, "b_Enviar").isEnabled());
        Botao(d, "b_cancela").Click();
        ASSERT_TRUE(Botao(d, "b_Enviar").isEnabled());
        Botao(d, "b_Enviar").Click();
    });
    EXPECT_FALSE(aberta);
    EXPECT_EQ(diretorio, pasta.path()) << Mostradas().join(u'\n').toStdString();
    EXPECT_EQ(nome, f.arquivo);
    EXPECT_TRUE(RoteiroDialogo().pedidos.empty());
    ASSERT_EQ(Mostradas().size(), 3);
    EXPECT_EQ(Mostradas()[0], QStringLiteral("Deseja desfazer essa remessa ?"));
    EXPECT_TRUE(Mostradas()[1].contains(QStringLiteral("Nome de Arquivo"))) << Mostradas()[1].toStdString();
    EXPECT_EQ(Mostradas()[2], kGeracaoConcluida);
    EXPECT_TRUE(ArquivoIgualAo(LeArquivo(Caminho(f)), f.esperado));
    EXPECT_EQ(Arquivos(), QStringList{f.arquivo});
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(QStringLiteral("../fora.REM"))));
    EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));

    NoDetalhe(lista, [](TF_ArquivoRemessaDetalhe& d) { QTest::mouseClick(&Controle<QLabel>(d, "DBT_Arquivo"), Qt::LeftButton); });
    EXPECT_EQ(RoteiroEditor().abertos, QStringList{Caminho(f)});

    // The account's directory removed: the dialog's path is no path.
    Executa(QStringLiteral("UPDATE kevra_fin.remessa SET data_envio = NULL WHERE sequencial_remessa = 96401;"
                           "UPDATE kevra_fin.conta_corrente SET diretorio_remessa_conta = CAST(:D AS varchar)"
                           " WHERE sequencial_conta_corrente = 1"),
            {{QStringLiteral("D"), pasta.filePath(QStringLiteral("sumiu"))}});
    lista.B_Localiza->Click();
    ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), f.remessa));
    Roteiro().limpa();
    RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_ArquivoRemessaDetalheArquivo&>(d).B_OK->Click(); });
    EXPECT_TRUE(Gera(lista));
    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Diretório Inválido! Por favor Verifique no Cadastro de Conta Corrente")});
    EXPECT_TRUE(Valor(QStringLiteral("SELECT data_envio FROM kevra_fin.remessa WHERE sequencial_remessa = 96401")).toString().isEmpty());
}

// ---------------------------------------------------------------- nothing recorded

// A layout name that is no layout export, a writer that refuses the layout and a writer
// that fails: each says why, and nothing is written or recorded.
TEST_F(GeracaoPelaJanela, ARefusedOrFailedGenerationRecordsNothing)
{
    struct Caso {
        const char* nome;
        QString preparo;         // on account 1
        QString destino;         // the save dialog's answer, relative to the folder; empty: cancelled
        QString mensagem;        // the box shown (the start of its text)
        Icone icone;
        bool fecha;              // the window closes after the message
    };
    const std::vector<Caso> casos = {
        {"nome fora das exportações",
         QStringLiteral("UPDATE kevra_fin.conta_corrente SET remessa_cobranca_eletronica = 'ex_gera_remessa_cobranca_inexistente'"
                        " WHERE sequencial_conta_corrente = 1"),
         QStringLiteral("CB15010042.REM"), kGeracaoNaoGerada, Icone::Erro, true},
        {"exportação que não é leiaute",
         QStringLiteral("UPDATE kevra_fin.conta_corrente SET remessa_cobranca_eletronica = 'LibExit' WHERE sequencial_conta_corrente = 1"),
         QStringLiteral("CB15010042.REM"), kGeracaoNaoGerada, Icone::Erro, true},
        {"leiaute recusado pelo escritor",
         QStringLiteral("UPDATE kevra_fin.conta_corrente SET layout_remessa = 0 WHERE sequencial_conta_corrente = 1"),
         QStringLiteral("CB15010042.REM"), QStringLiteral("Layout \"CNAB240\" não disponível para o Banco Bradesco."), Icone::Erro,
         false},
        // The writer's own reason, after what is on disk and in the database.
        {"escritor que falha", QString(), QStringLiteral("sumiu/CB15010042.REM"),
         QStringLiteral("A geração do arquivo de remessa foi interrompida: nenhum arquivo foi gravado em"), Icone::Erro, false},
        // A first generation has no earlier path to fall back on.
        {"salvamento cancelado", QString(), QString(),
         QStringLiteral("Diretório Inválido! Por favor Verifique no Cadastro de Conta Corrente"), Icone::Aviso, false},
    };
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Recomeca();
        CriaRemessaDaFamilia(f);
        if (!c.preparo.isEmpty())
            Executa(c.preparo);
        RoteiroDialogo().respostas.push_back(c.destino.isEmpty() ? QString() : pasta.filePath(c.destino));
        TF_ArquivoRemessa& lista = Lista(f);
        bool habilitado = false, aviso = true;
        const bool aberta = NoDetalhe(lista, [&](TF_ArquivoRemessaDetalhe& d) {
            Botao(d, "b_Enviar").Click();
            habilitado = Botao(d, "b_Enviar").isEnabled();
            aviso = Controle<QLabel>(d, "LBL_AvisoRemessa").isVisible();
        });
        ASSERT_EQ(Mostradas().size(), 1) << Mostradas().join(u'\n').toStdString();
        EXPECT_TRUE(Mostradas()[0].startsWith(c.mensagem)) << Mostradas()[0].toStdString();
        EXPECT_EQ(Roteiro().mostradas[0].icone, c.icone);
        EXPECT_EQ(aberta, !c.fecha);
        EXPECT_TRUE(habilitado);
        EXPECT_FALSE(aviso);
        EXPECT_TRUE(Arquivos().isEmpty()) << Arquivos().join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(pasta.filePath(QStringLiteral("sumiu"))));
        EXPECT_EQ(Carimbo(f.remessa), QStringLiteral("-|-|-"));
        EXPECT_EQ(TiposDosTitulos(f), QStringLiteral("-,-"));
        EXPECT_EQ(Diretorios(f), QStringLiteral("-|-"));
    }
}

// ---------------------------------------------------------------- the homologation seal

// A pair in homologation is sealed by the generation; once homologated, a changed setting
// is one divergence, shown in the report, and the file is refused while it stands.
TEST_F(GeracaoPelaJanela, TheSealIsWrittenThenItsDivergenceRefusesTheFile)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    Executa(QStringLiteral("INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente,"
                           " id_especie_cobranca, homologado) VALUES (96901, 1, 9601, 0)"));
    RoteiroDialogo().respostas.push_back(Caminho(f));
    TF_ArquivoRemessa& lista = Lista(f);
    ASSERT_FALSE(Gera(lista));
    EXPECT_EQ(Mostradas(), (QStringList{QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), kGeracaoConcluida}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT concat_ws('|', usuario_chave_remessa_ret, versao_chave_remessa_ret,"
                                   "       CASE WHEN length(chave_remessa_retorno) > 0 THEN 'selada' END)"
                                   "  FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto = 96901"))
                  .toString(),
              BuscaUsuarioBanco(Conexao()) + QStringLiteral("|1|selada"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(concat_ws('|', sequencial_conta_corrente, id_especie_cobranca, tipo,"
                                   "       sequencial_titulo_receber, sequencial_remessa), ',')"
                                   "  FROM kevra_fin.historico_homologacao WHERE id_especie_cobranca = 9601"))
                  .toString(),
              QStringLiteral("1|9601|R|101|96401"));
    ASSERT_TRUE(ArquivoIgualAo(LeArquivo(Caminho(f)), f.esperado));
    const QByteArray selado = LeArquivo(Caminho(f));

    // The host flags the pair homologated; then the wallet's second instruction changes.
    Executa(QStringLiteral("UPDATE kevra_fin.homologacao_boleto SET homologado = 1 WHERE id_homologacao_boleto = 96901;"
                           "UPDATE kevra_fin.carteira SET instrucao_2 = '11' WHERE codigo_carteira = 9601"));
    Roteiro().limpa();
    RoteiroModal().limpa();
    RoteiroModal().roteiros.push_back([](QDialog& d) { dynamic_cast<TF_ArquivoRemessaDetalheArquivo&>(d).B_OK->Click(); });
    QStringList linhasDoRelatorio;
    RoteiroModal().roteiros.push_back([&](QDialog& d) {
        auto* relatorio = dynamic_cast<TF_Rel_DivergenciaHomologacaoRemessa*>(d.parent());
        ASSERT_NE(relatorio, nullptr);
        for (const PaginaRelatorio& p : relatorio->Relatorio.Paginas())
            linhasDoRelatorio << p.Textos(ItemRelatorio::Banda::Detalhe);
        d.close();
    });
    bool habilitado = false;
    const bool aberta = NoDetalhe(lista, [&](TF_ArquivoRemessaDetalhe& d) {
        Botao(d, "b_cancela").Click();
        Botao(d, "b_Enviar").Click();
        habilitado = Botao(d, "b_Enviar").isEnabled();
    });
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(habilitado);
    EXPECT_EQ(RoteiroModal().exibidas, (QStringList{QStringLiteral("TF_ArquivoRemessaDetalhe"),
                                                    QStringLiteral("TF_ArquivoRemessaDetalheArquivo"),
                                                    QStringLiteral("TCF_Preview7")}));
    ASSERT_EQ(Roteiro().mostradas.size(), 2u);
    EXPECT_EQ(Roteiro().mostradas[1].texto,
              QStringLiteral("Chave inválida! Não é possível gerar a remessa porque a parametrização homologada foi alterada!"));
    EXPECT_EQ(Roteiro().mostradas[1].icone, Icone::Erro);
    EXPECT_EQ(linhasDoRelatorio, (QStringList{QStringLiteral("Instrução 2"), QStringLiteral("10"), QStringLiteral("11")}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT string_agg(concat_ws('|', sequencial_conta_corrente, id_especie_cobranca,"
                                   "       sequencial_titulo_receber, campo_alterado, valor_antigo, valor_novo), ',')"
                                   "  FROM kevra_fin.divergencia_homologacao_boleto"))
                  .toString(),
              QStringLiteral("1|9601|101|Instrução 2|10|11"));
    // Refused: the sealed generation's file is as it was and the remittance stays undone.
    EXPECT_EQ(LeArquivo(Caminho(f)), selado);
    EXPECT_EQ(Arquivos(), QStringList{f.arquivo});
    EXPECT_EQ(Carimbo(f.remessa), Caminho(f) + u'|' + BuscaUsuarioBanco(Conexao()) + QStringLiteral("|-"));
}

// ---------------------------------------------------------------- CobreBemX

// An account flagged for the component has it write the file (the stand-in writes what it
// was handed) in the chosen folder, and the remittance is recorded as for a writer.
TEST_F(GeracaoPelaJanela, ACobreBemXAccountHasTheComponentWriteTheFile)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("bradesco");
    CriaRemessaDaFamilia(f);
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET utiliza_cobrebemx = 1 WHERE sequencial_conta_corrente = 1"));
    RoteiroDialogo().respostas.push_back(Caminho(f));
    TF_ArquivoRemessa& lista = Lista(f);
    EXPECT_FALSE(Gera(lista));
    EXPECT_EQ(Mostradas(), QStringList{kGeracaoConcluida});
    const QStringList linhas = QString::fromUtf8(LeArquivo(Caminho(f))).split(u'\n');
    // Agency and digit, account and digit, the agreement in 20 digits (bank 237); the file
    // by folder and name; wallet layout, date and number of the remittance; two documents
    // with the rows' plain values.
    for (const QString& l : {QStringLiteral("[ContaCorrente]"), QStringLiteral("CodigoAgencia=33935"),
                             QStringLiteral("NumeroContaCorrente=00123456"), QStringLiteral("CodigoCedente=00000000000045678901"),
                             QStringLiteral("Diretorio=") + pasta.path(), QStringLiteral("Arquivo=") + f.arquivo,
                             QStringLiteral("Layout=CNAB400"), QStringLiteral("DataGravacao=15/01/2025"), QStringLiteral("Sequencia=42"),
                             QStringLiteral("[Documento 1]"), QStringLiteral("NumeroDocumento=nf123-1"),
                             QStringLiteral("ValorDocumento=1234,56"), QStringLiteral("[Documento 2]"),
                             QStringLiteral("NumeroDocumento=123456789012")})
        EXPECT_TRUE(linhas.contains(l)) << l.toStdString();
    EXPECT_FALSE(linhas.contains(QStringLiteral("[Documento 3]")));
    EXPECT_EQ(Carimbo(f.remessa), CarimboDeHoje(Caminho(f)));
    EXPECT_EQ(TiposDosTitulos(f), QStringLiteral("MM,MM"));
}

// ---------------------------------------------------------------- boleto service accounts

// A "PM" account: the titles' ids go to the fake service, the file it produced is saved
// where the user chooses and recorded on the remittance. A "PA" account: the request is
// recorded and its file written in the setting's folder. Both: the titles take the
// account's type and the window stays open.
TEST_F(GeracaoPelaJanela, ABoletoServiceAccountSendsItsInstructionsToTheService)
{
    const RemessaDaFamilia& f = RemessaDaFamiliaDe("itau");
    ServicoBoletoFalso servico(20, 60000);
    ASSERT_TRUE(servico.inicia());
    AmbientePlugBoleto ambiente(servico.base());
    ambiente.define(chave::DiretorioRemessaAutomatica, pasta.path());
    RespostaFalsa consulta, lote;
    consulta.corpo = R"({"_dados":[]})";
    lote.corpo = R"({"_dados":{"_sucesso":[{"arquivo":"IT1501.txt","remessa":"MDFSRU1FU1NB","situacao":"GERADA",)"
                 R"("mensagem":"Remessa gerada"}],"_falha":[]}})";
    servico.rota("GET", "/api/v1/boletos", consulta);
    servico.rota("POST", "/api/v1/remessas/lote", lote);
    for (const char* tipo : {"PM", "PA"}) {
        SCOPED_TRACE(tipo);
        Recomeca();
        servico.recebidas.clear();
        const QString arquivo = pasta.filePath(QStringLiteral("IT1501.txt"));
        QFile::remove(arquivo);
        CriaRemessaDaFamilia(f);
        Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET tipo_remessa = :T WHERE sequencial_conta_corrente = 2;"
                               "UPDATE kevra_fin.titulo_receber SET id_integracao_plugboleto = 'e2e-' || sequencial_titulo_receber"
                               " WHERE sequencial_titulo_receber IN (96201, 96202)"),
                {{QStringLiteral("T"), QString::fromLatin1(tipo)}});
        RoteiroDialogo().respostas.push_back(arquivo);
        TF_ArquivoRemessa& lista = Lista(f);
        EXPECT_TRUE(Gera(lista));
        ASSERT_EQ(servico.recebidas.size(), 2);
        EXPECT_EQ(servico.recebidas[0].alvo, QByteArray("/api/v1/boletos?IdIntegracao=e2e-96201,e2e-96202"));
        EXPECT_EQ(servico.recebidas[1].corpo, QByteArray(R"(["e2e-96201","e2e-96202"])"));
        const QString registro = Valor(QStringLiteral("SELECT concat_ws('|', situacao, arquivo, mensagem, nome_arquivo)"
                                                      "  FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                                       {{QStringLiteral("R"), f.remessa}})
                                     .toString();
        if (QLatin1String(tipo) == QLatin1String("PM")) {
            EXPECT_TRUE(Mostradas().isEmpty()) << Mostradas().join(u'\n').toStdString();
            EXPECT_EQ(LeArquivo(arquivo), QByteArray("01REMESSA\r\n"));
            EXPECT_EQ(registro, QStringLiteral("G|01REMESSA|Remessa gerada|") + arquivo);
        } else {
            EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Remessa Automática enviada ao PlugBoleto com sucesso!")});
            EXPECT_FALSE(QFile::exists(arquivo));
            EXPECT_EQ(LeArquivo(pasta.filePath(QStringLiteral("MIROVANTRemessaAutomatica.txt"))),
                      QByteArray(R"(["e2e-96201","e2e-96202"])" "\r\n"));
            EXPECT_EQ(registro, QStringLiteral("E|[\"e2e-96201\",\"e2e-96202\"]\r\n|Remessa Encaminhada ao Banco|Remessa Automatica %1")
                                    .arg(f.remessa, 0, 'f', 0));
        }
        EXPECT_EQ(TiposDosTitulos(f), QStringLiteral("%1,%1").arg(QString::fromLatin1(tipo)));
        EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra.clausula_in WHERE chave = 7")).toInt(), 0);
        LiberaJanelasDoModulo();
    }
}

// ---------------------------------------------------------------- NF-e XML by e-mail

TEST_F(GeracaoPelaJanela, TheXmlButtonQueuesTheRemittancesNfeFiles)
{
    QTemporaryDir temporario;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporario.path().toLocal8Bit());

    Ex_F_ArquivoRemessa(nullptr, false);
    auto* lista = qobject_cast<TF_ArquivoRemessa*>(F_ArquivoRemessa.data());
    ASSERT_NE(lista, nullptr);
    EXPECT_FALSE(lista->B_XML->isEnabled());   // no remittance listed yet
    lista->EDT_ContaCorrente->setText(QStringLiteral("0012345"));
    ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
    ASSERT_TRUE(lista->Main_CDS.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), 1));
    ASSERT_TRUE(lista->B_XML->isEnabled());
    EXPECT_EQ(lista->B_XML->text(), QStringLiteral("&XML"));
    EXPECT_EQ(lista->B_XML->toolTip(), QStringLiteral("Enviar XML"));

    QString progresso;
    Roteiro().aoMostrar = [&](const Caixa&) {
        progresso = QStringLiteral("%1 %2/%3").arg(lista->pXML->isVisible()).arg(lista->ProgressBar1->value()).arg(lista->ProgressBar1->maximum());
    };
    lista->B_XML->Click();
    if (tmpAnterior.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpAnterior);

    EXPECT_EQ(Mostradas(), QStringList{QStringLiteral("Arquivo XML enviado com sucesso.")});
    EXPECT_EQ(progresso, QStringLiteral("1 3/3"));   // the panel while the archive was made
    EXPECT_FALSE(lista->pXML->isVisible());
    EXPECT_EQ(lista->ProgressBar1->value(), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT concat_ws('|', tipo, remetente, destinatario, assunto, mensagem, chave, codigo_empresa,"
                                   "       id_processo_notificacao, enviado)"
                                   "  FROM kevra.notificacao WHERE tabela = 'KEVRA_FIN.REMESSA'"))
                  .toString(),
              QStringLiteral("E|nfe@tecidossaojoao.com.br|cobranca@tecidossaojoao.com.br|XML da remessa de 01/12/2026 09:15:30"
                             "|Conta 0012345, agência 3393. Anexo: XML_1.zip|1|1|1|0"));
    Query anexo(&Conexao());
    anexo.SetSQL(QStringLiteral("SELECT a.nome_arquivo, a.anexo FROM kevra.notificacao_anexo a"
                                "  JOIN kevra.notificacao n ON n.id_notificacao = a.id_notificacao"
                                " WHERE n.tabela = 'KEVRA_FIN.REMESSA'"));
    anexo.Open();
    ASSERT_EQ(anexo.RecordCount(), 1);
    EXPECT_EQ(anexo.Fields(0).AsString(), QStringLiteral("XML_1.zip"));
    QStringList nomes;
    QList<QByteArray> conteudos;
    for (const auto& [nome, dados] : EntradasZip(anexo.Fields(1).AsBytes())) {
        nomes << nome;
        conteudos << dados;
    }
    // The invoices of titles 1001, 1003 and 1004, by document number.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("35261112345678000195550010000123451123456780.xml"),
                                  QStringLiteral("35261112345678000195550010000123461123456781.xml"),
                                  QStringLiteral("35261112345678000195550010000123471123456782.xml")}));
    ASSERT_EQ(conteudos.size(), 3);
    EXPECT_EQ(conteudos[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><NFe>"
                                       "<infNFe Id=\"NFe35261112345678000195550010000123451123456780\"/></NFe></nfeProc>"));
    QDirIterator restos(temporario.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(restos.hasNext());
}

} // namespace

// ---------------------------------------------------------------- every demo remittance

namespace {

// What generating the demo remittances changes, kept aside by the owner and put back
// however the test ends: the remittances' records, their titles' remittance type, the
// directories and the homologation seals and their history.
class DemoGuardada {
public:
    DemoGuardada()
    {
        ExecutaComoDono(QStringLiteral(
            "DROP TABLE IF EXISTS kt_demo_remessa, kt_demo_titulo, kt_demo_conta, kt_demo_parametros, kt_demo_homologacao,"
            "  kt_demo_historico;"
            "CREATE TABLE kt_demo_remessa AS SELECT * FROM kevra_fin.remessa;"
            "CREATE TABLE kt_demo_titulo AS SELECT sequencial_titulo_receber, tipo_remessa FROM kevra_fin.titulo_receber;"
            "CREATE TABLE kt_demo_conta AS SELECT sequencial_conta_corrente, diretorio_remessa_conta FROM kevra_fin.conta_corrente;"
            "CREATE TABLE kt_demo_parametros AS SELECT codigo_empresa, diretorio_remessa FROM kevra_fin.parametros;"
            "CREATE TABLE kt_demo_homologacao AS SELECT * FROM kevra_fin.homologacao_boleto;"
            "CREATE TABLE kt_demo_historico AS SELECT * FROM kevra_fin.historico_homologacao"));
    }
    ~DemoGuardada()
    {
        try {
            ExecutaComoDono(QStringLiteral(
                "UPDATE kevra_fin.remessa r SET nome_arquivo = k.nome_arquivo, usuario = k.usuario, data_envio = k.data_envio"
                "  FROM kt_demo_remessa k WHERE k.sequencial_remessa = r.sequencial_remessa;"
                "CALL pkg_rpl.enable_replication_mode();"
                "UPDATE kevra_fin.titulo_receber t SET tipo_remessa = k.tipo_remessa FROM kt_demo_titulo k"
                "  WHERE k.sequencial_titulo_receber = t.sequencial_titulo_receber"
                "    AND t.tipo_remessa IS DISTINCT FROM k.tipo_remessa;"
                "CALL pkg_rpl.disable_replication_mode();"
                "UPDATE kevra_fin.conta_corrente c SET diretorio_remessa_conta = k.diretorio_remessa_conta FROM kt_demo_conta k"
                "  WHERE k.sequencial_conta_corrente = c.sequencial_conta_corrente;"
                "UPDATE kevra_fin.parametros p SET diretorio_remessa = k.diretorio_remessa FROM kt_demo_parametros k"
                "  WHERE k.codigo_empresa = p.codigo_empresa;"
                "DELETE FROM kevra_fin.historico_homologacao;"
                "INSERT INTO kevra_fin.historico_homologacao SELECT * FROM kt_demo_historico;"
                "DELETE FROM kevra_fin.homologacao_boleto;"
                "INSERT INTO kevra_fin.homologacao_boleto SELECT * FROM kt_demo_homologacao;"
                "DROP TABLE kt_demo_remessa, kt_demo_titulo, kt_demo_conta, kt_demo_parametros, kt_demo_homologacao,"
                "  kt_demo_historico"));
        } catch (const std::exception&) {
        }
    }
    DemoGuardada(const DemoGuardada&) = delete;
    DemoGuardada& operator=(const DemoGuardada&) = delete;
};

} // namespace

// Every remittance of the demo data, on every demo account, generated as a clerk does it:
// the list, the account typed, the detail window, "Gerar Arquivo". Each either writes a
// file whose every record has the length of the account's layout, or stops with its
// writer's own refusal; none fails for a statement the window left unprepared.
TEST_F(GeracaoPelaJanela, EveryDemoRemittanceGeneratesThroughTheWindow)
{
    struct Demo {
        double remessa;
        QString conta;
        int layout;
    };
    std::vector<Demo> demos;
    {
        Query q(&Conexao());
        q.SetSQL(QStringLiteral("SELECT r.sequencial_remessa, c.numero_conta, c.layout_remessa\n"
                                "  FROM kevra_fin.remessa r\n"
                                "  JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
                                " WHERE r.sequencial_remessa <= 5 OR r.sequencial_remessa BETWEEN 98521 AND 98527\n"
                                " ORDER BY r.sequencial_remessa"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            demos.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsInteger()});
    }
    ASSERT_EQ(demos.size(), 12u);
    // The refusals some demo remittances meet, by their writer's own message.
    // Rendimento's writer has no CNAB 444, the layout its demo account names.
    const QMap<double, QString> recusas = {{4, QStringLiteral("Layout não disponível para o Banco Rendimento.")}};

    const DemoGuardada guardada;
    for (const Demo& d : demos) {
        SCOPED_TRACE(d.remessa);
        Recomeca();
        const QString caminho = pasta.filePath(QStringLiteral("demo%1.rem").arg(d.remessa, 0, 'f', 0));
        RoteiroDialogo().respostas.push_back(caminho);
        RemessaDaFamilia f{"demo", d.conta, 0, 0, d.remessa, QString(), QString(), {}};
        TF_ArquivoRemessa& lista = Lista(f);
        Gera(lista);
        // An account whose pairs are still in homologation is told so before its file.
        QStringList mostradas = Mostradas();
        mostradas.removeAll(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"));
        for (const QString& m : mostradas)
            EXPECT_FALSE(m.contains(QStringLiteral("não encontrad")) || m.contains(QStringLiteral("Parâmetro")))
                << m.toStdString();
        // The factoring accounts' species have no homologation row in the demo data: the
        // generation's species check refuses them before any writer runs.
        if (d.remessa > 5) {
            ASSERT_EQ(mostradas.size(), 1);
            EXPECT_TRUE(mostradas[0].startsWith(QStringLiteral("Não foi possível Gerar a Remessa porque ela contém títulos da "
                                                               "Espécie de Cobrança ")))
                << mostradas[0].toStdString();
            EXPECT_FALSE(QFile::exists(caminho));
            continue;
        }
        if (recusas.contains(d.remessa)) {
            EXPECT_EQ(mostradas, QStringList{recusas.value(d.remessa)});
            EXPECT_FALSE(QFile::exists(caminho));
            continue;
        }
        ASSERT_EQ(mostradas, QStringList{kGeracaoConcluida}) << mostradas.join(u'\n').toStdString();
        const int tamanho = d.layout == 2 ? 444 : d.layout == 1 ? 400 : 240;
        const QList<QByteArray> registros = LeArquivo(caminho).split('\n');
        ASSERT_GE(registros.size(), 3);
        EXPECT_TRUE(registros.last().isEmpty());
        for (qsizetype i = 0; i + 1 < registros.size(); ++i) {
            QByteArray r = registros[i];
            ASSERT_TRUE(r.endsWith('\r')) << i;
            r.chop(1);
            EXPECT_EQ(r.size(), tamanho) << "registro " << i + 1 << ": " << r.toStdString();
        }
        EXPECT_EQ(Carimbo(d.remessa).section(u'|', 0, 0), caminho);
        QFile::remove(caminho);
    }
}
