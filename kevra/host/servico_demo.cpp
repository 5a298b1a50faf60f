#include "servico_demo.h"

#include "support/servico_boleto_falso.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

using kt::teste::RespostaJSON;
using kt::teste::ServicoBoletoFalso;

namespace {

// Serves the whole run of the host, a window session included.
constexpr int kRequisicoes = 10000;
constexpr int kVidaMs = 24 * 60 * 60 * 1000;

// A batch result with one remittance file, as the service sends it (Base64).
QByteArray ResultadoLote(const QByteArray& nome, const QByteArray& conteudo, const QByteArray& mensagem)
{
    return R"({"_dados":{"_sucesso":[{"arquivo":")" + nome + R"(","remessa":")" + conteudo.toBase64() +
           R"(","situacao":"GERADA","mensagem":")" + mensagem + R"("}],"_falha":[]}})";
}

QByteArray ArquivoDemo(const char* tipo)
{
    const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("ddMMyy")).toLatin1();
    return "01REMESSA01COBRANCA       DEMONSTRACAO " + QByteArray(tipo) + ' ' + hoje + "\r\n9FIM";
}

void DefineAmbiente(const char* nome, const QByteArray& valor)
{
    qputenv(nome, valor);
}

} // namespace

ServicoDemo::ServicoDemo() : servico_(std::make_unique<ServicoBoletoFalso>(kRequisicoes, kVidaMs)) {}

ServicoDemo::~ServicoDemo() = default;

QString ServicoDemo::base() const { return servico_->base(); }

bool ServicoDemo::inicia()
{
    ServicoBoletoFalso& s = *servico_;
    const QByteArray dia = QDate::currentDate().toString(QStringLiteral("ddMM")).toLatin1();
    // The title query before a registration or write-off batch, and one conciliated title
    // for a return's retrieval.
    s.rota("GET", "/api/v1/boletos", RespostaJSON(R"({"_dados":[{"situacao":"SALVO","idintegracao":"pb-demo-21"}]})"));
    s.rotaAlvo("GET", "/api/v1/boletos?IdIntegracao=pb-demo-21",
               RespostaJSON(R"({"_dados":[{"IdIntegracao":"pb-demo-21","situacao":"REGISTRADO","PagamentoRealizado":false,)"
                            R"("PagamentoValorPago":"0,00","TituloValor":"640,00","PagamentoValorTaxaCobranca":"0,00",)"
                            R"("TituloValorJuros":"0,00","TituloValorDesconto":"0,00","TituloNossoNumeroImpressao":"00000077201",)"
                            R"("TituloNossoNumero":"00000077201","CedenteConta":"7654321","CedenteContaNumeroDV":"0",)"
                            R"("CedenteAgencia":"1","CedenteAgenciaDV":"9","TituloNumeroDocumento":"I-9201-01",)"
                            R"("PagamentoData":null,"PagamentoDataCredito":null,"TituloDataEmissao":"03/12/2026 00:00:00",)"
                            R"("CedenteCarteira":"112","TituloDocEspecie":"DM","PagamentoValorOutrasDespesas":"0,00",)"
                            R"("TituloMovimentos":[{"codigo":"99","mensagem":"Entrada confirmada","data":"","taxa":"0,00"}]}]})"));
    s.rota("POST", "/api/v1/remessas/lote",
           RespostaJSON(ResultadoLote("PB" + dia + "01.REM", ArquivoDemo("REGISTRO"), "Remessa gerada pelo serviço de demonstração")));
    s.rota("POST", "/api/v1/boletos/baixa/lote", RespostaJSON(R"({"_dados":{"protocolo":"DEMO-BAIXA-1"}})"));
    s.rota("GET", "/api/v1/boletos/baixa/lote/DEMO-BAIXA-1",
           RespostaJSON(ResultadoLote("PB" + dia + "02.REM", ArquivoDemo("BAIXA"), "Baixa gerada pelo serviço de demonstração")));
    s.rota("POST", "/api/v1/boletos/altera/lote", RespostaJSON(R"({"_dados":{"protocolo":"DEMO-ALTERA-1"}})"));
    s.rota("GET", "/api/v1/boletos/altera/lote/DEMO-ALTERA-1",
           RespostaJSON(ResultadoLote("PB" + dia + "03.REM", ArquivoDemo("ALTERACAO"), "Alteração gerada pelo serviço de demonstração")));
    s.rota("POST", "/api/v1/retornos", RespostaJSON(R"({"_dados":{"protocolo":"DEMO-RETORNO-1"}})"));
    s.rota("GET", "/api/v1/retornos/DEMO-RETORNO-1",
           RespostaJSON(R"({"_dados":{"titulos":[{"idIntegracao":"pb-demo-21"}],"titulosNaoConciliados":[],"mensagem":""}})"));
    if (!s.inicia())
        return false;
    // The module reads its settings at every request: the environment points it here. The
    // token and company numbers are the demo's own, not secrets.
    DefineAmbiente("KT77013_PLUGBOLETO_AMBIENTEPLUGBOLETO", "");
    DefineAmbiente("KT77013_PLUGBOLETO_URLBASEHOMOLOGACAO", s.base().toLatin1());
    DefineAmbiente("KT77013_PLUGBOLETO_TOKENSH", "00000000000000000000000000000000");
    DefineAmbiente("KT77013_PLUGBOLETO_CNPJSH", "00000000000191");
    DefineAmbiente("KT77013_PLUGBOLETO_CNPJCEDENTE", "00000000000272");
    if (qEnvironmentVariableIsEmpty("KT77013_PLUGBOLETO_DIRETORIOREMESSAAUTOMATICA")) {
        // A folder of the user's own, which only the user may enter: a folder of the
        // machine's temporary directory could be anybody's.
        QString estado = qEnvironmentVariable("XDG_STATE_HOME");
        if (estado.isEmpty() || !QDir::isAbsolutePath(estado))
            estado = QDir::homePath() + QStringLiteral("/.local/state");
        // The module's folder (its log's too) is made only the user's, as the module makes it.
        const QString modulo = estado + QStringLiteral("/M51872_KT77013");
        pastaAutomatica_ = modulo + QStringLiteral("/servico-demo");
        QDir().mkpath(estado);
        for (const QString& pasta : {modulo, pastaAutomatica_}) {
            ::mkdir(QFile::encodeName(pasta).constData(), 0700);
            ::chmod(QFile::encodeName(pasta).constData(), 0700);
        }
        DefineAmbiente("KT77013_PLUGBOLETO_DIRETORIOREMESSAAUTOMATICA", QFile::encodeName(pastaAutomatica_));
    }
    return true;
}
