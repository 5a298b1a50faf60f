// Kobold's writer and reader meet: the remittance written with the check digit the host's
// database gives, returned as the factoring company returns it (the company's control
// field at 31-62 and the number with its check digit at 63-72 where the remittance put
// them), read back by the Kobold reader: each title is looked up under Itaú's code by its
// own key and, with no title of that key, by the number written for it.
#include "layouts/remessa/factoring.h"
#include "layouts/retorno/kobold.h"

#include "support/banco_teste.h"
#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"
#include "support/linhas_factoring.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kt::teste;

namespace {

// The LocalizaSequencialTitulo calls of one reading of the line.
QStringList BuscasDoTitulo(const QString& pasta, const QString& linha, double semTitulo)
{
    ContextoRetornoMemoria ctx;
    if (semTitulo > 0)
        ctx.titulosInexistentes.push_back(semTitulo);
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta, QStringLiteral("CB150101.RET"), {LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(), linha}));
    const ResultadoRetorno r = ExecutaRetorno(ImportaRetornoCobrancaKobold, ctx);
    EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
    return ctx.chamadas.filter(QStringLiteral("LocalizaSequencialTitulo("));
}

TEST(KoboldEscritorELeitor, CadaTituloVoltaPelaSuaChaveEPeloSeuNumero)
{
    ConectaTeste();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoMemoria remessa;
    remessa.DefineNomeArquivo(pasta.filePath(QStringLiteral("KOBOLD.REM")));
    AdicionaLinhasFactoring(remessa.linhas);
    const ResultadoRemessa escrita = ExecutaRemessa(GeraRemessaCobrancaKobold, remessa);
    ASSERT_TRUE(escrita.concluiu) << escrita.erro.toStdString();

    int titulos = 0, numeros = 0;
    for (const QByteArray& registro : Registros(escrita.arquivo)) {
        const QString escrito = QString::fromLatin1(registro).chopped(registro.endsWith('\r') ? 1 : 0);
        if (!escrito.startsWith(u'1'))
            continue;
        SCOPED_TRACE(escrito.toStdString());
        ++titulos;
        const double chave = escrito.mid(40, 15).toDouble();   // 41-55, the title key
        ASSERT_GT(chave, 0);
        const QString numero = escrito.mid(62, 10);
        const QString linha = LinhaTeste()
                                  .Em(1, QStringLiteral("1"))
                                  .Em(31, escrito.mid(30, 32))
                                  .Em(63, numero)
                                  .Em(109, QStringLiteral("02"))
                                  .Em(111, QStringLiteral("100125"))
                                  .Em(395, QStringLiteral("000002"))
                                  .Texto();
        EXPECT_TRUE(BuscasDoTitulo(pasta.path(), linha, 0).first().startsWith(
            QStringLiteral("LocalizaSequencialTitulo(341, %1, ").arg(chave, 0, 'f', 0)));
        if (numero == QString(10, u'0'))
            continue;   // a title without a number ("0") is written as ten zeros
        ++numeros;
        const QStringList peloNumero = BuscasDoTitulo(pasta.path(), linha, chave);
        EXPECT_TRUE(peloNumero.first().contains(QStringLiteral(", %1, 0)").arg(numero))) << peloNumero.join(u'\n').toStdString();
    }
    EXPECT_EQ(titulos, 3);
    EXPECT_GT(numeros, 0);
}

} // namespace
