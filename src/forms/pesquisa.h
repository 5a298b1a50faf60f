#pragma once
// What the two lookup dialogs (TF_PesquisaGlobal7 and TF_PesquisaGlobal_kv) share: the
// tool bar, the search panel, the menus and keys, the working statement with its WHERE
// and ORDER BY places, and the search condition.
//
// Search values are always bound (:kt_valor), never pasted. Column names come from the
// result (PostgreSQL keeps a quoted alias's case and lower-cases the rest) and are
// written as quoted identifiers. Under the three LIKE operators the typed text is taken
// literally: "%", "_" and "!" in it are escaped (ESCAPE '!'), so that "100%" finds the
// rows that contain "100%" and not every row that starts with "100".

#include "forms/lado_janelas.h"

#include "core/client_dataset.h"
#include "forms/db_grid.h"
#include "forms/speed_button.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolBar;

enum pgStyle { pgSingle, pgWordSearch };

namespace kt {

// A name from a result (or a caller's column name) as a quoted SQL identifier.
QString IdentificadorSql(const QString& nome);

// True for a column of the result that the dialogs never show (a row identifier).
bool EhRowId(const QString& nome);

enum class CaixaPesquisa { Maiusculas, Minusculas, Identico };

// Positions of the operator list, from 0: "Iniciado", "Finalizado", "Contendo", "=",
// "<", "<=", ">", ">=", "<>".
const QStringList& OperadoresPesquisa();
FilterOperator OperadorDoFiltro(int posicao);

// The WHERE line of a search on one column of the result and its bound value (under
// the name ParametroValorPesquisa). Text columns follow the case option; numbers and
// dates ignore it: LIKE compares their text as the grid shows it, a comparison compares
// values, and a typed value that is not a number or a date raises a Portuguese Erro.
struct CondicaoPesquisa {
    QString linha;
    QVariant valor;
};
inline constexpr const char* ParametroValorPesquisa = "kt_valor";
CondicaoPesquisa MontaCondicao(const Field& campo, int operador, CaixaPesquisa caixa, const QString& texto);

// The working statement, as lines: "SELECT * FROM (", the caller's statement,
// ") PESQUISA", "/* Clausula WHERE */", the condition, "/* Clausula ORDER BY */", the
// order. (PostgreSQL wants a name for the inner statement.)
class InstrucaoPesquisa {
public:
    void Define(const QString& sql);
    // Replaces what lies between the WHERE comment and the ORDER BY comment.
    void DefineCondicao(const QString& linha);
    // Replaces what follows the ORDER BY comment.
    void DefineOrdem(const QString& linha);
    QString Texto() const { return Linhas.join(u'\n'); }
    QStringList Linhas;
};

// "ORDER BY" and the columns, each quoted, with their direction when given.
QString LinhaOrdem(const QStringList& colunas, const QString& direcao = QString());

// The field of the result that a caller's column name stands for: exactly that name,
// else the one that differs only in case (the result's lower-case names); nullptr when
// none.
Field* CampoDoResultado(const DataSet& ds, const QString& nome);

// The wait cursor, until the end of the scope (also when it ends by an exception).
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

// The lookup dialog without its data chain: tool bar, search panel, grid, menus, keys.
class JanelaPesquisa : public QDialog {
    Q_OBJECT
public:
    explicit JanelaPesquisa(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QToolBar* ToolBar1;
    SpeedButton* B_OK;
    SpeedButton* B_Cancela;
    SpeedButton* B_Localiza;

    QFrame* Panel1;
    QLineEdit* Word_Search;
    QComboBox* ComboBox1;   // the search column; item data: the field's index
    QComboBox* ComboBox2;   // the operator
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;

    DBGrid* DBGrid1;

    QMenu* PopupMenu1;      // form and grid
    QAction* Pesquisar1;    // F3
    QAction* OK1;           // Enter in the grid
    QAction* Cancela1;      // Esc
    QMenu* PopupMenu2;      // search text
    QAction* Localizar1;    // Enter in the search text

    pgStyle Style() const { return estilo_; }
    CaixaPesquisa Caixa() const;
    int Operador() const;
    // The field chosen in ComboBox1, or nullptr.
    Field* CampoEscolhido(const DataSet& ds) const;

    // The search: the dialog's own, with the wait cursor; Enter in the search text
    // also moves the focus to the grid.
    void Pesquisa();

    // The working statement and the values bound on every run (the caller's parameters
    // and the search value).
    InstrucaoPesquisa Instrucao;
    QMap<QString, QVariant> Valores;

protected:
    // The dialog's data chain: the query and the rows the grid shows.
    virtual Query& Consulta() = 0;
    virtual ClientDataSet& Dados() = 0;
    // The search and the sort by a grid column (its field); the dialog's own.
    virtual void Localiza() = 0;
    virtual void Ordena(const Field& campo, bool acrescenta) = 0;
    // Whether a click on a column title reopens the rows through the statement (Ordena)
    // or the grid orders the fetched rows itself.
    virtual bool OrdenaPelaInstrucao() const { return true; }
    // Columns fitted to their contents after the rows are read.
    void AjustaColunas();

    // Starts the working statement from the caller's, with the order by the result's
    // own spelling of OrderField (when given), and the caller's parameters.
    void DefineInstrucao(const QString& sql, const QString& orderField, const QMap<QString, QVariant>& params);
    // Runs the working statement again.
    void Reabre();
    // The search on the database: the condition of the chosen column, then Reabre.
    void PesquisaNoBanco();

    // Shows or hides the search panel by the style; pgWordSearch also fills ComboBox1
    // with the fields but the row identifier (by their captions), selects the one at
    // the result's position padrao (1-based) and the operator at its position.
    void PreparaEstilo(pgStyle estilo, const DataSet& ds, int padrao, int operador);
    // The value of the 1-based column of the current row; null without a row.
    static QVariant ValorDaColuna(const DataSet& ds, int coluna);
    // Hides the row identifier's field (by its name or its caption).
    static void EscondeRowId(DataSet& ds);

    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    pgStyle estilo_ = pgSingle;
    Qt::KeyboardModifiers modificadoresDoClique_;   // of the last click on a column title
};

} // namespace kt
