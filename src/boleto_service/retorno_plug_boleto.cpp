// Return files through the boleto service: the upload of a bank return file and the
// retrieval of the processed result into the return's rows.
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/fmx_utils.h"
#include "boleto_service/mensagens_plug_boleto.h"
#include "boleto_service/plug_boleto.h"
#include "core/colunas_retorno.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/log.h"
#include "core/mensagens.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace {

// Stands in for a payment date the service does not give, and dates the entry movement made up for
// a title that has no movements.
QDate Hoje() { return kt::Relogio::atual().agora().date(); }

// Characters of RETORNO.TOKEN_RETORNO_PLUGBOLETO.
constexpr qsizetype kTamanhoProtocolo = 100;

// The names passed here are the upper-case column names that SqlInsereLinhaServico turns into
// parameters, so each has to match a column of the insert being filled.
void Define(kt::Query& q, const char* nome, const QVariant& valor) { q.ParamByName(QString::fromLatin1(nome)).SetValue(valor); }

// The parameters every service row shares: unselected, unprocessed, not rejected, the
// returned instruction on and the bank-number update off, and no bank company code.
void DefineComuns(kt::Query& q, const TPlugBoleto::TRetornoServico& r)
{
    // Covers 12 of the 26 shared parameters; the caller sets the other 14 and the six of its own
    // statement before ExecSQL. One query object serves row after row, so every parameter is given
    // again for each row.
    Define(q, "SEQUENCIAL_RETORNO", r.sequencialRetorno);
    Define(q, "CODIGO_EMPRESA", r.codigoEmpresa);
    Define(q, "CODIGO_EMPRESA_BANCO", QString());
    Define(q, "EXECUTA_RET_INSTRUCAO", 1);
    Define(q, "ATUALIZA_NOSSO_NUMERO", 0);
    Define(q, "REJEITADO", 0);
    Define(q, "PROCESSADO", 0);
    Define(q, "VALOR_ENCARGOS", 0);
    Define(q, "VALOR_BRUTO", 0);
    Define(q, "SELECIONA", 0);
    // The current and the original account both start as the return's own account.
    Define(q, "SEQUENCIAL_CONTA_CORRENTE", r.sequencialContaCorrente);
    Define(q, "SEQUENCIAL_CONTA_ORIGINAL", r.sequencialContaCorrente);
}

// The account and agency numbers of the return's account, as the unconciliated rows carry
// them; a digit that is not a number ends the consultation.
struct TContaRetorno {
    qint64 numeroConta = 0;
    qint64 digitoConta = 0;
    qint64 codigoAgencia = 0;
    qint64 digitoAgencia = 0;
};

// Goes from the account to its agency in two queries: the first row supplies the agency key that
// the second query binds, so the order of the two Opens matters.
TContaRetorno LeContaRetorno(kt::Connection& conexao, qint64 sequencialContaCorrente)
{
    kt::Query conta(&conexao);
    conta.SetSQL(QStringLiteral("SELECT numero_conta, digito, sequencial_agencia FROM kevra_fin.conta_corrente "
                                "WHERE sequencial_conta_corrente = CAST(:SEQ_CONTA_CORRENTE AS numeric)"));
    conta.ParamByName(QStringLiteral("SEQ_CONTA_CORRENTE")).SetAsInteger(sequencialContaCorrente);
    conta.Open();
    kt::Query agencia(&conexao);
    agencia.SetSQL(QStringLiteral("SELECT codigo_agencia, digito FROM kevra_fin.agencia "
                                  "WHERE sequencial_agencia = CAST(:SEQ_AGENCIA AS numeric)"));
    agencia.ParamByName(QStringLiteral("SEQ_AGENCIA")).SetValue(conta.FieldByName(QStringLiteral("sequencial_agencia")).Value());
    agencia.Open();
    // A field read as an integer: null is 0.
    const auto inteiro = [](const kt::DataSet& ds, const char* campo) {
        // Goes through the text of the field, so a digit stored as "7" becomes 7, while an "X"
        // makes the conversion fail instead of turning into a number.
        const kt::Field& f = ds.FieldByName(QString::fromLatin1(campo));
        return f.IsNull() ? 0 : kt::StrToInt64(f.AsString());
    };
    return {inteiro(conta, "numero_conta"), inteiro(conta, "digito"), inteiro(agencia, "codigo_agencia"),
            inteiro(agencia, "digito")};
}

// The columns both inserts fill, in their order; each adds its own after them.
constexpr const char* kColunasServico[]{
    "sequencial_retorno", "codigo_empresa", "codigo_empresa_banco", "executa_mov_bancario", "executa_ret_instrucao",
    "atualiza_nosso_numero", "rejeitado", "processado", "valor_pago", "valor_despesa", "valor_encargos", "valor_acrescimo",
    "valor_desconto", "valor_bruto", "seleciona", "complemento", "seu_numero", "nosso_numero", "numero_titulo",
    "numero_conta_corrente", "digito_conta_corrente", "numero_agencia", "digito_agencia", "sequencial_titulo_receber",
    "sequencial_conta_corrente", "sequencial_conta_original"};
// GravaTituloNaoConciliado fills these six. A column added here needs its Define there, or the
// insert runs with a parameter nobody set.
constexpr const char* kColunasNaoConciliado[]{"codigo_ocorrencia", "descricao_ocorrencia", "data_movimento",
                                              "data_credito",      "data_operacao",        "conciliado"};
// GravaMovimentoRetorno fills these six. The wallet is written by this insert alone, and the
// "conciliado" mark by the other one alone.
constexpr const char* kColunasConciliado[]{"data_credito",      "data_operacao",        "carteira_titulo",
                                           "codigo_ocorrencia", "descricao_ocorrencia", "data_movimento"};
// Evaluated by the compiler, so a column name that SaoColunasDoRetorno refuses stops the build
// instead of failing at the first insert.
static_assert(kt::SaoColunasDoRetorno(kColunasServico) && kt::SaoColunasDoRetorno(kColunasNaoConciliado) &&
              kt::SaoColunasDoRetorno(kColunasConciliado));

// The insert of one service row: the shared columns, then the statement's own; every column
// takes the parameter of its name.
QString SqlInsereLinhaServico(std::span<const char* const> proprias)
{
    // The two lists grow in step, one name and one marker per column, so the position of a value
    // in VALUES matches its column: "valor_pago" pairs with ":VALOR_PAGO".
    QStringList nomes, marcas;
    std::vector<const char*> colunas(std::begin(kColunasServico), std::end(kColunasServico));
    colunas.insert(colunas.end(), proprias.begin(), proprias.end());
    for (const char* c : colunas) {
        nomes << QString::fromLatin1(c);
        marcas << u':' + QString::fromLatin1(c).toUpper();
    }
    // The row key comes from the sequence inside the statement, so no caller supplies it and no
    // parameter exists for it.
    return QStringLiteral("/*PRG #7884*/ INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, %1)\n"
                          "VALUES (nextval('kevra_fin.sq_arquivo_retorno'), %2)")
        .arg(nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
}

} // namespace

// Text for the query that ConsultaRetorno receives as qryInserirNaoConciliado; its parameters are
// the ones DefineComuns and GravaTituloNaoConciliado set.
QString TPlugBoleto::SqlInserirNaoConciliado()
{
    return SqlInsereLinhaServico(kColunasNaoConciliado);
}

// Text for the query that ConsultaRetorno receives as qryInserirConciliado; its parameters are the
// ones DefineComuns and GravaMovimentoRetorno set.
QString TPlugBoleto::SqlInserirConciliado()
{
    return SqlInsereLinhaServico(kColunasConciliado);
}

// Copies the keys of the dataset's current row, so the caller has to be positioned on the return
// it means.
TPlugBoleto::TRetornoServico TPlugBoleto::LeRetornoServico(const kt::DataSet& Main_CDS)
{
    const auto inteiro = [&](const char* campo) { return Main_CDS.FieldByName(QString::fromLatin1(campo)).AsLargeInt(); };
    // The values are matched to the members of TRetornoServico by position, and all come from the
    // same integer read: two of them swapped would still compile.
    return {inteiro("SEQUENCIAL_RETORNO"), inteiro("CODIGO_EMPRESA"), inteiro("CODIGO_BANCO"), inteiro("SEQUENCIAL_CONTA_CORRENTE")};
}

// ---------------------------------------------------------------- upload

void TPlugBoleto::EnviaArquivoRetorno(kt::Connection& conexao, const kt::DataSet& Main_CDS, const QString& textoArquivo)
{
    // The order is post, extract the protocol, store it in the return's row, where
    // BuscaTokenRetorno finds it for ConsultaRetorno. The row is updated after the service has
    // answered, so a refused upload leaves an earlier protocol in place.
    const TRetornoServico retorno = LeRetornoServico(Main_CDS);
    // Base64 holds no escape, so the upload object goes as built.
    const QString corpo = MontaJSONArquivoRetorno(textoArquivo);
    QString resposta;
    try {
        resposta = CriaHTTPPlugBoleto()->Post(URLRetornos(), corpo);
    } catch (const ErroHTTPPlugBoleto& e) {
        ExibeMensagem(QStringLiteral("Ocorreu o Erro ") + e.TextoParaUsuario(), erro);
        // Abort has to leave the method: the lines below would otherwise look for a protocol in an
        // empty answer.
        Abort();
    }
    const QString protocolo = ExtraiProtocolo(resposta);
    // The service has accepted the file: a protocol the column cannot hold must not be lost
    // in a database error, so it goes to the log and to the user.
    if (protocolo.size() > kTamanhoProtocolo) {
        // A protocol of exactly 100 characters still fits and is stored; one of 101 takes this
        // branch, and the UPDATE is not reached.
        kt::Log::error(QStringLiteral("retorno %1: o serviço aceitou o arquivo com o protocolo %2 (%3 caracteres), que não cabe no retorno (máximo %4)")
                           .arg(retorno.sequencialRetorno)
                           .arg(protocolo)
                           .arg(protocolo.size())
                           .arg(kTamanhoProtocolo));
        ExibeMensagem(QStringLiteral("O serviço aceitou o arquivo de retorno, mas o protocolo que ele devolveu tem %1 caracteres "
                                     "(o retorno guarda no máximo %2) e não foi gravado. Anote o protocolo para consultar o "
                                     "resultado junto ao serviço: %3")
                          .arg(protocolo.size())
                          .arg(kTamanhoProtocolo)
                          .arg(protocolo),
                      erro);
        Abort();
    }
    // Logged ahead of the UPDATE, so the protocol can still be found in the log if the database
    // refuses the write.
    kt::Log::info(QStringLiteral("retorno %1: arquivo enviado ao serviço, protocolo %2").arg(retorno.sequencialRetorno).arg(protocolo));
    kt::Query q(&conexao);
    // Replaces whatever protocol the row held: after a second upload of the same return, the
    // consultation follows the second one.
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = :TOKEN "
                            "WHERE sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)"));
    q.ParamByName(QStringLiteral("TOKEN")).SetAsString(protocolo);
    q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsInteger(retorno.sequencialRetorno);
    q.ExecSQL();
    kt::Mensagens::atual().mostra({QStringLiteral("PlugBoleto"), QStringLiteral("Arquivo de Retorno Importado com sucesso."),
                                   kt::Icone::Informacao, kt::Botoes::Ok});
}

// ---------------------------------------------------------------- retrieval

QString TPlugBoleto::BuscaTokenRetorno(kt::Connection& conexao, qint64 sequencialRetorno)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT token_retorno_plugboleto FROM kevra_fin.retorno "
                            "WHERE sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)"));
    q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsInteger(sequencialRetorno);
    q.Open();
    // A return without a row gives an empty token, not an error.
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("token_retorno_plugboleto")).AsString();
}

void TPlugBoleto::ConsultaRetorno(kt::Connection& conexao, const kt::DataSet& Main_CDS, kt::Query& qryInserirNaoConciliado, kt::Query& qryInserirConciliado)
{
    // Fetches the processed result by the stored protocol. Conciliated titles come as ids and cost
    // one more request each; the unconciliated ones are written from the result itself. An HTTP
    // error on this first request is not caught here and reaches the caller.
    const TRetornoServico retorno = LeRetornoServico(Main_CDS);
    const QString token = BuscaTokenRetorno(conexao, retorno.sequencialRetorno);
    // Escapes are decoded by the JSON parser: the text is not rewritten before it is read.
    const TResultadoRetorno resultado =
        LeResultadoRetorno(CriaHTTPPlugBoleto()->Get(URLComProtocolo(URLRetornosProtocolo(), token)));
    // Having neither kind of title counts as a failed consultation, and the service's own message
    // is shown. One non-empty list is enough to go on.
    if (resultado.titulos.isEmpty() && resultado.titulosNaoConciliados.isEmpty()) {
        ExibeMensagem(QStringLiteral("Ocorreu um Erro ao Tentar Consultar o Arquivo ") + resultado.mensagem + u' ', erro);
        return;
    }
    // Conciliated titles go first because the loop below deletes by bank number. In the opposite
    // order, a number present in both lists would keep its unconciliated row next to the
    // conciliated ones.
    for (const QString& id : resultado.titulos)
        ConsultaTituloConciliado(conexao, retorno, id, qryInserirConciliado);
    // With two entries for one bank number, the first is inserted, then the second finds that row,
    // deletes it and inserts its own, which leaves one row.
    for (const TTituloNaoConciliado& t : resultado.titulosNaoConciliados) {
        // The last report of a bank number stands, a conciliated row of it included.
        if (ExisteRetornoNossoNumero(conexao, retorno.sequencialRetorno, t.TituloNossoNumero))
            ExcluiRetornoNossoNumero(conexao, retorno.sequencialRetorno, t.TituloNossoNumero);
        GravaTituloNaoConciliado(conexao, retorno, t, qryInserirNaoConciliado);
    }
}

// Asks the service for one title and writes a row for each of its movements, or a single entry row
// when it has none.
void TPlugBoleto::ConsultaTituloConciliado(kt::Connection& conexao, const TRetornoServico& retorno, const QString& idIntegracao,
                                           kt::Query& qryInserirConciliado)
{
    QString resposta;
    try {
        // Apostrophes around or inside the id are dropped before it goes into the address; the
        // removal works on a copy, so the result's list is unchanged.
        resposta = CriaHTTPPlugBoleto()->Get(URLBoletosIds({QString(idIntegracao).remove(u'\'')}));
    } catch (const ErroHTTPPlugBoleto&) {
        return;   // the service does not know this title now: it is skipped
    }
    TTituloConciliado t = LeTituloConciliado(resposta);
    // Filled once for the title, before the loop, so that all its rows share the same operation
    // date.
    if (!t.PagamentoData)
        t.PagamentoData = Hoje();
    if (t.TituloMovimentos.isEmpty()) {
        // A title without movements still gets a row, as occurrence 2 dated today. The return that
        // follows skips the expense update, so the receivable keeps its expenses.
        GravaMovimentoRetorno(conexao, retorno, t, {2, QStringLiteral("Entrada Confirmada"), Hoje(), QString()}, qryInserirConciliado);
        return;
    }
    for (const TMovimentoTitulo& m : t.TituloMovimentos) {
        // A movement without a date takes the title's issue date. The fee is compared as text:
        // "0,00" gives an empty complement, while "1,50" is kept as it came.
        const TMovimentoRetorno movimento{m.codigo, TFMXUtils::RemoveAcento(m.mensagem), m.data.value_or(t.TituloDataEmissao),
                                          m.taxa == QLatin1String("0,00") ? QString() : m.taxa};
        GravaMovimentoRetorno(conexao, retorno, t, movimento, qryInserirConciliado);
        // The amount belongs to the title and not to the movement, so each pass writes the same
        // value. A lookup that gives 0 makes the update do nothing.
        AtualizaDespesasTitulo(conexao, BuscaTituloPorNumeroBanco(conexao, t.TituloNossoNumero, static_cast<double>(retorno.codigoEmpresa)),
                               t.PagamentoValorOutrasDespesas);
    }
}

// Combines title data, which repeats in each row of the title, with the movement's own code,
// description, date and complement.
void TPlugBoleto::GravaMovimentoRetorno(kt::Connection& conexao, const TRetornoServico& retorno, const TTituloConciliado& t,
                                        const TMovimentoRetorno& movimento, kt::Query& q)
{
    DefineComuns(q, retorno);
    // Only a settled title asks for a bank movement; other occurrences are recorded with the flag
    // at 0.
    Define(q, "EXECUTA_MOV_BANCARIO", t.Liquidado() ? 1 : 0);
    Define(q, "VALOR_PAGO", t.PagamentoValorPago);
    Define(q, "VALOR_DESPESA", t.PagamentoValorOutrasDespesas);
    Define(q, "VALOR_ACRESCIMO", t.TituloValorJuros);
    Define(q, "VALOR_DESCONTO", t.TituloValorDesconto);
    // The printed form of the bank number goes to SEU_NUMERO and the plain one to NOSSO_NUMERO,
    // which is the column that ExisteRetornoNossoNumero and ExcluiRetornoNossoNumero search.
    Define(q, "SEU_NUMERO", t.TituloNossoNumeroImpressao);
    Define(q, "NOSSO_NUMERO", t.TituloNossoNumero);
    Define(q, "NUMERO_TITULO", t.TituloNumeroDocumento);
    Define(q, "NUMERO_CONTA_CORRENTE", t.CedenteConta);
    Define(q, "DIGITO_CONTA_CORRENTE", t.CedenteContaNumeroDV);
    Define(q, "NUMERO_AGENCIA", t.CedenteAgencia);
    Define(q, "DIGITO_AGENCIA", t.CedenteAgenciaDV);
    Define(q, "SEQUENCIAL_TITULO_RECEBER", BuscaTituloPorNumeroBanco(conexao, t.TituloNossoNumero, static_cast<double>(retorno.codigoEmpresa)));
    // The dates fall back in a chain: credit date, then payment date, then today. A title paid on
    // the 10th without a credit date gets the 10th in both columns.
    const QDate pagamento = t.PagamentoData.value_or(Hoje());
    Define(q, "DATA_OPERACAO", pagamento);
    Define(q, "DATA_CREDITO", t.PagamentoDataCredito.value_or(pagamento));
    Define(q, "CARTEIRA_TITULO", t.CedenteCarteira);
    // Throws when the occurrence has no instruction. That happens before ExecSQL, so this movement
    // leaves no row, and the exception also ends the rest of the consultation.
    Define(q, "CODIGO_OCORRENCIA", BuscaInstrucaoPorOcorrencia(conexao, movimento.codigo));
    Define(q, "DESCRICAO_OCORRENCIA", movimento.descricao);
    Define(q, "DATA_MOVIMENTO", movimento.data);
    Define(q, "COMPLEMENTO", movimento.complemento);
    q.ExecSQL();
}

// Writes one row from the entry itself, with no further request to the service. The account and
// agency numbers come from the database, through the return's account.
void TPlugBoleto::GravaTituloNaoConciliado(kt::Connection& conexao, const TRetornoServico& retorno, const TTituloNaoConciliado& t, kt::Query& q)
{
    // Read before the parameters are set, so an account digit that cannot be converted stops the
    // method before anything is inserted.
    const TContaRetorno conta = LeContaRetorno(conexao, retorno.sequencialContaCorrente);
    DefineComuns(q, retorno);
    Define(q, "VALOR_PAGO", t.PagamentoValorPago);
    // The expense here is the collection fee, whereas the conciliated rows store the title's other
    // expenses in the same column.
    Define(q, "VALOR_DESPESA", t.PagamentoValorTaxaCobranca);
    Define(q, "VALOR_ACRESCIMO", 0);
    Define(q, "VALOR_DESCONTO", 0);
    Define(q, "COMPLEMENTO", QString());
    Define(q, "SEU_NUMERO", t.TituloIdentificacaoEmpresa);
    Define(q, "NOSSO_NUMERO", t.TituloNossoNumero);
    Define(q, "NUMERO_TITULO", t.TituloNumeroDocumento);
    Define(q, "CODIGO_OCORRENCIA", BuscaInstrucaoPorOcorrencia(conexao, t.CodigoMovimento));
    // The description passes through the encoding repair and keeps its accents; those of the
    // conciliated movements have theirs removed.
    Define(q, "DESCRICAO_OCORRENCIA", ReparaTextoOcorrencia(t.Ocorrencia));
    // The entry has one date for both purposes, so movement and operation dates are equal, and the
    // credit date below falls back to it as well.
    Define(q, "DATA_MOVIMENTO", t.PagamentoData);
    Define(q, "DATA_OPERACAO", t.PagamentoData);
    Define(q, "CONCILIADO", QStringLiteral("N"));
    Define(q, "NUMERO_CONTA_CORRENTE", conta.numeroConta);
    Define(q, "DIGITO_CONTA_CORRENTE", conta.digitoConta);
    Define(q, "NUMERO_AGENCIA", conta.codigoAgencia);
    Define(q, "DIGITO_AGENCIA", conta.digitoAgencia);
    // This lookup also takes the bank code, which the one for conciliated titles does not.
    Define(q, "SEQUENCIAL_TITULO_RECEBER", LocalizaTituloPorNossoNumero(conexao, t.TituloNossoNumero, static_cast<double>(retorno.codigoBanco),
                                                                        static_cast<double>(retorno.codigoEmpresa)));
    Define(q, "DATA_CREDITO", t.PagamentoDataCredito.value_or(t.PagamentoData));
    Define(q, "EXECUTA_MOV_BANCARIO", t.PagamentoRealizado ? 1 : 0);
    q.ExecSQL();
}

// The search stays within one return: the same bank number in another return does not count. LIMIT
// 1 suffices because the caller needs only a yes or no.
bool TPlugBoleto::ExisteRetornoNossoNumero(kt::Connection& conexao, qint64 sequencialRetorno, const QString& nossoNumero)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT 1 FROM kevra_fin.arquivo_retorno WHERE nosso_numero = :TITULO_NOSSO_NUMERO "
                            "AND sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric) LIMIT 1"));
    q.ParamByName(QStringLiteral("TITULO_NOSSO_NUMERO")).SetAsString(nossoNumero);
    q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsInteger(sequencialRetorno);
    q.Open();
    return !q.IsEmpty();
}

// Removes all rows of the number in this return. A conciliated title that was written as three
// movements loses all three.
void TPlugBoleto::ExcluiRetornoNossoNumero(kt::Connection& conexao, qint64 sequencialRetorno, const QString& nossoNumero)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("DELETE FROM kevra_fin.arquivo_retorno WHERE nosso_numero = :NOSSO_NUMERO "
                            "AND sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric)"));
    q.ParamByName(QStringLiteral("NOSSO_NUMERO")).SetAsString(nossoNumero);
    q.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsInteger(sequencialRetorno);
    q.ExecSQL();
}

// Translates the service's occurrence code into the collection instruction code that the return
// rows store.
double TPlugBoleto::BuscaInstrucaoPorOcorrencia(kt::Connection& conexao, int ocorrencia)
{
    kt::Query q(&conexao);
    // Several instructions may share an occurrence; the ordering makes the choice repeatable. With
    // codes 4 and 9 both mapped to occurrence 2, the result is 4.
    q.SetSQL(QStringLiteral("SELECT codigo_instrucao_cobranca FROM kevra_fin.instrucao_cobranca "
                            "WHERE ocorrencia_plugboleto = CAST(:OCORRENCIA AS numeric) ORDER BY codigo_instrucao_cobranca LIMIT 1"));
    q.ParamByName(QStringLiteral("OCORRENCIA")).SetAsInteger(ocorrencia);
    q.Open();
    // An unmapped occurrence is a gap in the instruction table that the user has to fill, so it is
    // raised as an error and not stored as 0.
    if (q.IsEmpty())
        throw Erro(QStringLiteral("Verifique em Codigo Instrucao Cobranca, a Ocorrencia do Plug Boleto"));
    return q.FieldByName(QStringLiteral("codigo_instrucao_cobranca")).AsFloat();
}

// Sets the expenses and does not add to them, so the repeated calls for a title with several
// movements leave the amount of one.
void TPlugBoleto::AtualizaDespesasTitulo(kt::Connection& conexao, double titulo, double despesas)
{
    // A key of 0 means that no receivable was found for the bank number.
    if (titulo == 0)
        return;
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.titulo_receber SET despesas = :DESPESAS "
                            "WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)"));
    q.ParamByName(QStringLiteral("DESPESAS")).SetAsFloat(despesas);
    q.ParamByName(QStringLiteral("TITULO")).SetAsFloat(titulo);
    q.ExecSQL();
}

// Undoes UTF-8 text that was read as Windows-1252: "NÃ£o" becomes the bytes 4E C3 A3 6F, which
// read as UTF-8 give "Não". Text that does not survive both conversions comes back unchanged.
QString TPlugBoleto::ReparaTextoOcorrencia(const QString& texto)
{
    QStringEncoder ansi("windows-1252");
    // The encoder converts when its result is assigned, so hasError has a meaning only after this
    // line; the same holds for the decoder below.
    const QByteArray bytes = ansi(texto);
    // A character outside Windows-1252 shows that the text did not come from such a misreading.
    if (ansi.hasError())
        return texto;
    // Stateless: a sequence cut at the end of the text is an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString reparado = utf8(bytes);
    // Correct accented text usually ends here: "Não" gives 4E E3 6F, where E3 is not followed by a
    // continuation byte, so the original is returned. Plain ASCII decodes to itself.
    return utf8.hasError() ? texto : reparado;
}
