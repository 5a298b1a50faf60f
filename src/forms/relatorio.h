#pragma once
// The module's reports: a banded, tabular report over a dataset, laid out in pages and
// drawn with QPainter on any printer (screen preview, paper, PDF).
//
//   kt::Relatorio r;
//   r.NomeDocumento = "Remessa Bancária";
//   r.Titulo = "Remessa de Títulos Bancários";
//   r.Cabecalho = {{"Empresa:", empresa}, {"Banco:", banco}};
//   r.Colunas = {{"No. Título", "NUMERO_TITULO", 25}, {"Valor", "VALOR", 22, Qt::AlignRight, "#,0.00", true}};
//   r.Dados = &Q_Relatorio;
//   r.Rodape = {{"Emissão:", agora}, {"Usuário:", usuario}};
//   TCF_Preview7 preview(this); preview.Execute(r);
//
// Every page carries the header (logo, title, label and value lines, the column
// captions between rules) and the footer (fixed caption, label and value pairs, page
// number); one detail line per row follows the dataset's order, a growing column wraps
// its text and makes its line taller; the summary line gives the totals of the summed
// columns after the last row. The laid-out pages (Paginas) are what the printer draws,
// so the report's content can be checked without pixels.

#include "forms/lado_janelas.h"

#include "core/dataset.h"

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>

#include <functional>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace kt {

struct ColunaRelatorio {
    ColunaRelatorio(QString titulo_, QString campo_, double largura_, Qt::Alignment alinhamento_ = Qt::AlignLeft,
                    QString mascara_ = QString(), bool total_ = false, bool cresce_ = false)
        : titulo(std::move(titulo_)), campo(std::move(campo_)), largura(largura_), alinhamento(alinhamento_),
          mascara(std::move(mascara_)), total(total_), cresce(cresce_)
    {
    }
    QString titulo;
    QString campo;                 // field of the rows (by name)
    double largura = 20;           // mm
    Qt::Alignment alinhamento = Qt::AlignLeft;
    QString mascara;               // numbers: a FormatFloat mask ("#,0.00;-#,0.00"); empty: the field's text
    bool total = false;            // summed in the summary line
    bool cresce = false;           // wraps and grows its line (a memo)
    // A computed text instead of the field's: the rows and the 0-based row.
    std::function<QString(const DataSet&, int)> valor;
};

// One thing drawn on a page, in millimetres from the top left of the printable area.
struct ItemRelatorio {
    enum class Tipo { Texto, Linha, Imagem };
    enum class Banda { Cabecalho, Titulos, Detalhe, Resumo, Rodape };
    Tipo tipo = Tipo::Texto;
    Banda banda = Banda::Detalhe;
    QRectF area;
    QString texto;
    QFont fonte;
    int alinhamento = Qt::AlignLeft | Qt::AlignTop;
    int linha = -1;               // the detail row (0-based) it belongs to
    QImage imagem;
};

struct PaginaRelatorio {
    std::vector<ItemRelatorio> itens;
    // The page's texts of one band, in order.
    QStringList Textos(ItemRelatorio::Banda banda) const;
};

class Relatorio {
public:
    Relatorio();

    QString NomeDocumento;
    QPageSize Papel{QPageSize::A4};
    QPageLayout::Orientation Orientacao = QPageLayout::Portrait;
    QMarginsF Margens{6.35, 6.35, 6.35, 6.35};   // mm

    QImage Logotipo;
    QString Titulo;
    Qt::Alignment AlinhamentoTitulo = Qt::AlignLeft;
    std::vector<std::pair<QString, QString>> Cabecalho;
    std::vector<ColunaRelatorio> Colunas;
    DataSet* Dados = nullptr;
    QString RotuloTotal = QStringLiteral("Total");   // empty: no summary line
    QString TextoRodape;
    std::vector<std::pair<QString, QString>> Rodape;
    QString RotuloPagina = QStringLiteral("Pag.:");

    QFont FonteTitulo, FonteCabecalho, FonteTitulos, FonteDetalhe, FonteRodape;

    QPageLayout Layout() const;
    // The printable area, in mm.
    QSizeF Area() const;

    // The texts of one row (0-based) by column, as the detail line shows them.
    QStringList Linha(int linha) const;
    int LinhasDeDados() const;
    // The sum of a column over every row; the summary's text of it.
    double Total(int coluna) const;
    QString TextoTotal(int coluna) const;

    // Lays the pages out again from the rows.
    void Prepara();
    const std::vector<PaginaRelatorio>& Paginas() const { return paginas_; }
    int PageCount() const { return static_cast<int>(paginas_.size()); }

    // Prepares and draws every page on the printer, set to this report's page.
    void Imprime(QPrinter& impressora);
    // Draws one prepared page; the painter's origin is the printable area's corner.
    void DesenhaPagina(QPainter& p, int pagina, double pixelsPorMm) const;
    // Writes the report as a PDF file; an existing file is replaced only once the new
    // one is complete.
    void SalvaPdf(const QString& caminho);

private:
    // Prepares and draws every page on a device of that resolution, set to this report's page.
    void desenha(QPagedPaintDevice& dispositivo, int dpi);
    QString textoDoValor(const ColunaRelatorio& c, int linha) const;
    double alturaTexto(const QString& texto, const QFont& fonte, double largura, bool quebra) const;

    std::vector<PaginaRelatorio> paginas_;
};

} // namespace kt
