// The correspondent-bank writer on the AutBank layout, for the remittance banks that
// change it (212, 341) and any other, against hand-built golden files, and the header's
// bank name; bank 623's golden file, the refusals and the empty remittance are a row of
// the writer table (remessa_escritores_test.cpp).
#include "layouts/remessa/daycoval.h"

#include "linhas_autbank.h"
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

class RemessaAutBank : public RemessaFamilia {
protected:
    RemessaAutBank() { linhas = LinhasAutBank; }
};

TEST_F(RemessaAutBank, ArquivosIguaisAosEsperados)
{
    // The first title's nosso número as long as each bank's field takes it (212: 11, 341: 8,
    // the others: 13, the first 8 of them repeated at 063-070).
    struct Caso {
        int banco;
        const char* fixture;
        const char* nossoNumero;
    };
    const std::vector<Caso> casos = {
        {212, "remessa/autbank_212.txt", "12345678901"},
        {341, "remessa/autbank_341.txt", "12345678"},
        {655, "remessa/autbank_outros.txt", "1234567890123"},
    };
    for (const auto& [banco, fixture, nossoNumero] : casos) {
        SCOPED_TRACE(banco);
        auto c = Contexto(1);
        AlteraColuna(*c, "CODIGO_BANCO_REMESSA", banco, 0);
        AlteraColuna(*c, "NOSSO_NUMERO", nossoNumero, 1);
        ConfereComEsperado(GeraRemessaCobrancaCorrespondenteAutBank, *c, c->linhas, fixture);
    }
}

// A remittance without rows has nothing to register, whatever the bank of the configuration:
// it is refused with one message and an earlier file stays as it was.
TEST_F(RemessaAutBank, SemLinhasRecusada)
{
    for (int banco : {212, 623}) {
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath("vazio.REM"));
        DefineColunas(c.Q_Banco(), {{"CODIGO_BANCO", kt::FieldType::Int32}});
        AdicionaLinha(c.Q_Banco(), {{"CODIGO_BANCO", banco}});
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(GeraRemessaCobrancaCorrespondenteAutBank, c), c,
                                             kt::layouts::MensagemRemessaSemTitulos()));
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
