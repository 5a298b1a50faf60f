/*
 * Runs one remittance from the list's current row to its end, either as a batch to the boleto
 * service or as a file. GeraRemessa first lets the two instruction checks flag the rows that stop
 * it, then takes the remittance's lock, and only under that lock compares what the window shows
 * with what the database holds. The account's remittance type then picks the branch. A refusal
 * shows its message and ends in Abort, so the steps after it do not run; the lock and the notice
 * are released by their destructors on every way out.
 */
#include "remessa/geracao_remessa.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/log.h"
#include "remessa/linhas_remessa.h"
#include "remessa/instrucoes_remessa.h"

namespace {

// The instruction's rows are flagged for the clerk to see which ones stop the generation.
void marcaAdvertencia(kt::DataSet& instrucoes, double sequencialInstrucao)
{
    const int instrucao = instrucoes.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER"));
    const int situacao = instrucoes.FieldIndex(QStringLiteral("SITUACAO"));
    // The scan goes on after a match, so an instruction that appears in several rows is flagged in
    // each of them.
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
    // A copy would switch the notice off when it died, while the generation was still running.
    Aviso(const Aviso&) = delete;
    Aviso& operator=(const Aviso&) = delete;

private:
    TJanelasGeracao& janelas_;
};

// What the file is made of, instruction by instruction, in the rows' order.
QStringList ChavesDasInstrucoes(kt::DataSet& instrucoes)
{
    QStringList chaves;
    // A closed dataset counts as having no instructions.
    if (!instrucoes.Active())
        return chaves;
    const int campos[] = {instrucoes.FieldIndex(QStringLiteral("SEQUENCIAL_INSTRUCAO_RECEBER")),
                          instrucoes.FieldIndex(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")),
                          instrucoes.FieldIndex(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
                          instrucoes.FieldIndex(QStringLiteral("COMPLEMENTO"))};
    for (int i = 0; i < instrucoes.RecordCount(); ++i) {
        QStringList valores;
        // A missing column gives an empty text, so the others keep their places: instruction 12 of
        // title 340 with complement X and no code column reads 12|340||X.
        for (const int c : campos)
            valores << (c < 0 ? QString() : kt::VariantToStr(instrucoes.ValueAt(i, c)));
        chaves << valores.join(u'|');
    }
    // Sorted so that the same instructions read back in another order do not count as a change.
    chaves.sort();
    return chaves;
}

// Under the generation's lock the database says what the remittance is now: what another
// window or user generated (and committed) before the lock was taken is seen here.
void ConfereRemessaMostrada(const TGeracaoRemessa& c, double chave)
{
    const kt::Result r = c.sessao->ConexaoDoHost().exec(QStringLiteral("SELECT nome_arquivo, data_envio IS NOT NULL FROM kevra_fin.remessa"
                                                       " WHERE sequencial_remessa = CAST(:REMESSA AS numeric)"),
                                        {{QStringLiteral("REMESSA"), chave}});
    const QString numero = kt::FloatToStr(chave);
    QString recusa;
    // Only the last of these three cases can return to the caller; a deleted or already sent
    // remittance is refused without comparing its instructions.
    if (r.rows() == 0) {
        recusa = QStringLiteral("A remessa %1 foi excluída em outra janela ou por outro usuário: nenhum arquivo foi gerado.").arg(numero);
    } else if (QByteArray(r.text(0, 1)) == "t") {
        recusa = QStringLiteral("A remessa %1 já foi gerada em outra janela ou por outro usuário (arquivo \"%2\"): nenhum arquivo "
                                "foi gerado de novo e a remessa continua como estava. A janela mostra agora a remessa gravada.")
                     .arg(numero, QString::fromUtf8(r.text(0, 0)));
    } else {
        // The keys are taken before the reopening replaces the rows. SITUACAO is not part of them,
        // so a row flagged on the screen alone makes no difference.
        const QStringList mostradas = ChavesDasInstrucoes(*c.instrucoes);
        c.instrucoes->Close();
        c.instrucoes->Open();
        if (ChavesDasInstrucoes(*c.instrucoes) == mostradas)
            return;
        recusa = QStringLiteral("As instruções da remessa %1 foram alteradas em outra janela ou por outro usuário desde que a janela "
                                "foi aberta: nenhum arquivo foi gerado. A janela mostra agora as instruções gravadas; confira-as e "
                                "gere a remessa de novo.")
                     .arg(numero);
    }
    // Every refusal passes here: the list and the instructions are read again and the window is
    // told before the message appears, so the user reads it over the stored data.
    kt::ClientDataSet& remessa = *c.remessa;
    remessa.Close();
    remessa.Open();
    remessa.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), chave);
    c.instrucoes->Close();
    c.instrucoes->Open();
    c.janelas->RemessaAlterada();
    c.sessao->ExibeMensagem(recusa, alerta);
    Abort();
}

} // namespace

// True means the generation may go on, the opposite sense of VerificaEspecieHomologada.
bool VerificaInstrucoesDePara(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa,
                              double codigoBanco)
{
    const std::vector<remessa::InstrucaoSemDePara> sem = remessa::InstrucoesSemDePara(form.ConexaoDoHost(), sequencialRemessa, codigoBanco);
    if (sem.empty())
        return true;
    for (const remessa::InstrucaoSemDePara& i : sem)
        marcaAdvertencia(instrucoes, i.sequencialInstrucao);
    form.ExibeMensagem(remessa::MensagemSemDePara(codigoBanco, sem), alerta);
    return false;
}

// True means the generation must stop.
bool VerificaEspecieHomologada(kt::DataSet& instrucoes, TContextoRemessa& form, double sequencialRemessa)
{
    const std::vector<remessa::EspecieNaoHomologada> especies = remessa::EspeciesNaoHomologadas(form.ConexaoDoHost(), sequencialRemessa);
    for (const remessa::EspecieNaoHomologada& e : especies)
        marcaAdvertencia(instrucoes, e.sequencialInstrucao);
    // The message decides, not the list: when it is empty the generation goes on.
    const QString mensagem = remessa::MensagemEspeciesNaoHomologadas(especies);
    if (mensagem.isEmpty())
        return false;
    form.ExibeMensagem(mensagem, alerta);
    return true;
}

// The parameter is a copy: the bank, company, account and directory flag filled in below do not
// reach the caller's structure, while its pointers still lead to the caller's objects.
void GeraRemessa(TGeracaoRemessa c)
{
    kt::ClientDataSet& r = *c.remessa;
    remessa::SessaoGeracao& sessao = *c.sessao;
    kt::Connection& conexao = sessao.ConexaoDoHost();
    TJanelasGeracao& janelas = *c.janelas;
    const double chave = r.Active() && !r.IsEmpty() ? r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat() : 0;
    const kt::LoggedJob trabalho(QStringLiteral("geração de remessa"),
                                 QStringLiteral("remessa %1, conta %2")
                                     .arg(chave, 0, 'f', 0)
                                     .arg(r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsString()));
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    if (!VerificaInstrucoesDePara(*c.instrucoes, sessao, chave, banco))
        Abort();
    if (VerificaEspecieHomologada(*c.instrucoes, sessao, chave))
        Abort();

    // One generation of a remittance at a time, whoever runs it; released with this job.
    const TTravaGeracaoRemessa trava(sessao, chave);
    ConfereRemessaMostrada(c, chave);
    const double empresa = r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    const kt::Field& campoConta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const double conta = campoConta.IsNull() ? 0 : campoConta.AsFloat();
    // A remittance without an account is 0 for the routines that take a number, but must stay null
    // for the bank query.
    const QVariant contaOuNula = campoConta.IsNull() ? QVariant() : QVariant(conta);
    // Created after the checks, so a refused generation never shows the notice; destroyed before
    // the lock, so the notice goes off while the lock is still held.
    const Aviso aviso(janelas);

    kt::Query& Q_Remessa = sessao.Q_Remessa();
    // Drops the previous statement and rows; only the file branch prepares this query again.
    Q_Remessa.Close();
    Q_Remessa.SetSQL(QString());

    const QString tipo = TipoRemessaConta(conexao, conta);
    // DATA_ENVIO is read when this is called, so the row must already hold the outcome by then.
    const auto encerra = [&](bool gravaTipo) {
        janelas.GeracaoEncerrada(!r.FieldByName(QStringLiteral("DATA_ENVIO")).IsNull());
        if (gravaTipo)
            GravaTipoRemessaTitulos(conexao, *c.instrucoes, conta);
    };

    if (TipoServicoBoleto(tipo)) {
        PreparaParametros(sessao.Q_Parametros(), c.empresaDaLista);
        sessao.Q_Parametros().Open();
        PreparaBanco(sessao.Q_Banco(), banco, contaOuNula);
        sessao.Q_Banco().Open();
        c.instrucoes->Close();
        c.instrucoes->Open();
        EnviaRemessaPlugBoleto(sessao, janelas, *c.instrucoes, chave, empresa, tipo);
        // What the service recorded on the remittance, in the state box and in the list.
        janelas.SituacaoAlterada();
        // The list still holds the row as it was before the service's answer; without this reread
        // the closing step would judge the old send date.
        r.Close();
        r.Open();
        r.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), chave);
        encerra(true);
        return;
    }

    // Every statement the writers read, prepared as the tests prepare them.
    AbreConsultasRemessa(sessao, chave, banco, contaOuNula, c.empresaDaLista, sessao.Formato());

    const QString diretorioInicial = DiretorioInicialRemessa(sessao.Q_Parametros());
    // Needs Q_Banco open on this account, which AbreConsultasRemessa has just done.
    const QString nome = NomeArquivoRemessa(conexao, DadosNomeDaRemessa(r, sessao.Q_Banco()));
    const TDestinoRemessa destino = EscolheDestinoRemessa(sessao, DiretorioRemessaConta(conexao, conta), diretorioInicial, nome, janelas);
    // The flag is tested rather than the file name, because with a fixed directory the name is
    // filled in even when the user cancels.
    if (destino.confirmado) {
        c.codigoBanco = banco;
        c.codigoEmpresa = empresa;
        c.sequencialContaCorrente = conta;
        c.diretorioFixo = destino.diretorioFixo;
        // The titles take the account's type, and the records are made, only with a file.
        ProduzArquivoRemessa(c);
        // Reached whether or not a file was produced, but not when the production raises.
        janelas.ArquivoEncerrado();
    } else {
        kt::LoggedJob::cancelled(QStringLiteral("nenhum arquivo foi escolhido; nada foi gerado"));
    }
    // False because ProduzArquivoRemessa already gives the titles their type, in the file's own
    // transaction; a cancelled choice must leave them untouched.
    encerra(false);
}
