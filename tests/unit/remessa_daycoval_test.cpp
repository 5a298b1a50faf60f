// The Daycoval writers (template, v1, 10/2018, v2) against their hand-built golden files,
// their refusals, the empty remittance and the rules the golden rows do not reach.
#include "layouts/remessa/daycoval.h"

#include "linhas_titulos.h"
#include "remessa_casos.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const QString kCnab240 = QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco Daycoval.");
const QString kOutros = QString::fromUtf8("Layout não disponível para o Banco Daycoval.");

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_daycoval", GeraRemessaCobrancaDaycoval, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_daycovalv1", GeraRemessaCobrancaDaycovalv1, kCnab240, kOutros, {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_daycoval_102018", GeraRemessaCobrancaDaycovalv102018, kCnab240, kOutros,
         {0, 2, 3, -1}},
        {"ex_gera_remessa_cobranca_daycovalv2", GeraRemessaCobrancaDaycovalV2, kCnab240, kOutros, {0, 2, 3, -1}},
    };
    return e;
}

// Row 1: portfolio 4 through Bradesco, an invoice, a printed guarantor; row 2: portfolio 1
// of bank 707, rebate instruction 04, no invoice, no guarantor; row 3: portfolio 4 through
// Itaú, the registration code unpadded, an invoice without key.
void LinhasDaycoval(ContextoMemoria& c)
{
    const Valores comum = {
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_SACADOR", "04"},
        {"TIPO_INSCRICAO_SACADOR2", "03"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
        {"USO_BANCO_COBRANCA", "uso do banco 123"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
        {"SACADOR_AVALISTA_PREENCHIDO", QString::fromUtf8("Avalista Ação S/A")},
        {"MOEDA", 0},
        {"SEQUENCIAL_LINHA", "000009"},   // not used: the writers count their lines
        {"TOTAL_LINHAS", "000009"},
    };
    AdicionaTitulos(c.linhas, comum, {
        {
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"CARTEIRA_REMESSA", "4"},
            {"CODIGO_BANCO", 237},
            {"NOSSO_NUMERO", "12345"},
            {"NOSSO_NUMERO_BRADESCO", "0009876543p"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "87654321x"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "s"},
            {"DATA_EMISSAO", "150125"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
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
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 5},
            {"NOTA_SAIDA", 123},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000123456"},
            {"DATA_EMISSAO_NOTA", "15012025"},
            {"CHAVE_ACESSO_NFE", "35250112345678000195550010000001231000001234"},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"CARTEIRA_REMESSA", "1"},
            {"CODIGO_BANCO", 707},
            {"NOSSO_NUMERO", "55667788"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "99"},
            {"CODIGO_INSTRUCAO_COBRANCA", "04"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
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
            {"IMPRIME_SACADOR_AVALISTA", 0},
            {"DIAS_PROTESTO", 0},
        },
        {
            {"SEU_NUMERO", "0000000001000000000000103"},
            {"CARTEIRA_REMESSA", "4"},
            {"CODIGO_BANCO", 341},
            {"NOSSO_NUMERO", "1234567890abcdef"},
            {"NOSSO_NUMERO_BRADESCO", "00011122233"},
            {"NOSSO_NUMERO_BCOCORRESPONDENTE", "12345678901"},
            {"CODIGO_INSTRUCAO_COBRANCA", "1"},
            {"NUMERO_TITULO", "dup-3"},
            {"DATA_VENCIMENTO", "310325"},
            {"VALOR", "0000000000999"},
            {"ACEITE_COBRANCA", ""},
            {"DATA_EMISSAO", "170125"},
            {"VALOR_MORA_DIARIA", "0000000000010"},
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
            {"IMPRIME_SACADOR_AVALISTA", 1},
            {"DIAS_PROTESTO", 10},
            {"NOTA_SAIDA", 4567},
            {"VALOR_TOTAL_NOTA_FORMATADO", "0000000000999"},
            {"DATA_EMISSAO_NOTA", "17012025"},
            {"CHAVE_ACESSO_NFE", ""},
        },
    });
}

class RemessaDaycoval : public RemessaFamilia {
protected:
    RemessaDaycoval() { linhas = LinhasDaycoval; }
};

TEST_F(RemessaDaycoval, ArquivosIguaisAosEsperados)
{
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"ex_gera_remessa_cobranca_daycoval", "remessa/daycoval_400.txt"},
        {"ex_gera_remessa_cobranca_daycovalv1", "remessa/daycoval_v1.txt"},
        {"ex_gera_remessa_cobranca_daycoval_102018", "remessa/daycoval_102018.txt"},
        {"ex_gera_remessa_cobranca_daycovalv2", "remessa/daycoval_v2.txt"},
    };
    for (const auto& [escritor, fixture] : casos) {
        SCOPED_TRACE(escritor);
        auto c = Contexto(1);
        ConfereComEsperado(PorNome(Escritores(), escritor).rotina, *c, c->linhas, fixture);
    }
}

TEST_F(RemessaDaycoval, RecusaOsLayoutsQueNaoAceita) { ConfereRecusas(Escritores()); }

TEST_F(RemessaDaycoval, SemLinhasCabecalhoETrailer) { ConfereSemLinhas(Escritores()); }

TEST_F(RemessaDaycoval, CamposDasLinhas)
{
    const char* t = "ex_gera_remessa_cobranca_daycoval";
    const char* v1 = "ex_gera_remessa_cobranca_daycovalv1";
    const char* n = "ex_gera_remessa_cobranca_daycoval_102018";
    const char* v2 = "ex_gera_remessa_cobranca_daycovalv2";
    const QString blocoItau = QStringLiteral("1234567890ABCUSO DO BANCO 123        ");
    ConfereCampos(Escritores(), {
        // Template: portfolio 4 of bank 707 takes the plain number; "04" is not "4".
        {t, "CARTEIRA_REMESSA", "4", 2, 4, 71, 83, "0000055667788"},
        {t, "CARTEIRA_REMESSA", "04", 1, 2, 71, 107, QString(37, u' ')},
        {t, "IMPRIME_SACADOR_AVALISTA", QVariant(), 1, 2, 352, 381, QString(30, u' ')},
        {t, "NOSSO_NUMERO_BRADESCO", QVariant(), 1, 2, 71, 83, QString(13, u'0')},
        // 10/2018: bank 707 gets blanks whatever its portfolio and instruction; another
        // bank gets the block only for a registration, whatever its portfolio.
        {n, "CARTEIRA_REMESSA", "4", 2, 4, 71, 107, QString(37, u' ')},
        {n, "CODIGO_INSTRUCAO_COBRANCA", "01", 2, 4, 63, 107, "55667788" + QString(37, u' ')},
        {n, "CARTEIRA_REMESSA", "1", 3, 5, 71, 107, blocoItau},
        {n, "CODIGO_INSTRUCAO_COBRANCA", "02", 3, 5, 71, 107, QString(37, u' ')},
        {n, "CODIGO_INSTRUCAO_COBRANCA", "4", 3, 5, 206, 218, QString(13, u'0')},
        {n, "VALOR_ABATIMENTO", "0000000000700", 2, 4, 206, 218, "0000000000700"},
        {n, "SACADOR_AVALISTA_PREENCHIDO", QString::fromUtf8("Comércio Ltda"), 0, 4, 352, 381,
         QStringLiteral("COMeRCIO LTDA") + QString(17, u' ')},
        // v1 keeps the zero discount date where v2 puts the due date.
        {v1, "VALOR_DESCONTO", "0000000000000", 1, 2, 174, 192, "000000" + QString(10, u'0') + "500"},
        {v2, "VALOR_DESCONTO", "0000000000000", 1, 2, 174, 192, "280225" + QString(10, u'0') + "500"},
        {v2, "VALOR_ABATIMENTO", "0000000000000", 2, 4, 174, 192, "000000" + QString(13, u'0')},
    });
}

// Two rows, the first with an invoice and the second without: 2, 3, 4 and the trailer 5.
TEST_F(RemessaDaycoval, NumeracaoComRegistro4)
{
    for (const EscritorRemessa& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        auto c = Contexto(1);
        c->linhas.Last();
        c->linhas.Delete();
        AlteraColuna(*c, "NOTA_SAIDA", QVariant(), 2);
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = RegistrosSemCr(r);
        ASSERT_EQ(l.size(), 5);
        const QByteArray tipos = "01419";
        for (qsizetype i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i].at(0), tipos.at(i));
            EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        }
    }
}

} // namespace
