// The Safra writers (template, v1, v2, v3) against their hand-built golden files, their
// refusals, the empty remittance and the rules the golden rows do not reach.
#include "layouts/remessa/safra.h"

#include "linhas_titulos.h"
#include "remessa_casos.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const QString kCnab240 = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Safra.");
const QString kOutros = QString::fromUtf8("Layout não disponível para o Banco Safra.");

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_safra", GeraRemessaCobrancaSafra, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_safrav1", GeraRemessaCobrancaSafrav1, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_safrav2", GeraRemessaCobrancaSafrav2, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_safrav3", GeraRemessaCobrancaSafrav3, kCnab240, kOutros, {0, 2, 3, -1}},
    };
    return e;
}

// Row 1: a registration with protest, fine, interest, an undated discount and a rebate;
// row 2: a change with a rebate and nothing else; row 3: a registration of TIPO_COBRANCA 1
// with a dated discount, a fine and interest, no rebate.
void LinhasSafra(ContextoMemoria& c)
{
    const Valores comum = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"NUMERO_REMESSA", 42},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"CODIGO_BANCO", 422},
        {"QTD_TITULOS", 3.0},
        {"VALOR_TOTAL_TITULOS", 1234.56},
        {"TOTAL_LINHAS", "000005"},
    };
    AdicionaTitulos(c.linhas, comum, {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"NOSSO_NUMERO", "12345678a"},
            {"MOEDA", 0},
            {"DIAS_PROTESTO", 5},
            {"TIPO_COBRANCA", 0.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "S"},
            {"DATA_EMISSAO", "150125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 1.5},
            {"VALOR_MULTA_DIARIA", 0.33},
            {"PORCENTAGEM_MULTA", 2.0},
            {"DATA_MULTA", "010325"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000001050"},
            {"VALOR_ABATIMENTO", "0000000000500"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "12345678000195"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila Comércio")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")},
            {"BAIRRO_CLIENTE", QString::fromUtf8("Jardim América")},
            {"CEP_CLIENTE", "01234000"},
            {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")},
            {"UF_CLIENTE", "sp"},
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"NOSSO_NUMERO", "77"},
            {"MOEDA", 9},
            {"DIAS_PROTESTO", 0},
            {"TIPO_COBRANCA", 2.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "06"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 0.0},
            {"VALOR_MULTA_DIARIA", 0.0},
            {"PORCENTAGEM_MULTA", 0.0},
            {"DATA_MULTA", "110325"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000500"},
            {"TIPO_INSCRICAO_CLIENTE", "01"},
            {"CPF_CNPJ_CLIENTE", "12345678909"},
            {"RAZAO_SOCIAL_CLIENTE", "Maria Aparecida dos Santos Oliveira Ferreira"},
            {"ENDERECO_CLIENTE", "Avenida Brigadeiro Faria Lima, 1500"},
            {"BAIRRO_CLIENTE", "Itaim Bibi"},
            {"CEP_CLIENTE", "04538132"},
            {"CIDADE_CLIENTE", "Rio de Janeiro"},
            {"UF_CLIENTE", "RJ"},
        },
        {
            {"SEQUENCIAL_LINHA", "000004"},
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"NOSSO_NUMERO", "1234567890"},
            {"MOEDA", 0},
            {"DIAS_PROTESTO", 10},
            {"TIPO_COBRANCA", 1.0},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "dup-3"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"VALOR_MORA_DIARIA_S_FORMATO", 0.1},
            {"VALOR_MULTA_DIARIA", 0.0},
            {"PORCENTAGEM_MULTA", 2.5},
            {"DATA_MULTA", "010425"},
            {"DATA_DESCONTO", "200325"},
            {"VALOR_DESCONTO", "0000000000250"},
            {"VALOR_ABATIMENTO", "0000000000000"},
            {"TIPO_INSCRICAO_CLIENTE", "02"},
            {"CPF_CNPJ_CLIENTE", "98765432000110"},
            {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("\"Loja\" Ângela & Cia")},
            {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")},
            {"BAIRRO_CLIENTE", "Centro"},
            {"CEP_CLIENTE", "13010000"},
            {"CIDADE_CLIENTE", " Campinas"},
            {"UF_CLIENTE", "SP"},
        },
    });
}

class RemessaSafra : public RemessaFamilia {
protected:
    RemessaSafra() { linhas = LinhasSafra; }
};

TEST_F(RemessaSafra, ArquivosIguaisAosEsperados)
{
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"ex_gera_remessa_cobranca_safra", "remessa/safra_400.txt"},
        {"ex_gera_remessa_cobranca_safrav1", "remessa/safra_v1.txt"},
        {"ex_gera_remessa_cobranca_safrav2", "remessa/safra_v2.txt"},
        {"ex_gera_remessa_cobranca_safrav3", "remessa/safra_v3.txt"},
    };
    for (const auto& [escritor, fixture] : casos) {
        SCOPED_TRACE(escritor);
        auto c = Contexto(1);
        ConfereComEsperado(PorNome(Escritores(), escritor).rotina, *c, c->linhas, fixture);
    }
}

TEST_F(RemessaSafra, RecusaOsLayoutsQueNaoAceita) { ConfereRecusas(Escritores()); }

TEST_F(RemessaSafra, SemLinhasCabecalhoETrailer) { ConfereSemLinhas(Escritores()); }

TEST_F(RemessaSafra, CamposDasLinhas)
{
    const char* t = "ex_gera_remessa_cobranca_safra";
    const char* v1 = "ex_gera_remessa_cobranca_safrav1";
    const char* v2 = "ex_gera_remessa_cobranca_safrav2";
    const char* v3 = "ex_gera_remessa_cobranca_safrav3";
    ConfereCampos(Escritores(), {
        // Template: protest days and collection type.
        {t, "DIAS_PROTESTO", QVariant(), 1, 2, 106, 107, "00"},
        {t, "DIAS_PROTESTO", QVariant(), 1, 2, 159, 160, "00"},
        {t, "TIPO_COBRANCA", 4.0, 1, 2, 108, 108, "2"},
        {t, "ACEITE_COBRANCA", "s", 1, 2, 150, 150, "N"},
        // v1 cuts a four-digit remittance number to its first three digits in every record.
        {v1, "NUMERO_REMESSA", 1234, 0, 1, 392, 394, "123"},
        {v1, "NUMERO_REMESSA", 1234, 0, 2, 392, 394, "123"},
        {v1, "NUMERO_REMESSA", 1234, 0, 5, 392, 394, "123"},
        {t, "VALOR_MULTA_DIARIA", 0.0, 1, 2, 161, 173, "0000000000150"},
        {v2, "VALOR_MORA_DIARIA_S_FORMATO", 0.0, 1, 2, 157, 158, "08"},
        // v2: the rebate of any other instruction stays in the detail, with no record 6.
        {v2, "CODIGO_INSTRUCAO_COBRANCA", "02", 1, 2, 206, 218, "0000000000500"},
        {v2, "CODIGO_INSTRUCAO_COBRANCA", "02", 1, 3, 1, 1, "1"},
        // v3: the registration table.
        {v3, "TIPO_COBRANCA", 1.0, 1, 2, 157, 160, "0116"},
        {v3, "VALOR_MORA_DIARIA_S_FORMATO", 0.0, 1, 2, 157, 160, "0810"},
        {v3, "PORCENTAGEM_MULTA", 0.0, 1, 2, 157, 160, "0110"},
        {v3, "DIAS_PROTESTO", 0, 1, 2, 157, 160, "0116"},
        {v3, "PORCENTAGEM_MULTA", 0.0, 3, 5, 157, 160, "0100"},
        {v3, "TIPO_COBRANCA", 0.0, 3, 5, 157, 160, "1610"},
        {v3, "DIAS_PROTESTO", 0, 3, 5, 157, 160, "0116"},
        {v3, "VALOR_MORA_DIARIA_S_FORMATO", 0.0, 3, 5, 157, 160, "0016"},
        // v3 fine: 12.5 % in four digits; a non-registration gets zeros.
        {v3, "PORCENTAGEM_MULTA", 12.5, 3, 5, 206, 218, "0104251250000"},
        {v3, "CODIGO_INSTRUCAO_COBRANCA", "02", 3, 5, 206, 218, "0000000000000"},
    });
}

// Three rows, none, one and three of them flagged for record 6: the lines keep counting.
TEST_F(RemessaSafra, Registro6NaSequencia)
{
    struct Caso {
        const char* abatimentos;   // per row: 'r' a registration with rebate, '-' none
        QByteArray tipos;
    };
    for (const Caso& k : std::vector<Caso>{{"---", "01119"}, {"-r-", "011619"}, {"rrr", "01616169"}}) {
        for (RotinaRemessa rotina : {GeraRemessaCobrancaSafrav2, GeraRemessaCobrancaSafrav3}) {
            SCOPED_TRACE(k.abatimentos);
            auto c = Contexto(1);
            for (int i = 0; i < 3; ++i) {
                const bool comAbatimento = k.abatimentos[i] == 'r';
                AlteraColuna(*c, "CODIGO_INSTRUCAO_COBRANCA", "01", i + 1);
                AlteraColuna(*c, "VALOR_ABATIMENTO", comAbatimento ? "0000000000500" : "0000000000000", i + 1);
            }
            const ResultadoRemessa r = ExecutaRemessa(rotina, *c);
            ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
            const QList<QByteArray> l = RegistrosSemCr(r);
            ASSERT_EQ(l.size(), k.tipos.size());
            for (qsizetype i = 0; i < l.size(); ++i) {
                EXPECT_EQ(l[i].at(0), k.tipos.at(i)) << i;
                EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
            }
        }
    }
}

// A number too wide for its field stops the file with the field named, where the layout
// does not cut it: the template's and v2's remittance number, an interest of a billion.
TEST_F(RemessaSafra, ValorQueNaoCabe)
{
    struct Caso {
        RotinaRemessa rotina;
        const char* coluna;
        QVariant valor;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {GeraRemessaCobrancaSafra, "NUMERO_REMESSA", 1234,
         QString::fromUtf8("O campo NUMERO_REMESSA (posições 392 a 394) do registro tipo 0 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
        {GeraRemessaCobrancaSafrav2, "NUMERO_REMESSA", 1234,
         QString::fromUtf8("O campo NUMERO_REMESSA (posições 392 a 394) do registro tipo 0 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
        {GeraRemessaCobrancaSafrav3, "DATA_MULTA", "0104250",
         QString::fromUtf8("O campo VALOR_ABATIMENTO (posições 206 a 218) do título nf123-1 tem 14 caracteres, mais "
                           "que as 13 posições do layout. O arquivo não foi gerado.")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.coluna);
        auto c = Contexto(1);
        EscreveAnterior(c->nome_arquivo);
        AlteraColuna(*c, k.coluna, k.valor, 0);
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(k.rotina, *c), *c, k.mensagem));
    }
}

} // namespace
