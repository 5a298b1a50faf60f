// The rules of the Daycoval writers (template, v1, 10/2018, v2) that their golden rows do
// not reach; their golden files, refusals and empty remittance are rows of the writer
// table (remessa_escritores_test.cpp).
#include "layouts/remessa/daycoval.h"

#include "linhas_daycoval.h"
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

class RemessaDaycoval : public RemessaFamilia {
protected:
    RemessaDaycoval() { linhas = LinhasDaycoval; }
};

TEST_F(RemessaDaycoval, CamposDasLinhas)
{
    const char* t = "ex_gera_remessa_cobranca_daycoval";
    const char* v1 = "ex_gera_remessa_cobranca_daycovalv1";
    const char* n = "ex_gera_remessa_cobranca_daycoval_102018";
    const char* v2 = "ex_gera_remessa_cobranca_daycovalv2";
    const QString blocoItau = QStringLiteral("1234567890123USO DO BANCO 123        ");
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
