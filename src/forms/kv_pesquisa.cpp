/*
 * A lookup button that fills a return field and its description label. A click or F3 runs
 * pesquisa, which opens the search dialog and stores the chosen code; leaving the field runs
 * saida, which looks up the typed code in the database. Both end in PesquisaDescricao, where
 * PesquisaBanco selects the source: the row just chosen in the dialog, or a query. The options
 * object holds the statement, its parameters and the column positions, and the button watches the
 * return field as its event filter.
 */
#include "forms/kv_pesquisa.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "forms/kv_db_edit.h"
#include "forms/pesquisa_global_kv.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kvPesquisa {

// The return field can outlive this object, so the filter is taken off it.
TMirovant::~TMirovant()
{
    if (return_)
        return_->removeEventFilter(dono_);
}

// The return field is not copied: the filter on it is tied to the object that installed it, so
// SetReturn must be called separately.
void TMirovant::Assign(const TMirovant& o)
{
    PacketRecords = o.PacketRecords;
    Connection = o.Connection;
    MsgNotFound = o.MsgNotFound;
    sql_ = o.sql_;
    Params = o.Params;
    Result = o.Result;
    Default = o.Default;
    Operator = o.Operator;
    Description = o.Description;
    ResultDesc = o.ResultDesc;
    Width = o.Width;
}

kt::Connection& TMirovant::Conexao() const { return Connection ? *Connection : ::Conexao(); }

void TMirovant::SetReturn(QLineEdit* campo)
{
    // The previous field is released first, so its keys and focus changes no longer reach this
    // button; null just detaches.
    if (return_)
        return_->removeEventFilter(dono_);
    return_ = campo;
    if (campo)
        campo->installEventFilter(dono_);
}

void TMirovant::SetSQL(const QString& sql)
{
    sql_ = sql;
    // Parameters are rebuilt from the names in the statement, so values bound earlier are lost and
    // must be set after this call.
    Params.clear();
    for (const QString& nome : kt::ParseNamedParams(sql).names)
        Params.emplace_back(nome);
}

kt::Param& TMirovant::ParamByName(const QString& nome)
{
    for (kt::Param& p : Params)
        if (p.Name().compare(nome, Qt::CaseInsensitive) == 0)
            return p;
    throw Erro(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
}

QMap<QString, QVariant> TMirovant::ValoresDosParametros() const
{
    QMap<QString, QVariant> v;
    for (const kt::Param& p : Params)
        if (p.Bound())
            v.insert(p.Name(), p.Value());
    return v;
}

void TMirovant::SetActive(bool ativo)
{
    if (!ativo)
        return;
    // A trial run: the query is local and its rows are dropped, and a bad statement throws before
    // the success message.
    kt::Query q(&Conexao());
    q.SetSQL(sql_);
    const QMap<QString, QVariant> valores = ValoresDosParametros();
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    ExibeMensagem(QStringLiteral("SQL Executado com Sucesso !"), informacao);
}

} // namespace kvPesquisa

TkvPesquisa::TkvPesquisa(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("kvPesquisa"));
    setAutoRaise(true);
    // Without this, a click would take the focus from the return field and run its exit lookup
    // before the dialog opened.
    setFocusPolicy(Qt::NoFocus);
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setFixedSize(23, 22);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

TkvPesquisa::~TkvPesquisa() = default;

void TkvPesquisa::Param()
{
    if (OnParam)
        OnParam(*this);
}

void TkvPesquisa::Click()
{
    // F3 in the return field also arrives here, and unlike a mouse click it is not stopped by the
    // button being disabled.
    if (!isEnabled())
        return;
    kt::ExecutaProtegido([this] {
        pesquisa();
        // Runs after a search that chose nothing as well, since pesquisa then returns normally.
        if (OnClick)
            OnClick();
    });
}

void TkvPesquisa::pesquisa()
{
    // Runs before the parameter values are read below, so OnParam can still fill them in.
    Param();
    // The last dialog is kept until the next search because descricaoDaEscolha reads the chosen
    // row from it.
    delete dialogo_.data();
    auto* d = new TF_PesquisaGlobal_kv(this);
    dialogo_ = d;
    d->resize(MirovantOptions.Width, d->height());
    d->qryPesquisa.SetConnection(&MirovantOptions.Conexao());
    d->Params = MirovantOptions.ValoresDosParametros();
    const QVariant codigo = d->Open(MirovantOptions.SQL(), MirovantOptions.Result, MirovantOptions.Default,
                                    MirovantOptions.Operator + 1, pgWordSearch, MirovantOptions.PacketRecords, QString());
    // Nothing was chosen: the field, Codigo and the description keep their values.
    if (!codigo.isValid() || codigo.isNull())
        return;
    QLineEdit* campo = MirovantOptions.Return();
    // A bound edit is changed through its field, so the dataset holds the new value; a plain edit
    // only receives the text.
    if (auto* db = qobject_cast<TkvDBEdit*>(campo); db && db->Field()) {
        kt::DataSet* ds = db->DataSet();
        if (ds->State() == kt::DataSetState::Browse)
            ds->Edit();
        db->Field()->SetValue(codigo);
    } else if (campo) {
        campo->setText(kt::VariantToStr(codigo));
    }
    Codigo = codigo;
    // Makes the next call take the description from the chosen row, which saves a query.
    PesquisaBanco = false;
    PesquisaDescricao();
    if (campo)
        campo->setFocus();
}

void TkvPesquisa::PesquisaDescricao()
{
    if (PesquisaBanco)
        descricaoDoBanco();
    else
        descricaoDaEscolha();
}

void TkvPesquisa::descricaoDaEscolha()
{
    // Reset before any early return, so the next lookup goes to the database again.
    PesquisaBanco = true;
    if (!dialogo_ || !MirovantOptions.Description)
        return;
    // Columns are numbered from 1: ResultDesc 2 reads index 1, and 0 gives -1, which leaves the
    // label alone.
    const int i = MirovantOptions.ResultDesc - 1;
    const auto& linha = dialogo_->LinhaEscolhida;
    if (i < 0 || i >= static_cast<int>(linha.size()))
        return;
    const kt::DataSet& ds = dialogo_->cdsPesquisa;
    MirovantOptions.Description->setText(i < ds.FieldCount() ? ds.Fields(i).DisplayTextOf(linha[static_cast<size_t>(i)])
                                                            : kt::VariantToStr(linha[static_cast<size_t>(i)]));
}

void TkvPesquisa::descricaoDoBanco()
{
    QLineEdit* campo = MirovantOptions.Return();
    if (!campo)
        return;
    Param();
    const QString texto = campo->text();
    const QMap<QString, QVariant> parametros = MirovantOptions.ValoresDosParametros();
    // Wrapping the statement lets a condition be put on its result column without editing it. The
    // line break before the closing parenthesis keeps a trailing "--" comment from swallowing it.
    const QString base = QStringLiteral("SELECT * FROM (\n%1\n) PESQUISA\n").arg(MirovantOptions.SQL());
    kt::Query q(&MirovantOptions.Conexao(), QStringLiteral("qryDescricao"));
    auto abre = [&](const QString& condicao, const QVariant& codigo) {
        // The same query object runs twice with a different condition, so it is closed and its
        // parameters are bound again each time.
        q.Close();
        q.SetSQL(base + condicao);
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        if (codigo.isValid())
            q.ParamByName(QStringLiteral("kt_campo")).SetValue(codigo);
        q.Open();
    };
    // The result column's name and type, from a run without rows.
    abre(QStringLiteral("WHERE false"), QVariant());
    const int r = MirovantOptions.Result - 1;
    if (r < 0 || r >= q.FieldCount())
        throw Erro(QStringLiteral("Coluna de resultado %1 inexistente na pesquisa").arg(MirovantOptions.Result));
    const kt::Field& coluna = q.Fields(r);
    // Stays invalid when the text cannot be a value of the column, such as "abc" for a numeric
    // one; the second query is then skipped and the code counts as not found.
    QVariant codigo;
    if (kt::IsNumericType(coluna.DataType())) {
        double numero = 0;
        if (kt::TryStrToFloat(texto, numero))
            codigo = numero;
    } else if (coluna.DataType() == kt::FieldType::String || coluna.DataType() == kt::FieldType::Memo) {
        codigo = texto;
    }
    bool achou = false;
    if (codigo.isValid()) {
        abre(QStringLiteral("WHERE %1 = :kt_campo").arg(kt::IdentificadorSql(coluna.FieldName())), codigo);
        achou = !q.IsEmpty();
    }
    QLabel* descricao = MirovantOptions.Description;
    if (achou) {
        const int d = MirovantOptions.ResultDesc - 1;
        if (descricao && d >= 0 && d < q.FieldCount())
            descricao->setText(q.Fields(d).DisplayText());
        // A code that was found ends here even when there is no label or description column to
        // show.
        return;
    }
    // The typed code stays in the field, and the focus returns to it for correction.
    ExibeMensagem(MirovantOptions.MsgNotFound, erro);
    if (descricao)
        descricao->setText(MirovantOptions.MsgNotFound);
    campo->setFocus();
}

void TkvPesquisa::saida()
{
    QLineEdit* campo = MirovantOptions.Return();
    // An empty field is not looked up, and OnExitReturn does not run for it.
    if (!campo || campo->text().isEmpty())
        return;
    PesquisaDescricao();
    if (OnExitReturn)
        OnExitReturn();
}

bool TkvPesquisa::eventFilter(QObject* o, QEvent* e)
{
    // A field being destroyed is no line edit any more: it is left alone.
    auto* campo = qobject_cast<QLineEdit*>(o);
    // Events from objects other than the current return field get the default treatment.
    if (!campo || campo != MirovantOptions.Return())
        return QToolButton::eventFilter(o, e);
    if (e->type() == QEvent::FocusOut) {
        // Only a move inside the window counts as leaving the field, as a dialog or a
        // message box taking the focus does not.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && motivo != Qt::MenuBarFocusReason)
            kt::ExecutaProtegido([this] { saida(); });
    } else if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The window's handler sees the key before F3 is tested, so it is told of F3 too.
        if (OnKeyDownReturn)
            kt::ExecutaProtegido([&] { OnKeyDownReturn(*k); });
        if (k->key() == Qt::Key_F3 && k->modifiers() == Qt::NoModifier) {
            Click();
            // F3 is consumed here, while other keys and the focus event go on to the field itself.
            return true;
        }
    }
    return QToolButton::eventFilter(o, e);
}
