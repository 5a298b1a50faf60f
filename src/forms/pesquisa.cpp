/*
 * Builds and runs the searches behind the lookup dialogs. The caller's SQL is wrapped as an inner
 * statement with marked places for one condition and one order; MontaCondicao and LinhaOrdem write
 * the lines for those places, and Reabre joins everything, binds the entries of Valores and
 * reopens the rows. A derived window supplies the query, the rows and its own Localiza and Ordena,
 * which are reached from the buttons, keys and title clicks wired in the constructor.
 * DefineInstrucao has to come before Reabre, and PreparaEstilo after it, since it fills the column
 * list from the result's fields.
 */
#include "forms/pesquisa.h"
#include "forms/locale_janelas.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/guarda.h"
#include "forms/base_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kt {

// Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b" and cannot end the
// identifier early. The case is kept, so the name must be spelled as the result spells it: to
// PostgreSQL a quoted NOME is not the column nome.
QString IdentificadorSql(const QString& nome)
{
    QString n = nome;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool EhRowId(const QString& nome) { return nome.trimmed().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; }

// OperadorDoFiltro, ehLike and padraoLike know these operators by position alone, so a change of
// order here has to be made there too. From position 3 on, the texts are also SQL operators, which
// MontaCondicao writes into the WHERE line as they are.
const QStringList& OperadoresPesquisa()
{
    static const QStringList o = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                                  QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
                                  QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return o;
}

// A position outside 0 to 8 is pulled to the nearer end: -1 gives StartsWith and 12 gives
// NotEqual.
FilterOperator OperadorDoFiltro(int posicao)
{
    static const FilterOperator o[] = {FilterOperator::StartsWith, FilterOperator::EndsWith, FilterOperator::Contains,
                                       FilterOperator::Equal,      FilterOperator::Less,     FilterOperator::LessEqual,
                                       FilterOperator::Greater,    FilterOperator::GreaterEqual, FilterOperator::NotEqual};
    return o[std::clamp(posicao, 0, 8)];
}

namespace {

bool ehLike(int operador) { return operador >= 0 && operador <= 2; }

// The typed text as a LIKE pattern whose characters all stand for themselves.
QString padraoLike(int operador, const QString& texto)
{
    QString t;
    t.reserve(texto.size() + 4);
    for (QChar c : texto) {
        // "!" is the escape character that MontaCondicao names in its LIKE line, so it needs
        // escaping as well: 50%! becomes 50!%!!.
        if (c == u'!' || c == u'%' || c == u'_')
            t += u'!';
        t += c;
    }
    // These wildcards are added after the escaping, so they alone act as wildcards. For ab the
    // patterns are ab%, %ab and %ab%. Empty text leaves wildcards only, which match every value
    // that is not null.
    switch (operador) {
    case 0: return t + u'%';
    case 1: return u'%' + t;
    default: return u'%' + t + u'%';
    }
}

} // namespace

// The operator decides first, then the field's type: the LIKE operators compare text for every
// type, while the others compare numbers and dates as values and the rest as text. Only the quoted
// column and the operator go into the line; the typed text travels in valor. A null in the column
// satisfies none of these conditions, not even "<>".
CondicaoPesquisa MontaCondicao(const Field& campo, int operador, CaixaPesquisa caixa, const QString& texto)
{
    const QString coluna = IdentificadorSql(campo.FieldName());
    const QString parametro = u':' + QLatin1String(ParametroValorPesquisa);
    const QString valor = texto.trimmed();
    const QString op = OperadoresPesquisa().value(std::clamp(operador, 0, 8));
    const FieldType tipo = campo.DataType();
    CondicaoPesquisa c;

    // LIKE needs text on its left, so each type is turned into text here. The number 12.5 becomes
    // 12,5 and is found by "Contendo" with 2,5 but not with 2.5. Dates read day, month, year, so
    // "Contendo" with /03/2024 finds that whole month.
    if (ehLike(operador)) {
        QString expressao;
        QString padrao = parametro;
        if (IsNumericType(tipo)) {
            // The number's text with the module's decimal comma.
            expressao = QStringLiteral("replace((%1)::text, '.', ',')").arg(coluna);
        } else if (tipo == FieldType::DateTime) {
            // As the grid shows it: the date, and the time only when it is not midnight.
            expressao = QStringLiteral("CASE WHEN (%1)::time = time '00:00' THEN to_char(%1, 'DD/MM/YYYY')"
                                       " ELSE to_char(%1, 'DD/MM/YYYY HH24:MI:SS') END")
                            .arg(coluna);
        } else if (caixa == CaixaPesquisa::Maiusculas) {
            // The server folds both sides, so column and typed text follow the same case rules;
            // folding the text in Qt could treat some letters differently. The escape character
            // has no case, so the pattern survives the folding.
            expressao = QStringLiteral("upper((%1)::text)").arg(coluna);
            padrao = QStringLiteral("upper(%1)").arg(parametro);
        } else if (caixa == CaixaPesquisa::Minusculas) {
            expressao = QStringLiteral("lower((%1)::text)").arg(coluna);
            padrao = QStringLiteral("lower(%1)").arg(parametro);
        } else {
            expressao = QStringLiteral("(%1)::text").arg(coluna);
        }
        // The two-argument arg() fills both places in one pass, so a "%2" that came in with a
        // column name is not taken for a place to fill.
        c.linha = QStringLiteral("WHERE %1 LIKE %2 ESCAPE '!'").arg(expressao, padrao);
        c.valor = padraoLike(operador, valor);
        return c;
    }

    // The bound value is a double, so the comparison goes by size: 9 is less than 10, although as
    // text "9" sorts after "10".
    if (IsNumericType(tipo)) {
        double numero = 0;
        if (!TryStrToFloat(valor, numero))
            throw Erro(QStringLiteral("\"%1\" não é um número válido para o campo %2.").arg(valor, campo.Label()));
        c.linha = QStringLiteral("WHERE %1 %2 %3").arg(coluna, op, parametro);
        c.valor = numero;
        return c;
    }
    if (tipo == FieldType::DateTime) {
        // Only ErroConversao is turned into a message that names the field; any other exception
        // passes through unchanged.
        try {
            c.valor = StrToDateTime(valor);
        } catch (const ErroConversao&) {
            throw Erro(QStringLiteral("\"%1\" não é uma data válida para o campo %2.").arg(valor, campo.Label()));
        }
        c.linha = QStringLiteral("WHERE %1 %2 %3").arg(coluna, op, parametro);
        return c;
    }
    // The cast lets upper(), lower() and the operators take a column of another type. The
    // comparison is then one of text, in the database's sort order, so "10" comes before "9".
    switch (caixa) {
    case CaixaPesquisa::Maiusculas:
        c.linha = QStringLiteral("WHERE upper((%1)::text) %2 upper(%3)").arg(coluna, op, parametro);
        break;
    case CaixaPesquisa::Minusculas:
        c.linha = QStringLiteral("WHERE lower((%1)::text) %2 lower(%3)").arg(coluna, op, parametro);
        break;
    case CaixaPesquisa::Identico:
        c.linha = QStringLiteral("WHERE (%1)::text %2 %3").arg(coluna, op, parametro);
        break;
    }
    c.valor = valor;
    return c;
}

// ---------------------------------------------------------------- working statement

namespace {
// These marks are found again by exact equality with a whole entry of Linhas, so the same words
// inside the caller's SQL, which is part of a larger entry, are not mistaken for them. PostgreSQL
// reads them as comments, so the statement is valid with either place empty.
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");
} // namespace

// Wrapping the SQL lets the condition name the result's columns, aliases and computed ones
// included. Texto joins the entries with line breaks, so a "--" comment at the end of the caller's
// SQL cannot swallow the closing parenthesis. Any earlier condition and order are dropped.
void InstrucaoPesquisa::Define(const QString& sql)
{
    Linhas = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") PESQUISA"), kWhere, kOrderBy};
}

void InstrucaoPesquisa::DefineCondicao(const QString& linha)
{
    const qsizetype w = Linhas.indexOf(kWhere);
    const qsizetype o = Linhas.indexOf(kOrderBy);
    // A missing mark has index -1, so before Define has run this leaves the list alone.
    if (w < 0 || o < w)
        return;
    // With the marks at 3 and 5 this removes 5 - 3 - 1 = 1 line, the old condition; right after
    // Define they are at 3 and 4 and nothing is removed. An empty linha therefore just clears the
    // condition.
    Linhas.remove(w + 1, o - w - 1);
    if (!linha.isEmpty())
        Linhas.insert(w + 1, linha);
}

void InstrucaoPesquisa::DefineOrdem(const QString& linha)
{
    const qsizetype o = Linhas.indexOf(kOrderBy);
    if (o < 0)
        return;
    // The order is the last part of the statement, so cutting behind the mark drops the old order
    // and leaves the condition untouched.
    Linhas.resize(o + 1);
    if (!linha.isEmpty())
        Linhas << linha;
}

// The columns nome and cidade with ASC give ORDER BY "nome" ASC, "cidade" ASC. The direction is
// written as it stands, so it must be valid SQL, and the list must not be empty, since ORDER BY
// with nothing behind it is a syntax error.
QString LinhaOrdem(const QStringList& colunas, const QString& direcao)
{
    QStringList partes;
    for (const QString& c : colunas)
        partes << (direcao.isEmpty() ? IdentificadorSql(c) : IdentificadorSql(c) + u' ' + direcao);
    return QStringLiteral("ORDER BY ") + partes.join(QStringLiteral(", "));
}

// The exact pass runs over all the fields before the looser FindField, because quoted aliases may
// differ only in case: with Nome and nome both present, each is found by its own spelling.
Field* CampoDoResultado(const DataSet& ds, const QString& nome)
{
    const QString n = nome.trimmed();
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).FieldName() == n)
            return &ds.Fields(i);
    return ds.FindField(n);
}

// Qt keeps override cursors on a stack, so each one set needs exactly one restore. That pairing is
// why the class cannot be copied, and it lets waits be nested.
CursorEspera::CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CursorEspera::~CursorEspera() { QApplication::restoreOverrideCursor(); }

// ---------------------------------------------------------------- the dialog

JanelaPesquisa::JanelaPesquisa(QWidget* parent) : QDialog(parent)
{
    // Localiza, Ordena, Consulta and Dados are pure virtual and the derived part does not exist
    // yet, so the constructor may only wire them into handlers that run later, not call them.
    MarcaJanelaDoModulo(this);
    setWindowTitle(QStringLiteral("Pesquisa "));
    const BarraDeFerramentas barra = CriaBarraDeFerramentas(this);
    Panel_ToolBar = barra.painel;
    ToolBar1 = barra.barra;
    B_OK = new SpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), ToolBar1);
    B_OK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = new SpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(), ToolBar1);
    B_Cancela->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    B_Localiza = new SpeedButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"), ToolBar1);
    B_Localiza->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ToolBar1->addWidget(B_OK);
    ToolBar1->addWidget(B_Cancela);
    ToolBar1->addWidget(B_Localiza);
    // Buttons, keys and the grid's double click all end in done(); its result tells the window's
    // Open whether the current row was chosen.
    B_OK->OnClick = [this] { done(QDialog::Accepted); };
    B_Cancela->OnClick = [this] { done(QDialog::Rejected); };
    B_Localiza->OnClick = [this] { Pesquisa(); };

    Panel1 = new QFrame(barra.cliente);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grade = new QGridLayout(Panel1);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->addWidget(new QLabel(QStringLiteral("Campo"), Panel1), 0, 0);
    grade->addWidget(new QLabel(QStringLiteral("Operador"), Panel1), 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Procurar por"), Panel1), 0, 2);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Filled from the shared list, so the box's index is the operator's position wherever one is
    // expected.
    ComboBox2->addItems(OperadoresPesquisa());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    grade->addWidget(ComboBox1, 1, 0);
    grade->addWidget(ComboBox2, 1, 1);
    grade->addWidget(Word_Search, 1, 2);
    grade->setColumnStretch(2, 1);
    auto* caixas = new QHBoxLayout;
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    // Searches start out ignoring case. The three buttons share Panel1 as parent, which makes Qt
    // keep them exclusive.
    RadioMaiuscula->setChecked(true);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        caixas->addWidget(r);
    caixas->addStretch();
    grade->addLayout(caixas, 2, 0, 1, 3);
    barra.cliente->layout()->addWidget(Panel1);

    DBGrid1 = new DBGrid(barra.cliente);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont titulos = DBGrid1->horizontalHeader()->font();
    titulos.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titulos);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    barra.cliente->layout()->addWidget(DBGrid1);
    // Mouse presses on a header arrive at its viewport, so the filter sits there. sectionClicked
    // does not tell which keys were held; eventFilter stores them for the handler below.
    DBGrid1->horizontalHeader()->viewport()->installEventFilter(this);
    DBGrid1->OnDblClick = [this] { done(QDialog::Accepted); };
    DBGrid1->OrdenaNaMemoria = false;   // set by each window for each use
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        DataSetModel* m = DBGrid1->DataSource();
        Field* f = m ? m->FieldAt(secao) : nullptr;
        if (!f || !OrdenaPelaInstrucao())
            return;
        const QString nome = f->FieldName();
        const bool acrescenta = modificadoresDoClique_ & Qt::ShiftModifier;
        ExecutaProtegido([&] {
            CursorEspera espera;
            // The field is looked up again: the sort reopens the rows.
            if (Field* campo = m->GetDataSet()->FindField(nome))
                Ordena(*campo, acrescenta);
        });
    });

    // The dialog owns the action, but a shortcut works only through the widget that holds it. With
    // Qt::WidgetShortcut it fires only while dono has the focus, which lets Return choose a row in
    // the grid and start a search in the text field.
    auto acao = [this](const QString& nome, const QString& caption, const QKeySequence& atalho, Qt::ShortcutContext ctx,
                       QWidget* dono, std::function<void()> f) {
        auto* a = new QAction(caption, this);
        a->setObjectName(nome);
        a->setShortcut(atalho);
        a->setShortcutContext(ctx);
        connect(a, &QAction::triggered, this, [f] { ExecutaProtegido(f); });
        dono->addAction(a);
        return a;
    };
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = acao(QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                      Qt::WindowShortcut, this, [this] { Pesquisa(); });
    OK1 = acao(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return), Qt::WidgetShortcut, DBGrid1,
               [this] { done(QDialog::Accepted); });
    Cancela1 = acao(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                    Qt::WindowShortcut, this, [this] { done(QDialog::Rejected); });
    PopupMenu1->addActions({Pesquisar1, OK1, Cancela1});
    // Enter on the keypad acts as Enter.
    auto* enterGrade = new QAction(this);
    enterGrade->setShortcut(QKeySequence(Qt::Key_Enter));
    enterGrade->setShortcutContext(Qt::WidgetShortcut);
    // Goes through OK1, so both keys share one handler and one enabled state.
    connect(enterGrade, &QAction::triggered, OK1, &QAction::trigger);
    DBGrid1->addAction(enterGrade);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = acao(QStringLiteral("Localizar1"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return),
                      Qt::WidgetShortcut, Word_Search, [this] {
                          Pesquisa();
                          // The search may have closed the dialog already, as when a window
                          // accepts a single match, so the focus moves only while it is still
                          // showing.
                          if (isVisible())
                              DBGrid1->setFocus();
                      });
    PopupMenu2->addAction(Localizar1);
    auto* enterBusca = new QAction(this);
    enterBusca->setShortcut(QKeySequence(Qt::Key_Enter));
    enterBusca->setShortcutContext(Qt::WidgetShortcut);
    connect(enterBusca, &QAction::triggered, Localizar1, &QAction::trigger);
    Word_Search->addAction(enterBusca);
    // PopupMenu2 takes the place of the line edit's standard menu. The request gives a point in
    // the field's coordinates, while popup() wants screen coordinates.
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    // The field starts empty and textChanged reports changes only, so the first state is set by
    // hand.
    B_Localiza->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, this, [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
    resize(468, 360);
}

CaixaPesquisa JanelaPesquisa::Caixa() const
{
    if (RadioMinuscula->isChecked())
        return CaixaPesquisa::Minusculas;
    if (RadioIdentico->isChecked())
        return CaixaPesquisa::Identico;
    return CaixaPesquisa::Maiusculas;
}

// A box with nothing selected gives -1, which counts as position 0, "Iniciado".
int JanelaPesquisa::Operador() const { return std::max(0, ComboBox2->currentIndex()); }

// The item data, not the list row, is the field's index: the list leaves out the row identifier,
// so when that is field 0, list row 0 stands for field 1. The range test covers a result with
// fewer columns than when the list was filled.
Field* JanelaPesquisa::CampoEscolhido(const DataSet& ds) const
{
    const QVariant indice = ComboBox1->currentData();
    if (!indice.isValid() || indice.toInt() < 0 || indice.toInt() >= ds.FieldCount())
        return nullptr;
    return &ds.Fields(indice.toInt());
}

// The button, F3 and Enter in the search text all come through here, so this one test keeps them
// idle in pgSingle or with an empty text.
void JanelaPesquisa::Pesquisa()
{
    if (estilo_ != pgWordSearch || Word_Search->text().isEmpty())
        return;
    CursorEspera espera;
    Localiza();
}

// The first reading, the database search and the sort all run the statement through here. The
// search value stays in Valores as its condition stays in Instrucao, which keeps a search in force
// when a title is clicked.
void JanelaPesquisa::Reabre()
{
    Dados().Close();
    Query& q = Consulta();
    q.SetSQL(Instrucao.Texto());
    for (auto it = Valores.cbegin(); it != Valores.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    Dados().Open();
    AjustaColunas();
}

void JanelaPesquisa::AjustaColunas()
{
    // Every column as wide as its title and its rows; a window on the screen grows to
    // show them all, as far as the screen allows, and scrolls beyond that.
    DBGrid1->resizeColumnsToContents();
    // The first rows are read before the dialog is shown, when its width is not final; showEvent
    // calls this again.
    if (!isVisible())
        return;
    // The scroll bar is counted even while hidden, so that its later appearance does not cover
    // part of the last column.
    int largura = 2 * DBGrid1->frameWidth() + DBGrid1->verticalScrollBar()->sizeHint().width();
    if (DBGrid1->verticalHeader()->isVisible())
        largura += DBGrid1->verticalHeader()->width();
    for (int c = 0; c < DBGrid1->horizontalHeader()->count(); ++c)
        if (!DBGrid1->isColumnHidden(c))
            largura += DBGrid1->columnWidth(c);
    const int falta = largura - DBGrid1->width();
    if (falta <= 0)
        return;
    const QScreen* tela = screen();
    // The limit is nine tenths of the usable width. On a screen of 1920 a window of 1600 that
    // lacks 300 stops at 1728, not 1900.
    const int maximo = tela ? tela->availableGeometry().width() * 9 / 10 : width() + falta;
    // The outer max keeps a window that is already wider than the limit from shrinking.
    resize(std::max(width(), std::min(maximo, width() + falta)), height());
}

// With an order given, the statement is first run under WHERE false, which yields the result's
// columns but no rows. OrderField NOME over a result column nome thus becomes ORDER BY "nome",
// where a quoted "NOME" would fail. The rows are left closed; Reabre opens them.
void JanelaPesquisa::DefineInstrucao(const QString& sql, const QString& orderField, const QMap<QString, QVariant>& params)
{
    Dados().Close();
    // Replaces the whole map, so a search value from an earlier use of the dialog goes with it. It
    // must come before the trial run, which binds these values too.
    Valores = params;
    Instrucao.Define(sql);
    if (orderField.trimmed().isEmpty())
        return;
    // Unquoted names come back lower case: the order takes the result's own spelling.
    Instrucao.DefineCondicao(QStringLiteral("WHERE false"));
    Reabre();
    const Field* f = CampoDoResultado(Dados(), orderField);
    // The name is copied out before the rows are closed. One that matches no column goes on as
    // given, and the database reports it at the next opening.
    const QString nome = f ? f->FieldName() : orderField.trimmed();
    Dados().Close();
    Instrucao.DefineCondicao(QString());
    Instrucao.DefineOrdem(LinhaOrdem({nome}));
}

// The field is read while the rows are open, and MontaCondicao may raise on a bad number or date.
// It therefore runs before anything is changed, so an error leaves the previous condition and the
// rows shown as they were.
void JanelaPesquisa::PesquisaNoBanco()
{
    const Field* campo = CampoEscolhido(Dados());
    if (!campo)
        return;
    const CondicaoPesquisa c = MontaCondicao(*campo, Operador(), Caixa(), Word_Search->text());
    Instrucao.DefineCondicao(c.linha);
    Valores.insert(QLatin1String(ParametroValorPesquisa), c.valor);
    Reabre();
}

void JanelaPesquisa::PreparaEstilo(pgStyle estilo, const DataSet& ds, int padrao, int operador)
{
    estilo_ = estilo;
    const bool busca = estilo == pgWordSearch;
    Panel1->setVisible(busca);
    B_Localiza->setVisible(busca);
    // Inside a QToolBar a widget's visibility follows the action that carries it, so that action
    // has to be found and switched as well.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Localiza)
            a->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    ComboBox1->clear();
    if (!busca)
        return;
    // padrao counts the result's columns from 1, escolhido the list's rows from 0. With ROWID,
    // CODIGO and NOME, padrao 3 matches at i = 2, and as ROWID was skipped the list row is 1.
    int escolhido = -1;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const Field& f = ds.Fields(i);
        if (EhRowId(f.FieldName()) || EhRowId(f.Label()))
            continue;
        if (i == padrao - 1)
            escolhido = ComboBox1->count();
        ComboBox1->addItem(f.Label(), i);
    }
    // A default that falls on the row identifier (or past the end) offers the first column.
    ComboBox1->setCurrentIndex(escolhido >= 0 ? escolhido : (ComboBox1->count() > 0 ? 0 : -1));
    // Operator 1 is index 0; a 0 also gives the first operator, and a number past the end gives
    // the last.
    ComboBox2->setCurrentIndex(std::clamp(operador - 1, 0, ComboBox2->count() - 1));
}

QVariant JanelaPesquisa::ValorDaColuna(const DataSet& ds, int coluna)
{
    if (!ds.Active() || ds.IsEmpty() || coluna < 1 || coluna > ds.FieldCount())
        return QVariant();
    const QVariant v = ds.Fields(coluna - 1).Value();
    // A QVariant can be null and still carry a type; callers get the same invalid one as for a
    // missing row or a column out of range.
    return v.isNull() ? QVariant() : v;
}

// The fields are only hidden: they keep their index and value, so ValorDaColuna can still return
// the identifier. Captions have to be in place first, as they are tested too.
void JanelaPesquisa::EscondeRowId(DataSet& ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (EhRowId(ds.Fields(i).FieldName()) || EhRowId(ds.Fields(i).DisplayLabel))
            ds.Fields(i).Visible = false;
}

void JanelaPesquisa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The captions are in place now, and the window has its size.
    if (QLayout* l = layout())
        l->activate();
    // Earlier calls stopped short of widening the hidden window; now isVisible() holds and it can
    // grow.
    AjustaColunas();
    if (estilo_ == pgWordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// Only notes the keys and passes the event on; swallowing it would keep the header from reporting
// the click.
bool JanelaPesquisa::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && o == DBGrid1->horizontalHeader()->viewport())
        modificadoresDoClique_ = static_cast<QMouseEvent*>(e)->modifiers();
    return QDialog::eventFilter(o, e);
}

// A context event that a child leaves unhandled rises to the dialog, so one handler can serve form
// and grid.
void JanelaPesquisa::contextMenuEvent(QContextMenuEvent* e) { PopupMenu1->popup(e->globalPos()); }

} // namespace kt
