// The CitiBank family of remittance writers beyond the writer table (remessa_escritores_test.cpp,
// which holds their expected files and refusals): record lengths and numbering, and the
// positions the family's conditions decide over rows the expected files do not have.
#include "layouts/remessa/citibank.h"

#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

struct Caso {
    const char* banco;   // names the writer in traces
    RotinaRemessa rotina;
    // Detail records that one row gives, which sets the size of the file expected below.
    int linhasPorTitulo;
};

const std::vector<Caso>& Casos()
{
    static const std::vector<Caso> c = {
        {"o Banco CitiBank", GeraRemessaCobrancaCitiBank, 1}, {"o Banco HSBC", GeraRemessaCobrancaHSBC, 1},
        {"o Banco Unibanco", GeraRemessaCobrancaUnibanco, 1}, {"o Banco Rural", GeraRemessaCobrancaRural, 1},
        {"o Banco BIC", GeraRemessaCobrancaBic, 2},
    };
    return c;
}

// Adds one bank row, one company row and three titles that differ only in ESPECIE_BOLETO, so a
// field that changes from title to title follows the species or the title's place in the file.
void Titulos(ContextoMemoria& c)
{
    DefineColunas(c.Q_Banco(), {{"CODIGO_BANCO", kt::FieldType::Int32}});
    AdicionaLinha(c.Q_Banco(), {{"CODIGO_BANCO", 453}});
    DefineColunas(c.Q_Parametros(), {{"RAZAO_SOCIAL", kt::FieldType::String}});
    // Rural's header is expected to show this name in capitals, except for the two accented
    // letters, which become plain lower-case ones: CONCEIcaO LTDA.
    AdicionaLinha(c.Q_Parametros(), {{"RAZAO_SOCIAL", QString::fromUtf8("Conceição Ltda")}});
    for (const char* especie : {"DM", "NP", "01"})
        AdicionaLinha(c.qryRemessaCNAB400(), {{"ESPECIE_BOLETO", especie}, {"VALOR_MULTA", 250.0}, {"PORCENTAGEM_MULTA", "0"},
                                              {"NOSSO_NUMERO", "12345678"}, {"TIPO_INSCRICAO_CLIENTE", "3"},
                                              {"DIAS_PROTESTO", 0}, {"NUMERO_TITULO", "T1"}, {"IMPRIME_BOLETO", 1}, {"DATA_VENCIMENTO", "280225"},
                                              {"OBSERVACAO", "obs"}, {"VALOR_MORA_DIARIA", "77"},
                                              // A payer the bank registers.
                                              {"VALOR", "0000000010000"}, {"CPF_CNPJ_CLIENTE", "12345678909"},
                                              {"RAZAO_SOCIAL_CLIENTE", "Ana"}, {"ENDERECO_CLIENTE", "Rua A 1"},
                                              {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"}, {"CEP_CLIENTE", "13010000"}});
}

// The directory lives as long as the test, and the runs of one loop write to the same path in
// turn.
class RemessaCitiBank : public ::testing::Test {
protected:
    QTemporaryDir pasta;
};

TEST_F(RemessaCitiBank, RegistrosDe400NumeradosEmOrdem)
{
    for (const Caso& e : Casos()) {
        SCOPED_TRACE(e.banco);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath("c.REM"));
        c.itemLayout = 1;
        Titulos(c);
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString() << (c.mensagens.empty() ? std::string() : c.mensagens[0].first.toStdString());
        const QList<QByteArray> l = Registros(r.arquivo);
        // Header, trailer and three titles: 2 + 3 x 1 = 5 records, or 2 + 3 x 2 = 8 for BIC.
        ASSERT_EQ(l.size(), 2 + 3 * e.linhasPorTitulo);
        for (int i = 0; i < l.size(); ++i) {
            // The CR is still on the record here, so 400 characters count as 401; it comes after
            // position 400 and does not shift the number read at 395 to 400.
            EXPECT_EQ(l[i].size(), 401);
            EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        }
    }
}

TEST_F(RemessaCitiBank, CondicoesDaFamilia)
{
    struct Trecho {
        RotinaRemessa rotina;
        int registro, inicio, fim;
        const char* esperado;
    };
    // Record 1 is the header, so for CitiBank records 2, 3 and 4 are the titles with DM, NP and
    // 01: the first gets 02 at positions 63 to 64 and the other two 00. For BIC, record 3 still
    // belongs to the first title, as its second record, of type 2.
    const std::vector<Trecho> casos = {
        {GeraRemessaCobrancaCitiBank, 2, 63, 64, "02"},
        {GeraRemessaCobrancaCitiBank, 3, 63, 64, "00"},
        {GeraRemessaCobrancaCitiBank, 4, 63, 64, "00"},
        {GeraRemessaCobrancaHSBC, 2, 219, 220, "99"},
        {GeraRemessaCobrancaHSBC, 2, 392, 393, "  "},
        {GeraRemessaCobrancaRural, 1, 1, 11, "09REMESSA01"},
        {GeraRemessaCobrancaRural, 1, 47, 60, "CONCEIcaO LTDA"},
        {GeraRemessaCobrancaRural, 1, 77, 79, "453"},
        {GeraRemessaCobrancaRural, 2, 63, 70, "12345678"},
        {GeraRemessaCobrancaUnibanco, 2, 74, 77, "obs "},
        {GeraRemessaCobrancaBic, 2, 161, 173, "0000000000833"},
        {GeraRemessaCobrancaBic, 3, 1, 1, "2"},
    };
    for (const Trecho& t : casos) {
        SCOPED_TRACE(std::to_string(t.registro) + ":" + std::to_string(t.inicio));
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath("t.REM"));
        c.itemLayout = 1;
        Titulos(c);
        const ResultadoRemessa r = ExecutaRemessa(t.rotina, c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString() << (c.mensagens.empty() ? std::string() : c.mensagens[0].first.toStdString());
        // A record missing from the file reads as empty and fails the comparison instead of going
        // past the end of the list.
        EXPECT_EQ(Registros(r.arquivo).value(t.registro - 1).mid(t.inicio - 1, t.fim - t.inicio + 1), QByteArray(t.esperado));
    }
}

} // namespace
