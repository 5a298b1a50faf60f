// The correspondent-bank writer on the AutBank layout, for the remittance banks that
// change it (623, 212, 341) and any other, against hand-built golden files; its refusals,
// the empty remittance and the header's bank name.
#include "layouts/remessa/daycoval.h"

#include "linhas_titulos.h"
#include "remessa_casos.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

const std::vector<EscritorRemessa>& Escritores()
{
    static const std::vector<EscritorRemessa> e = {
        {"ex_gera_remessa_cobranca_correspondente_autbank", GeraRemessaCobrancaCorrespondenteAutBank,
         QString::fromUtf8("Layout \"CNAB240\" não disponível para o Banco informado."),
         QString::fromUtf8("Layout não disponível para o Banco informado."), {0, 2, 3, -1}},
    };
    return e;
}

const char* kAutBank = "ex_gera_remessa_cobranca_correspondente_autbank";

// Remittance bank 623. Row 1: a Bradesco title in portfolio 6 with a fine and the
// guarantor printed; row 2: a title of bank 33 in portfolio 1, no fine, no guarantor.
void LinhasAutBank(ContextoMemoria& c)
{
    const Valores comum = {
        {"CODIGO_BANCO_REMESSA", 623},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")},
        {"IDENTIFICACAO_EMPRESA_COBRANCA", "778899"},
        {"DATA_REMESSA", "150125"},
        {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "99888777000166"},
        {"DESC_BANCO", "623BANCO PAN"},
        {"SACADOR_AVALISTA", QString::fromUtf8(" Avalista Ação S/A ")},
    };
    AdicionaTitulos(c.linhas, comum, {
        {
            {"SEQUENCIAL_LINHA", "000002"},
            {"DESC_BANCO_CORRESPONDENTE", "237BANCO BRADESCO"},
            {"CODIGO_BANCO", 237},
            {"CARTEIRA_IMPRESSAO", "6"},
            {"NOSSO_NUMERO", "12345678901234x"},
            {"PORCENTAGEM_MULTA", 2.5},
            {"PORCENTAGEM_MULTA_4C", "0000000025000"},
            {"SEU_NUMERO", "0000000001000000000000101"},
            {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", "nf123-1"},
            {"DATA_VENCIMENTO", "280225"},
            {"VALOR", "0000000123456"},
            {"ACEITE_COBRANCA", "S"},
            {"DATA_EMISSAO", "150125"},
            {"INSTRUCAO_1", "6"},
            {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"},
            {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"},
            {"VALOR_ABATIMENTO", "0000000000300"},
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
            {"MOEDA", 0},
        },
        {
            {"SEQUENCIAL_LINHA", "000003"},
            {"CODIGO_BANCO", 33},
            {"CARTEIRA_IMPRESSAO", "1"},
            {"NOSSO_NUMERO", "77"},
            {"PORCENTAGEM_MULTA", 0.0},
            {"PORCENTAGEM_MULTA_4C", "0000000000000"},
            {"SEU_NUMERO", "0000000001000000000000102"},
            {"CODIGO_INSTRUCAO_COBRANCA", "02"},
            {"NUMERO_TITULO", "123456789012"},
            {"DATA_VENCIMENTO", "100325"},
            {"VALOR", "0000000050000"},
            {"ACEITE_COBRANCA", "N"},
            {"DATA_EMISSAO", "160125"},
            {"INSTRUCAO_1", "00"},
            {"INSTRUCAO_2", "00"},
            {"VALOR_MORA_DIARIA", "0000000000000"},
            {"DATA_DESCONTO", "000000"},
            {"VALOR_DESCONTO", "0000000000000"},
            {"VALOR_ABATIMENTO", "0000000000000"},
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
            {"MOEDA", 9},
        },
    });
}

class RemessaAutBank : public RemessaFamilia {
protected:
    RemessaAutBank() { linhas = LinhasAutBank; }
};

TEST_F(RemessaAutBank, ArquivosIguaisAosEsperados)
{
    const std::vector<std::pair<int, const char*>> casos = {
        {623, "remessa/autbank_623.txt"},
        {212, "remessa/autbank_212.txt"},
        {341, "remessa/autbank_341.txt"},
        {655, "remessa/autbank_outros.txt"},
    };
    for (const auto& [banco, fixture] : casos) {
        SCOPED_TRACE(banco);
        auto c = Contexto(1);
        AlteraColuna(*c, "CODIGO_BANCO_REMESSA", banco, 0);
        ConfereComEsperado(GeraRemessaCobrancaCorrespondenteAutBank, *c, c->linhas, fixture);
    }
}

TEST_F(RemessaAutBank, RecusaOsLayoutsQueNaoAceita) { ConfereRecusas(Escritores()); }

TEST_F(RemessaAutBank, SemLinhasCabecalhoETrailer) { ConfereSemLinhas(Escritores()); }

// Without rows the remittance's bank comes from the bank settings: 212 fills the
// company's identification with blanks.
TEST_F(RemessaAutBank, SemLinhasBancoDaConfiguracao)
{
    for (const auto& [banco, identificacao] : std::vector<std::pair<int, QString>>{{212, QString(20, u' ')},
                                                                                    {623, QString(20, u'0')}}) {
        ContextoMemoria c;
        c.nome_arquivo = pasta.filePath("vazio.REM");
        DefineColunas(c.Q_Banco(), {{"CODIGO_BANCO", kt::FieldType::Int32}});
        AdicionaLinha(c.Q_Banco(), {{"CODIGO_BANCO", banco}});
        const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCorrespondenteAutBank, c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, 1, 27, 46), identificacao);
        EXPECT_EQ(Trecho(r, 1, 77, 94), QString(18, u' '));
        EXPECT_EQ(RegistrosSemCr(r).size(), 2);
    }
}

TEST_F(RemessaAutBank, CamposDasLinhas)
{
    ConfereCampos(Escritores(), {
        // 623 without a correspondent on the first row names the title's bank.
        {kAutBank, "DESC_BANCO_CORRESPONDENTE", QVariant(), 1, 1, 77, 94, "623BANCO PAN      "},
        {kAutBank, "DESC_BANCO_CORRESPONDENTE", "237BANCO BRADESCO S/A", 1, 1, 77, 94, "237BANCO BRADESCO "},
        {kAutBank, "PORCENTAGEM_MULTA", 0.0, 1, 2, 90, 107, QString(18, u' ')},
        {kAutBank, "PORCENTAGEM_MULTA", QVariant(), 1, 2, 90, 107, QString(18, u' ')},
        {kAutBank, "CARTEIRA_IMPRESSAO", "7", 1, 2, 63, 73, QString(11, u'0')},
        {kAutBank, "IMPRIME_SACADOR_AVALISTA", 0, 1, 2, 352, 381, QString(30, u' ')},
        {kAutBank, "IMPRIME_SACADOR_AVALISTA", QVariant(), 1, 2, 352, 381, QString(30, u' ')},
        {kAutBank, "ACEITE_COBRANCA", "s", 1, 2, 150, 150, "N"},
    });
}

// Another bank without a correspondent on the first row leaves the name blank.
TEST_F(RemessaAutBank, OutroBancoSemCorrespondente)
{
    auto c = Contexto(1);
    AlteraColuna(*c, "CODIGO_BANCO_REMESSA", 655, 0);
    AlteraColuna(*c, "DESC_BANCO_CORRESPONDENTE", QVariant(), 1);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCorrespondenteAutBank, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Trecho(r, 1, 77, 94), QString(18, u' '));
}

// Bank 212 with three rows: header, detail and assignment record alternately, trailer 8.
TEST_F(RemessaAutBank, Banco212TresLinhas)
{
    auto c = Contexto(1);
    c->linhas.First();
    std::vector<std::pair<QString, QVariant>> copia;
    for (int i = 0; i < c->linhas.FieldCount(); ++i)
        copia.emplace_back(c->linhas.Fields(i).FieldName(), c->linhas.Fields(i).Value());
    AdicionaLinha(c->linhas, copia);
    AlteraColuna(*c, "CODIGO_BANCO_REMESSA", 212, 0);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaCorrespondenteAutBank, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = RegistrosSemCr(r);
    const QByteArray tipos = "01212129";
    ASSERT_EQ(l.size(), tipos.size());
    for (qsizetype i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i].at(0), tipos.at(i));
        EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
    }
}

} // namespace
