// Motive texts kept as their codes: a row read by a reader of a motive table holds the
// occurrence and the motive field, and gives the text when it is read (the field, the
// grid's value, the change log that is stored); the tables made of a base and its
// differences answer as the tables written whole.
#include "layouts/retorno/bmp.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/sofisa.h"

#include "support/contexto_retorno_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

TEST(MotivosPorChave, LinhaGuardaOsCodigosELeOTexto)
{
    struct Caso {
        const char* ocorrencia;
        const char* campo;   // at 319
        const char* texto;
    };
    const Caso casos[] = {
        {"02", "0017", "Ocorrência aceita, Data de vencimento anterior a data de emissão"},
        {"02", "1799", "Data de vencimento anterior a data de emissão, "},
        {"02", "9917", "Data de vencimento anterior a data de emissão"},
        {"03", " 07", "Agência/conta/Digito - |Inválido"},
        {"06", "0017", ""},
        {"02", "", ""},
        {"02", "0017", "Ocorrência aceita, Data de vencimento anterior a data de emissão"},   // a field seen before
    };
    QStringList linhas{LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Texto()};
    int n = 1;
    for (const Caso& c : casos) {
        ++n;
        linhas << LinhaTeste()
                      .Em(1, QStringLiteral("1"))
                      .Em(38, QStringLiteral("0000000042%1").arg(n, 15, 10, QChar(u'0')))
                      .Em(109, QString::fromLatin1(c.ocorrencia))
                      .Em(111, QStringLiteral("100125"))
                      .Em(319, QString::fromLatin1(c.campo))
                      .Em(395, QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')))
                      .Texto();
    }
    QTemporaryDir pasta;
    ContextoRetornoMemoria ctx;
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), linhas));
    ASSERT_TRUE(ExecutaRetorno(ImportaRetornoCobrancaBradesco, ctx).concluiu);
    kt::DataSet& r = ctx.retorno;
    ASSERT_EQ(r.RecordCount(), static_cast<int>(std::size(casos)));
    const int motivo = r.FieldIndex(QStringLiteral("MOTIVO_REJEICAO"));
    int i = 0;
    for (r.First(); !r.Eof(); r.Next(), ++i) {
        const QString esperado = QString::fromUtf8(casos[i].texto);
        EXPECT_EQ(r.Fields(motivo).AsString(), esperado) << i;
        EXPECT_EQ(r.ValueAt(i, motivo).toString(), esperado) << i;
        EXPECT_EQ(ctx.gravadas[static_cast<size_t>(i)].value(QStringLiteral("MOTIVO_REJEICAO")).toString(), esperado) << i;
        // The codes, not the text, are what the row holds (no characters of its own; a
        // blank field gives a null text).
        QLatin1StringView latin1;
        QStringView utf16;
        bool ehLatin1 = false;
        EXPECT_FALSE(r.Fields(motivo).TextoVista(latin1, utf16, ehLatin1)) << i;
    }
    EXPECT_TRUE(r.Locate(QStringLiteral("MOTIVO_REJEICAO"), QVariant(QStringLiteral("Agência/conta/Digito - |Inválido"))));
    const std::vector<kt::PendingChange> log = r.PendingChanges();
    ASSERT_EQ(log.size(), std::size(casos));
    EXPECT_EQ(log[0].newValues[static_cast<size_t>(motivo)].toString(), QString::fromUtf8(casos[0].texto));
}

// A table of a base and its differences, its groups chosen or taken from another: each
// code answers as the rule says.
TEST(MotivosPorChave, BaseEDiferencas)
{
    const struct {
        const char* nome;
        const TabelaDeMotivos& tabela;
        int ocorrencia;
        const char* codigo;
        const TabelaDeMotivos* igualA;   // the same text as this table's, when given
        const char* texto;
    } casos[] = {
        // Bocom BBM 107: Bradesco's groups but 03, 15 and 16, which are its own.
        {"bocom 02", MotivosBocomBBM107(), 2, "00", &MotivosBradesco(), nullptr},
        {"bocom 32", MotivosBocomBBM107(), 32, "07", &MotivosBradesco(), nullptr},
        {"bocom 03", MotivosBocomBBM107(), 3, "07", nullptr, ""},
        {"bocom 03 AB", MotivosBocomBBM107(), 3, "AB", &MotivosProprioBocomBBM107(), nullptr},
        {"bocom 16", MotivosBocomBBM107(), 16, "14", nullptr, "Data de desconto inválida ou maior que a data de vencimento"},
        // BMP: Bradesco's rows it shares, its own, none of the ones it has not.
        {"bmp 30", MotivosBMP(), 30, "15", &MotivosBradesco(), nullptr},
        {"bmp 28", MotivosBMP(), 28, "12", nullptr, "Tarifa de registro"},
        {"bmp 28 sem", MotivosBMP(), 28, "03", nullptr, ""},
        {"bmp 06", MotivosBMP(), 6, "15", nullptr, "Crédito Indisponível"},
        // Factoring NA: Credit Partners' groups 03 and 39 less some codes.
        {"na 03", MotivosFactoringNa(), 3, "01", &MotivosCreditPartners(), nullptr},
        {"na 03 sem", MotivosFactoringNa(), 3, "36", nullptr, ""},
        {"na 42", MotivosFactoringNa(), 42, "56", nullptr, ""},
    };
    for (const auto& c : casos) {
        const QString codigo = QString::fromLatin1(c.codigo);
        const QString texto = c.tabela.Texto(c.ocorrencia, codigo);
        if (c.igualA) {
            EXPECT_FALSE(texto.isEmpty()) << c.nome;
            EXPECT_EQ(texto, c.igualA->Texto(c.ocorrencia, codigo)) << c.nome;
        } else {
            EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.nome;
        }
    }
}

} // namespace
