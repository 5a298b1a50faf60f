// Writer and reader of one bank meet: a remittance written by the module's own writer,
// returned as the bank would return it (the company's control field echoed where the
// reader reads it, a settlement on every title), read back by the bank's reader: every
// title is looked up under the bank its writer registers it with and by its own key.
#include "layouts/remessa/bradesco.h"
#include "layouts/remessa/fibra.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/rural.h"

#include "linhas_bradesco.h"
#include "linhas_fibra.h"
#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"
#include "support/remessa_teste.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kt::teste;

struct Encontro {
    const char* nome;
    RotinaRemessa escritor;
    std::function<void(ContextoMemoria&)> linhas;
    int item;                 // rgLayout of the writer
    RotinaRetorno leitor;
    const char* bancoCabecalho;
    int bancoTitulo;          // the lookups' bank
    int controle;             // where the reader reads the control field (25)
};

void Entradas(ContextoMemoria& c)
{
    for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next()) {
        c.linhas.Edit();
        c.linhas.FieldByName("CODIGO_INSTRUCAO_COBRANCA").SetValue("01");
        c.linhas.Post();
    }
    c.linhas.First();
}

const std::vector<Encontro>& Encontros()
{
    static const std::vector<Encontro> e = {
        {"bradesco", GeraRemessaCobrancaBradesco,
         [](ContextoMemoria& c) {
             LinhasBradesco(c, 1);
             CadastraAvalista(c);
         },
         2, ImportaRetornoCobrancaBradesco, "237", 237, 38},
        {"sifra_opiniao", GeraRemessaCobrancaSifraOpiniao,
         [](ContextoMemoria& c) {
             LinhasBradesco(c, 2);
             CadastraAvalista(c);
         },
         1, ImportaRetornoCobrancaSifraOpiniao, "348", 348, 352},
        {"indusval", GeraRemessaCobrancaIndusval,
         [](ContextoMemoria& c) {
             LinhasFibra(c);
             Entradas(c);
         },
         1, ImportaRetornoCobrancaIndusval, "653", 653, 38},
    };
    return e;
}

TEST(EscritorELeitor, CadaTituloVoltaPelaSuaChave)
{
    for (const Encontro& e : Encontros()) {
        SCOPED_TRACE(e.nome);
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        ContextoMemoria remessa;
        remessa.nome_arquivo = pasta.filePath(QStringLiteral("CB150101.REM"));
        remessa.itemLayout = e.item;
        e.linhas(remessa);
        std::vector<double> chaves;
        for (remessa.linhas.First(); !remessa.linhas.Eof(); remessa.linhas.Next())
            chaves.push_back(remessa.linhas.FieldByName("SEU_NUMERO").AsString().right(15).toDouble());
        remessa.linhas.First();
        const ResultadoRemessa escrita = ExecutaRemessa(e.escritor, remessa);
        ASSERT_TRUE(escrita.concluiu) << escrita.erro.toStdString();

        QStringList retorno{
            LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QString::fromLatin1(e.bancoCabecalho)).Texto()};
        int n = 1;
        for (const QByteArray& registro : Registros(escrita.arquivo)) {
            const QString escrito = QString::fromLatin1(registro).trimmed();
            if (!escrito.startsWith(u'1'))
                continue;
            retorno << LinhaTeste()
                           .Em(1, QStringLiteral("1"))
                           .Em(e.controle, escrito.mid(e.controle - 1, 25))
                           .Em(109, QStringLiteral("06"))
                           .Em(111, QStringLiteral("100125"))
                           .Em(254, QStringLiteral("0000000010000"))
                           .Em(395, QStringLiteral("%1").arg(++n, 6, 10, QChar(u'0')))
                           .Texto();
        }
        ASSERT_EQ(retorno.size() - 1, static_cast<qsizetype>(chaves.size()));

        ContextoRetornoMemoria ctx;
        ctx.cabecalhoDoBanco = false;
        ctx.ArquivoImportado = EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), retorno);
        const ResultadoRetorno r = ExecutaRetorno(e.leitor, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QRegularExpression busca(QStringLiteral("^LocalizaSequencialTitulo\\((\\d+), ([^,]+),"));
        std::vector<double> lidas;
        for (const QString& chamada : ctx.chamadas) {
            const QRegularExpressionMatch m = busca.match(chamada);
            if (!m.hasMatch())
                continue;
            EXPECT_EQ(m.captured(1).toInt(), e.bancoTitulo) << chamada.toStdString();
            lidas.push_back(m.captured(2).toDouble());
        }
        EXPECT_EQ(lidas, chaves);
    }
}

} // namespace
