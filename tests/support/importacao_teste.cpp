/*
 * Supplies the return import tests with database rows, Bradesco file lines and readers, and reads
 * back what an import stored. LimpaImportacoes clears the reserved key range and resets the demo
 * rows, after which the Cria and Rotina functions shape accounts, titles and reader names for one
 * case. ArquivoBradesco turns detail records into the lines of a file, and the kLinha constants
 * hold the rows expected from two of those records, in the form LinhasGravadas returns.
 * BuscaGravada looks up readers by name, recording each request and letting a test put its own
 * reader in place of a real one.
 */
#include "support/importacao_teste.h"

#include "core/erros.h"
#include "host/exports.h"
#include "layouts/contexto_retorno.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_memoria.h"
#include "support/remessa_janelas_teste.h"

namespace kt::teste {

// The fixtures of these tests (keys 74000-74999) and what they change on the demo rows.
void LimpaImportacoes()
{
    // The order matters: log errors and items are found through log_retorno, and settlement links
    // through recebimento_titulo, so those parent rows are deleted later; titles and accounts go
    // last. Instructions are deleted by title and again by their own key, which catches a key in
    // the range on a demo title as well as a generated key on a fixture title. The closing updates
    // undo changes to bank 237, account 1 and company 1, which are demo rows and stay.
    ExecutaComoDono(QStringLiteral(
        "DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN"
        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.pagamento_lancado WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.relac_abatimento_cobranca WHERE id_recebimento_titulo IN"
        " (SELECT id_recebimento_titulo FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999);"
        "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.movimento_bancario WHERE documento LIKE '74002%';"
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 74000 AND 74999;"
        "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 74000 AND 74999;"
        "UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = 'ex_importa_retorno_cobranca_bradesco' WHERE codigo_banco = 237;"
        "UPDATE kevra_fin.conta_corrente SET layout_retorno = 1 WHERE sequencial_conta_corrente = 1;"
        "UPDATE kevra_fin.parametros SET tipo_desconto_cobranca = NULL WHERE codigo_empresa = 1;"));
}

// A Bradesco account of company 1, read with the CNAB 400 layout.
void CriaContaBradesco(double conta, const QString& numero, const QString& tipo, int cobreBemX)
{
    // The number and type go in through a single arg call, which fills %2 and %3 in one pass, so a
    // percent sign inside the number is not taken for a later marker. %2 appears twice: number 123
    // also names the account "Conta 123".
    ExecutaComoDono(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia,"
                                   "       numero_conta, digito, nome, tipo_remessa, layout_retorno, utiliza_cobrebemx, ativa)"
                                   " VALUES (%1, 1, 1, '%2', '0', 'Conta %2', '%3', 1, %4, 'S')")
                        .arg(conta)
                        .arg(numero, tipo)
                        .arg(cobreBemX));
}

void RotinaDoBanco(const QString& rotina)
{
    // An empty name is stored as NULL, leaving the bank without a reader. LimpaImportacoes puts
    // the Bradesco reader back.
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.banco SET retorno_cobranca_eletronica = NULLIF('%1', '') WHERE codigo_banco = 237")
                        .arg(rotina));
}

void RotinaDaConta(double conta, const QString& rotina)
{
    // An empty name clears the account's own reader to NULL; the bank's reader is a separate
    // setting.
    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.conta_corrente SET retorno_cobranca_eletronica = NULLIF('%1', '')"
                                   " WHERE sequencial_conta_corrente = %2")
                        .arg(rotina)
                        .arg(conta));
}

// Title 74001: title 1001's copy under its own number, settled and paid by PIX.
void CriaTituloLiquidado()
{
    // The row goes through jsonb so that only the listed columns are replaced and all others keep
    // title 1001's values, with no column list to maintain. The instruction comes second because
    // it refers to the new title.
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', 74001, 'numero_titulo', '74001-01', 'numero_titulo_banco', '00000074001',"
        "                       'data_baixa', '2026-12-06T00:00:00'))).*"
        "  FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber = 1001;"
        "INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,"
        "       data, id_titulo_receber_histbolecode)"
        " VALUES (74001, 74001, 1, TIMESTAMP '2026-12-06 00:00:00', 1);"));
}

// ---------------------------------------------------------------- a Bradesco return file, by hand


// Header (credit date 091226 at 380), the detail lines numbered from 2 (occurrence date
// 071226, wallet 09 and account 012345 inside the company identification), trailer.
QStringList ArquivoBradesco(std::initializer_list<DetalheBradesco> detalhes, double conta)
{
    // Pads to six digits, so 1 becomes 000001; placed at 395 it fills the line exactly to its last
    // position, 400.
    const auto sequencia = [](qsizetype n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); };
    QStringList linhas{LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(77, QStringLiteral("237BRADESCO")).Em(380, QStringLiteral("091226")).Em(395, sequencia(1)).Texto()};
    // The number is computed before the line is appended: with only the header in the list, the
    // size is 1 and the first detail gets 000002. The control field at 38 joins the account in ten
    // digits with the title's fifteen, so account 1 and title 1001 give 0000000001000000000001001.
    // Format f without decimals keeps a point or exponent out of the account.
    for (const DetalheBradesco& d : detalhes)
        linhas << LinhaTeste()
                      .Em(1, QStringLiteral("1"))
                      .Em(21, QStringLiteral("00090339300123456"))
                      .Em(38, QStringLiteral("%1").arg(conta, 10, 'f', 0, QChar(u'0')) + QString::fromLatin1(d.titulo))
                      .Em(71, QString::fromLatin1(d.nosso))
                      .Em(109, QString::fromLatin1(d.ocorrencia))
                      .Em(111, QStringLiteral("071226"))
                      .Em(176, QString::fromLatin1(d.despesa))
                      .Em(189, QString::fromLatin1(d.outras))
                      .Em(254, QString::fromLatin1(d.pago))
                      .Em(296, QString::fromLatin1(d.credito))
                      .Em(319, QString::fromLatin1(d.motivos))
                      .Em(395, sequencia(linhas.size() + 1))
                      .Texto();
    linhas << LinhaTeste().Em(1, QStringLiteral("9")).Em(395, sequencia(linhas.size() + 1)).Texto();
    return linhas;
}

// Amounts are in cents: 245 of expenses plus 30 of other charges make the expected 2.75, and
// 150000 paid is 1500.00.
const DetalheBradesco kLiquidacao{"000000000001001", "00000000101", "06", "0000000000245", "0000000000030", "0000000150000", "081226", ""};
// With no credit date of its own, this record is expected to take the header's 091226, stored as
// 09/12/2026. The motives 0017 are two codes of two digits, 00 and 17, hence two texts in the
// expected row.
const DetalheBradesco kEntrada{"000000000001002", "00000000102", "02", "0000000000245", "0000000000000", "0000000000000", "", "0017"};
// Matches the title made by CriaTituloLiquidado, whose bank number is the same 00000074001; it
// pays 980.00.
const DetalheBradesco kTituloLiquidado{"000000000074001", "00000074001", "06", "0000000000000", "0000000000000", "0000000098000", "081226", ""};

// Line, title, account, occurrence, dates, expenses, paid, wallet, motives, bank number,
// control field, the two flags and the company, as the table holds them.
const QString kLinhaLiquidacao = QStringLiteral("2|1001|1|6|07/12/2026|08/12/2026|2.75|1500.00|9||00000000101|0000000001000000000001001|1|1|1");
// The leading 2 and 3 of the expected rows hold only when kLiquidacao is the first detail of the
// file and kEntrada the second, and the control field only for account 1. The 0 near the end says
// that an entry makes no bank movement.
const QString kLinhaEntrada = QStringLiteral("3|1002|1|2|07/12/2026|09/12/2026|2.45|0.00|9|"
                                             "Ocorrência aceita, Data de vencimento anterior a data de emissão|00000000102|"
                                             "0000000001000000000001002|1|0|1");

QStringList LinhasGravadas(double retorno)
{
    // concat_ws drops a NULL together with its separator, which would shift the later fields; the
    // coalesce calls keep the place of dates, wallet and motives that may be missing.
    const QString t =
        Valor(QStringLiteral("SELECT string_agg(concat_ws('|', linha, sequencial_titulo_receber, sequencial_conta_corrente, codigo_ocorrencia,"
                             "         coalesce(to_char(data_movimento, 'DD/MM/YYYY'), '-'), coalesce(to_char(data_credito, 'DD/MM/YYYY'), '-'),"
                             "         valor_despesa, valor_pago, coalesce(carteira_banco::text, '-'), coalesce(motivo_rejeicao, ''),"
                             "         nosso_numero, seu_numero, executa_ret_instrucao, executa_mov_bancario, codigo_empresa),"
                             "       E'\\n' ORDER BY linha)"
                             "  FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
              {{QStringLiteral("R"), retorno}})
            .toString();
    // Without rows string_agg gives NULL, read here as empty text. Splitting that would give a
    // list with one empty entry, so the empty list is returned directly.
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// The return's log row: file, structure, counts, processed, key and date; empty without one.
QString LogDoRetorno(double retorno)
{
    // A second log row for the same return would show up after a semicolon, so comparing the text
    // also catches a duplicate.
    return Valor(QStringLiteral("SELECT string_agg(concat_ws('|', arquivo, estrutura, registros, importados, rejeitados,"
                                "         coalesce(processado::text, '-'), excluido, id_log_retorno, to_char(data, 'YYYYMMDDHH24MISS')), ';')"
                                "  FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toString();
}

int QuantasLinhas(double retorno)
{
    return Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:R AS numeric)"),
                 {{QStringLiteral("R"), retorno}})
        .toInt();
}

// ---------------------------------------------------------------- the readers, as looked up

QStringList& NomesPedidos()
{
    // The list lives as long as the program and keeps growing; the reference lets a test clear it
    // before counting its own requests.
    static QStringList n;
    return n;
}

namespace {

// A reader that stores one row and then fails.
void LeitorQueFalha(TContextoRetorno** form)
{
    // The row is posted before the throw, so the import meets the failure with one row already
    // stored.
    DataSet& linhas = (*form)->cdsRetorno();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("LINHA")).SetAsInteger(1);
    linhas.Post();
    throw Erro(QStringLiteral("Falha do leitor de teste."));
}


} // namespace

QMap<QString, TLayoutRetorno>& LeitoresDeTeste()
{
    // Entries stay until removed, so a reader registered by one test is still found by the next.
    static QMap<QString, TLayoutRetorno> leitores;
    return leitores;
}

// The name is recorded before the search, so names that lead to no reader are listed too. Test
// readers come first, then the failing reader, then the real table; an entry under a real name
// therefore replaces that reader.
TLayoutRetorno BuscaGravada(const QString& nome)
{
    NomesPedidos() << nome;
    // value gives an empty entry for an unknown name without adding it to the map, and the search
    // goes on.
    if (const auto leitor = LeitoresDeTeste().value(nome))
        return leitor;
    if (nome == QLatin1String("teste_falha"))
        return &LeitorQueFalha;
    return BuscaLayoutRetorno(nome);
}

} // namespace kt::teste
