// The Banco Paulista writer's look-up of a title's boleto message on the real database:
// the newest row by creation time, none for a title without rows, and the writer's file
// with the message record taken from the table.
#include "core/global_library.h"
#include "layouts/remessa/paulista.h"
#include "support/banco_teste.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using kt::layouts::paulista::MensagemDoBoleto;

class MensagemBoleto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConectaTeste();
        // Titles 1001 and 1002 are emptied first, so rows left over from other tests can't change
        // the answer. Key order and time order disagree here: row 9003 has the highest key but the
        // oldest time, so a look-up by key would return 'Mais antiga ainda' instead of row 9002.
        // The E'' literal stores a real CR LF in that row.
        ExecutaComoDono(QStringLiteral(
            "DELETE FROM kevra_fin.titulo_receber_boleto WHERE sequencial_titulo_receber IN (1001, 1002);"
            "INSERT INTO kevra_fin.titulo_receber_boleto VALUES "
            "(9001, 1001, TIMESTAMP '2026-12-01 10:00:00', 'Mensagem antiga'),"
            "(9002, 1001, TIMESTAMP '2026-12-02 09:00:00', E'Linha nova 1\\r\\nLinha nova 2'),"
            "(9003, 1001, TIMESTAMP '2026-11-30 23:59:59', 'Mais antiga ainda')"));
    }
    void TearDown() override
    {
        ExecutaComoDono(QStringLiteral("DELETE FROM kevra_fin.titulo_receber_boleto WHERE sequencial_titulo_receber_boleto "
                                       "BETWEEN 9001 AND 9003"));
    }
};

TEST_F(MensagemBoleto, AMaisRecenteDoTitulo)
{
    EXPECT_EQ(MensagemDoBoleto(Conexao(), 1001), std::optional<QString>(QStringLiteral("Linha nova 1\r\nLinha nova 2")));
    // SetUp deleted the rows of 1002 and inserted none, and that must come back as no value, not
    // as an empty text.
    EXPECT_EQ(MensagemDoBoleto(Conexao(), 1002), std::nullopt);
}

TEST_F(MensagemBoleto, RegistroDeMensagensNoArquivo)
{
    QTemporaryDir pasta;
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("PAULISTA.REM"));
    // Only 1001 has a message, so one message record is expected, right after the first detail.
    for (int titulo : {1001, 1002})
        AdicionaLinha(c.linhas, {{"SEQUENCIAL_TITULO_RECEBER", titulo}, {"CODIGO_EMPRESA_BANCO", "123"},
                                 {"DATA_VENCIMENTO", "280225"}, {"VALOR", "0000000010000"}, {"TIPO_INSCRICAO_CLIENTE", "01"},
                                 {"CPF_CNPJ_CLIENTE", "12345678909"}, {"RAZAO_SOCIAL_CLIENTE", "Ana"},
                                 {"ENDERECO_CLIENTE", "Rua A 1"}, {"CEP_CLIENTE", "13010000"},
                                 {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"}});
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaPaulista, c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = Registros(r.arquivo);
    ASSERT_EQ(l.size(), 5);   // header, detail, messages, detail, trailer
    EXPECT_EQ(l[2].left(2), "21");
    // Each line of the message fills its own 69-column field, padded with spaces; the CR LF
    // between them is not written.
    EXPECT_EQ(l[2].mid(37, 69), QByteArray("Linha nova 1").leftJustified(69, ' '));
    EXPECT_EQ(l[2].mid(107, 69), QByteArray("Linha nova 2").leftJustified(69, ' '));
    EXPECT_EQ(l[3].left(1), "1");
    // The trailer's number counts the message record too: two details without it would end at
    // 000004.
    EXPECT_EQ(l[4].mid(394, 6), "000005");
}

} // namespace
