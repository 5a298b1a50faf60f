/*
 * Fills a report object with the heading, columns, total label and footer of one remittance's
 * title list. It only sets the report up over rows the caller supplies; showing or printing it is
 * left to the caller.
 */
#include "remessa/janelas/relatorio_remessa.h"

#include "forms/relatorio.h"

namespace remessa {

void MontaRelatorioRemessa(kt::Relatorio& r, kt::DataSet& linhas, const CabecalhoRelatorio& cabecalho,
                           const QImage& logotipo, const QDateTime& emissao, const QString& usuario)
{
    r.NomeDocumento = QStringLiteral("Remessa Bancária");
    r.Titulo = QStringLiteral("Remessa de Títulos Bancários");
    r.Logotipo = logotipo;
    r.Cabecalho = {{QStringLiteral("Empresa:"), cabecalho.empresa},
                   {QStringLiteral("Banco:"), cabecalho.banco},
                   {QStringLiteral("Remessa:"), cabecalho.remessa},
                   {QStringLiteral("Número Remessa: "), cabecalho.numero},
                   {QStringLiteral("Data:"), cabecalho.data}};
    // Both amount columns use this mask: grouped thousands, two decimals and a leading minus for
    // negatives. The seven column widths add up to 197 (25 + 49 + 19 + 19 + 28 + 22 + 35), so a
    // wider column has to take its room from another to keep that sum.
    const QString valor = QStringLiteral("#,0.00;-#,0.00");
    // A long customer name or instruction wraps onto a taller line instead of being cut.
    r.Colunas = {{QStringLiteral("No. Título"), QStringLiteral("NUMERO_TITULO"), 25},
                 {QStringLiteral("Sacado"), QStringLiteral("RAZAO_SOCIAL"), 49, Qt::AlignLeft, QString(), false, true},
                 {QStringLiteral("Emissão"), QStringLiteral("DATA_EMISSAO"), 19},
                 {QStringLiteral("Vencimento"), QStringLiteral("DATA_VENCIMENTO"), 19},
                 {QStringLiteral("Valor Abatimento"), QStringLiteral("VALOR_ABATIMENTO"), 28, Qt::AlignRight, valor, true},
                 {QStringLiteral("Valor"), QStringLiteral("VALOR"), 22, Qt::AlignRight, valor, true},
                 {QStringLiteral("Instrução"), QStringLiteral("DESCRICAO"), 35, Qt::AlignLeft, QString(), false, true}};
    // The report keeps a pointer to the rows, so they must outlive its use.
    r.Dados = &linhas;
    r.RotuloTotal = QStringLiteral("Total");
    r.TextoRodape = QStringLiteral("Kevra Financeiro - Cobrança Eletrônica");
    r.Rodape = {{QStringLiteral("Emissão:"), emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                {QStringLiteral("Usuário:"), usuario}};
    r.RotuloPagina = QStringLiteral("Pag.:");
}

} // namespace remessa
