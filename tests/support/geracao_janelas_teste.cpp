/*
 * Sets up database rows for generating one remittance per writer family. A fixed table ties each
 * family to its account, bank, remittance key, proposed file name, expected file and instructions;
 * RemessaDaFamiliaDe picks an entry and CriaRemessaDaFamilia turns it into rows.
 * PreparaGeracaoJanelas connects and loads the fixture, so it has to run before any remittance is
 * created.
 */
#include "support/geracao_janelas_teste.h"

#include "core/erros.h"
#include "support/banco_teste.h"
#include "support/remessa_janelas_teste.h"

namespace kt::teste {

const std::vector<RemessaDaFamilia>& RemessasDasFamilias()
{
    static const std::vector<RemessaDaFamilia> f = {
        {"bradesco", QStringLiteral("0012345"), 1, 237, 96401, QStringLiteral("CB15010042.REM"),
         QStringLiteral("remessa/bradesco_banco_400.txt"), {{101, 1}, {102, 2}}},
        {"itau", QStringLiteral("45678"), 2, 341, 96402, QStringLiteral("IT15010042.REM"),
         QStringLiteral("remessa/itau_banco_400.txt"), {{96201, 1}, {96202, 1}}},
        {"sofisa", QStringLiteral("102030"), 3, 637, 96403, QStringLiteral("SF15010042.REM"),
         QStringLiteral("remessa/sofisa_banco_v1.txt"), {{96301, 1}, {96302, 2}}},
    };
    return f;
}

const RemessaDaFamilia& RemessaDaFamiliaDe(const char* familia)
{
    // qstrcmp compares the characters; == on two const char pointers would compare addresses.
    for (const RemessaDaFamilia& f : RemessasDasFamilias())
        if (qstrcmp(f.familia, familia) == 0)
            return f;
    throw Erro(QStringLiteral("família desconhecida: %1").arg(QString::fromLatin1(familia)));
}

void PreparaGeracaoJanelas()
{
    ConectaTeste();
    CarregaFixtureSql(QStringLiteral("remessa/geracao_janelas.sql"));
    // Attachments go before their notifications because the subquery finds them through the
    // notification rows. Titles 101 and 102 are named singly, as they lie outside the range 96000
    // to 96999.
    ExecutaComoDono(QStringLiteral(
        "CALL pkg_rpl.enable_replication_mode();"
        "UPDATE kevra_fin.titulo_receber SET tipo_remessa = NULL"
        " WHERE sequencial_titulo_receber IN (101, 102) OR sequencial_titulo_receber BETWEEN 96000 AND 96999;"
        "CALL pkg_rpl.disable_replication_mode();"
        "DELETE FROM kevra_fin.homologacao_boleto WHERE id_especie_cobranca BETWEEN 9600 AND 9699;"
        "DELETE FROM kevra_fin.historico_homologacao WHERE id_especie_cobranca BETWEEN 9600 AND 9699;"
        "UPDATE kevra_fin.carteira SET instrucao_2 = '10' WHERE codigo_carteira = 9601;"
        "DELETE FROM kevra.notificacao_anexo WHERE id_notificacao IN (SELECT id_notificacao FROM kevra.notificacao"
        "  WHERE tabela = 'KEVRA_FIN.REMESSA');"
        "DELETE FROM kevra.notificacao WHERE tabela = 'KEVRA_FIN.REMESSA'"));
}

void CriaRemessaDaFamilia(const RemessaDaFamilia& f)
{
    // The file names in the table depend on this date and number: 15 January and 42 give the
    // 15010042 of CB15010042.REM.
    Executa(QStringLiteral("INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente,"
                           "                              data, numero_remessa)"
                           " VALUES (CAST(:R AS numeric), 1, CAST(:B AS numeric), CAST(:C AS numeric),"
                           "         TIMESTAMP '2025-01-15 08:00:00', 42)"),
            {{QStringLiteral("R"), f.remessa}, {QStringLiteral("B"), f.banco}, {QStringLiteral("C"), f.conta}});
    // Each remittance gets a block of ten instruction keys: 96401 starts at 59601, 96402 at 59611
    // and 96403 at 59621. An eleventh instruction in one family would take the next family's first
    // key.
    double chave = 59601 + (f.remessa - 96401) * 10;
    for (const auto& [titulo, codigo] : f.instrucoes)
        Executa(QStringLiteral("INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber,"
                               "       codigo_instrucao_cobranca, sequencial_remessa, data, usuario, situacao_aprovacao)"
                               " VALUES (CAST(:I AS numeric), CAST(:T AS numeric), CAST(:K AS numeric), CAST(:R AS numeric),"
                               "         TIMESTAMP '2025-01-14 10:00:00', 'kevra', 'A')"),
                {{QStringLiteral("I"), chave++}, {QStringLiteral("T"), titulo}, {QStringLiteral("K"), codigo},
                 {QStringLiteral("R"), f.remessa}});
}

} // namespace kt::teste
