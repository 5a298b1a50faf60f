/*
 * Lists the bank returns of one company, bank and period, and lets the user add, open, ignore,
 * delete, print and export them. The filter controls feed the four parameters of Main_QRY, whose
 * rows reach the grid through Main_CDS, while kvDataControl drives insert, edit and delete over
 * that dataset and opens the detail window. The parameters have to be set between closing and
 * opening Main_CDS, and the pending warning is recomputed from the selected company alone. A
 * deletion is checked on the click, again before the row leaves the dataset, and last inside the
 * database transaction. A second window lists the pending returns; a double click there writes
 * bank and date back into the filters and runs the search.
 */
#include "retorno/janelas/arquivo_retorno.h"

#include "retorno/consultas_retorno.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/cabecalho_bandas.h"
#include "forms/impressao_grade.h"
#include "forms/preview7.h"
#include "forms/relatorio.h"
#include "forms/kv_data_control.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "forms/num_edit.h"
#include "forms/rotinas_janela.h"
#include "forms/servicos_janela.h"
#include "retorno/janelas/arquivo_retorno_detalhe.h"
#include "retorno/processamento_retorno.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

// A QPointer turns null by itself when the window is destroyed, so a test for null tells whether
// the window still exists.
QPointer<QWidget> F_ArquivoRetorno;

namespace retorno {

// Does nothing while Global_Library is not there. The band style is applied only when the grid's
// horizontal header already is a CabecalhoBandas, so a banded header has to be installed before
// this call; the pending window's grid has a plain header and gets the general style alone.
void AplicaEstiloRetorno(kt::DBGrid& grade)
{
    if (!Global_Library)
        return;
    kt::AplicaEstilo(grade, Global_Library->Default2);
    if (auto* bandas = qobject_cast<kt::CabecalhoBandas*>(grade.horizontalHeader()); bandas && Global_Library->Default2.BandHeader)
        bandas->SetEstilo(*Global_Library->Default2.BandHeader);
}

// Builds the icon-only button with no click handler: the caller sets OnClick and puts the button
// into a layout.
kt::SpeedButton* BotaoExportar(QWidget* pai)
{
    auto* b = new kt::SpeedButton(QStringLiteral("btnExportaExcel"), QString(), QStringLiteral("Exportar"), pai);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIcon(b->style()->standardIcon(QStyle::SP_DialogSaveButton));
    b->setMinimumSize(0, 0);
    b->setFixedSize(28, 26);
    return b;
}

} // namespace retorno

namespace {

// The value keeps blue in its highest byte: 106 * 65536 + 36 * 256 + 10 = 6956042, which gives red
// 10, green 36 and blue 106.
const QColor kSelecao(10, 36, 106);   // colour value 6956042
const QColor kCinza(0x80, 0x80, 0x80);

// Code 0 is the row for all companies, and EmpresaSelecionada passes it on as the EMPRESA
// parameter. Both halves are cast to varchar(120) so that the union has one type, which also cuts
// a longer label. ORDER BY 2 sorts by label, where the two-digit code comes before the name:
// company 7 reads "( 07) " and then its name.
QString SqlEmpresas()
{
    return sql("SELECT 0 AS codigo_empresa, CAST('< Todas >' AS varchar(120)) AS razao_social\n"
               "UNION ALL\n"
               "SELECT e.codigo_empresa,\n"
               "       CAST('(' || to_char(e.codigo_empresa, '09') || ') ' || e.razao_social AS varchar(120))\n"
               "  FROM kevra_fis.empresa e\n"
               " WHERE e.codigo_empresa IN (SELECT p.codigo_empresa FROM kevra.empresas_permitidas p)\n"
               " ORDER BY 2");
}

// The banks that have a return routine or an account read through CobreBemX.
QString SqlPesquisaBanco()
{
    // The column order is part of the contract with kvPesquisa1, which takes the name from column
    // 1 and the code from column 2. A bank whose routine name is null fails the first condition
    // and gets in only through an account with utiliza_cobrebemx = 1.
    return sql("SELECT b.nome \"Nome\", b.codigo_banco \"Código\"\n"
               "  FROM kevra_fin.banco b\n"
               " WHERE trim(b.retorno_cobranca_eletronica) <> ''\n"
               "    OR b.codigo_banco IN (SELECT a.codigo_banco\n"
               "                            FROM kevra_fin.conta_corrente c\n"
               "                            JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
               "                           WHERE c.utiliza_cobrebemx = 1)");
}

// The query must take RETORNO as its parameter and give the number in its first column. No row and
// a null both count as 0.
qint64 contagem(const QString& consulta, double retorno)
{
    const kt::Result r = Conexao().exec(consulta, {{QStringLiteral("RETORNO"), retorno}});
    return r.rows() == 0 || r.isNull(0, 0) ? 0 : QString::fromUtf8(r.text(0, 0)).toLongLong();
}

// Counts the imported rows of a return. condicao is pasted after the WHERE clause as SQL text, so
// it is either empty, which counts every row, or starts with " AND"; the callers here pass
// literals.
qint64 LinhasDoRetorno(double retorno, const char* condicao)
{
    return contagem(sql("/*PRG #7884*/ SELECT count(*) FROM kevra_fin.arquivo_retorno"
                        " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)") +
                        QString::fromLatin1(condicao),
                    retorno);
}

} // namespace

// Builds the window in the order its parts depend on: dataset events and SQL, then the filter
// controls, then the lookup and the grid that point at them, and last the data control, which
// needs the tool bar buttons. The companies are not read here but in FormShow.
TF_ArquivoRetorno::TF_ArquivoRetorno(QWidget* parent) : TCF_EntryGrid7(parent), qryEmpresa(&Conexao(), QStringLiteral("qryEmpresa"))
{
    setObjectName(QStringLiteral("F_ArquivoRetorno"));
    setWindowTitle(QStringLiteral("Arquivo de Retorno"));

    // ---- data
    Main_QRY.SetSQL(retorno::SqlListaRetornos());
    for (const char* p : {"EMPRESA", "BANCO", "DATA_INICIAL", "DATA_FINAL"})
        Main_QRY.ParamByName(QString::fromLatin1(p)).Clear();   // the list starts empty
    Main_QRY.AfterOpen = [this](kt::DataSet& ds) { Main_QRYAfterOpen(ds); };
    Main_DSP.TableName = QStringLiteral("KEVRA_FIN.RETORNO");
    Main_DSP.BeforeUpdateRecord = [this](const kt::DataSet& campos, kt::PendingChange& a) { antesDeGravar(campos, a); };
    Main_CDS.BeforeInsert = [this](kt::DataSet& ds) { Main_CDSBeforeInsert(ds); };
    Main_CDS.AfterInsert = [this](kt::DataSet& ds) { Main_CDSAfterInsert(ds); };
    Main_CDS.BeforePost = [this](kt::DataSet& ds) { Main_CDSBeforePost(ds); };
    Main_CDS.BeforeDelete = [this](kt::DataSet& ds) { Main_CDSBeforeDelete(ds); };
    qryEmpresa.SetSQL(SqlEmpresas());

    // ---- filters and the warning group
    auto* topo = new QWidget(Client);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(0, 0, 0, 0);
    auto* filtros = new QWidget(topo);
    auto* g = new QGridLayout(filtros);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(6);
    comboEmpresas = new QComboBox(filtros);
    comboEmpresas->setObjectName(QStringLiteral("comboEmpresas"));
    comboEmpresas->setMinimumWidth(330);
    // The filter is how leaving the combo is noticed: eventFilter turns its FocusOut into
    // comboEmpresasExit.
    comboEmpresas->installEventFilter(this);
    nedtCodBanco = new TNumEdit(filtros);
    nedtCodBanco->setObjectName(QStringLiteral("nedtCodBanco"));
    nedtCodBanco->SetDecimals(0);
    nedtCodBanco->ShowSeparator = false;
    nedtCodBanco->setMaximumWidth(70);
    kvPesquisa1 = new TkvPesquisa(filtros);
    kvPesquisa1->setObjectName(QStringLiteral("kvPesquisa1"));
    lblBanco = new QLabel(filtros);
    lblBanco->setObjectName(QStringLiteral("lblBanco"));
    lblBanco->setMinimumWidth(240);
    cxDataInicial = new QDateEdit(filtros);
    cxDataInicial->setObjectName(QStringLiteral("cxDataInicial"));
    cxDataFinal = new QDateEdit(filtros);
    cxDataFinal->setObjectName(QStringLiteral("cxDataFinal"));
    for (QDateEdit* d : {cxDataInicial, cxDataFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    g->addWidget(new QLabel(QStringLiteral("Empresa"), filtros), 0, 0);
    g->addWidget(comboEmpresas, 0, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Banco"), filtros), 1, 0);
    g->addWidget(nedtCodBanco, 1, 1);
    g->addWidget(kvPesquisa1, 1, 2);
    g->addWidget(lblBanco, 1, 3, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Período"), filtros), 2, 0);
    g->addWidget(cxDataInicial, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("a"), filtros), 2, 3);
    g->addWidget(cxDataFinal, 2, 4);
    g->setColumnStretch(5, 1);
    linhaTopo->addWidget(filtros, 1);

    gbAtencao = new QGroupBox(QStringLiteral(" Atenção "), topo);
    gbAtencao->setObjectName(QStringLiteral("gbAtencao"));
    auto* atencao = new QVBoxLayout(gbAtencao);
    lblAtencao = new QLabel(QStringLiteral("Exitem arquivos de retornos pendentes de processamento."), gbAtencao);
    lblAtencao->setObjectName(QStringLiteral("lblAtencao"));
    lblAtencao->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    btnVerAtencao = new kt::SpeedButton(QStringLiteral("btnVerAtencao"), QStringLiteral("Verificar Casos"),
                                        QStringLiteral("Verificar Casos"), gbAtencao);
    btnVerAtencao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    atencao->addWidget(lblAtencao);
    atencao->addWidget(btnVerAtencao, 0, Qt::AlignRight);
    // The group stays hidden until mostraAtencao finds a pending return.
    gbAtencao->hide();
    linhaTopo->addWidget(gbAtencao);
    Client->layout()->addWidget(topo);

    kvPesquisa1->MirovantOptions.SetSQL(SqlPesquisaBanco());
    // Result and ResultDesc are column numbers of this SQL counted from 1: column 2, the code,
    // goes to nedtCodBanco, and column 1, the name, to lblBanco. Reordering the SELECT means
    // changing both.
    kvPesquisa1->MirovantOptions.Result = 2;
    kvPesquisa1->MirovantOptions.ResultDesc = 1;
    kvPesquisa1->MirovantOptions.SetReturn(nedtCodBanco);
    kvPesquisa1->MirovantOptions.Description = lblBanco;
    kvPesquisa1->MirovantOptions.Default = 1;
    kvPesquisa1->MirovantOptions.PacketRecords = -1;
    kvPesquisa1->MirovantOptions.MsgNotFound = QStringLiteral("Banco Não Encontrado ou sem Rotina de Retorno cadastrada");

    // ---- the list, banded
    cxGrid1 = new kt::DBGrid(Client);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The bands cover columns by count: four without a title, then four under "Registros". They
    // have to agree with the eight columns, in their order, that Main_QRYAfterOpen shows.
    auto* bandas = new kt::CabecalhoBandas(cxGrid1, {{QString(), 4}, {QStringLiteral("Registros"), 4}});
    cxGrid1->setHorizontalHeader(bandas);
    Main_DTS->RowStyle = [this](int linha, int papel) { return DtvRetornoCustomDrawCell(linha, papel); };
    cxGrid1->SetDataSource(Main_DTS);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(80);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // The cast is there for the stretch factor, which QLayout::addWidget does not take. It relies
    // on Client's layout being a QBoxLayout; the factor 1 gives the grid the spare height.
    static_cast<QBoxLayout*>(Client->layout())->addWidget(cxGrid1, 1);
    LigaGrade(cxGrid1);
    PrintGrid = cxGrid1;

    btnExportaExcel = retorno::BotaoExportar(Client);
    Client->layout()->addWidget(btnExportaExcel);

    // ---- tool bar and menu: "&Exclui" deletes or ignores; B_Exclui only serves the data control
    btnIgnorado->setText(QStringLiteral("&Exclui"));
    // A widget in a QToolBar is shown and hidden through its action, not by its own setVisible,
    // hence the walk over the actions to find the two buttons.
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == btnIgnorado)
            a->setVisible(true);
        else if (w == B_Exclui)
            a->setVisible(false);
    }
    btnIgnorado->setEnabled(B_Exclui->isEnabled());   // a current row and the delete right
    // B_Exclui is hidden but still carries the enabled state, and btnIgnorado mirrors it. The
    // signal reports later changes only, which is why the line above copies the state once.
    connect(B_Exclui, &kt::SpeedButton::enabledChanged, btnIgnorado, &QWidget::setEnabled);
    // With its shortcut cleared and its menu item removed, the plain delete gives way to Exclui2,
    // which goes through ValidacaoRetornoExcluir before anything is deleted.
    Exclui1->setShortcut(QKeySequence());
    Main_PopupMenu->removeAction(Exclui1);
    Exclui2 = CriaItem(nullptr, QStringLiteral("Exclui2"), QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                       [this] { Exclui2Click(); });
    Localizar1 = CriaItem(nullptr, QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::CTRL | Qt::Key_L),
                          [this] { Localizar1Click(); });
    Main_PopupMenu->insertActions(Imprime1, {Exclui2, Localizar1});

    btnIgnorado->OnClick = [this] { btnIgnoradoClick(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    btnExportaExcel->OnClick = [this] { btnExportaExcelClick(); };
    btnVerAtencao->OnClick = [this] { btnVerAtencaoClick(); };
    kvDataControl = new TkvDataControl(this);
    kvDataControl->MainTable = &Main_CDS;
    kvDataControl->SetButtonInsert(B_Novo);
    kvDataControl->SetButtonEdit(B_Altera);
    kvDataControl->SetButtonDelete(B_Exclui);
    kvDataControl->SetFormDetail<TF_ArquivoRetornoDetalhe>();
    // An import or a processing shows in the list (counts, situation, file name) at once.
    kvDataControl->AposDetalhe = [this] {
        ReabreNaLinha(QStringLiteral("SEQUENCIAL_RETORNO"));
        mostraAtencao();
    };
    resize(900, 560);
}

TF_ArquivoRetorno::~TF_ArquivoRetorno()
{
    // The detail window reads this list: it goes first.
    delete kvDataControl;
    // Left to Qt's parentage, the data control would be deleted by the QObject destructor, after
    // Main_CDS and the other members it points to were gone.
    kvDataControl = nullptr;
}

// Gives 0 for the row of all companies and also for an empty combo, so callers cannot tell the two
// apart.
double TF_ArquivoRetorno::EmpresaSelecionada() const
{
    const QVariant v = comboEmpresas->currentData();
    return v.isValid() ? v.toDouble() : 0;
}

// ---------------------------------------------------------------- create and show

void TF_ArquivoRetorno::FormCreate()
{
    TCF_EntryGrid7::FormCreate();
    // The style goes first and the palette is read after it, so the two selection colours set
    // below stay on top and the other colours of the style are kept.
    retorno::AplicaEstiloRetorno(*cxGrid1);
    // A selected row is white on dark blue, with or without the focus.
    QPalette p = cxGrid1->palette();
    p.setColor(QPalette::Highlight, kSelecao);
    p.setColor(QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(p);
}

// Resets the window on each show: companies read again, both dates set to today and the list
// closed. The bank is the one filter that keeps its value.
void TF_ArquivoRetorno::FormShow()
{
    TCF_EntryGrid7::FormShow();
    qryEmpresa.Close();
    qryEmpresa.Open();
    // Without the clear, a second show would append the companies again.
    comboEmpresas->clear();
    const int codigo = qryEmpresa.FieldIndex(QStringLiteral("CODIGO_EMPRESA"));
    const int nome = qryEmpresa.FieldIndex(QStringLiteral("RAZAO_SOCIAL"));
    // The code travels as the item's data, which is what EmpresaSelecionada reads; the text is
    // only for display.
    for (int i = 0; i < qryEmpresa.RecordCount(); ++i)
        comboEmpresas->addItem(qryEmpresa.ValueAt(i, nome).toString(), qryEmpresa.ValueAt(i, codigo).toDouble());
    const double atual = BuscaEmpresaAtual(Conexao()).toDouble();
    // Qt selects the first item added to an empty combo, so that one stays selected when the
    // current company is not among those listed.
    for (int i = 0; i < comboEmpresas->count(); ++i)
        if (comboEmpresas->itemData(i).toDouble() == atual)
            comboEmpresas->setCurrentIndex(i);
    // Today is taken from the database server, so a wrong clock on the workstation does not shift
    // the period.
    const QDate hoje = DataHoraServidor(Conexao()).date();
    cxDataInicial->setDate(hoje);
    cxDataFinal->setDate(hoje);
    Main_CDS.Close();
    if (qryEmpresa.Active()) {
        const QVariant padrao = BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.PARAMETROS"), QStringLiteral("BANCO_PADRAO"),
                                                QStringLiteral("CODIGO_EMPRESA"), QString(), EmpresaSelecionada());
        // The company's default bank is filled in only while the field holds 0, so a bank already
        // chosen survives a new show of the window.
        if (!padrao.isNull() && !padrao.toString().isEmpty() && nedtCodBanco->Value() == 0) {
            nedtCodBanco->SetValue(kt::StrToFloat(padrao.toString()));
            // A refused bank's box goes over this window, once it is up.
            QuandoNaTela([this] { nedtCodBancoExit(); });
        }
    }
    mostraAtencao();
}

void TF_ArquivoRetorno::Main_QRYAfterOpen(kt::DataSet& ds)
{
    // Columns are set up after each open. The order given below is the order on screen, and the
    // last four columns fall under the "Registros" band.
    retorno::ChavesListaRetornos(ds);
    MostraColunas(ds, {{"SEQUENCIAL_RETORNO", "Nº Retorno"},
                       {"DATA", "Data"},
                       {"NOME_ARQUIVO", "Nome do Arquivo"},
                       {"SITUACAO", "Situação"},
                       {"REGISTROS_IMPORTADOS", "Importados"},
                       {"REGISTROS_REJEITADOS", "Rejeitados"},
                       {"REGISTROS_EXCLUIDOS", "Ignorado"},
                       {"TOTAL_REGISTROS", "Total"}});
    // "." is what a return without a file keeps as its name: the list and its print show none.
    ds.FieldByName(QStringLiteral("NOME_ARQUIVO")).OnGetText = [](const QVariant& v) {
        // Only the displayed text changes: the field still holds ".", the mark that
        // Main_CDSBeforePost writes for a blank name. Both places must use the same mark.
        const QString nome = v.toString();
        return nome == QLatin1String(".") ? QString() : nome;
    };
}

QVariant TF_ArquivoRetorno::DtvRetornoCustomDrawCell(int linha, int papel) const
{
    // Only the text colour is answered; for other roles, or with the list closed, the invalid
    // QVariant leaves the grid's own look.
    if (papel != Qt::ForegroundRole || !Main_CDS.Active())
        return QVariant();
    // The first three letters decide, in capitals: a situation starting with "Exc" is grey, one
    // starting with "Pen" is red, and another or an empty one is black.
    const QString situacao =
        Main_CDS.ValueAt(linha, Main_CDS.FieldIndex(QStringLiteral("SITUACAO"))).toString().left(3).toUpper();
    if (situacao == QLatin1String("EXC"))
        return kCinza;
    if (situacao == QLatin1String("PEN"))
        return QColor(Qt::red);
    return QColor(Qt::black);
}

// ---------------------------------------------------------------- directory and search

QString TF_ArquivoRetorno::PegarDiretorioRetorno(double Empresa)
{
    // Reads the table on each call and keeps nothing; a null directory comes back as an empty
    // string.
    return BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.PARAMETROS"), QStringLiteral("DIRETORIO_RETORNO"), QStringLiteral("CODIGO_EMPRESA"),
                           QString(), Empresa)
        .toString();
}

// Keeps the directory both in the member and in the company's parameters. The UPDATE creates no
// row, so for a company without one the directory lives only as long as this window.
void TF_ArquivoRetorno::SetarDiretorioRetorno(const QString& Diretorio, double Empresa)
{
    DiretorioRetorno = Diretorio;
    Conexao().exec(sql("/*PRG #7884*/ UPDATE kevra_fin.parametros SET diretorio_retorno = :DIRETORIO"
                       " WHERE codigo_empresa = CAST(:EMPRESA AS numeric)"),
                   {{QStringLiteral("DIRETORIO"), Diretorio}, {QStringLiteral("EMPRESA"), Empresa}});
}

double TF_ArquivoRetorno::BancoDaLista() const { return nedtCodBanco->Value(); }

QString TF_ArquivoRetorno::NomeBancoDaLista() const { return lblBanco->text(); }

// Reads the list again with the filters as they stand now, without the date check, the focus
// change and the warning refresh that localiza does.
void TF_ArquivoRetorno::RecarregaRetornos()
{
    Main_CDS.Close();
    SetarParametroMainQuery();
    Main_CDS.Open();
}

// Call it while Main_CDS is closed, as the values take effect at the next open. Both dates go as
// 00:00, while DATA of a new return is given the server's date and time, so how the last day is
// compared is settled in the SQL of SqlListaRetornos.
void TF_ArquivoRetorno::SetarParametroMainQuery()
{
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(EmpresaSelecionada());
    Main_QRY.ParamByName(QStringLiteral("BANCO")).SetAsFloat(nedtCodBanco->Value());
    Main_QRY.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(QDateTime(cxDataInicial->date(), QTime(0, 0)));
    Main_QRY.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(QDateTime(cxDataFinal->date(), QTime(0, 0)));
}

void TF_ArquivoRetorno::nedtCodBancoExit()
{
    // FormShow and the pending window call this after setting a bank in code, so that lblBanco
    // holds the matching name: a new return stores that text in NOME_BANCO, and the print shows
    // it. An empty field starts no lookup.
    if (!nedtCodBanco->text().isEmpty())
        kvPesquisa1->PesquisaDescricao();
}

void TF_ArquivoRetorno::B_PrintClick()
{
    if (!Main_CDS.Active() || Main_CDS.IsEmpty())
        return;
    kt::Relatorio r;
    r.NomeDocumento = QStringLiteral("Arquivo de Retorno");
    r.Titulo = QStringLiteral("Arquivo de Retorno");
    r.Papel = QPageSize(QPageSize::Letter);
    r.Margens = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // A company without a logo prints with an empty image instead of failing.
    r.Logotipo = BuscaLogotipoEmpresa(Conexao()).value_or(QImage());
    r.Cabecalho = {{QStringLiteral("Empresa:"), comboEmpresas->currentText()},
                   {QStringLiteral("Banco:"), kt::FloatToStr(nedtCodBanco->Value()) + QStringLiteral(" - ") + lblBanco->text()},
                   {QStringLiteral("Período:"), kt::DateToStr(cxDataInicial->date()) + QStringLiteral(" a ") +
                                                    kt::DateToStr(cxDataFinal->date())}};
    kt::MontaRelatorioDaGrade(r, *cxGrid1);
    r.RotuloTotal.clear();
    r.TextoRodape = QStringLiteral("Kevra Financeiro - Cobrança Eletrônica");
    r.Rodape = {{QStringLiteral("Emissão:"), kt::Relogio::atual().agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                {QStringLiteral("Usuário:"), BuscaUsuarioBanco(Conexao())}};
    TCF_Preview7 preview(this);
    preview.Execute(r);
}

void TF_ArquivoRetorno::B_LocalizaClick() { localiza(); }

void TF_ArquivoRetorno::Localizar1Click() { localiza(); }

void TF_ArquivoRetorno::localiza()
{
    // Moving the focus makes a date field still being edited finish its input, so the comparison
    // below sees what the user typed. The shortcut and the tool button need this, as neither has
    // to take the focus itself.
    nedtCodBanco->setFocus();
    // Equal dates pass and give a period of one day. The check stands before the Close, so a
    // refused period leaves the rows on screen as they were.
    if (cxDataFinal->date() < cxDataInicial->date()) {
        ExibeMensagem(QStringLiteral("A Data Inicial não poderá ser maior que a Data Final! Por favor, verifique! "), erro);
        Abort();
    }
    Main_CDS.Close();
    SetarParametroMainQuery();
    Main_CDS.Open();
    mostraAtencao();
}

void TF_ArquivoRetorno::comboEmpresasExit() { mostraAtencao(); }

// ---------------------------------------------------------------- pending returns

bool TF_ArquivoRetorno::VisualizaAtencao()
{
    // Wraps the same SQL that the pending window lists, so the warning and that list agree on what
    // is pending. That SQL must therefore stay usable as a subquery, without a closing semicolon,
    // and EMPRESA must remain its only parameter.
    const kt::Result r = Conexao().exec(QStringLiteral("SELECT count(*) FROM (%1) pendentes").arg(retorno::SqlRetornosPendentes()),
                                        {{QStringLiteral("EMPRESA"), EmpresaSelecionada()}});
    return r.rows() > 0 && QString::fromUtf8(r.text(0, 0)).toLongLong() > 0;
}

void TF_ArquivoRetorno::mostraAtencao()
{
    // Runs a query on each call: on show, after a search, on leaving the company combo and after
    // the detail window. Bank and period play no part, so the warning can appear over an empty
    // list.
    const bool pendentes = VisualizaAtencao();
    gbAtencao->setVisible(pendentes);
    gbAtencao->setEnabled(pendentes);
}

void TF_ArquivoRetorno::btnVerAtencaoClick()
{
    // The window lives on the stack for the modal call. When it returns, a double click there may
    // already have changed the filters and reloaded the list.
    TF_ArquivoRetornoAtencao atencao(this);
    kt::ExibeModalmente(atencao);
}

// ---------------------------------------------------------------- new, save, delete

void TF_ArquivoRetorno::Main_CDSBeforeInsert(kt::DataSet&)
{
    // Checks the typed code against the bank table before the insert begins; Abort in this event
    // stops it, so Main_CDSAfterInsert neither runs nor takes a key for an unknown bank.
    const QString banco = kt::FloatToStr(nedtCodBanco->Value());
    const QVariant existe = BuscaValorCampo(Conexao(), QStringLiteral("KEVRA_FIN.BANCO"), QStringLiteral("CODIGO_BANCO"),
                                            QStringLiteral("CODIGO_BANCO"), QString(), nedtCodBanco->Value());
    if (!existe.isValid() || existe.isNull()) {
        ExibeMensagem(QStringLiteral("O Banco informado (") + banco + QStringLiteral(") não foi localizado !") +
                          QStringLiteral("\r\r") + QStringLiteral("Informe um Banco válido para processar um novo retorno."),
                      alerta);
        Abort();
    }
    // The directory is read afresh for the company of the new return, ready for the detail window
    // that takes it from this list.
    DiretorioRetorno = PegarDiretorioRetorno(EmpresaSelecionada());
}

void TF_ArquivoRetorno::Main_CDSAfterInsert(kt::DataSet& ds)
{
    try {
        // The key is taken here, not at the post, so the row has its identity from the start.
        // Company, bank and bank name come from the filters, so a new return belongs to what the
        // list is set to.
        ds.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).SetAsFloat(ProximoSequencial(Conexao(), QStringLiteral("KEVRA_FIN.SQ_RETORNO")));
        ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(EmpresaSelecionada());
        ds.FieldByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(nedtCodBanco->Value());
        ds.FieldByName(QStringLiteral("NOME_BANCO")).SetAsString(lblBanco->text());
        ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(DataHoraServidor(Conexao()));
        ds.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(0);
    } catch (...) {
        // No half-made row is left in insert state.
        ds.Cancel();
        throw;
    }
}

void TF_ArquivoRetorno::Main_CDSBeforePost(kt::DataSet& ds)
{
    kt::Field& nome = ds.FieldByName(QStringLiteral("NOME_ARQUIVO"));
    // A name made only of spaces counts as blank too. The mark "." is stored in its place and
    // hidden again by the OnGetText set in Main_QRYAfterOpen.
    if (nome.AsString().trimmed().isEmpty())
        nome.SetAsString(QStringLiteral("."));
}

void TF_ArquivoRetorno::btnIgnoradoClick()
{
    // The delete runs only for a return without imported rows. On false, ValidacaoRetornoExcluir
    // has already marked the return as ignored and reloaded the list, and nothing is left to
    // delete.
    if (ValidacaoRetornoExcluir())
        kvDataControl->Delete();
}

void TF_ArquivoRetorno::Exclui2Click()
{
    // The menu item and its shortcut are not disabled along with the button, so the button's
    // state, a current row and the delete right, is tested here.
    if (btnIgnorado->isEnabled())
        btnIgnoradoClick();
}

// Ends in one of three ways: Abort when the return is ignored, processed or still has live rows,
// or the user declines; true when it has no rows and may be deleted; false when its rows are all
// excluded and it was marked as ignored here. With 5 rows, all at excluido = 1, the log gets 5,
// the return's EXCLUIDO becomes 1 and the answer is false.
bool TF_ArquivoRetorno::ValidacaoRetornoExcluir()
{
    const double chave = Main_CDS.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat();
    if (Main_CDS.FieldByName(QStringLiteral("EXCLUIDO")).AsFloat() > 0) {
        ExibeMensagem(QStringLiteral("ATENÇÃO: Esse Retoro já esta Excluído/Ignorado!"), alerta);
        Abort();
    }
    if (Main_CDS.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() > 0) {
        ExibeMensagem(QStringLiteral("ATENÇÃO: Não é possível excluir um retorno já processado!"), alerta);
        Abort();
    }
    // COALESCE counts a null flag as not excluded, so rows that never had the flag set also block
    // the deletion.
    if (LinhasDoRetorno(chave, " AND COALESCE(excluido, 0) = 0") > 0) {
        ExibeMensagem(QStringLiteral("ATENÇÃO: Este retorno não poderá ser excluido enquanto possuir arquivo importado!\r"
                                     "Excluir os itens importados antes de prosseguir com a exclusão desta retorno."),
                      alerta);
        Abort();
    }
    const qint64 excluidas = LinhasDoRetorno(chave, " AND excluido = 1");
    if (excluidas > 0 &&
        ExibeMensagem(QStringLiteral("Deseja realmente Ignorar/Excluir esse Retorno?\r\rOBS: ESSE RETORNO SERÁ IGNORADO POR COMPLETO!"),
                      confirmacao) != kt::mrYes)
        Abort();
    // EXCLUIDO in the log is a number of rows, unlike the 0 or 1 that the return itself gets
    // below. For a return without rows this writes 0, and the log row is then removed by
    // antesDeGravar along with the return.
    Conexao().exec(sql("/*PRG #7884*/ UPDATE kevra_fin.log_retorno SET excluido = CAST(:EXCLUIDAS AS numeric)"
                       " WHERE sequencial_retorno = CAST(:RETORNO AS numeric)"),
                   {{QStringLiteral("EXCLUIDAS"), excluidas}, {QStringLiteral("RETORNO"), chave}});
    if (LinhasDoRetorno(chave, "") == 0)
        return true;
    // Fields can be written only in edit or insert state; a row already in one of them is left in
    // it.
    if (Main_CDS.State() == kt::DataSetState::Browse)
        Main_CDS.Edit();
    Main_CDS.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(excluidas > 0 ? 1 : 0);
    kvDataControl->Post();
    // Closing and opening reads the counts and the situation again from the database with the same
    // parameters. The cursor is lost by this, so Locate brings it back to the return by its key.
    Main_CDS.Close();
    Main_CDS.Open();
    Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), chave);
    return false;
}

void TF_ArquivoRetorno::Main_CDSBeforeDelete(kt::DataSet& ds)
{
    // Gives the user the answer early, while the row is still in the dataset. PROCESSADO is the
    // value the list last read, but the rows are counted in the database now, excluded ones
    // included. antesDeGravar repeats both checks under the lock.
    const double chave = ds.FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat();
    if (ds.FieldByName(QStringLiteral("PROCESSADO")).AsFloat() > 0) {
        ExibeMensagem(QStringLiteral("ATENÇÃO: Este retorno já foi processado e não poderá ser excluido!"), alerta);
        Abort();
    }
    if (LinhasDoRetorno(chave, "") > 0) {
        ExibeMensagem(QStringLiteral("ATENÇÃO: Este retorno não poderá ser excluido enquanto possuir arquivo importado!"), alerta);
        Abort();
    }
}

void TF_ArquivoRetorno::antesDeGravar(const kt::DataSet& campos, kt::PendingChange& a)
{
    // The event comes for inserts and updates too, and these pass untouched.
    if (a.status != kt::UpdateStatus::Deleted)
        return;
    // A deleted row has no new values, so the key is taken from the old ones, at the position of
    // its field.
    const QVariant chave = a.oldValues[static_cast<size_t>(campos.FieldIndex(QStringLiteral("SEQUENCIAL_RETORNO")))];
    // Inside the apply's transaction, under the return's lock: what the list showed when it
    // was read does not decide; a return processed or imported into since keeps its logs.
    if (retorno::TravaRetorno(Conexao(), chave.toDouble()) == retorno::EstadoRetorno::Processado)
        throw Erro(QStringLiteral("ATENÇÃO: Este retorno já foi processado e não poderá ser excluido!"));
    if (LinhasDoRetorno(chave.toDouble(), "") > 0)
        throw Erro(QStringLiteral("ATENÇÃO: Este retorno não poderá ser excluido enquanto possuir arquivo importado!"));
    const QString logs = QStringLiteral("SELECT id_log_retorno FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:RETORNO AS numeric)");
    kt::Connection& c = Conexao();
    // The order matters: errors and items are found through the log's ids, so log_retorno goes
    // last. Deleted first, it would leave the subquery empty and the other two tables with their
    // rows. This runs before the return itself is deleted.
    for (const QString& comando :
         {QStringLiteral("DELETE FROM kevra_fin.log_retorno_erro WHERE id_log_retorno IN (%1)").arg(logs),
          QStringLiteral("DELETE FROM kevra_fin.log_retorno_item WHERE id_log_retorno IN (%1)").arg(logs),
          QStringLiteral("DELETE FROM kevra_fin.log_retorno WHERE sequencial_retorno = CAST(:RETORNO AS numeric)")})
        c.exec(comando, {{QStringLiteral("RETORNO"), chave}});
}

// ---------------------------------------------------------------- export

void TF_ArquivoRetorno::btnExportaExcelClick()
{
    if (Main_CDS.Active() && !Main_CDS.IsEmpty())
        ExportaGridExcel(*cxGrid1);
}

// ---------------------------------------------------------------- leaving the company combo

bool TF_ArquivoRetorno::eventFilter(QObject* o, QEvent* e)
{
    if (o == comboEmpresas && e->type() == QEvent::FocusOut) {
        // A dialog or a message box taking the focus is not leaving the field.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        // comboEmpresasExit runs a query that may throw, and Qt does not support exceptions
        // leaving an event handler, hence the guarded call.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && motivo != Qt::MenuBarFocusReason)
            kt::ExecutaProtegido([this] { comboEmpresasExit(); });
    }
    // The event is passed on even after being handled, so the combo still gets its own FocusOut.
    return TCF_EntryGrid7::eventFilter(o, e);
}

// ---------------------------------------------------------------- TF_ArquivoRetornoAtencao

TF_ArquivoRetornoAtencao::TF_ArquivoRetornoAtencao(TF_ArquivoRetorno* lista) : TCF_EntryGrid7(lista), lista_(lista)
{
    setObjectName(QStringLiteral("F_ArquivoRetornoAtencao"));
    setWindowTitle(QStringLiteral("Arquivo de Retorno Atenção"));
    // This list is only for looking up a return, so the tool bar keeps just the exit button, and
    // the new, change, delete and print items leave the menu.
    for (QAction* a : ToolBar1->actions())
        if (QWidget* w = ToolBar1->widgetForAction(a); w && w != B_Sair)
            a->setVisible(false);
    for (QAction* a : {Novo1, Altera1, Exclui1, Imprime1})
        Main_PopupMenu->removeAction(a);

    Main_QRY.SetSQL(retorno::SqlRetornosPendentes());
    // The company is set at each open instead of here, so the query follows whatever the list
    // window has selected at that moment.
    Main_QRY.BeforeOpen = [this](kt::DataSet& ds) { Main_QRYBeforeOpen(ds); };
    Main_QRY.AfterOpen = [](kt::DataSet& ds) {
        MostraColunas(ds, {{"CODIGO_BANCO", "Banco"},
                           {"DESCRICAO_BANCO", "Nome Banco"},
                           {"NUMERO_CONTA", "Número Conta"},
                           {"SEQUENCIAL_RETORNO", "Número Retorno"},
                           {"DATA_RETORNO", "Data"}});
    };
    // The lambda takes the event for itself, so it calls Main_CDSAfterOpen explicitly before
    // writing the total under the grid.
    Main_CDS.AfterOpen = [this](kt::DataSet& ds) {
        Main_CDSAfterOpen(ds);
        lblTotal->setText(kt::IntToStr(ds.RecordCount()));
    };

    grdAtencao = new kt::DBGrid(Client);
    grdAtencao->setObjectName(QStringLiteral("grdAtencao"));
    grdAtencao->SetDataSource(Main_DTS);
    grdAtencao->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdAtencao->horizontalHeader()->setStretchLastSection(true);
    grdAtencao->OnDblClick = [this] { grdAtencaoTVDblClick(); };
    grdAtencao->EnterAbre = true;   // Enter brings the row back as the double click does
    static_cast<QBoxLayout*>(Client->layout())->addWidget(grdAtencao, 1);
    lblTotal = new QLabel(Client);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setStyleSheet(QStringLiteral("font-weight: bold; padding-right: 8px;"));
    Client->layout()->addWidget(lblTotal);
    retorno::AplicaEstiloRetorno(*grdAtencao);
    resize(560, 380);
}

void TF_ArquivoRetornoAtencao::FormShow()
{
    // The rows are opened by the base FormShow; closing first makes it read the pending returns
    // anew.
    Main_CDS.Close();
    TCF_EntryGrid7::FormShow();
}

void TF_ArquivoRetornoAtencao::Main_QRYBeforeOpen(kt::DataSet&)
{
    // Without a list window the company falls back to 0.
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(lista_ ? lista_->EmpresaSelecionada() : 0);
}

void TF_ArquivoRetornoAtencao::grdAtencaoTVDblClick()
{
    if (!lista_ || !Main_CDS.Active() || Main_CDS.IsEmpty())
        return;
    // The values come from this window's own Main_CDS, so the search started below, which reloads
    // the list's dataset, does not disturb them. The return's day becomes both ends of the period:
    // one dated 05/03 is searched from 05/03 to 05/03.
    const QDate data = Main_CDS.FieldByName(QStringLiteral("DATA_RETORNO")).AsDateTime().date();
    lista_->nedtCodBanco->SetValue(Main_CDS.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
    lista_->cxDataInicial->setDate(data);
    lista_->cxDataFinal->setDate(data);
    // The bank's name has to be looked up before the search, as setting the code is done in code
    // and not by the user. close() comes last, so a search that fails with an exception leaves
    // this window open.
    lista_->nedtCodBancoExit();
    lista_->B_LocalizaClick();
    close();
}
