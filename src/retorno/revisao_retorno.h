#pragma once
// The review of a return's rows before processing, as plain routines over the rows
// dataset (cdsRetorno) and the connection handed in, so that the detail window only wires
// them to its grid and buttons: the colours of a row, the ticks of the "Excluir" column
// and the exclusion of the ticked rows, the occurrence fix of Itaú's "título não
// registrado" rejection, the title lookup of the "Chave Título" column with the audit row
// of a change, the start of a log item and the clean-up of a return's logs.
//
// The routines work on the rows the dataset shows (its filter applies) and post every
// row they change; the window's after-post stores it at once.

#include "core/dataset.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <functional>

namespace kt {
class Connection;
}

namespace retorno {

// Visits every shown row in turn (a pending edit posted first, the grid's updates held
// back) and comes back to the row that was current.
void ParaCadaLinha(kt::DataSet& linhas, const std::function<void()>& visita);

// ---------------------------------------------------------------- colours

// Font and background of a row of the grid; an invalid colour keeps the grid's own.
struct CoresLinha {
    QColor fonte;
    QColor fundo;
};

// The colours of visible row `linha` (0-based): red for an Itaú occurrence 16 while the
// window has not processed, then grey for an excluded row, green for a title paid by PIX,
// red for a title already settled whose row is not "OK", and white on dark blue for the
// selected row when none of these applies.
CoresLinha CoresLinhaRetorno(const kt::DataSet& linhas, int linha, double banco, bool processou, bool selecionada);

// ---------------------------------------------------------------- ticks and exclusion

enum class Marcacao { Todos, Nenhum, Inverte };

// SELECIONA of every shown row: 1, 0, or toggled (1 becomes 0, anything else 1).
void MarcaLinhas(kt::DataSet& linhas, Marcacao marcacao);

// Every shown row ticked in SELECIONA loses its tick and is excluded (EXCLUIDO 1); the
// number of such rows.
int ExcluiMarcadas(kt::DataSet& linhas);

// ---------------------------------------------------------------- occurrence fix

// Whether the current row is Itaú's rejection of a title the bank does not know
// (occurrence 16, "TÍTULO NÃO REGISTRADO NO SISTEMA"), which "&Corrige" turns into an
// occurrence 12.
bool ERejeicaoTituloNaoRegistrado(const kt::DataSet& linhas, double banco);

// The current row becomes occurrence 12 with the description of the instruction the
// bank's 12 stands for (empty when none), and is posted.
void CorrigeOcorrencia(kt::Connection& conexao, kt::DataSet& linhas, double banco, const std::function<int(int ocorrencia, int banco)>& BuscaInstrucaoBanco);

// ---------------------------------------------------------------- title correction

// The title lookup of the "Chave Título" column: the bank's titles of every status
// (parameter CODIGO_BANCO) of the return's company or one of its branches (parameter
// CODIGO_EMPRESA), as the matching finds titles; key first.
QString SqlPesquisaTitulosBanco();

// Whether the current row may take another title: the return is not processed and the
// row has no title number yet.
bool PodeCorrigirTitulo(const kt::DataSet& linhas, bool retornoProcessado);

// The observation of the audit row of a title change on a row.
QString ObservacaoTrocaTitulo(const QString& arquivo, const QVariant& linha, const QVariant& antiga, const QVariant& nova);

// The current row takes the title (put into edit unless inserting; not posted). True when
// the key differs from the row's stored one, that is when the change is to be audited.
bool TrocaTitulo(kt::DataSet& linhas, double chave);

// ---------------------------------------------------------------- audit and logs

// One row of KEVRA.LOG_KEVRA (the login, the server's clock, the form, the action and the
// observation, each text cut to its column's width) when the configuration's
// "ativa_log_auditoria" is 0; true when it was written. A failed insert is not reported: the audit never stops the review.
bool GravaLogAuditoria(kt::Connection& conexao, const QString& form, const QString& action, const QString& observacao);

// Deletes every log row of the return with its error rows and log items, in one statement.
void ExcluiLogRetorno(kt::Connection& conexao, double sequencialRetorno);

// What a window's deletion of a row, or its clean-up of a return left without rows, found
// under the return's lock (which an import and a processing take too): whatever the window
// shows, the stored state decides, and a processed (or excluded) return keeps its rows and
// its logs, the evidence of what it posted.
enum class ExclusaoNoRetorno {
    Feita,              // done (the logs too, when the return has no row left)
    Processado,         // the return was processed: nothing deleted
    Excluido,           // the return was excluded: nothing deleted
    LinhaNaoGravada,    // the row is no longer the return's (deleted or replaced elsewhere)
    ComLinhas,          // the clean-up found rows stored: nothing deleted
};
// The row and, when the return then has no row, its logs, in one transaction under the
// return's lock, when the database keeps the return pending.
ExclusaoNoRetorno ExcluiLinhaRetorno(kt::Connection& conexao, double sequencialRetorno, double idArquivoRetorno);
// The logs of the return, in one transaction under its lock, when the database keeps it
// pending and without rows.
ExclusaoNoRetorno LimpaRetornoSemLinhas(kt::Connection& conexao, double sequencialRetorno);
// The message a window shows for a refusal of those two or of its exclusion marks, with
// what was not done ("a linha não foi excluída"); empty when there is none to show.
QString MensagemExclusaoRecusada(ExclusaoNoRetorno e, const QString& naoFeito);

// What a log item takes besides the row: its key, the log row's, whether the row is the
// boleto service's, the company's TIPO_DESCONTO_COBRANCA and the row's account's
// RETORNO_DATA_BAIXA_TITULO.
struct DadosItemLog {
    double idItem = 0;
    double idLogRetorno = 0;
    bool servico = false;
    QString tipoDescontoCobranca;
    QString retornoDataBaixaTitulo;
};

// Appends a log item to `itens` filled from the current row of `linha` (MOTIVO, LIQUIDADO
// and CARTEIRA_BANCO are the processing's) and leaves it inserting.
void IniciaItemLog(kt::DataSet& itens, const kt::DataSet& linha, const DadosItemLog& dados);

} // namespace retorno
