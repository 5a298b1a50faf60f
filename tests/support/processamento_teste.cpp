/*
 * Sets up, fills and inspects the database rows that the return processing tests work on. The
 * fixture's SetUp connects, resets the data and clears the scripted windows; a test then adds
 * returns and lines with the Cria functions, runs the processing and compares the text that the
 * query helpers give back. The rows are kept apart from the demo data by key range, mostly 75000
 * to 75999, and the cleanup finds them by those ranges, so a row created outside them stays
 * behind.
 */
#include "support/processamento_teste.h"
#include "support/caminhos.h"

#include "core/erros.h"
#include "support/banco_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QFile>

namespace kt::teste {

// kManha is built from kDia, and constants in one file are initialised in the order they are
// written, so kDia must stay above it.
const QDate kDia(2025, 3, 10);
const QDateTime kManha(kDia, QTime(9, 0));
const QDateTime kMovimento(QDate(2025, 3, 7), QTime(0, 0));
const QDateTime kCredito(QDate(2025, 3, 10), QTime(0, 0));


namespace {

// The order matters. Rows found through a subquery go before the rows that subquery reads: the
// log's errors and items before log_retorno, and the rebate links before the receipts and
// instructions. The test triggers are dropped first, so they can't act on the deletes below. Each
// statement also works when there is nothing to remove, so the script can run repeatedly. The last
// one puts company 1's parameters back to fixed values, with rebate instruction 4 and the other
// three null.
const char* const kLimpa =
    "DROP TRIGGER IF EXISTS kt_teste_recusa ON kevra_fin.log_retorno;"
    "DROP TRIGGER IF EXISTS kt_teste_espera ON kevra_fin.instrucao_titulo;"
    "DROP TRIGGER IF EXISTS kt_teste_conflito ON kevra_fin.movimento_bancario;"
    "DROP TRIGGER IF EXISTS kt_teste_conflito ON kevra_fin.arquivo_retorno;"
    "DROP SEQUENCE IF EXISTS kevra_fin.kt_teste_conflitos;"
    "DROP SEQUENCE IF EXISTS kevra_fin.kt_teste_recusas;"
    "DELETE FROM kevra_fin.pagamento_lancado WHERE sequencial_retorno BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.conta_corrente_retorno WHERE id_conta_corrente_retorno BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fis.filial WHERE codigo_empresa_filial = 1 AND codigo_empresa = 12;"
    "ALTER SEQUENCE IF EXISTS kevra_fin.kt_sq_log_retorno_item_fora RENAME TO sq_log_retorno_item;"
    "DELETE FROM kevra_fin.relac_abatimento_cobranca WHERE id_recebimento_titulo IN"
    "  (SELECT id_recebimento_titulo FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999)"
    "   OR sequencial_instrucao_receber IN"
    "  (SELECT sequencial_instrucao_receber FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999);"
    "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.movimento_bancario WHERE sequencial_conta_corrente BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN"
    "  (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 75000 AND 75999);"
    "DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
    "  (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 75000 AND 75999);"
    "DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.bordero WHERE sequencial_bordero BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.desconto_duplicata_factoring WHERE id_desconto_duplicata_factoring BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.factoring WHERE codigo_factoring BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.tipo_baixa WHERE codigo_tipo_baixa BETWEEN 7501 AND 7509;"
    "DELETE FROM kevra_fin.instrucao_banco WHERE codigo_banco = 75001 OR codigo_instrucao_cobranca BETWEEN 7501 AND 7509;"
    "DELETE FROM kevra_fin.instrucao_cobranca WHERE codigo_instrucao_cobranca BETWEEN 7501 AND 7509 OR codigo_instrucao_cobranca = 751;"
    "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.agencia WHERE sequencial_agencia BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.banco WHERE codigo_banco = 75001;"
    "DELETE FROM kevra_fin.cliente WHERE codigo_cliente BETWEEN 75000 AND 75999;"
    "DELETE FROM kevra_fin.historico_bancario WHERE codigo_historico BETWEEN 75000 AND 75999;"
    "UPDATE kevra_fin.parametros SET tipo_desconto_cobranca = NULL, tipo_acrescimo_cobranca = NULL,"
    "       instrucao_abatimento_cobranca = 4, tipo_baixa_desconto_duplicata = NULL WHERE codigo_empresa = 1;";

QString textoFixture()
{
    // The file is read once, at first use. If the read throws, the static stays uninitialised and
    // the next call tries again.
    static const QString texto = [] {
        QFile f((::kt::teste::PastaFixtures() + QStringLiteral("/retorno/processamento.sql")));
        if (!f.open(QIODevice::ReadOnly))
            throw Erro(QStringLiteral("retorno/processamento.sql não encontrado"));
        return QString::fromUtf8(f.readAll());
    }();
    return texto;
}

} // namespace

// The cleanup goes in front of the fixture's SQL in the same call, so rows left by an interrupted
// test are gone before the fixture inserts its own. This works because kLimpa ends with a
// semicolon.
void RecomecaProcessamento() { ExecutaComoDono(QString::fromLatin1(kLimpa) + textoFixture()); }

void LimpaProcessamento() { ExecutaComoDono(QString::fromLatin1(kLimpa)); }

QString EscreveArquivo(const QString& pasta, const QString& nome, const QByteArray& conteudo)
{
    const QString caminho = pasta + u'/' + nome;
    QFile f(caminho);
    // WriteOnly truncates, so an existing file of that name is replaced. A short write throws as
    // well, so a test doesn't go on with half a return file.
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        throw Erro(QStringLiteral("não foi possível escrever %1").arg(caminho));
    return caminho;
}

// The argument is pasted after FROM, so it is a table name with an optional join and WHERE, as
// Liquidacoes() passes it.
int Conta(const QString& tabelaEFiltro) { return Valor(QStringLiteral("SELECT count(*) FROM ") + tabelaEFiltro).toInt(); }

QString ContadoresDoLog()
{
    // The return number is fixed, so the counters of a return with another key need their own
    // query.
    return Linhas(QStringLiteral("SELECT importados, rejeitados, processado FROM kevra_fin.log_retorno WHERE sequencial_retorno = 75001"));
}

// Inserts one imported line that is ready to process: a full set of defaults, over which the
// entries of muda are laid. With no changes it is a settlement of 100.00 on account 75001, with
// paid, gross and title values equal and no expenses, charges, discount or surcharge. A test that
// changes one amount must change the related ones too if they are to keep agreeing.
void CriaLinha(double id, double retorno, int linha, double titulo, const QMap<QString, QVariant>& muda)
{
    // The bank number ends in the title key's last digit: title 75003 gives 75001000003. Titles
    // whose keys differ by a multiple of ten therefore share a bank number, unless muda sets
    // another.
    QMap<QString, QVariant> v = {
        {QStringLiteral("id_arquivo_retorno"), id},
        {QStringLiteral("sequencial_retorno"), retorno},
        {QStringLiteral("codigo_empresa"), 1},
        {QStringLiteral("linha"), linha},
        {QStringLiteral("codigo_ocorrencia"), 6},
        {QStringLiteral("descricao_ocorrencia"), QStringLiteral("Liquidação processamento")},
        {QStringLiteral("nosso_numero"), QStringLiteral("7500100000%1").arg(static_cast<int>(titulo) % 10)},
        {QStringLiteral("numero_titulo"), QStringLiteral("PROC-%1").arg(titulo)},
        {QStringLiteral("data_movimento"), kMovimento},
        {QStringLiteral("data_credito"), kCredito},
        {QStringLiteral("data_vencimento"), QDateTime(QDate(2025, 3, 1), QTime(0, 0))},
        {QStringLiteral("valor_pago"), 100.0},
        {QStringLiteral("valor_despesa"), 0.0},
        {QStringLiteral("valor_encargos"), 0.0},
        {QStringLiteral("valor_desconto"), 0.0},
        {QStringLiteral("valor_acrescimo"), 0.0},
        {QStringLiteral("valor_bruto"), 100.0},
        {QStringLiteral("valor_titulo"), 100.0},
        {QStringLiteral("sequencial_titulo_receber"), titulo},
        {QStringLiteral("sequencial_conta_corrente"), 75001},
        {QStringLiteral("sequencial_conta_original"), 75001},
        {QStringLiteral("carteira_banco"), 9},
        {QStringLiteral("carteira_titulo"), 9},
        {QStringLiteral("vencido"), 0},
        {QStringLiteral("codigo_tipo_baixa"), 7501},
        {QStringLiteral("codigo_historico"), 75001},
        {QStringLiteral("conta_acrescimo1"), 0},
        {QStringLiteral("conta_desconto1"), 0},
        {QStringLiteral("codigo_especie_movimento"), QStringLiteral("CRP")},
        {QStringLiteral("atualiza_nosso_numero"), 0},
        {QStringLiteral("executa_ret_instrucao"), 1},
        {QStringLiteral("executa_mov_bancario"), 1},
        {QStringLiteral("processado"), 0},
        {QStringLiteral("rejeitado"), 0},
        {QStringLiteral("excluido"), 0},
        {QStringLiteral("seleciona"), 0},
        {QStringLiteral("conciliado"), QStringLiteral("S")},
    };
    // An entry replaces the default of the same column or adds a column that has none. A null
    // value is stored as null; it doesn't leave the column out.
    for (auto it = muda.begin(); it != muda.end(); ++it)
        v[it.key()] = it.value();
    // Both lists come from the same sorted keys, so each column meets its own placeholder. The
    // first colon is in the template and the others come from the separator: keys a and b give
    // "(a, b) VALUES (:a, :b)".
    Executa(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno (%1) VALUES (:%2)")
                .arg(v.keys().join(QStringLiteral(", ")), v.keys().join(QStringLiteral(", :"))),
            v);
}

// Creates a return as it stands after an import, with its log row but without lines; those come
// from CriaLinha.
void CriaRetornoImportado(double retorno, double conta, int linhas, const QString& arquivo)
{
    CriaRetorno(retorno, conta, kManha);
    // The log row gets the return's number as its own key too, and the update below finds it by
    // that.
    CriaLogRetorno(retorno, retorno, linhas, 0, 0, 0);
    Executa(QStringLiteral("UPDATE kevra_fin.log_retorno SET arquivo = :A WHERE id_log_retorno = :R"),
            {{QStringLiteral("A"), arquivo.isEmpty() ? QVariant() : QVariant(arquivo)}, {QStringLiteral("R"), retorno}});
}

// An empty text is stored as null, but the rebate instruction is written on each call, so a test
// that changes only the types must pass the number it wants kept. The values stay until the next
// cleanup resets them.
void ParametrosEmpresa(const QString& desconto, const QString& acrescimo, double abatimento)
{
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET tipo_desconto_cobranca = :D, tipo_acrescimo_cobranca = :A,"
                           " instrucao_abatimento_cobranca = :I WHERE codigo_empresa = 1"),
            {{QStringLiteral("D"), desconto.isEmpty() ? QVariant() : QVariant(desconto)},
             {QStringLiteral("A"), acrescimo.isEmpty() ? QVariant() : QVariant(acrescimo)},
             {QStringLiteral("I"), abatimento}});
}

QString Recebimentos(double titulo)
{
    // Ordering by the gross value makes the text comparable when a title has several receipts;
    // those with equal gross values have no fixed order between them.
    return Linhas(QStringLiteral("SELECT valor_bruto, valor_liquido FROM kevra_fin.recebimento_titulo"
                                 " WHERE sequencial_titulo_receber = CAST(:T AS numeric) ORDER BY 1"),
                  {{QStringLiteral("T"), titulo}});
}

QString Erros(double retorno)
{
    // Log errors are reached through the log row, since they carry its key and not the return's.
    // Each comes out as "line|message", sorted by line.
    return Linhas(QStringLiteral("SELECT e.linha || '|' || e.mensagem FROM kevra_fin.log_retorno_erro e"
                                 "  JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                 " WHERE l.sequencial_retorno = CAST(:R AS numeric) ORDER BY e.linha"),
                  {{QStringLiteral("R"), retorno}});
}

// Sums up what processing wrote as one sentence, so a single comparison covers five tables. The
// counts span the whole test range, not one return: movements are found by account, receipts,
// invoices and instructions by title, and items by the return of their log. A test with two
// returns sees both added together.
QString Liquidacoes()
{
    return QStringLiteral("%1 movimentos, %2 recebimentos, %3 faturas, %4 instruções, %5 itens")
        .arg(Conta(QStringLiteral("kevra_fin.movimento_bancario WHERE sequencial_conta_corrente BETWEEN 75000 AND 75999")))
        .arg(Conta(QStringLiteral("kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999")))
        .arg(Conta(QStringLiteral("kevra_fin.recebimento_fatura WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999")))
        .arg(Conta(QStringLiteral("kevra_fin.instrucao_titulo WHERE sequencial_titulo_receber BETWEEN 75000 AND 75999")))
        .arg(Conta(QStringLiteral("kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                  " WHERE l.sequencial_retorno BETWEEN 75000 AND 75999")));
}
// This must match the wording of Liquidacoes() exactly, because tests can compare the two only as
// text.
const QString kNada = QStringLiteral("0 movimentos, 0 recebimentos, 0 faturas, 0 instruções, 0 itens");

// Uses account 75002 and creates no log row, unlike CriaRetornoImportado. An empty token is stored
// as null.
void CriaRetornoServico(double retorno, const QString& token)
{
    CriaRetorno(retorno, 75002, kManha);
    Executa(QStringLiteral("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = :T WHERE sequencial_retorno = :R"),
            {{QStringLiteral("T"), token.isEmpty() ? QVariant() : QVariant(token)}, {QStringLiteral("R"), retorno}});
}


void LancamentoNoBanco::SetUp()
{
    // The connection comes first because both resets below run SQL.
    ConectaTeste();
    RecomecaRetornos();
    RecomecaProcessamento();
    Roteiro().limpa();
    // Confirmations are answered yes unless a test queues another answer. limpa() doesn't touch
    // this default, so it has to be set here.
    Roteiro().respostaPadrao = mrYes;
    RoteiroDialogo().limpa();
}

void LancamentoNoBanco::TearDown()
{
    // The scripted service is shared by the whole test program, so without this later tests of
    // other fixtures would get yes as their default.
    Roteiro().respostaPadrao = mrOk;
    LimpaProcessamento();
}

} // namespace kt::teste
