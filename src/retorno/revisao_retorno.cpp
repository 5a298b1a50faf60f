/*
 * Gives the review of a return's rows its routines, on the dataset and on the database. The row
 * routines read the shown rows for their colours, or visit them through ParaCadaLinha to tick and
 * exclude, while the correction routines change the current row. The deletions open their own
 * transaction, ask Pendente for the locked return's state and go on only while it is pending; a
 * return left without rows loses its logs in the same transaction. IniciaItemLog serves the
 * processing: it starts a log item from a row and leaves the caller to complete and post it.
 */
#include "retorno/revisao_retorno.h"

#include "core/db/query.h"
#include "core/formato.h"
#include "core/rotinas.h"
#include "retorno/consultas_processamento.h"

#include <algorithm>

namespace retorno {

namespace {

const QColor kCinzaTexto(0x80, 0x80, 0x80);   // the system's grey text
const QColor kSelecao(10, 36, 106);           // colour value 6956042

// How a field shows the value of a visible row; empty when the dataset lacks the field.
QString Mostra(const kt::DataSet& ds, int linha, const char* campo)
{
    // Read by row index through ValueAt, so colouring a row does not move the dataset's current
    // record.
    const kt::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f ? f->DisplayTextOf(ds.ValueAt(linha, f->Index())).trimmed() : QString();
}

kt::Field& Campo(const kt::DataSet& ds, const char* nome) { return ds.FieldByName(QString::fromLatin1(nome)); }

void Edita(kt::DataSet& ds)
{
    // A row already being edited or inserted keeps its state and its pending values.
    if (ds.State() != kt::DataSetState::Edit && ds.State() != kt::DataSetState::Insert)
        ds.Edit();
}

QString Chave(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : kt::FloatToStr(v.toDouble()); }

} // namespace

void ParaCadaLinha(kt::DataSet& linhas, const std::function<void()>& visita)
{
    linhas.CheckBrowseMode();
    const kt::DataSet::Bookmark atual = linhas.GetBookmark();
    linhas.DisableControls();
    try {
        // SetRecNo counts from 1, while the row index of CoresLinhaRetorno counts from 0.
        for (int i = 1; i <= linhas.RecordCount(); ++i) {
            linhas.SetRecNo(i);
            visita();
        }
    } catch (...) {
        // DisableControls has to be matched on the way out by error too, or the grid would stay
        // frozen. The cursor is not brought back in this case.
        linhas.EnableControls();
        throw;
    }
    // A visit can change what the filter tests, so the row may have left the shown rows by now;
    // the cursor then stays where the loop ended.
    if (linhas.BookmarkValid(atual))
        linhas.GotoBookmark(atual);
    linhas.EnableControls();
}

CoresLinha CoresLinhaRetorno(const kt::DataSet& linhas, int linha, double banco, bool processou, bool selecionada)
{
    CoresLinha cores{QColor(Qt::black), QColor()};
    if (!linhas.Active() || linha < 0 || linha >= linhas.RecordCount())
        return cores;
    // This red is set before the chain below, so a branch that matches there replaces it: an
    // unprocessed 341 row with occurrence 16 turns grey when excluded, and white on blue when it
    // is merely selected.
    if (!processou && banco == 341 && Mostra(linhas, linha, "CODIGO_OCORRENCIA") == QLatin1String("16"))
        cores.fonte = QColor(Qt::red);
    // Filled by TryStrToFloat from the displayed text; an empty or unreadable PAGO_PIX makes that
    // test false and the chain goes on to the settled check.
    double pix = 0;
    if (Mostra(linhas, linha, "EXCLUIDO") == QLatin1String("1")) {
        cores.fonte = kCinzaTexto;
    } else if (kt::TryStrToFloat(Mostra(linhas, linha, "PAGO_PIX"), pix) && pix > 0) {
        // Processing skips every title with a PIX payment, one or more.
        cores.fonte = QColor(Qt::darkGreen);
    } else if (!Mostra(linhas, linha, "DATA_BAIXA").isEmpty() && Mostra(linhas, linha, "DESC_SITUACAO") != QLatin1String("OK")) {
        cores.fonte = QColor(Qt::red);
    } else if (selecionada) {
        // The one branch that gives a background: a selected row that is excluded, paid by PIX or
        // settled keeps its font colour over the grid's own background.
        cores = {QColor(Qt::white), kSelecao};
    }
    return cores;
}

void MarcaLinhas(kt::DataSet& linhas, Marcacao marcacao)
{
    ParaCadaLinha(linhas, [&] {
        kt::Field& seleciona = Campo(linhas, "SELECIONA");
        const bool marcada = !seleciona.IsNull() && seleciona.AsInteger() == 1;
        linhas.Edit();
        seleciona.SetAsInteger(marcacao == Marcacao::Todos ? 1 : marcacao == Marcacao::Nenhum ? 0 : (marcada ? 0 : 1));
        linhas.Post();
    });
}

int ExcluiMarcadas(kt::DataSet& linhas)
{
    int excluidas = 0;
    ParaCadaLinha(linhas, [&] {
        kt::Field& seleciona = Campo(linhas, "SELECIONA");
        // The return ends this row's visit, not the loop; a row without a tick is neither posted
        // nor counted.
        if (seleciona.IsNull() || seleciona.AsInteger() != 1)
            return;
        linhas.Edit();
        // Tick and exclusion go in one post, so what follows a post sees both together. With the
        // tick gone a second call finds nothing to do: three ticked rows give 3, then 0.
        seleciona.SetAsInteger(0);
        Campo(linhas, "EXCLUIDO").SetAsInteger(1);
        linhas.Post();
        ++excluidas;
    });
    return excluidas;
}

bool ERejeicaoTituloNaoRegistrado(const kt::DataSet& linhas, double banco)
{
    if (!linhas.Active() || linhas.IsEmpty() || banco != 341)
        return false;
    // The reason is compared by its first 32 characters, the length of the expected text, so
    // whatever follows them in the field does not matter.
    return Campo(linhas, "CODIGO_OCORRENCIA").AsString() == QLatin1String("16") &&
           Campo(linhas, "MOTIVO_REJEICAO").AsString().left(32) == QStringLiteral("TÍTULO NÃO REGISTRADO NO SISTEMA");
}

// Occurrence and description go in the same post. BuscaInstrucaoBanco first turns the bank's 12
// into the instruction code by which INSTRUCAO_COBRANCA is searched.
void CorrigeOcorrencia(kt::Connection& conexao, kt::DataSet& linhas, double banco, const std::function<int(int, int)>& BuscaInstrucaoBanco)
{
    Edita(linhas);
    Campo(linhas, "CODIGO_OCORRENCIA").SetAsInteger(12);
    const QVariant descricao = BuscaValorCampo(conexao, QStringLiteral("KEVRA_FIN.INSTRUCAO_COBRANCA"), QStringLiteral("DESCRICAO"),
                                               QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"), QString(),
                                               BuscaInstrucaoBanco(12, static_cast<int>(banco)));
    Campo(linhas, "DESCRICAO_OCORRENCIA").SetAsString(descricao.toString());
    linhas.Post();
}

QString SqlPesquisaTitulosBanco()
{
    // The translate swaps both separators in one pass: 1234.5 is written 1,234.50 by to_char,
    // becomes 1.234,50 and is shown as R$1.234,50. The inner join leaves out a title whose client
    // has no row.
    return QStringLiteral(
        "/*PRG #7885*/\n"
        "SELECT t.sequencial_titulo_receber AS \"Chave Título\",\n"
        "       t.numero_titulo AS \"N° Titulo\",\n"
        "       'R$' || translate(trim(to_char(t.valor, '999999999999,999,999,999,999.99')), ',.', '.,') AS \"Valor\",\n"
        "       c.razao_social AS \"Razão Social Cliente\",\n"
        "       c.nome_fantazia AS \"Nome Fantasia Cliente\"\n"
        "  FROM kevra_fin.titulo_receber t\n"
        "  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente\n"
        " WHERE t.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
        "   AND (t.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)\n"
        "        OR t.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
        "                                 WHERE f.codigo_empresa_filial = CAST(:CODIGO_EMPRESA AS numeric)))\n"
        " ORDER BY t.sequencial_titulo_receber");
}

bool PodeCorrigirTitulo(const kt::DataSet& linhas, bool retornoProcessado)
{
    // The field is read last, once the tests before it have shown that there is a current row.
    return linhas.Active() && !linhas.IsEmpty() && !retornoProcessado && Campo(linhas, "NUMERO_TITULO").AsString().isEmpty();
}

QString ObservacaoTrocaTitulo(const QString& arquivo, const QVariant& linha, const QVariant& antiga, const QVariant& nova)
{
    return QStringLiteral("Alterou registro de retorno do arquivo ") + u'"' + arquivo + u'"' + u':' + QStringLiteral(" Linha(") +
           Chave(linha) + QStringLiteral("),") + QStringLiteral(" chave Tit. Antiga(") + Chave(antiga) + QStringLiteral("),") +
           QStringLiteral(" chave Tit. Nova(") + Chave(nova) + u')';
}

bool TrocaTitulo(kt::DataSet& linhas, double chave)
{
    Edita(linhas);
    kt::Field& titulo = Campo(linhas, "SEQUENCIAL_TITULO_RECEBER");
    titulo.SetAsFloat(chave);
    // Compared with OldValue and not with the last key typed: a row stored with 10 that takes 20
    // and then 10 again within one edit gives false, and no audit is due.
    return !kt::SameValue(titulo.OldValue(), titulo.Value());
}

bool GravaLogAuditoria(kt::Connection& conexao, const QString& form, const QString& action, const QString& observacao)
{
    try {
        const QVariant ativa = BuscaConfiguracao(conexao, QStringLiteral("ativa_log_auditoria"));
        // Zero turns the audit on; a configuration that is missing, null or another number ends
        // here with nothing written.
        if (!ativa.isValid() || ativa.isNull() || ativa.toInt() != 0)
            return false;
        // Each text cut to the width its column has in the host's table (50 when the
        // table does not say): a longer text would make the insert fail and the audit row
        // be lost.
        const auto corte = [](const char* coluna) {
            // For "form" this gives left(CAST(:FORM AS text), width), the width being looked up
            // under the column name 'form'. The names come from the call below, not from the data,
            // so they can be put into the SQL text.
            return QStringLiteral("left(CAST(:%1 AS text), COALESCE((SELECT character_maximum_length"
                                  " FROM information_schema.columns WHERE table_schema = 'kevra' AND table_name = 'log_kevra'"
                                  " AND column_name = '%2'), 50))")
                .arg(QString::fromLatin1(coluna).toUpper(), QString::fromLatin1(coluna));
        };
        // session_user stays the login even when the session has taken another role, and
        // clock_timestamp gives the moment of the call where now() would give the start of the
        // transaction.
        conexao.exec(QStringLiteral("/*PRG #7885*/ INSERT INTO kevra.log_kevra (usuario, data, form, action, observacao)\n"
                                    "VALUES (session_user, CAST(clock_timestamp() AS timestamp(0)), %1, %2, %3)")
                           .arg(corte("form"), corte("action"), corte("observacao")),
                     {{QStringLiteral("FORM"), form}, {QStringLiteral("ACTION"), action}, {QStringLiteral("OBSERVACAO"), observacao}});
        return true;
    } catch (const std::exception&) {
        // The same false stands for an audit turned off and for a failed one, so the caller cannot
        // tell them apart.
        return false;
    }
}

// Leaves the commit to its caller, so the logs go or stay together with the row's deletion.
// PostgreSQL runs the two inner deletes to the end though nothing reads them, and the parts of the
// statement share one snapshot, so l lists the same log rows for the three deletes.
void ExcluiLogRetorno(kt::Connection& conexao, double sequencialRetorno)
{
    // The children go in the same statement as their log rows, so that no log row is left
    // half deleted.
    conexao.exec(QStringLiteral("/*PRG #7884*/\n"
                                "WITH l AS (SELECT id_log_retorno FROM kevra_fin.log_retorno\n"
                                "            WHERE sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)),\n"
                                "     e AS (DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN (SELECT id_log_retorno FROM l)),\n"
                                "     i AS (DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN (SELECT id_log_retorno FROM l))\n"
                                "DELETE FROM kevra_fin.log_retorno WHERE id_log_retorno IN (SELECT id_log_retorno FROM l)"),
                 {{QStringLiteral("SEQUENCIAL_RETORNO"), sequencialRetorno}});
}

namespace {

int LinhasGravadas(kt::Connection& conexao, double sequencialRetorno)
{
    const kt::Result r = conexao.exec(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno"
                                                     " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
                                      {{QStringLiteral("RETORNO"), sequencialRetorno}});
    return QByteArray(r.text(0, 0)).toInt();
}

// Feita here means that the deletion may go on, not that it happened. Call it inside the caller's
// transaction, since the lock has to hold until the commit.
ExclusaoNoRetorno Pendente(kt::Connection& conexao, double sequencialRetorno)
{
    switch (TravaRetorno(conexao, sequencialRetorno)) {
    case EstadoRetorno::Processado:
        return ExclusaoNoRetorno::Processado;
    case EstadoRetorno::Excluido:
        return ExclusaoNoRetorno::Excluido;
    case EstadoRetorno::Pendente:
        break;
    }
    return ExclusaoNoRetorno::Feita;
}

} // namespace

ExclusaoNoRetorno ExcluiLinhaRetorno(kt::Connection& conexao, double sequencialRetorno, double idArquivoRetorno)
{
    kt::TransacaoPropria transacao(conexao);
    const ExclusaoNoRetorno estado = Pendente(conexao, sequencialRetorno);
    if (estado != ExclusaoNoRetorno::Feita)
        return estado;
    const kt::Result r = conexao.exec(QStringLiteral("/*PRG #7884*/ DELETE FROM kevra_fin.arquivo_retorno"
                                                     " WHERE id_arquivo_retorno = CAST(:ID AS numeric)"
                                                     "   AND sequencial_retorno = CAST(:RETORNO AS numeric)"),
                                      {{QStringLiteral("ID"), idArquivoRetorno}, {QStringLiteral("RETORNO"), sequencialRetorno}});
    // Zero rows when the id is gone or belongs to another return, as both keys are in the
    // condition.
    if (r.affectedRows() != 1)
        return ExclusaoNoRetorno::LinhaNaoGravada;
    // The count sees this transaction's own delete: a return that had one row now counts 0 and its
    // logs go, one that had two counts 1 and keeps them.
    if (LinhasGravadas(conexao, sequencialRetorno) == 0)
        ExcluiLogRetorno(conexao, sequencialRetorno);
    transacao.Commit();
    return ExclusaoNoRetorno::Feita;
}

ExclusaoNoRetorno LimpaRetornoSemLinhas(kt::Connection& conexao, double sequencialRetorno)
{
    kt::TransacaoPropria transacao(conexao);
    const ExclusaoNoRetorno estado = Pendente(conexao, sequencialRetorno);
    if (estado != ExclusaoNoRetorno::Feita)
        return estado;
    // Counted under the lock and not taken from the window, because an import elsewhere may have
    // stored rows since the window read them.
    if (LinhasGravadas(conexao, sequencialRetorno) > 0)
        return ExclusaoNoRetorno::ComLinhas;
    ExcluiLogRetorno(conexao, sequencialRetorno);
    transacao.Commit();
    return ExclusaoNoRetorno::Feita;
}

QString MensagemExclusaoRecusada(ExclusaoNoRetorno e, const QString& naoFeito)
{
    // The two values that break out here end at the empty text below; the others put naoFeito into
    // their sentence after the colon.
    switch (e) {
    case ExclusaoNoRetorno::Feita:
    case ExclusaoNoRetorno::ComLinhas:
        break;
    case ExclusaoNoRetorno::Processado:
        return QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário: %1, e as linhas e o registro "
                              "de importação do retorno continuam como estavam. A janela mostra agora o retorno gravado.")
            .arg(naoFeito);
    case ExclusaoNoRetorno::Excluido:
        return QStringLiteral("Este retorno foi excluído em outra janela ou por outro usuário: %1. A janela mostra agora o "
                              "retorno gravado.")
            .arg(naoFeito);
    case ExclusaoNoRetorno::LinhaNaoGravada:
        return QStringLiteral("A linha já não está gravada neste retorno (foi excluída ou substituída em outra janela ou por "
                              "outro usuário): %1. A janela mostra agora as linhas gravadas.")
            .arg(naoFeito);
    }
    return QString();
}

void IniciaItemLog(kt::DataSet& itens, const kt::DataSet& linha, const DadosItemLog& dados)
{
    const auto valor = [&](const char* campo) { return Campo(linha, campo).AsFloat(); };
    // Left blank for the service, which makes pelaAberta false below. For an own reader, blank and
    // "P" log the paid amount, another value the open one.
    const QString liquidar = dados.servico ? QString() : Campo(linha, "VALOR_LIQUIDAR_RETORNO").AsString().trimmed();
    // An own-reader account that settles by the open amount takes no discount or surcharge.
    const bool pelaAberta = !dados.servico && !liquidar.isEmpty() && liquidar != QLatin1String("P");
    itens.Append();
    const auto item = [&](const char* campo) -> kt::Field& { return Campo(itens, campo); };
    item("ID_LOG_RETORNO_ITEM").SetAsFloat(dados.idItem);
    item("ID_LOG_RETORNO").SetAsFloat(dados.idLogRetorno);
    for (const char* campo : {"SEQUENCIAL_TITULO_RECEBER", "CODIGO_OCORRENCIA", "DESCRICAO_OCORRENCIA", "DATA_VENCIMENTO", "VALOR_TITULO"})
        item(campo).SetValue(Campo(linha, campo).Value());
    // A blank setting or a letter other than "C" falls to the movement date.
    item("DATA_LIQUIDACAO")
        .SetValue(Campo(linha, dados.retornoDataBaixaTitulo.trimmed() == QLatin1String("C") ? "DATA_CREDITO" : "DATA_MOVIMENTO").Value());
    item("ACRESCIMO").SetAsFloat(pelaAberta ? 0 : valor("VALOR_ACRESCIMO"));
    // This "P" is the company's discount type, not the value tested above. With open 100, paid 95
    // and discount 5, pelaAberta logs discount 0 and paid 100, a "P" type 0 and 95, the remaining
    // case 5 and 95. A negative discount is logged as 0.
    const double desconto = pelaAberta || dados.tipoDescontoCobranca == QLatin1String("P") ? 0 : valor("VALOR_DESCONTO");
    item("DESCONTO").SetAsFloat(std::max(0.0, desconto));
    item("VALOR_PAGO").SetAsFloat(pelaAberta ? valor("VALOR_ABERTO") : valor("VALOR_PAGO"));
}

} // namespace retorno
