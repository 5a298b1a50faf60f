#include "retorno/importacao_retorno.h"

#include "retorno/processamento_retorno.h"

#include "core/db/query.h"
#include "core/log.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/guarda.h"
#include "core/layouts_exportados.h"
#include "core/texto_banco.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/cobrebemx_retorno.h"
#include "retorno/servico_boleto_retorno.h"
#include "layouts/retorno/leitor_retorno.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// The whole text of a file as a text list gives it: every line ended by CR LF.
QString textoDoArquivo(const QString& caminho)
{
    const QString texto = LeArquivoTexto(caminho);
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    QString junto;
    for (const QString& l : linhas)
        junto += l + QStringLiteral("\r\n");
    return junto;
}

bool editando(const kt::DataSet& ds) { return ds.State() == kt::DataSetState::Insert || ds.State() == kt::DataSetState::Edit; }

void cancelaEdicao(kt::DataSet& ds)
{
    if (ds.Active() && editando(ds))
        ds.Cancel();
}

} // namespace

TImportacaoRetorno::TImportacaoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao)
    : Q_ExcluiArquivoRetorno(&sessao.conexao, QStringLiteral("Q_ExcluiArquivoRetorno")),
      Q_Titulo(&sessao.conexao, QStringLiteral("Q_Titulo")),
      form_(form),
      sessao_(sessao)
{
    Q_ExcluiArquivoRetorno.SetSQL(sql("/*PRG #7884*/ DELETE FROM kevra_fin.arquivo_retorno"
                                      " WHERE sequencial_retorno = CAST(:sequencial_retorno AS numeric)"));
    Q_Titulo.SetSQL(sql("/*PRG #7884*/\n"
                        "SELECT t.sequencial_titulo_receber, t.data_baixa,\n"
                        "       (SELECT count(*) FROM kevra_fin.instrucao_titulo i\n"
                        "         WHERE i.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
                        "           AND i.id_titulo_receber_histbolecode IS NOT NULL) AS pago_pix\n"
                        "  FROM kevra_fin.titulo_receber t\n"
                        " WHERE t.sequencial_titulo_receber = ANY (CAST(:sequencial_titulo_receber AS numeric[]))"));
}

bool TImportacaoRetorno::pendente() const { return form_.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0; }

bool TImportacaoRetorno::temLinhas() const
{
    const kt::ClientDataSet& linhas = sessao_.dados.cdsRetorno;
    return linhas.Active() && !linhas.IsEmpty();
}

void TImportacaoRetorno::B_ImportarArquivoClick()
{
    kt::ClientDataSet& r = form_.Retorno();
    const kt::LoggedJob trabalho(QStringLiteral("importação de retorno"), retorno::DescricaoNoLog(r));
    if (r.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed().isEmpty()) {
        form_.ExibeMensagem(QStringLiteral("Cota Corrente não informada! Por favor, verifique! "), erro);
        Abort();
    }
    // The return must be in the table before rows refer to it.
    if (editando(r)) {
        form_.GravaRetorno();
        r.Edit();
    }
    const retorno::EtapaEmCurso etapa(sessao_, retorno::EtapaRetorno::Importando);
    linhasPerguntadas_.reset();
    avisa({retorno::EstadoComando::ImportacaoSolicitada});
    if (TipoServicoBoleto(TipoRemessaContaRetorno()))
        enviaAoServico();
    else
        importaArquivo();
}

QString TImportacaoRetorno::TipoRemessaContaRetorno()
{
    return retorno::TipoRemessaContaRetorno(sessao_.conexao, form_.Retorno(), form_.DaLista().empresa);
}

// ---------------------------------------------------------------- own-reader accounts

void TImportacaoRetorno::importaArquivo()
{
    kt::DataSet& linhas = sessao_.dados.cdsRetorno;
    // The rows the database keeps are the ones replaced, whatever the window shows: it may
    // have been opened before another window imported into the return.
    linhasPerguntadas_ = retorno::LinhasGravadasDoRetorno(sessao_.conexao, form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    if (((linhas.Active() && !linhas.IsEmpty()) || !linhasPerguntadas_->isEmpty()) &&
        form_.ExibeMensagem(QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                           "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!"),
                            confirmacao) != kt::mrYes) {
        // The clerk's choice, not a failure: the job ends here, having done nothing.
        kt::LoggedJob::cancelled(QStringLiteral("os registros já carregados foram mantidos; nada foi importado"));
        return;
    }
    sessao_.observador.Progresso(retorno::Barra::Leitura, retorno::Passo::Mostra, 0);
    std::exception_ptr falha;
    try {
        leArquivo();
    } catch (...) {
        falha = std::current_exception();
    }
    encerraImportacao(falha);
}

void TImportacaoRetorno::leArquivo()
{
    const QString arquivo = escolheArquivo();
    if (arquivo.isEmpty())
        return;
    // A FIFO or a device is refused before anything is asked or read.
    ConfereArquivoComum(arquivo);
    const kt::ClientDataSet& r = form_.Retorno();
    const double conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
    kt::Query& contas = sessao_.dados.qryContaCorrente;
    if (!contas.Active() && conta > 0) {
        contas.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
        contas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(form_.DaLista().empresa);
        contas.ParamByName(QStringLiteral("NUMERO_CONTA")).SetAsString(QStringLiteral("0"));
        contas.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(conta);
        contas.Open();
        sessao_.utilizaCobreBemX =
            !contas.IsEmpty() && contas.FieldByName(QStringLiteral("UTILIZA_COBREBEMX")).AsInteger() == 1 ? 1 : 0;
    }
    confereParametros();
    confereArquivoNovo(arquivo, conta);
    // The old rows go with the new ones, or stay: a reader that fails, a missing reader,
    // a row the database refuses or a lost session leave the return as it was.
    kt::ClientDataSet& linhas = sessao_.dados.cdsRetorno;
    RecusasDoBanco recusas;
    const kt::ReconcileHandler avisoPorLinha = linhas.OnReconcileError;
    // A refused row is said once, with the others, by the failure of the whole import.
    linhas.OnReconcileError = [&recusas, &linhas](kt::ClientDataSet&, kt::ReconcileRow& linha, const kt::ReconcileError& e) {
        recusas.anota(linhas, linha, e);
        return kt::ReconcileAction::Skip;
    };
    const auto restaura = qScopeGuard([&] { linhas.OnReconcileError = avisoPorLinha; });
    // A deadlock or a serialization failure is no fault of the file: the reading goes once
    // more, and a second one is said as what it is.
    for (int tentativa = 1;; ++tentativa) {
        recusas = RecusasDoBanco();
        sessao_.leitura.LimpaLinhasNaoLidas();
        sessao_.conexao.StartTransaction();
        try {
            // The return's lock, which processing takes too: the rows of a return being
            // processed are never replaced, and a processed return is never imported into.
            if (!retornoPendente()) {
                desfazLeitura();
                return;
            }
            excluiLinhas();
            bool lido = false;
            linhas.Close();
            linhas.Open();
            // The grids see the rows once the reading is over, however it ends: a grid that
            // follows every field the reader sets sizes its columns again each time.
            linhas.DisableControls();
            const auto religa = qScopeGuard([&linhas] { linhas.EnableControls(); });
            // The rows go to the table together once the reading is over.
            sessao_.dados.GravacaoEmLote(true);
            const auto avulsa = qScopeGuard([this] { sessao_.dados.GravacaoEmLote(false); });
            if (sessao_.utilizaCobreBemX == 1) {
                ImportaRetornoCobreBemX();
                lido = true;
            } else {
                lido = ExecutaLayoutRetorno();
            }
            if (!lido)
                Abort();   // said already; nothing of it is kept
            sessao_.dados.GravaLinhas();
            if (recusas.conflito)
                throw kt::DatabaseError(recusas.primeira, QStringLiteral("40P01"));
            if (linhas.ChangeCount() > 0 || !recusas.linhas.isEmpty())
                throw Erro(recusas.mensagem());
            gravaErrosDaLeitura();
            sessao_.conexao.Commit();
            break;
        } catch (const std::exception& e) {
            desfazLeitura();
            if (!retorno::ConflitoDeTransacoes(e))
                throw;
            if (tentativa >= 2)
                throw Erro(QStringLiteral("O banco de dados interrompeu a importação duas vezes por um conflito com outro usuário que "
                                          "trabalhava no mesmo retorno ao mesmo tempo. Nada foi importado e o retorno continua como "
                                          "estava: importe o arquivo de novo."));
            kt::Log::warning(QStringLiteral("importação de retorno: conflito com outra transação; lida de novo"));
        } catch (...) {
            desfazLeitura();
            throw;
        }
    }
    // The bar at its end and no "Cancelar" under the box that says the import is done.
    sessao_.observador.Progresso(retorno::Barra::Leitura, retorno::Passo::Conclui, 0);
    form_.ExibeMensagem(mensagemDeConclusao(), informacao);
}

bool TImportacaoRetorno::retornoPendente()
{
    const double retorno = form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat();
    switch (retorno::TravaRetorno(sessao_.conexao, retorno)) {
    case retorno::EstadoRetorno::Pendente:
        // The rows replaced are the ones the user agreed to replace (or none).
        if (!linhasPerguntadas_ || retorno::LinhasGravadasDoRetorno(sessao_.conexao, retorno) == *linhasPerguntadas_)
            return true;
        recusa_ = QStringLiteral("As linhas deste retorno foram alteradas em outra janela ou por outro usuário enquanto o arquivo "
                                 "era escolhido: o arquivo não foi importado e as linhas gravadas continuam como estavam. A "
                                 "janela mostra agora as linhas gravadas; importe o arquivo de novo se for o caso.");
        break;
    case retorno::EstadoRetorno::Processado:
        recusa_ = QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário: o arquivo não foi importado e "
                                 "as linhas do retorno continuam como estavam.");
        break;
    case retorno::EstadoRetorno::Excluido:
        recusa_ = QStringLiteral("Este retorno foi excluído em outra janela ou por outro usuário: o arquivo não foi importado.");
        break;
    }
    return false;
}

void TImportacaoRetorno::RecusasDoBanco::anota(const kt::ClientDataSet& ds, const kt::ReconcileRow& linha,
                                               const kt::ReconcileError& e)
{
    if (!vistas.insert(linha.rowId).second)
        return;
    if (e.sqlState == QLatin1String("40P01") || e.sqlState == QLatin1String("40001"))
        conflito = true;
    const int indice = ds.FieldIndex(QStringLiteral("LINHA"));
    QVariant numero;
    if (indice >= 0 && static_cast<size_t>(indice) < linha.newValues.size() && linha.newValues[static_cast<size_t>(indice)])
        numero = *linha.newValues[static_cast<size_t>(indice)];
    linhas << (numero.isNull() ? QStringLiteral("?") : kt::VariantToStr(numero));
    if (primeira.isEmpty())
        primeira = e.message;
}

QString TImportacaoRetorno::RecusasDoBanco::mensagem() const
{
    const QString fim = QStringLiteral(": nada foi importado e o retorno continua como estava.");
    if (linhas.isEmpty())
        return QStringLiteral("O banco de dados não aceitou linhas do arquivo") + fim;
    return QStringLiteral("O banco de dados não aceitou %1 linha(s) do arquivo (linhas %2)")
               .arg(linhas.size())
               .arg(linhas.join(QStringLiteral(", "))) +
           fim + QStringLiteral("\r\r") + primeira;
}

void TImportacaoRetorno::gravaErrosDaLeitura()
{
    TContextoRetorno& leitura = sessao_.leitura;
    // Every detail line that gave no row has its error row, the reader's or one of its own.
    for (const TContextoRetorno::LinhaNaoLida& l : leitura.linhasNaoLidas()) {
        if (!l.comErro)
            kt::layouts::retorno::AcrescentaErro(leitura, l.linha,
                                                 QStringLiteral("Linha %1 não lida: %2").arg(l.linha).arg(l.motivo));
    }
    // The reading's error rows are stored with its rows, under the log row written after
    // it (on a first import the reader saw none).
    auto* erros = dynamic_cast<kt::ClientDataSet*>(&leitura.cdsErros());
    if (!erros || erros->ChangeCount() == 0)
        return;
    const QVariant log = sessao_.dados.cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")).Value();
    for (erros->First(); !erros->Eof(); erros->Next()) {
        kt::Field& chave = erros->FieldByName(QStringLiteral("ID_LOG_RETORNO"));
        if (chave.IsNull() || chave.AsFloat() == 0) {
            erros->Edit();
            chave.SetValue(log);
            erros->Post();
        }
    }
    if (erros->ApplyUpdates(-1) > 0)
        throw Erro(QStringLiteral("As mensagens de erro das linhas não lidas não foram gravadas no banco de dados: nada foi "
                                  "importado e o retorno continua como estava."));
}

QString TImportacaoRetorno::mensagemDeConclusao() const
{
    const std::vector<TContextoRetorno::LinhaNaoLida>& naoLidas = sessao_.leitura.linhasNaoLidas();
    QString texto = QStringLiteral("Processo de Importação de títulos do Arquivo concluído!\r\rLinhas lidas: %1\rLinhas recusadas: %2")
                        .arg(sessao_.dados.cdsRetorno.RecordCount())
                        .arg(naoLidas.size());
    if (!naoLidas.empty()) {
        QStringList numeros;
        for (const TContextoRetorno::LinhaNaoLida& l : naoLidas)
            numeros << QString::number(l.linha);
        texto += QStringLiteral(" (linhas %1; o motivo de cada uma está nos erros do retorno)").arg(numeros.join(QStringLiteral(", ")));
    }
    return texto;
}

void TImportacaoRetorno::desfazLeitura()
{
    try {
        if (sessao_.conexao.InTransaction())
            sessao_.conexao.Rollback();
    } catch (const std::exception&) {
        // The error that stopped the reading is the one to report.
    }
    sessao_.leitura.LimpaLinhasNaoLidas();
    try {
        // The error rows of the reading go with it.
        if (auto* erros = dynamic_cast<kt::ClientDataSet*>(&sessao_.leitura.cdsErros())) {
            cancelaEdicao(*erros);
            erros->CancelUpdates();
        }
    } catch (const std::exception&) {
    }
    try {
        kt::ClientDataSet& linhas = sessao_.dados.cdsRetorno;
        cancelaEdicao(linhas);
        linhas.Close();
        linhas.Open();
        kt::ClientDataSet& log = sessao_.dados.cdsLog;
        cancelaEdicao(log);
        log.Close();
        log.Open();
        avisa({.estado = retorno::EstadoComando::ArquivoRegistrado, .texto = log.IsEmpty() ? QString() : log.FieldByName(QStringLiteral("ARQUIVO")).AsString()});
    } catch (const std::exception&) {
    }
}

void TImportacaoRetorno::confereParametros()
{
    // Checked once, before anything is read: otherwise every line would stop on it.
    const kt::Result p = sessao_.conexao.exec(QStringLiteral("SELECT tipo_desconto_cobranca, COALESCE(instrucao_abatimento_cobranca, 0)"
                                                             "  FROM kevra_fin.parametros WHERE codigo_empresa = CAST(:EMPRESA AS numeric)"),
                                              {{QStringLiteral("EMPRESA"), form_.Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()}});
    if (p.rows() > 0 && QString::fromUtf8(p.text(0, 0)).trimmed() == QLatin1String("I") &&
        QString::fromUtf8(p.text(0, 1)).toDouble() <= 0) {
        form_.ExibeMensagem(QStringLiteral("Nos parametros financeiros foi informado que quando houver desconto terá que gerar uma "
                                           "instrução de abatimento porém a mesma não foi configurada, por favor, informe-a na aba "
                                           "\"Cobrança, quadro Arquivos Remessa/Retorno, campo Forma de Desconto"),
                            alerta);
        Abort();
    }
}

void TImportacaoRetorno::confereArquivoNovo(const QString& arquivo, double conta)
{
    if (!(conta > 0))
        return;
    const QString outros = QStringLiteral("SELECT r.sequencial_retorno\n"
                                          "  FROM kevra_fin.log_retorno l\n"
                                          "  JOIN kevra_fin.retorno r ON r.sequencial_retorno = l.sequencial_retorno\n"
                                          " WHERE r.sequencial_retorno <> CAST(:RETORNO AS numeric)\n"
                                          "   AND r.sequencial_conta_corrente = CAST(:CONTA AS numeric) AND COALESCE(r.excluido, 0) = 0\n"
                                          "   AND upper(regexp_replace(l.arquivo, '^.*[/\\\\]', '')) = upper(CAST(:NOME AS varchar))\n");
    QMap<QString, QVariant> valores{{QStringLiteral("RETORNO"), form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat()},
                                   {QStringLiteral("CONTA"), conta},
                                   {QStringLiteral("NOME"), QFileInfo(arquivo).fileName()}};
    // The file's text is read only when another return has a file of that name, and what
    // is sent is its length and digest: a file of a million lines is never held whole.
    if (sessao_.conexao.exec(outros + QStringLiteral(" LIMIT 1"), valores).rows() == 0)
        return;
    const retorno::ResumoDoTexto resumo = retorno::ResumoDoTextoArquivoRetorno(arquivo);
    if (resumo.vazio)
        return;   // an empty file's text is null, equal to none
    valores.insert(QStringLiteral("CARACTERES"), resumo.caracteres);
    valores.insert(QStringLiteral("MD5"), resumo.md5);
    const kt::Result r = sessao_.conexao.exec(outros + QStringLiteral("   AND length(r.arquivo_retorno) = CAST(:CARACTERES AS bigint)\n"
                                                                      "   AND md5(convert_to(r.arquivo_retorno, 'UTF8')) = CAST(:MD5 AS text)\n"
                                                                      " ORDER BY r.sequencial_retorno LIMIT 1"),
                                              valores);
    if (r.rows() == 0)
        return;
    if (form_.ExibeMensagem(QStringLiteral("O arquivo \"%1\" já foi importado no retorno %2 desta conta.\r\r"
                                           "Deseja importá-lo de novo neste retorno?")
                                .arg(QFileInfo(arquivo).fileName(), QString::fromUtf8(r.text(0, 0))),
                            confirmacao) != kt::mrYes)
        Abort();
}

void TImportacaoRetorno::encerraImportacao(const std::exception_ptr& falha)
{
    sessao_.observador.Progresso(retorno::Barra::Leitura, retorno::Passo::Encerra, 0);
    // Refused by the database's state of the return: the window shows that state, and
    // nothing is offered.
    if (!recusa_.isEmpty())
        avisa({retorno::EstadoComando::ImportacaoRecusada});
    const bool linhas = temLinhas();
    const bool processavel = linhas && pendente() && recusa_.isEmpty();
    avisa({.estado = retorno::EstadoComando::ImportacaoEncerrada, .linhas = linhas, .processavel = processavel});
    if (!recusa_.isEmpty()) {
        form_.ExibeMensagem(recusa_, alerta);
        return;
    }
    // A failed import kept nothing of itself: it is said once, and nothing more is asked.
    if (falha) {
        kt::ExecutaProtegido([&falha] { std::rethrow_exception(falha); });
        return;
    }
    form_.ImportacaoConcluida(processavel);
}

QString TImportacaoRetorno::escolheArquivo()
{
    const QString arquivo = form_.EscolheArquivoRetorno(form_.DaLista().diretorio);
    if (arquivo.isEmpty()) {
        kt::LoggedJob::cancelled(QStringLiteral("nenhum arquivo foi escolhido; nada foi importado"));
        return arquivo;
    }
    sessao_.leitura.DefineArquivoImportado(arquivo);
    kt::LoggedJob::note(QStringLiteral("arquivo ") + arquivo);
    // The window names the file being read, not the one of the earlier import.
    avisa({.estado = retorno::EstadoComando::ArquivoRegistrado, .texto = arquivo});
    form_.SetarDiretorioRetorno(QFileInfo(arquivo).absolutePath(),
                                form_.Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    return arquivo;
}

void TImportacaoRetorno::excluiLinhas()
{
    Q_ExcluiArquivoRetorno.ParamByName(QStringLiteral("sequencial_retorno"))
        .SetAsFloat(form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    Q_ExcluiArquivoRetorno.ExecSQL();
}

bool TImportacaoRetorno::ExecutaLayoutRetorno()
{
    kt::DataSet& banco = sessao_.dados.qryBanco;
    retorno::LeituraRetorno& leitura = sessao_.leitura;
    leitura.DefineContaDoRetorno(form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat());
    QString nome;
    if (banco.FieldByName(QStringLiteral("RETORNO_COBRANCA_CONTA")).AsFloat() != 0) {
        double conta = 0;
        double seqConta = 0;
        leitura.DefineSeqConta(0);
        // An account number that is not a number is no account of the bank.
        if (kt::TryStrToFloat(form_.Retorno().FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed(), conta)) {
            nome = leitura.BuscaRetornoCobrancaConta(banco.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat(), conta,
                                                     seqConta);
            leitura.DefineSeqConta(seqConta);
        }
    } else {
        nome = banco.FieldByName(QStringLiteral("RETORNO_COBRANCA_ELETRONICA")).AsString();
    }
    try {
        if (nome.isEmpty())
            throw ErroCarregandoDll();
        const TLayoutRetorno leitor = kt::LocalizaLayoutRetorno(nome);
        QCoreApplication::processEvents();
        TContextoRetorno* variavel = &leitura;
        leitor(&variavel);
        aposLeitura(true);
        return true;
    } catch (const ErroCarregandoDll&) {
        form_.ExibeMensagem(QStringLiteral("Não foi possível Importar os títulos do arquivo retorno!"), erro);
        return false;
    }
}

void TImportacaoRetorno::ImportaRetornoCobreBemX()
{
    TLeituraCobreBemX::Retorno retorno;
    const retorno::ContextoComando::Lista lista = form_.DaLista();
    retorno.codigoBanco = lista.banco;
    retorno.nomeBanco = lista.nomeBanco;
    retorno.diretorio = lista.diretorio;
    retorno.conta = &sessao_.dados.qryContaCorrente;
    TLeituraCobreBemX(sessao_.leitura, retorno).LeArquivoCobreBemX();
    aposLeitura(false);
}

void TImportacaoRetorno::aposLeitura(bool atualizaBaixas)
{
    habilitaProcessamento();
    gravaLog();
    if (atualizaBaixas)
        AtualizaBaixaTitulos();
}

void TImportacaoRetorno::habilitaProcessamento()
{
    const bool linhas = temLinhas();
    avisa({.estado = retorno::EstadoComando::LinhasCarregadas, .linhas = linhas, .processavel = linhas && pendente()});
}

void TImportacaoRetorno::gravaLog()
{
    kt::DataSet& log = sessao_.dados.cdsLog;
    if (!log.Active())
        log.Open();
    if (log.IsEmpty())
        log.Append();
    else if (log.State() == kt::DataSetState::Browse)
        log.Edit();
    const auto campo = [&log](const char* nome) -> kt::Field& { return log.FieldByName(QString::fromLatin1(nome)); };
    campo("ARQUIVO").SetAsString(sessao_.leitura.ArquivoImportado());
    campo("ESTRUTURA").SetAsString(QStringLiteral("OK"));
    campo("REGISTROS").SetAsInteger(sessao_.dados.cdsRetorno.RecordCount());
    campo("IMPORTADOS").SetAsInteger(0);
    campo("REJEITADOS").SetAsInteger(0);
    log.Post();
    avisa({.estado = retorno::EstadoComando::ArquivoRegistrado, .texto = campo("ARQUIVO").AsString()});
}

void TImportacaoRetorno::AtualizaBaixaTitulos()
{
    kt::DataSet& ds = sessao_.dados.cdsRetorno;
    if (editando(ds))
        ds.Post();
    const auto campo = [&ds](const char* nome) -> kt::Field& { return ds.FieldByName(QString::fromLatin1(nome)); };
    const int atual = ds.RecNo();
    // The titles of the rows not excluded, asked in one statement.
    std::vector<double> chaves;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (campo("EXCLUIDO").AsFloat() == 0 && campo("DATA_BAIXA").IsNull())
            chaves.push_back(campo("SEQUENCIAL_TITULO_RECEBER").AsFloat());
    if (chaves.empty()) {
        if (atual > 0)
            ds.SetRecNo(atual);
        return;
    }
    std::sort(chaves.begin(), chaves.end());
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    struct Baixa {
        QVariant data, pix;
    };
    QHash<double, Baixa> baixas;
    // A part of the titles at a time: for the titles of a whole file at once the server
    // reckoned a scan of every title cheaper than their index, on a host with years of them.
    // The parts go together (one round trip inside the import's transaction).
    constexpr size_t kPorParte = 500;
    std::vector<kt::Connection::Comando> partes;
    for (size_t inicio = 0; inicio < chaves.size(); inicio += kPorParte) {
        QByteArray lista = "{";
        for (size_t i = inicio; i < std::min(chaves.size(), inicio + kPorParte); ++i) {
            char texto[64];
            const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, chaves[i]);
            if (lista.size() > 1)
                lista += ',';
            lista.append(texto, static_cast<int>(fim - texto));
        }
        lista += '}';
        Q_Titulo.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsString(QString::fromLatin1(lista));
        partes.push_back(Q_Titulo.Comando());
    }
    const kt::Connection::Lote lidas = sessao_.conexao.execBatch(partes);
    lidas.confirma();
    for (const kt::Result& r : lidas.resultados) {
        Q_Titulo.OpenWith(r);
        for (Q_Titulo.First(); !Q_Titulo.Eof(); Q_Titulo.Next())
            if (!Q_Titulo.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull())
                baixas.insert(Q_Titulo.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(),
                              {Q_Titulo.FieldByName(QStringLiteral("DATA_BAIXA")).Value(), Q_Titulo.FieldByName(QStringLiteral("PAGO_PIX")).Value()});
        Q_Titulo.Close();
    }
    if (!baixas.isEmpty())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (campo("EXCLUIDO").AsFloat() != 0 || !campo("DATA_BAIXA").IsNull())
                continue;
            const auto b = baixas.constFind(campo("SEQUENCIAL_TITULO_RECEBER").AsFloat());
            if (b == baixas.constEnd())
                continue;
            ds.Edit();
            campo("DATA_BAIXA").SetValue(b->data);
            campo("PAGO_PIX").SetValue(b->pix);
            ds.Post();
        }
    if (atual > 0)
        ds.SetRecNo(atual);
}

// ---------------------------------------------------------------- service accounts

void TImportacaoRetorno::enviaAoServico()
{
    if (escolheArquivo().isEmpty())
        return;
    const QVariant retorno = form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).Value();
    kt::DataSet& lista = form_.Retorno();
    sessao_.conexao.StartTransaction();
    try {
        // Under the return's lock, as for a file read here: a processed return takes no file.
        if (!retornoPendente()) {
            sessao_.conexao.Rollback();
            avisa({retorno::EstadoComando::ImportacaoRecusada});
            form_.ExibeMensagem(recusa_, alerta);
            return;
        }
        // The rows of the earlier file stay until the service has taken the new one.
        TServicoBoletoRetorno::atual().EnviaArquivoRetorno(sessao_.conexao, lista, textoDoArquivo(sessao_.leitura.ArquivoImportado()));
        excluiLinhas();
        sessao_.conexao.Commit();
    } catch (...) {
        try {
            if (sessao_.conexao.InTransaction())
                sessao_.conexao.Rollback();
        } catch (const std::exception&) {
            // The upload's own error is the one to report.
        }
        throw;
    }
    for (kt::ClientDataSet* ds : {&sessao_.dados.cdsRetorno, &sessao_.dados.CDS_RetornoPlugBoleto}) {
        ds->Close();
        ds->Open();
    }
    form_.RecarregaLista();
    // The window goes on with the same return, not with the list's first row.
    lista.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno);
    // The file the service has now, until its result is fetched into a log row.
    avisa({.estado = retorno::EstadoComando::ArquivoRegistrado, .texto = sessao_.leitura.ArquivoImportado()});
    avisa({retorno::EstadoComando::ArquivoEnviadoAoServico});
}
