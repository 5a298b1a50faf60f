/*
 * Builds the SQL for listing, searching and reporting bank remittances, and runs the rules around
 * them: finding accounts, numbering, naming, reserving and deleting. The Sql functions only return
 * text with named parameters, while the functions that take a connection execute at once and turn
 * rows into plain values. NumeroRemessaSobTrava chooses between the two numbering rules and has to
 * run inside the transaction that saves the remittance. RemessasEmUso keeps a process-wide map of
 * reserved remittances, backed by PostgreSQL advisory locks. ExcluiRemessasZeradas consults both
 * the map and the locks, so an empty remittance that a window is still filling is not deleted.
 */
#include "remessa/regras_remessa.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"

#include <QStringList>

#include <map>

namespace remessa {

namespace {

// A missing row, a NULL and a text that is not a number all come back as 0, so a caller that must
// tell them apart has to check the result itself, as ProximoNumeroRemessa does with rows().
double numero(const kt::Result& r, int linha = 0, int coluna = 0)
{
    if (r.rows() <= linha || r.isNull(linha, coluna))
        return 0;
    return QString::fromUtf8(r.text(linha, coluna)).toDouble();
}

// A number typed or stored as text, compared as a number when it is digits only.
QString comoNumero(const QString& e)
{
    // The CASE tests the digits before the cast because casting other text to numeric would raise
    // an error. '00123' becomes 123, while '123-4' becomes NULL, and a comparison with NULL never
    // matches.
    return QStringLiteral("CASE WHEN trim(%1) ~ '^[0-9]+$' THEN CAST(trim(%1) AS numeric) END").arg(e);
}

// The account number of the statement (alias c) is the text :NUMERO_CONTA, or the same number.
QString mesmoNumero()
{
    // The explicit cast gives the parameter a type wherever it is repeated in the condition.
    const QString p = QStringLiteral("CAST(:NUMERO_CONTA AS varchar)");
    // With '0123' stored and '123' typed the texts differ but both numbers are 123, so the account
    // matches; '12-3' matches by exact text alone. The outer parentheses keep the OR together when
    // callers append this after an AND.
    return QStringLiteral("(c.numero_conta = %1 OR %2 = %3)").arg(p, comoNumero(QStringLiteral("c.numero_conta")), comoNumero(p));
}

// The month letter of a date expression: 1 to 9, O, N, D.
QString letraDoMesSql(const QString& data)
{
    // SQL twin of LetraDoMes: a change to one needs the same change in the other. The date
    // expression is pasted in twice, so it should be cheap and give the same value both times.
    return QStringLiteral("CASE CAST(EXTRACT(MONTH FROM %1) AS integer) WHEN 10 THEN 'O' WHEN 11 THEN 'N' WHEN 12 THEN 'D'"
                          " ELSE CAST(CAST(EXTRACT(MONTH FROM %1) AS integer) AS varchar) END")
        .arg(data);
}

// The lock keys: two integers, the program's number and the key folded into an integer.
QString chaveDeTrava(const QString& valor) { return QStringLiteral("CAST(mod(%1, 2147483647) AS integer)").arg(valor); }

// The two numbers keep the lock families apart, so account 15 and remittance 15 do not block each
// other. Within a family the folding can make keys coincide: 2147483648 folds to 1 and shares the
// lock of key 1.
constexpr int kTravaNumeracao = 7571;   // per account, for the transaction that numbers
constexpr int kTravaEmUso = 7572;       // per remittance, while a window fills it

} // namespace

// ---------------------------------------------------------------- statements

QString SqlListaRemessas()
{
    const QString banco = QStringLiteral("CAST(:CODIGO_BANCO AS numeric)");
    // Four digits with leading zeros, so 12 gives '0012', except for bank 707, which gets '12'.
    // Past 9999 the FM0000 mask yields '####' instead of digits.
    const QString n = QStringLiteral("CASE WHEN %1 = 707 THEN CAST(r.numero_remessa AS varchar)"
                                     " ELSE to_char(r.numero_remessa, 'FM0000') END")
                          .arg(banco);
    // The order of the branches matters: banks 348 and 623 are settled before the account's yearly
    // flag is looked at. For number 12 on 5 October with the flag at 0, bank 348 gives '0510',
    // bank 623 '0510.REM', bank 748 'O05' and an ordinary bank '05100012'. With the flag at 1, an
    // ordinary bank gives just '0012'.
    const QString identificador =
        QStringLiteral("CASE WHEN %1 = 348 THEN to_char(r.data, 'DDMM')\n"
                       "            WHEN %1 = 623 THEN to_char(r.data, 'DDMM') || '.REM'\n"
                       "            WHEN c.numeracao_remessa_anual = 0 AND %1 <> 748 THEN concat(to_char(r.data, 'DDMM'), %2)\n"
                       "            WHEN c.numeracao_remessa_anual = 0 AND %1 = 748 THEN concat(%3, to_char(r.data, 'DD'))\n"
                       "            ELSE %2 END")
            .arg(banco, n, letraDoMesSql(QStringLiteral("r.data")));
    // Here the date part is the day alone and no bank but 707 is special: number 12 on the 5th
    // gives '050012', or '0012' when the account numbers by year.
    const QString semExtensao =
        QStringLiteral("CASE WHEN c.numeracao_remessa_anual = 0 THEN concat(to_char(r.data, 'DD'), %1) ELSE %1 END").arg(n);
    // The counts and the sum are subqueries rather than joins, which keeps one row per remittance,
    // including those without instructions. titulos counts instruction rows, so a title with two
    // instructions counts twice. RemessasZeradas looks up titulos, data,
    // remessa_parametro_cobranca and sequencial_remessa by name, so renaming them here affects it.
    return sql("/*PRG# 7571*/\n"
               "SELECT r.sequencial_remessa, r.data, r.numero_remessa,\n"
               "       CAST(CASE c.tipo_remessa WHEN 'MM' THEN 'Mirovant (Manual)' WHEN 'PM' THEN 'PlugBoleto (Manual)'\n"
               "                                WHEN 'PA' THEN 'PlugBoleto (Automático)' END AS varchar(30)) AS desc_tipo_remessa,\n"
               "       (SELECT count(*) FROM kevra_fin.instrucao_titulo it\n"
               "         WHERE it.sequencial_remessa = r.sequencial_remessa) AS titulos,\n"
               "       r.nome_arquivo, r.data_envio, r.usuario,\n"
               "       r.codigo_empresa, r.codigo_banco, r.id_layout_rem, r.sequencial_conta_corrente,\n"
               "       c.numero_conta, c.nome AS nome_conta_corrente,\n"
               "       (SELECT sum(t.valor) FROM kevra_fin.instrucao_titulo it\n"
               "          JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = it.sequencial_titulo_receber\n"
               "         WHERE it.sequencial_remessa = r.sequencial_remessa) AS valor_agregado,\n"
               "       CAST(") +
           identificador +
           sql(" AS varchar(20)) AS identificador_remessa,\n"
               "       CAST(") +
           semExtensao +
           sql(" AS varchar(20)) AS identificador_remessa_sem_ext,\n"
               "       (SELECT count(*) FROM kevra_fin.parametros_cobranca pc\n"
               "         WHERE pc.sequencial_remessa = r.sequencial_remessa) AS remessa_parametro_cobranca\n"
               "  FROM kevra_fin.remessa r\n"
               "  JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
               " WHERE c.sequencial_conta_corrente = CAST(:SEQUENCIAL_CT_CORRENTE AS numeric)\n"
               "   AND r.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
               " ORDER BY r.data DESC, r.numero_remessa DESC");
}

QString SqlEmpresas()
{
    // The '09' mask has no FM, so a blank is kept for the sign: company 7 reads '( 07) ' and then
    // its name. ORDER BY 2 sorts by that composed label, and inserting a column before it would
    // change the order.
    return sql("SELECT e.codigo_empresa,\n"
               "       CAST('(' || to_char(e.codigo_empresa, '09') || ') ' || e.razao_social AS varchar(120)) AS razao_social\n"
               "  FROM kevra_fis.empresa e\n"
               " WHERE e.codigo_empresa IN (SELECT p.codigo_empresa FROM kevra.empresas_permitidas p)\n"
               " ORDER BY 2");
}

QString SqlConta()
{
    // An inactive account yields no row, and because of the inner joins neither does one whose
    // branch or bank is missing.
    return sql("SELECT c.sequencial_conta_corrente, c.numero_conta, c.nome AS nome_conta,\n"
               "       a.codigo_banco, b.nome AS nome_banco, a.codigo_agencia, a.nome AS nome_agencia\n"
               "  FROM kevra_fin.conta_corrente c\n"
               "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "  JOIN kevra_fin.banco b ON b.codigo_banco = a.codigo_banco\n"
               " WHERE c.sequencial_conta_corrente = CAST(:SEQUENCIAL_CONTA_CORRENTE AS numeric)\n"
               "   AND c.ativa = 'S'");
}

QString SqlPesquisaConta(bool restritaAoNumero)
{
    // The quoted aliases keep their capitals and accents as column names. :NUMERO_CONTA exists in
    // the statement only when restritaAoNumero is true, so the caller binds it in that case alone.
    // The branch lookup takes its company from pkg_kevra.get_empresa(), not from :EMPRESA.
    return sql("SELECT a.codigo_banco AS \"Banco\", c.numero_conta AS \"Número Conta\", c.nome AS \"Nome\",\n"
               "       c.sequencial_conta_corrente AS \"ID\",\n"
               "       CAST(CASE c.tipo_remessa WHEN 'MM' THEN 'Mirovant Manual' WHEN 'PM' THEN 'PlugBoleto Manual'\n"
               "                                WHEN 'PA' THEN 'PlugBoleto Automático' END AS varchar(30)) AS \"Tipo Remessa\"\n"
               "  FROM kevra_fin.conta_corrente c\n"
               "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               " WHERE c.ativa = 'S'\n"
               "   AND (c.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
               "        OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
               "                                 WHERE f.codigo_empresa_filial = pkg_kevra.get_empresa()))") +
           (restritaAoNumero ? sql("\n   AND c.numero_conta = CAST(:NUMERO_CONTA AS varchar)") : QString());
}

QString SqlRelatorioRemessa()
{
    // Gives one row per instruction, so a title can appear several times. Its amount shows only on
    // rows where possue_instrucao_remessa answers 0 and is 0 elsewhere, which matters to anything
    // that sums the column. The rebate is read from the complement only for instructions whose
    // campo_modificacao is 'A'.
    return sql("/*PRG# 7571*/\n"
               "SELECT CAST(session_user AS varchar(30)) AS usuario_user, t.numero_titulo, t.data_emissao, t.data_vencimento,\n"
               "       CASE WHEN kevra_fin.possue_instrucao_remessa(r.sequencial_remessa, t.sequencial_titulo_receber,\n"
               "                                                    i.codigo_instrucao_cobranca) = 0\n"
               "            THEN t.valor ELSE 0 END AS valor,\n"
               "       CASE WHEN ic.campo_modificacao = 'A' THEN COALESCE(kevra_fin.numero_complemento(i.complemento), 0)\n"
               "            ELSE 0 END AS valor_abatimento,\n"
               "       cl.razao_social, ic.descricao, r.codigo_banco, r.numero_remessa, r.data, r.codigo_empresa,\n"
               "       e.razao_social AS razao_social_empresa, b.nome AS nome_banco,\n"
               "       r.sequencial_remessa, i.codigo_instrucao_cobranca\n"
               "  FROM kevra_fin.instrucao_titulo i\n"
               "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
               "  JOIN kevra_fin.remessa r ON r.sequencial_remessa = i.sequencial_remessa\n"
               "  JOIN kevra_fin.cliente cl ON cl.codigo_cliente = t.codigo_cliente\n"
               "  JOIN kevra_fin.banco b ON b.codigo_banco = r.codigo_banco\n"
               "  JOIN kevra_fis.empresa e ON e.codigo_empresa = r.codigo_empresa\n"
               " WHERE i.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n"
               " ORDER BY r.sequencial_remessa, t.numero_titulo, i.codigo_instrucao_cobranca");
}

// ---------------------------------------------------------------- accounts

std::vector<double> ContasAtivasPorNumero(kt::Connection& c, double empresa, const QString& numeroConta)
{
    // Can return several accounts, since '0123' and '123' are equal as numbers; the order by key
    // makes the result repeatable. The typed number is trimmed here because the text half of
    // mesmoNumero compares it as it stands.
    const kt::Result r = c.exec(sql("SELECT c.sequencial_conta_corrente FROM kevra_fin.conta_corrente c\n"
                                    " WHERE c.ativa = 'S' AND c.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                                    "   AND ") +
                                    mesmoNumero() + sql("\n ORDER BY c.sequencial_conta_corrente"),
                                {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("NUMERO_CONTA"), numeroConta.trimmed()}});
    std::vector<double> contas;
    for (int i = 0; i < r.rows(); ++i)
        contas.push_back(numero(r, i));
    return contas;
}

int QuantidadeContasAtivas(kt::Connection& c, double empresa, const QString& numeroConta)
{
    // Compares exact text, without trimming or the numeric match of ContasAtivasPorNumero: '0123'
    // does not count an account stored as '123'.
    const kt::Result r = c.exec(sql("SELECT count(*) FROM kevra_fin.conta_corrente\n"
                                    " WHERE ativa = 'S' AND codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                                    "   AND numero_conta = CAST(:NUMERO_CONTA AS varchar)"),
                                {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("NUMERO_CONTA"), numeroConta}});
    return static_cast<int>(numero(r));
}

namespace {

// Active accounts of the bank, of the company or of a company it is a branch of.
QString contasDoBanco(const QString& condicao)
{
    // condicao is pasted in as raw SQL after an AND, so it must be fixed text that holds together
    // as one condition, with its values bound as parameters. contas() reads the three columns by
    // position, so their order must not change.
    return sql("SELECT c.sequencial_conta_corrente, c.numero_conta, COALESCE(c.numeracao_remessa_anual, 0)\n"
               "  FROM kevra_fin.conta_corrente c\n"
               "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               " WHERE c.ativa = 'S' AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
               "   AND (c.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)\n"
               "        OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM kevra_fis.filial f\n"
               "                                 WHERE f.codigo_empresa_filial = CAST(:CODIGO_EMPRESA AS numeric)))\n"
               "   AND ") +
           condicao + sql("\n ORDER BY c.sequencial_conta_corrente");
}

std::vector<ContaRemessa> contas(const kt::Result& r)
{
    std::vector<ContaRemessa> v;
    // A NULL account number becomes an empty string, and numbering counts as yearly only when the
    // flag is exactly 1.
    for (int i = 0; i < r.rows(); ++i)
        v.push_back({numero(r, i), r.isNull(i, 1) ? QString() : QString::fromUtf8(r.text(i, 1)), numero(r, i, 2) == 1});
    return v;
}

} // namespace

std::vector<ContaRemessa> ContasDoBancoPorNumero(kt::Connection& c, double banco, double empresa, const QString& numeroConta)
{
    return contas(c.exec(contasDoBanco(mesmoNumero()), {{QStringLiteral("CODIGO_BANCO"), banco},
                                                         {QStringLiteral("CODIGO_EMPRESA"), empresa},
                                                         {QStringLiteral("NUMERO_CONTA"), numeroConta.trimmed()}}));
}

std::optional<ContaRemessa> ContaDoBancoPorChave(kt::Connection& c, double banco, double empresa, double conta)
{
    // Goes through the same filter as the search by number, so the key of an inactive account, or
    // of one belonging to another bank or an unrelated company, gives nullopt.
    const std::vector<ContaRemessa> v =
        contas(c.exec(contasDoBanco(sql("c.sequencial_conta_corrente = CAST(:CONTA AS numeric)")),
                      {{QStringLiteral("CODIGO_BANCO"), banco}, {QStringLiteral("CODIGO_EMPRESA"), empresa}, {QStringLiteral("CONTA"), conta}}));
    if (v.empty())
        return std::nullopt;
    return v.front();
}

std::optional<double> ContaDoBanco(kt::Connection& c, double banco, double empresa, const QString& numeroConta)
{
    // When several accounts match, the one with the lowest key wins: of 15 and 40 it returns 15.
    const std::vector<ContaRemessa> v = ContasDoBancoPorNumero(c, banco, empresa, numeroConta);
    if (v.empty())
        return std::nullopt;
    return v.front().sequencial;
}

// ---------------------------------------------------------------- numbering

double ProximoNumeroRemessa(kt::Connection& c, double empresa, double conta)
{
    // Continues from the latest remittance by date, not from the highest number: if the newest is
    // 12 and an older one is 90, the next is 13. NULLS LAST is needed because PostgreSQL puts NULL
    // first in descending order, and an unnumbered remittance of the same date would restart the
    // count at 1.
    const kt::Result r = c.exec(sql("SELECT COALESCE(numero_remessa, 0) + 1 FROM kevra_fin.remessa\n"
                                    " WHERE sequencial_conta_corrente = CAST(:CONTA AS numeric)\n"
                                    "   AND codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                                    " ORDER BY data DESC, numero_remessa DESC NULLS LAST\n"
                                    " LIMIT 1"),
                                {{QStringLiteral("CONTA"), conta}, {QStringLiteral("EMPRESA"), empresa}});
    // An account without remittances returns no row, which numero() would turn into 0, so the
    // first number is given here.
    return r.rows() == 0 ? 1 : numero(r);
}

double ProximoNumeroRemessaAnual(kt::Connection& c, double empresa, double banco, double conta, const QDate& data)
{
    // Takes the highest number of the year of data, so the count starts again at 1 each January.
    // The range runs from 1 January up to but excluding the next one, which keeps remittances made
    // at any hour of 31 December. max() returns a row even when nothing matches, so no row check
    // is needed.
    const kt::Result r = c.exec(sql("SELECT COALESCE(max(numero_remessa), 0) + 1 FROM kevra_fin.remessa\n"
                                    " WHERE codigo_empresa = CAST(:EMPRESA AS numeric)\n"
                                    "   AND codigo_banco = CAST(:BANCO AS numeric)\n"
                                    "   AND sequencial_conta_corrente = CAST(:CONTA AS numeric)\n"
                                    "   AND data >= make_timestamp(CAST(:ANO AS integer), 1, 1, 0, 0, 0)\n"
                                    "   AND data < make_timestamp(CAST(:ANO AS integer) + 1, 1, 1, 0, 0, 0)"),
                                {{QStringLiteral("EMPRESA"), empresa},
                                 {QStringLiteral("BANCO"), banco},
                                 {QStringLiteral("CONTA"), conta},
                                 {QStringLiteral("ANO"), data.year()}});
    return numero(r);
}

bool NumeracaoAnual(kt::Connection& c, double conta)
{
    const kt::Result r = c.exec(sql("SELECT numeracao_remessa_anual FROM kevra_fin.conta_corrente\n"
                                    " WHERE sequencial_conta_corrente = CAST(:CONTA AS numeric)"),
                                {{QStringLiteral("CONTA"), conta}});
    // A NULL flag or an unknown account reads as 0, which means continuous numbering.
    return numero(r) == 1;
}

double NumeroRemessaSobTrava(kt::Connection& c, double empresa, double banco, double conta, const QDateTime& data)
{
    // The lock below lasts until the transaction ends. Without an open transaction it would be
    // released as soon as its own statement finished, and two sessions could read the same next
    // number.
    if (!c.InTransaction())
        throw Erro(QStringLiteral("A numeração da remessa precisa da transação da gravação."));
    // Waits here while another transaction numbers the same account. It must come before the
    // number is read, and the caller must insert the remittance before committing, or the next
    // session in line gets the same number.
    c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(kTravaNumeracao).arg(chaveDeTrava(QStringLiteral("CAST(:CONTA AS numeric)"))),
           {{QStringLiteral("CONTA"), conta}});
    return NumeracaoAnual(c, conta) ? ProximoNumeroRemessaAnual(c, empresa, banco, conta, data.date())
                                    : ProximoNumeroRemessa(c, empresa, conta);
}

// ---------------------------------------------------------------- identifiers

QString LetraDoMes(int mes)
{
    // Has to agree with letraDoMesSql, which does the same inside the statements. Months 1 to 9
    // come out as their digit, without a leading zero.
    switch (mes) {
    case 10:
        return QStringLiteral("O");
    case 11:
        return QStringLiteral("N");
    case 12:
        return QStringLiteral("D");
    default:
        return QString::number(mes);
    }
}

QString IdentificadorAntesDeGravar(kt::Connection& c, const QDateTime& data, double banco)
{
    // On 5 October 2025 bank 748 gives 'O05', bank 329 '05102025001', bank 707 '05101' and others
    // '0510001'. If the bank already has a remittance with the very same date and time, the suffix
    // is NULL; concat skips NULLs, so the date part remains, where || would lose the whole name.
    // The inner SELECT types each parameter once for its many uses.
    const kt::Result r = c.exec(
        sql("SELECT CASE WHEN p.b = 748 THEN concat(") + letraDoMesSql(QStringLiteral("p.d")) +
            sql(", to_char(p.d, 'DD'))\n"
                "            ELSE concat(CASE WHEN p.b = 329 THEN to_char(p.d, 'DDMMYYYY') ELSE to_char(p.d, 'DDMM') END,\n"
                "                        CASE WHEN EXISTS (SELECT 1 FROM kevra_fin.remessa r\n"
                "                                           WHERE r.codigo_banco = p.b AND r.data = p.d) THEN NULL\n"
                "                             WHEN p.b = 707 THEN '1' ELSE '001' END) END\n"
                "  FROM (SELECT CAST(:BANCO AS numeric) AS b, CAST(:DATA AS timestamp(0)) AS d) p"),
        {{QStringLiteral("BANCO"), banco}, {QStringLiteral("DATA"), data}});
    return r.rows() == 0 || r.isNull(0, 0) ? QString() : QString::fromUtf8(r.text(0, 0));
}

// ---------------------------------------------------------------- saving and deleting

void GravaBancoPadrao(kt::Connection& c, double empresa, double banco)
{
    // A pure UPDATE: a company without a row in parametros gets none, and the caller is not told.
    c.exec(sql("UPDATE kevra_fin.parametros SET banco_padrao = CAST(:BANCO AS numeric)\n"
               " WHERE codigo_empresa = CAST(:EMPRESA AS numeric)"),
           {{QStringLiteral("BANCO"), banco}, {QStringLiteral("EMPRESA"), empresa}});
}

bool RemessaTemInstrucoes(kt::Connection& c, double remessa)
{
    const kt::Result r = c.exec(sql("SELECT 1 FROM kevra_fin.instrucao_titulo\n"
                                    " WHERE sequencial_remessa = CAST(:REMESSA AS numeric) LIMIT 1"),
                                {{QStringLiteral("REMESSA"), remessa}});
    return r.rows() > 0;
}

// ---------------------------------------------------------------- empty remittances

namespace {

// One reserved remittance. While the entry is in the map vezes is at least 1, and the database
// lock is taken once however high it goes.
struct ReservaEmUso {
    int vezes = 0;
    int estado = 0;   // the lock as the connection knows it: taken again on a new session
};

// One map for the whole process, created on first use. Nothing here guards it, so its users have
// to stay on one thread.
std::map<qint64, ReservaEmUso>& reservas()
{
    static std::map<qint64, ReservaEmUso> r;
    return r;
}

QString travaEmUso(const char* funcao)
{
    // Taking, trying and releasing all build their key here. An unlock must name exactly the key
    // that was locked, and ExcluiRemessasZeradas composes the same pair for its own test.
    return QStringLiteral("SELECT %1(%2, %3)").arg(QString::fromLatin1(funcao)).arg(kTravaEmUso).arg(chaveDeTrava(QStringLiteral("CAST(:REMESSA AS numeric)")));
}

} // namespace

void RemessasEmUso::Trava(kt::Connection& c, double remessa)
{
    // A session lock, not a transaction lock: it outlives commits and rollbacks until Destrava or
    // the end of the session. The call waits if another session holds it.
    c.exec(travaEmUso("pg_advisory_lock"), {{QStringLiteral("REMESSA"), remessa}});
}

void RemessasEmUso::Destrava(kt::Connection& c, double remessa)
{
    c.exec(travaEmUso("pg_advisory_unlock"), {{QStringLiteral("REMESSA"), remessa}});
}

void RemessasEmUso::Reserva(kt::Connection& c, double remessa)
{
    // Two windows on the same remittance give vezes 2 and a single database lock; the first Libera
    // lowers it to 1 and the second releases the lock.
    auto it = reservas().find(static_cast<qint64>(remessa));
    if (it != reservas().end()) {
        ++it->second.vezes;
        return;
    }
    // Taken before the map is touched, so a failure here leaves no entry claiming a lock that was
    // never obtained.
    Trava(c, remessa);
    // A session lost meanwhile takes the lock back before its next job, unless another
    // session took it or deleted the remittance in between.
    const int estado = c.HoldState(QStringLiteral("remessa %1 em uso").arg(kt::IntToStr(static_cast<qint64>(remessa))),
                                   [remessa](kt::Connection& nova) {
                                       // Tries instead of waiting, so a reconnection does not hang
                                       // behind another user who took the remittance meanwhile.
                                       // The boolean arrives as the text 't' or 'f'.
                                       const kt::Result r = nova.exec(travaEmUso("pg_try_advisory_lock"),
                                                                      {{QStringLiteral("REMESSA"), remessa}});
                                       const bool tomada = QByteArray(r.text(0, 0)) == "t";
                                       // The row is looked up only after the lock is held, because
                                       // from then on ExcluiRemessasZeradas in another session can
                                       // no longer remove it between the check and its use.
                                       const bool existe =
                                           tomada && nova.exec(QStringLiteral("SELECT 1 FROM kevra_fin.remessa WHERE "
                                                                              "sequencial_remessa = CAST(:REMESSA AS numeric)"),
                                                               {{QStringLiteral("REMESSA"), remessa}})
                                                             .rows() > 0;
                                       if (existe)
                                           return;
                                       // The lock was obtained but the remittance is gone; a
                                       // session lock would otherwise stay on that key until the
                                       // session ended.
                                       if (tomada)
                                           Destrava(nova, remessa);
                                       // Not taken back: the remittance is no longer in use
                                       // here, for the clean-up of this session either.
                                       reservas().erase(static_cast<qint64>(remessa));
                                       // With the entry erased, a later Libera from the window
                                       // finds nothing and returns quietly. tomada selects the
                                       // message: lock obtained means the row was deleted, lock
                                       // refused means someone else is using it.
                                       throw Erro(QStringLiteral("A remessa %1 %2 enquanto a conexão com o banco de dados "
                                                                 "esteve perdida. Feche a janela da remessa e abra-a de novo.")
                                                      .arg(kt::IntToStr(static_cast<qint64>(remessa)),
                                                           tomada ? QStringLiteral("foi excluída por outro usuário")
                                                                  : QStringLiteral("passou a ser usada por outro usuário")));
                                   });
    reservas()[static_cast<qint64>(remessa)] = {1, estado};
}

void RemessasEmUso::Libera(kt::Connection* c, double remessa)
{
    // Releasing a remittance that is not reserved does nothing, which also covers an entry dropped
    // by a failed reconnection.
    auto it = reservas().find(static_cast<qint64>(remessa));
    if (it == reservas().end())
        return;
    if (--it->second.vezes > 0)
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const int estado = it->second.estado;
    reservas().erase(it);
    // A session that was closed or lost meanwhile has let go of its locks already.
    const bool viva = c && c->StateLive(estado);
    // Whether the state was live is asked before this call, while the connection still has it
    // registered.
    if (c)
        c->ReleaseState(estado);
    // With no connection, or a session that has changed, only the map entry goes: there is no lock
    // of ours left to release.
    if (!viva)
        return;
    // An error while unlocking is swallowed so that releasing does not throw at this point; if the
    // session is broken, PostgreSQL drops its locks when it ends.
    try {
        Destrava(*c, remessa);
    } catch (const std::exception&) {
    }
}

bool RemessasEmUso::Reservada(double remessa) { return reservas().count(static_cast<qint64>(remessa)) > 0; }

std::vector<double> RemessasEmUso::Reservadas()
{
    std::vector<double> r;
    for (const auto& [chave, reserva] : reservas())
        r.push_back(static_cast<double>(chave));
    return r;
}

std::vector<double> RemessasZeradas(const kt::DataSet& lista, const QDate& hoje)
{
    // A closed list gives an empty result. Reserved remittances are not filtered out here;
    // ExcluiRemessasZeradas leaves them alone.
    std::vector<double> r;
    if (!lista.Active())
        return r;
    const int titulos = lista.FieldIndex(QStringLiteral("TITULOS"));
    const int data = lista.FieldIndex(QStringLiteral("DATA"));
    const int parametros = lista.FieldIndex(QStringLiteral("REMESSA_PARAMETRO_COBRANCA"));
    const int chave = lista.FieldIndex(QStringLiteral("SEQUENCIAL_REMESSA"));
    // Both dates are compared as formatted days, so the time stored in DATA does not matter.
    const QString dia = kt::DateToStr(hoje);
    for (int i = 0; i < lista.RecordCount(); ++i) {
        const QVariant d = lista.ValueAt(i, data);
        // A NULL count converts to 0 and so passes as empty, while a row without a date is left
        // out. A remittance linked to billing parameters is kept even with no titles.
        if (lista.ValueAt(i, titulos).toDouble() == 0 && !d.isNull() && kt::DateToStr(d.toDateTime().date()) == dia &&
            lista.ValueAt(i, parametros).toDouble() == 0)
            r.push_back(lista.ValueAt(i, chave).toDouble());
    }
    return r;
}

qint64 ExcluiRemessasZeradas(kt::Connection& c)
{
    // The lock test in the statement does not protect this session's own remittances: PostgreSQL
    // grants an advisory lock again to the session that already holds it. They are therefore
    // excluded by key.
    QStringList emUso;
    for (double r : RemessasEmUso::Reservadas())
        emUso << kt::IntToStr(static_cast<qint64>(r));
    // The candidates must already be in clausula_in under chave 22. Emptiness is checked again
    // here because the list may be out of date. Remittances 12 and 15 in use give '{12,15}', and
    // none gives '{}', which excludes nothing. A remittance in use by another session fails the
    // try-lock and is skipped without waiting; locks obtained here end with the transaction.
    // Returns the number of rows deleted.
    return c
        .exec(sql("DELETE FROM kevra_fin.remessa r\n"
                  " WHERE r.sequencial_remessa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 22)\n"
                  "   AND NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo i WHERE i.sequencial_remessa = r.sequencial_remessa)\n"
                  "   AND NOT EXISTS (SELECT 1 FROM kevra_fin.parametros_cobranca p WHERE p.sequencial_remessa = r.sequencial_remessa)\n"
                  "   AND NOT (r.sequencial_remessa = ANY (CAST(:EM_USO AS numeric[])))\n"
                  "   AND pg_try_advisory_xact_lock(") +
                  QString::number(kTravaEmUso) + sql(", ") + chaveDeTrava(QStringLiteral("r.sequencial_remessa")) + sql(")"),
              {{QStringLiteral("EM_USO"), QStringLiteral("{%1}").arg(emUso.join(u','))}})
        .affectedRows();
}

} // namespace remessa
