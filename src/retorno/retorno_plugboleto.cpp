/*
 * Fetches a return's rows from the boleto service in place of the recorded ones, and lets the user
 * tick and remove rows. Consulta and ExcluiSelecionados both delete recorded rows, so each takes
 * the return's lock inside a transaction and goes on only while the return is pending. Both then
 * reopen the dataset, so that the window shows what the database holds. Ticks are kept in the
 * dataset's rows, and ExcluiSelecionados passes the ticked ids to its DELETE through list 22 of
 * the clausula_in table.
 */
#include "retorno/retorno_plugboleto.h"

#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "retorno/processamento_retorno.h"
#include "retorno/revisao_retorno.h"
#include "retorno/servico_boleto_retorno.h"

#include <QScopeGuard>

namespace {

// Rows are ticked with 1 and cleared with 0. ExcluiSelecionados takes only an exact 1, while
// InverteSelecao treats any value other than 0 as ticked.
const QString kTick = QStringLiteral("SELECIONA_EXCLUI");

void marca(kt::DataSet& linhas, int valor)
{
    linhas.Edit();
    linhas.FieldByName(kTick).SetAsInteger(valor);
    linhas.Post();
}

} // namespace

// The questions come before the transaction, the lock and the second look at the rows open it, and
// the delete and the fetch share it up to one commit. Abort has to leave by raising, as the code
// after each call counts on not being reached.
void TRetornoPlugBoleto::Consulta()
{
    const retorno::EtapaEmCurso etapa(sessao_, retorno::EtapaRetorno::Consultando);
    kt::ClientDataSet& linhas = sessao_.dados.CDS_RetornoPlugBoleto;
    kt::ClientDataSet& r = form_.Retorno();
    // The rows the database keeps are the ones replaced, whatever the window shows.
    const double chave = r.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat();
    // The ids are read before the question and kept for comparison under the lock. No transaction
    // is open while the user decides, so the box holds up nobody else.
    const QList<qint64> perguntadas = retorno::LinhasGravadasDoRetorno(sessao_.conexao, chave);
    bool sobrepor = false;
    // Rows on display are enough to ask, even if the database has none, and recorded rows are
    // enough even if the window is empty.
    if ((linhas.Active() && !linhas.IsEmpty()) || !perguntadas.isEmpty()) {
        if (form_.ExibeMensagem(QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                               "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!"),
                                confirmacao) != kt::mrYes)
            Abort();
        sobrepor = true;
    }
    if (r.FieldByName(QStringLiteral("TOKEN_RETORNO_PLUGBOLETO")).AsString().trimmed().isEmpty()) {
        form_.ExibeMensagem(QStringLiteral("Arquivo de Retorno não foi Importado, Verifique!"), alerta);
        Abort();
    }
    kt::Connection& conexao = sessao_.conexao;
    conexao.StartTransaction();
    // Under the return's lock, as an import: the rows of a processed return stay as they are.
    try {
        if (retorno::TravaRetorno(sessao_.conexao, chave) != retorno::EstadoRetorno::Pendente) {
            // The rollback comes before the box, so the lock is not held until the user closes it.
            conexao.Rollback();
            form_.ExibeMensagem(QStringLiteral("Este retorno já foi processado (ou excluído) em outra janela ou por outro usuário: a "
                                               "consulta não foi feita e as linhas do retorno continuam como estavam."),
                                alerta);
            Abort();
        }
        // The rows replaced are the ones the user agreed to replace (or none).
        if (retorno::LinhasGravadasDoRetorno(sessao_.conexao, chave) != perguntadas) {
            conexao.Rollback();
            linhas.Close();
            linhas.Open();
            form_.ExibeMensagem(QStringLiteral("As linhas deste retorno foram alteradas em outra janela ou por outro usuário: a "
                                               "consulta não foi feita e as linhas gravadas continuam como estavam. A janela mostra "
                                               "agora as linhas gravadas; consulte de novo se for o caso."),
                                alerta);
            Abort();
        }
    } catch (const kt::DatabaseError&) {
        // The two refusals above have rolled back before their Abort, so only a database failure
        // still has a transaction to undo here.
        conexao.Rollback();
        throw;
    }
    avisa({.estado = retorno::EstadoComando::Situacao, .texto = QStringLiteral("Processo de Consulta de Títulos Iniciado... Aguarde!!")});
    avisa({retorno::EstadoComando::ConsultaIniciada});
    // The page's bar says that the fetch goes on (how many titles is not known before it
    // ends), reaches its end before the box that says it is done, and goes however it ends.
    sessao_.observador.Progresso(retorno::Barra::Servico, retorno::Passo::Inicia, 0);
    // Guards run in reverse order of declaration: ConsultaParada is announced first, then the bar
    // is closed. On a failure both come after ConsultaFalhou, as they run only when the exception
    // leaves the method.
    const auto barra = qScopeGuard([this] { sessao_.observador.Progresso(retorno::Barra::Servico, retorno::Passo::Encerra, 0); });
    const auto cursor = qScopeGuard([this] { avisa({retorno::EstadoComando::ConsultaParada}); });
    try {
        // The old rows go in the same transaction that brings the new ones, so a fetch that fails
        // gives them back. When sobrepor is false, the check under the lock has confirmed that
        // there are none.
        if (sobrepor) {
            kt::Query exclui(&conexao);
            exclui.SetSQL(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:sequencial_retorno AS numeric)"));
            exclui.ParamByName(QStringLiteral("sequencial_retorno")).SetValue(chave);
            exclui.ExecSQL();
        }
        TServicoBoletoRetorno::atual().ConsultaRetorno(r, sessao_.qryInserirNaoConciliado, sessao_.qryInserirConciliado);
        conexao.Commit();
    } catch (...) {
        try {
            conexao.Rollback();
        } catch (const std::exception&) {
            // The fetch's own error is the one to report.
        }
        avisa({.estado = retorno::EstadoComando::Situacao, .texto = QString()});
        avisa({retorno::EstadoComando::ConsultaFalhou});
        // The handler of the rollback has ended by now, so this passes on the fetch's exception
        // and not the rollback's.
        throw;
    }

    // Reopening comes before the log is written, because GravaLogRetornoPlugBoleto counts the
    // records of this dataset.
    linhas.Close();
    linhas.Open();
    GravaLogRetornoPlugBoleto();
    sessao_.observador.Progresso(retorno::Barra::Servico, retorno::Passo::Conclui, 0);
    avisa({.estado = retorno::EstadoComando::Situacao, .texto = QStringLiteral("Processo de Consulta de Títulos Concluido!")});
    kt::Relogio::atual().pausa(4000);
    avisa({.estado = retorno::EstadoComando::Situacao, .texto = QString()});
    form_.ExibeMensagem(QStringLiteral("Processo de Consulta de títulos no Plug Boleto concluído!"), informacao);
    avisa({retorno::EstadoComando::ConsultaConcluida});
    // The return's own record is saved only if it is still being edited; otherwise there is
    // nothing pending to write.
    if (r.State() == kt::DataSetState::Edit || r.State() == kt::DataSetState::Insert)
        form_.GravaRetorno();
}

// Keeps a single log record: the first fetch appends it and later ones overwrite it, with both
// counters back at 0.
void TRetornoPlugBoleto::GravaLogRetornoPlugBoleto()
{
    kt::ClientDataSet& log = sessao_.dados.cdsLog;
    if (!log.Active())
        log.Open();
    if (log.IsEmpty())
        log.Append();
    else
        log.Edit();
    // A window opened after the upload no longer knows the file: the path on record stays.
    kt::Field& arquivo = log.FieldByName(QStringLiteral("ARQUIVO"));
    const QString enviado = sessao_.leitura.ArquivoImportado();
    if (!enviado.isEmpty() || arquivo.IsNull())
        arquivo.SetAsString(enviado);
    log.FieldByName(QStringLiteral("ESTRUTURA")).SetAsString(QStringLiteral("OK"));
    log.FieldByName(QStringLiteral("REGISTROS")).SetAsInteger(sessao_.dados.CDS_RetornoPlugBoleto.RecordCount());
    log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(0);
    log.Post();
}

// Only rows whose tick equals esperado are written, so valor 1 with esperado 0 ticks the unticked
// rows and leaves the others without a needless edit. The cursor ends on the first row.
void TRetornoPlugBoleto::SelecionaTodosPlugBoleto(int valor, int esperado)
{
    kt::DataSet& linhas = sessao_.dados.CDS_RetornoPlugBoleto;
    retorno::ParaCadaLinha(linhas, [&] {
        if (linhas.FieldByName(kTick).AsInteger() == esperado)
            marca(linhas, valor);
    });
    linhas.First();
}

void TRetornoPlugBoleto::InverteSelecao()
{
    kt::DataSet& linhas = sessao_.dados.CDS_RetornoPlugBoleto;
    retorno::ParaCadaLinha(linhas, [&] { marca(linhas, linhas.FieldByName(kTick).AsInteger() != 0 ? 0 : 1); });
}

void TRetornoPlugBoleto::ExcluiSelecionados()
{
    if (form_.ExibeMensagem(QStringLiteral("Deseja remover o(s) registro(s) selecionado(s) ?"), confirmacao) != kt::mrYes)
        return;
    kt::ClientDataSet& linhas = sessao_.dados.CDS_RetornoPlugBoleto;
    // The list is emptied first, since ids left from an earlier use would be deleted along with
    // the ticked ones. If no row is ticked it stays empty and the DELETE removes nothing.
    LimpaClausulaIn(sessao_.conexao, 22);
    linhas.First();
    retorno::ParaCadaLinha(linhas, [&] {
        if (linhas.FieldByName(kTick).AsInteger() == 1)
            InsereClausulaIn(sessao_.conexao, 22, linhas.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).AsFloat());
    });
    // Under the return's lock, as every deletion of a return's rows: a return processed or
    // excluded elsewhere keeps them.
    retorno::EstadoRetorno estado = retorno::EstadoRetorno::Pendente;
    {
        // The inner scope ends the transaction before the rows are read again and before a box
        // waits for the user. A return that is no longer pending leaves it without a commit.
        kt::TransacaoPropria transacao(sessao_.conexao);
        estado = retorno::TravaRetorno(sessao_.conexao, form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
        if (estado == retorno::EstadoRetorno::Pendente) {
            ExcluiRetornoPlugBoleto();
            transacao.Commit();
        }
    }
    linhas.Close();
    linhas.Open();
    if (estado != retorno::EstadoRetorno::Pendente)
        form_.ExibeMensagem(retorno::MensagemExclusaoRecusada(estado == retorno::EstadoRetorno::Processado
                                                                  ? retorno::ExclusaoNoRetorno::Processado
                                                                  : retorno::ExclusaoNoRetorno::Excluido,
                                                              QStringLiteral("nenhum registro foi removido")),
                            alerta);
}

// Deletes whatever ids list 22 holds, without checking which return they belong to. The caller
// must have filled the list and must hold the return's lock and the transaction, and the 22 here
// must match the one used there.
void TRetornoPlugBoleto::ExcluiRetornoPlugBoleto()
{
    kt::Query q(&sessao_.conexao);
    q.SetSQL(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno"
                            " WHERE id_arquivo_retorno IN (SELECT numero FROM kevra.clausula_in WHERE chave = 22)"));
    q.ExecSQL();
}
