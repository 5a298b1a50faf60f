/*
 * Lays a dataset out as pages of positioned items in millimetres, then draws those items on a
 * paged device. Prepara measures text against a fixed 1200 dpi reference and fills paginas_, which
 * DesenhaPagina only scales to the device. Imprime and SalvaPdf both go through desenha, which
 * sets the page, calls Prepara and draws page after page. A caller that uses DesenhaPagina
 * directly must have called Prepara since the last change to the rows or the settings, as the
 * pages are a snapshot of them.
 */
#include "forms/relatorio.h"

#include "core/arquivo_ao_lado.h"
#include "core/erros.h"
#include "core/formato.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace kt {

namespace {

// Text is measured at 1200 dpi, so that the pages come out the same on every device.
constexpr double kDpi = 1200;
// 1200 / 25.4 gives about 47.24 reference pixels per millimetre; measured sizes are divided by it
// and widths given to the metrics are multiplied by it.
constexpr double kPixelsPorMm = kDpi / 25.4;
constexpr double kFolga = 0.8;   // mm above and below a line's text
constexpr double kMargemColuna = 1.0;   // mm at each side of a column's text

// A one-pixel image that serves only as the paint device for font metrics. Its resolution is set
// in dots per metre, 1200 / 0.0254 rounded to 47244, so a font's point size turns into the same
// number of pixels whatever the screen is. It is built once, on first use.
const QImage& referencia()
{
    static const QImage r = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(kDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return i;
    }();
    return r;
}

QFont fonte(double pontos, bool negrito = false, bool italico = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
}

double larguraTexto(const QString& texto, const QFont& f)
{
    return QFontMetricsF(f, &referencia()).horizontalAdvance(texto) / kPixelsPorMm;
}

} // namespace

QStringList PaginaRelatorio::Textos(ItemRelatorio::Banda banda) const
{
    QStringList r;
    for (const ItemRelatorio& i : itens)
        if (i.banda == banda && i.tipo == ItemRelatorio::Tipo::Texto)
            r << i.texto;
    return r;
}

Relatorio::Relatorio()
    : FonteTitulo(fonte(11, true)),
      FonteCabecalho(fonte(7, false, true)),
      FonteTitulos(fonte(7, true)),
      FonteDetalhe(fonte(7)),
      FonteRodape(fonte(7))
{
}

QPageLayout Relatorio::Layout() const { return QPageLayout(Papel, Orientacao, Margens, QPageLayout::Millimeter); }

QSizeF Relatorio::Area() const { return Layout().paintRect(QPageLayout::Millimeter).size(); }

// A missing or closed dataset counts as no rows, so the report still comes out with its header,
// footer and summary.
int Relatorio::LinhasDeDados() const { return Dados && Dados->Active() ? Dados->RecordCount() : 0; }

// The column's own function comes first, then the masked number, then the field's display text. A
// null value gives an empty cell, while a field name the dataset does not have stops the report
// with an error.
QString Relatorio::textoDoValor(const ColunaRelatorio& c, int linha) const
{
    if (c.valor)
        return c.valor(*Dados, linha);
    const Field* f = Dados->FindField(c.campo);
    if (!f)
        throw Erro(QStringLiteral("Relatório \"%1\": campo %2 não encontrado").arg(NomeDocumento, c.campo));
    const QVariant v = Dados->ValueAt(linha, f->Index());
    if (!v.isValid() || v.isNull())
        return QString();
    // Only the part of the mask before the first semicolon is used: "#,0.00;-#,0.00" formats with
    // "#,0.00", for negative numbers as well.
    if (!c.mascara.isEmpty() && IsNumberVariant(v))
        return FormatFloat(c.mascara.section(u';', 0, 0), VariantToFloat(v));
    return f->DisplayTextOf(v);
}

QStringList Relatorio::Linha(int linha) const
{
    QStringList r;
    for (const ColunaRelatorio& c : Colunas)
        r << textoDoValor(c, linha);
    return r;
}

// Adds up the field's stored values, not the text a column's function may show in their place.
// Without a dataset, or without a field of that name, the total is 0 rather than an error.
double Relatorio::Total(int coluna) const
{
    const ColunaRelatorio& c = Colunas.at(static_cast<size_t>(coluna));
    const Field* f = Dados ? Dados->FindField(c.campo) : nullptr;
    if (!f)
        return 0;
    double soma = 0;
    for (int i = 0; i < LinhasDeDados(); ++i)
        soma += VariantToFloat(Dados->ValueAt(i, f->Index()));
    return soma;
}

QString Relatorio::TextoTotal(int coluna) const
{
    const ColunaRelatorio& c = Colunas.at(static_cast<size_t>(coluna));
    return FormatFloat(c.mascara.isEmpty() ? QStringLiteral("#,0.00") : c.mascara.section(u';', 0, 0), Total(coluna));
}

// Both the width and the result are in millimetres. Wrapped text is measured in a box of the
// column's width and a practically unlimited height, so the result is the full height the text
// needs; empty text still takes one line.
double Relatorio::alturaTexto(const QString& texto, const QFont& f, double largura, bool quebra) const
{
    const QFontMetricsF m(f, &referencia());
    const double linha = m.height() / kPixelsPorMm;
    if (!quebra || texto.isEmpty())
        return linha;
    const QRectF r = m.boundingRect(QRectF(0, 0, largura * kPixelsPorMm, 1e7), Qt::TextWordWrap, texto);
    return std::max(linha, r.height() / kPixelsPorMm);
}

// Works from top to bottom with y as the next free position on the last page. The header sets y,
// each row moves it down, and a row or summary that would pass the limit closes the page and
// starts another. Earlier pages are dropped first, so calling it again does not add to them.
void Relatorio::Prepara()
{
    paginas_.clear();
    const QSizeF area = Area();
    const double W = area.width();
    const double H = area.height();
    using Banda = ItemRelatorio::Banda;
    using Tipo = ItemRelatorio::Tipo;

    auto texto = [](PaginaRelatorio& p, Banda b, const QRectF& r, const QString& t, const QFont& f, int alinhamento,
                    int linha = -1) {
        ItemRelatorio i;
        i.banda = b;
        i.area = r;
        i.texto = t;
        i.fonte = f;
        i.alinhamento = alinhamento;
        i.linha = linha;
        p.itens.push_back(std::move(i));
    };
    auto regua = [](PaginaRelatorio& p, Banda b, double y, double largura) {
        ItemRelatorio i;
        i.tipo = Tipo::Linha;
        i.banda = b;
        i.area = QRectF(0, y, largura, 0);
        p.itens.push_back(std::move(i));
    };

    const double linhaCabecalho = alturaTexto(QString(), FonteCabecalho, 0, false);
    const double linhaTitulos = alturaTexto(QString(), FonteTitulos, 0, false);
    const double linhaDetalhe = alturaTexto(QString(), FonteDetalhe, 0, false);
    const double linhaRodape = alturaTexto(QString(), FonteRodape, 0, false);

    // Header: logo at the left, title, one line per label and value, the column captions
    // between rules. Returns where the rows start.
    auto cabecalho = [&](PaginaRelatorio& p) {
        double x = 0, alturaLogo = 0;
        if (!Logotipo.isNull()) {
            alturaLogo = 15;
            // The logo is 15 mm high and keeps its proportions up to a width of 40 mm: a 200 x 100
            // image takes 30 mm, while a 300 x 100 one would take 45 and gets 40. The title and
            // label lines then start 3 mm to its right.
            const double largura = std::min(40.0, alturaLogo * Logotipo.width() / std::max(1, Logotipo.height()));
            ItemRelatorio i;
            i.tipo = Tipo::Imagem;
            i.banda = Banda::Cabecalho;
            i.area = QRectF(0, 0, largura, alturaLogo);
            i.imagem = Logotipo;
            p.itens.push_back(std::move(i));
            x = largura + 3;
        }
        double y = 0;
        if (!Titulo.isEmpty()) {
            const double h = alturaTexto(Titulo, FonteTitulo, W - x, false);
            texto(p, Banda::Cabecalho, QRectF(x, 0, W - x, h), Titulo, FonteTitulo, int(AlinhamentoTitulo | Qt::AlignTop));
            y = h + 1;
        }
        QFont rotulo = FonteCabecalho;
        rotulo.setBold(true);
        for (const auto& [r, v] : Cabecalho) {
            // The label's cell is its measured width plus 1.5 mm, which is the gap before the
            // value.
            const double lr = larguraTexto(r, rotulo) + 1.5;
            texto(p, Banda::Cabecalho, QRectF(x, y, lr, linhaCabecalho), r, rotulo, Qt::AlignLeft | Qt::AlignTop);
            texto(p, Banda::Cabecalho, QRectF(x + lr, y, std::max(1.0, W - x - lr), linhaCabecalho), v, FonteCabecalho,
                  Qt::AlignLeft | Qt::AlignTop);
            y += linhaCabecalho;
        }
        // The captions start below whichever is taller, the logo or the lines beside it, so a
        // short header does not run its rule through the logo.
        y = std::max(y, alturaLogo) + 1.5;
        regua(p, Banda::Titulos, y, W);
        y += kFolga;
        double xc = 0;
        for (const ColunaRelatorio& c : Colunas) {
            texto(p, Banda::Titulos, QRectF(xc + kMargemColuna, y, c.largura - 2 * kMargemColuna, linhaTitulos), c.titulo, FonteTitulos,
                  int(c.alinhamento | Qt::AlignTop));
            xc += c.largura;
        }
        y += linhaTitulos + kFolga;
        regua(p, Banda::Titulos, y, W);
        return y + kFolga;
    };
    const double alturaRodape = linhaRodape + 2 * kFolga;
    auto rodape = [&](PaginaRelatorio& p, int numero) {
        const double y = H - linhaRodape;
        regua(p, Banda::Rodape, y - kFolga, W);
        std::vector<QString> partes;
        if (!TextoRodape.isEmpty())
            partes.push_back(TextoRodape);
        for (const auto& [r, v] : Rodape)
            partes.push_back(r + u' ' + v);
        // The page number is added last and without conditions, so there is at least one part to
        // divide the width by. The parts get equal widths: with a caption, two pairs and the
        // number, each takes a quarter of the line, and the number is right-aligned in the last.
        partes.push_back((RotuloPagina.isEmpty() ? QString() : RotuloPagina + u' ') + QString::number(numero));
        const double largura = W / static_cast<double>(partes.size());
        for (size_t i = 0; i < partes.size(); ++i) {
            const bool ultimo = i + 1 == partes.size();
            texto(p, Banda::Rodape, QRectF(static_cast<double>(i) * largura, y, largura, linhaRodape), partes[i], FonteRodape,
                  (ultimo ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        }
    };
    // Rows must end above this height. The footer's rule is drawn kFolga below it, at H -
    // linhaRodape - kFolga, so a full page still leaves 0.8 mm between the last row and the rule.
    const double limite = H - alturaRodape;

    paginas_.emplace_back();
    double y = cabecalho(paginas_.back());
    bool linhasNaPagina = false;
    // The footer goes in before the new page is added, because at that moment PageCount() is the
    // number of the page being closed and back() is that page. Pages are fetched again through
    // back() each time, since emplace_back may move them in memory.
    auto novaPagina = [&] {
        rodape(paginas_.back(), PageCount());
        paginas_.emplace_back();
        y = cabecalho(paginas_.back());
        linhasNaPagina = false;
    };

    for (int r = 0; r < LinhasDeDados(); ++r) {
        const QStringList valores = Linha(r);
        double h = linhaDetalhe;
        // The line is as tall as its tallest growing column; text in the other columns does not
        // wrap and cannot raise it. The width measured is the one used for drawing, without the 1
        // mm margins at each side.
        for (size_t c = 0; c < Colunas.size(); ++c)
            if (Colunas[c].cresce)
                h = std::max(h, alturaTexto(valores[static_cast<qsizetype>(c)], FonteDetalhe,
                                            Colunas[c].largura - 2 * kMargemColuna, true));
        h += kFolga;
        // A page is broken only if it already holds a row. A row too tall for a whole page is
        // therefore placed right under the header, instead of leaving a page without rows before
        // it.
        if (y + h > limite && linhasNaPagina)
            novaPagina();
        double x = 0;
        for (size_t c = 0; c < Colunas.size(); ++c) {
            const ColunaRelatorio& col = Colunas[c];
            int alinhamento = int(col.alinhamento | Qt::AlignTop);
            if (col.cresce)
                alinhamento |= Qt::TextWordWrap;
            // h includes kFolga, so the text starts 0.4 mm below the top of the line and 0.4 mm
            // stay free under it. The row index is kept in the item, which ties the text back to
            // its data row.
            texto(paginas_.back(), Banda::Detalhe,
                  QRectF(x + kMargemColuna, y + kFolga / 2, col.largura - 2 * kMargemColuna, h - kFolga),
                  valores[static_cast<qsizetype>(c)], FonteDetalhe, alinhamento, r);
            x += col.largura;
        }
        y += h;
        linhasNaPagina = true;
    }

    if (!RotuloTotal.isEmpty()) {
        const double h = linhaDetalhe + 2 * kFolga;
        // The rule and the totals move to the next page together, so a summary may stand there
        // alone under the header.
        if (y + h > limite)
            novaPagina();
        regua(paginas_.back(), Banda::Resumo, y, W);
        y += kFolga;
        QFont negrito = FonteDetalhe;
        negrito.setBold(true);
        bool rotulado = false;
        double x = 0;
        for (size_t c = 0; c < Colunas.size(); ++c) {
            const ColunaRelatorio& col = Colunas[c];
            const QRectF r(x + kMargemColuna, y, col.largura - 2 * kMargemColuna, linhaDetalhe);
            // The label takes the first column that is not summed, and other unsummed columns stay
            // blank. With a title column followed by a summed value column, "Total" goes under the
            // first and the sum under the second; if all columns are summed, no label is written.
            if (col.total)
                texto(paginas_.back(), Banda::Resumo, r, TextoTotal(static_cast<int>(c)), negrito,
                      int(col.alinhamento | Qt::AlignTop));
            else if (!rotulado)
                texto(paginas_.back(), Banda::Resumo, r, RotuloTotal, negrito, Qt::AlignLeft | Qt::AlignTop);
            rotulado = rotulado || !col.total;
            x += col.largura;
        }
    }
    // Pages closed by novaPagina already have their footer; this one completes the last page,
    // which is also the only one when there are no rows.
    rodape(paginas_.back(), PageCount());
}

// Item areas are scaled here, but fonts keep their point size and are resolved by the painter's
// device. pixelsPorMm must therefore match that device's resolution, or texts and their boxes stop
// fitting each other.
void Relatorio::DesenhaPagina(QPainter& p, int pagina, double pixelsPorMm) const
{
    const auto px = [pixelsPorMm](const QRectF& r) {
        return QRectF(r.x() * pixelsPorMm, r.y() * pixelsPorMm, r.width() * pixelsPorMm, r.height() * pixelsPorMm);
    };
    QPen pena(Qt::black);
    pena.setWidthF(0.2 * pixelsPorMm);
    for (const ItemRelatorio& i : paginas_.at(static_cast<size_t>(pagina)).itens) {
        switch (i.tipo) {
        case ItemRelatorio::Tipo::Texto:
            p.setFont(i.fonte);
            p.drawText(px(i.area), i.alinhamento, i.texto);
            break;
        case ItemRelatorio::Tipo::Linha: {
            p.setPen(pena);
            const QRectF r = px(i.area);
            p.drawLine(r.topLeft(), r.topRight());
            p.setPen(QPen(Qt::black));
            break;
        }
        case ItemRelatorio::Tipo::Imagem:
            p.drawImage(px(i.area), i.imagem);
            break;
        }
    }
}

void Relatorio::Imprime(QPrinter& impressora)
{
    impressora.setDocName(NomeDocumento);
    // Puts the painter's origin at the corner of the printable area, which is where the items'
    // coordinates start.
    impressora.setFullPage(false);
    desenha(impressora, impressora.resolution());
}

void Relatorio::desenha(QPagedPaintDevice& dispositivo, int dpi)
{
    // The page is set before painting begins, so that the first page already has this size,
    // orientation and margins.
    dispositivo.setPageLayout(Layout());
    Prepara();
    QPainter p;
    if (!p.begin(&dispositivo))
        throw Erro(QStringLiteral("Não foi possível iniciar a impressão do relatório \"%1\".").arg(NomeDocumento));
    const double pixelsPorMm = dpi / 25.4;
    for (int i = 0; i < PageCount(); ++i) {
        // begin() has already opened the first page, so a new one is asked for only between pages;
        // asking after each would leave a blank sheet at the end.
        if (i > 0)
            dispositivo.newPage();
        DesenhaPagina(p, i, pixelsPorMm);
    }
    p.end();
}

void Relatorio::SalvaPdf(const QString& caminho)
{
    const auto recusa = [&] {
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(caminho)));
    };
    try {
        // Written into a new file beside the target and renamed over it: nothing at the name,
        // nor at a name beside it that can be guessed, is ever written through.
        GravaArquivoAoLado(caminho, [&](QFile& arquivo) {
            QPdfWriter pdf(&arquivo);
            pdf.setTitle(NomeDocumento);
            desenha(pdf, pdf.resolution());
            // A file position still at 0 after drawing means no PDF data reached the file. Raising
            // the error inside the callback makes this count as a failed save.
            if (arquivo.pos() == 0)
                recusa();
        });
    } catch (const Erro&) {
        // A file that cannot be opened is a save that failed, not a printing one.
        recusa();
    }
}

} // namespace kt
