/*
 * Makes one attempt at processing a return's rows. Percorre walks the dataset; for each row the
 * rules check the title and fill the settlement block, a log item is started and the block is run.
 * Rows of an own reader are queued in envio_ and sent ahead, so their failures arrive later
 * through falhaNoEnvio, while the boleto service's rows run at once under a savepoint. A failed
 * row is marked, counted and noted in the error dataset, and the walk goes on; a conflict, a lost
 * connection or a bad complement ends it. Commit and rollback of the run are left to the caller.
 */
#include "retorno/tentativa_processamento.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "retorno/casamento_retorno.h"
#include "retorno/consultas_processamento.h"
#include "retorno/dados_retorno.h"
#include "retorno/observador_retorno.h"
#include "retorno/revisao_retorno.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// A field read as a number, empty as 0.
double num(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }
// An amount read through its text, as the settlement rules convert it: empty fails.
double doTexto(const kt::Field& f) { return kt::StrToFloat(f.AsString()); }
// The zero date of the platform for an empty date.
QDateTime dataOuZero(const kt::Field& f)
{
    // In the discount test of calculaValoresServico an empty DATA_DESCONTO thus lies before a real
    // movement date, and the discount's term counts as over.
    return f.IsNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : f.AsDateTime();
}

bool editando(const kt::DataSet& ds)
{
    return ds.State() == kt::DataSetState::Edit || ds.State() == kt::DataSetState::Insert;
}

void cancelaEdicao(kt::DataSet& ds)
{
    if (ds.Active() && editando(ds))
        ds.Cancel();
}

} // namespace

namespace retorno {

// Answers the questions the rules ask while they work out a row, from the attempt's own readings,
// the matching object or a query on the session's connection. It holds a reference to the attempt
// that owns it and must not outlive it.
class TentativaDeProcessamento::Consultas : public ConsultasDaLinha {
public:
    explicit Consultas(TentativaDeProcessamento& p) : p_(p) {}

    std::optional<TBlocoLiquidacao::Lancamento> LancadoPor() override { return p_.leituras_.LancadoPor(); }
    std::pair<bool, bool> ContasDaLinha() override { return p_.leituras_.ContasDaLinha(); }
    int InstrucaoDoBanco(int ocorrencia, int banco) override { return p_.sessao_.casamento.BuscaInstrucaoBanco(ocorrencia, banco); }
    bool TituloTemInstrucao(double titulo, double instrucao) override { return retorno::ExisteInstrucaoTitulo(p_.sessao_.conexao, titulo, instrucao); }
    double Bordero(double titulo) override { return p_.leituras_.Bordero(titulo); }
    int RetornaTitCartCobranca(double instrucao, double tipoCobranca1, double tipoCobranca2) override
    {
        return retorno::RetornaTitCartCobranca(p_.sessao_.conexao, instrucao, tipoCobranca1, tipoCobranca2);
    }
    DadosBordero DoBordero(double bordero) override
    {
        kt::Query& q = p_.Q_BorderoDados;
        q.Close();
        q.ParamByName(QStringLiteral("bordero")).SetAsFloat(bordero);
        q.Open();
        DadosBordero d;
        // The default DadosBordero goes back, with existe not set here, so the rules can tell a
        // missing bordero from one without factoring or bank.
        if (q.IsEmpty())
            return d;
        const auto dado = [&q](const char* nome) -> const kt::Field& { return q.FieldByName(QString::fromLatin1(nome)); };
        d.existe = true;
        // A null code leaves the member at its default instead of passing for a code 0; the bank
        // below is treated alike.
        if (!dado("CODIGO_FACTORING").IsNull())
            d.factoring = num(dado("CODIGO_FACTORING"));
        d.textoFactoring = dado("CODIGO_FACTORING").AsString();
        d.razaoSocial = dado("RAZAO_SOCIAL").AsString();
        if (!dado("CODIGO_BANCO").IsNull())
            d.banco = num(dado("CODIGO_BANCO"));
        d.textoBanco = dado("CODIGO_BANCO").AsString();
        d.nomeBanco = dado("NOME").AsString();
        return d;
    }
    double TipoBaixaFactoring(double factoring, double empresa) override { return retorno::TipoBaixaFactoring(p_.sessao_.conexao, factoring, empresa); }
    double TipoBaixaContaRetorno(double titulo, double contaOriginal, double carteira) override
    {
        return p_.sessao_.casamento.TipoBaixaContaRetorno(titulo, contaOriginal, carteira);
    }
    int RetornadoCartCobranca(double titulo) override { return retorno::RetornadoCartCobranca(p_.sessao_.conexao, titulo); }
    double TipoBaixaRecebeFatura(double tipoBaixa) override { return retorno::TipoBaixaRecebeFatura(p_.sessao_.conexao, tipoBaixa); }

private:
    TentativaDeProcessamento& p_;
};

// adiante_ is the opposite of servico_ and decides how a failure is undone throughout the class.
// The callback given to envio_ captures this, so the object must stay where it was built.
TentativaDeProcessamento::TentativaDeProcessamento(ContextoComando& form, SessaoRetorno& sessao, bool servico,
                                                   ExecucaoDoProcessamento execucao)
    : form_(form),
      sessao_(sessao),
      servico_(servico),
      adiante_(!servico),
      execucao_(std::move(execucao)),
      qryParametros(&sessao.conexao, QStringLiteral("qryParametros")),
      Q_BorderoDados(&sessao.conexao, QStringLiteral("Q_BorderoDados")),
      envio_(execucao_.bloco, [this](const LinhaPendente& l, const QString& texto) { falhaNoEnvio(l, texto); }),
      leituras_(sessao.dados, envio_),
      consultas_(std::make_unique<Consultas>(*this)),
      regras_(regras_execucao_, *consultas_)
{
    qryParametros.SetSQL(QStringLiteral("SELECT instrucao_abatimento_cobranca, tipo_acrescimo_cobranca, tipo_desconto_cobranca\n"
                                        "  FROM kevra_fin.parametros WHERE codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)"));
    // Left joins, because a bordero may have a factoring and no bank, or the reverse; an inner
    // join would drop it and DoBordero would report it as missing.
    Q_BorderoDados.SetSQL(QStringLiteral("SELECT b.sequencial_bordero, b.codigo_factoring, f.razao_social, b.codigo_empresa,\n"
                                         "       b.codigo_banco, k.nome\n"
                                         "  FROM kevra_fin.bordero b\n"
                                         "  LEFT JOIN kevra_fin.factoring f ON f.codigo_factoring = b.codigo_factoring\n"
                                         "  LEFT JOIN kevra_fin.banco k ON k.codigo_banco = b.codigo_banco\n"
                                         " WHERE b.sequencial_bordero = CAST(:bordero AS numeric)"));
    // Comes last, when the members are built: linhasDoRetorno depends on servico_, and leituras_
    // is told here which rows it will serve and whether they go ahead.
    leituras_.NovaTentativa(linhasDoRetorno(), banco(), num(form_.Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA"))), adiante_);
}

// Defined here because the unique_ptr to Consultas needs the complete class to delete it, and that
// class is known in this file alone.
TentativaDeProcessamento::~TentativaDeProcessamento() = default;

kt::DataSet& TentativaDeProcessamento::linhasDoRetorno() const { return servico_ ? dadosRetorno().CDS_RetornoPlugBoleto : dadosRetorno().cdsRetorno; }

double TentativaDeProcessamento::banco() const { return num(form_.Retorno().FieldByName(QStringLiteral("CODIGO_BANCO"))); }

void TentativaDeProcessamento::preparaRegras()
{
    qryParametros.Close();
    // The parameters are those of the company selected in the list, while e.empresa below is the
    // company of the return's own row.
    qryParametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(form_.DaLista().empresa);
    qryParametros.Open();
    ExecucaoDasRegras& e = regras_execucao_;
    // Clears what an earlier walk left, since a company without a parameters row does not reach
    // the assignments in the last block.
    e = {};
    e.servico = servico_;
    e.banco = banco();
    e.bancoDasInstrucoes = num(dadosRetorno().qryBanco.FieldByName(QStringLiteral("CODIGO_BANCO")));
    e.empresa = form_.Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsString();
    e.sequencialRetorno = num(form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")));
    e.temParametros = !qryParametros.IsEmpty();
    // tipoDesconto reads qryParametros, so it has to come after the Open above.
    e.tipoDesconto = tipoDesconto();
    if (e.temParametros) {
        e.tipoAcrescimo = qryParametros.FieldByName(QStringLiteral("TIPO_ACRESCIMO_COBRANCA")).AsString().toUpper();
        e.instrucaoAbatimento = num(qryParametros.FieldByName(QStringLiteral("INSTRUCAO_ABATIMENTO_COBRANCA")));
    }
}

// False comes back from a bad complement alone. A walk with failed rows still gives true, so the
// caller has to look at contagem.inconsistencias as well.
bool TentativaDeProcessamento::Percorre()
{
    kt::DataSet& linhas = linhasDoRetorno();
    linhas.First();
    preparaRegras();
    // An invalid timer makes the first row handle the events at once, whatever time an earlier
    // walk left in it.
    eventosTratados_.invalidate();
    while (!linhas.Eof()) {
        try {
            execucao_.avanca();
            try {
                // The two fields are asked of own-reader rows only; a row of the service goes to
                // processaLinha without them.
                if (!servico_ && (num(linhas.FieldByName(QStringLiteral("EXCLUIDO"))) != 0 ||
                                  num(linhas.FieldByName(QStringLiteral("pago_pix"))) != 0))
                    ignoraLinha();
                else
                    processaLinha();
            } catch (const FalhaComplemento& f) {
                // The rows queued before this one run first, so their failures are counted and
                // noted before the message box stops the user.
                envio_.Envia();
                form_.ExibeMensagem(QStringLiteral("Erro na Formatação do Tipo do Complemento da Instrução de Código ") + f.codigo +
                                        QStringLiteral("! Por favor, verifique o Cadastro! "),
                                    erro);
                ++execucao_.contagem.inconsistencias;
                return false;
            }
            linhas.Next();
            // Called after Next, with the dataset already on the following row. A failure answered
            // in here goes to its own row and falhaNoEnvio brings the cursor back.
            gravaItensFeitos();
            // The window repaints and takes its events every so often: at every row of a
            // long return, handling them cost more than working out the row.
            if (!eventosTratados_.isValid() || eventosTratados_.elapsed() >= kIntervaloEventosMs) {
                QCoreApplication::processEvents();
                eventosTratados_.start();
            }
        } catch (const Conflito&) {
            // A conflict means that the whole run goes again, so the queue is not sent; with the
            // connection lost, below, it could not be.
            throw;
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (...) {
            // An error that ends the run comes after the rows before it ran.
            if (envio_.Vazio())
                throw;
            // Held before the queue is sent, because sending works through other rows and may
            // raise on its own; such an error then leaves in place of this one.
            const std::exception_ptr fim = std::current_exception();
            envio_.Envia();
            std::rethrow_exception(fim);
        }
    }
    // Sends the rows still queued when the walk ends; their failures correct the counters before
    // the caller reads them.
    envio_.Envia();
    return true;
}

void TentativaDeProcessamento::gravaItensFeitos()
{
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    // Waits until kItensPorGravacao changes have gathered and no item is half filled. Fewer than
    // that at the end of the walk stay in the dataset for the caller to store.
    if (!itens.Active() || editando(itens) || static_cast<size_t>(itens.ChangeCount()) < kItensPorGravacao)
        return;
    // What was sent ahead is answered first: a row of it that fails there drops every item.
    envio_.Conclui();
    // A run with a failed row is rolled back at its end: its items are never stored.
    if (execucao_.contagem.inconsistencias > 0) {
        itens.CancelUpdates();
        return;
    }
    dadosRetorno().GravaItensDoLog();
    // Must follow the store: it takes the stored items out of memory and lets the next group be
    // counted from zero.
    itens.EmptyDataSet();
}

void TentativaDeProcessamento::ignoraLinha()
{
    ++execucao_.contagem.ignoradas;
    kt::DataSet& linhas = linhasDoRetorno();
    // A row without a title is counted as ignored but gets no log item.
    if (num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))) <= 0)
        return;
    iniciaItem();
    kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
    item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(QStringLiteral("Linha Ignorada"));
    item.FieldByName(QStringLiteral("LIQUIDADO")).SetAsInteger(0);
    item.FieldByName(QStringLiteral("CARTEIRA_BANCO")).SetValue(linhas.FieldByName(QStringLiteral("CARTEIRA_BANCO")).Value());
    item.Post();
}

void TentativaDeProcessamento::processaLinha()
{
    kt::DataSet& linhas = linhasDoRetorno();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    // The block is shared by the rows, so a value left from the row before could be settled on
    // this one, or be named as its title in falhaLinha.
    execucao_.bloco.LimpaParametros();
    // A row that fails leaves nothing of itself for the rows after it to see (a receipt
    // written before its payment was refused, say): the run is rolled back at its end.
    // Rows sent ahead have a savepoint each in their round trip.
    if (!adiante_)
        sessao_.conexao.Savepoint("kt_linha");
    try {
        const double titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
        const bool liquida = num(campo("EXECUTA_MOV_BANCARIO")) == 1;
        // -1 says that no earlier row of the run limits this title; 0 could not say it, being what
        // an earlier full payment leaves.
        deixadoAntes_ = -1;
        restanteDaLinha_ = 0;
        // The title as it is now, locked until the commit: a receipt posted since the
        // import, or by a run going on elsewhere, is seen here.
        leituras_.LeTitulo();
        const TituloDaLinha dados = leituras_.Titulo();
        // Line and remainder of the last payment this run made on the same title. Confere gets a
        // null pointer when there is none, and what it returns limits the open amount in
        // calculaValoresServico.
        const auto anterior = lancadosNoTitulo_.constFind(titulo);
        deixadoAntes_ = regras_.Confere(linhas, dados, anterior != lancadosNoTitulo_.constEnd() ? &*anterior : nullptr);
        // Has to come before iniciaItem, which copies the title's value, discount, surcharge and
        // paid amount from the row into the log item.
        if (servico_ && titulo > 0)
            calculaValoresServico(titulo);
        iniciaItem();
        // Stays false for an own-reader row, whose instruction is not looked up here.
        bool instrucaoExiste = false;
        if (servico_) {
            // An instruction the title already has is only brought up to date.
            const double achado =
                sessao_.casamento.LocalizaSequencialTitulo(banco(), 0, campo("NOSSO_NUMERO").AsString(), 0);
            const double ocorrencia = num(campo("CODIGO_OCORRENCIA"));
            if (ExisteInstrucaoTitulo(sessao_.conexao, achado, ocorrencia)) {
                AtualizaDataInstrucaoTitulo(sessao_.conexao, titulo, ocorrencia);
                instrucaoExiste = true;
            }
        }
        // Needs iniciaItem done, as that sets pelaDataCredito_ from the row's account. It fills
        // the block's parameters, which validaComplemento and liquidaLinha use next.
        const LiquidacaoDaLinha l = regras_.Define(linhas, dados, instrucaoExiste, pelaDataCredito_, execucao_.bloco);
        restanteDaLinha_ = l.restante;
        kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
        if (!l.item.motivo.isEmpty())
            item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(l.item.motivo);
        item.FieldByName(QStringLiteral("CARTEIRA_BANCO")).SetValue(l.item.carteira);
        item.FieldByName(QStringLiteral("LIQUIDADO")).SetAsInteger(l.item.liquidado);
        // Checked after Define has set the instruction and its complement, and before the block is
        // run or queued with them.
        if (num(campo("EXECUTA_RET_INSTRUCAO")) == 1)
            validaComplemento();
        liquidaLinha(titulo, liquida);
        item.Post();
        if (!adiante_)
            sessao_.conexao.ReleaseSavepoint("kt_linha");
        ++execucao_.contagem.processadas;
    } catch (const FalhaComplemento&) {
        // Let through so that Percorre ends the run; the handler for std::exception below would be
        // for a failure of this row alone.
        throw;
    } catch (const kt::ConnectionLost&) {
        throw;   // the run is gone with the session: no row of it is at fault
    } catch (const std::exception& e) {
        // A deadlock is no fault of the row either: the whole run goes again.
        if (ConflitoDeTransacoes(e))
            throw Conflito{};
        // Text and key are taken before the queue or the savepoint is touched, since they belong
        // to this row and sending may report other rows.
        const QString texto = TextoDoErro(e);
        const QVariant chave = execucao_.bloco.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).Value();
        // Sending can move the cursor to a failed row through falhaNoEnvio, so an edit still open
        // on this row is posted before it.
        if (adiante_) {
            // The rows before it ran before it: their failures come first.
            if (editando(linhas))
                linhas.Post();
            envio_.Envia();
        } else {
            // PostgreSQL refuses further statements after an error until a rollback, which is what
            // lets the rows after this one go on. The savepoint outlives that rollback and is
            // released so that the next row can set its own.
            sessao_.conexao.RollbackToSavepoint("kt_linha");
            sessao_.conexao.ReleaseSavepoint("kt_linha");
        }
        falhaLinha(texto, chave);
    }
}

// Settles the row by the filled block, at once for the service or through the queue, and notes a
// payment in lancadosNoTitulo_ so that a later row of the same title starts from what this one
// left.
void TentativaDeProcessamento::liquidaLinha(double titulo, bool liquida)
{
    kt::DataSet& linhas = linhasDoRetorno();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    if (!adiante_) {
        execucao_.bloco.ExecSQL();
        if (execucao_.bloco.LancouPagamento())
            lancadosNoTitulo_.insert(titulo, {campo("LINHA").Value(), restanteDaLinha_});
        return;
    }
    // Counted as done now; a failure in its round trip takes it back.
    LinhaPendente p;
    // The pending row keeps what falhaNoEnvio needs to undo it later, when the cursor and the
    // block belong to another row.
    p.recNo = linhas.RecNo();
    p.titulo = titulo;
    if (liquida)
        p.pagamento = TBlocoLiquidacao::NumeroDoPagamento(banco(), campo("NOSSO_NUMERO").Value());
    p.chave = execucao_.bloco.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).Value();
    // Built now, because the next row clears the block's parameters.
    p.bloco = execucao_.bloco.Monta();
    if (p.bloco.lancou) {
        // The earlier entry is copied before insert replaces it, so that a failure can put it
        // back.
        const auto antes = lancadosNoTitulo_.constFind(titulo);
        p.lancadoAntes = antes != lancadosNoTitulo_.constEnd();
        if (p.lancadoAntes)
            p.antes = *antes;
        // Noted before the database has answered, since the next row of this title may be worked
        // out while this one still waits in the queue.
        lancadosNoTitulo_.insert(titulo, {campo("LINHA").Value(), restanteDaLinha_});
    }
    envio_.Adiciona(std::move(p));
}

void TentativaDeProcessamento::falhaNoEnvio(const LinhaPendente& p, const QString& texto)
{
    --execucao_.contagem.processadas;
    // If row 3 left 40 on a title and row 5 settled the rest, a failure of row 5 brings back row
    // 3's entry with 40; without an earlier row the title's entry is removed.
    if (p.bloco.lancou) {
        if (p.lancadoAntes)
            lancadosNoTitulo_.insert(p.titulo, p.antes);
        else
            lancadosNoTitulo_.remove(p.titulo);
    }
    kt::DataSet& dados = linhasDoRetorno();
    const int atual = dados.RecNo();
    // falhaLinha marks the current row, so the cursor goes to the failed one for the call and then
    // back to the row being worked on.
    dados.SetRecNo(p.recNo);
    falhaLinha(texto, p.chave);
    if (atual > 0)
        dados.SetRecNo(atual);
}

void TentativaDeProcessamento::calculaValoresServico(double titulo)
{
    kt::DataSet& linhas = linhasDoRetorno();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    kt::Query& q = sessao_.casamento.qryLocalizaTitulo();
    q.Close();
    q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(titulo);
    // The row's account serves both as the current and as the original account of the search.
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(num(campo("SEQUENCIAL_CONTA_CORRENTE")));
    q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(num(campo("SEQUENCIAL_CONTA_CORRENTE")));
    q.ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(num(campo("CARTEIRA_TITULO")));
    q.Open();
    const auto daConsulta = [&q](const char* nome) -> kt::Field& { return q.FieldByName(QString::fromLatin1(nome)); };
    // An amount that comes back empty raises here, and processaLinha turns that into a failure of
    // this row.
    double aberto = doTexto(daConsulta("VALOR"));
    // With 100 open in the database and 40 left by an earlier row the value becomes 40; with -1 it
    // stays 100.
    if (deixadoAntes_ >= 0)
        aberto = std::min(aberto, deixadoAntes_);
    const double pago = doTexto(campo("VALOR_PAGO"));
    // The third argument tells whether the discount holds: movement on or before the discount
    // date, and no receipt on the title yet.
    const ValoresPagamento v = ValoresDoPagamento(
        aberto, pago,
        dataOuZero(campo("DATA_MOVIMENTO")) <= dataOuZero(daConsulta("DATA_DESCONTO")) && doTexto(daConsulta("QTD_RECEBIMENTO")) == 0,
        doTexto(daConsulta("DESCONTO")));
    if (!editando(linhas))
        linhas.Edit();
    for (const char* nome : {"CONTA_ACRESCIMO1", "CONTA_DESCONTO1", "CODIGO_TIPO_BAIXA", "CODIGO_HISTORICO", "CODIGO_ESPECIE_MOVIMENTO"})
        campo(nome).SetValue(daConsulta(nome).Value());
    // VALOR_TITULO takes the open amount as limited above, so after a partial payment the log item
    // shows what was still due.
    campo("VALOR_TITULO").SetAsFloat(aberto);
    campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
    campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
    campo("VALOR_PAGO").SetAsFloat(pago);
    campo("VALOR_BRUTO").SetAsFloat(v.bruto);
    linhas.Post();
}

// Empty text before the parameters are open or when the company has none, so both callers can use
// it without a test.
QString TentativaDeProcessamento::tipoDesconto() const
{
    return qryParametros.Active() && !qryParametros.IsEmpty()
               ? qryParametros.FieldByName(QStringLiteral("TIPO_DESCONTO_COBRANCA")).AsString()
               : QString();
}

void TentativaDeProcessamento::iniciaItem()
{
    kt::DataSet& linhas = linhasDoRetorno();
    const double conta = num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")));
    // Neighbouring rows mostly share an account, so the query is opened again just when the
    // account changes; an empty account counts as 0.
    if (!execucao_.contaCorrente.Active() || conta != execucao_.contaAberta) {
        execucao_.contaCorrente.Close();
        execucao_.contaCorrente.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(conta);
        execucao_.contaCorrente.Open();
        execucao_.contaAberta = conta;
    }
    DadosItemLog dados;
    dados.retornoDataBaixaTitulo =
        execucao_.contaCorrente.IsEmpty() ? QString() : execucao_.contaCorrente.FieldByName(QStringLiteral("RETORNO_DATA_BAIXA_TITULO")).AsString();
    // Kept for Define in processaLinha, so the settlement follows the same account setting as the
    // item's DATA_LIQUIDACAO.
    pelaDataCredito_ = dados.retornoDataBaixaTitulo.trimmed() == u"C";
    dados.idItem = leituras_.ProximoItem();
    dados.idLogRetorno = num(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")));
    dados.servico = servico_;
    dados.tipoDescontoCobranca = tipoDesconto();
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    if (!itens.Active())
        itens.Open();
    // The item is left inserting: processaLinha or ignoraLinha completes and posts it, and
    // falhaLinha cancels it.
    IniciaItemLog(itens, linhas, dados);
}

void TentativaDeProcessamento::validaComplemento()
{
    const QVariant instrucao = execucao_.bloco.ParamByName(QStringLiteral("INSTRUCAO_RETORNADA")).Value();
    execucao_.validaInstrucao.ParamByName(QStringLiteral("codigo_instrucao_cobranca")).SetValue(instrucao);
    execucao_.validaInstrucao.ParamByName(QStringLiteral("complemento"))
        .SetValue(execucao_.bloco.ParamByName(QStringLiteral("COMPLEMENTO")).Value());
    try {
        execucao_.validaInstrucao.ExecSQL();
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        if (ConflitoDeTransacoes(e))
            throw Conflito{};
        // Whatever else the check raises is taken as a badly formed complement. The code goes
        // along because Percorre names it in its message.
        throw FalhaComplemento{kt::VariantToStr(instrucao)};
    }
}

// Works on the current row and item, so falhaNoEnvio has to place the cursor first. It marks the
// row as rejected, drops the log items and appends an error row with the message.
void TentativaDeProcessamento::falhaLinha(const QString& erro, const QVariant& chave)
{
    kt::DataSet& linhas = linhasDoRetorno();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    ++execucao_.contagem.inconsistencias;
    execucao_.contagem.rejeitadas << static_cast<qint64>(num(campo("ID_ARQUIVO_RETORNO")));
    if (!editando(linhas))
        linhas.Edit();
    campo("REJEITADO").SetAsInteger(1);
    campo("SITUACAO").SetAsString(QStringLiteral("R"));
    linhas.Post();
    kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
    cancelaEdicao(item);
    // Drops the other items not yet stored as well: with one failed row the run is rolled back and
    // none of them will be kept.
    item.CancelUpdates();
    // Kept in the window until the run is rolled back, and stored then.
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    erros.Append();
    // A sequence number is not given back by a rollback, so the key taken inside the run still
    // holds when the error is stored after it.
    const double idErro = dadosRetorno().ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ERRO"));
    erros_ << idErro;
    erros.FieldByName(QStringLiteral("ID_LOG_RETORNO_ERRO")).SetAsFloat(idErro);
    erros.FieldByName(QStringLiteral("ID_LOG_RETORNO")).SetValue(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")).Value());
    erros.FieldByName(QStringLiteral("LINHA")).SetValue(campo("LINHA").Value());
    // The title named: the block's key when it was set, else the row's; a row without a
    // title says so.
    bool temChave = false;
    double titulo = chave.toDouble(&temChave);
    if (!temChave || chave.isNull())
        titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
    // Key 1234 gives "Chave Tit(1234)" between the import's observation and the error text; a row
    // without a title gives "Chave Tit(nenhuma)".
    const QString mensagem = campo("OBS_IMPORTACAO").AsString().trimmed() + QStringLiteral(" Chave Tit(") +
                             (titulo > 0 ? TBlocoLiquidacao::TextoDoNumero(titulo) : QStringLiteral("nenhuma")) +
                             QStringLiteral(")") + erro;
    // Cut to 4000 characters; the observation and the key come first, so a long error loses its
    // end and not the title.
    erros.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem.left(4000));
    erros.Post();
}

} // namespace retorno
