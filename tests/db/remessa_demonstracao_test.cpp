// The demo accounts of the Votorantim, Prosper and factoring writers (kevra/db/915): each
// names its writer export, and its demo remittance, generated as the remittance window
// generates it, gives a file of the layout's records, one detail per pending instruction.
// Every generation runs inside a transaction that is rolled back, so the demo rows stay as
// they are for the other tests.
#include "core/erros.h"
#include "core/global_library.h"
#include "host/exports.h"
#include "remessa/geracao.h"
#include "remessa/janelas/janelas_geracao.h"
#include "support/arquivo_esperado.h"
#include "support/banco_teste.h"
#include "support/geracao_teste.h"
#include "support/mensagens_roteiro.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

struct ContaDemo {
    const char* escritor;
    double banco;
    double conta;
    double remessa;
    const char* arquivo;
};

const ContaDemo kContas[] = {
    {"ex_gera_remessa_cobranca_votorantim", 655, 21, 98521, "VT1412001.REM"},
    {"ex_gera_remessa_cobranca_prosper", 901, 22, 98522, "PR1412001.REM"},
    {"ex_gera_remessa_cobranca_zfac", 902, 23, 98523, "ZF1412001.REM"},
    {"ex_gera_remessa_cobranca_trend_bank", 903, 24, 98524, "TB1412001.REM"},
    {"ex_gera_remessa_cobranca_kobold", 904, 25, 98525, "KB1412001.REM"},
    {"ex_gera_remessa_cobranca_factoring_na", 905, 26, 98526, "NA1412001.REM"},
    {"ex_gera_remessa_cobranca_creditpartners", 906, 27, 98527, "CP1412001.REM"},
};

constexpr double kEmpresaDemo = 1;

// A transaction of the test's own, rolled back when it ends.
class Desfaz {
public:
    Desfaz() { Conexao().StartTransaction(); }
    ~Desfaz()
    {
        if (Conexao().InTransaction())
            Conexao().Rollback();
    }
};

TEST(RemessaDemonstracao, CadaContaGeraSeuArquivo)
{
    ConectaTeste();
    for (const ContaDemo& d : kContas) {
        SCOPED_TRACE(d.escritor);
        const QString conta = QString::number(d.conta);
        const QString remessa = QString::number(d.remessa);
        // The account names its writer, and the name is a writer export.
        EXPECT_EQ(ValorSql(QStringLiteral("SELECT remessa_cobranca_eletronica FROM kevra_fin.conta_corrente"
                                          " WHERE sequencial_conta_corrente = %1").arg(conta)),
                  QString::fromLatin1(d.escritor));
        EXPECT_NE(BuscaLayoutRemessa(QString::fromLatin1(d.escritor)), nullptr);
        const int layout = ValorSql(QStringLiteral("SELECT layout_remessa FROM kevra_fin.conta_corrente"
                                                   " WHERE sequencial_conta_corrente = %1").arg(conta)).toInt();
        const int pendentes = ValorSql(QStringLiteral("SELECT count(*) FROM kevra_fin.instrucao_titulo"
                                                      " WHERE sequencial_remessa = %1").arg(remessa)).toInt();
        ASSERT_EQ(pendentes, 3);

        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString caminho = pasta.filePath(QString::fromLatin1(d.arquivo));
        Roteiro().limpa();
        bool produzido = false;
        QString falha;
        {
            Desfaz desfaz;
            ContextoBanco ctx;
            ctx.itemLayout = layout;
            ctx.Abre(d.remessa, d.banco, d.conta, kEmpresaDemo);
            ctx.DefineNomeArquivo(caminho);
            RemessaDaLista lista(d.remessa);
            InstrucoesDaRemessa instrucoes(d.remessa);
            TGeracaoRemessa g;
            g.sessao = &ctx;
            g.remessa = &lista.cds;
            g.instrucoes = &instrucoes;
            g.codigoBanco = d.banco;
            g.codigoEmpresa = kEmpresaDemo;
            g.sequencialContaCorrente = d.conta;
            g.diretorioFixo = true;
            TJanelasGeracaoQt janelas;
            g.janelas = &janelas;
            try {
                produzido = ProduzArquivoRemessa(g);
            } catch (const EAbort&) {
                falha = QStringLiteral("abortou");
            } catch (const Erro& e) {
                falha = e.mensagem();
            }
            // Stamped inside the transaction with the file's name.
            EXPECT_EQ(ValorSql(QStringLiteral("SELECT nome_arquivo FROM kevra_fin.remessa WHERE sequencial_remessa = %1")
                                   .arg(remessa)),
                      produzido ? caminho : QString());
        }
        ASSERT_TRUE(produzido) << falha.toStdString() << " " << Roteiro().textos().join(u'|').toStdString();
        EXPECT_EQ(Roteiro().textos(), QStringList{kGeracaoConcluida});
        // The rollback left the demo remittance as it was.
        EXPECT_EQ(ValorSql(QStringLiteral("SELECT COALESCE(nome_arquivo, '-') FROM kevra_fin.remessa"
                                          " WHERE sequencial_remessa = %1").arg(remessa)),
                  QStringLiteral("-"));

        // Header, a detail per instruction, trailer: each record of 400 characters and CR LF,
        // numbered in sequence (some details keep five digits of the number at their end).
        const QByteArray bytes = LeArquivo(caminho);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> registros = bytes.split('\n');
        registros.removeLast();
        ASSERT_GE(registros.size(), 5);
        QByteArray tipos;
        for (qsizetype i = 0; i < registros.size(); ++i) {
            SCOPED_TRACE(i + 1);
            QByteArray& r = registros[i];
            ASSERT_TRUE(r.endsWith('\r'));
            r.chop(1);
            EXPECT_EQ(r.size(), 400);
            EXPECT_EQ(r.right(5), QByteArray::number(i + 1).rightJustified(5, '0'));
            tipos += r.left(1);
        }
        EXPECT_EQ(tipos.front(), '0');
        EXPECT_EQ(tipos.count('1'), pendentes) << tipos.toStdString();
        EXPECT_EQ(tipos.back(), '9');
    }
}

} // namespace
