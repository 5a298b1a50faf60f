#include "retorno/processamento_retorno.h"

#include "core/log.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"
#include "retorno/revisao_retorno.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Parametros = QMap<QString, QVariant>;

const QString kConfirmar = QStringLiteral(".:: Confirmar Processamento do Retorno ::.");

const QString kBorderoDoTitulo = QStringLiteral("SELECT sequencial_bordero FROM kevra_fin.titulo_receber"
                                                " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)");

// The title of a row, read after its lock (a statement of its own, so that it sees what
// a run that held the lock committed): whether it is settled, its open value, whether it
// belongs to the return's company or one of its branches (as the matching looks for
// titles), what a later payment's amounts are worked out from (whether the title has a
// receipt at all: an existence test, which an index answers on any host), and its bordero.
const QString kColunasDoTituloTravado = QStringLiteral(
    "SELECT t.data_baixa, pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber) AS valor_aberto,\n"
    "       t.codigo_empresa,\n"
    "       (t.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
    "        OR t.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
    "                                 WHERE f.codigo_empresa_filial = CAST(:EMPRESA AS numeric))) AS da_empresa,\n"
    "       t.desconto, t.data_desconto, t.sequencial_bordero,\n"
    "       CASE WHEN EXISTS (SELECT 1 FROM kevra_fin.recebimento_titulo r\n"
    "                          WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber) THEN 1 ELSE 0 END\n"
    "         AS qtd_recebimento");
constexpr int kQuantasColunasDoTitulo = 8;
const QString kTituloTravado = kColunasDoTituloTravado + QStringLiteral("\n"
                                                                         "  FROM kevra_fin.titulo_receber t\n"
                                                                         " WHERE t.sequencial_titulo_receber = CAST(:TITULO AS numeric)");
// The same of the titles of a batch of rows (an array's text, in row order), each row
// with its place in the array after those columns; a title that does not exist has none.
const QString kTitulosTravados =
    kColunasDoTituloTravado + QStringLiteral(",\n"
                                             "       k.ordem\n"
                                             "  FROM unnest(CAST(:TITULOS AS numeric[])) WITH ORDINALITY AS k(titulo, ordem)\n"
                                             "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = k.titulo");
// The titles of a batch locked in row order, as the rows' own locks one after the other.
const QString kTravaTitulos = QStringLiteral(
    "SELECT count(*) FROM unnest(CAST(:TITULOS AS numeric[])) WITH ORDINALITY AS k(titulo, ordem)\n"
    " CROSS JOIN LATERAL (SELECT 1 FROM kevra_fin.titulo_receber t\n"
    "                      WHERE t.sequencial_titulo_receber = k.titulo FOR UPDATE) l");

// The accounts of a settling row: the line's own (the collection account; the account
// credited when the line has none) must be of the return's bank; the account credited is
// that one, another account of the bank, or the one the line's account is settled into
// (its credit account, or a settlement account of its return configuration).
const QString kContaDaLinha = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM kevra_fin.conta_corrente c\n"
    "                 JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
    "                WHERE c.sequencial_conta_corrente = CAST(:ORIGINAL AS numeric)\n"
    "                  AND a.codigo_banco = CAST(:BANCO AS numeric)) AS da_linha,\n"
    "       CAST(:CONTA AS numeric) = CAST(:ORIGINAL AS numeric)\n"
    "       OR EXISTS (SELECT 1 FROM kevra_fin.conta_corrente c\n"
    "                    JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
    "                   WHERE c.sequencial_conta_corrente = CAST(:CONTA AS numeric)\n"
    "                     AND a.codigo_banco = CAST(:BANCO AS numeric))\n"
    "       OR EXISTS (SELECT 1 FROM kevra_fin.conta_corrente o\n"
    "                   WHERE o.sequencial_conta_corrente = CAST(:ORIGINAL AS numeric)\n"
    "                     AND o.seq_conta_credito = CAST(:CONTA AS numeric))\n"
    "       OR EXISTS (SELECT 1 FROM kevra_fin.conta_corrente_retorno r\n"
    "                   WHERE r.sequencial_conta_corrente = CAST(:ORIGINAL AS numeric)\n"
    "                     AND r.sequencial_conta_liquidacao = CAST(:CONTA AS numeric)) AS creditada");

// The stored columns of a row that say what it posts: its keys, its payment, its amounts,
// whether it is excluded, what decides the ledger's identity of its payment (SEU_NUMERO
// for a line without a bank number) and the posting's history, kinds and accounts. The
// window's rows and the stored ones must agree on them.
const char* const kColunasDoRetrato[] = {
    "LINHA", "SEQUENCIAL_TITULO_RECEBER", "SEQUENCIAL_CONTA_CORRENTE", "SEQUENCIAL_CONTA_ORIGINAL", "CODIGO_OCORRENCIA",
    "NOSSO_NUMERO", "SEU_NUMERO", "DATA_MOVIMENTO", "DATA_CREDITO", "DATA_OPERACAO", "EXECUTA_MOV_BANCARIO",
    "EXECUTA_RET_INSTRUCAO", "EXCLUIDO", "VALOR_PAGO", "VALOR_TITULO", "VALOR_BRUTO", "VALOR_DESCONTO", "VALOR_ACRESCIMO",
    "CODIGO_HISTORICO", "CODIGO_TIPO_BAIXA", "CODIGO_ESPECIE_MOVIMENTO", "CODIGO_EMPRESA", "CONTA_ACRESCIMO1",
    "CONTA_DESCONTO1", "NUMERO_TITULO"};

const QString kAlterado = QStringLiteral("O retorno foi alterado por outro usuário desde que a janela foi aberta. Atualize a janela e "
                                         "processe de novo.");
const QString kConflito = QStringLiteral(
    "O banco de dados interrompeu o processamento duas vezes por um conflito com outro usuário que lançava nos mesmos títulos "
    "ao mesmo tempo. Nada foi lançado: processe o retorno de novo.");

// The statement with its values bound.
void prepara(kt::Query& q, const QString& sql, const Parametros& parametros)
{
    q.SetSQL(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
}

QVariant primeiroValor(const QString& sql, const Parametros& parametros)
{
    kt::Query q(&Conexao());
    prepara(q, sql, parametros);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
}

double numeroOuZero(const QVariant& v) { return v.isNull() ? 0 : kt::VariantToFloat(v); }

void executa(const QString& sql, const Parametros& parametros)
{
    kt::Query q(&Conexao());
    prepara(q, sql, parametros);
    q.ExecSQL();
}

// A field read as a number, empty as 0.
double num(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }
QVariant numOuNulo(const kt::Field& f) { return f.IsNull() ? QVariant() : QVariant(f.AsFloat()); }
// An amount read through its text, as the settlement rules convert it: empty fails.
double doTexto(const kt::Field& f) { return kt::StrToFloat(f.AsString()); }
// The zero date of the platform for an empty date.
QDateTime dataOuZero(const kt::Field& f)
{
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

QString comProblemas(const QString& texto)
{
    return texto + QStringLiteral("\r") + QStringLiteral("Problemas ao executar processo.") + QStringLiteral("\r") +
           QStringLiteral("Verifique os erros e tente processar novamente!");
}

int perguntaSimNao(const QString& texto)
{
    return kt::Mensagens::atual().mostra({kConfirmar, texto, kt::Icone::Pergunta, kt::Botoes::SimNao});
}

} // namespace

// ---------------------------------------------------------------- lookups

namespace retorno {

QString TipoRemessaContaRetorno(const kt::DataSet& retorno, double empresa)
{
    double chave = num(retorno.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")));
    if (!(chave > 0)) {
        qint64 numero = 0;
        kt::TryStrToInt64(retorno.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed(), numero);
        chave = numeroOuZero(primeiroValor(
            QStringLiteral("SELECT c.sequencial_conta_corrente\n"
                           "  FROM kevra_fin.conta_corrente c\n"
                           "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                           " WHERE CASE WHEN trim(c.numero_conta) ~ '^[0-9]+$' THEN CAST(trim(c.numero_conta) AS numeric) END\n"
                           "       = CAST(:NUMERO AS numeric)\n"
                           "   AND (CAST(:EMPRESA AS numeric) = 0 OR c.codigo_empresa = CAST(:EMPRESA AS numeric))\n"
                           "   AND (CAST(:BANCO AS numeric) = 0 OR a.codigo_banco = CAST(:BANCO AS numeric))\n"
                           " ORDER BY c.sequencial_conta_corrente LIMIT 1"),
            {{QStringLiteral("NUMERO"), numero},
             {QStringLiteral("EMPRESA"), empresa},
             {QStringLiteral("BANCO"), num(retorno.FieldByName(QStringLiteral("CODIGO_BANCO")))}}));
    }
    return chave > 0 ? TipoRemessaConta(chave) : QString();
}

double BorderoTitulo(double titulo)
{
    return numeroOuZero(primeiroValor(kBorderoDoTitulo, {{QStringLiteral("TITULO"), titulo}}));
}

int RetornadoCartCobranca(double ASequencial)
{
    return static_cast<int>(numeroOuZero(
        primeiroValor(QStringLiteral("SELECT COALESCE(retornado_carteira_cobranca, 0) FROM kevra_fin.titulo_receber"
                                     " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)"),
                      {{QStringLiteral("TITULO"), ASequencial}})));
}

int RetornaTitCartCobranca(double ACod, double ATipoCobranca1, double ATipoCobranca2)
{
    kt::Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT COALESCE(retorna_tit_carteira_cobranca, 0) AS flag, tipo_cobranca1, tipo_cobranca2\n"
                            "  FROM kevra_fin.instrucao_banco WHERE codigo_instrucao_cobranca = CAST(:CODIGO AS numeric)\n"
                            " ORDER BY codigo_banco LIMIT 1"));
    q.ParamByName(QStringLiteral("CODIGO")).SetValue(ACod);
    q.Open();
    if (q.IsEmpty())
        return 0;
    const int flag = q.Fields(0).AsInteger();
    if (flag != 1)
        return flag;
    // A collection type the mapping names must be the row's.
    const auto difere = [](const kt::Field& tipo, double daLinha) {
        const QString t = tipo.AsString().trimmed();
        double n = 0;
        return !t.isEmpty() && (!kt::TryStrToFloat(t, n) || n != daLinha);
    };
    return difere(q.Fields(1), ATipoCobranca1) || difere(q.Fields(2), ATipoCobranca2) ? 0 : 1;
}

double TipoBaixaFactoring(double factoring, double empresa)
{
    // The factoring's row, when there is one, decides (an empty type in it is none).
    return numeroOuZero(primeiroValor(
        QStringLiteral("SELECT COALESCE((SELECT COALESCE(d.tipo_baixa, 0)\n"
                       "                   FROM kevra_fin.desconto_duplicata_factoring d\n"
                       "                   JOIN kevra_fin.parametros p ON p.id_parametro = d.id_parametro\n"
                       "                  WHERE p.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                       "                    AND d.codigo_factoring = CAST(:FACTORING AS numeric)\n"
                       "                  ORDER BY d.id_desconto_duplicata_factoring LIMIT 1),\n"
                       "                (SELECT tipo_baixa_desconto_duplicata FROM kevra_fin.parametros\n"
                       "                  WHERE codigo_empresa = CAST(:EMPRESA AS numeric)), 0)"),
        {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("FACTORING"), factoring}}));
}

double TipoBaixaRecebeFatura(double tipoBaixa)
{
    return numeroOuZero(primeiroValor(QStringLiteral("SELECT count(*) FROM kevra_fin.tipo_baixa"
                                                     " WHERE codigo_tipo_baixa = CAST(:TIPO AS numeric) AND tipo = 'N'"),
                                      {{QStringLiteral("TIPO"), tipoBaixa}})) > 0
               ? 1
               : 0;
}

namespace {

const QString kInstrucaoDoTitulo = QStringLiteral(
    "  FROM kevra_fin.instrucao_titulo\n"
    " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)\n"
    "   AND codigo_instrucao_cobranca = CAST(:INSTRUCAO AS numeric)");

} // namespace

bool ExisteInstrucaoTitulo(double titulo, double instrucao)
{
    return numeroOuZero(primeiroValor(QStringLiteral("SELECT count(*)\n") + kInstrucaoDoTitulo,
                                      {{QStringLiteral("TITULO"), titulo}, {QStringLiteral("INSTRUCAO"), instrucao}})) > 0;
}

void AtualizaDataInstrucaoTitulo(double titulo, double instrucao)
{
    const double chave = numeroOuZero(
        primeiroValor(QStringLiteral("SELECT sequencial_instrucao_receber\n") + kInstrucaoDoTitulo +
                          QStringLiteral("\n ORDER BY sequencial_instrucao_receber LIMIT 1"),
                      {{QStringLiteral("TITULO"), titulo}, {QStringLiteral("INSTRUCAO"), instrucao}}));
    executa(QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET data = CAST(:DATA AS timestamp)"
                           " WHERE sequencial_instrucao_receber = CAST(:CHAVE AS numeric)"),
            {{QStringLiteral("DATA"), DataHoraServidor()}, {QStringLiteral("CHAVE"), chave}});
}

void GravaSituacaoPlugBoleto(double retorno)
{
    executa(QStringLiteral("UPDATE kevra_fin.retorno SET situacao_plugboleto = 'Processado'"
                           " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
            {{QStringLiteral("RETORNO"), retorno}});
}

QString TextoDuasCasas(double valor)
{
    // The digits the database receives (the shortest form that reads back as the same
    // double), rounded as it rounds them: on the double itself, 1.005 * 100 is 100.4999...
    char buf[400];
    const auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(valor), std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(valor, 'f', 2);
    QByteArray texto(buf, static_cast<qsizetype>(fim - buf));
    qsizetype ponto = texto.indexOf('.');
    if (ponto < 0) {
        ponto = texto.size();
        texto += '.';
    }
    texto += "000";
    // The amount in cents, as digits, and the digit after them.
    QByteArray centavos = texto.left(ponto) + texto.mid(ponto + 1, 2);
    if (texto[ponto + 3] >= '5') {
        qsizetype i = centavos.size() - 1;
        for (; i >= 0 && centavos[i] == '9'; --i)
            centavos[i] = '0';
        if (i < 0)
            centavos.prepend('1');
        else
            ++centavos[i];
    }
    const QString r = QString::fromLatin1(centavos.left(centavos.size() - 2)) + u'.' + QString::fromLatin1(centavos.right(2));
    const bool zero = centavos.count('0') == centavos.size();
    return valor < 0 && !zero ? u'-' + r : r;
}

QString NomeArquivoProcessado(const QString& caminho)
{
    const QFileInfo f(caminho);
    const QString base = f.suffix().isEmpty() ? f.fileName() : f.completeBaseName();
    return f.path() + u'/' + base + QStringLiteral(".BAK");
}

QString TextoArquivoRetorno(const QString& caminho)
{
    QFile f(caminho);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (f.error() != QFileDevice::NoError)
        throw Erro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, f.errorString()));
    return DecodificaAnsi(bytes);
}

EstadoRetorno TravaRetorno(double sequencialRetorno)
{
    const Parametros retorno{{QStringLiteral("RETORNO"), sequencialRetorno}};
    kt::Query trava(&Conexao());
    prepara(trava, QStringLiteral("SELECT COALESCE(excluido, 0), COALESCE(situacao_plugboleto, '') FROM kevra_fin.retorno"
                                  " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) FOR UPDATE"),
            retorno);
    trava.Open();
    // Read after the lock, by a statement of its own: what a run that held it committed.
    const bool processado =
        (!trava.IsEmpty() && trava.Fields(1).AsString() == QLatin1String("Processado")) ||
        numeroOuZero(primeiroValor(QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno"
                                                  " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) AND processado = 1"),
                                   retorno)) > 0;
    if (processado)
        return EstadoRetorno::Processado;
    return !trava.IsEmpty() && trava.Fields(0).AsFloat() == 1 ? EstadoRetorno::Excluido : EstadoRetorno::Pendente;
}

QList<qint64> LinhasGravadasDoRetorno(double sequencialRetorno)
{
    const kt::Result r = Conexao().exec(QStringLiteral("SELECT id_arquivo_retorno FROM kevra_fin.arquivo_retorno"
                                                       " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) ORDER BY 1"),
                                        {{QStringLiteral("RETORNO"), sequencialRetorno}});
    QList<qint64> chaves;
    chaves.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        chaves << QByteArray(r.text(i, 0)).toLongLong();
    return chaves;
}

bool ConflitoDeTransacoes(const std::exception& e)
{
    const auto* erro = dynamic_cast<const kt::DatabaseError*>(&e);
    return erro && (erro->sqlState() == QLatin1String("40P01") || erro->sqlState() == QLatin1String("40001"));
}

} // namespace retorno

// ---------------------------------------------------------------- the run

TProcessamentoRetorno::TProcessamentoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao)
    : form_(form),
      sessao_(sessao),
      qryProcessaRetorno(&Conexao()),
      Q_ValidaInstrucao(&Conexao()),
      qryParametros(&Conexao(), QStringLiteral("qryParametros")),
      Q_Titulo(&Conexao(), QStringLiteral("Q_Titulo")),
      Q_ContaCorrente(&Conexao(), QStringLiteral("Q_ContaCorrente")),
      Q_BorderoDados(&Conexao(), QStringLiteral("Q_BorderoDados")),
      Q_TituloTravado(&Conexao(), QStringLiteral("Q_TituloTravado")),
      Q_ContaDaLinha(&Conexao(), QStringLiteral("Q_ContaDaLinha"))
{
    Q_TituloTravado.SetSQL(kTituloTravado);
    Q_ContaDaLinha.SetSQL(kContaDaLinha);
    qryParametros.SetSQL(QStringLiteral("SELECT instrucao_abatimento_cobranca, tipo_acrescimo_cobranca, tipo_desconto_cobranca\n"
                                        "  FROM kevra_fin.parametros WHERE codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)"));
    // Whether any of the titles (an array's text) is settled already. Each title is looked
    // up by its key: for the thousands of titles of a large return, a plain = ANY is
    // planned as a scan of the whole title table.
    Q_Titulo.SetSQL(QStringLiteral("SELECT count(*) FROM unnest(CAST(:titulos AS numeric[])) k(titulo)\n"
                                   " CROSS JOIN LATERAL (SELECT 1 FROM kevra_fin.titulo_receber t\n"
                                   "                      WHERE t.sequencial_titulo_receber = k.titulo\n"
                                   "                        AND t.data_baixa IS NOT NULL LIMIT 1) b"));
    Q_ContaCorrente.SetSQL(QStringLiteral("SELECT retorno_data_baixa_titulo FROM kevra_fin.conta_corrente\n"
                                          " WHERE sequencial_conta_corrente = CAST(:sequencial_conta_corrente AS numeric)"));
    Q_BorderoDados.SetSQL(QStringLiteral("SELECT b.sequencial_bordero, b.codigo_factoring, f.razao_social, b.codigo_empresa,\n"
                                         "       b.codigo_banco, k.nome\n"
                                         "  FROM kevra_fin.bordero b\n"
                                         "  LEFT JOIN kevra_fin.factoring f ON f.codigo_factoring = b.codigo_factoring\n"
                                         "  LEFT JOIN kevra_fin.banco k ON k.codigo_banco = b.codigo_banco\n"
                                         " WHERE b.sequencial_bordero = CAST(:bordero AS numeric)"));
}

kt::DataSet& TProcessamentoRetorno::Linhas() const
{
    return servico_ ? dadosRetorno().CDS_RetornoPlugBoleto : dadosRetorno().cdsRetorno;
}

kt::ClientDataSet& TProcessamentoRetorno::Retorno() const { return form_.Retorno(); }

double TProcessamentoRetorno::Banco() const { return num(Retorno().FieldByName(QStringLiteral("CODIGO_BANCO"))); }

void TProcessamentoRetorno::RecarregaErros()
{
    dadosRetorno().RecarregaErros(num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO"))));
}

void TProcessamentoRetorno::Executa()
{
    // One run at a time: a second click while one runs (the run lets events through)
    // finds the session processing and does nothing.
    if (sessao_.etapa == retorno::EtapaRetorno::Processando)
        return;
    const retorno::EtapaEmCurso etapa(sessao_, retorno::EtapaRetorno::Processando);
    avisa({retorno::EstadoComando::ProcessamentoSolicitado});
    ignoradas_ = 0;
    rejeitadas_.clear();
    if (Banco() == 341)
        RecarregaErros();
    if (perguntaSimNao(QStringLiteral("Deseja realmente processar os títulos importados?")) != kt::mrYes)
        Abort();
    const QString tipo = retorno::TipoRemessaContaRetorno(Retorno(), form_.DaLista().empresa);
    if (tipo == QLatin1String("MM")) {
        servico_ = false;
        progresso_ = true;
    } else if (TipoServicoBoleto(tipo)) {
        servico_ = true;
        progresso_ = true;
        avisa({retorno::EstadoComando::ProcessamentoSolicitado});
        rejeitadas_.clear();
        if (Banco() == 341)
            RecarregaErros();
        if (!Linhas().Active() || Linhas().IsEmpty()) {
            form_.ExibeMensagem(QStringLiteral("Não existe nenhum título importado para processar o retorno.\r\r"
                                               "Importe algum \"arquivo retorno\" para poder processá-lo !"),
                                alerta);
            Abort();
        }
    } else {
        return;
    }
    Processa();
}

void TProcessamentoRetorno::Processa()
{
    const kt::Field* chave = Retorno().FindField(QStringLiteral("SEQUENCIAL_RETORNO"));
    const kt::LoggedJob trabalho(QStringLiteral("processamento de retorno"),
                                 chave ? QStringLiteral("retorno ") + chave->AsString() : QString());
    // What a run reads once (the account's settlement date rule, the instructions'
    // complement types) is read again by every run.
    Q_ContaCorrente.Close();
    Q_ValidaInstrucao.Esquece();
    sessao_.casamento.LembraOcorrencias(true);
    const auto fimDoProcessamento = qScopeGuard([this] { sessao_.casamento.LembraOcorrencias(false); });
    bool completo = false;
    std::exception_ptr falha;
    try {
        kt::DataSet& linhas = Linhas();
        if (!linhas.Active() || linhas.IsEmpty()) {
            form_.ExibeMensagem(QStringLiteral("Não existe nenhum título importado para processar o retorno.\r\r"
                                               "Importe algum \"arquivo retorno\" para poder processá-lo !"),
                                alerta);
            Abort();
        }
        progresso(retorno::Passo::Inicia, linhas.RecordCount());
        GaranteLog();
        GravaCabecalho();
        kt::ClientDataSet& log = dadosRetorno().cdsLog;
        if (editando(log))
            log.Post();
        else if (log.ChangeCount() > 0)
            dadosRetorno().LogGravado();
        if (servico_) {
            if (editando(linhas))
                linhas.Post();
        } else {
            PreparaLinhasProprias();
        }
        // What the window shows: the stored rows must still be these when they are posted.
        const Retrato mostrado = RetratoDasLinhas(linhas);
        for (int tentativa = 1;; ++tentativa) {
            try {
                completo = ExecutaTransacao(mostrado);
                break;
            } catch (const Conflito&) {
                DesfazTentativa();
                if (tentativa >= 2)
                    throw Erro(kConflito);
                kt::Log::warning(QStringLiteral("processamento de retorno: conflito com outra transação; executado de novo"));
            }
        }
    } catch (const JaProcessado&) {
        EncerraJaProcessado();
        return;
    } catch (const Alterado&) {
        EncerraAlterado();
        return;
    } catch (...) {
        falha = std::current_exception();
    }
    Encerra(completo, falha);
}

bool TProcessamentoRetorno::ExecutaTransacao(const Retrato& mostrado)
{
    try {
        Conexao().StartTransaction();
        transacao_ = true;
        if (TravaRetorno())
            throw JaProcessado{};
        kt::DataSet& linhas = Linhas();
        if (!telaBloqueada_) {
            posicao_ = linhas.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).Value();
            linhas.DisableControls();
            avisa({retorno::EstadoComando::ExecucaoIniciada});
            telaBloqueada_ = true;
        }
        RecarregaLinhasTravadas();
        if (RetratoDasLinhas(linhas) != mostrado)
            throw Alterado{};
        processadas_ = 0;
        inconsistencias_ = 0;
        ignoradas_ = 0;
        rejeitadas_.clear();
        lancadosNoTitulo_.clear();
        errosDaTentativa_.clear();
        adiante_ = !servico_;
        previas_.clear();
        pendentes_.clear();
        emVoo_ = {};
        enviado_ = false;
        itensReservados_.clear();
        contasConferidas_.clear();
        qryProcessaRetorno.NovaExecucao();
        return PercorreLinhas();
    } catch (const kt::DatabaseError& e) {
        if (retorno::ConflitoDeTransacoes(e))
            throw Conflito{};
        throw;
    }
}

bool TProcessamentoRetorno::TravaRetorno()
{
    // Two windows or two sessions never post one return twice: the second waits here for
    // the first one's commit and then finds the return processed. An import of the return
    // takes the same lock, so the rows cannot be replaced while they are posted.
    return retorno::TravaRetorno(num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")))) == retorno::EstadoRetorno::Processado;
}

void TProcessamentoRetorno::RecarregaLinhasTravadas()
{
    // Locked until the commit: an exclusion or a correction in another window waits for it.
    executa(QStringLiteral("SELECT 1 FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:RETORNO AS numeric) FOR UPDATE"),
            {{QStringLiteral("RETORNO"), num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")))}});
    kt::DataSet& linhas = Linhas();
    linhas.Close();
    linhas.Open();
}

TProcessamentoRetorno::Retrato TProcessamentoRetorno::RetratoDasLinhas(kt::DataSet& linhas)
{
    Retrato retrato;
    if (!linhas.Active())
        return retrato;
    // Each value as its kind and text, the text after its length: no text of a row can
    // stand for two different rows.
    const auto poe = [](QString& s, QChar tipo, const QString& texto) {
        s += tipo;
        s += QString::number(texto.size());
        s += u':';
        s += texto;
    };
    const auto valor = [&poe](QString& s, const kt::Field& f) {
        if (f.IsNull()) {
            s += u'-';
            return;
        }
        switch (f.Value().typeId()) {
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // timestamp(0): whole seconds, as stored; counted on the calendar, which both
            // sides read in the same time zone (cheaper than the instant it stands for).
            const QDateTime d = f.AsDateTime();
            const qint64 ms = d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay();
            poe(s, u'd', QString::number(qRound64(static_cast<double>(ms) / 1000.0)));
            break;
        }
        case QMetaType::QString:
            poe(s, u's', f.AsString());
            break;
        default:
            // numeric(15,2) at most: what the table keeps of an amount worked out in memory.
            poe(s, u'n', retorno::TextoDuasCasas(f.AsFloat()));
        }
    };
    std::vector<const kt::Field*> campos;
    for (const char* nome : kColunasDoRetrato)
        campos.push_back(&linhas.FieldByName(QString::fromLatin1(nome)));
    const kt::Field& chave = linhas.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO"));
    const int atual = linhas.RecNo();
    linhas.DisableControls();
    const auto volta = qScopeGuard([&linhas, atual] {
        if (atual > 0)
            linhas.SetRecNo(atual);
        linhas.EnableControlsUnchanged();
    });
    // Each row's values as a digest beside its key; the digests in the order of the keys
    // (the last row of a key counts), then one digest of them all.
    std::vector<std::pair<QString, QByteArray>> porChave;
    porChave.reserve(static_cast<size_t>(linhas.RecordCount()));
    QString valores;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        QString id;
        valores.clear();
        for (const kt::Field* f : campos)
            valor(valores, *f);
        valor(id, chave);
        porChave.emplace_back(std::move(id),
                              QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(valores.constData()),
                                                                      valores.size() * static_cast<qsizetype>(sizeof(QChar))),
                                                       QCryptographicHash::Sha256));
    }
    if (porChave.empty())
        return retrato;
    std::stable_sort(porChave.begin(), porChave.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QCryptographicHash todos(QCryptographicHash::Sha256);
    for (size_t i = 0; i < porChave.size(); ++i) {
        if (i + 1 < porChave.size() && porChave[i + 1].first == porChave[i].first)
            continue;
        QString id;
        poe(id, u'k', porChave[i].first);
        todos.addData(QByteArrayView(reinterpret_cast<const char*>(id.constData()), id.size() * static_cast<qsizetype>(sizeof(QChar))));
        todos.addData(porChave[i].second);
    }
    retrato = todos.result();
    return retrato;
}

void TProcessamentoRetorno::EncerraAlterado()
{
    DesfazTransacao();
    // The window shows the return as the database keeps it: its rows (read again just now,
    // and by the restore below), its log row and error rows.
    RecarregaLogGravado();
    RecarregaErros();
    if (editando(Retorno()))
        form_.GravaRetorno();
    RestauraTela();
    avisa({retorno::EstadoComando::RetornoAlterado});
    form_.ExibeMensagem(kAlterado, alerta);
    Abort();
}

void TProcessamentoRetorno::DesfazTransacao()
{
    transacao_ = false;
    try {
        Conexao().Rollback();
    } catch (const std::exception&) {
    }
}

void TProcessamentoRetorno::RecarregaLogGravado()
{
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    cancelaEdicao(log);
    log.Close();
    log.Open();
    if (!log.IsEmpty())
        dadosRetorno().LogGravado();
    cancelaEdicao(dadosRetorno().cdsLogItem);
    dadosRetorno().cdsLogItem.CancelUpdates();
    dadosRetorno().cdsErros.CancelUpdates();
}

void TProcessamentoRetorno::DesfazTentativa()
{
    DesfazTransacao();
    previas_.clear();
    pendentes_.clear();
    emVoo_ = {};
    enviado_ = false;
    itensReservados_.clear();
    // The attempt's log items and error rows were in the window only.
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    cancelaEdicao(itens);
    itens.CancelUpdates();
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    cancelaEdicao(erros);
    for (const double id : std::as_const(errosDaTentativa_))
        if (erros.Locate(QStringLiteral("ID_LOG_RETORNO_ERRO"), id))
            erros.Delete();
    errosDaTentativa_.clear();
    cancelaEdicao(Linhas());
}

void TProcessamentoRetorno::EncerraJaProcessado()
{
    DesfazTransacao();
    // The window shows the return as the other run left it.
    RecarregaLogGravado();
    if (editando(Retorno()))
        form_.GravaRetorno();
    RestauraTela();
    avisa({.estado = retorno::EstadoComando::RetornoProcessado, .servico = servico_});
    form_.ExibeMensagem(QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário. Nada foi lançado de "
                                       "novo."),
                        alerta);
    Abort();
}

void TProcessamentoRetorno::GaranteLog()
{
    // The log row carries the processed flag: a return without one (its reader stopped
    // before writing it) gets it now, or a settled return would stay pending.
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    if (!log.Active())
        log.Open();
    if (!log.IsEmpty())
        return;
    log.Append();
    log.FieldByName(QStringLiteral("REGISTROS")).SetAsInteger(Linhas().RecordCount());
    log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(0);
    log.Post();
    dadosRetorno().qryLogItem.ParamByName(QStringLiteral("ID_LOG_RETORNO")).SetAsFloat(num(log.FieldByName(QStringLiteral("ID_LOG_RETORNO"))));
}

void TProcessamentoRetorno::GravaCabecalho()
{
    kt::ClientDataSet& r = Retorno();
    if (r.State() == kt::DataSetState::Browse)
        r.Edit();
    r.FieldByName(QStringLiteral("NOME_ARQUIVO")).SetValue(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ARQUIVO")).Value());
    form_.GravaRetorno();
}

void TProcessamentoRetorno::PreparaLinhasProprias()
{
    kt::ClientDataSet& linhas = dadosRetorno().cdsRetorno;
    if (editando(linhas)) {
        linhas.Post();
        dadosRetorno().cdsErros.ApplyUpdates(-1);
    }
    // A row the database refused is in the window only: processing it would settle a
    // line the return does not keep.
    if (linhas.ChangeCount() > 0)
        linhas.ApplyUpdates(-1);
    if (linhas.ChangeCount() > 0) {
        form_.ExibeMensagem(QStringLiteral("Há linhas deste retorno que não foram gravadas no banco de dados (mostradas em "
                                           "itálico).\r\rCorrija-as ou importe o arquivo de novo antes de processar o retorno."),
                            alerta);
        Abort();
    }
    bool liquidados = false;
    if (!ExisteItemAtivo(liquidados)) {
        form_.ExibeMensagem(QStringLiteral("Não existe item Ativo para ser processado.\r\r"
                                           "Verifique se não foram todos Ignorados/Excluído!"),
                            alerta);
        Abort();
    }
    if (liquidados && perguntaSimNao(QStringLiteral("O arquivo de retorno contém títulos já liquidados (títulos destacados em "
                                              "vermelho)! Deseja continuar o processamento?")) != kt::mrYes)
        Abort();
}

bool TProcessamentoRetorno::ExisteItemAtivo(bool& HasSettled)
{
    HasSettled = false;
    bool ativo = false;
    kt::DataSet& linhas = dadosRetorno().cdsRetorno;
    // The titles of the active rows, asked about all at once.
    QByteArray titulos("{");
    retorno::ParaCadaLinha(linhas, [&] {
        if (num(linhas.FieldByName(QStringLiteral("EXCLUIDO"))) != 0 || num(linhas.FieldByName(QStringLiteral("pago_pix"))) != 0)
            return;
        ativo = true;
        if (titulos.size() > 1)
            titulos += ',';
        titulos += QByteArray::number(num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))), 'g', 17);
    });
    titulos += '}';
    if (!ativo)
        return false;
    Q_Titulo.Close();
    Q_Titulo.ParamByName(QStringLiteral("titulos")).SetAsString(QString::fromLatin1(titulos));
    Q_Titulo.Open();
    HasSettled = !Q_Titulo.IsEmpty() && Q_Titulo.Fields(0).AsInteger() != 0;
    return ativo;
}

bool TProcessamentoRetorno::PercorreLinhas()
{
    kt::DataSet& linhas = Linhas();
    linhas.First();
    qryParametros.Close();
    qryParametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(form_.DaLista().empresa);
    qryParametros.Open();
    eventosTratados_.invalidate();
    while (!linhas.Eof()) {
        try {
            progresso(retorno::Passo::Avanca);
            try {
                if (!servico_ && (num(linhas.FieldByName(QStringLiteral("EXCLUIDO"))) != 0 ||
                                  num(linhas.FieldByName(QStringLiteral("pago_pix"))) != 0))
                    IgnoraLinha();
                else
                    ProcessaLinha();
            } catch (const FalhaComplemento& f) {
                EnviaPendentes();
                form_.ExibeMensagem(QStringLiteral("Erro na Formatação do Tipo do Complemento da Instrução de Código ") + f.codigo +
                                        QStringLiteral("! Por favor, verifique o Cadastro! "),
                                    erro);
                ++inconsistencias_;
                return false;
            }
            linhas.Next();
            // The window repaints and takes its events every so often: at every row of a
            // long return, handling them cost more than working out the row.
            if (!eventosTratados_.isValid() || eventosTratados_.elapsed() >= retorno::kIntervaloEventosMs) {
                QCoreApplication::processEvents();
                eventosTratados_.start();
            }
        } catch (const Conflito&) {
            throw;
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (...) {
            // An error that ends the run comes after the rows before it ran.
            if (pendentes_.empty() && !enviado_)
                throw;
            const std::exception_ptr fim = std::current_exception();
            EnviaPendentes();
            std::rethrow_exception(fim);
        }
    }
    EnviaPendentes();
    return true;
}

void TProcessamentoRetorno::IgnoraLinha()
{
    ++ignoradas_;
    kt::DataSet& linhas = Linhas();
    if (num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))) <= 0)
        return;
    IniciaItem();
    kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
    item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(QStringLiteral("Linha Ignorada"));
    item.FieldByName(QStringLiteral("LIQUIDADO")).SetAsInteger(0);
    item.FieldByName(QStringLiteral("CARTEIRA_BANCO")).SetValue(linhas.FieldByName(QStringLiteral("CARTEIRA_BANCO")).Value());
    item.Post();
}

void TProcessamentoRetorno::ProcessaLinha()
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    qryProcessaRetorno.LimpaParametros();
    // A row that fails leaves nothing of itself for the rows after it to see (a receipt
    // written before its payment was refused, say): the run is rolled back at its end.
    // Rows sent ahead have a savepoint each in their round trip.
    if (!adiante_)
        Conexao().Savepoint("kt_linha");
    try {
        const double titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
        const bool liquida = num(campo("EXECUTA_MOV_BANCARIO")) == 1;
        deixadoAntes_ = -1;
        restanteDaLinha_ = 0;
        // The title as it is now, locked until the commit: a receipt posted since the
        // import, or by a run going on elsewhere, is seen here.
        LeTituloTravado();
        const bool baixado = !Q_TituloTravado.IsEmpty() && !Q_TituloTravado.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull();
        if (liquida && !baixado)
            ConfereJaLancado();
        ConfereEmpresaEConta(titulo, liquida);
        if (liquida)
            ConfereLancamento(titulo, baixado);
        if (servico_ && titulo > 0)
            CalculaValoresServico(titulo);
        IniciaItem();
        qryProcessaRetorno.ParamByName(QStringLiteral("BAIXADO")).SetAsInteger(baixado ? 1 : 0);
        bool instrucaoExiste = false;
        if (servico_) {
            // An instruction the title already has is only brought up to date.
            const double achado =
                sessao_.casamento.LocalizaSequencialTitulo(Banco(), 0, campo("NOSSO_NUMERO").AsString(), 0);
            const double ocorrencia = num(campo("CODIGO_OCORRENCIA"));
            if (retorno::ExisteInstrucaoTitulo(achado, ocorrencia)) {
                retorno::AtualizaDataInstrucaoTitulo(titulo, ocorrencia);
                instrucaoExiste = true;
            }
        }
        DefineParametros(instrucaoExiste, baixado);
        if (num(campo("EXECUTA_RET_INSTRUCAO")) == 1)
            ValidaComplemento();
        if (adiante_) {
            // Counted as done now; a failure in its round trip takes it back.
            Pendente p;
            p.recNo = linhas.RecNo();
            p.titulo = titulo;
            if (liquida)
                p.pagamento = TBlocoLiquidacao::NumeroDoPagamento(Banco(), campo("NOSSO_NUMERO").Value());
            p.chave = qryProcessaRetorno.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).Value();
            p.bloco = qryProcessaRetorno.Monta();
            if (p.bloco.lancou) {
                const auto antes = lancadosNoTitulo_.constFind(titulo);
                p.lancadoAntes = antes != lancadosNoTitulo_.constEnd();
                if (p.lancadoAntes)
                    p.antes = *antes;
                lancadosNoTitulo_.insert(titulo, {campo("LINHA").Value(), restanteDaLinha_});
            }
            pendentes_.push_back(std::move(p));
        } else {
            qryProcessaRetorno.ExecSQL();
            if (qryProcessaRetorno.LancouPagamento())
                lancadosNoTitulo_.insert(titulo, {campo("LINHA").Value(), restanteDaLinha_});
        }
        dadosRetorno().cdsLogItem.Post();
        if (!adiante_)
            Conexao().ReleaseSavepoint("kt_linha");
        ++processadas_;
    } catch (const FalhaComplemento&) {
        throw;
    } catch (const kt::ConnectionLost&) {
        throw;   // the run is gone with the session: no row of it is at fault
    } catch (const std::exception& e) {
        // A deadlock is no fault of the row either: the whole run goes again.
        if (retorno::ConflitoDeTransacoes(e))
            throw Conflito{};
        const QString texto = TextoDoErro(e);
        const QVariant chave = qryProcessaRetorno.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).Value();
        if (adiante_) {
            // The rows before it ran before it: their failures come first.
            if (editando(linhas))
                linhas.Post();
            EnviaPendentes();
        } else {
            Conexao().RollbackToSavepoint("kt_linha");
            Conexao().ReleaseSavepoint("kt_linha");
        }
        FalhaLinha(texto, chave);
    }
}

void TProcessamentoRetorno::EnviaPendentes()
{
    ConcluiEnvio();
    EnviaLinhas(pendentes_, 0);
}

void TProcessamentoRetorno::EnviaLinhas(std::vector<Pendente>& linhas, size_t sozinhas)
{
    while (!linhas.empty()) {
        std::vector<Grupo> grupos;
        std::vector<std::vector<kt::Connection::Comando>> comandos;
        if (!MontaEnvio(linhas, sozinhas, grupos, comandos)) {
            sozinhas = linhas.size();
            continue;
        }
        const kt::Connection::Grupos g = Conexao().execGroups(comandos);
        if (ApuraEnvio(linhas, grupos, g, sozinhas))
            return;
    }
}

void TProcessamentoRetorno::DespachaPendentes()
{
    ConcluiEnvio();
    if (pendentes_.empty())
        return;
    std::vector<Grupo> grupos;
    std::vector<std::vector<kt::Connection::Comando>> comandos;
    if (!MontaEnvio(pendentes_, 0, grupos, comandos)) {
        EnviaLinhas(pendentes_, pendentes_.size());
        return;
    }
    // The rows' blocks stay where the groups point at them: the vector moves, not its rows.
    emVoo_.linhas = std::move(pendentes_);
    emVoo_.grupos = std::move(grupos);
    pendentes_.clear();
    Conexao().EnviaGrupos(std::move(comandos));
    enviado_ = true;
}

void TProcessamentoRetorno::ConcluiEnvio()
{
    if (!enviado_)
        return;
    enviado_ = false;
    Envio envio = std::move(emVoo_);
    emVoo_ = {};
    const kt::Connection::Grupos g = Conexao().RecebeGrupos();
    size_t sozinhas = 0;
    if (!ApuraEnvio(envio.linhas, envio.grupos, g, sozinhas))
        EnviaLinhas(envio.linhas, sozinhas);
}

bool TProcessamentoRetorno::MontaEnvio(std::vector<Pendente>& linhas, size_t sozinhas, std::vector<Grupo>& grupos,
                                       std::vector<std::vector<kt::Connection::Comando>>& comandos)
{
    // A group is a row alone or a run of rows written together (TBlocoLiquidacao::Conjunto).
    // Writing a run together is writing its rows one after the other: the rows of a batch
    // of reads are of distinct titles and distinct payments (LeAdiante), and a run keeps to
    // distinct titles itself, so no statement of a row reads or writes what another row's
    // statement does (the receipt's trigger writes its own title off, the due-date switch is
    // the same for all of them); each row gets its own keys, drawn before in row order. A
    // run that fails anywhere is rolled back whole by its group's savepoint and its rows go
    // again one by one, as they would without it, so that the failed row gets its own error
    // and the others post.
    std::vector<TBlocoLiquidacao::Conjunto*> conjuntos;
    for (size_t i = 0; i < linhas.size();) {
        size_t fim = i + 1;
        if (i >= sozinhas && linhas[i].bloco.emConjunto && TBlocoLiquidacao::EscritasEmConjunto()) {
            QSet<double> titulos{linhas[i].titulo};
            while (fim < linhas.size() && !titulos.contains(linhas[fim].titulo) &&
                   TBlocoLiquidacao::MesmaForma(linhas[i].bloco, linhas[fim].bloco)) {
                titulos.insert(linhas[fim].titulo);
                ++fim;
            }
        }
        Grupo g;
        g.inicio = i;
        g.fim = i + 1;
        if (fim > i + 1) {
            std::vector<const TBlocoLiquidacao::Montado*> blocos;
            for (size_t k = i; k < fim; ++k)
                blocos.push_back(&linhas[k].bloco);
            if (TBlocoLiquidacao::EmConjunto(blocos, g.conjunto)) {
                g.fim = fim;
            } else {
                // Not of a form written together: each row alone.
                for (size_t k = i; k + 1 < fim; ++k) {
                    grupos.push_back(Grupo{k, k + 1, {}});
                }
                g.inicio = fim - 1;
                g.fim = fim;
            }
        }
        grupos.push_back(std::move(g));
        i = grupos.back().fim;
    }
    for (Grupo& g : grupos)
        if (g.fim - g.inicio > 1)
            conjuntos.push_back(&g.conjunto);
    if (!conjuntos.empty()) {
        const kt::Connection::Lote sorteio = Conexao().execBatch({TBlocoLiquidacao::Sorteio(conjuntos)});
        if (!sorteio.ok() || !TBlocoLiquidacao::DistribuiChaves(conjuntos, sorteio.resultados.front()))
            return false;
    }
    comandos.reserve(grupos.size());
    for (const Grupo& g : grupos)
        comandos.push_back(g.fim - g.inicio > 1 ? TBlocoLiquidacao::Comandos(g.conjunto) : linhas[g.inicio].bloco.comandos);
    return true;
}

bool TProcessamentoRetorno::ApuraEnvio(std::vector<Pendente>& linhas, std::vector<Grupo>& grupos, const kt::Connection::Grupos& g,
                                       size_t& sozinhas)
{
    for (size_t k = 0; k < grupos.size() && (g.ok() || static_cast<int>(k) < g.falhou); ++k)
        if (grupos[k].fim - grupos[k].inicio > 1)
            TBlocoLiquidacao::ContaEscritasEmConjunto(static_cast<qint64>(grupos[k].fim - grupos[k].inicio));
    if (g.ok()) {
        if (grupos.back().fim - grupos.back().inicio > 1)
            qryProcessaRetorno.Concluido(grupos.back().conjunto);
        else
            qryProcessaRetorno.Concluido(linhas.back().bloco, g.resultados.back());
        linhas.clear();
        return true;
    }
    const Grupo& grupo = grupos[static_cast<size_t>(g.falhou)];
    if (grupo.fim - grupo.inicio > 1) {
        // The rows before the run are done; the run's go again one by one.
        sozinhas = grupo.fim - grupo.inicio;
        linhas.erase(linhas.begin(), linhas.begin() + static_cast<std::ptrdiff_t>(grupo.inicio));
        return false;
    }
    // The rows before the failed one are done; the ones after it did not run and go again.
    const auto falhou = linhas.begin() + static_cast<std::ptrdiff_t>(grupo.inicio);
    sozinhas = sozinhas > grupo.inicio + 1 ? sozinhas - grupo.inicio - 1 : 0;
    const Pendente p = std::move(*falhou);
    linhas.erase(linhas.begin(), falhou + 1);
    QString texto;
    try {
        qryProcessaRetorno.Falhou(p.bloco, g.comando, g.erro);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        if (retorno::ConflitoDeTransacoes(e))
            throw Conflito{};
        texto = TextoDoErro(e);
    }
    --processadas_;
    if (p.bloco.lancou) {
        if (p.lancadoAntes)
            lancadosNoTitulo_.insert(p.titulo, p.antes);
        else
            lancadosNoTitulo_.remove(p.titulo);
    }
    kt::DataSet& dados = Linhas();
    const int atual = dados.RecNo();
    dados.SetRecNo(p.recNo);
    FalhaLinha(texto, p.chave);
    if (atual > 0)
        dados.SetRecNo(atual);
    return linhas.empty();
}

void TProcessamentoRetorno::ConfereJaLancado()
{
    if (!previa_.confereLivro)
        return;
    if (!previa_.livroLido) {
        // The row's own reads stopped before the ledger was asked: their error is the row's.
        if (!previa_.lote.ok() && previa_.lote.falhou != previa_.livro)
            previa_.lote.confirma();
        // The question sent with the reads did not run (a later row's reads failed first)
        // or failed: the row asks alone, and its failure is the row's.
        const kt::Connection::Lote so = Conexao().execBatch({TBlocoLiquidacao::ConsultaPagamentos(&Conexao(), {PagamentoDaLinha()})});
        so.confirma();
        const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(so.resultados.front());
        if (!lancados.empty())
            previa_.lancadoPor = lancados.begin()->second;
        previa_.livroLido = true;
    }
    if (previa_.lancadoPor)
        throw TBlocoLiquidacao::PagamentoJaLancado(previa_.lancadoPor->retorno, previa_.lancadoPor->linha);
}

void TProcessamentoRetorno::ConfereEmpresaEConta(double titulo, bool liquida)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    const QString empresa = Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsString();
    if (titulo > 0 && !Q_TituloTravado.IsEmpty() && !Q_TituloTravado.FieldByName(QStringLiteral("DA_EMPRESA")).AsBoolean())
        throw Erro(QStringLiteral(" O título %1 é da empresa %2, que não é a empresa %3 do retorno nem uma filial dela: a linha não "
                                  "foi lançada.")
                       .arg(kt::FloatToStr(titulo), Q_TituloTravado.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsString(), empresa));
    if (!liquida || !previa_.confereConta)
        return;
    if (previa_.conta >= 0)
        ResultadoPrevio(previa_.conta);   // its own check's failure is the row's
    const auto conferida = contasConferidas_.find(previa_.chaveConta);
    if (conferida == contasConferidas_.end())
        throw Erro(QStringLiteral("Consulta da linha não executada."));
    const auto [daLinha, creditada] = conferida->second;
    const double original = num(campo("SEQUENCIAL_CONTA_ORIGINAL")) > 0 ? num(campo("SEQUENCIAL_CONTA_ORIGINAL"))
                                                                          : num(campo("SEQUENCIAL_CONTA_CORRENTE"));
    const QString banco = kt::FloatToStr(Banco());
    if (!daLinha)
        throw Erro(original > 0 ? QStringLiteral(" A conta %1 da linha não é do banco %2 do retorno: a linha não foi lançada.")
                                      .arg(kt::FloatToStr(original), banco)
                                : QStringLiteral(" A linha não tem conta do banco %1 do retorno: a linha não foi lançada.").arg(banco));
    if (!creditada)
        throw Erro(QStringLiteral(" A conta %1 creditada pela linha não é do banco %2 do retorno nem a conta de liquidação da conta %3: "
                                  "a linha não foi lançada.")
                       .arg(kt::FloatToStr(num(campo("SEQUENCIAL_CONTA_CORRENTE"))), banco, kt::FloatToStr(original)));
}

void TProcessamentoRetorno::ConfereLancamento(double titulo, bool baixado)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    // A later payment of a title in this file: it goes on from what the earlier ones left.
    // Whatever the company's discount type, an earlier line that left nothing open (its
    // gross and, for a rebate, the rebate it took off) settled the title, even where the
    // host keeps rebates apart from the open value.
    const auto anterior = lancadosNoTitulo_.constFind(titulo);
    if (titulo > 0 && anterior != lancadosNoTitulo_.constEnd()) {
        if (baixado || anterior->restante < 0.005)
            throw Erro(QStringLiteral(" O título já foi liquidado %1 deste retorno: o pagamento de %2 desta linha não pode ser "
                                      "lançado. Confira os pagamentos do título no arquivo ou exclua a linha.")
                           .arg(anterior->linha.isNull() ? QStringLiteral("por outra linha")
                                                         : QStringLiteral("pela linha ") + TBlocoLiquidacao::TextoDoNumero(anterior->linha),
                                kt::FormatFloat(QStringLiteral(",0.00"), num(campo("VALOR_PAGO")))));
        deixadoAntes_ = anterior->restante;
        if (!servico_)
            RecalculaValores();
        return;
    }
    // The amounts of the row were worked out from the open value at the import (service
    // rows: just now, from the locked title).
    if (!servico_ && !baixado && !campo("VALOR_TITULO").IsNull() && !Q_TituloTravado.IsEmpty()) {
        const double naImportacao = num(campo("VALOR_TITULO"));
        const double agora = num(Q_TituloTravado.FieldByName(QStringLiteral("VALOR_ABERTO")));
        if (std::abs(agora - naImportacao) >= 0.005)
            throw Erro(QStringLiteral(" O valor em aberto do título mudou desde a importação (era %1, agora é %2): a linha não foi "
                                      "lançada. Importe o arquivo de novo ou exclua a linha.")
                           .arg(kt::FormatFloat(QStringLiteral(",0.00"), naImportacao), kt::FormatFloat(QStringLiteral(",0.00"), agora)));
    }
}

void TProcessamentoRetorno::RecalculaValores()
{
    // As the import works a payment out (BuscaDadosTitulo), from the open value now.
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    const auto doTitulo = [this](const char* nome) -> kt::Field& { return Q_TituloTravado.FieldByName(QString::fromLatin1(nome)); };
    double aberto = num(doTitulo("VALOR_ABERTO"));
    if (deixadoAntes_ >= 0)
        aberto = std::min(aberto, deixadoAntes_);
    const double pago = num(campo("VALOR_PAGO"));
    const retorno::ValoresPagamento v = retorno::ValoresDoPagamento(
        aberto, pago,
        dataOuZero(campo("DATA_MOVIMENTO")) <= dataOuZero(doTitulo("DATA_DESCONTO")) && num(doTitulo("QTD_RECEBIMENTO")) == 0,
        num(doTitulo("DESCONTO")));
    if (!editando(linhas))
        linhas.Edit();
    campo("VALOR_TITULO").SetAsFloat(aberto);
    campo("VALOR_ABERTO").SetAsFloat(aberto);
    campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
    campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
    campo("VALOR_BRUTO").SetAsFloat(v.bruto);
    linhas.Post();
}

void TProcessamentoRetorno::LeTituloTravado()
{
    if (adiante_) {
        const int linha = Linhas().RecNo();
        auto lida = previas_.find(linha);
        if (lida == previas_.end()) {
            LeAdiante();
            lida = previas_.find(linha);
        }
        if (lida == previas_.end())
            throw Erro(QStringLiteral("Consulta da linha não executada."));
        previa_ = std::move(lida->second);
        previas_.erase(lida);
    } else {
        previa_ = {};
        contasPedidas_.clear();
        std::vector<kt::Connection::Comando> comandos = ComandosDaLeitura(previa_, true);
        if (previa_.confereLivro) {
            previa_.livro = static_cast<int>(comandos.size());
            comandos.push_back(TBlocoLiquidacao::ConsultaPagamentos(&Conexao(), {PagamentoDaLinha()}));
        }
        previa_.lote = Conexao().execBatch(comandos);
        if (previa_.livro >= 0 && previa_.lote.ok()) {
            const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(previa_.lote.resultados[static_cast<size_t>(previa_.livro)]);
            if (!lancados.empty())
                previa_.lancadoPor = lancados.begin()->second;
            previa_.livroLido = true;
        }
        LembraConta(previa_);
    }
    // The lock's own failure (a deadlock, a lock wait ended) is the row's.
    ResultadoPrevio(0);
    Q_TituloTravado.OpenWith(ResultadoPrevio(previa_.titulo));
}

std::vector<kt::Connection::Comando> TProcessamentoRetorno::ComandosDaLeitura(Previa& p, bool sozinha)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    const double titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
    std::vector<kt::Connection::Comando> comandos;
    if (sozinha) {
        // The lock first; the reads after it, each a statement of its own, see what a run
        // that held the lock committed. Nothing the row does before those reads changes
        // them, so they all go to the server together, in the order they are used.
        kt::Query trava(&Conexao());
        prepara(trava,
                QStringLiteral("SELECT 1 FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)"
                               " FOR UPDATE"),
                {{QStringLiteral("TITULO"), titulo}});
        comandos.push_back(trava.Comando());
        Q_TituloTravado.Close();
        Q_TituloTravado.ParamByName(QStringLiteral("TITULO")).SetAsFloat(titulo);
        Q_TituloTravado.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(num(Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA"))));
        p.titulo = static_cast<int>(comandos.size());
        comandos.push_back(Q_TituloTravado.Comando());
    } else {
        // Locked and read with the batch's other titles (LeAdiante): its part of that read
        // becomes the row's first result.
        p.titulo = 0;
    }
    // The title's bordero comes with it.
    if (!servico_)
        p.bordero = p.titulo;
    if (num(campo("EXECUTA_MOV_BANCARIO")) == 1) {
        // Whether the ledger has the payment, for the row's message, is asked after the
        // reads (see ConfereJaLancado).
        p.confereLivro = true;
        const double conta = num(campo("SEQUENCIAL_CONTA_CORRENTE"));
        const double original = num(campo("SEQUENCIAL_CONTA_ORIGINAL")) > 0 ? num(campo("SEQUENCIAL_CONTA_ORIGINAL")) : conta;
        p.confereConta = true;
        p.chaveConta = {conta, original, Banco()};
        // Nearly every row of a return settles into the same accounts: the first row that
        // asks about them sends the check, the later ones take its answer.
        if (!contasConferidas_.contains(p.chaveConta) && contasPedidas_.insert(p.chaveConta).second) {
            Q_ContaDaLinha.Close();
            Q_ContaDaLinha.ParamByName(QStringLiteral("CONTA")).SetAsFloat(conta);
            Q_ContaDaLinha.ParamByName(QStringLiteral("ORIGINAL")).SetAsFloat(original);
            Q_ContaDaLinha.ParamByName(QStringLiteral("BANCO")).SetAsFloat(Banco());
            p.conta = static_cast<int>(comandos.size());
            comandos.push_back(Q_ContaDaLinha.Comando());
        }
    }
    return comandos;
}

void TProcessamentoRetorno::LembraConta(const Previa& p)
{
    if (p.conta < 0 || p.conta >= static_cast<int>(p.lote.resultados.size()) || (p.lote.falhou >= 0 && p.lote.falhou <= p.conta))
        return;
    LembraConta(p.chaveConta, p.lote.resultados[static_cast<size_t>(p.conta)]);
}

void TProcessamentoRetorno::LembraConta(const std::tuple<double, double, double>& chave, const kt::Result& r)
{
    contasConferidas_[chave] = {r.rows() > 0 && QByteArray(r.text(0, 0)) == "t", r.rows() > 0 && QByteArray(r.text(0, 1)) == "t"};
}


void TProcessamentoRetorno::LeAdiante()
{
    // What the rows sent before posted comes first: the reads must see it.
    ConcluiEnvio();
    // The titles of the rows are locked and read together; when that fails (a deadlock on
    // one of them, say) the rows read again each alone, so that the row at fault gets its
    // own error and the others go on.
    if (!LeLinhasAdiante(true))
        LeLinhasAdiante(false);
    // The rows computed before these reads post while these rows are computed: no row read
    // now is of their titles or payments (LeLinhasAdiante).
    DespachaPendentes();
}

bool TProcessamentoRetorno::LeLinhasAdiante(bool juntas)
{
    previas_.clear();
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    const int atual = linhas.RecNo();
    std::vector<int> lidas;   // RecNo of each row read
    // Alone, each row's reads are a group of their own; together, the first group locks
    // and reads every title and asks about the accounts.
    std::vector<std::vector<kt::Connection::Comando>> grupos;
    std::vector<kt::Connection::Comando> contas;
    std::vector<std::tuple<double, double, double>> chavesDasContas;
    QByteArray arrayDosTitulos("{");
    std::vector<Previa> previas;
    int itens = 0;            // the log items these rows will start
    // A row reads what no earlier row of the batch writes: its title (the lock, whether it
    // is settled, its open value) and its payment in the ledger are its own.
    QSet<double> titulos;
    QSet<QString> pagamentos;
    std::vector<TBlocoLiquidacao::Pagamento> pagamentosLidos;   // of the settling rows
    std::vector<size_t> doPagamento;                             // the row (in previas) of each
    // Nor what the rows computed before, still to be sent, post: they go to the server after
    // these reads. A first row of one of their titles or payments sends them first.
    QSet<double> titulosPendentes;
    QSet<QString> pagamentosPendentes;
    for (const Pendente& p : pendentes_) {
        titulosPendentes.insert(p.titulo);
        if (!p.pagamento.isEmpty())
            pagamentosPendentes.insert(p.pagamento);
    }
    contasPedidas_.clear();
    for (; !linhas.Eof() && static_cast<int>(lidas.size()) < kLinhasAdiante; linhas.Next()) {
        const double titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
        if (num(campo("EXCLUIDO")) != 0 || num(campo("pago_pix")) != 0) {
            if (titulo > 0)
                ++itens;
            continue;
        }
        const QString pagamento =
            num(campo("EXECUTA_MOV_BANCARIO")) == 1 ? TBlocoLiquidacao::NumeroDoPagamento(Banco(), campo("NOSSO_NUMERO").Value())
                                                     : QString();
        if (!lidas.empty() && (titulos.contains(titulo) || (!pagamento.isEmpty() && pagamentos.contains(pagamento))))
            break;
        if (titulosPendentes.contains(titulo) || (!pagamento.isEmpty() && pagamentosPendentes.contains(pagamento))) {
            if (!lidas.empty())
                break;
            EnviaPendentes();
            titulosPendentes.clear();
            pagamentosPendentes.clear();
        }
        titulos.insert(titulo);
        if (!pagamento.isEmpty())
            pagamentos.insert(pagamento);
        lidas.push_back(linhas.RecNo());
        previas.emplace_back();
        Previa& p = previas.back();
        std::vector<kt::Connection::Comando> comandos = ComandosDaLeitura(p, !juntas);
        if (juntas) {
            if (arrayDosTitulos.size() > 1)
                arrayDosTitulos += ',';
            arrayDosTitulos += QByteArray::number(titulo, 'g', 17);
            if (p.conta >= 0) {
                contas.push_back(std::move(comandos[static_cast<size_t>(p.conta)]));
                chavesDasContas.push_back(p.chaveConta);
                p.conta = -1;
            }
        } else {
            grupos.push_back(std::move(comandos));
        }
        if (p.confereLivro) {
            pagamentosLidos.push_back(PagamentoDaLinha());
            doPagamento.push_back(previas.size() - 1);
        }
        ++itens;
    }
    linhas.SetRecNo(atual);
    arrayDosTitulos += '}';
    if (juntas) {
        std::vector<kt::Connection::Comando> leitura;
        kt::Query trava(&Conexao());
        prepara(trava, kTravaTitulos, {{QStringLiteral("TITULOS"), QString::fromLatin1(arrayDosTitulos)}});
        leitura.push_back(trava.Comando());
        kt::Query leTitulos(&Conexao());
        prepara(leTitulos, kTitulosTravados,
                {{QStringLiteral("TITULOS"), QString::fromLatin1(arrayDosTitulos)},
                 {QStringLiteral("EMPRESA"), num(Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")))}});
        leitura.push_back(leTitulos.Comando());
        for (kt::Connection::Comando& c : contas)
            leitura.push_back(std::move(c));
        grupos.push_back(std::move(leitura));
    }
    // One question to the ledger for the payments of all these rows, after their titles'
    // locks: a run elsewhere that posted one of them on the same title held its lock until
    // it committed, so the answer names that posting as a question right after the row's
    // own lock would. Whatever the answer, the ledger's key refuses a payment posted twice
    // (also by a posting that commits after it was asked): the answer only words the
    // row's message. No row of the batch shares a payment with another (see above), so
    // the writes of the rows before a row cannot change its answer.
    int livro = -1;
    if (!pagamentosLidos.empty()) {
        livro = static_cast<int>(grupos.size());
        grupos.push_back({TBlocoLiquidacao::ConsultaPagamentos(&Conexao(), pagamentosLidos)});
    }
    // The keys of their log items, drawn with the reads (a row that fails before its item
    // leaves a gap, as a rolled-back run does).
    grupos.push_back({{QByteArrayLiteral("SELECT nextval('kevra_fin.sq_log_retorno_item') FROM generate_series(1, $1) ORDER BY 1"),
                       {QVariant(itens)}}});
    kt::Connection::Grupos g = Conexao().execGroups(grupos);
    if (juntas && g.falhou == 0)
        return false;
    // A row whose answer is not here (the question did not run, or failed) asks alone.
    if (livro >= 0 && (g.ok() || g.falhou > livro)) {
        const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(g.resultados[static_cast<size_t>(livro)].front());
        for (size_t k = 0; k < doPagamento.size(); ++k) {
            Previa& p = previas[doPagamento[k]];
            p.livroLido = true;
            if (const auto achado = lancados.find(static_cast<int>(k)); achado != lancados.end())
                p.lancadoPor = achado->second;
        }
    }
    if (juntas) {
        const std::vector<kt::Result>& leitura = g.resultados.front();
        for (size_t k = 0; k < chavesDasContas.size(); ++k)
            LembraConta(chavesDasContas[k], leitura[2 + k]);
        // Each row's title as its own read would have given it: its row, or none.
        const kt::Result& lidos = leitura[1];
        std::vector<int> linhaDoTitulo(lidas.size(), -1);
        for (int r = 0; r < lidos.rows(); ++r) {
            const qsizetype ordem = QByteArray(lidos.text(r, kQuantasColunasDoTitulo)).toLongLong() - 1;
            if (ordem >= 0 && ordem < static_cast<qsizetype>(lidas.size()))
                linhaDoTitulo[static_cast<size_t>(ordem)] = r;
        }
        for (size_t i = 0; i < lidas.size(); ++i) {
            previas[i].lote.resultados.push_back(lidos.Parte(linhaDoTitulo[i], kQuantasColunasDoTitulo));
            previas_.emplace(lidas[i], std::move(previas[i]));
        }
    } else {
        for (size_t i = 0; i < lidas.size(); ++i) {
            kt::Connection::Lote& lote = previas[i].lote;
            if (g.ok() || static_cast<int>(i) < g.falhou) {
                lote.resultados = std::move(g.resultados[i]);
            } else if (static_cast<int>(i) == g.falhou) {
                // The row's reads stopped at the failed one: its error is the row's.
                lote.resultados = std::move(g.antesDaFalha);
                lote.falhou = g.comando < 0 ? 0 : g.comando;
                lote.erro = g.erro;
            } else {
                break;   // read again when its turn comes
            }
            LembraConta(previas[i]);
            previas_.emplace(lidas[i], std::move(previas[i]));
        }
    }
    if (g.ok()) {
        const kt::Result& chaves = g.resultados.back().front();
        for (int i = 0; i < chaves.rows(); ++i)
            itensReservados_.push_back(QByteArray(chaves.text(i, 0)).toDouble());
    }
    return true;
}

double TProcessamentoRetorno::ProximoItem()
{
    if (!itensReservados_.empty()) {
        const double chave = itensReservados_.front();
        itensReservados_.pop_front();
        return chave;
    }
    return dadosRetorno().ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ITEM"));
}

const kt::Result& TProcessamentoRetorno::ResultadoPrevio(int indice) const
{
    if (previa_.lote.falhou >= 0 && previa_.lote.falhou <= indice)
        previa_.lote.confirma();
    if (indice < 0 || indice >= static_cast<int>(previa_.lote.resultados.size()))
        throw Erro(QStringLiteral("Consulta da linha não executada."));
    return previa_.lote.resultados[static_cast<size_t>(indice)];
}

double TProcessamentoRetorno::BorderoPrevio(double titulo) const
{
    if (previa_.bordero < 0)
        return retorno::BorderoTitulo(titulo);
    const kt::Result& r = ResultadoPrevio(previa_.bordero);
    for (int c = 0; c < r.columns(); ++c)
        if (r.columnName(c) == u"sequencial_bordero")
            return r.rows() == 0 || r.isNull(0, c) ? 0 : QByteArray(r.text(0, c)).toDouble();
    throw Erro(QStringLiteral("Consulta da linha não executada."));
}

void TProcessamentoRetorno::CalculaValoresServico(double titulo)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    kt::Query& q = sessao_.casamento.qryLocalizaTitulo();
    q.Close();
    q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(titulo);
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(num(campo("SEQUENCIAL_CONTA_CORRENTE")));
    q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(num(campo("SEQUENCIAL_CONTA_CORRENTE")));
    q.ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(num(campo("CARTEIRA_TITULO")));
    q.Open();
    const auto daConsulta = [&q](const char* nome) -> kt::Field& { return q.FieldByName(QString::fromLatin1(nome)); };
    double aberto = doTexto(daConsulta("VALOR"));
    if (deixadoAntes_ >= 0)
        aberto = std::min(aberto, deixadoAntes_);
    const double pago = doTexto(campo("VALOR_PAGO"));
    const retorno::ValoresPagamento v = retorno::ValoresDoPagamento(
        aberto, pago,
        dataOuZero(campo("DATA_MOVIMENTO")) <= dataOuZero(daConsulta("DATA_DESCONTO")) && doTexto(daConsulta("QTD_RECEBIMENTO")) == 0,
        doTexto(daConsulta("DESCONTO")));
    if (!editando(linhas))
        linhas.Edit();
    for (const char* nome : {"CONTA_ACRESCIMO1", "CONTA_DESCONTO1", "CODIGO_TIPO_BAIXA", "CODIGO_HISTORICO", "CODIGO_ESPECIE_MOVIMENTO"})
        campo(nome).SetValue(daConsulta(nome).Value());
    campo("VALOR_TITULO").SetAsFloat(aberto);
    campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
    campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
    campo("VALOR_PAGO").SetAsFloat(pago);
    campo("VALOR_BRUTO").SetAsFloat(v.bruto);
    linhas.Post();
}

bool TProcessamentoRetorno::PelaLinha() const
{
    if (servico_)
        return true;
    const QString valor = Linhas().FieldByName(QStringLiteral("VALOR_LIQUIDAR_RETORNO")).AsString().trimmed();
    return valor.isEmpty() || valor == QLatin1String("P");
}

QString TProcessamentoRetorno::TipoDesconto() const
{
    return qryParametros.Active() && !qryParametros.IsEmpty()
               ? qryParametros.FieldByName(QStringLiteral("TIPO_DESCONTO_COBRANCA")).AsString()
               : QString();
}

void TProcessamentoRetorno::IniciaItem()
{
    kt::DataSet& linhas = Linhas();
    const double conta = num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")));
    if (!Q_ContaCorrente.Active() || conta != contaAberta_) {
        Q_ContaCorrente.Close();
        Q_ContaCorrente.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(conta);
        Q_ContaCorrente.Open();
        contaAberta_ = conta;
    }
    retorno::DadosItemLog dados;
    dados.retornoDataBaixaTitulo =
        Q_ContaCorrente.IsEmpty() ? QString() : Q_ContaCorrente.FieldByName(QStringLiteral("RETORNO_DATA_BAIXA_TITULO")).AsString();
    pelaDataCredito_ = dados.retornoDataBaixaTitulo.trimmed() == u"C";
    dados.idItem = ProximoItem();
    dados.idLogRetorno = num(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")));
    dados.servico = servico_;
    dados.tipoDescontoCobranca = TipoDesconto();
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    if (!itens.Active())
        itens.Open();
    retorno::IniciaItemLog(itens, linhas, dados);
}

void TProcessamentoRetorno::DefineParametros(bool instrucaoExiste, bool baixado)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    const auto p = [this](const char* nome, const QVariant& v) { qryProcessaRetorno.ParamByName(QString::fromLatin1(nome)).SetValue(v); };
    kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
    const QString tipoDesconto = TipoDesconto();
    const QString tipoAcrescimo = qryParametros.IsEmpty()
                                      ? QString()
                                      : qryParametros.FieldByName(QStringLiteral("TIPO_ACRESCIMO_COBRANCA")).AsString().toUpper();
    const double titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));

    p("ATUALIZA_NOSSO_NUMERO", num(campo("ATUALIZA_NOSSO_NUMERO")));
    p("NOSSO_NUMERO", campo("NOSSO_NUMERO").Value());
    p("NOSSO_NUMERO_BCOCORRESPONDENTE", campo("NOSSO_NUMERO_CORRESPONDENTE").Value());
    for (const char* zero : {"VALOR_BRUTO", "VALOR_PAGO", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "INSERE_RECEBIMENTO_FATURA",
                             "INSERE_INSTRUCAO_ABATIMENTO"})
        p(zero, 0.0);
    if (!servico_) {
        p("CONTA_ACRESCIMO1", num(campo("CONTA_ACRESCIMO1")));
        p("CONTA_DESCONTO1", num(campo("CONTA_DESCONTO1")));
    }
    p("SEQUENCIAL_TITULO_RECEBER", titulo);

    // A discount or surcharge the company does not accept holds the settlement back.
    const bool liquida = num(campo("EXECUTA_MOV_BANCARIO")) == 1;
    const bool ajuste =
        liquida && ((tipoDesconto.toUpper() == QLatin1String("N") && doTexto(campo("VALOR_TITULO")) > doTexto(campo("VALOR_PAGO"))) ||
                    (tipoAcrescimo == QLatin1String("N") && doTexto(campo("VALOR_ACRESCIMO")) > 0 && num(campo("VENCIDO")) == 0) ||
                    (tipoAcrescimo == QLatin1String("T") && doTexto(campo("VALOR_ACRESCIMO")) > 0));
    const bool parcial = tipoDesconto == QLatin1String("P") && num(campo("VALOR_DESCONTO")) > 0;
    const int ocorrencia = static_cast<int>(num(campo("CODIGO_OCORRENCIA")));
    const int instrucao =
        servico_ ? ocorrencia
                 : sessao_.casamento.BuscaInstrucaoBanco(ocorrencia,
                                                         static_cast<int>(num(dadosRetorno().qryBanco.FieldByName(QStringLiteral("CODIGO_BANCO")))));
    int insereInstrucao = 0, insereRecebimento = 0, insereAbatimento = 0, liquidacaoParcial = 0;
    if (ajuste) {
        item.FieldByName(QStringLiteral("MOTIVO"))
            .SetAsString(num(campo("VALOR_ACRESCIMO")) <= 0 ? QStringLiteral("Titulo com desconto") : QStringLiteral("Titulo com acréscimo"));
    } else {
        const int executaInstrucao = static_cast<int>(num(campo("EXECUTA_RET_INSTRUCAO")));
        insereInstrucao = instrucaoExiste ? 0 : executaInstrucao;
        // A settlement reported for a title settled already, which has that instruction
        // from its settlement: nothing is posted, and the instruction is not written again.
        if (insereInstrucao == 1 && liquida && baixado && retorno::ExisteInstrucaoTitulo(titulo, instrucao))
            insereInstrucao = 0;
        insereRecebimento = static_cast<int>(num(campo("EXECUTA_MOV_BANCARIO")));
        insereAbatimento = !instrucaoExiste && tipoDesconto == QLatin1String("I") ? 1 : 0;
        if (parcial) {
            liquidacaoParcial = 1;
            item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(QStringLiteral("Liquidação Parcial"));
        } else if (liquida && baixado) {
            item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(QStringLiteral("Titulo já liquidado"));
        }
    }
    item.FieldByName(QStringLiteral("CARTEIRA_BANCO")).SetValue(campo(servico_ ? "CARTEIRA_TITULO" : "CARTEIRA_BANCO").Value());
    p("INSERE_INSTRUCAO", insereInstrucao);
    p("INSERE_RECEBIMENTO", insereRecebimento);
    p("INSERE_INSTRUCAO_ABATIMENTO", insereAbatimento);
    p("LIQUIDACAO_PARCIAL", liquidacaoParcial);
    const bool posta = insereRecebimento == 1 && !baixado;
    if (posta)
        DefinePagamento();

    p("INSTRUCAO_RETORNADA", instrucao);
    p("SEQUENCIAL_RETORNO", num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO"))));
    p("OBS_INSTRUCAO", campo("MOTIVO_REJEICAO").Value());
    p("COMPLEMENTO", campo("COMPLEMENTO").Value());
    p("INSTRUCAO_ABATIMENTO_COBRANCA",
      qryParametros.IsEmpty() ? 0.0 : num(qryParametros.FieldByName(QStringLiteral("INSTRUCAO_ABATIMENTO_COBRANCA"))));
    const double bordero = servico_ ? 0 : BorderoPrevio(titulo);
    if (bordero != 0)
        p("RETORNA_TIT_CARTEIRA_COBRANCA",
          retorno::RetornaTitCartCobranca(instrucao, num(campo("TIPO_COBRANCA1")), num(campo("TIPO_COBRANCA2"))));

    if (insereRecebimento == 1) {
        double insereFatura = 0, tipoBaixa = num(campo("CODIGO_TIPO_BAIXA"));
        if (!servico_)
            RegrasBordero(titulo, bordero, insereFatura, tipoBaixa);
        p("INSERE_RECEBIMENTO_FATURA", insereFatura);
        p("CODIGO_TIPO_BAIXA", tipoBaixa);
        p("CODIGO_EMPRESA", num(campo("CODIGO_EMPRESA")));
        p("SEQUENCIAL_CONTA_CORRENTE", num(campo("SEQUENCIAL_CONTA_CORRENTE")));
        p("CODIGO_HISTORICO", num(campo("CODIGO_HISTORICO")));
        p("CODIGO_ESPECIE_MOVIMENTO", campo("CODIGO_ESPECIE_MOVIMENTO").Value());
        p("NUMERO_TITULO", campo("NUMERO_TITULO").Value());
        p("DATA_OPERACAO", pelaDataCredito_ ? campo("DATA_OPERACAO").Value() : QVariant());
        p("DATA_CREDITO", campo(pelaDataCredito_ ? "DATA_CREDITO" : "DATA_MOVIMENTO").Value());
        p("VALOR_BRUTO", num(campo("VALOR_BRUTO")));
        const bool pelaLinha = PelaLinha();
        p("VALOR_DESCONTO", pelaLinha ? num(campo("VALOR_DESCONTO")) : 0.0);
        p("VALOR_PAGO", num(campo(pelaLinha ? "VALOR_PAGO" : "VALOR_ABERTO")));
        p("VALOR_ACRESCIMO", pelaLinha ? num(campo("VALOR_ACRESCIMO")) : 0.0);
        p("CONTA_DESCONTO1", num(campo("CONTA_DESCONTO1")));
        p("CONTA_ACRESCIMO1", num(campo("CONTA_ACRESCIMO1")));
    }
    // The item says what the row posts: it settles the title when it leaves nothing open
    // of what the title had (its gross as the block writes it, and the rebate it writes);
    // a title settled already gets no settlement (the block's rule).
    restanteDaLinha_ = 0;
    if (posta) {
        const auto parametro = [this](const char* nome) { return qryProcessaRetorno.ParamByName(QString::fromLatin1(nome)).Value().toDouble(); };
        const double desconto = parametro("VALOR_DESCONTO");
        const bool descontoAParte = desconto > 0 && (liquidacaoParcial == 1 || insereAbatimento == 1);
        const double bruto = descontoAParte ? parametro("VALOR_PAGO") : parametro("VALOR_BRUTO");
        const double abatimento = insereAbatimento == 1 && desconto > 0 ? desconto : 0;
        restanteDaLinha_ = std::max(0.0, num(campo("VALOR_TITULO")) - bruto - abatimento);
        if (restanteDaLinha_ >= 0.005 && item.FieldByName(QStringLiteral("MOTIVO")).AsString().isEmpty())
            item.FieldByName(QStringLiteral("MOTIVO")).SetAsString(QStringLiteral("Liquidação Parcial"));
    }
    item.FieldByName(QStringLiteral("LIQUIDADO")).SetAsInteger(posta && restanteDaLinha_ < 0.005 ? 1 : 0);
    p("CARTEIRA_RETORNO_BANCO", numOuNulo(campo("CARTEIRA_BANCO")));
    p("SITUACAO", QStringLiteral("O"));
    if (!servico_)
        p("IDENTIFICADOR_TITULO_BANCO", numOuNulo(campo("IDENTIFICADOR_TITULO_BANCO")));
}

TBlocoLiquidacao::Pagamento TProcessamentoRetorno::PagamentoDaLinha() const
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) { return linhas.FieldByName(QString::fromLatin1(nome)).Value(); };
    TBlocoLiquidacao::Pagamento p;
    p.banco = Banco();
    p.contaOriginal = campo("SEQUENCIAL_CONTA_ORIGINAL");
    p.conta = campo("SEQUENCIAL_CONTA_CORRENTE");
    p.nossoNumero = campo("NOSSO_NUMERO");
    p.titulo = campo("SEQUENCIAL_TITULO_RECEBER");
    p.seuNumero = campo("SEU_NUMERO");
    p.ocorrencia = campo("CODIGO_OCORRENCIA");
    p.dataMovimento = campo("DATA_MOVIMENTO");
    p.dataCredito = campo("DATA_CREDITO");
    p.dataOperacao = campo("DATA_OPERACAO");
    p.valor = campo("VALOR_PAGO");
    p.idLinha = campo("ID_ARQUIVO_RETORNO");
    p.linha = campo("LINHA");
    return p;
}

void TProcessamentoRetorno::DefinePagamento() { qryProcessaRetorno.DefinePagamento(PagamentoDaLinha()); }

void TProcessamentoRetorno::RegrasBordero(double titulo, double bordero, double& insereFatura, double& tipoBaixa)
{
    if (bordero == 0)
        return;
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    Q_BorderoDados.Close();
    Q_BorderoDados.ParamByName(QStringLiteral("bordero")).SetAsFloat(bordero);
    Q_BorderoDados.Open();
    // A bordero that names neither a factoring company nor a bank (or is missing) keeps
    // the row's own settlement type.
    if (!Q_BorderoDados.IsEmpty()) {
        const auto dado = [this](const char* nome) -> kt::Field& { return Q_BorderoDados.FieldByName(QString::fromLatin1(nome)); };
        const QString empresa = campo("CODIGO_EMPRESA").AsString();
        if (!dado("CODIGO_FACTORING").IsNull()) {
            tipoBaixa = retorno::TipoBaixaFactoring(num(dado("CODIGO_FACTORING")), num(campo("CODIGO_EMPRESA")));
            if (tipoBaixa == 0)
                throw Erro(QStringLiteral(" Da empresa ") + empresa + QStringLiteral(" está vinculado a um Borderô ") +
                           QStringLiteral(" negociado com a Factoring ") + dado("CODIGO_FACTORING").AsString() + QStringLiteral(" - ") +
                           dado("RAZAO_SOCIAL").AsString() + QStringLiteral(" , e não foi encontrado Tipo de Baixa") +
                           QStringLiteral(" configurada nos Parametros Financeiro, aba \"Negociação Desconto Títulos\"! Por favor, verifique!"));
        } else if (!dado("CODIGO_BANCO").IsNull()) {
            tipoBaixa = sessao_.casamento.TipoBaixaContaRetorno(titulo, num(campo("SEQUENCIAL_CONTA_ORIGINAL")), num(campo("CARTEIRA_BANCO")));
            if (tipoBaixa == 0)
                throw Erro(QStringLiteral(" Da empresa ") + empresa + QStringLiteral("  está vinculado a um Borderô negociado com o Banco ") +
                           dado("CODIGO_BANCO").AsString() + QStringLiteral(" - ") + dado("NOME").AsString() + QStringLiteral(", Carteira ") +
                           campo("CARTEIRA_TITULO").AsString() +
                           QStringLiteral(",  e não foi encontrado Tipo de Baixa configurada nos Parametros de Cobrança para a conta do "
                                          "Título! Por favor, verifique!"));
        }
    }
    insereFatura = retorno::RetornadoCartCobranca(titulo) == 1 ? 0 : retorno::TipoBaixaRecebeFatura(tipoBaixa);
}

void TProcessamentoRetorno::ValidaComplemento()
{
    const QVariant instrucao = qryProcessaRetorno.ParamByName(QStringLiteral("INSTRUCAO_RETORNADA")).Value();
    Q_ValidaInstrucao.ParamByName(QStringLiteral("codigo_instrucao_cobranca")).SetValue(instrucao);
    Q_ValidaInstrucao.ParamByName(QStringLiteral("complemento"))
        .SetValue(qryProcessaRetorno.ParamByName(QStringLiteral("COMPLEMENTO")).Value());
    try {
        Q_ValidaInstrucao.ExecSQL();
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        if (retorno::ConflitoDeTransacoes(e))
            throw Conflito{};
        throw FalhaComplemento{kt::VariantToStr(instrucao)};
    }
}

void TProcessamentoRetorno::FalhaLinha(const QString& erro, const QVariant& chave)
{
    kt::DataSet& linhas = Linhas();
    const auto campo = [&linhas](const char* nome) -> kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    ++inconsistencias_;
    rejeitadas_ << static_cast<qint64>(num(campo("ID_ARQUIVO_RETORNO")));
    if (!editando(linhas))
        linhas.Edit();
    campo("REJEITADO").SetAsInteger(1);
    campo("SITUACAO").SetAsString(QStringLiteral("R"));
    linhas.Post();
    kt::ClientDataSet& item = dadosRetorno().cdsLogItem;
    cancelaEdicao(item);
    item.CancelUpdates();
    // Kept in the window until the run is rolled back, and stored then.
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    erros.Append();
    const double idErro = dadosRetorno().ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ERRO"));
    errosDaTentativa_ << idErro;
    erros.FieldByName(QStringLiteral("ID_LOG_RETORNO_ERRO")).SetAsFloat(idErro);
    erros.FieldByName(QStringLiteral("ID_LOG_RETORNO")).SetValue(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")).Value());
    erros.FieldByName(QStringLiteral("LINHA")).SetValue(campo("LINHA").Value());
    // The title named: the block's key when it was set, else the row's; a row without a
    // title says so.
    bool temChave = false;
    double titulo = chave.toDouble(&temChave);
    if (!temChave || chave.isNull())
        titulo = num(campo("SEQUENCIAL_TITULO_RECEBER"));
    const QString mensagem = campo("OBS_IMPORTACAO").AsString().trimmed() + QStringLiteral(" Chave Tit(") +
                             (titulo > 0 ? TBlocoLiquidacao::TextoDoNumero(titulo) : QStringLiteral("nenhuma")) +
                             QStringLiteral(")") + erro;
    erros.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem.left(4000));
    erros.Post();
}

// ---------------------------------------------------------------- closing

void TProcessamentoRetorno::Encerra(bool completo, std::exception_ptr falha)
{
    const bool naTransacao = transacao_;
    std::exception_ptr erroEncerramento;
    try {
        if (transacao_) {
            if (completo && !falha && inconsistencias_ == 0)
                Confirma();
            else
                Desfaz();
            if (editando(dadosRetorno().cdsLog))
                dadosRetorno().cdsLog.Post();
            if (editando(Retorno())) {
                form_.GravaRetorno();
                avisa({retorno::EstadoComando::RetornoGravado});
            }
        }
        kt::ClientDataSet& proprias = dadosRetorno().cdsRetorno;
        if (proprias.Active() && editando(proprias))
            proprias.Post();
    } catch (const EAbort&) {
        erroEncerramento = std::current_exception();
    } catch (const std::exception& e) {
        erroEncerramento = std::make_exception_ptr(Erro(comProblemas(TextoDoErro(e))));
    }
    RestauraTela();
    if (erroEncerramento)
        std::rethrow_exception(erroEncerramento);
    if (!falha)
        return;
    try {
        std::rethrow_exception(falha);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // An error that stopped the run: the rollback above undid it all.
        if (naTransacao)
            throw Erro(comProblemas(TextoDoErro(e)));
        throw;
    }
}

QString TProcessamentoRetorno::ArquivoDoRetorno() const
{
    // The file this return's rows were read from, as its log row keeps it; the last file
    // chosen in the window may belong to another return.
    const kt::ClientDataSet& log = dadosRetorno().cdsLog;
    return log.IsEmpty() ? QString() : log.FieldByName(QStringLiteral("ARQUIVO")).AsString().trimmed();
}

void TProcessamentoRetorno::Confirma()
{
    const QString arquivo = ArquivoDoRetorno();
    const bool existe = !arquivo.isEmpty() && QFileInfo(arquivo).isFile();
    const double sequencial = num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")));
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    try {
        // What says the return is processed goes with the settlements, or not at all.
        if (existe)
            executa(QStringLiteral("UPDATE kevra_fin.retorno SET arquivo_retorno = CAST(:TEXTO AS text)"
                                   " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
                    {{QStringLiteral("TEXTO"), retorno::TextoArquivoRetorno(arquivo)}, {QStringLiteral("RETORNO"), sequencial}});
        if (servico_)
            retorno::GravaSituacaoPlugBoleto(sequencial);
        // Rows an earlier run rejected and this one settled are rejected no more.
        executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET rejeitado = 0"
                               " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) AND rejeitado = 1 AND situacao = 'O'"),
                {{QStringLiteral("RETORNO"), sequencial}});
        GravaItens();
        if (log.State() == kt::DataSetState::Browse)
            log.Edit();
        log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(processadas_);
        log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(0);
        log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(1);
        if (!servico_)
            log.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(ignoradas_);
        log.Post();
        transacao_ = false;
        Conexao().Commit();
    } catch (...) {
        transacao_ = false;
        try {
            Conexao().Rollback();
        } catch (const std::exception&) {
            // The error that stopped the commit is the one to report.
        }
        // The window shows the log row and its items as the database keeps them.
        try {
            cancelaEdicao(log);
            log.Close();
            log.Open();
            if (!log.IsEmpty())
                dadosRetorno().LogGravado();
            cancelaEdicao(itens);
            itens.Close();
            itens.Open();
        } catch (const std::exception&) {
        }
        throw;
    }
    avisa({.estado = retorno::EstadoComando::RetornoProcessado, .servico = servico_});
    const QString aviso = existe ? RenomeiaArquivo(arquivo) : QString();
    if (progresso_)
        progresso(retorno::Passo::Conclui);
    kt::Mensagens::atual().mostra({QStringLiteral(".:: Confirma Processamento Retorno ::."),
                                   QStringLiteral("Processamento concluído!\rForam processadas ") + kt::IntToStr(processadas_) +
                                       QStringLiteral(" linhas."),
                                   kt::Icone::Informacao, kt::Botoes::Ok});
    if (!aviso.isEmpty())
        form_.ExibeMensagem(aviso, alerta);
    if (servico_) {
        kt::ClientDataSet& r = Retorno();
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        r.FieldByName(QStringLiteral("SITUACAO_PLUGBOLETO")).SetAsString(QStringLiteral("Processado"));
        avisa({retorno::EstadoComando::ServicoProcessado});
    }
}

void TProcessamentoRetorno::GravaItens()
{
    // A statement for all the run's items (a few when their empty columns differ), not one
    // each; any refusal stores none of them, as the first refusal of ApplyUpdates(0) does.
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    if (itens.Active()) {
        itens.CheckBrowseMode();
        itens.DisableControls();
        const auto religa = qScopeGuard([&itens] { itens.EnableControls(); });
        if (retorno::InsereEmLote(itens, itens.PendingChanges()))
            return;
    }
    itens.ApplyUpdates(0);
}

QString TProcessamentoRetorno::RenomeiaArquivo(const QString& arquivo)
{
    const QString destino = retorno::NomeArquivoProcessado(arquivo);
    if (destino == arquivo)
        return QString();
    const QString fim = QStringLiteral(" O arquivo continua com o nome que tinha; renomeie-o ou retire-o da pasta para que não seja "
                                       "importado de novo.");
    // An earlier file of the same name is never overwritten.
    if (QFileInfo::exists(destino))
        return QStringLiteral("O retorno foi processado, mas o arquivo \"%1\" não foi renomeado para \"%2\": já existe um arquivo "
                              "com esse nome.")
                   .arg(arquivo, destino) +
               fim;
    QFile f(arquivo);
    if (!f.rename(destino))
        return QStringLiteral("O retorno foi processado, mas o arquivo \"%1\" não foi renomeado para \"%2\": %3.")
                   .arg(arquivo, destino, f.errorString()) +
               fim;
    return QString();
}

void TProcessamentoRetorno::Desfaz()
{
    if (inconsistencias_ > 0)
        kt::Mensagens::atual().mostra({QStringLiteral(".:: Inconsistências no Processamento de Retorno ::."),
                                       QStringLiteral("Existe ") + kt::IntToStr(inconsistencias_) +
                                           QStringLiteral(" linha(s) com inconsistência no Retorno.") + QStringLiteral("\r") +
                                           QStringLiteral("Acerte essas inconsistências e tente processar novamente."),
                                       kt::Icone::Aviso, kt::Botoes::Ok});
    transacao_ = false;
    Conexao().Rollback();
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    if (log.State() == kt::DataSetState::Browse)
        log.Edit();
    log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(inconsistencias_);
    log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(0);
    if (!servico_)
        log.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(ignoradas_);
    cancelaEdicao(dadosRetorno().cdsLogItem);
    dadosRetorno().cdsLogItem.CancelUpdates();
    GravaRejeitadas();
}

void TProcessamentoRetorno::GravaRejeitadas()
{
    LimpaClausulaIn(1);
    for (const qint64 id : std::as_const(rejeitadas_))
        InsereClausulaIn(1, QVariant::fromValue(id));
    executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET situacao = 'R', rejeitado = 1"
                           " WHERE id_arquivo_retorno IN (SELECT numero FROM kevra.clausula_in WHERE chave = 1)"),
            {});
    // The error rows of the failed rows outlive the rollback.
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    if (erros.ChangeCount() > 0 && erros.ApplyUpdates(-1) > 0)
        throw Erro(QStringLiteral("As mensagens de erro das linhas rejeitadas não foram gravadas no banco de dados."));
}

void TProcessamentoRetorno::RestauraTela()
{
    if (progresso_)
        progresso(retorno::Passo::Encerra);
    kt::DataSet& linhas = Linhas();
    // The rows are read again and the current one found with the controls still off: the
    // grids start over once, from the rows as they end up.
    if (telaBloqueada_) {
        avisa({retorno::EstadoComando::ExecucaoEncerrada});
        telaBloqueada_ = false;
    } else {
        linhas.DisableControls();
    }
    const auto religa = qScopeGuard([&linhas] { linhas.EnableControls(); });
    rejeitadas_.clear();
    linhas.Close();
    linhas.Open();
    if (!posicao_.isNull()) {
        try {
            linhas.Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), posicao_);
        } catch (const std::exception&) {
        }
    }
}
