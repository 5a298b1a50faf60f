/*
 * Prepares the return tables for a test and inserts returns, their rows, log rows and accounts
 * with just the columns the tests vary. RecomecaRetornos comes first, as it also opens the
 * connection through RecomecaRemessas. Then CriaConta may add an account, CriaRetorno a return on
 * it, and CriaLinhaRetorno and CriaLogRetorno what hangs from that return. All inserts go through
 * Executa with named parameters.
 */
#include "support/retorno_janelas_teste.h"

#include "support/banco_teste.h"
#include "support/remessa_janelas_teste.h"

namespace kt::teste {

void RecomecaRetornos()
{
    RecomecaRemessas();
    // Covers the tests' own returns and those numbered from 1000 up by the windows, while the demo
    // returns 1 to 3 stay below it.
    const QString fixture = QStringLiteral("sequencial_retorno BETWEEN 1000 AND 72999");
    // Errors and items are found through their log row, so they are deleted before the log, and
    // the return itself goes after everything that carries its number. Test accounts go once their
    // returns are gone. The demo returns are not deleted but reset: bank 237 goes back to account
    // 1 and the others to account 2. A single arg() call fills every %1 with the same range.
    ExecutaComoDono(QStringLiteral(
                        "DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN"
                        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE %1);"
                        "DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN"
                        " (SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE %1);"
                        "DELETE FROM kevra_fin.log_retorno WHERE %1;"
                        "DELETE FROM kevra_fin.arquivo_retorno WHERE %1;"
                        "DELETE FROM kevra_fin.retorno WHERE %1;"
                        "UPDATE kevra_fin.retorno SET excluido = 0, sequencial_conta_corrente = CASE codigo_banco WHEN 237 THEN 1 ELSE 2 END"
                        " WHERE sequencial_retorno <= 3;"
                        "UPDATE kevra_fin.log_retorno SET excluido = 0 WHERE sequencial_retorno <= 3;"
                        "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 72000 AND 72999;"
                        "UPDATE kevra_fin.conta_corrente SET layout_retorno = 1 WHERE sequencial_conta_corrente <= 5;"
                        "UPDATE kevra_fin.parametros SET diretorio_retorno = NULL WHERE codigo_empresa IN (1, 12);")
                        .arg(fixture));
}

// Inserts one row even when the account doesn't exist: the one-row subquery with left joins keeps
// the row, and COALESCE fills the gaps. An unknown account with banco 237 gives company 1, bank
// 237 and a NULL account. For an account whose agency has a bank, that bank wins and banco is
// ignored.
void CriaRetorno(double retorno, double conta, const QDateTime& data, double banco, double excluido)
{
    Executa(QStringLiteral("INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                           "                              data, nome_arquivo, excluido)"
                           " SELECT CAST(:RETORNO AS numeric), COALESCE(c.codigo_empresa, 1), COALESCE(a.codigo_banco, CAST(:BANCO AS numeric)),"
                           "        c.sequencial_conta_corrente, CAST(:DATA AS timestamp), '.', CAST(:EXCLUIDO AS numeric)"
                           "   FROM (SELECT 1) um"
                           "   LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = CAST(:CONTA AS numeric)"
                           "   LEFT JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"),
            {{QStringLiteral("RETORNO"), retorno}, {QStringLiteral("CONTA"), conta}, {QStringLiteral("DATA"), data},
             {QStringLiteral("BANCO"), banco}, {QStringLiteral("EXCLUIDO"), excluido}});
}

// Company and account are copied from the return, so the return must be there first; without it
// the select is empty and nothing is inserted. The row starts unselected, unprocessed and not
// rejected, with conciliado 'S' and a paid value of 0.
void CriaLinhaRetorno(double id, double retorno, int linha, int excluido, int ocorrencia, const QString& motivo)
{
    Executa(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha,"
                           "       codigo_ocorrencia, motivo_rejeicao, sequencial_conta_corrente, excluido, seleciona, conciliado,"
                           "       processado, rejeitado, valor_pago)"
                           " SELECT CAST(:ID AS numeric), r.sequencial_retorno, r.codigo_empresa, CAST(:LINHA AS numeric),"
                           "        CAST(:OCORRENCIA AS numeric), :MOTIVO, r.sequencial_conta_corrente, CAST(:EXCLUIDO AS numeric), 0, 'S',"
                           "        0, 0, 0"
                           "   FROM kevra_fin.retorno r WHERE r.sequencial_retorno = CAST(:RETORNO AS numeric)"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("RETORNO"), retorno}, {QStringLiteral("LINHA"), linha},
             {QStringLiteral("EXCLUIDO"), excluido}, {QStringLiteral("OCORRENCIA"), ocorrencia}, {QStringLiteral("MOTIVO"), motivo}});
}

// The counters are stored as passed, not counted from the return's rows, so a test can give a log
// that disagrees with them. The clock is read at the insert itself, so log rows added one after
// another within a transaction still follow in time.
void CriaLogRetorno(double id, double retorno, int registros, int importados, int rejeitados, int processado)
{
    Executa(QStringLiteral("INSERT INTO kevra_fin.log_retorno (id_log_retorno, sequencial_retorno, data, arquivo, estrutura, registros,"
                           "                                  importados, rejeitados, processado, excluido)"
                           " VALUES (CAST(:ID AS numeric), CAST(:RETORNO AS numeric), clock_timestamp(), '/tmp/retorno.ret', 'OK',"
                           "         CAST(:REGISTROS AS numeric), CAST(:IMPORTADOS AS numeric), CAST(:REJEITADOS AS numeric),"
                           "         CAST(:PROCESSADO AS numeric), 0)"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("RETORNO"), retorno}, {QStringLiteral("REGISTROS"), registros},
             {QStringLiteral("IMPORTADOS"), importados}, {QStringLiteral("REJEITADOS"), rejeitados},
             {QStringLiteral("PROCESSADO"), processado}});
}

// The account gets layout_retorno 0, unlike the demo accounts, which RecomecaRetornos sets to 1.
// Its key should lie in 72000 to 72999 for that cleanup to remove it.
void CriaConta(double conta, double agencia, const QString& numero, const QString& nome, const QString& tipoRemessa)
{
    Executa(QStringLiteral("INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta,"
                           "                                     nome, tipo_remessa, layout_retorno)"
                           " VALUES (CAST(:CONTA AS numeric), 1, CAST(:AGENCIA AS numeric), :NUMERO, :NOME, :TIPO, 0)"),
            {{QStringLiteral("CONTA"), conta}, {QStringLiteral("AGENCIA"), agencia}, {QStringLiteral("NUMERO"), numero},
             {QStringLiteral("NOME"), nome}, {QStringLiteral("TIPO"), tipoRemessa}});
}

} // namespace kt::teste
