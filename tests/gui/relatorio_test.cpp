// Reports and their preview: the laid-out content (rows, totals, header and footer on
// every page, growing lines), the preview's paging, zoom and keys, and the PDF files of
// "save" and "print", read back with pdftotext, written through no link.
#include "forms/num_edit.h"
#include "forms/preview7.h"
#include "gui/telas_teste.h"
#include "support/nomes_criados.h"
#include "support/qt_gtest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QScrollBar>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <set>

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

using Banda = ItemRelatorio::Banda;

QString Reais(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

// Rows of a remittance report: title n, customer, rebate and value.
struct Dados {
    DataSet ds;
    explicit Dados(int linhas, const QString& obsLonga = QString())
    {
        ds.AddField(QStringLiteral("NUMERO_TITULO"), FieldType::String, 20);
        ds.AddField(QStringLiteral("SACADO"), FieldType::String, 60);
        ds.AddField(QStringLiteral("VALOR_ABATIMENTO"), FieldType::Float);
        ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
        ds.AddField(QStringLiteral("OBS"), FieldType::Memo);
        ds.CreateDataSet();
        for (int i = 1; i <= linhas; ++i) {
            ds.Append();
            ds.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("T%1").arg(i, 5, 10, QChar(u'0')));
            ds.FieldByName(QStringLiteral("SACADO")).SetAsString(QStringLiteral("Cliente D'Ávila %1").arg(i));
            ds.FieldByName(QStringLiteral("VALOR_ABATIMENTO")).SetAsFloat(i == 2 ? -12.3 : 0);
            ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1234.5);
            ds.FieldByName(QStringLiteral("OBS")).SetAsString(i == 1 ? obsLonga : QStringLiteral("curta"));
            ds.Post();
        }
    }
};

void Monta(Relatorio& r, DataSet& ds)
{
    r.NomeDocumento = QStringLiteral("Remessa Bancária");
    r.Titulo = QStringLiteral("Remessa de Títulos Bancários");
    r.Cabecalho = {{QStringLiteral("Empresa:"), QStringLiteral("(01) Kevra Ltda")}, {QStringLiteral("Banco:"), QStringLiteral("237 - Bradesco")}};
    const QString mascara = QStringLiteral("#,0.00;-#,0.00");
    r.Colunas = {{QStringLiteral("No. Título"), QStringLiteral("NUMERO_TITULO"), 25},
                 {QStringLiteral("Sacado"), QStringLiteral("SACADO"), 60},
                 {QStringLiteral("Valor Abatimento"), QStringLiteral("VALOR_ABATIMENTO"), 30, Qt::AlignRight, mascara, true},
                 {QStringLiteral("Valor"), QStringLiteral("VALOR"), 25, Qt::AlignRight, mascara, true},
                 {QStringLiteral("Observação"), QStringLiteral("OBS"), 40, Qt::AlignLeft, QString(), false, true}};
    r.Dados = &ds;
    r.TextoRodape = QStringLiteral("Kevra Cobrança");
    r.Rodape = {{QStringLiteral("Emissão:"), QStringLiteral("15/12/2026 10:30")}, {QStringLiteral("Usuário:"), QStringLiteral("kevra")}};
}

int LinhasNaPagina(const PaginaRelatorio& p)
{
    std::set<int> linhas;
    for (const ItemRelatorio& i : p.itens)
        if (i.banda == Banda::Detalhe)
            linhas.insert(i.linha);
    return static_cast<int>(linhas.size());
}

// The rows that fill one page, and the report of that many rows plus three.
int CapacidadeDaPagina()
{
    Dados muitos(200);
    Relatorio r;
    Monta(r, muitos.ds);
    r.Prepara();
    return LinhasNaPagina(r.Paginas().front());
}

QString TextoDoPdf(const QString& caminho)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), caminho, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext falhou: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Relatorio, RowsTotalsAndBandsOnEveryPage)
{
    const int capacidade = CapacidadeDaPagina();
    ASSERT_GT(capacidade, 20);
    Dados d(capacidade + 3);
    Relatorio r;
    Monta(r, d.ds);
    r.Prepara();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(LinhasNaPagina(r.Paginas()[0]), capacidade);
    EXPECT_EQ(LinhasNaPagina(r.Paginas()[1]), 3);

    EXPECT_EQ(r.Linha(1), (QStringList{QStringLiteral("T00002"), QStringLiteral("Cliente D'Ávila 2"), QStringLiteral("-12,30"),
                                       QStringLiteral("1.234,50"), QStringLiteral("curta")}));
    EXPECT_EQ(r.Linha(0)[2], QStringLiteral("0,00"));
    const int n = capacidade + 3;
    EXPECT_DOUBLE_EQ(r.Total(3), n * 1234.5);
    EXPECT_EQ(r.TextoTotal(3), Reais(n * 1234.5));
    EXPECT_EQ(r.TextoTotal(2), QStringLiteral("-12,30"));

    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const PaginaRelatorio& pagina = r.Paginas()[static_cast<size_t>(p)];
        EXPECT_EQ(pagina.Textos(Banda::Cabecalho),
                  (QStringList{QStringLiteral("Remessa de Títulos Bancários"), QStringLiteral("Empresa:"),
                               QStringLiteral("(01) Kevra Ltda"), QStringLiteral("Banco:"), QStringLiteral("237 - Bradesco")}));
        EXPECT_EQ(pagina.Textos(Banda::Titulos),
                  (QStringList{QStringLiteral("No. Título"), QStringLiteral("Sacado"), QStringLiteral("Valor Abatimento"),
                               QStringLiteral("Valor"), QStringLiteral("Observação")}));
        EXPECT_EQ(pagina.Textos(Banda::Rodape),
                  (QStringList{QStringLiteral("Kevra Cobrança"), QStringLiteral("Emissão: 15/12/2026 10:30"),
                               QStringLiteral("Usuário: kevra"), QStringLiteral("Pag.: %1").arg(p + 1)}));
    }
    // The summary follows the last row, on the last page only.
    EXPECT_TRUE(r.Paginas()[0].Textos(Banda::Resumo).isEmpty());
    EXPECT_EQ(r.Paginas()[1].Textos(Banda::Resumo),
              (QStringList{QStringLiteral("Total"), QStringLiteral("-12,30"), Reais(n * 1234.5)}));
    // The last detail text is the last row's last column.
    EXPECT_EQ(r.Paginas()[1].Textos(Banda::Detalhe).last(), QStringLiteral("curta"));

    // Nothing is drawn past the footer's top.
    for (const PaginaRelatorio& p : r.Paginas()) {
        double rodape = r.Area().height();
        for (const ItemRelatorio& i : p.itens)
            if (i.banda == Banda::Rodape)
                rodape = std::min(rodape, i.area.top());
        for (const ItemRelatorio& i : p.itens) {
            if (i.banda != Banda::Rodape) {
                EXPECT_LE(i.area.bottom(), rodape + 1e-9) << i.texto.toStdString();
            }
        }
    }
}

TEST(Relatorio, GrowingColumnMakesItsLineTaller)
{
    Dados d(3, QStringLiteral("Uma observação longa o bastante para ocupar várias linhas dentro da coluna estreita do relatório."));
    Relatorio r;
    Monta(r, d.ds);
    r.Prepara();
    auto area = [&](int linha, int coluna) {
        int c = 0;
        for (const ItemRelatorio& i : r.Paginas()[0].itens)
            if (i.banda == Banda::Detalhe && i.linha == linha && c++ == coluna)
                return i.area;
        return QRectF();
    };
    EXPECT_GT(area(0, 4).height(), 2.5 * area(1, 4).height());
    EXPECT_DOUBLE_EQ(area(0, 0).height(), area(0, 4).height());   // the whole line grows
    EXPECT_GE(area(1, 0).top(), area(0, 0).bottom());
}

TEST(Relatorio, EmptyRowsGiveOnePageWithZeroTotals)
{
    Dados d(0);
    Relatorio r;
    Monta(r, d.ds);
    r.Prepara();
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(r.Paginas()[0].Textos(Banda::Resumo), (QStringList{QStringLiteral("Total"), QStringLiteral("0,00"), QStringLiteral("0,00")}));
    r.Colunas[0].campo = QStringLiteral("NAO_EXISTE");
    Dados um(1);
    r.Dados = &um.ds;
    EXPECT_THROW(r.Prepara(), Erro);
}

// The preview shows the two pages, pages through them by buttons and keys, zooms, and
// saves and prints the report as PDF files that hold its rows.
// A PDF is written into a new file of an unguessable name beside the target, created there
// by this save alone, and renamed over the target: links planted at the target and at the
// name a guess would give are never written through.
TEST(Relatorio, SavedPdfGoesThroughNoLinkNorAGuessableName)
{
    QTemporaryDir pasta, outra;
    ASSERT_TRUE(pasta.isValid() && outra.isValid());
    const QString alvo = pasta.filePath(QStringLiteral("relatorio.pdf"));
    const QString adivinhado = alvo + QStringLiteral(".tmp");
    const QString vitima = outra.filePath(QStringLiteral("senhas.txt"));
    const QString vitimaTmp = outra.filePath(QStringLiteral("outra.txt"));
    for (const QString& v : {vitima, vitimaTmp}) {
        QFile f(v);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NAO TOCAR\n");
    }
    ASSERT_TRUE(QFile::link(vitima, alvo));
    ASSERT_TRUE(QFile::link(vitimaTmp, adivinhado));
    Dados d(3);
    Relatorio r;
    Monta(r, d.ds);
    const QStringList criados = NomesCriados(pasta.path(), [&] {
        r.SalvaPdf(alvo);
        r.SalvaPdf(alvo);
    });
    ASSERT_EQ(criados.size(), 2) << criados.join(u' ').toStdString();
    EXPECT_NE(criados[0], criados[1]);
    for (const QString& nome : criados) {
        EXPECT_NE(nome, QStringLiteral("relatorio.pdf"));
        EXPECT_NE(nome, QStringLiteral("relatorio.pdf.tmp"));
    }
    for (const QString& v : {vitima, vitimaTmp}) {
        QFile f(v);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("NAO TOCAR\n")) << v.toStdString();
    }
    EXPECT_FALSE(QFileInfo(alvo).isSymLink());
    EXPECT_TRUE(QFileInfo(alvo).isFile());
    EXPECT_TRUE(TextoDoPdf(alvo).contains(QStringLiteral("Remessa de Títulos Bancários")));
    EXPECT_EQ(QFileInfo(adivinhado).symLinkTarget(), vitimaTmp);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("relatorio.pdf"), QStringLiteral("relatorio.pdf.tmp")}));
}

TEST(Preview7, PagesZoomsSavesAndPrints)
{
    Recomeca();
    QTemporaryDir dir;
    const int capacidade = CapacidadeDaPagina();
    Dados d(capacidade + 3);
    Relatorio r;
    Monta(r, d.ds);
    TCF_Preview7 preview;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualização"));
    const QString salvo = dir.filePath(QStringLiteral("remessa.pdf"));
    const QString impresso = dir.filePath(QStringLiteral("impresso.pdf"));
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        EXPECT_TRUE(preview.Executed);
        EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
        ASSERT_EQ(preview.Paginas(), 2);
        EXPECT_EQ(preview.NumEdit1->Value(), 1);
        EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 1 de 2"));
        EXPECT_EQ(preview.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_EQ(preview.ppViewer1->zoomMode(), QPrintPreviewWidget::FitToWidth);

        struct Passo {
            std::function<void()> acao;
            int pagina;
        };
        const auto tecla = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            return [&preview, k, m] { QTest::keyClick(preview.NumEdit1, k, m); };
        };
        for (const Passo& p : std::vector<Passo>{
                 {[&] { preview.B_Proxima->click(); }, 2},
                 {[&] { preview.B_Proxima->click(); }, 2},
                 {[&] { preview.B_Anterior->click(); }, 1},
                 {[&] { preview.B_Anterior->click(); }, 1},
                 {[&] { preview.B_Ultima->click(); }, 2},
                 {[&] { preview.B_Primeira->click(); }, 1},
                 {tecla(Qt::Key_End, Qt::ControlModifier), 2},
                 {tecla(Qt::Key_Home, Qt::ControlModifier), 1},
                 {[&] {
                      preview.NumEdit1->setText(QStringLiteral("2"));
                      QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
                  },
                  2},
                 {[&] {
                      preview.NumEdit1->setText(QStringLiteral("9"));
                      QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
                  },
                  2},
             }) {
            p.acao();
            EXPECT_EQ(preview.PaginaAtual(), p.pagina);
            EXPECT_EQ(preview.NumEdit1->Value(), p.pagina);
        }

        // Scrolling keys move the view by ten steps or one.
        preview.AdrockComboBox1->setCurrentIndex(2);   // normal size: the page is taller than the view
        preview.VaiParaPagina(1);
        QScrollBar* v = preview.ppViewer1->findChild<QGraphicsView*>()->verticalScrollBar();
        const int topo = v->value();
        for (const auto& [k, passos] : std::vector<std::pair<Qt::Key, int>>{
                 {Qt::Key_PageDown, 10}, {Qt::Key_Down, 11}, {Qt::Key_Up, 10}, {Qt::Key_PageUp, 0}}) {
            QTest::keyClick(preview.NumEdit1, k);
            EXPECT_EQ(v->value(), std::min(v->maximum(), topo + passos * v->singleStep())) << k;
        }
        QTest::keyClick(preview.NumEdit1, Qt::Key_End);
        EXPECT_GT(v->value(), topo);
        EXPECT_EQ(preview.PaginaAtual(), 1);   // the bottom of page 1
        QTest::keyClick(preview.NumEdit1, Qt::Key_Home);
        EXPECT_EQ(v->value(), topo);

        struct Zoom {
            int item;
            QPrintPreviewWidget::ZoomMode modo;
            double fator;   // 0: not checked
        };
        for (const Zoom& z : std::vector<Zoom>{{1, QPrintPreviewWidget::FitInView, 0},
                                               {2, QPrintPreviewWidget::CustomZoom, 1.0},
                                               {3, QPrintPreviewWidget::CustomZoom, 0.10},
                                               {8, QPrintPreviewWidget::CustomZoom, 1.5},
                                               {0, QPrintPreviewWidget::FitToWidth, 0}}) {
            preview.AdrockComboBox1->setCurrentIndex(z.item);
            EXPECT_EQ(preview.ppViewer1->zoomMode(), z.modo) << z.item;
            if (z.fator > 0) {
                EXPECT_NEAR(preview.ppViewer1->zoomFactor(), z.fator, 1e-9) << z.item;
            }
        }

        RoteiroDialogo().respostas = {salvo};
        preview.B_SalvaPDF->click();
        RoteiroModal().roteiros.push_front([&](QDialog& dialogo) {
            QPrinter* p = static_cast<QPrintDialog&>(dialogo).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(impresso);
            dialogo.done(QDialog::Accepted);
        });
        preview.B_Imprime->click();
        preview.B_Sair->click();
    });
    preview.Execute(r);
    // Each PDF written, by its button or printed to a file, is named; nothing else is said.
    EXPECT_EQ(Roteiro().textos(), (QStringList{QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(salvo)),
                                               QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(impresso))}));
    EXPECT_EQ(RoteiroModal().exibidas, (QStringList{QStringLiteral("TCF_Preview7"), QStringLiteral("QPrintDialog")}));
    ASSERT_EQ(RoteiroDialogo().pedidos.size(), 1u);
    EXPECT_EQ(RoteiroDialogo().pedidos[0].filtro, QStringLiteral("PDF|*.pdf"));

    const int n = capacidade + 3;
    for (const QString& pdf : {salvo, impresso}) {
        SCOPED_TRACE(pdf.toStdString());
        const QString texto = TextoDoPdf(pdf);
        for (const QString& esperado :
             {QStringLiteral("Remessa de Títulos Bancários"), QStringLiteral("T00001"), QStringLiteral("Cliente D'Ávila 2"),
              QStringLiteral("-12,30"), QStringLiteral("T%1").arg(n, 5, 10, QChar(u'0')), Reais(n * 1234.5),
              QStringLiteral("Pag.: 2"), QStringLiteral("Usuário: kevra")})
            EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();
        EXPECT_EQ(texto.count(QStringLiteral("Remessa de Títulos Bancários")), 2);   // one header per page
    }

    // Saving over an existing file asks first; No keeps it as it was.
    Roteiro().limpa();
    const QByteArray antes = [&] {
        QFile f(salvo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    Dados outro(1);
    Relatorio pequeno;
    Monta(pequeno, outro.ds);
    RoteiroModal().roteiros.push_back([&](QDialog&) {
        // Another report in the same window is produced anew; one page pages nowhere.
        EXPECT_EQ(preview.Paginas(), 1);
        preview.B_Proxima->click();
        EXPECT_EQ(preview.NumEdit1->Value(), 1);
        RoteiroDialogo().respostas = {salvo};
        Roteiro().respostas = {mrNo};
        preview.B_SalvaPDF->click();
    });
    preview.Execute(pequeno);
    EXPECT_EQ(Roteiro().textos(), QStringList{QStringLiteral("Arquivo já existe. Deseja substituí-lo?")});
    QFile f(salvo);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), antes);
}

} // namespace
