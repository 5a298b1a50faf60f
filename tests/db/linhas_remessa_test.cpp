// The remittance rows on the real database, against values worked out by hand for the
// fixture remittances of tests/fixtures/remessa/linhas_remessa.sql.
#include "core/db/query.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"
#include "support/contexto_memoria.h"

#include <QDate>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kt;

namespace {

// Ids of the remittances the tests open; they are doubles because abreRemessa takes the id as one.
// kRemessa serves five tests and is expected to have four rows in several of them, so a change to
// its fixture rows shifts expectations well beyond the column-by-column test.
constexpr double kRemessa = 97401, kRemessaCobreBemX = 97402, kRemessaItau = 97403, kRemessaReal = 97404, kRemessaCep = 97405;

// Keeps no members of its own: each test builds its Query on Conexao(), and what the tests share
// is the set of rows in the database.
class LinhasRemessa : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, not before each one, so the
    // fixture is loaded a single time and a row written by one test may be seen by those after it.
    static void SetUpTestSuite()
    {
        teste::ConectaTeste();
        teste::CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa.sql"));
    }
};

// One expected cell. Values are compared as the text AsString gives, so a numeric column is
// written with a decimal comma and without trailing zeros ("1500,5"), while a formatted text
// column keeps its zeros and blanks.
struct Valor {
    int linha;                    // 1-based row
    const char* coluna;
    // NULL, a single blank and "0" are three different expectations here; nosso_numero, for one,
    // is "0" on a row whose numero_titulo_banco is NULL.
    std::optional<QString> texto; // nullopt: the column is NULL
};

// Returns the same type as t(), so that both can stand in the text position of a Valor and a NULL
// reads as plainly as a value.
std::optional<QString> nulo() { return std::nullopt; }
// Decodes as UTF-8 because the expected texts carry accents; read as Latin-1, the "ú" of
// "Indústria" would become two characters and the comparison would fail.
std::optional<QString> t(const char* s) { return QString::fromUtf8(s); }

// Moves the cursor of q to the row of each expectation and leaves it on the last one. A wrong
// value is reported and the list goes on, but a missing row ends the list. That ends only this
// function: the calling test continues after it.
void confere(Query& q, const std::vector<Valor>& esperados)
{
    for (const Valor& v : esperados) {
        // All mismatches are reported from the same few lines below, so the trace is what tells
        // them apart, for example "linha 2, nosso_numero". It lasts for one turn of the loop.
        SCOPED_TRACE(QStringLiteral("linha %1, %2").arg(v.linha).arg(QString::fromLatin1(v.coluna)).toStdString());
        // Has to precede SetRecNo, so that an expectation for a row beyond the result fails here
        // instead of reading a cell from some other row.
        ASSERT_LE(v.linha, q.RecordCount());
        q.SetRecNo(v.linha);
        // Looked up after the cursor has moved, so the value read belongs to row v.linha.
        const Field& f = q.FieldByName(QString::fromLatin1(v.coluna));
        if (!v.texto) {
            // Tests for NULL itself, not for empty text, and prints what the column held when it
            // was not NULL.
            EXPECT_TRUE(f.IsNull()) << f.AsString().toStdString();
        } else {
            // Checked apart from the text, so a NULL cannot pass merely because AsString renders
            // it like the expected value.
            EXPECT_FALSE(f.IsNull());
            EXPECT_EQ(f.AsString().toStdString(), v.texto->toStdString());
        }
    }
}

// Prepares and opens the remittance rows in one step. The bank is an argument, 237 unless given,
// which lets one fixture remittance be read as if sent to several banks. It may be called again on
// a query already open, to read the rows afresh.
void abreRemessa(Query& q, double remessa, double banco = 237)
{
    PreparaRemessaCNAB400(q, remessa, banco);
    q.Open();
}

// Row 1 carries most of the columns. Row 2 supplies the contrasts: another wallet, no bank number,
// no billing address, no invoice and zero rates. Rows 3 and 4 are the two instructions of title
// 97104, which shows that rows follow instructions and not titles.
TEST_F(LinhasRemessa, RemessaCNAB400ColunaAColuna)
{
    Query q(&Conexao());
    abreRemessa(q, kRemessa);
    // Sent: title 97101 (registration; its change of due date goes with it), 97102 (change
    // of due date alone), 97104 (registration and protest). Not sent: NAO_ENVIAR, an
    // instruction not approved, one that generates no remittance.
    ASSERT_EQ(q.RecordCount(), 4);
    // Worked out at run time because data_processamento follows the current day. It is the date of
    // the machine running the test, so the database must be on the same day for the two to agree.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Lines are numbered from 2, so four rows end at 5 and total_linhas is 6. Title 97104 has two
    // rows but counts once: 3 titles, 1000.00 + 850.00 = 1850. Amounts are mostly cents padded
    // with zeros: interest of 0.05 % on 1000.00 is 0.50, "0000000000050"; over 30 days the rate is
    // 1.5 %, "0000000000150". The fine of 20 spread over 30 days gives 0,67. The fine date is the
    // day after the due date: 31/03 gives 010425.
    confere(q, {
        // order and counters
        {1, "sequencial_linha", t("000002")}, {2, "sequencial_linha", t("000003")},
        {3, "sequencial_linha", t("000004")}, {4, "sequencial_linha", t("000005")},
        {1, "sequencial_titulo_receber", t("97101")}, {2, "sequencial_titulo_receber", t("97102")},
        {3, "sequencial_titulo_receber", t("97104")}, {4, "sequencial_titulo_receber", t("97104")},
        {3, "codigo_instrucao_cobranca", t("01")}, {4, "codigo_instrucao_cobranca", t("09")},
        {1, "total_linhas", t("000006")},
        {1, "qtd_titulos", t("3")},
        {1, "valor_total_titulos", t("1850")},
        {1, "qtde_cobranca_simples", t("000003")},
        {1, "qtde_cobranca_caucionada", t("000009")},
        {1, "qtde_cobranca_descontada", t("000000")},
        {1, "qtde_cobranca_vinculada", t("000000")},
        {1, "valor_cobranca_simples", t("00000000000100000")},
        {1, "valor_cobranca_caucionada", t("00000000000085000")},
        {1, "valor_cobranca_descontada", t("00000000000000000")},
        {4, "data_processamento", hoje},
        // company, agency and account
        {1, "codigo_cedente", t("1234567")},
        {1, "digito_cedente", t("8")},
        {1, "codigo_cedente_formatado", t("00000000000012345678")},
        {1, "tipo_inscricao_empresa", t("02")},
        {1, "tipo_inscricao_agencia", t("02")},
        {1, "inscricao_empresa", t("11222333000181")},
        {1, "inscricao_empresa_sacador", t("11222333000181")},
        {1, "inscricao_agencia", t("60746948123400")},
        {1, "nome_empresa", t("Fixture Indústria e Comércio Ltda")},
        {1, "nome_banco", nulo()},
        {1, "tipo_inscricao_sacador", t("02")},
        {1, "tipo_inscricao_sacador2", t("02")},
        {1, "tipo_inscricao_sacador3", t("01")},
        {1, "tipo_inscricao_sacador4", t("02")},
        {1, "logradouro_sacador", t("Rua das Flores")},
        {1, "cep_sacador", t("01001000")},
        {1, "prefixo_agencia", t("1234")},
        {1, "digito_agencia", t("5")},
        {1, "conta_corrente", t("0054321")},
        {1, "digito_conta_corrente", t("7")},
        {1, "layout_remessa", t("2")},
        {1, "imprime_sacador_avalista", t("0")},
        {1, "sacador_avalista_preenchido", t("Fixture Indústria e Comércio Ltda")},
        {1, "tipo_inscricao_sac_avalista", t("02")},
        {1, "tipo_inscricao_sac_avalista637", t("01")},
        {1, "tipo_inscricao_sac_aval_240", t("01")},
        {1, "cpf_cnpj_avalista", t("11222333000181")},
        {1, "conta_correntea_pbx", t("0054321")},
        {1, "prefixo_boleto", nulo()},
        // wallet and species
        {1, "codigo_carteira", t("9701")},
        {1, "carteira_impressao", t("09")},
        {1, "carteira_remessa", t("09")},
        {1, "tipo_carteira", t("I")},
        {1, "imprime_boleto", t("1")},
        {1, "especie_boleto", t("01")},
        {1, "tipo_cobranca", t("0")},
        {1, "dias_protesto_formatado", t("005")},
        {1, "protestar", t("1")},
        {2, "carteira_impressao", t("02")},
        {2, "carteira_remessa", t(" 02 ")},
        {2, "tipo_carteira", t("D")},
        {2, "tipo_cobranca", t("1")},
        {2, "dias_protesto", nulo()},
        {2, "dias_protesto_formatado", t("000")},
        {2, "protestar", t("2")},
        // instruction
        {1, "codigo_instrucao_cobranca", t("01")},
        {1, "codigo_instrucao", t("01")},
        {1, "data_instrucao", t("20250305")},
        {1, "possue_apenas_inst_abatimento", t("0")},
        {2, "codigo_instrucao_cobranca", t("06")},
        {2, "codigo_instrucao", t("6")},
        {2, "complemento", t(" 15/03/2025 ")},
        // title and bank numbers
        {1, "nota_fiscal", t("555")},
        {1, "seu_numero", t("0000009701000000000097101")},
        {1, "chave", t("00000097101")},
        {1, "identificador_titulo_banco", t("000000000")},
        {1, "parcela", t("01")},
        {1, "nosso_numero", t("000000123458")},
        {1, "nosso_numero_bradesco", t("000000123458")},
        {1, "nosso_numero_credit_partners", nulo()},
        {1, "desc_banco", t("237BANCO BRADESCO ")},
        {1, "desc_banco_correspondente", nulo()},
        {2, "numero_titulo_banco", nulo()},
        {2, "nosso_numero", t("0")},
        {2, "nota_fiscal", t("5002")},
        // remittance
        {1, "data_remessa", t("100325")},
        {1, "numero_remessa", t("42")},
        {1, "data_remessa_240", t("10032025")},
        {1, "data_hora_remessa_240", t("10032025143507")},
        {1, "codigo_banco_remessa", t("237")},
        {1, "moeda", t("9")},
        // dates
        {1, "data_emissao", t("010325")},
        {1, "data_emissao_240", t("01032025")},
        {1, "data_vencimento", t("310325")},
        {1, "data_vencimento_cbx", t("31/03/2025")},
        {1, "data_multa", t("010425")},
        {1, "data_mora", t("310325")},
        {1, "data_desconto", t("200325")},
        {1, "data_desconto_240", t("20032025")},
        {1, "data_remessa_cbx", t("10/03/2025")},
        {2, "data_vencimento", t("150325")},
        {2, "data_vencimento_240", t("15032025")},
        {2, "data_multa", t("160325")},
        {2, "data_multa_240", t("16032025")},
        {2, "data_mora", t("000000")},
        {2, "data_desconto", t("000000")},
        {2, "data_desconto_240", t("00000000")},
        // amounts: 1000.00, interest 0.05 % a day, fine 2 %, discount 1.5 %, rebate 10.00
        {1, "valor", t("0000000100000")},
        {1, "valor_aberto", t("0000000089000")},
        {1, "valor_multa", t("20")},
        {1, "valor_multa_formatado", t("0000002000")},
        {1, "valor_multa_diaria", t("0,67")},
        {1, "porcentagem_multa", t("2")},
        {1, "porcentagem_multa_char", t("0200")},
        {1, "porcentagem_multa_2c", t("000000000000200")},
        {1, "porcentagem_multa_4c", t("0000000020000")},
        {1, "valor_mora_diaria_s_formato", t("0,5")},
        {1, "valor_mora_diaria", t("0000000000050")},
        {1, "valor_mora_diaria_133", t("000000000000050")},
        {1, "porcentagem_mora_diaria", t("5")},
        {1, "porcentagem_mora_mes", t("0000000000150")},
        {1, "valor_desconto", t("0000000001500")},
        {1, "porcentagem_desconto", t("1,5")},
        {1, "valor_abatimento", t("0000000001000")},
        {2, "porcentagem_multa_char", t("0000")},
        {2, "valor_abatimento", t("0000000000000")},
        // customer with a billing address (its city empty, its state missing)
        {1, "codigo_cliente", t("97001")},
        {1, "tipo_inscricao_cliente", t("02")},
        {1, "tipo_inscricao_cliente_na", t("01")},
        {1, "cpf_cnpj_cliente", t("12345678000195")},
        {1, "endereco_cliente", t("Avenida Cobrança 200")},
        {1, "endereco_cliente_formatado", t("Avenida Cobrança 200")},
        {1, "bairro_cliente", t("Bairro Cob")},
        {1, "cidade_cliente", t(" ")},
        {1, "uf_cliente", t("MG")},
        {1, "cep_cliente", t("30100000")},
        {1, "fone_cliente", t("31 99998888")},
        {1, "observacao", t("Linha 1  Linha 2")},
        // customer without one: the main address, the city of its postal code
        {2, "tipo_inscricao_cliente", t("01")},
        {2, "tipo_inscricao_cliente_na", t("02")},
        {2, "cpf_cnpj_cliente", t("12345678909")},
        {2, "endereco_cliente", t("Rua das Acácias 55")},
        {2, "bairro_cliente", t("Jardim")},
        {2, "cidade_cliente", t("Cidade Fixture")},
        {2, "uf_cliente", t("GO")},
        {2, "cep_cliente", t("74000000")},
        {2, "fone_cliente", t("6230001000")},
        {2, "observacao", t(" ")},
        // one row per instruction, with the title's first invoice
        {1, "chave_acesso_nfe", t("35250211222333000181550010000005551000005551")},
        {1, "nota_saida", t("555")},
        {1, "serie", t("1")},
        {1, "valor_total_nota", t("1500,5")},
        {1, "valor_total_nota_formatado", t("0000000150050")},
        {1, "data_emissao_nota", t("28022025")},
        {1, "data_emissao_ns", t("280225")},
        {2, "chave_acesso_nfe", nulo()},
        {2, "nota_saida", nulo()},
        {1, "calculo_mora", t("METODO_C")},
        {1, "calculo_multa", t("METODO_A")},
    });
}

// Here amounts keep their decimal comma instead of becoming padded cents, and they are not all
// rounded: the interest of 0.61728 comes as 0,62, the discount keeps its four decimals as 18,5184,
// and 24,69 is 2 % of 1234.56 (24.6912) rounded. The monthly rate stays in padded digits even so.
// The guarantor's own number and name take the places that the company fills in the first test.
TEST_F(LinhasRemessa, ContaCobreBemXRecebeValoresComVirgula)
{
    Query q(&Conexao());
    // Opened for bank 237 like the first test, so the different forms come from the data of this
    // remittance and not from the bank.
    abreRemessa(q, kRemessaCobreBemX);
    ASSERT_EQ(q.RecordCount(), 1);
    // 1234.56, interest 0.05 % a day (0.61728), discount 1.5 % (18.5184); guarantor printed.
    confere(q, {
        {1, "valor", t("1234,56")},
        {1, "valor_mora_diaria", t("0,62")},
        {1, "valor_mora_diaria_s_formato", t("0,62")},
        {1, "porcentagem_mora_diaria", t("0,05")},
        {1, "porcentagem_mora_mes", t("0000000000150")},
        {1, "valor_desconto", t("18,5184")},
        {1, "valor_abatimento", t("0")},
        {1, "valor_multa", t("24,69")},
        {1, "especie_boleto", t("DM")},
        {1, "prefixo_boleto", t("PB")},
        {1, "imprime_sacador_avalista", t("1")},
        {1, "tipo_inscricao_sacador", t("04")},
        {1, "tipo_inscricao_sacador2", t("04")},
        {1, "tipo_inscricao_sacador4", t("04")},
        {1, "inscricao_empresa_sacador", t("99888777000166")},
        {1, "cpf_cnpj_avalista", t("99888777000166")},
        {1, "sacador_avalista_preenchido", t("Avalista Fixture SA")},
        {1, "tipo_inscricao_sac_avalista", t("01")},
        {1, "sequencial_linha", t("000002")},
        {1, "total_linhas", t("000003")},
    });
}

// Currency and collection type by the remittance's bank; row 1 has a wallet of collection
// type 0, row 2 of type 1. Bank 756 rounds the daily interest rate, bank 1 writes the
// monthly one in 15 digits.
TEST_F(LinhasRemessa, MoedaTipoCobrancaEJurosPorBanco)
{
    // One bank with the texts expected for it; tipo1 and tipo2 are tipo_cobranca on rows 1 and 2.
    // The fields are texts because confere compares what AsString gives.
    struct Caso {
        int banco;
        const char* moeda;
        const char* tipo1;
        const char* tipo2;
        const char* moraDiaria;
        const char* moraMes;
    };
    // The daily rate is 0.05 %, written as 5 in hundredths by all the banks listed but 756, which
    // gives 0,05. The monthly rate is 0.05 x 30 = 1.5 %, so 150 in hundredths; bank 1 differs only
    // in the width. Banks 745 and 320 are the ones that shift the collection type, and they part
    // on row 2: type 1 becomes 2 for the first and 4 for the second.
    const Caso casos[] = {
        {237, "9", "0", "1", "5", "0000000000150"},   {246, "1", "0", "1", "5", "0000000000150"},
        {104, "1", "0", "1", "5", "0000000000150"},   {107, "1", "0", "1", "5", "0000000000150"},
        {422, "0", "0", "1", "5", "0000000000150"},   {637, "0", "0", "1", "5", "0000000000150"},
        {623, "0", "0", "1", "5", "0000000000150"},   {745, "9", "1", "2", "5", "0000000000150"},
        {320, "9", "1", "4", "5", "0000000000150"},   {756, "9", "0", "1", "0,05", "0000000000150"},
        {1, "9", "0", "1", "5", "000000000000150"},
    };
    for (const Caso& c : casos) {
        // Adds the bank to any failure, on top of the row and column that confere reports.
        SCOPED_TRACE(c.banco);
        Query q(&Conexao());
        // The same remittance each time, with only the bank changed, so a difference between cases
        // can come from nothing else. codigo_banco_remessa below confirms that the bank passed in
        // is the one the row shows.
        abreRemessa(q, kRemessa, c.banco);
        // The bank must not change which instructions are sent. A failure here leaves the test
        // altogether, so the banks after it in the table are not tried.
        ASSERT_EQ(q.RecordCount(), 4);
        confere(q, {{1, "moeda", t(c.moeda)},
                    {1, "codigo_banco_remessa", QString::number(c.banco)},
                    {1, "tipo_cobranca", t(c.tipo1)},
                    {2, "tipo_cobranca", t(c.tipo2)},
                    {1, "porcentagem_mora_diaria", t(c.moraDiaria)},
                    {1, "porcentagem_mora_mes", t(c.moraMes)}});
    }
}

// The city and state of the main address: the postal-code table's, the postal code compared
// by its digits (the customer's stored without its dash finds the table's "74000-000"), and
// the customer's own where the table has no row for it; one row per instruction all the same.
TEST_F(LinhasRemessa, CidadeDoCepPelosDigitosOuDoProprioCliente)
{
    Query q(&Conexao());
    abreRemessa(q, kRemessaCep);
    // Two customers with one instruction each; the search by postal code must neither drop the one
    // whose code is not in the table nor repeat the other.
    ASSERT_EQ(q.RecordCount(), 2);
    // Row 1 takes its city from the table and row 2 from the customer. Both states are GO, so at
    // this point it is the city that tells the two sources apart.
    confere(q, {
        {1, "codigo_cliente", t("97003")},
        {1, "cep_cliente", t("74000000")},
        {1, "cidade_cliente", t("Cidade Fixture")},
        {1, "uf_cliente", t("GO")},
        {2, "codigo_cliente", t("97004")},
        {2, "cep_cliente", t("75110390")},
        {2, "cidade_cliente", t("Anápolis")},
        {2, "uf_cliente", t("GO")},
    });

    // The table holding the code in both forms gives it once, in the host's form; a code it
    // holds only without its dash is found so too.
    teste::ExecutaComoDono(QStringLiteral("INSERT INTO kevra.cidade (codigo_cidade, descricao, uf) VALUES (9999902, 'Sem Hífen', 'TO');"
                                          "INSERT INTO kevra.cep (cep, codigo_cidade) VALUES ('74000000', 9999902), ('75110390', 9999902);"));
    // Prepared and opened again on the same query, so that the rows inserted above take part in
    // the result.
    abreRemessa(q, kRemessaCep);
    // Code 74000000 now has two rows in the table. A plain join on the digits would give the first
    // instruction twice, and three rows in all.
    EXPECT_EQ(q.RecordCount(), 2);
    // The inserted city lies in TO so that the state tells the sources apart as well. Row 1 would
    // read "Sem Hífen" and TO if the form without the dash won. Row 2 has moved from the
    // customer's Anápolis to the table's city, which shows that the table comes before the
    // customer's own data.
    confere(q, {{1, "cidade_cliente", t("Cidade Fixture")}, {1, "uf_cliente", t("GO")},
                {2, "cidade_cliente", t("Sem Hífen")}, {2, "uf_cliente", t("TO")}});
    // Row 2 of the main remittance also has code 74000000, so the doubled entry is tried on a
    // larger result too: five rows here would mean that the instruction was repeated.
    abreRemessa(q, kRemessa);
    EXPECT_EQ(q.RecordCount(), 4);
    confere(q, {{2, "cidade_cliente", t("Cidade Fixture")}, {2, "uf_cliente", t("GO")}});
}

// With nothing to send the statement opens normally and gives no row at all, not one row of NULLs
// or zero totals. Code that takes header data from the first row must therefore check the count
// first.
TEST_F(LinhasRemessa, RemessaSemInstrucoesNaoTemLinhas)
{
    Query q(&Conexao());
    abreRemessa(q, 0);
    EXPECT_EQ(q.RecordCount(), 0);
}

// This statement takes no bank and has forms of its own, so expectations cannot be copied from the
// CNAB400 rows: several padded numbers start with a blank (" 71", " 000002"), the title id has an
// "S" in front, and the company name is cut to 30 characters, ending in "Comércio L".
TEST_F(LinhasRemessa, ArquivoItau)
{
    Query q(&Conexao());
    PreparaArquivoItau(q, kRemessaItau);
    q.Open();
    // Every instruction of the remittance, the change of due date included.
    ASSERT_EQ(q.RecordCount(), 2);
    // Columns of like names differ on purpose of the expectation. Row 2 has 31/03 in
    // data_vencimento but 15/03 in data_vencimento_cbx. The amount in valor is 900.00, while the
    // fine of 20 and the interest of 0.50 are taken on 1000.00. The customer's city is Goiânia,
    // although the CNAB400 rows give the table's "Cidade Fixture" for the same address and postal
    // code. The 11-digit CPF is filled with zeros on the left to 14 digits.
    confere(q, {
        {1, "nome_empresa", t("Fixture Indústria e Comércio L")},
        {1, "data_remessa", t("100325")},
        {1, "numero_remessa", t("7")},
        {1, "numero_inscricao", t("11222333000181")},
        {1, "sequencial_titulo_receber", t("S97106")},
        {1, "numero_titulo_banco", t("777")},
        {1, "carteira", t("175")},
        {1, "tipo_carteira", t("I")},
        {1, "codigo_instrucao_cobranca", t(" 71")},
        {2, "codigo_instrucao_cobranca", t(" 06")},
        {1, "numero_titulo", t("5006-01")},
        {2, "data_vencimento", t("310325")},
        {2, "data_vencimento_cbx", t("15/03/2025")},
        {1, "valor", t(" 0000000090000")},
        {1, "mora_diaria", t("0,05")},
        {1, "desconto", t(" 0000000000150")},
        {1, "tipo_inscricao", t("01")},
        {1, "cnpj", t("00012345678909")},
        {1, "endereco", t("Rua das Acácias 55")},
        {1, "bairro", t("Jardim")},
        {1, "cidade", t("Goiânia")},
        {1, "uf", t("GO")},
        {1, "cep", t("74000000")},
        {1, "sequencial_linha", t(" 000002")},
        {2, "sequencial_linha", t(" 000003")},
        {1, "total_linhas", t(" 000004")},
        {1, "numero_conta", t("12345")},
        {1, "prefixo_agencia", t("0057")},
        {1, "digito_conta_corrente", t(" 6")},
        {1, "nosso_numero", t("    777")},
        {1, "especie_boleto", nulo()},
        {1, "imprime_boleto", t("0")},
        {1, "dias_protesto", t("0")},
        {1, "valor_mora_diaria", t("000000000050")},
        {1, "porcentagem_mora_diaria", t("0000000000005")},
        // the fine is a rate by CALCULO_MULTA: 2 % of 1000.00
        {1, "valor_multa", t("20")},
        {1, "porcentagem_multa", t("2")},
        {1, "valor_abatimento", t("0000000000000")},
        {1, "cidade_cliente", t("Goiânia")},
        {1, "seu_numero", t("0000009703000000000097106")},
    });
}

// Each row stands for two lines of the file, hence two counters: row 1 has 2 and 3, row 2 has 4
// and 5, and the total is 2 x 2 + 2 = 6.
TEST_F(LinhasRemessa, ArquivoReal)
{
    Query q(&Conexao());
    PreparaArquivoReal(q, kRemessaReal);
    q.Open();
    // The change of due date of a title registered in the same remittance is left out.
    ASSERT_EQ(q.RecordCount(), 2);
    // The break column is a CR LF followed by "8", so its text must be compared with the control
    // characters included. The CPF is filled with zeros on the right here, 12345678909000, unlike
    // the Itaú rows. Row 1 has a billing address without city or state and shows a blank for both,
    // where the CNAB400 rows fall back to MG for the state. The rebate of 12.34 appears under two
    // names, and both must agree.
    confere(q, {
        {1, "sequencial_titulo_receber", t("S97107")},
        {1, "codigo_instrucao_cobranca", t("71")},
        {2, "codigo_instrucao_cobranca", t("74")},
        {1, "valor", t("0000000100000")},
        {1, "mora_diaria", t("000000000050")},
        {1, "mensagem1", t("JUROS POR UM DIA: *  R$ 0,50")},
        {2, "mensagem1", t(" ")},
        {1, "mensagem2", t("PROTESTO NO 03. DIA APOS VENCIMENTO")},
        {1, "quebra", t("\r\n8")},
        {2, "abatimento", t("0000000001234")},
        {2, "valor_abatimento", t("0000000001234")},
        {1, "numero_titulo_banco", t("     88")},
        {2, "numero_titulo_banco", t("       ")},
        {1, "agencia", t("0321")},
        {1, "conta", t("654321")},
        {1, "cnpj", t("12345678000195")},
        {2, "cnpj", t("12345678909000")},
        {1, "endereco", t("Avenida Cobrança 200")},
        {1, "bairro", t("Bairro Cob")},
        {1, "cidade", t(" ")},
        {1, "uf", t(" ")},
        {2, "bairro", t("Jardim")},
        {2, "uf", t("GO")},
        {1, "quantidade_titulos", t("000002")},
        {1, "valor_total", t("0000000120000")},
        {1, "sequencial_linha", t("000002")},
        {1, "sequencial_linha2", t("000003")},
        {2, "sequencial_linha", t("000004")},
        {2, "sequencial_linha2", t("000005")},
        {1, "total_linhas", t("000006")},
        {1, "cnpj_empresa", t("11222333000181")},
        {1, "carteira", t("5")},
        {1, "valor_multa", t("20")},
        {1, "porcentagem_multa", t("2")},
    });
}

// Checks the bank's settings read together with those of one account, then what happens when no
// account is chosen.
TEST_F(LinhasRemessa, BancoComValoresDaConta)
{
    Query q(&Conexao());
    // The account goes in as a QVariant, which is what lets the loop further down pass a null or
    // an empty value in its place.
    PreparaBanco(q, 237, 9701.0);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The prefix is expected both as stored, "C.B", and without its dot, "CB". The two ignore
    // flags have opposite values, so exchanging them would be noticed.
    confere(q, {
        {1, "codigo_banco", t("237")},
        {1, "nome", t("BANCO BRADESCO S.A.")},
        {1, "layout_arquivo_remessa", t("CNAB400")},
        {1, "remessa_cobranca_eletronica", t("ex_gera_remessa_cobranca_fixture")},
        {1, "prefixo_remessa", t("C.B")},
        {1, "extensao_remessa", t("REM")},
        {1, "prefixo_remessa_sem_ponto", t("CB")},
        {1, "ignorar_prefixo_remessa", t("1")},
        {1, "ignorar_extensao_remessa", t("0")},
        {1, "retorno_cobranca_eletronica", t("ex_importa_retorno_cobranca_bradesco")},
    });

    // No account, or account 0: every account of the bank.
    Query contas(&Conexao());
    // The expected count is asked of the database and not written as a constant, since bank 237
    // may have accounts besides the fixture's. The bank code is on the agency, hence the join.
    contas.SetSQL(QStringLiteral("SELECT count(*) AS n FROM kevra_fin.conta_corrente c JOIN kevra_fin.agencia a "
                                 "ON a.sequencial_agencia = c.sequencial_agencia WHERE a.codigo_banco = 237"));
    contas.Open();
    // Three ways of saying "no account": an invalid variant, a variant holding a null string, and
    // zero. The result then has one row per account of the bank, not one for the bank.
    for (const QVariant& conta : {QVariant(), QVariant(QString()), QVariant(0.0)}) {
        PreparaBanco(q, 237, conta);
        q.Open();
        EXPECT_EQ(q.RecordCount(), contas.Fields(0).AsInteger());
    }

    // A second bank and account, whose remittance routine differs from the first one's, shows that
    // the settings follow the arguments.
    PreparaBanco(q, 341, 9703.0);
    q.Open();
    confere(q, {{1, "layout_arquivo_remessa", t("CNAB400")}, {1, "remessa_cobranca_eletronica", t("ex_gera_remessa_cobranca_itau")}});
}

// Two small statements that feed the files beside the title rows: the sender's settings, looked up
// by an id, and the guarantor's address, looked up by CNPJ.
TEST_F(LinhasRemessa, ParametrosEEnderecoDoAvalista)
{
    Query p(&Conexao());
    PreparaParametros(p, 77);
    p.Open();
    confere(p, {{1, "diretorio_remessa", t("/srv/remessa")},
                {1, "razao_social", t("Fixture Indústria e Comércio Ltda")},
                {1, "cnpj_cedente", t("11222333000181")}});

    Query a(&Conexao());
    PreparaBradescoRegistro7(a, QStringLiteral("99888777000166"));
    a.Open();
    // The blanks at the end belong to the expected values, because confere compares the whole
    // text: the city is filled to 20 characters, 14 of name and 6 blanks. Trimming these literals
    // would break the test.
    confere(a, {{1, "endereco", t("Rua do Avalista, 77, Vila Nova               ")},
                {1, "cep", t("74000000")},
                {1, "cidade", t("Cidade Fixture      ")},
                {1, "uf", t("GO")},
                {1, "tipo_entidade", t("J")},
                {1, "rg_inscricao", t("123456")}});
    // A postal code stored without its dash finds its city all the same.
    PreparaBradescoRegistro7(a, QStringLiteral("23456789000195"));
    a.Open();
    confere(a, {{1, "cep", t("74000000")}, {1, "cidade", t("Cidade Fixture      ")}, {1, "uf", t("GO")}});
    // A guarantor number that is empty or all zeros must match no one, and the statement must
    // still open, with an empty result.
    for (const QString& cnpj : {QString(), QStringLiteral("00000000000000")}) {
        PreparaBradescoRegistro7(a, cnpj);
        a.Open();
        EXPECT_EQ(a.RecordCount(), 0);
    }
}

// Each statement, opened on rows, has every column the writers read, by name.
TEST_F(LinhasRemessa, TodasAsColunas)
{
    // The remittance rows: the same list the in-memory context of the writers' tests has.
    QStringList principal;
    // Built from the in-memory list, not typed again, so a column added to or removed from only
    // one side fails here.
    for (const teste::ColunaTeste& c : teste::ColunasRemessaCNAB400())
        principal << c.nome;
    // The groups are joined by plain concatenation, so each one that is followed by another ends
    // in a blank. Without it the last name of one group and the first of the next would merge into
    // a single unknown column.
    const QString pbx = QStringLiteral("codigo_agencia_pbx digito_agenciaa_pbx conta_correntea_pbx digito_conta_correntea_pbx ");
    const QString clientes = QStringLiteral(
        "tipo_inscricao_cliente cpf_cnpj_cliente razao_social_cliente endereco_cliente bairro_cliente cidade_cliente "
        "uf_cliente cep_cliente ");
    const QString cbx = QStringLiteral("data_remessa_cbx data_emissao_cbx data_vencimento_cbx");
    const QString itau = QStringLiteral(
        "nome_empresa data_remessa numero_remessa numero_inscricao sequencial_titulo_receber numero_titulo_banco carteira "
        "tipo_carteira codigo_instrucao_cobranca numero_titulo data_vencimento valor data_emissao mora_diaria "
        "data_desconto desconto tipo_inscricao cnpj razao_social endereco bairro cidade uf cep sequencial_linha "
        "total_linhas numero_conta codigo_agencia prefixo_agencia digito_agencia digito_conta_corrente utiliza_cobrebemx "
        "seu_numero nosso_numero especie_boleto imprime_boleto valor_mora_diaria porcentagem_mora_diaria valor_multa "
        "porcentagem_multa valor_desconto porcentagem_desconto dias_protesto imprime_sacador_avalista sacador_avalista "
        "valor_abatimento prefixo_boleto ") + pbx + clientes + cbx;
    const QString real = QStringLiteral(
        "sequencial_titulo_receber codigo_instrucao_cobranca data_remessa numero_remessa complemento numero_titulo "
        "data_emissao data_vencimento valor mora_diaria desconto abatimento valor_abatimento data_desconto "
        "numero_titulo_banco codigo_cliente razao_social agencia conta tipo_inscricao endereco bairro cidade uf cep cnpj "
        "quantidade_titulos valor_total quebra mensagem1 mensagem2 sequencial_linha sequencial_linha2 total_linhas "
        "nome_empresa cnpj_empresa carteira utiliza_cobrebemx seu_numero nosso_numero especie_boleto imprime_boleto "
        "valor_mora_diaria porcentagem_mora_diaria valor_multa porcentagem_multa valor_desconto porcentagem_desconto "
        "dias_protesto imprime_sacador_avalista sacador_avalista prefixo_boleto ") + pbx + clientes + cbx;
    const QString banco = QStringLiteral(
        "codigo_banco nome layout_arquivo_remessa remessa_cobranca_eletronica prefixo_remessa extensao_remessa "
        "prefixo_remessa_sem_ponto ignorar_prefixo_remessa ignorar_extensao_remessa seq_conta_credito cobranca_caucionada "
        "retorno_data_baixa_titulo dias_credito_caucionada valida_prefixo_ext_retorno valor_liquidar_retorno "
        "retorno_cobranca_eletronica prefixo_retorno extensao_retorno");

    Query q(&Conexao());
    // Holds q by reference, so it examines whichever statement is open at the moment of the call.
    // Each statement below must therefore be prepared and opened before its names are checked.
    auto confereNomes = [&q](const QString& nomes) {
        const QStringList lista = nomes.split(u' ', Qt::SkipEmptyParts);
        // Looks names up with FindField, whose null result can be tested, so one run reports all
        // the missing names instead of stopping at the first.
        for (const QString& n : lista)
            EXPECT_NE(q.FindField(n), nullptr) << n.toStdString();
        // The loop finds missing columns and this finds surplus ones. It holds only while no name
        // is listed twice, since a repeated name would raise the expected count.
        EXPECT_EQ(q.FieldCount(), lista.size());
    };
    abreRemessa(q, kRemessa);
    confereNomes(principal.join(u' '));
    PreparaArquivoItau(q, kRemessaItau);
    q.Open();
    confereNomes(itau);
    PreparaArquivoReal(q, kRemessaReal);
    q.Open();
    confereNomes(real);
    PreparaBanco(q, 237, 9701.0);
    q.Open();
    confereNomes(banco);
    PreparaParametros(q, 77);
    q.Open();
    confereNomes(QStringLiteral("diretorio_remessa razao_social cnpj_cedente"));
    PreparaBradescoRegistro7(q, QStringLiteral("99888777000166"));
    q.Open();
    confereNomes(QStringLiteral("endereco cep cidade uf tipo_entidade rg_inscricao"));
}

// Texts come as text, digit strings as text, numbers and amounts as numbers.
TEST_F(LinhasRemessa, TiposDasColunas)
{
    // A column of the remittance rows and the type its field must report.
    struct Caso {
        const char* coluna;
        FieldType tipo;
    };
    // The types need a test of their own because confere compares text, where a numeric 2 and the
    // string "2" look alike. A padded amount such as "0000000100000" has to stay a String, as a
    // number would lose its leading zeros, while valor_multa has to be a Float to allow arithmetic
    // and display formats.
    const Caso casos[] = {
        {"valor", FieldType::String},
        {"data_vencimento", FieldType::String},
        {"codigo_instrucao_cobranca", FieldType::String},
        {"sequencial_linha", FieldType::String},
        {"nosso_numero", FieldType::String},
        {"tipo_inscricao_agencia", FieldType::String},
        {"observacao", FieldType::String},
        {"prefixo_agencia", FieldType::Int32},
        {"codigo_banco", FieldType::Int32},
        {"codigo_carteira", FieldType::Int32},
        {"layout_remessa", FieldType::Int8},
        {"imprime_boleto", FieldType::Int8},
        {"imprime_sacador_avalista", FieldType::Int8},
        {"moeda", FieldType::Int8},
        {"protestar", FieldType::Int8},
        {"tipo_cobranca", FieldType::Int8},
        {"dias_protesto", FieldType::Int16},
        {"qtd_titulos", FieldType::Bcd},
        {"sequencial_titulo_receber", FieldType::Bcd},
        {"numero_remessa", FieldType::Bcd},
        {"valor_total_titulos", FieldType::Float},
        {"valor_multa", FieldType::Float},
        {"valor_multa_diaria", FieldType::Float},
        {"porcentagem_multa", FieldType::Float},
        {"porcentagem_mora_diaria", FieldType::Float},
        {"valor_mora_diaria_s_formato", FieldType::Float},
        {"porcentagem_desconto", FieldType::Float},
        {"valor_total_nota", FieldType::Float},
    };
    Query q(&Conexao());
    abreRemessa(q, kRemessa);
    for (const Caso& c : casos)
        EXPECT_EQ(q.FieldByName(QString::fromLatin1(c.coluna)).DataType(), c.tipo) << c.coluna;

    // Called once the query is open. It affects how the fields are displayed and must leave the
    // values themselves alone.
    FormataRemessaCNAB400(q);
    // Returns to row 1, whose fine is 2 %; row 2 has a rate of zero and would not match.
    q.First();
    // Asked for in capitals, while the other tests use lower case: the lookup by name must accept
    // both.
    EXPECT_EQ(q.FieldByName(QStringLiteral("PORCENTAGEM_MULTA")).DisplayText(), QStringLiteral("2,00"));
    // The format reaches DisplayText only. Code that reads AsString must still get the bare "2",
    // as the column-by-column test expects.
    EXPECT_EQ(q.FieldByName(QStringLiteral("PORCENTAGEM_MULTA")).AsString(), QStringLiteral("2"));
}

} // namespace
