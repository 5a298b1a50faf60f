// The divergence report of the homologation seal: its rows with their descriptions, the
// report laid out on letter paper, and its preview.
#include "core/global_library.h"
#include "forms/preview7.h"
#include "remessa/janelas/divergencia_homologacao.h"
#include "remessa/homologacao.h"
#include "support/geracao_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

using Banda = ItemRelatorio::Banda;

// The account, species and title are not parameters of GravaDivergenciaHomologacao, so they are
// put in the shared homologation record before the call. The texts pass through fromUtf8 because
// the field names carry accents.
void Diverge(double especie, double titulo, const char* campo, const char* antigo, const char* novo)
{
    THomologacaoBoleto& h = HomologacaoBoleto();
    h.Sequencial_conta_corrente = kContaGeracao;
    h.Id_especie_cobranca = especie;
    h.Sequencial_titulo_receber = titulo;
    GravaDivergenciaHomologacao(Conexao(), QString::fromUtf8(campo), QString::fromUtf8(antigo), QString::fromUtf8(novo));
}

TEST(DivergenciaHomologacao, ReportsTheDivergencesInAPreview)
{
    PreparaGeracao();
    Roteiro().limpa();
    RoteiroModal().limpa();
    // The rows go in as "Código Cedente", "Aceite", "Sacador/Avalista" but are expected back with
    // "Aceite" first, so the check on the detail band also proves the sorting.
    Diverge(9801, 98105, "Código Cedente", "1111111", "7654321");
    Diverge(9801, 98105, "Aceite", "N", "S");
    Diverge(9801, 98105, "Sacador/Avalista", "", "Fomento | Ação Ltda, um nome longo que não cabe numa linha da coluna "
                                                   "e tem de quebrar em mais linhas do relatório");

    TF_Rel_DivergenciaHomologacaoRemessa relatorio;
    std::vector<PaginaRelatorio> paginas;
    bool ativa = false;
    // The script runs inside Pr_ImprimeDivergenciaHomologacao, while the preview is up. The
    // query's state and the pages are copied out here for the checks that follow, since the query
    // is closed by the time the call returns.
    RoteiroModal().roteiros.push_back([&](QDialog& janela) {
        EXPECT_EQ(janela.parent(), &relatorio);
        ativa = relatorio.qryRelatorio.Active();
        paginas = relatorio.Relatorio.Paginas();
        // The preview is modal, so the script has to close it for the report call to return.
        janela.close();
    });
    relatorio.Pr_ImprimeDivergenciaHomologacao();
    EXPECT_EQ(RoteiroModal().exibidas, QStringList{QStringLiteral("TCF_Preview7")});
    EXPECT_TRUE(ativa);
    EXPECT_FALSE(relatorio.qryRelatorio.Active());   // closed once the preview is gone

    // An assertion rather than an expectation, because the checks below index the first page.
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_EQ(paginas[0].Textos(Banda::Cabecalho),
              (QStringList{QStringLiteral("Divergências Homologação Remessa/Retorno"), QStringLiteral("Empresa:"),
                           QStringLiteral("(78)Geração Fixture Ltda"), QStringLiteral("Banco:"),
                           QStringLiteral("998 - BANCO FIXTURE GERACAO"), QStringLiteral("Agência:"),
                           QStringLiteral("4321 - Agência Fixture"), QStringLiteral("Conta Corrente:"),
                           QStringLiteral("0098010-1 - Conta Geração"), QStringLiteral("Espécie Cobrança:"),
                           QStringLiteral("9801 - Fixture simples")}));
    EXPECT_EQ(paginas[0].Textos(Banda::Titulos),
              (QStringList{QStringLiteral("Campo Alterado"), QStringLiteral("Valor Antigo"), QStringLiteral("Valor Novo")}));
    // By changed field; the long value grows its line.
    const QStringList detalhe = paginas[0].Textos(Banda::Detalhe);
    // Three divergences of three columns make nine texts, row after row, so index 6 is the first
    // column of the third row.
    ASSERT_EQ(detalhe.size(), 9);
    EXPECT_EQ(detalhe.mid(0, 6), (QStringList{QStringLiteral("Aceite"), QStringLiteral("N"), QStringLiteral("S"),
                                              QStringLiteral("Código Cedente"), QStringLiteral("1111111"),
                                              QStringLiteral("7654321")}));
    EXPECT_EQ(detalhe[6], QStringLiteral("Sacador/Avalista"));
    // Each height is the largest among the cells of its row. Row 0 is "Aceite", with one-letter
    // values, and row 2 is "Sacador/Avalista", whose new value has to wrap.
    double alturaCurta = 0, alturaLonga = 0;
    for (const ItemRelatorio& i : paginas[0].itens)
        if (i.banda == Banda::Detalhe && i.tipo == ItemRelatorio::Tipo::Texto) {
            if (i.linha == 0)
                alturaCurta = std::max(alturaCurta, i.area.height());
            if (i.linha == 2)
                alturaLonga = std::max(alturaLonga, i.area.height());
        }
    // The factor asks for real wrapping: with a short row 10 high, the long one must exceed 15,
    // which a small difference in measuring would not reach.
    EXPECT_GT(alturaLonga, alturaCurta * 1.5);
    const QStringList rodape = paginas[0].Textos(Banda::Rodape);
    ASSERT_EQ(rodape.size(), 3);
    EXPECT_EQ(rodape[0], QStringLiteral("Usuário: kevra"));
    // Only the label is compared; the text after it is left open and printed if the check fails.
    EXPECT_TRUE(rodape[1].startsWith(QStringLiteral("Emissão: "))) << rodape[1].toStdString();
    EXPECT_EQ(rodape[2], QStringLiteral("Pag.: 1"));

    EXPECT_EQ(relatorio.Relatorio.Papel.id(), QPageSize::Letter);
    EXPECT_EQ(relatorio.Relatorio.AlinhamentoTitulo, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(relatorio.Relatorio.Margens.left(), 6.35);
    EXPECT_TRUE(relatorio.Relatorio.RotuloTotal.isEmpty());
    EXPECT_TRUE(Roteiro().mostradas.empty());
    // The rows written by Diverge are in the database and not in the report object, so they have
    // to be removed explicitly.
    LimpaDivergenciaHomologacao(Conexao());
}

} // namespace
