#include "retorno/leituras_adiante.h"

#include "core/erros.h"
#include "retorno/consultas_processamento.h"
#include "retorno/dados_retorno.h"
#include "retorno/envio_liquidacoes.h"

#include <QSet>

namespace {

// The title of a row, read after its lock (a statement of its own, so that it sees what
// a run that held the lock committed): whether it is settled, its open value, whether it
// belongs to the return's company or one of its branches (as the matching looks for
// titles), what a later payment's amounts are worked out from (whether the title has a
// receipt at all), and its bordero.
//
// Whether it has a receipt is one lookup of the title's receipts by their index: as an
// EXISTS the planner may hash every receipt of the host once per statement instead, which
// the run's own postings (one a row, which the statistics never see) make longer at every
// round trip. A subquery with LIMIT is never hashed. The statement is written in
// parentheses, so that the session never keeps it prepared and it is planned every time
// with the tables as the run has grown them: a plan kept from the run's start would read
// the receipts by a scan when the table was small then.
const QString kColunasDoTituloTravado = QStringLiteral(
    "(SELECT t.data_baixa, pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber) AS valor_aberto,\n"
    "       t.codigo_empresa,\n"
    "       (t.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
    "        OR t.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
    "                                 WHERE f.codigo_empresa_filial = CAST(:EMPRESA AS numeric))) AS da_empresa,\n"
    "       t.desconto, t.data_desconto, t.sequencial_bordero,\n"
    "       CASE WHEN r.recebido IS NULL THEN 0 ELSE 1 END AS qtd_recebimento");
const QString kRecebimentoDoTitulo = QStringLiteral(
    "  LEFT JOIN LATERAL (SELECT 1 AS recebido FROM kevra_fin.recebimento_titulo x\n"
    "                      WHERE x.sequencial_titulo_receber = t.sequencial_titulo_receber LIMIT 1) r ON true\n");
constexpr int kQuantasColunasDoTitulo = 8;
const QString kTituloTravado = kColunasDoTituloTravado + QStringLiteral("\n"
                                                                         "  FROM kevra_fin.titulo_receber t\n") +
                               kRecebimentoDoTitulo +
                               QStringLiteral(" WHERE t.sequencial_titulo_receber = CAST(:TITULO AS numeric))");
// The same of the titles of a batch of rows (an array's text, in row order), each row
// with its place in the array after those columns; a title that does not exist has none.
const QString kTitulosTravados =
    kColunasDoTituloTravado + QStringLiteral(",\n"
                                             "       k.ordem\n"
                                             "  FROM unnest(CAST(:TITULOS AS numeric[])) WITH ORDINALITY AS k(titulo, ordem)\n"
                                             "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = k.titulo\n") +
    kRecebimentoDoTitulo + QStringLiteral(")");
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

double numero(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }

QDateTime dataOuZero(const kt::Field& f)
{
    return f.IsNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : f.AsDateTime();
}

} // namespace

namespace retorno {

struct LeiturasAdiante::Lote {
    std::vector<int> lidas;   // RecNo of each row read
    std::vector<Previa> previas;
    // Alone, each row's reads are a group of their own; together, the first group locks
    // and reads every title and asks about the accounts.
    std::vector<std::vector<kt::Connection::Comando>> grupos;
    std::vector<kt::Connection::Comando> contas;
    std::vector<std::tuple<double, double, double>> chavesDasContas;
    QByteArray arrayDosTitulos{"{"};
    int itens = 0;   // the log items these rows will start
    std::vector<TBlocoLiquidacao::Pagamento> pagamentosLidos;   // of the settling rows
    std::vector<size_t> doPagamento;                             // the row (in previas) of each
    int livro = -1;   // the group of the ledger's question
};

LeiturasAdiante::LeiturasAdiante(DadosRetorno& dados, EnvioDeLiquidacoes& envio)
    : dados_(dados),
      envio_(envio),
      Q_TituloTravado(&dados.conexao(), QStringLiteral("Q_TituloTravado")),
      Q_ContaDaLinha(&dados.conexao(), QStringLiteral("Q_ContaDaLinha"))
{
    Q_TituloTravado.SetSQL(kTituloTravado);
    Q_ContaDaLinha.SetSQL(kContaDaLinha);
}

void LeiturasAdiante::NovaTentativa(kt::DataSet& linhas, double banco, double empresa, bool adiante)
{
    linhas_ = &linhas;
    banco_ = banco;
    empresa_ = empresa;
    adiante_ = adiante;
    previas_.clear();
    itensReservados_.clear();
    contasConferidas_.clear();
}

void LeiturasAdiante::Esquece()
{
    previas_.clear();
    itensReservados_.clear();
}

double LeiturasAdiante::num(const char* campo) const { return numero(linhas_->FieldByName(QString::fromLatin1(campo))); }

void LeiturasAdiante::LeTitulo()
{
    if (adiante_) {
        const int linha = linhas_->RecNo();
        auto lida = previas_.find(linha);
        if (lida == previas_.end()) {
            leAdiante();
            lida = previas_.find(linha);
        }
        if (lida == previas_.end())
            throw Erro(QStringLiteral("Consulta da linha não executada."));
        previa_ = std::move(lida->second);
        previas_.erase(lida);
    } else {
        leSozinha();
    }
    // The lock's own failure (a deadlock, a lock wait ended) is the row's.
    resultado(0);
    Q_TituloTravado.OpenWith(resultado(previa_.titulo));
}

void LeiturasAdiante::leSozinha()
{
    previa_ = {};
    contasPedidas_.clear();
    std::vector<kt::Connection::Comando> comandos = comandosDaLeitura(previa_, true);
    if (previa_.confereLivro) {
        previa_.livro = static_cast<int>(comandos.size());
        comandos.push_back(TBlocoLiquidacao::ConsultaPagamentos(&dados_.conexao(), {RegrasDaLinha::PagamentoDaLinha(*linhas_, banco_)}));
    }
    previa_.lote = dados_.conexao().execBatch(comandos);
    if (previa_.livro >= 0 && previa_.lote.ok()) {
        const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(previa_.lote.resultados[static_cast<size_t>(previa_.livro)]);
        if (!lancados.empty())
            previa_.lancadoPor = lancados.begin()->second;
        previa_.livroLido = true;
    }
    lembraConta(previa_);
}

TituloDaLinha LeiturasAdiante::Titulo() const
{
    const auto campo = [this](const char* nome) -> const kt::Field& { return Q_TituloTravado.FieldByName(QString::fromLatin1(nome)); };
    TituloDaLinha t;
    t.existe = !Q_TituloTravado.IsEmpty();
    if (!t.existe)
        return t;
    t.baixado = !campo("DATA_BAIXA").IsNull();
    t.valorAberto = numero(campo("VALOR_ABERTO"));
    t.daEmpresa = campo("DA_EMPRESA").AsBoolean();
    t.codigoEmpresa = campo("CODIGO_EMPRESA").AsString();
    t.desconto = numero(campo("DESCONTO"));
    t.dataDesconto = dataOuZero(campo("DATA_DESCONTO"));
    t.recebimentos = numero(campo("QTD_RECEBIMENTO"));
    return t;
}

std::optional<TBlocoLiquidacao::Lancamento> LeiturasAdiante::LancadoPor()
{
    if (!previa_.confereLivro)
        return std::nullopt;
    if (!previa_.livroLido) {
        // The row's own reads stopped before the ledger was asked: their error is the row's.
        if (!previa_.lote.ok() && previa_.lote.falhou != previa_.livro)
            previa_.lote.confirma();
        // The question sent with the reads did not run (a later row's reads failed first)
        // or failed: the row asks alone, and its failure is the row's.
        const kt::Connection::Lote so = dados_.conexao().execBatch(
            {TBlocoLiquidacao::ConsultaPagamentos(&dados_.conexao(), {RegrasDaLinha::PagamentoDaLinha(*linhas_, banco_)})});
        so.confirma();
        const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(so.resultados.front());
        if (!lancados.empty())
            previa_.lancadoPor = lancados.begin()->second;
        previa_.livroLido = true;
    }
    return previa_.lancadoPor;
}

std::pair<bool, bool> LeiturasAdiante::ContasDaLinha()
{
    if (!previa_.confereConta)
        return {true, true};
    if (previa_.conta >= 0)
        resultado(previa_.conta);   // its own check's failure is the row's
    const auto conferida = contasConferidas_.find(previa_.chaveConta);
    if (conferida == contasConferidas_.end())
        throw Erro(QStringLiteral("Consulta da linha não executada."));
    return conferida->second;
}

const kt::Result& LeiturasAdiante::resultado(int indice) const
{
    if (previa_.lote.falhou >= 0 && previa_.lote.falhou <= indice)
        previa_.lote.confirma();
    if (indice < 0 || indice >= static_cast<int>(previa_.lote.resultados.size()))
        throw Erro(QStringLiteral("Consulta da linha não executada."));
    return previa_.lote.resultados[static_cast<size_t>(indice)];
}

double LeiturasAdiante::Bordero(double titulo) const
{
    if (previa_.bordero < 0)
        return BorderoTitulo(dados_.conexao(), titulo);
    const kt::Result& r = resultado(previa_.bordero);
    for (int c = 0; c < r.columns(); ++c)
        if (r.columnName(c) == u"sequencial_bordero")
            return r.rows() == 0 || r.isNull(0, c) ? 0 : QByteArray(r.text(0, c)).toDouble();
    throw Erro(QStringLiteral("Consulta da linha não executada."));
}

double LeiturasAdiante::ProximoItem()
{
    if (!itensReservados_.empty()) {
        const double chave = itensReservados_.front();
        itensReservados_.pop_front();
        return chave;
    }
    return dados_.ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ITEM"));
}

std::vector<kt::Connection::Comando> LeiturasAdiante::comandosDaLeitura(Previa& p, bool sozinha)
{
    const double titulo = num("SEQUENCIAL_TITULO_RECEBER");
    std::vector<kt::Connection::Comando> comandos;
    if (sozinha) {
        // The lock first; the reads after it, each a statement of its own, see what a run
        // that held the lock committed. Nothing the row does before those reads changes
        // them, so they all go to the server together, in the order they are used.
        kt::Query trava(&dados_.conexao());
        PreparaConsulta(trava,
                        QStringLiteral("SELECT 1 FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)"
                                       " FOR UPDATE"),
                        {{QStringLiteral("TITULO"), titulo}});
        comandos.push_back(trava.Comando());
        Q_TituloTravado.Close();
        Q_TituloTravado.ParamByName(QStringLiteral("TITULO")).SetAsFloat(titulo);
        Q_TituloTravado.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
        p.titulo = static_cast<int>(comandos.size());
        comandos.push_back(Q_TituloTravado.Comando());
    } else {
        // Locked and read with the batch's other titles (leAdiante): its part of that read
        // becomes the row's first result.
        p.titulo = 0;
    }
    // The title's bordero comes with it (own-reader rows).
    if (adiante_)
        p.bordero = p.titulo;
    if (num("EXECUTA_MOV_BANCARIO") == 1) {
        // Whether the ledger has the payment, for the row's message, is asked after the
        // reads (see LancadoPor).
        p.confereLivro = true;
        const double conta = num("SEQUENCIAL_CONTA_CORRENTE");
        const double original = num("SEQUENCIAL_CONTA_ORIGINAL") > 0 ? num("SEQUENCIAL_CONTA_ORIGINAL") : conta;
        p.confereConta = true;
        p.chaveConta = {conta, original, banco_};
        // Nearly every row of a return settles into the same accounts: the first row that
        // asks about them sends the check, the later ones take its answer.
        if (!contasConferidas_.contains(p.chaveConta) && contasPedidas_.insert(p.chaveConta).second) {
            Q_ContaDaLinha.Close();
            Q_ContaDaLinha.ParamByName(QStringLiteral("CONTA")).SetAsFloat(conta);
            Q_ContaDaLinha.ParamByName(QStringLiteral("ORIGINAL")).SetAsFloat(original);
            Q_ContaDaLinha.ParamByName(QStringLiteral("BANCO")).SetAsFloat(banco_);
            p.conta = static_cast<int>(comandos.size());
            comandos.push_back(Q_ContaDaLinha.Comando());
        }
    }
    return comandos;
}

void LeiturasAdiante::lembraConta(const Previa& p)
{
    if (p.conta < 0 || p.conta >= static_cast<int>(p.lote.resultados.size()) || (p.lote.falhou >= 0 && p.lote.falhou <= p.conta))
        return;
    lembraConta(p.chaveConta, p.lote.resultados[static_cast<size_t>(p.conta)]);
}

void LeiturasAdiante::lembraConta(const std::tuple<double, double, double>& chave, const kt::Result& r)
{
    contasConferidas_[chave] = {r.rows() > 0 && QByteArray(r.text(0, 0)) == "t", r.rows() > 0 && QByteArray(r.text(0, 1)) == "t"};
}

void LeiturasAdiante::leAdiante()
{
    // What the rows sent before posted comes first: the reads must see it.
    envio_.Conclui();
    // The titles of the rows are locked and read together; when that fails (a deadlock on
    // one of them, say) the rows read again each alone, so that the row at fault gets its
    // own error and the others go on.
    if (!leLinhasAdiante(true))
        leLinhasAdiante(false);
    // The rows computed before these reads post while these rows are computed: no row read
    // now is of their titles or payments (planeja).
    envio_.Despacha();
}

bool LeiturasAdiante::leLinhasAdiante(bool juntas)
{
    previas_.clear();
    Lote l;
    planeja(l, juntas);
    std::vector<std::vector<kt::Connection::Comando>> grupos = comandosDoLote(l, juntas);
    kt::Connection::Grupos g = dados_.conexao().execGroups(grupos);
    if (juntas && g.falhou == 0)
        return false;
    distribui(l, g, juntas);
    return true;
}

void LeiturasAdiante::planeja(Lote& l, bool juntas)
{
    kt::DataSet& linhas = *linhas_;
    const int atual = linhas.RecNo();
    // A row reads what no earlier row of the batch writes: its title (the lock, whether it
    // is settled, its open value) and its payment in the ledger are its own.
    QSet<double> titulos;
    QSet<QString> pagamentos;
    // Nor what the rows computed before, still to be sent, post: they go to the server after
    // these reads. A first row of one of their titles or payments sends them first.
    QSet<double> titulosPendentes;
    QSet<QString> pagamentosPendentes;
    for (const LinhaPendente& p : envio_.Pendentes()) {
        titulosPendentes.insert(p.titulo);
        if (!p.pagamento.isEmpty())
            pagamentosPendentes.insert(p.pagamento);
    }
    contasPedidas_.clear();
    for (; !linhas.Eof() && static_cast<int>(l.lidas.size()) < kLinhasAdiante; linhas.Next()) {
        const double titulo = num("SEQUENCIAL_TITULO_RECEBER");
        if (num("EXCLUIDO") != 0 || num("pago_pix") != 0) {
            if (titulo > 0)
                ++l.itens;
            continue;
        }
        const QString pagamento =
            num("EXECUTA_MOV_BANCARIO") == 1
                ? TBlocoLiquidacao::NumeroDoPagamento(banco_, linhas.FieldByName(QStringLiteral("NOSSO_NUMERO")).Value())
                : QString();
        if (!l.lidas.empty() && (titulos.contains(titulo) || (!pagamento.isEmpty() && pagamentos.contains(pagamento))))
            break;
        if (titulosPendentes.contains(titulo) || (!pagamento.isEmpty() && pagamentosPendentes.contains(pagamento))) {
            if (!l.lidas.empty())
                break;
            envio_.Envia();
            titulosPendentes.clear();
            pagamentosPendentes.clear();
        }
        titulos.insert(titulo);
        if (!pagamento.isEmpty())
            pagamentos.insert(pagamento);
        l.lidas.push_back(linhas.RecNo());
        l.previas.emplace_back();
        Previa& p = l.previas.back();
        std::vector<kt::Connection::Comando> comandos = comandosDaLeitura(p, !juntas);
        if (juntas) {
            if (l.arrayDosTitulos.size() > 1)
                l.arrayDosTitulos += ',';
            l.arrayDosTitulos += QByteArray::number(titulo, 'g', 17);
            if (p.conta >= 0) {
                l.contas.push_back(std::move(comandos[static_cast<size_t>(p.conta)]));
                l.chavesDasContas.push_back(p.chaveConta);
                p.conta = -1;
            }
        } else {
            l.grupos.push_back(std::move(comandos));
        }
        if (p.confereLivro) {
            l.pagamentosLidos.push_back(RegrasDaLinha::PagamentoDaLinha(linhas, banco_));
            l.doPagamento.push_back(l.previas.size() - 1);
        }
        ++l.itens;
    }
    linhas.SetRecNo(atual);
    l.arrayDosTitulos += '}';
}

std::vector<std::vector<kt::Connection::Comando>> LeiturasAdiante::comandosDoLote(Lote& l, bool juntas)
{
    std::vector<std::vector<kt::Connection::Comando>> grupos = std::move(l.grupos);
    if (juntas) {
        std::vector<kt::Connection::Comando> leitura;
        kt::Query trava(&dados_.conexao());
        PreparaConsulta(trava, kTravaTitulos, {{QStringLiteral("TITULOS"), QString::fromLatin1(l.arrayDosTitulos)}});
        leitura.push_back(trava.Comando());
        kt::Query leTitulos(&dados_.conexao());
        PreparaConsulta(leTitulos, kTitulosTravados,
                        {{QStringLiteral("TITULOS"), QString::fromLatin1(l.arrayDosTitulos)}, {QStringLiteral("EMPRESA"), empresa_}});
        leitura.push_back(leTitulos.Comando());
        for (kt::Connection::Comando& c : l.contas)
            leitura.push_back(std::move(c));
        grupos.push_back(std::move(leitura));
    }
    // One question to the ledger for the payments of all these rows, after their titles'
    // locks: a run elsewhere that posted one of them on the same title held its lock until
    // it committed, so the answer names that posting as a question right after the row's
    // own lock would. Whatever the answer, the ledger's key refuses a payment posted twice
    // (also by a posting that commits after it was asked): the answer only words the
    // row's message. No row of the batch shares a payment with another (see planeja), so
    // the writes of the rows before a row cannot change its answer.
    if (!l.pagamentosLidos.empty()) {
        l.livro = static_cast<int>(grupos.size());
        grupos.push_back({TBlocoLiquidacao::ConsultaPagamentos(&dados_.conexao(), l.pagamentosLidos)});
    }
    // The keys of their log items, drawn with the reads (a row that fails before its item
    // leaves a gap, as a rolled-back run does).
    grupos.push_back({{QByteArrayLiteral("SELECT nextval('kevra_fin.sq_log_retorno_item') FROM generate_series(1, $1) ORDER BY 1"),
                       {QVariant(l.itens)}}});
    return grupos;
}

void LeiturasAdiante::distribui(Lote& l, kt::Connection::Grupos& g, bool juntas)
{
    // A row whose answer is not here (the question did not run, or failed) asks alone.
    if (l.livro >= 0 && (g.ok() || g.falhou > l.livro)) {
        const auto lancados = TBlocoLiquidacao::LancadosNaConsulta(g.resultados[static_cast<size_t>(l.livro)].front());
        for (size_t k = 0; k < l.doPagamento.size(); ++k) {
            Previa& p = l.previas[l.doPagamento[k]];
            p.livroLido = true;
            if (const auto achado = lancados.find(static_cast<int>(k)); achado != lancados.end())
                p.lancadoPor = achado->second;
        }
    }
    if (juntas) {
        const std::vector<kt::Result>& leitura = g.resultados.front();
        for (size_t k = 0; k < l.chavesDasContas.size(); ++k)
            lembraConta(l.chavesDasContas[k], leitura[2 + k]);
        // Each row's title as its own read would have given it: its row, or none.
        const kt::Result& lidos = leitura[1];
        std::vector<int> linhaDoTitulo(l.lidas.size(), -1);
        for (int r = 0; r < lidos.rows(); ++r) {
            const qsizetype ordem = QByteArray(lidos.text(r, kQuantasColunasDoTitulo)).toLongLong() - 1;
            if (ordem >= 0 && ordem < static_cast<qsizetype>(l.lidas.size()))
                linhaDoTitulo[static_cast<size_t>(ordem)] = r;
        }
        for (size_t i = 0; i < l.lidas.size(); ++i) {
            l.previas[i].lote.resultados.push_back(lidos.Parte(linhaDoTitulo[i], kQuantasColunasDoTitulo));
            previas_.emplace(l.lidas[i], std::move(l.previas[i]));
        }
    } else {
        for (size_t i = 0; i < l.lidas.size(); ++i) {
            kt::Connection::Lote& lote = l.previas[i].lote;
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
            lembraConta(l.previas[i]);
            previas_.emplace(l.lidas[i], std::move(l.previas[i]));
        }
    }
    if (g.ok()) {
        const kt::Result& chaves = g.resultados.back().front();
        for (int i = 0; i < chaves.rows(); ++i)
            itensReservados_.push_back(QByteArray(chaves.text(i, 0)).toDouble());
    }
}

} // namespace retorno
