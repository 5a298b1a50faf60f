#include "retorno/dados_retorno.h"

#include "core/colunas_retorno.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/rotinas.h"
#include "core/db/connection.h"

#include <QHash>
#include <QScopeGuard>
#include "retorno/consultas_retorno.h"

#include <algorithm>
#include <functional>
#include <span>

namespace retorno {

namespace {

QString sql(const char* s) { return QString::fromUtf8(s); }

QString SqlBanco()
{
    return sql("/*PRG #7884*/\n"
               "SELECT b.codigo_banco, b.nome, b.retorno_cobranca_eletronica, b.prefixo_retorno, b.extensao_retorno,\n"
               "       CAST(trim(replace(b.prefixo_retorno, '.', '')) AS varchar(20)) AS prefixo_retorno_sem_ponto,\n"
               "       CAST(COALESCE((SELECT c.utiliza_cobrebemx\n"
               "                        FROM kevra_fin.conta_corrente c\n"
               "                        JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "                       WHERE a.codigo_banco = b.codigo_banco\n"
               "                       ORDER BY c.sequencial_conta_corrente LIMIT 1), 0) AS numeric(1,0)) AS utiliza_cobrebemx,\n"
               "       CAST(CASE WHEN EXISTS (SELECT 1\n"
               "                                FROM kevra_fin.conta_corrente c\n"
               "                                JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "                               WHERE a.codigo_banco = b.codigo_banco\n"
               "                                 AND trim(c.retorno_cobranca_eletronica) <> '')\n"
               "                 THEN 1 ELSE 0 END AS numeric(1,0)) AS retorno_cobranca_conta,\n"
               "       CAST((SELECT count(*)\n"
               "               FROM kevra_fin.conta_corrente c\n"
               "               JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "              WHERE a.codigo_banco = b.codigo_banco AND c.layout_remessa = 0) AS numeric(5,0)) AS possui_cnab240\n"
               "  FROM kevra_fin.banco b\n"
               " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)");
}

QString SqlContaCorrente()
{
    return sql("/*PRG #7884*/\n"
               "SELECT c.utiliza_cobrebemx, a.codigo_agencia, a.digito AS digito_agencia, c.numero_conta, c.digito AS digito_conta,\n"
               "       c.sequencial_conta_corrente, c.nome, c.layout_remessa, c.layout_retorno, count(*) OVER () AS qtde\n"
               "  FROM kevra_fin.conta_corrente c\n"
               "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               " WHERE c.ativa = 'S' AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
               "   AND (c.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)\n"
               "        OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
               "                                 WHERE f.codigo_empresa_filial = CAST(:CODIGO_EMPRESA AS numeric)))\n"
               "   AND (COALESCE(trim(CAST(:NUMERO_CONTA AS varchar)), '0') = '0' OR ") +
           MesmaConta(QStringLiteral("NUMERO_CONTA")) +
           sql(")\n"
               "   AND (COALESCE(CAST(:SEQUENCIAL_CONTA_CORRENTE AS numeric), 0) = 0\n"
               "        OR c.sequencial_conta_corrente = CAST(:SEQUENCIAL_CONTA_CORRENTE AS numeric))\n"
               " ORDER BY c.sequencial_conta_corrente");
}

bool editando(const kt::DataSet& ds) { return ds.State() == kt::DataSetState::Edit || ds.State() == kt::DataSetState::Insert; }

bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Parameters of one statement at most (the protocol counts them in 16 bits).
constexpr size_t kParametrosPorComando = 30000;

// How a value is bound (BindValue's type), with one mark of its own for bytes.
constexpr unsigned int kTipoBinario = 0xFFFFFFFFu;

// The columns of a table: their full type and whether it is a text type (a text goes in
// by assignment, which refuses a text too long as the column's input does).
struct TipoDaColuna {
    QString nome;
    bool texto = false;
};
using TiposDaTabela = QHash<QString, TipoDaColuna>;

TiposDaTabela tiposDaTabela(kt::Connection& c, const QString& tabela)
{
    const kt::Result r = c.exec(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), t.typcategory = 'S'"
                                               "  FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
                                               " WHERE a.attrelid = CAST(CAST(:TABELA AS text) AS regclass)"
                                               "   AND a.attnum > 0 AND NOT a.attisdropped"),
                                {{QStringLiteral("TABELA"), tabela}});
    TiposDaTabela tipos;
    for (int i = 0; i < r.rows(); ++i)
        tipos.insert(QString::fromUtf8(r.text(i, 0)), {QString::fromUtf8(r.text(i, 1)), QByteArray(r.text(i, 2)) == "t"});
    return tipos;
}

} // namespace

std::vector<double> ProximosSequenciais(kt::Connection& conexao, const QString& sequencia, int n)
{
    std::vector<double> valores;
    if (n <= 0)
        return valores;
    const QString nome = sequencia.trimmed();
    if (!kt::IsIdentifier(nome))
        throw Erro(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    const kt::Result r = conexao.exec(QStringLiteral("SELECT nextval(CAST(:sequencia AS text)::regclass)"
                                                     "  FROM generate_series(1, CAST(:quantos AS integer))"),
                                      {{QStringLiteral("sequencia"), nome}, {QStringLiteral("quantos"), n}});
    valores.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        valores.push_back(QString::fromLatin1(r.text(i, 0)).toDouble());
    std::sort(valores.begin(), valores.end());
    if (static_cast<int>(valores.size()) != n)
        throw Erro(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    return valores;
}

namespace {

// The columns a row writes: those the provider writes, without its null values (the
// table's defaults fill them), and how each value is bound.
struct ColunaDaLinha {
    int campo;
    unsigned int tipo;
    bool operator==(const ColunaDaLinha& o) const { return campo == o.campo && tipo == o.tipo; }
};

// A row's columns with their bound values, bound once: the same values then go into the
// arrays of its run.
struct LinhaLigada {
    std::vector<ColunaDaLinha> colunas;
    std::vector<kt::BoundValue> valores;
};

void ligaLinha(kt::ClientDataSet& ds, const kt::PendingChange& a, LinhaLigada& linha)
{
    linha.colunas.clear();
    linha.valores.clear();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const QVariant& v = a.newValues[static_cast<size_t>(i)];
        if (ds.Fields(i).Flags.inUpdate && !nulo(v)) {
            kt::BoundValue b = kt::BindValue(v);
            linha.colunas.push_back({i, b.binary ? kTipoBinario : b.isNull ? 0u : b.oid});
            linha.valores.push_back(std::move(b));
        }
    }
}

// The names of a run's columns and, when every one of them goes as an array, the select
// list that unnests them: the values of each column as an array, taken as the one-row
// statement takes its bound value (a text bound without a type goes in as the column's own
// type, through its input). Empty expressions when the run goes by rows of values.
void colunasDaCorrida(kt::ClientDataSet& ds, const std::vector<ColunaDaLinha>& colunas, const TiposDaTabela& tipos,
                      QStringList& nomes, QStringList& expressoes)
{
    bool porArrays = !colunas.empty();
    for (size_t k = 0; k < colunas.size(); ++k) {
        const QString nome = ds.Fields(colunas[k].campo).FieldName();
        nomes << nome;
        if (!porArrays)
            continue;
        const QByteArray elemento = kt::TipoDeArray(colunas[k].tipo);
        const auto tipo = tipos.constFind(nome.toLower());
        if (elemento.isEmpty() || tipo == tipos.constEnd()) {
            porArrays = false;
            continue;
        }
        const QString u = QStringLiteral("unnest(CAST($%1 AS %2[]))").arg(k + 1).arg(QString::fromLatin1(elemento));
        expressoes << (colunas[k].tipo == 0 && !tipo->texto ? QStringLiteral("CAST(%1 AS %2)").arg(u, tipo->nome) : u);
    }
    if (!porArrays)
        expressoes.clear();
}

// The rows from `i` to `fim` as many rows of values, as many in a statement as its
// parameters allow.
void insereComoValores(kt::Connection& c, const QString& tabela, const QStringList& nomes,
                       const std::vector<ColunaDaLinha>& colunas, std::span<const kt::PendingChange> alteracoes, size_t i,
                       size_t fim)
{
    const size_t porLinha = std::max<size_t>(1, colunas.size());
    const size_t maximo = std::max<size_t>(1, kParametrosPorComando / porLinha);
    while (i < fim) {
        QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(tabela, nomes.join(QStringLiteral(", "))).toUtf8();
        std::vector<QVariant> valores;
        size_t linhas = 0;
        for (; i < fim && linhas < maximo; ++i, ++linhas) {
            sql += linhas == 0 ? "(" : ", (";
            for (size_t k = 0; k < colunas.size(); ++k) {
                valores.push_back(alteracoes[i].newValues[static_cast<size_t>(colunas[k].campo)]);
                sql += (k == 0 ? "$" : ", $") + QByteArray::number(static_cast<qulonglong>(valores.size()));
            }
            sql += ')';
        }
        if (colunas.empty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabela).toUtf8();
        c.execRaw(sql, valores);
    }
}

// The statements of rows sent ahead: one sent, its answer read before the next one goes
// (or anything else). Groups someone else sent first leave the statements to run one at a
// time.
class EnvioDeLinhas {
public:
    explicit EnvioDeLinhas(kt::Connection& c) : c_(c), envia_(!c.GruposEnviados()) {}

    void executa(const QString& sql, std::vector<QVariant> valores)
    {
        if (!envia_) {
            c_.execRaw(sql.toUtf8(), valores);
            return;
        }
        confere();
        c_.EnviaGrupos({{kt::Connection::Comando{sql.toUtf8(), std::move(valores)}}});
        enviado_ = true;
    }
    // The answer of the statement sent, its error raised.
    void confere()
    {
        if (!enviado_)
            return;
        enviado_ = false;
        const kt::Connection::Grupos g = c_.RecebeGrupos();
        if (!g.ok())
            std::rethrow_exception(g.erro);
    }
    // The answer of the statement sent read and let go (what it did goes with the rollback).
    void descarta()
    {
        if (enviado_) {
            enviado_ = false;
            c_.RecebeGrupos();
        }
    }

private:
    kt::Connection& c_;
    const bool envia_;
    bool enviado_ = false;
};

// The changes from `desde` to `ate` (of the order given), with their values.
using ParteDasAlteracoes = std::function<std::span<const kt::PendingChange>(size_t desde, size_t ate)>;

// One part of the rows, as many as a statement takes: each run of rows that write the same
// columns, bound the same way, in one statement of arrays, or as rows of values.
void insereParte(kt::ClientDataSet& ds, kt::Connection& c, EnvioDeLinhas& envio, const QString& tabela,
                 const TiposDaTabela& tipos, std::span<const kt::PendingChange> alteracoes)
{
    size_t i = 0;
    LinhaLigada linha;
    ligaLinha(ds, alteracoes[0], linha);
    while (i < alteracoes.size()) {
        const std::vector<ColunaDaLinha> colunas = linha.colunas;
        QStringList nomes, expressoes;
        colunasDaCorrida(ds, colunas, tipos, nomes, expressoes);
        const bool porArrays = !expressoes.isEmpty();
        // The run: the rows from i that write the same columns, bound the same way; the row
        // after it is left bound in `linha` for the next run.
        std::vector<QByteArray> listas(porArrays ? colunas.size() : 0, QByteArray("{"));
        size_t fim = i;
        for (;;) {
            for (size_t k = 0; k < listas.size(); ++k)
                kt::PoeNoArray(listas[k], linha.valores[k]);
            if (++fim == alteracoes.size())
                break;
            ligaLinha(ds, alteracoes[fim], linha);
            if (!(linha.colunas == colunas) || fim - i >= DadosRetorno::kLinhasPorComando)
                break;
        }
        if (!porArrays) {
            envio.confere();
            insereComoValores(c, tabela, nomes, colunas, alteracoes, i, fim);
            i = fim;
            continue;
        }
        std::vector<QVariant> valores;
        for (QByteArray& lista : listas) {
            lista += '}';
            valores.push_back(QString::fromUtf8(lista));
            lista = QByteArray();
        }
        // Unnested side by side in the select list, every array of the same length: the rows
        // come one at a time, where unnest in FROM first copies each array out whole.
        envio.executa(QStringLiteral("INSERT INTO %1 (%2) SELECT %3")
                          .arg(tabela, nomes.join(QStringLiteral(", ")), expressoes.join(QStringLiteral(", "))),
                      std::move(valores));
        i = fim;
    }
}

bool insereEmLote(kt::ClientDataSet& ds, const std::vector<kt::DataSet::PendingRef>& ordem, const ParteDasAlteracoes& parte)
{
    kt::Provider* provider = ds.GetProvider();
    if (!provider || ds.CheckRights || provider->BeforeUpdateRecord || ordem.empty())
        return false;
    for (const kt::DataSet::PendingRef& a : ordem)
        if (a.status != kt::UpdateStatus::Inserted)
            return false;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).Flags.inUpdate && !kt::IsIdentifier(ds.Fields(i).FieldName()))
            return false;   // the provider says why, row by row
    const QString tabela = provider->UpdateTableName();
    kt::Connection& c = provider->GetConnection();

    kt::TransacaoPropria transacao(c);
    c.Savepoint("kt_linhas_lote");
    EnvioDeLinhas envio(c);
    try {
        const TiposDaTabela tipos = tiposDaTabela(c, tabela);
        // A part of the rows at a time: their values are made for the part only.
        for (size_t desde = 0; desde < ordem.size(); desde += DadosRetorno::kLinhasPorComando)
            insereParte(ds, c, envio, tabela, tipos, parte(desde, std::min(ordem.size(), desde + DadosRetorno::kLinhasPorComando)));
        envio.confere();
        c.ReleaseSavepoint("kt_linhas_lote");
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (...) {
        try {
            envio.descarta();
            c.RollbackToSavepoint("kt_linhas_lote");
            c.ReleaseSavepoint("kt_linhas_lote");
        } catch (const std::exception&) {
            // The statement's own error is the one to report.
        }
        throw;
    }
    transacao.Commit();
    for (const kt::DataSet::PendingRef& a : ordem)
        ds.CommitChange(a.rowId, a.status);
    return true;
}

} // namespace

bool InsereEmLote(kt::ClientDataSet& ds, const std::vector<kt::PendingChange>& alteracoes)
{
    std::vector<kt::DataSet::PendingRef> ordem;
    ordem.reserve(alteracoes.size());
    for (const kt::PendingChange& a : alteracoes)
        ordem.push_back({a.rowId, a.status});
    return insereEmLote(ds, ordem, [&alteracoes](size_t desde, size_t ate) {
        return std::span<const kt::PendingChange>(alteracoes).subspan(desde, ate - desde);
    });
}

bool InsereEmLote(kt::ClientDataSet& ds, const std::vector<kt::DataSet::PendingRef>& ordem)
{
    std::vector<kt::PendingChange> parte;
    return insereEmLote(ds, ordem, [&ds, &ordem, &parte](size_t desde, size_t ate) {
        parte.clear();
        for (size_t i = desde; i < ate; ++i)
            parte.push_back(ds.PendingChangeOf(ordem[i]));
        return std::span<const kt::PendingChange>(parte);
    });
}

QString MesmaConta(const QString& parametro)
{
    const QString p = QStringLiteral("CAST(:%1 AS varchar)").arg(parametro);
    const auto numero = [](const QString& e) {
        return QStringLiteral("CASE WHEN trim(%1) ~ '^[0-9]+$' THEN CAST(trim(%1) AS numeric) END").arg(e);
    };
    return QStringLiteral("(trim(c.numero_conta) = trim(%1) OR %2 = %3)").arg(p, numero(QStringLiteral("c.numero_conta")), numero(p));
}

double DadosRetorno::ProximoSequencial(const QString& nome) const { return ::ProximoSequencial(conexao_, nome); }

DadosRetorno::DadosRetorno(kt::Connection& conexao, Ligacao& ligacao)
    : qryRetorno(&conexao, QStringLiteral("qryRetorno")),
      dspRetorno(&qryRetorno),
      cdsRetorno(QStringLiteral("cdsRetorno"), &dspRetorno),
      qryErros(&conexao, QStringLiteral("qryErros")),
      dspErros(&qryErros),
      cdsErros(QStringLiteral("cdsErros"), &dspErros),
      qryLog(&conexao, QStringLiteral("qryLog")),
      dspLog(&qryLog),
      cdsLog(QStringLiteral("cdsLog"), &dspLog),
      qryLogItem(&conexao, QStringLiteral("qryLogItem")),
      dspLogItem(&qryLogItem),
      cdsLogItem(QStringLiteral("cdsLogItem"), &dspLogItem),
      qryBanco(&conexao, QStringLiteral("qryBanco")),
      qryContaCorrente(&conexao, QStringLiteral("qryContaCorrente")),
      Q_RetornoPlugBoleto(&conexao, QStringLiteral("Q_RetornoPlugBoleto")),
      DSP_RetornoPlugBoleto(&Q_RetornoPlugBoleto),
      CDS_RetornoPlugBoleto(QStringLiteral("CDS_RetornoPlugBoleto"), &DSP_RetornoPlugBoleto),
      conexao_(conexao),
      ligacao_(ligacao)
{
    dspRetorno.TableName = QStringLiteral("KEVRA_FIN.ARQUIVO_RETORNO");
    dspErros.TableName = QStringLiteral("KEVRA_FIN.LOG_RETORNO_ERRO");
    dspLog.TableName = QStringLiteral("KEVRA_FIN.LOG_RETORNO");
    dspLogItem.TableName = QStringLiteral("KEVRA_FIN.LOG_RETORNO_ITEM");

    // ---- return rows: defaults, company, immediate store
    qryRetorno.SetSQL(SqlLinhasRetorno());
    // A return of many rows is read a part at a time.
    qryRetorno.LinhasPorParte = 10000;
    qryRetorno.AfterOpen = [this](kt::DataSet& ds) {
        kt::SetKeyFields(ds, {QStringLiteral("ID_ARQUIVO_RETORNO")});
        kt::SetFieldFlags(ds,
                          {QStringLiteral("NOME"), QStringLiteral("DESC_SITUACAO"), QStringLiteral("SITUACAO"),
                           QStringLiteral("REJEITADO"), QStringLiteral("VALOR_ABERTO"), QStringLiteral("VALOR_LIQUIDAR_RETORNO"),
                           QStringLiteral("LAYOUT_REMESSA"), QStringLiteral("LAYOUT_RETORNO"), QStringLiteral("DATA_BAIXA"),
                           QStringLiteral("PAGO_PIX")},
                          kt::ProviderFlags{false, false, false});
    };
    // The defaults that are the same for every row: a new row starts with them.
    for (const kt::ColunaRetorno& c : kt::kColunasArquivoRetorno) {
        if (c.inicial == kt::ColunaRetorno::Inicial::Zero)
            cdsRetorno.SetNewRowValue(QString::fromLatin1(c.nome).toUpper(), QVariant::fromValue<qint64>(0));
        else if (c.inicial == kt::ColunaRetorno::Inicial::Sim)
            cdsRetorno.SetNewRowValue(QString::fromLatin1(c.nome).toUpper(), QStringLiteral("S"));
    }
    cdsRetorno.SetNewRowValue(QStringLiteral("COMPLEMENTO"), QVariant(QString()));
    cdsRetorno.SetNewRowValue(QStringLiteral("DATA_OPERACAO"), QVariant());
    cdsRetorno.AfterInsert = [this](kt::DataSet& ds) {
        const auto campo = [&ds](const char* nome) -> kt::Field& { return ds.FieldByName(QString::fromLatin1(nome)); };
        // Stored together, the rows take their keys when stored (GravaLinhas).
        if (!emLote_)
            campo("ID_ARQUIVO_RETORNO").SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_ARQUIVO_RETORNO")));
        campo("SEQUENCIAL_RETORNO").SetAsFloat(retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    };
    cdsRetorno.BeforePost = [this](kt::DataSet& ds) {
        kt::Field& empresa = ds.FieldByName(QStringLiteral("CODIGO_EMPRESA"));
        if (empresa.IsNull() || empresa.AsFloat() == 0)
            empresa.SetAsFloat(retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    };
    cdsRetorno.AfterPost = [this](kt::DataSet&) {
        if (!emLote_)
            cdsRetorno.ApplyUpdates(-1);
    };
    cdsRetorno.BeforeOpen = [this](kt::DataSet&) { avisadas_.clear(); };
    cdsRetorno.OnReconcileError = [this](kt::ClientDataSet&, kt::ReconcileRow& linha, const kt::ReconcileError& e) {
        return linhaRecusada(linha, e);
    };

    // ---- error rows: stored by processing, never here
    qryErros.SetSQL(sql("/*PRG #7884*/\n"
                        "SELECT e.linha, e.mensagem, e.id_log_retorno_erro, e.id_log_retorno\n"
                        "  FROM kevra_fin.log_retorno_erro e\n"
                        " WHERE e.id_log_retorno IN (SELECT l.id_log_retorno FROM kevra_fin.log_retorno l\n"
                        "                             WHERE l.sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric))\n"
                        " ORDER BY e.linha, e.id_log_retorno_erro"));
    qryErros.AfterOpen = [](kt::DataSet& ds) { kt::SetKeyFields(ds, {QStringLiteral("ID_LOG_RETORNO_ERRO")}); };

    // ---- the import log row and its items
    qryLog.SetSQL(sql("/*PRG #7884*/ SELECT * FROM kevra_fin.log_retorno"
                      " WHERE sequencial_retorno = CAST(:SEQUENCIAL_RETORNO AS numeric) ORDER BY id_log_retorno"));
    qryLog.BeforeOpen = [this](kt::DataSet&) {
        qryLog.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    };
    qryLog.AfterOpen = [](kt::DataSet& ds) { kt::SetKeyFields(ds, {QStringLiteral("ID_LOG_RETORNO")}); };
    cdsLog.AfterInsert = [this](kt::DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_LOG_RETORNO")).SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO")));
        ds.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
        ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(DataHoraServidor(conexao_));
        ds.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(0);
    };
    cdsLog.AfterPost = [this](kt::DataSet&) { LogGravado(); };
    cdsLog.OnReconcileError = [this](kt::ClientDataSet&, kt::ReconcileRow&, const kt::ReconcileError& e) {
        recusaLog_ = e.message;
        return kt::ReconcileAction::Skip;
    };
    qryLogItem.SetSQL(sql("/*PRG #7884*/ SELECT * FROM kevra_fin.log_retorno_item"
                          " WHERE id_log_retorno = CAST(:ID_LOG_RETORNO AS numeric) ORDER BY id_log_retorno_item"));
    qryLogItem.AfterOpen = [](kt::DataSet& ds) { kt::SetKeyFields(ds, {QStringLiteral("ID_LOG_RETORNO_ITEM")}); };

    // ---- bank, accounts and the service rows
    qryBanco.SetSQL(SqlBanco());
    qryContaCorrente.SetSQL(SqlContaCorrente());
    Q_RetornoPlugBoleto.SetSQL(SqlLinhasServico());
    Q_RetornoPlugBoleto.BeforeOpen = [this](kt::DataSet&) {
        Q_RetornoPlugBoleto.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO"))
            .SetAsFloat(retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    };
    CDS_RetornoPlugBoleto.LogChanges = false;   // the ticks live only in the window
}

void DadosRetorno::GravaItensDoLog()
{
    kt::ClientDataSet& itens = cdsLogItem;
    if (itens.Active()) {
        itens.CheckBrowseMode();
        itens.DisableControls();
        const auto religa = qScopeGuard([&itens] { itens.EnableControls(); });
        // The changes without their values: those are made a part at a time as they are stored.
        if (InsereEmLote(itens, itens.PendingOrder()))
            return;
    }
    itens.ApplyUpdates(0);
}

void DadosRetorno::GravaLinhas()
{
    kt::ClientDataSet& ds = cdsRetorno;
    if (!ds.Active())
        return;
    ds.CheckBrowseMode();
    // The changes without their values: those are made a part at a time as they are stored.
    const std::vector<kt::DataSet::PendingRef> alteracoes = ds.PendingOrder();
    if (alteracoes.empty())
        return;
    // One view reset for the whole store, as one ApplyUpdates gives.
    ds.DisableControls();
    const auto religa = qScopeGuard([&ds] { ds.EnableControls(); });
    const int chave = ds.FieldIndex(QStringLiteral("ID_ARQUIVO_RETORNO"));
    std::vector<qint64> semChave;
    for (const kt::DataSet::PendingRef& a : alteracoes)
        if (chave >= 0 && a.status == kt::UpdateStatus::Inserted && nulo(ds.ValueOf(a.rowId, chave)))
            semChave.push_back(a.rowId);
    const std::vector<double> chaves =
        ProximosSequenciais(conexao_, QStringLiteral("KEVRA_FIN.SQ_ARQUIVO_RETORNO"), static_cast<int>(semChave.size()));
    for (size_t i = 0; i < semChave.size(); ++i)
        ds.SetPendingValue(semChave[i], chave, chaves[i]);
    try {
        if (InsereEmLote(ds, alteracoes))
            return;
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const kt::DatabaseError& e) {
        // A deadlock or a serialization failure refuses no row: the caller runs again.
        if (e.sqlState() == QLatin1String("40P01") || e.sqlState() == QLatin1String("40001"))
            throw;
        // Some row was refused: one by one, each refusal is reconciled with its row.
    }
    ds.ApplyUpdates(-1);
}

void DadosRetorno::AbreLinhas(double sequencialRetorno)
{
    cdsRetorno.Close();
    qryRetorno.ParamByName(QStringLiteral("sequencial_retorno")).SetAsFloat(sequencialRetorno);
    cdsRetorno.Open();
}

double DadosRetorno::RetornoExibido()
{
    return qryRetorno.ParamByName(QStringLiteral("sequencial_retorno")).Value().toDouble();
}

void DadosRetorno::RecarregaErros(double sequencialRetorno)
{
    cdsErros.Close();
    qryErros.ParamByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(sequencialRetorno);
    cdsErros.Open();
}

void DadosRetorno::RecarregaLogs(double sequencialRetorno)
{
    cdsLog.Close();
    cdsLog.Open();
    cdsLogItem.Close();
    qryLogItem.ParamByName(QStringLiteral("ID_LOG_RETORNO"))
        .SetAsFloat(cdsLog.IsEmpty() ? 0 : cdsLog.FieldByName(QStringLiteral("ID_LOG_RETORNO")).AsFloat());
    cdsLogItem.Open();
    RecarregaErros(sequencialRetorno);
}

void DadosRetorno::AbreBanco(double codigoBanco)
{
    qryBanco.Close();
    qryBanco.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(codigoBanco);
    qryBanco.Open();
}

void DadosRetorno::LogGravado()
{
    kt::ClientDataSet& r = retorno();
    const bool emEdicao = editando(r);
    const bool emDia = r.CurrentUpdateStatus() == kt::UpdateStatus::Unmodified;
    if (!emEdicao)
        r.Edit();
    const double importados = cdsLog.FieldByName(QStringLiteral("IMPORTADOS")).AsFloat();
    const double rejeitados = cdsLog.FieldByName(QStringLiteral("REJEITADOS")).AsFloat();
    r.FieldByName(QStringLiteral("REGISTROS_IMPORTADOS")).SetAsFloat(importados);
    r.FieldByName(QStringLiteral("REGISTROS_REJEITADOS")).SetAsFloat(rejeitados);
    r.FieldByName(QStringLiteral("TOTAL_REGISTROS")).SetAsFloat(importados + rejeitados);
    r.FieldByName(QStringLiteral("PROCESSADO")).SetValue(cdsLog.FieldByName(QStringLiteral("PROCESSADO")).Value());
    if (!emEdicao) {
        // Only columns the table does not hold changed: the row stays as stored, and is
        // not left in edit for the window's close to ask about.
        r.Post();
        if (emDia)
            r.CommitChange(r.CurrentRowId(), kt::UpdateStatus::Modified);
    }
    recusaLog_.clear();
    cdsLog.ApplyUpdates(-1);
    if (!recusaLog_.isEmpty())
        throw Erro(QStringLiteral("O registro de importação do retorno não foi gravado no banco de dados:\r") + recusaLog_);
}

kt::ReconcileAction DadosRetorno::linhaRecusada(const kt::ReconcileRow& linha, const kt::ReconcileError& recusa)
{
    if (avisadas_.insert(linha.rowId).second) {
        const int indice = cdsRetorno.FieldIndex(QStringLiteral("LINHA"));
        QVariant numero;
        if (indice >= 0 && static_cast<size_t>(indice) < linha.newValues.size() && linha.newValues[static_cast<size_t>(indice)])
            numero = *linha.newValues[static_cast<size_t>(indice)];
        else if (indice >= 0 && static_cast<size_t>(indice) < linha.oldValues.size() && linha.oldValues[static_cast<size_t>(indice)])
            numero = *linha.oldValues[static_cast<size_t>(indice)];
        ligacao_.ExibeMensagem(QStringLiteral("A linha %1 do retorno não foi gravada no banco de dados e continua na lista, em itálico, "
                                              "como não gravada.\r\r%2")
                                   .arg(kt::VariantToStr(numero), recusa.message),
                               erro);
    }
    // Kept pending: the next store sends it again.
    return kt::ReconcileAction::Skip;
}

} // namespace retorno
