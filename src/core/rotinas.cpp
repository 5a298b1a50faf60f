#include "core/rotinas.h"

#include <map>
#include <vector>

#include "core/db/query.h"
#include "core/erros.h"

using kt::Query;

QDateTime DataHoraServidor(kt::Connection& conexao)
{
    // The statement's own clock, not the transaction's start.
    Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT date_trunc('second', clock_timestamp())::timestamp AS \"Data\""));
    q.Open();
    return q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QString BuscaUsuarioBanco(kt::Connection& conexao)
{
    Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT session_user AS \"USER\""));
    q.Open();
    return q.FieldByName(QStringLiteral("USER")).AsString();
}

QVariant BuscaEmpresaAtual(kt::Connection& conexao)
{
    Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT pkg_kevra.get_empresa() AS empresa"));
    q.Open();
    kt::Field& f = q.FieldByName(QStringLiteral("EMPRESA"));
    return QVariant(f.AsInteger());
}

double ProximoSequencial(kt::Connection& conexao, const QString& sequencia)
{
    const QString nome = sequencia.trimmed();
    const QString mensagem = QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!");
    if (!kt::IsIdentifier(nome))
        throw Erro(mensagem);
    try {
        Query q(&conexao);
        q.SetSQL(QStringLiteral("SELECT nextval(CAST(:sequencia AS text)::regclass) AS sequencial"));
        q.ParamByName(QStringLiteral("sequencia")).SetAsString(nome);
        q.Open();
        return q.FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
    } catch (const kt::ConnectionLost&) {
        throw;   // the session is gone, not the sequence: the job ends saying so
    } catch (const std::exception&) {
        throw Erro(mensagem);
    }
}

QVariant BuscaValorCampo(kt::Connection& conexao, const QString& tabela, const QString& campo, const QString& campoChave,
                         const QString& filtro, const QVariant& valorChave)
{
    for (const QString& nome : {tabela, campo, campoChave})
        if (!kt::IsIdentifier(nome.trimmed()))
            throw Erro(QStringLiteral("Nome inválido em BuscaValorCampo: '%1'").arg(nome));
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1").arg(campo, tabela, campoChave);
    if (!filtro.isEmpty())
        sql += QStringLiteral("\nAND (%1)").arg(filtro);
    Query q(&conexao);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("1")).SetValue(valorChave);
    q.Open();
    if (q.IsEmpty())
        return QVariant();
    return QVariant(q.Fields(0).AsString());
}

QVariant BuscaConfiguracao(kt::Connection& conexao, const QString& campo)
{
    if (!kt::IsIdentifier(campo.trimmed()))
        throw Erro(QStringLiteral("Nome inválido de configuração: '%1'").arg(campo));
    Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT %1 FROM kevra.config_kevra").arg(campo));
    q.Open();
    if (q.IsEmpty())
        return QVariant();
    return q.FieldByName(campo.trimmed().section(u'.', -1)).Value();
}

std::optional<QImage> BuscaLogotipoEmpresa(kt::Connection& conexao)
{
    try {
        Query q(&conexao);
        q.SetSQL(QStringLiteral("SELECT logotipo FROM kevra_fis.empresa\n WHERE codigo_empresa = pkg_kevra.get_empresa()"));
        q.Open();
        if (q.IsEmpty() || q.Fields(0).IsNull())
            return std::nullopt;
        QImage img;
        if (!img.loadFromData(q.Fields(0).AsBytes()))
            return std::nullopt;
        return img;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ExisteHomologacaoBoleto(kt::Connection& conexao, double sequencial_conta_corrente, double id_especie_cobranca)
{
    Query q(&conexao);
    q.SetSQL(QStringLiteral(
        "SELECT versao_patch, COALESCE(homologado, 0) AS homologado, chave_remessa_retorno\n"
        "  FROM kevra_fin.homologacao_boleto\n"
        " WHERE id_especie_cobranca = :id_especie_cobranca\n"
        "   AND sequencial_conta_corrente = :sequencial_conta_corrente"));
    q.ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(id_especie_cobranca);
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(sequencial_conta_corrente);
    q.Open();
    return !q.IsEmpty();
}

namespace {

// The key lists this session holds, as the connection knows them, with the values given to
// each: rows of KEVRA.CLAUSULA_IN are private to the session, so a session lost while one
// is filled ends the job using it, and the list is put back on the new session before its
// next statement (a window's lookups read theirs long after filling them).
struct ListaDaSessao {
    int estado = 0;
    std::vector<QVariant> valores;
};

std::map<int, ListaDaSessao>& listasDaSessao()
{
    static std::map<int, ListaDaSessao> l;
    return l;
}

// The column of CLAUSULA_IN that holds a value of this type; empty for a type it cannot.
const char* colunaClausulaIn(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return nullptr;
    switch (valor.typeId()) {
    case QMetaType::SChar:      // 8-bit and 64-bit integers are what the type mapping delivers
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return "NUMERO";
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return "DATA";
    case QMetaType::QString:
        return "CARACTER";
    default:
        return nullptr;
    }
}

// The list's values inserted again on a new session, a few hundred rows a statement.
void refazLista(kt::Connection& c, int chave)
{
    const auto it = listasDaSessao().find(chave);
    if (it == listasDaSessao().end())
        return;
    constexpr size_t kPorComando = 500;
    for (const char* coluna : {"NUMERO", "DATA", "CARACTER"}) {
        std::vector<QVariant> valores{chave};
        QByteArray sql;
        const auto envia = [&] {
            if (valores.size() <= 1)
                return;
            try {
                c.execRaw(QByteArray("INSERT INTO KEVRA.CLAUSULA_IN ( CHAVE , ") + coluna + " ) VALUES " + sql, valores);
            } catch (const kt::ConnectionLost&) {
                throw;
            } catch (const Erro& e) {
                throw Erro(QStringLiteral("A conexão com o banco de dados foi perdida e refeita, mas a lista de chaves %1 "
                                          "não pôde ser refeita na nova conexão (%2). Feche a janela em uso e abra-a de novo.")
                               .arg(chave)
                               .arg(e.mensagem()));
            }
            valores.resize(1);
            sql.clear();
        };
        for (const QVariant& v : it->second.valores) {
            if (qstrcmp(colunaClausulaIn(v), coluna) != 0)
                continue;
            valores.push_back(v);
            sql.append(sql.isEmpty() ? "" : ", ").append("( $1 , $").append(QByteArray::number(valores.size())).append(" )");
            if (valores.size() > kPorComando)
                envia();
        }
        envia();
    }
}

} // namespace

void LimpaClausulaIn(kt::Connection& conexao, int chave)
{
    if (auto it = listasDaSessao().find(chave); it != listasDaSessao().end()) {
        conexao.ReleaseState(it->second.estado);
        listasDaSessao().erase(it);
    }
    Query q(&conexao);
    q.SetSQL(QStringLiteral("DELETE FROM kevra.clausula_in WHERE chave = :chave"));
    q.ParamByName(QStringLiteral("chave")).SetAsInteger(chave);
    q.ExecSQL();
}

void EmModoReplicacao(kt::Connection& conexao, const std::function<void()>& f)
{
    Query modo(&conexao);
    modo.SetSQL(QStringLiteral("CALL pkg_rpl.enable_replication_mode()"));
    modo.ExecSQL();
    modo.SetSQL(QStringLiteral("CALL pkg_rpl.disable_replication_mode()"));
    try {
        f();
    } catch (...) {
        // The session must not stay in replication mode after a failed update.
        try {
            modo.ExecSQL();
        } catch (const std::exception&) {
        }
        throw;
    }
    modo.ExecSQL();
}

void InsereClausulaIn(kt::Connection& conexao, int chave, const QVariant& valor)
{
    const char* coluna = colunaClausulaIn(valor);
    if (!coluna)
        throw Erro(QStringLiteral("Tipo de dado inválido!"));
    Query q(&conexao);
    q.SetSQL(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN ( CHAVE , \n") + QString::fromLatin1(coluna) +
             (qstrcmp(coluna, "DATA") == 0 ? QStringLiteral(" )") : QStringLiteral(" ) ")) +
             QStringLiteral("\nVALUES ( :CHAVE , :DADOS )"));
    q.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(chave);
    q.ParamByName(QStringLiteral("DADOS")).SetValue(valor);
    q.ExecSQL();
    kt::Connection& c = conexao;
    ListaDaSessao& lista = listasDaSessao()[chave];
    if (!c.StateLive(lista.estado)) {
        // A list of a session gone (and not put back) starts again with this value.
        c.ReleaseState(lista.estado);
        lista.valores.clear();
        lista.estado = c.HoldState(QStringLiteral("lista de chaves %1").arg(chave),
                                   [chave](kt::Connection& nova) { refazLista(nova, chave); });
    }
    lista.valores.push_back(valor);
}

QString SubstituiTexto(const QString& texto, const QString& procura, const QString& troca)
{
    if (procura.isEmpty())
        return texto;
    QString r = texto;
    r.replace(procura, troca, Qt::CaseSensitive);
    return r;
}

QStringList SeparaTexto(const QString& texto, const QString& delimitadores)
{
    QString t = texto;
    t.remove(u'\r');
    t.remove(u'\n');
    QStringList partes;
    if (t.isEmpty())
        return partes;
    QString atual;
    for (QChar c : t) {
        if (delimitadores.contains(c)) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes << atual;
    return partes;
}

bool NomeArquivoSimples(const QString& nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return false;
    // Control characters of any kind (C0, DEL, C1) never belong to a name a clerk reads.
    for (const QChar c : nome)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return false;
    return true;
}
