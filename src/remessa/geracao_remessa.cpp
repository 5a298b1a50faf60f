#include "remessa/geracao_remessa.h"

#include "core/erros.h"
#include "core/global_library.h"
#include "core/log.h"
#include "remessa/linhas_remessa.h"
#include "remessa/instrucoes_remessa.h"

namespace {

// The instruction's rows are flagged for the clerk to see which ones stop the generation.
void marcaAdvertencia(kt::DataSet& instrucoes, double sequencialInstrucao)
{
    const int instrucao = instrucoes.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
    const int situacao = instrucoes.FieldIndex(QStringLiteral("SITUACAO"));
    for (int i = 0; i < instrucoes.RecordCount(); ++i)
        if (instrucoes.ValueAt(i, instrucao).toDouble() == sequencialInstrucao) {
            instrucoes.SetValueAt(i, situacao, QStringLiteral("Advertência"));
            instrucoes.Post();
        }
}

// The notice stays up while the generation runs, and goes however it ends.
class Aviso {
public:
    explicit Aviso(TJanelasGeracao& janelas) : janelas_(janelas) { janelas_.AvisoGeracao(true); }
    ~Aviso() { janelas_.AvisoGeracao(false); }
    Aviso(const Aviso&) = delete;
    Aviso& operator=(const Aviso&) = delete;

private:
    TJanelasGeracao& janelas_;
};

} // namespace

bool VerificaInstrucoesDePara(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa,
                              double codigoBanco)
{
    const std::vector<remessa::InstrucaoSemDePara> sem = remessa::InstrucoesSemDePara(Conexao(), sequencialRemessa, codigoBanco);
    if (sem.empty())
        return true;
    for (const remessa::InstrucaoSemDePara& i : sem)
        marcaAdvertencia(instrucoes, i.sequencialInstrucao);
    form.ExibeMensagem(remessa::MensagemSemDePara(codigoBanco, sem), alerta);
    return false;
}

bool VerificaEspecieHomologada(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa)
{
    const std::vector<remessa::EspecieNaoHomologada> especies = remessa::EspeciesNaoHomologadas(Conexao(), sequencialRemessa);
    for (const remessa::EspecieNaoHomologada& e : especies)
        marcaAdvertencia(instrucoes, e.sequencialInstrucao);
    const QString mensagem = remessa::MensagemEspeciesNaoHomologadas(especies);
    if (mensagem.isEmpty())
        return false;
    form.ExibeMensagem(mensagem, alerta);
    return true;
}

void GeraRemessa(const TContextoGeracao& c)
{
    kt::ClientDataSet& r = *c.remessa;
    TContextoRemessa& form = *c.form;
    TJanelasGeracao& janelas = *c.janelas;
    const double chave = r.Active() && !r.IsEmpty() ? r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat() : 0;
    const kt::LoggedJob trabalho(QStringLiteral("geração de remessa"),
                                 QStringLiteral("remessa %1, conta %2")
                                     .arg(chave, 0, 'f', 0)
                                     .arg(r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsString()));
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    if (!VerificaInstrucoesDePara(*c.instrucoes, form, chave, banco))
        Abort();
    if (VerificaEspecieHomologada(*c.instrucoes, form, chave))
        Abort();

    // One generation of a remittance at a time, whoever runs it; released with this job.
    const TTravaGeracaoRemessa trava(form, chave);
    const double empresa = r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    const kt::Field& campoConta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const double conta = campoConta.IsNull() ? 0 : campoConta.AsFloat();
    const QVariant contaOuNula = campoConta.IsNull() ? QVariant() : QVariant(conta);
    const Aviso aviso(janelas);

    kt::Query& Q_Remessa = *c.consultas.Q_Remessa;
    Q_Remessa.Close();
    Q_Remessa.SetSQL(QString());

    const QString tipo = TipoRemessaConta(conta);
    const auto encerra = [&](bool gravaTipo) {
        janelas.GeracaoEncerrada(!r.FieldByName(QStringLiteral("DATA_ENVIO")).IsNull());
        if (gravaTipo)
            GravaTipoRemessaTitulos(*c.instrucoes, conta);
    };

    if (TipoServicoBoleto(tipo)) {
        PreparaParametros(*c.consultas.Q_Parametros, c.empresaDaLista);
        c.consultas.Q_Parametros->Open();
        PreparaBanco(*c.consultas.Q_Banco, banco, contaOuNula);
        c.consultas.Q_Banco->Open();
        c.instrucoes->Close();
        c.instrucoes->Open();
        EnviaRemessaPlugBoleto(form, janelas, *c.instrucoes, chave, empresa, tipo);
        // What the service recorded on the remittance, in the state box and in the list.
        janelas.SituacaoAlterada();
        r.Close();
        r.Open();
        r.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), chave);
        encerra(true);
        return;
    }

    // Every statement the writers read, prepared as the tests prepare them.
    AbreConsultasRemessa(c.consultas, chave, banco, contaOuNula, c.empresaDaLista, c.formato);

    const QString diretorioInicial = DiretorioInicialRemessa(*c.consultas.Q_Parametros);
    const QString nome = NomeArquivoRemessa(DadosNomeDaRemessa(r, *c.consultas.Q_Banco));
    const TDestinoRemessa destino = EscolheDestinoRemessa(form, DiretorioRemessaConta(conta), diretorioInicial, nome, janelas);
    if (destino.confirmado) {
        TGeracaoRemessa g;
        g.form = &form;
        g.Q_Remessa = &Q_Remessa;
        g.remessa = &r;
        g.instrucoes = c.instrucoes;
        g.codigoBanco = banco;
        g.codigoEmpresa = empresa;
        g.sequencialContaCorrente = conta;
        g.diretorioFixo = destino.diretorioFixo;
        g.janelas = &janelas;
        // The titles take the account's type, and the records are made, only with a file.
        ProduzArquivoRemessa(g);
        janelas.ArquivoEncerrado();
    } else {
        kt::LoggedJob::cancelled(QStringLiteral("nenhum arquivo foi escolhido; nada foi gerado"));
    }
    encerra(false);
}
