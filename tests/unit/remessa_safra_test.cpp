// The rules of the Safra writers (template, v1, v2, v3) that their golden rows do not
// reach; their golden files, refusals and empty remittance are rows of the writer table
// (remessa_escritores_test.cpp).
#include "layouts/remessa/safra.h"

#include "linhas_safra.h"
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

class RemessaSafra : public RemessaFamilia {
protected:
    RemessaSafra() { linhas = LinhasSafra; }
};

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
        // v1 takes the remittance number's first three digits in every record.
        {v1, "NUMERO_REMESSA", 123, 0, 1, 392, 394, "123"},
        {v1, "NUMERO_REMESSA", 123, 0, 2, 392, 394, "123"},
        {v1, "NUMERO_REMESSA", 123, 0, 5, 392, 394, "123"},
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

// A number too wide for its field stops the file with the field named: the remittance
// number of the template, of v1 (whose first three digits would be another remittance at
// the bank) and of v2, an interest of a billion.
TEST_F(RemessaSafra, ValorQueNaoCabe)
{
    struct Caso {
        RotinaRemessa rotina;
        const char* coluna;
        QVariant valor;
        QString mensagem;
        int linha = 0;   // the row changed (0 every row)
    };
    const std::vector<Caso> casos = {
        {GeraRemessaCobrancaSafra, "NUMERO_REMESSA", 1234,
         QString::fromUtf8("O campo NUMERO_REMESSA (posições 392 a 394) do registro tipo 0 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
        {GeraRemessaCobrancaSafrav1, "NUMERO_REMESSA", 1234,
         QString::fromUtf8("O campo NUMERO_REMESSA (posições 392 a 394) do registro tipo 0 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
        {GeraRemessaCobrancaSafrav2, "NUMERO_REMESSA", 1234,
         QString::fromUtf8("O campo NUMERO_REMESSA (posições 392 a 394) do registro tipo 0 tem 4 caracteres, mais que "
                           "as 3 posições do layout. O arquivo não foi gerado.")},
        {GeraRemessaCobrancaSafrav3, "DATA_MULTA", "0104250",
         QString::fromUtf8("O campo VALOR_ABATIMENTO (posições 206 a 218) do título nf123-1 tem 14 caracteres, mais "
                           "que as 13 posições do layout. O arquivo não foi gerado."),
         1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.coluna);
        auto c = Contexto(1);
        EscreveAnterior(c->nome_arquivo());
        AlteraColuna(*c, k.coluna, k.valor, k.linha);
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(k.rotina, *c), *c, k.mensagem));
    }
}

} // namespace
