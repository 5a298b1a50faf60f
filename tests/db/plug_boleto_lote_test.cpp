// The boleto service's batches against the fake service on loopback and the real database:
// what each batch sends, in which order, and what it records on the remittance, on the
// company and in ERROS_REMESSA_PLUGBOLETO; the manual batches' files and dialogs; the
// automatic batches' request file; the refusals that send or record nothing.
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/plug_boleto.h"
#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/log.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "support/banco_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"
#include "support/servico_boleto_falso.h"
#include "support/teste_plug_boleto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

using namespace kt;
using namespace kt::teste;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }
QByteArray b64(const QByteArray& bytes) { return bytes.toBase64(); }


// Pauses are recorded, not waited for.
class RelogioGravado : public Relogio {
public:
    explicit RelogioGravado(QList<int>& pausas) : pausas_(pausas) {}
    void pausa(int ms) override { pausas_ << ms; }

private:
    QList<int>& pausas_;
};

struct LotePlugBoleto : ::testing::Test {
    ServicoBoletoFalso servico;
    std::unique_ptr<AmbientePlugBoleto> ambiente;
    QTemporaryDir pasta;
    QList<int> pausas;
    std::deque<QString> escolhas;     // the save dialog's answers; empty text: cancelled
    QStringList propostos;            // the names it proposed
    double remessa = 0;

    void SetUp() override
    {
        RecomecaRemessas();
        ASSERT_TRUE(servico.inicia());
        ambiente = std::make_unique<AmbientePlugBoleto>(servico.base());
        ambiente->define(chave::DiretorioRemessaAutomatica, pasta.path());
        Relogio::instala(std::make_unique<RelogioGravado>(pausas));
        Roteiro().limpa();
        // A remittance of the demo "PM" account 9 (bank 77).
        remessa = CriaRemessa(9, QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        Executa(s("UPDATE kevra_fin.parametros SET diretorio_remessa = '/antes' WHERE codigo_empresa = 1;"
                  "CALL pkg_rpl.enable_replication_mode();"
                  "UPDATE kevra_fin.titulo_receber SET tipo_remessa = NULL WHERE sequencial_titulo_receber BETWEEN 1101 AND 1112;"
                  "CALL pkg_rpl.disable_replication_mode()"));
    }
    void TearDown() override { Relogio::instala(nullptr); }

    TPlugBoleto::SalvaArquivoRemessa Dialogo()
    {
        return [this](const QString& nome) {
            propostos << nome;
            if (escolhas.empty())
                return QString();
            QString r = escolhas.front();
            escolhas.pop_front();
            return r;
        };
    }

    // Method and target of every request, in order.
    QStringList Pedidos() const
    {
        QStringList r;
        for (const RequisicaoRecebida& q : servico.recebidas)
            r << QString::fromLatin1(q.metodo + ' ' + q.alvo);
        return r;
    }

    void ConsultaDeTitulos() { servico.rota("GET", "/api/v1/boletos", RespostaJSON(R"({"_dados":[{"situacao":"SALVO","idintegracao":"pb-demo-1"}]})")); }

    // State, content, message, file name, send date and user of the remittance.
    QString Registro(double r) const
    {
        return Valor(s("SELECT concat_ws('|', coalesce(situacao, '-'), coalesce(arquivo, '-'), coalesce(mensagem, '-'),"
                       " coalesce(nome_arquivo, '-'), coalesce(to_char(data_envio, 'YYYY-MM-DD HH24:MI:SS'), '-'),"
                       " coalesce(usuario, '-')) FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:R AS numeric)"),
                     {{QStringLiteral("R"), r}})
            .toString();
    }
    static QString Hoje() { return Relogio::atual().agora().date().toString(Qt::ISODate) + QStringLiteral(" 00:00:00"); }
    static QString DiretorioEmpresa()
    {
        return Valor(s("SELECT coalesce(diretorio_remessa, '-') FROM kevra_fin.parametros WHERE codigo_empresa = 1")).toString();
    }
    QStringList Erros() const
    {
        kt::Query q(&Conexao());
        q.SetSQL(s("SELECT erro, data_erro FROM kevra_fin.erros_remessa_plugboleto WHERE sequencial_remessa = CAST(:R AS numeric)"
                   " ORDER BY id_erros_remessa_plugboleto"));
        q.ParamByName(QStringLiteral("R")).SetAsFloat(remessa);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next()) {
            EXPECT_FALSE(q.FieldByName(QStringLiteral("data_erro")).IsNull());
            r << q.FieldByName(QStringLiteral("erro")).AsString();
        }
        return r;
    }
    static QByteArray Le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sem arquivo)");
    }
};

// Two files: two dialogs in order, each proposing the service's bare file name, each file
// written with a final CR LF; the remittance ends with the second file's state, content,
// message and chosen path, the company with its folder; the failure beside the files is
// not stored.
TEST_F(LotePlugBoleto, AManualRegistrationSavesEveryFileAndKeepsTheLast)
{
    ConsultaDeTitulos();
    const QByteArray primeiro("01REMESSA\r\n102 S\xC3\x83O"), segundo("01REMESSA 2\r\n9");
    servico.rota("POST", "/api/v1/remessas/lote",
                 RespostaJSON(
                  R"({"_dados":{"_sucesso":[{"arquivo":"C:\\remessas\\CB1512A.txt","remessa":")" + b64(primeiro) +
                      R"(","situacao":"GERADA","mensagem":"Remessa gerada"},{"arquivo":"../../CB1512B.txt","remessa":")" +
                      b64(segundo) + R"(","situacao":"FALHA","mensagem":"Falhou no banco"}],)" +
                      R"("_falha":[{"idintegracao":"pb-demo-9","_erro":"nao enviado"}]}})"));
    QDir(pasta.path()).mkdir(QStringLiteral("b"));
    escolhas = {pasta.filePath(QStringLiteral("A.txt")), pasta.filePath(QStringLiteral("b/B.txt"))};

    TPlugBoleto::EnviaRemessaLote(Conexao(), {QStringLiteral("pb-demo-1"), QStringLiteral("pb-\"demo\"-2")}, remessa, 1, 0, Dialogo());

    EXPECT_EQ(Pedidos(), (QStringList{s("GET /api/v1/boletos?IdIntegracao=pb-demo-1,pb-demo-2"), s("POST /api/v1/remessas/lote")}));
    EXPECT_EQ(servico.recebidas.value(1).corpo, QByteArray(R"(["pb-demo-1","pb-demo-2"])"));
    EXPECT_TRUE(pausas.isEmpty());   // the registration's own answer is its result
    EXPECT_EQ(propostos, (QStringList{s("CB1512A.txt"), s("CB1512B.txt")}));
    EXPECT_EQ(Le(pasta.filePath(QStringLiteral("A.txt"))), primeiro + "\r\n");
    EXPECT_EQ(Le(pasta.filePath(QStringLiteral("b/B.txt"))), segundo + "\r\n");
    EXPECT_EQ(Registro(remessa), s("F|01REMESSA 2\r\n9|Falhou no banco|") + pasta.filePath(QStringLiteral("b/B.txt")) + u'|' + Hoje() +
                                     u'|' + BuscaUsuarioBanco(Conexao()));
    EXPECT_EQ(DiretorioEmpresa(), pasta.filePath(QStringLiteral("b")));
    EXPECT_TRUE(Erros().isEmpty());
    EXPECT_TRUE(Roteiro().textos().isEmpty());
}

// The state of a file by its "situacao" (exact, case-sensitive); a cancelled dialog writes
// nothing, records the service's bare name and leaves the company's folder as it was.
TEST_F(LotePlugBoleto, TheStateFollowsTheSituationAndACancelledDialogWritesNothing)
{
    struct Caso {
        const char* situacao;
        const char* estado;
    };
    for (const Caso& c : {Caso{"GERADA", "G"}, Caso{"FALHA", "F"}, Caso{"gerada", "E"}, Caso{"ENVIADA", "E"}}) {
        SCOPED_TRACE(c.situacao);
        TPlugBoleto::ProcessaRespostaLote(Conexao(), s(R"({"_dados":{"_sucesso":[{"arquivo":"/etc/CB.txt","remessa":"QUJD",)"
                                            R"("situacao":"%1","mensagem":"m"}],"_falha":[]}})")
                                              .arg(QString::fromLatin1(c.situacao)),
                                          remessa, 1, Dialogo());
        EXPECT_EQ(Registro(remessa), QString::fromLatin1(c.estado) + s("|ABC|m|CB.txt|") + Hoje() + u'|' + BuscaUsuarioBanco(Conexao()));
    }
    EXPECT_EQ(propostos, QStringList(4, s("CB.txt")));
    EXPECT_EQ(DiretorioEmpresa(), s("/antes"));
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

// A file that is not Base64 (Qt would decode it leniently) and a member missing: an error,
// no dialog, nothing recorded.
TEST_F(LotePlugBoleto, AMalformedResultRecordsNothing)
{
    const QString antes = Registro(remessa);
    for (const char* resposta :
         {R"({"_dados":{"_sucesso":[{"arquivo":"a.txt","remessa":"QUJD","situacao":"GERADA","mensagem":"1"},)"
          R"({"arquivo":"b.txt","remessa":"não é base64!","situacao":"GERADA","mensagem":"2"}],"_falha":[]}})",
          R"({"_dados":{"_sucesso":[{"arquivo":"a.txt","remessa":"QUJD","situacao":"GERADA"}],"_falha":[]}})",
          R"({"_dados":{"_sucesso":[]}})"}) {
        SCOPED_TRACE(resposta);
        EXPECT_THROW(TPlugBoleto::ProcessaRespostaLote(Conexao(), QString::fromUtf8(resposta), remessa, 1, Dialogo()), Erro);
    }
    EXPECT_TRUE(propostos.isEmpty());
    EXPECT_EQ(Registro(remessa), antes);
    EXPECT_TRUE(Erros().isEmpty());
}

// A manual write-off: the protocol without its quotes, one fetch 100 ms after the post;
// with no file, one row per failure (id and text joined) and the remittance untouched.
TEST_F(LotePlugBoleto, AManualWriteOffWithoutFilesStoresEveryFailure)
{
    ConsultaDeTitulos();
    servico.rota("POST", "/api/v1/boletos/baixa/lote", RespostaJSON(R"({"_dados":{"protocolo":"'P-77'"}})"));
    servico.rota("GET", "/api/v1/boletos/baixa/lote/P-77",
                 RespostaJSON(
                  R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":"pb-demo-1","_erro":"Título já baixado"},)"
                  R"({"idintegracao":"pb-demo-2","_erro":" sem registro"},{"idintegracao":"pb-demo-3","_erro":""}]}})"));
    const QString antes = Registro(remessa);

    TPlugBoleto::EnviaBaixaLote(Conexao(), {s("pb-demo-1"), s("pb-demo-2"), s("pb-demo-3")}, remessa, 1, 0, Dialogo());

    EXPECT_EQ(Pedidos(), (QStringList{s("GET /api/v1/boletos?IdIntegracao=pb-demo-1,pb-demo-2,pb-demo-3"),
                                      s("POST /api/v1/boletos/baixa/lote"), s("GET /api/v1/boletos/baixa/lote/P-77")}));
    EXPECT_EQ(pausas, QList<int>{100});
    EXPECT_EQ(Erros(), (QStringList{s("pb-demo-1Título já baixado"), s("pb-demo-2 sem registro"), s("pb-demo-3")}));
    EXPECT_EQ(Registro(remessa), antes);
    EXPECT_TRUE(propostos.isEmpty());
}

// Two automatic batches: the request file holds the second request only, each remittance
// its own request, name and state; nothing of the answers is read. Without the folder's
// setting nothing is sent.
TEST_F(LotePlugBoleto, AutomaticBatchesRecordTheirRequest)
{
    ConsultaDeTitulos();
    servico.rota("POST", "/api/v1/remessas/lote", RespostaJSON("aceito"));
    servico.rota("POST", "/api/v1/boletos/baixa/lote", RespostaJSON("{}"));
    const double outra = CriaRemessa(9, QDateTime(QDate(2026, 12, 15), QTime(10, 0)));

    TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1"), s("pb-demo-2")}, remessa, 1, 1, Dialogo());
    TPlugBoleto::EnviaBaixaLote(Conexao(), {s("pb-demo-3")}, outra, 1, 1, Dialogo());

    const QString arquivo = QDir(pasta.path()).filePath(s("MIROVANTRemessaAutomatica.txt"));
    EXPECT_EQ(Le(arquivo), QByteArray("[\"pb-demo-3\"]\r\n"));
    const QString fim = u'|' + Hoje() + u'|' + BuscaUsuarioBanco(Conexao());
    EXPECT_EQ(Registro(remessa),
              s("E|[\"pb-demo-1\",\"pb-demo-2\"]\r\n|Remessa Encaminhada ao Banco|Remessa Automatica %1").arg(remessa, 0, 'f', 0) + fim);
    EXPECT_EQ(Registro(outra), s("E|[\"pb-demo-3\"]\r\n|Remessa Encaminhada ao Banco|Remessa Automatica %1").arg(outra, 0, 'f', 0) + fim);
    ASSERT_EQ(Roteiro().mostradas.size(), 2u);
    for (const Caixa& c : Roteiro().mostradas) {
        EXPECT_EQ(c.titulo, s("PlugBoleto Automático"));
        EXPECT_EQ(c.texto, s("Remessa Automática enviada ao PlugBoleto com sucesso!"));
        EXPECT_EQ(c.icone, Icone::Informacao);
    }
    EXPECT_TRUE(pausas.isEmpty());
    EXPECT_TRUE(propostos.isEmpty());

    servico.recebidas.clear();
    for (const QString& d : {QString(), pasta.filePath(s("nao-existe"))}) {
        ambiente->define(chave::DiretorioRemessaAutomatica, d);
        const QString m = MensagemDe([&] { TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 1, Dialogo()); });
        EXPECT_TRUE(m.contains(s("plugboleto/DiretorioRemessaAutomatica")) && m.contains(s("Nada foi enviado"))) << m.toStdString();
    }
    EXPECT_TRUE(servico.recebidas.isEmpty());
}

// The instruction rows of a change batch, as the detail window hands them over.
std::unique_ptr<kt::Query> Instrucoes(double remessa)
{
    auto q = std::make_unique<kt::Query>(&Conexao());
    q->SetSQL(s("SELECT t.id_integracao_plugboleto, i.complemento, i.sequencial_remessa, t.codigo_empresa, i.codigo_instrucao_cobranca"
                "  FROM kevra_fin.instrucao_titulo i JOIN kevra_fin.titulo_receber t"
                "    ON t.sequencial_titulo_receber = i.sequencial_titulo_receber"
                " WHERE i.sequencial_remessa = CAST(:R AS numeric) ORDER BY i.sequencial_instrucao_receber"));
    q->ParamByName(QStringLiteral("R")).SetAsFloat(remessa);
    q->Open();
    return q;
}

QString TiposRemessa()
{
    return Valor(s("SELECT string_agg(coalesce(tipo_remessa, '-'), ',' ORDER BY sequencial_titulo_receber)"
                   "  FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 1104 AND 1106"))
        .toString();
}

// A manual change of due date: the date part of the complement, every title "PA" before
// the post, one fetch 100 ms after it, the result recorded on the rows' remittance.
TEST_F(LotePlugBoleto, AManualChangeSendsTheDatesAndRecordsTheResult)
{
    Executa(s("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
              " codigo_instrucao_cobranca, sequencial_remessa, data, complemento, situacao_aprovacao) VALUES"
              " (50001, 1105, 6, :R, TIMESTAMP '2026-12-14 10:00:00', '15/01/2027 10:30', 'A'),"
              " (50002, 1106, 6, :R, TIMESTAMP '2026-12-14 10:01:00', '01/02/2027', 'A')"),
            {{QStringLiteral("R"), remessa}});
    servico.rota("POST", "/api/v1/boletos/altera/lote", RespostaJSON(R"({"_dados":{"protocolo":"A 1"}})"));
    servico.rota("GET", "/api/v1/boletos/altera/lote/A%201",
                 RespostaJSON(R"({"_dados":{"_sucesso":[{"arquivo":"ALT.txt","remessa":"QUJD","situacao":"GERADA","mensagem":"ok"}],"_falha":[]}})"));
    escolhas = {pasta.filePath(s("ALT.txt"))};
    auto cds = Instrucoes(remessa);

    TPlugBoleto::EnviaAlteracaoLote(Conexao(), *cds, 0, 0, Dialogo());

    EXPECT_EQ(Pedidos(), (QStringList{s("POST /api/v1/boletos/altera/lote"), s("GET /api/v1/boletos/altera/lote/A%201")}));
    EXPECT_EQ(servico.recebidas.value(0).corpo,
              QByteArray(R"({"Tipo":"0","Boletos":[{"IdIntegracao":"pb-demo-5","TituloDataVencimento":"15/01/2027"},)"
                         R"({"IdIntegracao":"pb-demo-6","TituloDataVencimento":"01/02/2027"}]})"));
    EXPECT_EQ(pausas, QList<int>{100});
    EXPECT_TRUE(cds->Eof());
    EXPECT_EQ(TiposRemessa(), s("-,PA,PA"));
    EXPECT_EQ(Registro(remessa), s("G|ABC|ok|") + pasta.filePath(s("ALT.txt")) + u'|' + Hoje() + u'|' + BuscaUsuarioBanco(Conexao()));
    EXPECT_EQ(DiretorioEmpresa(), pasta.path());
}

// A change refused by the service: the warning with the instruction code, then the silent
// abort; the titles keep "PA". A complement that is no amount stops before anything is
// sent, after the rows already read became "PA".
TEST_F(LotePlugBoleto, AChangeRefusedOrUnreadableStops)
{
    Executa(s("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
              " codigo_instrucao_cobranca, sequencial_remessa, data, complemento, situacao_aprovacao) VALUES"
              " (50001, 1105, 31, :R, TIMESTAMP '2026-12-14 10:00:00', '1234,5', 'A'),"
              " (50002, 1106, 31, :R, TIMESTAMP '2026-12-14 10:01:00', 'dez reais', 'A')"),
            {{QStringLiteral("R"), remessa}});
    const QString antes = Registro(remessa);
    EXPECT_THROW(TPlugBoleto::EnviaAlteracaoLote(Conexao(), *Instrucoes(remessa), 1, 0, Dialogo()), ErroConversao);
    EXPECT_TRUE(servico.recebidas.isEmpty());
    EXPECT_EQ(TiposRemessa(), s("-,PA,-"));

    Executa(s("UPDATE kevra_fin.instrucao_titulo SET complemento = '10' WHERE sequencial_instrucao_receber = 50002"));
    servico.rota("POST", "/api/v1/boletos/altera/lote", RespostaJSON(R"({"_mensagem":"recusado"})", 422));
    for (int modo : {0, 1}) {
        SCOPED_TRACE(modo);
        Roteiro().limpa();
        EXPECT_THROW(TPlugBoleto::EnviaAlteracaoLote(Conexao(), *Instrucoes(remessa), 1, modo, Dialogo()), EAbort);
        ASSERT_EQ(Roteiro().mostradas.size(), 1u);
        EXPECT_EQ(Roteiro().mostradas[0].texto, s("Não Existe a Instrução 31 Cadastrada para o Banco Selecionado ou Existe "
                                                  "Titulo(s) não transmitidos para o Plug Boleto"));
        EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
    }
    EXPECT_EQ(servico.recebidas.value(0).corpo,
              QByteArray(R"({"Tipo":"1","Boletos":[{"IdIntegracao":"pb-demo-5","TituloValor":"1.234,50"},)"
                         R"({"IdIntegracao":"pb-demo-6","TituloValor":"10,00"}]})"));
    EXPECT_EQ(TiposRemessa(), s("-,PA,PA"));
    EXPECT_EQ(Registro(remessa), antes);
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(s("MIROVANTRemessaAutomatica.txt"))));
}

// A clock whose pause (the wait between a batch's post and the fetch of its result) runs
// something first.
class RelogioComAcao : public Relogio {
public:
    explicit RelogioComAcao(std::function<void()> acao) : acao_(std::move(acao)) {}
    void pausa(int) override
    {
        if (acao_)
            std::exchange(acao_, nullptr)();
    }

private:
    std::function<void()> acao_;
};

// The service has the batch (its post was answered) when the session, holding a key list
// of the running job as the generation's does, is lost before the result is recorded: the
// job stops with a message saying that the batch was sent, which files were saved and what
// the remittance records, as they are; never that nothing of the job was kept.
TEST_F(LotePlugBoleto, ASessionLostAfterTheServiceHasTheBatchSaysWhatWasKept)
{
    ConsultaDeTitulos();
    servico.rota("POST", "/api/v1/remessas/lote",
                 RespostaJSON(R"({"_dados":{"_sucesso":[{"arquivo":"CB1512A.txt","remessa":"QUJD","situacao":"GERADA",)"
                              R"("mensagem":"a"},{"arquivo":"CB1512B.txt","remessa":"REVG","situacao":"GERADA",)"
                              R"("mensagem":"b"}],"_falha":[]}})"));
    servico.rota("POST", "/api/v1/boletos/baixa/lote", RespostaJSON(R"({"_dados":{"protocolo":"P-78"}})"));
    servico.rota("GET", "/api/v1/boletos/baixa/lote/P-78",
                 RespostaJSON(R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":"pb-demo-1","_erro":"x"}]}})"));
    const QString a = pasta.filePath(QStringLiteral("A.txt")), b = pasta.filePath(QStringLiteral("B.txt"));
    const auto encerra = [] { EncerraSessao(Conexao().backendPid()); };
    struct Caso {
        const char* nome;
        std::function<void()> envia;
        QString mensagem;
        QString registro;   // of the remittance afterwards; empty: as before
    };
    const std::vector<Caso> casos = {
        {"registration, lost in the second file's dialog",
         [&] {
             int dialogos = 0;
             TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1"), s("pb-demo-2")}, remessa, 1, 0, [&](const QString&) {
                 if (++dialogos == 2)
                     encerra();
                 return dialogos == 1 ? a : b;
             });
         },
         s("O lote de registro de 2 títulos da remessa {R} foi enviado ao PlugBoleto, mas o resultado dele não foi todo "
           "gravado: a conexão com o banco de dados foi perdida. Salvo: \"{A}\", \"{B}\". A remessa registra \"{A}\". Não "
           "envie o lote de novo: confira o resultado no PlugBoleto."),
         s("G|ABC|a|{A}")},
        {"write-off, lost while the result is awaited",
         [&] {
             Relogio::instala(std::make_unique<RelogioComAcao>(encerra));
             TPlugBoleto::EnviaBaixaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 0, Dialogo());
         },
         s("O lote de baixa de 1 título da remessa {R} foi enviado ao PlugBoleto, mas o resultado dele não foi todo gravado: "
           "a conexão com o banco de dados foi perdida. Nenhum arquivo foi salvo. A remessa não registra o envio. Não envie "
           "o lote de novo: confira o resultado no PlugBoleto."),
         QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString antes = Registro(remessa);
        QString mensagem;
        {
            const LoggedJob trabalho(QStringLiteral("geração de remessa"));
            LimpaClausulaIn(Conexao(), 7);
            InsereClausulaIn(Conexao(), 7, 1101.0);
            try {
                c.envia();
                ADD_FAILURE() << "o lote terminou como se nada tivesse acontecido";
            } catch (const Erro& e) {
                mensagem = e.mensagem();
            }
        }
        const auto preenche = [&](QString t) {
            return t.replace(QStringLiteral("{R}"), QString::number(remessa, 'f', 0))
                .replace(QStringLiteral("{A}"), a)
                .replace(QStringLiteral("{B}"), b);
        };
        EXPECT_EQ(mensagem, preenche(c.mensagem));
        // What the message says is what there is.
        EXPECT_EQ(Registro(remessa),
                  c.registro.isEmpty() ? antes : preenche(c.registro) + u'|' + Hoje() + u'|' + BuscaUsuarioBanco(Conexao()));
        EXPECT_TRUE(Erros().isEmpty());
        LimpaClausulaIn(Conexao(), 7);
    }
    EXPECT_EQ(Le(a), QByteArray("ABC\r\n"));
    EXPECT_EQ(Le(b), QByteArray("DEF\r\n"));
}

// The service has the batch, but its result cannot be read as the module reads it (a member
// that must be a text and is not) or cannot be fetched (an HTTP error on the result's GET):
// nothing is recorded, no dialog opens, and the message says that the batch was sent and
// must not be sent again, with the service's fault in Portuguese.
TEST_F(LotePlugBoleto, AResultOfTheWrongTypeOrNotFetchedRecordsNothingAndSaysTheBatchWasSent)
{
    ConsultaDeTitulos();
    Executa(s("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
              " codigo_instrucao_cobranca, sequencial_remessa, data, complemento, situacao_aprovacao) VALUES"
              " (50001, 1105, 6, :R, TIMESTAMP '2026-12-14 10:00:00', '15/01/2027', 'A')"),
            {{QStringLiteral("R"), remessa}});
    const auto registro = [&] { TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 0, Dialogo()); };
    const auto baixa = [&] { TPlugBoleto::EnviaBaixaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 0, Dialogo()); };
    const auto alteracao = [&] { TPlugBoleto::EnviaAlteracaoLote(Conexao(), *Instrucoes(remessa), 0, 0, Dialogo()); };
    const QByteArray umArquivo = R"({"arquivo":"CB.txt","remessa":"QUJD","situacao":"GERADA","mensagem":"ok"})";
    struct Caso {
        const char* nome;
        std::function<void()> envia;
        QByteArray metodo, caminho;   // of the answer that is wrong
        RespostaFalsa resposta;
        const char* lote;      // "registro de 1 título", ...
        const char* falha;     // what the message says of the answer
    };
    const std::vector<Caso> casos{
        {"a file whose content is a number", registro, "POST", "/api/v1/remessas/lote",
         RespostaJSON(R"({"_dados":{"_sucesso":[{"arquivo":"CB.txt","remessa":12345,"situacao":"GERADA","mensagem":"ok"}],"_falha":[]}})"),
         "registro de 1 título", "o campo \"remessa\" deveria ser um texto, mas veio o número 12345."},
        {"a file whose name is a list", registro, "POST", "/api/v1/remessas/lote",
         RespostaJSON(R"({"_dados":{"_sucesso":[{"arquivo":["A.txt"],"remessa":"QUJD","situacao":"GERADA","mensagem":"ok"}],"_falha":[]}})"),
         "registro de 1 título", "o campo \"arquivo\" deveria ser um texto, mas veio uma lista."},
        {"a failure with a numeric id and an object error", registro, "POST", "/api/v1/remessas/lote",
         RespostaJSON(R"({"_dados":{"_sucesso":[],"_falha":[{"idintegracao":7,"_erro":{"x":1}}]}})"), "registro de 1 título",
         "o campo \"idintegracao\" deveria ser um texto, mas veio o número 7."},
        {"a null protocol", baixa, "POST", "/api/v1/boletos/baixa/lote", RespostaJSON(R"({"_dados":{"protocolo":null}})"),
         "baixa de 1 título", "o campo \"protocolo\" deveria ser um texto, mas veio null."},
        {"the write-off's result refused", baixa, "GET", "/api/v1/boletos/baixa/lote/P-9",
         RespostaJSON(R"({"_mensagem":"fora do ar"})", 500), "baixa de 1 título",
         "O serviço de boletos respondeu com o erro HTTP 500 Erro."},
        {"the change's result refused", alteracao, "GET", "/api/v1/boletos/altera/lote/P-9",
         RespostaJSON(R"({"_mensagem":"fora do ar"})", 500), "alteração de 1 título",
         "O serviço de boletos respondeu com o erro HTTP 500 Erro."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servico.rota("POST", "/api/v1/remessas/lote", RespostaJSON(R"({"_dados":{"_sucesso":[)" + umArquivo + R"(],"_falha":[]}})"));
        for (const QByteArray& caminho : {QByteArray("/api/v1/boletos/baixa/lote"), QByteArray("/api/v1/boletos/altera/lote")}) {
            servico.rota("POST", caminho, RespostaJSON(R"({"_dados":{"protocolo":"P-9"}})"));
            servico.rota("GET", caminho + "/P-9", RespostaJSON(R"({"_dados":{"_sucesso":[)" + umArquivo + R"(],"_falha":[]}})"));
        }
        servico.rota(c.metodo, c.caminho, c.resposta);
        Roteiro().limpa();
        const QString antes = Registro(remessa);
        QString mensagem;
        try {
            c.envia();
            ADD_FAILURE() << "o lote terminou como se tivesse dado certo";
        } catch (const ErroLoteEnviadoPlugBoleto& e) {
            mensagem = e.mensagem();
        }
        EXPECT_TRUE(mensagem.startsWith(s("O lote de %1 da remessa %2 foi enviado ao PlugBoleto, mas o resultado dele não foi todo "
                                          "gravado: ")
                                            .arg(s(c.lote), QString::number(remessa, 'f', 0))))
            << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(s(c.falha))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.endsWith(s("Nenhum arquivo foi salvo. A remessa não registra o envio. Não envie o lote de novo: "
                                        "confira o resultado no PlugBoleto.")))
            << mensagem.toStdString();
        EXPECT_FALSE(mensagem.contains(s("TJSON"))) << mensagem.toStdString();
        EXPECT_TRUE(Roteiro().mostradas.empty());   // not the change's "Não Existe a Instrução" either
        EXPECT_TRUE(propostos.isEmpty());
        EXPECT_EQ(Registro(remessa), antes);
        EXPECT_TRUE(Erros().isEmpty());
    }
}

// The request file of an automatic batch is a file of its own, whatever lies at its name: a
// link planted there is replaced, never written through, and a link to nothing creates
// nothing at its target. A folder other users may write into is refused before anything
// is sent.
TEST_F(LotePlugBoleto, TheAutomaticBatchsFileIsNeverWrittenThroughALink)
{
    ConsultaDeTitulos();
    servico.rota("POST", "/api/v1/remessas/lote", RespostaJSON("aceito"));
    const QString arquivo = QDir(pasta.path()).filePath(s("MIROVANTRemessaAutomatica.txt"));
    const QString outro = pasta.filePath(s("de_outro.txt"));
    const QString nada = pasta.filePath(s("nada.txt"));
    for (const QString& alvo : {outro, nada}) {
        SCOPED_TRACE(alvo.toStdString());
        QFile::remove(arquivo);
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NAO TOCAR");
        f.close();
        ASSERT_TRUE(QFile::link(alvo, arquivo));
        TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 1, Dialogo());
        EXPECT_FALSE(QFileInfo(arquivo).isSymLink());
        EXPECT_EQ(Le(arquivo), QByteArray("[\"pb-demo-1\"]\r\n"));
        EXPECT_EQ(Le(outro), QByteArray("NAO TOCAR"));
        EXPECT_FALSE(QFile::exists(nada));
    }
    QTemporaryDir aberta;
    ASSERT_TRUE(QFile::setPermissions(aberta.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::WriteOther | QFile::ExeOther));
    ambiente->define(chave::DiretorioRemessaAutomatica, aberta.path());
    servico.recebidas.clear();
    const QString m = MensagemDe([&] { TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 1, Dialogo()); });
    EXPECT_TRUE(m.contains(s("pode ser gravada por outros usuários")) && m.contains(s("Nada foi enviado"))) << m.toStdString();
    EXPECT_TRUE(servico.recebidas.isEmpty());
    EXPECT_TRUE(QDir(aberta.path()).isEmpty());
}

// A registration refused by the service reaches the caller with the service's text.
TEST_F(LotePlugBoleto, ARefusedRegistrationReachesTheCaller)
{
    ConsultaDeTitulos();
    servico.rota("POST", "/api/v1/remessas/lote", RespostaJSON(R"({"_mensagem":"lote inválido"})", 400));
    const QString antes = Registro(remessa);
    EXPECT_THROW(TPlugBoleto::EnviaRemessaLote(Conexao(), {s("pb-demo-1")}, remessa, 1, 0, Dialogo()), Erro);
    EXPECT_EQ(Registro(remessa), antes);
    EXPECT_TRUE(Erros().isEmpty());
}

} // namespace
