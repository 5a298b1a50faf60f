// The homologation seal on the real database: sealing a pair in homologation, checking a
// homologated pair against its seal, and the connection's own divergence rows.
#include "core/cifra.h"
#include "core/global_library.h"
#include "core/rotinas.h"
#include "remessa/homologacao.h"
#include "support/cadastro_teste.h"
#include "support/geracao_teste.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

const QString kAvisoHomologacao = QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!");
const QString kAvisoQuantidade = QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!");

// A homologation row for the pair; homologado as the host writes it ("" for NULL).
void CriaHomologacao(double id, double especie, const QString& homologado)
{
    Conexao().exec(QStringLiteral("INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente,"
                                  " id_especie_cobranca, homologado) VALUES (:id, 9801, :especie, CAST(:homologado AS numeric))"),
                   {{QStringLiteral("id"), id}, {QStringLiteral("especie"), especie},
                    {QStringLiteral("homologado"), homologado.isEmpty() ? QVariant() : QVariant(homologado)}});
}

void Valida(double remessa)
{
    ContextoBanco ctx;
    ctx.Abre(remessa, kBancoGeracao, kContaGeracao, kEmpresaGeracao);
    ValidaHomologacaoRemessa(&ctx);
    EXPECT_EQ(ctx.linhas.RecNo(), 1);   // back on the first row
}

// Divergence rows as "account|species|title|field|old|new".
QStringList Divergencias()
{
    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT concat_ws('|', sequencial_conta_corrente, id_especie_cobranca, sequencial_titulo_receber,"
                            " campo_alterado, valor_antigo, valor_novo) FROM kevra_fin.divergencia_homologacao_boleto"
                            " ORDER BY sequencial_titulo_receber, campo_alterado"));
    q.Open();
    QStringList r;
    for (q.First(); !q.Eof(); q.Next())
        r << q.Fields(0).AsString();
    return r;
}

struct Homologacao : ::testing::Test {
    void SetUp() override
    {
        PreparaGeracao();
        Roteiro().limpa();
    }
};

// Pairs alternating row by row are sealed once per change of pair; the seal is the
// scrambled key of the pair's settings, with its history row.
TEST_F(Homologacao, SealsEachChangeOfPairInHomologation)
{
    CriaHomologacao(98901, 9801, QString());          // in homologation, flag not set yet
    CriaHomologacao(98902, 9802, QStringLiteral("0"));
    Valida(kRemessaPares);

    EXPECT_EQ(Roteiro().textos(), QStringList(3, kAvisoHomologacao));
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(ValorSql(QStringLiteral("SELECT string_agg(concat_ws('/', id_especie_cobranca, sequencial_titulo_receber,"
                                      " sequencial_remessa, tipo, usuario, data IS NOT NULL), ',' ORDER BY"
                                      " id_historico_homologacao) FROM kevra_fin.historico_homologacao"
                                      " WHERE sequencial_conta_corrente = 9801")),
              QStringLiteral("9801/98101/98401/R/kevra/t,9802/98102/98401/R/kevra/t,9801/98103/98401/R/kevra/t"));
    EXPECT_EQ(ValorSql(QStringLiteral("SELECT string_agg(concat_ws('/', homologado, versao_chave_remessa_ret,"
                                      " usuario_chave_remessa_ret, data_chave_remessa_ret IS NOT NULL), ','"
                                      " ORDER BY id_homologacao_boleto) FROM kevra_fin.homologacao_boleto"
                                      " WHERE sequencial_conta_corrente = 9801")),
              QStringLiteral("0/1/kevra/t,0/1/kevra/t"));

    // The seal reads back as the key of the pair's settings.
    ContextoBanco ctx;
    ctx.Abre(kRemessaPares, kBancoGeracao, kContaGeracao, kEmpresaGeracao);
    const QString chave = MontaChaveHomologacao(ctx.linhas, ctx.banco);
    EXPECT_EQ(SeparaTexto(chave, QStringLiteral("|")).size(), 76);
    EXPECT_TRUE(chave.startsWith(QStringLiteral("1111111|1|02|02|")));
    const QString selo = ValorSql(QStringLiteral("SELECT chave_remessa_retorno FROM kevra_fin.homologacao_boleto"
                                                 " WHERE id_homologacao_boleto = 98901"));
    EXPECT_NE(selo, chave);
    EXPECT_EQ(CifraTexto(QStringLiteral("D"), selo, QString()), chave);
    EXPECT_FALSE(ExisteDivergenciaHomologacao(Conexao()));
}

// A homologated pair is checked against its seal. The remittance's first pair has no
// homologation row: the check still reaches the pair after it.
TEST_F(Homologacao, ChecksAHomologatedPairAgainstItsSeal)
{
    struct Caso {
        const char* nome;
        const char* alteracao;    // SQL run after the seal
        QStringList divergencias;
        QStringList mensagens;
    };
    const std::vector<Caso> casos = {
        {"nothing changed", "SELECT 1", {}, {}},
        {"agreement code changed",
         "UPDATE kevra_fin.conta_corrente SET codigo_cedente = '7654321' WHERE sequencial_conta_corrente = 9801",
         {QStringLiteral("9801|9801|98105|Código Cedente|1111111|7654321")},
         {}},
        {"optional value filled",
         "UPDATE kevra_fin.conta_corrente SET valor_liquidar_retorno = 'S' WHERE sequencial_conta_corrente = 9801",
         {QStringLiteral("9801|9801|98105|ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE|75|76")},
         {kAvisoQuantidade}},
        {"seal lost",
         "UPDATE kevra_fin.homologacao_boleto SET chave_remessa_retorno = NULL WHERE id_homologacao_boleto = 98903",
         {QStringLiteral("9801|9801|98105|ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE|-1|75")},
         {kAvisoQuantidade}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PreparaGeracao();
        CriaHomologacao(98903, 9801, QStringLiteral("0"));
        Roteiro().limpa();
        Valida(kRemessaSemHomologacao);
        // Sealed although the pair before it has no homologation row.
        EXPECT_EQ(Roteiro().textos(), QStringList{kAvisoHomologacao});
        EXPECT_EQ(ValorSql(QStringLiteral("SELECT count(*) FROM kevra_fin.historico_homologacao"
                                          " WHERE sequencial_conta_corrente = 9801")),
                  QStringLiteral("1"));

        Conexao().exec(QStringLiteral("UPDATE kevra_fin.homologacao_boleto SET homologado = 1"
                                      " WHERE id_homologacao_boleto = 98903"));
        Conexao().exec(QString::fromUtf8(c.alteracao));
        Roteiro().limpa();
        Valida(kRemessaSemHomologacao);
        EXPECT_EQ(Divergencias(), c.divergencias);
        EXPECT_EQ(ExisteDivergenciaHomologacao(Conexao()), !c.divergencias.isEmpty());
        EXPECT_EQ(Roteiro().textos(), c.mensagens);
        if (!c.mensagens.isEmpty()) {
            EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
            EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Aviso);
        }
        // A check never seals a homologated pair again.
        EXPECT_EQ(ValorSql(QStringLiteral("SELECT count(*) FROM kevra_fin.historico_homologacao"
                                          " WHERE sequencial_conta_corrente = 9801")),
                  QStringLiteral("1"));
    }
}

// Each connection keeps its own divergences: another connection neither sees nor clears them.
TEST_F(Homologacao, DivergencesArePrivateToTheConnection)
{
    CriaHomologacao(98903, 9801, QStringLiteral("1"));   // homologated, never sealed
    Valida(kRemessaSemHomologacao);
    ASSERT_EQ(Divergencias().size(), 1);

    std::unique_ptr<Connection> outra = OutraConexao();
    outra->exec(QStringLiteral("CALL kevra.set_nls_parameters()"));
    auto conta = [&outra] {
        return QString::fromUtf8(outra->exec(QStringLiteral("SELECT count(*) FROM kevra_fin.divergencia_homologacao_boleto"))
                                     .text(0, 0));
    };
    EXPECT_EQ(conta(), QStringLiteral("0"));
    outra->exec(QStringLiteral("DELETE FROM kevra_fin.divergencia_homologacao_boleto"));
    EXPECT_EQ(Divergencias().size(), 1);
    EXPECT_TRUE(ExisteDivergenciaHomologacao(Conexao()));

    // The next check of this connection starts empty.
    Conexao().exec(QStringLiteral("DELETE FROM kevra_fin.homologacao_boleto WHERE id_homologacao_boleto = 98903"));
    Valida(kRemessaSemHomologacao);
    EXPECT_FALSE(ExisteDivergenciaHomologacao(Conexao()));
}

} // namespace
