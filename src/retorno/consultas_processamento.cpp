/*
 * Small database lookups and writes made while a bank return is processed, plus the decoding and
 * storing of the return file's text. The lookups of one number go through primeiroValor and
 * numeroOuZero, so a missing row and a null column both come out as 0. The file text has a single
 * reader, PartesDoTextoArquivoRetorno; storing and summarising the text both consume its parts, so
 * they see the same characters. TravaRetorno and GravaTextoArquivoRetorno count on a transaction
 * the caller already has open: the first for its row lock to last, the second for its temporary
 * table to survive between statements.
 */
#include "retorno/consultas_processamento.h"

#include "contas_cobranca/contas_cobranca.h"
#include "core/erros.h"
#include "core/erros_sistema.h"
#include "core/formato.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using Parametros = QMap<QString, QVariant>;

// The cast fixes the parameter's type in the SQL itself, so the key is compared as numeric
// although the C++ side carries it as a double.
const QString kBorderoDoTitulo = QStringLiteral("SELECT sequencial_bordero FROM kevra_fin.titulo_receber"
                                                " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)");

// First column of the first row. With no row it gives an invalid QVariant, whose isNull() is true,
// so callers cannot tell "no row" from "null column"; a query that needs the difference must
// settle it in its SQL, as TipoBaixaFactoring does.
QVariant primeiroValor(kt::Connection& conexao, const QString& sql, const Parametros& parametros)
{
    kt::Query q(&conexao);
    retorno::PreparaConsulta(q, sql, parametros);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
}

double numeroOuZero(const QVariant& v) { return v.isNull() ? 0 : kt::VariantToFloat(v); }

// For statements without rows to read. The number of rows touched is not reported, so an UPDATE
// that matches nothing returns like one that matched.
void executa(kt::Connection& conexao, const QString& sql, const Parametros& parametros)
{
    kt::Query q(&conexao);
    retorno::PreparaConsulta(q, sql, parametros);
    q.ExecSQL();
}

double num(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }

} // namespace

namespace retorno {

// The SQL goes in before the values because the parameters are looked up by name in it. A name
// used several times in the text, such as :EMPRESA, has one entry in the map.
void PreparaConsulta(kt::Query& q, const QString& sql, const QMap<QString, QVariant>& parametros)
{
    q.SetSQL(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
}


QString TipoRemessaContaRetorno(kt::Connection& conexao, const kt::DataSet& retorno, double empresa)
{
    double chave = num(retorno.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")));
    // Written as a negation so that zero, a negative key and NaN all lead to the search by account
    // number.
    if (!(chave > 0)) {
        qint64 numero = 0;
        kt::TryStrToInt64(retorno.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed(), numero);
        // The CASE keeps the cast away from account numbers that are not all digits: they become
        // null and match nothing, where a bare cast would make the whole query fail. An extra AND
        // condition would not do, as PostgreSQL may evaluate those in any order. Comparing as
        // numbers lets a stored "00123" match 123. When several accounts fit, the lowest key wins,
        // so the answer does not vary between runs.
        chave = numeroOuZero(primeiroValor(conexao,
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
    // The search may have left the key at 0; the type is then empty, without a second query.
    return chave > 0 ? TipoRemessaConta(conexao, chave) : QString();
}

double BorderoTitulo(kt::Connection& conexao, double titulo)
{
    return numeroOuZero(primeiroValor(conexao, kBorderoDoTitulo, {{QStringLiteral("TITULO"), titulo}}));
}

int RetornadoCartCobranca(kt::Connection& conexao, double ASequencial)
{
    return static_cast<int>(numeroOuZero(
        primeiroValor(conexao, QStringLiteral("SELECT COALESCE(retornado_carteira_cobranca, 0) FROM kevra_fin.titulo_receber"
                                              " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)"),
                      {{QStringLiteral("TITULO"), ASequencial}})));
}

// Several banks may map the same instruction; the lowest codigo_banco is the only mapping looked
// at, even when its collection types rule it out and a later one would fit.
int RetornaTitCartCobranca(kt::Connection& conexao, double ACod, double ATipoCobranca1, double ATipoCobranca2)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT COALESCE(retorna_tit_carteira_cobranca, 0) AS flag, tipo_cobranca1, tipo_cobranca2\n"
                            "  FROM kevra_fin.instrucao_banco WHERE codigo_instrucao_cobranca = CAST(:CODIGO AS numeric)\n"
                            " ORDER BY codigo_banco LIMIT 1"));
    q.ParamByName(QStringLiteral("CODIGO")).SetValue(ACod);
    q.Open();
    if (q.IsEmpty())
        return 0;
    const int flag = q.Fields(0).AsInteger();
    // Only flag 1 depends on the collection types; another value goes back as stored.
    if (flag != 1)
        return flag;
    // A collection type the mapping names must be the row's.
    const auto difere = [](const kt::Field& tipo, double daLinha) {
        // An empty type accepts any row. "2" accepts a row with 2 and refuses one with 3, and a
        // text that is not a number refuses every row.
        const QString t = tipo.AsString().trimmed();
        double n = 0;
        return !t.isEmpty() && (!kt::TryStrToFloat(t, n) || n != daLinha);
    };
    // The conditional binds looser than ||, so this reads (either type differs) ? 0 : 1.
    return difere(q.Fields(1), ATipoCobranca1) || difere(q.Fields(2), ATipoCobranca2) ? 0 : 1;
}

// Both sources are asked in one statement. A factoring row with a null tipo_baixa yields 0 through
// the inner COALESCE, and that 0 stops the outer one; only a missing row yields null and lets the
// company's default through. Dropping the inner COALESCE would turn an empty type into the
// default.
double TipoBaixaFactoring(kt::Connection& conexao, double factoring, double empresa)
{
    // The factoring's row, when there is one, decides (an empty type in it is none).
    return numeroOuZero(primeiroValor(conexao,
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

// The count makes an unknown settlement type and one of another kind give the same 0.
double TipoBaixaRecebeFatura(kt::Connection& conexao, double tipoBaixa)
{
    return numeroOuZero(primeiroValor(conexao, QStringLiteral("SELECT count(*) FROM kevra_fin.tipo_baixa"
                                                              " WHERE codigo_tipo_baixa = CAST(:TIPO AS numeric) AND tipo = 'N'"),
                                      {{QStringLiteral("TIPO"), tipoBaixa}})) > 0
               ? 1
               : 0;
}

namespace {

// The tail shared by the check and the update below, so both mean the same rows. It starts at FROM
// and has no final line break: a select list goes before it, and what follows must bring its own
// separator.
const QString kInstrucaoDoTitulo = QStringLiteral(
    "  FROM kevra_fin.instrucao_titulo\n"
    " WHERE sequencial_titulo_receber = CAST(:TITULO AS numeric)\n"
    "   AND codigo_instrucao_cobranca = CAST(:INSTRUCAO AS numeric)");

} // namespace

bool ExisteInstrucaoTitulo(kt::Connection& conexao, double titulo, double instrucao)
{
    return numeroOuZero(primeiroValor(conexao, QStringLiteral("SELECT count(*)\n") + kInstrucaoDoTitulo,
                                      {{QStringLiteral("TITULO"), titulo}, {QStringLiteral("INSTRUCAO"), instrucao}})) > 0;
}

void AtualizaDataInstrucaoTitulo(kt::Connection& conexao, double titulo, double instrucao)
{
    // The key is fetched first so that a title holding the same instruction twice gets the new
    // date on one row only, the one with the lowest key.
    const double chave = numeroOuZero(
        primeiroValor(conexao, QStringLiteral("SELECT sequencial_instrucao_receber\n") + kInstrucaoDoTitulo +
                          QStringLiteral("\n ORDER BY sequencial_instrucao_receber LIMIT 1"),
                      {{QStringLiteral("TITULO"), titulo}, {QStringLiteral("INSTRUCAO"), instrucao}}));
    executa(conexao, QStringLiteral("UPDATE kevra_fin.instrucao_titulo SET data = CAST(:DATA AS timestamp)"
                                    " WHERE sequencial_instrucao_receber = CAST(:CHAVE AS numeric)"),
            {{QStringLiteral("DATA"), DataHoraServidor(conexao)}, {QStringLiteral("CHAVE"), chave}});
}

// TravaRetorno compares with exactly this word: once it is written, a later lock of the return
// answers Processado even without a log row. Change the two together.
void GravaSituacaoPlugBoleto(kt::Connection& conexao, double retorno)
{
    executa(conexao, QStringLiteral("UPDATE kevra_fin.retorno SET situacao_plugboleto = 'Processado'"
                                    " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
            {{QStringLiteral("RETORNO"), retorno}});
}

QString TextoDuasCasas(double valor)
{
    // The digits the database receives (the shortest form that reads back as the same
    // double), rounded as it rounds them: on the double itself, 1.005 * 100 is 100.4999...
    char buf[400];
    // Fixed notation never yields an exponent, and 400 characters hold any finite double, about
    // 309 digits for the largest and some 330 characters for the tiniest. The sign is left out
    // here so that the rounding below meets digits only.
    const auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(valor), std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(valor, 'f', 2);
    QByteArray texto(buf, static_cast<qsizetype>(fim - buf));
    // A whole amount comes without a point: for "12" ponto becomes 2, taken before the point is
    // added, and the text becomes "12.".
    qsizetype ponto = texto.indexOf('.');
    if (ponto < 0) {
        ponto = texto.size();
        texto += '.';
    }
    // Guarantees three decimals to read whatever the length: "12." becomes "12.000" and "1.5"
    // becomes "1.5000".
    texto += "000";
    // The amount in cents, as digits, and the digit after them.
    QByteArray centavos = texto.left(ponto) + texto.mid(ponto + 1, 2);
    // The third decimal alone decides, whatever follows it. For 1.005 the cents are "100" and the
    // next digit is 5, giving "101"; for 1.0049 it is 4 and they stay "100".
    if (texto[ponto + 3] >= '5') {
        qsizetype i = centavos.size() - 1;
        // Carries through trailing nines. For 9.999 the cents "999" turn to "000", i ends at -1
        // and a leading 1 makes "1000", that is 10.00; for 1.299 the carry stops at the 2 and
        // gives "130".
        for (; i >= 0 && centavos[i] == '9'; --i)
            centavos[i] = '0';
        if (i < 0)
            centavos.prepend('1');
        else
            ++centavos[i];
    }
    // There is at least one digit before the point, so centavos has three or more and the left
    // part is never empty: 0.05 is "005" and comes out as "0.05".
    const QString r = QString::fromLatin1(centavos.left(centavos.size() - 2)) + u'.' + QString::fromLatin1(centavos.right(2));
    // Taken after rounding, so that -0.001 gives "0.00" and not "-0.00".
    const bool zero = centavos.count('0') == centavos.size();
    return valor < 0 && !zero ? u'-' + r : r;
}

// Only the last extension is replaced: "a.b.ret" becomes "a.b.BAK", and a name without one, "RET",
// becomes "RET.BAK". A bare name comes back with "./" before it, as QFileInfo::path() gives "."
// for it.
QString NomeArquivoProcessado(const QString& caminho)
{
    const QFileInfo f(caminho);
    const QString base = f.suffix().isEmpty() ? f.fileName() : f.completeBaseName();
    return f.path() + u'/' + base + QStringLiteral(".BAK");
}

// The QString given to parte is reused for the next part, so a callback that needs the text later
// must take its own copy. An exception from the callback ends the reading and reaches the caller.
void PartesDoTextoArquivoRetorno(const QString& caminho, const std::function<void(const QString&)>& parte)
{
    // Only a regular file, as every reading of a bank file.
    QFile f;
    AbreArquivoComum(caminho, f);
    const auto falhou = [&f, &caminho] {
        throw Erro(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDeArquivo(f)));
    };
    constexpr qint64 kBytesPorParte = qint64{4} << 20;
    // Left uninitialized because only the first lidos bytes of each read are looked at.
    QByteArray bytes(kBytesPorParte, Qt::Uninitialized);
    QString texto;
    for (;;) {
        const qint64 lidos = f.read(bytes.data(), kBytesPorParte);
        if (lidos < 0)
            falhou();
        // End of file. An empty file gets here on the first read, so parte is never called for it;
        // callers rely on that to tell it from a text cut to nothing.
        if (lidos == 0)
            return;
        // The text a statement's value carries ends at its first NUL.
        const char* nulo = static_cast<const char*>(std::memchr(bytes.constData(), 0, static_cast<size_t>(lidos)));
        // A NUL in the very first byte makes this 0, and parte still receives one empty text.
        const qint64 ate = nulo ? nulo - bytes.constData() : lidos;
        // Windows-1252 is one byte a character: a part may end at any byte.
        DecodificaAnsi(QByteArrayView(bytes.constData(), ate), texto);
        parte(texto);
        if (nulo)
            return;
    }
}

void GravaTextoArquivoRetorno(kt::Connection& conexao, const QString& caminho, double retorno)
{
    // The parts wait in a table of the transaction's own, and the return takes them joined
    // in one statement: the client holds one part at a time, not the file's whole text.
    kt::Connection& c = conexao;
    // ON COMMIT DROP makes an open transaction a precondition: with each statement committing by
    // itself, the table would be gone before the first INSERT.
    c.exec(QStringLiteral("CREATE TEMP TABLE kt_partes_arquivo (parte integer PRIMARY KEY, texto text NOT NULL) ON COMMIT DROP"));
    // Numbers the parts from 1 in reading order; string_agg joins them by this number, since a
    // table keeps no order of its own.
    int partes = 0;
    PartesDoTextoArquivoRetorno(caminho, [&](const QString& texto) {
        // An empty value would be bound as null: a text cut to nothing by a NUL is ''.
        c.exec(QStringLiteral("INSERT INTO pg_temp.kt_partes_arquivo (parte, texto)"
                              " VALUES (CAST(:P AS integer), COALESCE(CAST(:T AS text), ''))"),
               {{QStringLiteral("P"), ++partes}, {QStringLiteral("T"), texto}});
    });
    // An empty file leaves the column null, as its empty text did.
    executa(conexao, QStringLiteral("UPDATE kevra_fin.retorno"
                                    "   SET arquivo_retorno = (SELECT string_agg(texto, '' ORDER BY parte) FROM pg_temp.kt_partes_arquivo)"
                                    " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
            {{QStringLiteral("RETORNO"), retorno}});
    // Dropped here and not left to the commit, so that a second return stored in the same
    // transaction can create the table again.
    c.exec(QStringLiteral("DROP TABLE pg_temp.kt_partes_arquivo"));
}

// Each Windows-1252 character is one UTF-16 unit, so size() counts characters, and no character is
// split between parts: hashing the UTF-8 of the parts in turn gives the MD5 of the whole text.
ResumoDoTexto ResumoDoTextoArquivoRetorno(const QString& caminho)
{
    ResumoDoTexto r;
    QCryptographicHash md5(QCryptographicHash::Md5);
    bool algum = false;
    PartesDoTextoArquivoRetorno(caminho, [&](const QString& texto) {
        algum = true;
        r.caracteres += texto.size();
        md5.addData(texto.toUtf8());
    });
    // Depends on whether a part came, not on the length: a file starting with NUL has 0 characters
    // but is not vazio, matching the '' and the null that GravaTextoArquivoRetorno stores.
    r.vazio = !algum;
    r.md5 = QString::fromLatin1(md5.result().toHex());
    return r;
}

// Without a row for the key nothing is locked, and the answer then rests on the log alone:
// Processado or Pendente.
EstadoRetorno TravaRetorno(kt::Connection& conexao, double sequencialRetorno)
{
    const Parametros retorno{{QStringLiteral("RETORNO"), sequencialRetorno}};
    kt::Query trava(&conexao);
    PreparaConsulta(trava, QStringLiteral("SELECT COALESCE(excluido, 0), COALESCE(situacao_plugboleto, '') FROM kevra_fin.retorno"
                                  " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) FOR UPDATE"),
            retorno);
    trava.Open();
    // Read after the lock, by a statement of its own: what a run that held it committed.
    const bool processado =
        (!trava.IsEmpty() && trava.Fields(1).AsString() == QLatin1String("Processado")) ||
        numeroOuZero(primeiroValor(conexao, QStringLiteral("SELECT count(*) FROM kevra_fin.log_retorno"
                                                           " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) AND processado = 1"),
                                   retorno)) > 0;
    // Tested before the exclusion, so a return both processed and excluded answers Processado.
    if (processado)
        return EstadoRetorno::Processado;
    return !trava.IsEmpty() && trava.Fields(0).AsFloat() == 1 ? EstadoRetorno::Excluido : EstadoRetorno::Pendente;
}

QString DescricaoNoLog(const kt::DataSet& retorno)
{
    // A column the list lacks gives an empty text instead of an error, so the description can be
    // built from any dataset.
    const auto campo = [&retorno](const char* nome) {
        const kt::Field* f = retorno.FindField(QString::fromLatin1(nome));
        return f ? f->AsString() : QString();
    };
    return QStringLiteral("retorno %1, conta %2").arg(campo("SEQUENCIAL_RETORNO"), campo("SEQUENCIAL_CONTA_CORRENTE"));
}

QList<qint64> LinhasGravadasDoRetorno(kt::Connection& conexao, double sequencialRetorno)
{
    // The fixed order lets two readings be compared as lists, one taken before the lock and one
    // under it.
    const kt::Result r = conexao.exec(QStringLiteral("SELECT id_arquivo_retorno FROM kevra_fin.arquivo_retorno"
                                                     " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) ORDER BY 1"),
                                      {{QStringLiteral("RETORNO"), sequencialRetorno}});
    QList<qint64> chaves;
    chaves.reserve(r.rows());
    // Converted from the text to a 64-bit integer, not through a double, which would lose
    // exactness above 2^53.
    for (int i = 0; i < r.rows(); ++i)
        chaves << QByteArray(r.text(i, 0)).toLongLong();
    return chaves;
}

bool ConflitoDeTransacoes(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for an exception of another kind, which then
    // counts as no conflict. PostgreSQL has already aborted the transaction in both states, so a
    // retry must start it over from the beginning.
    const auto* erro = dynamic_cast<const kt::DatabaseError*>(&e);
    return erro && (erro->sqlState() == QLatin1String("40P01") || erro->sqlState() == QLatin1String("40001"));
}

} // namespace retorno
