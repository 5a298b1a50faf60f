/*
 * Runs the insert, edit, delete and save cycle of a list. The button setters hook the actions into
 * the buttons' OnClick; Insert and Edit go through CreateFormDetail, which builds the detail form
 * once and shows it modally, and the form's own buttons and close event come back to Post, Insert
 * and fechamento. The state they share is MainTable's: its cursor row, its edit state and the
 * pending status of that row. Rights are checked before the dataset is changed, and failures leave
 * as exceptions, which stops the steps that would follow.
 */
#include "forms/kv_data_control.h"

#include "core/erros.h"
#include "core/mensagens.h"
#include "forms/servicos_janela.h"

namespace {

// Shown when the refused row still has a pending change; the other text is for a refused row that
// came back unmodified.
const QString kNaoGravado = QStringLiteral("O registro não foi gravado: o banco de dados recusou a alteração, que continua pendente.");
const QString kDescartado = QStringLiteral("O registro não foi gravado: a alteração foi descartada.");

bool editando(const kt::DataSet& ds)
{
    return ds.State() == kt::DataSetState::Edit || ds.State() == kt::DataSetState::Insert;
}

} // namespace

TkvDataControl::TkvDataControl(QWidget* owner) : QObject(owner), owner_(owner) { setObjectName(QStringLiteral("kvDataControl")); }

// The QPointer is null if the form has already been destroyed, and deleting null does nothing.
TkvDataControl::~TkvDataControl() { delete detalhe_.data(); }

namespace {

// The button's own handler and the data control's, in the order given.
void envolve(kt::SpeedButton* b, std::function<void()> proprio, bool anteriorPrimeiro)
{
    // The handler is copied now: one assigned to OnClick later replaces the combined handler, and
    // wrapping the same button twice runs the action twice.
    auto anterior = b->OnClick;
    b->OnClick = [proprio, anterior, anteriorPrimeiro] {
        if (anteriorPrimeiro && anterior)
            anterior();
        proprio();
        if (!anteriorPrimeiro && anterior)
            anterior();
    };
}

} // namespace

// The button's earlier handler runs before the insertion, whereas for edit and delete it runs
// after the action and is skipped if that throws.
void TkvDataControl::SetButtonInsert(kt::SpeedButton* b) { envolve(b, [this] { Insert(true); }, true); }
void TkvDataControl::SetButtonEdit(kt::SpeedButton* b) { envolve(b, [this] { Edit(); }, false); }
void TkvDataControl::SetButtonDelete(kt::SpeedButton* b) { envolve(b, [this] { Delete(); }, false); }

void TkvDataControl::verificaDireito(bool negado, const QString& mensagem) const
{
    // A denied right counts only while CheckRights is on; without a MainTable nothing is refused.
    if (MainTable && MainTable->CheckRights && negado)
        throw Erro(mensagem);
}

void TkvDataControl::OpenDataSet()
{
    if (MainTable && !MainTable->Active())
        MainTable->Open();
}

void TkvDataControl::Insert(bool ShowFormDetail)
{
    if (!MainTable)
        throw Erro(QStringLiteral("TkvDataControl: MainTable não informada"));
    OpenDataSet();
    verificaDireito(MainTable->Rights.NO_Insert, QStringLiteral("Usuário sem permissão para incluir registros."));
    MainTable->Insert();
    // The detail form's new button passes false: the form is already on screen, so only a fresh
    // row and the focus are needed.
    if (ShowFormDetail)
        CreateFormDetail();
    FirstFucus();
}

// The dataset is not put in edit state here; the form opens on the current row, and an edit box
// bound to it starts the edit when the user types.
void TkvDataControl::Edit()
{
    if (!MainTable || !MainTable->Active() || MainTable->IsEmpty())
        return;
    verificaDireito(MainTable->Rights.NO_Update, QStringLiteral("Usuário sem permissão para alterar registros."));
    CreateFormDetail();
    // A row opened for editing (a new one keeps what its save put in it).
    if (AposDetalhe && MainTable && MainTable->Active() && !editando(*MainTable) && !pendente())
        AposDetalhe();
}

void TkvDataControl::Delete()
{
    if (!MainTable || !MainTable->Active() || MainTable->IsEmpty())
        return;
    verificaDireito(MainTable->Rights.NO_Delete, QStringLiteral("Usuário sem permissão para excluir registros."));
    if (ExibeMensagem(QStringLiteral("Deseja excluir registro?"), confirmacao) != kt::mrYes)
        return;
    // Taken before the deletion, while the cursor is still on the row; the undo needs this id to
    // find the row and return to it.
    const qint64 linha = MainTable->CurrentRowId();
    MainTable->Delete();
    try {
        // All or nothing, in a read-committed transaction of the apply's own.
        MainTable->ApplyUpdates(0);
    } catch (...) {
        // Only this delete is undone; other pending changes stay as they were.
        MainTable->RevertChange(linha, kt::UpdateStatus::Deleted);
        if (MainTable->BookmarkValid(linha))
            MainTable->GotoBookmark(linha);
        throw;
    }
}

void TkvDataControl::Post()
{
    // A row the database refused before is sent again as well.
    if (!MainTable || !MainTable->Active() || (!editando(*MainTable) && !pendente()))
        return;
    if (editando(*MainTable))
        MainTable->Post();
    const qint64 linha = MainTable->CurrentRowId();
    MainTable->ApplyUpdates(-1);
    // Only this row's outcome is asked for, so another pending row being refused does not stop the
    // save here.
    if (!MainTable->WasRefused(linha))
        return;
    if (MainTable->UpdateStatusOf(linha) != kt::UpdateStatus::Unmodified) {
        ExibeMensagem(kNaoGravado, alerta);
        // Leaves by exception after the message, so the save button does not reach its close() and
        // the new button does not reach its Insert.
        Abort();
    }
    ExibeMensagem(kDescartado, alerta);
}

bool TkvDataControl::pendente() const
{
    return MainTable && MainTable->Active() && MainTable->CurrentUpdateStatus() != kt::UpdateStatus::Unmodified;
}

void TkvDataControl::criaDetalhe()
{
    if (!FormDetail)
        throw Erro(QStringLiteral("TkvDataControl: FormDetail não informado"));
    TCF_DetailGrid7* f = FormDetail(owner_);
    // Stored before the buttons are wired, because their handlers reach the form through this
    // pointer.
    detalhe_ = f;
    f->DataControl = this;
    if (auto* b = f->findChild<kt::SpeedButton*>(ButtonPost))
        envolve(b, [this] {
            Post();
            // Post can show a message box, so the form is tested again before it is closed.
            if (detalhe_)
                detalhe_->close();
        }, true);
    if (auto* b = f->findChild<kt::SpeedButton*>(ButtonPostInsert))
        envolve(b, [this] {
            if (MainTable && editando(*MainTable))
                Post();
            Insert(false);
        }, false);
    auto fechaAnterior = f->OnClose;
    f->OnClose = [this, fechaAnterior](TCloseAction& acao) {
        // Decides first, so the form's earlier OnClose handler receives the action already chosen
        // and can still change it.
        fechamento(acao);
        if (fechaAnterior)
            fechaAnterior(acao);
    };
}

void TkvDataControl::CreateFormDetail()
{
    if (!detalhe_)
        criaDetalhe();
    // "Novo" of the detail form inserts too: it follows the insert right.
    if (auto* b = detalhe_->findChild<kt::SpeedButton*>(ButtonPostInsert))
        b->setEnabled(!(MainTable && MainTable->CheckRights && MainTable->Rights.NO_Insert));
    if (!FirstTabField.isEmpty())
        if (auto* w = detalhe_->findChild<QWidget*>(FirstTabField))
            w->setFocus();
    // Guards against the form being destroyed while it is shown; it is closed only if it still
    // exists.
    QPointer<TCF_DetailGrid7> f = detalhe_;
    kt::ExibeModalmente(*f);
    if (f)
        f->close();
}

void TkvDataControl::FirstFucus()
{
    // An invisible form is left alone, as when Insert gets here after the modal showing has ended.
    if (FirstTabField.isEmpty() || !detalhe_ || !detalhe_->isVisible())
        return;
    if (auto* w = detalhe_->findChild<QWidget*>(FirstTabField))
        w->setFocus();
}

void TkvDataControl::fechamento(TCloseAction& acao)
{
    if (!MainTable || !MainTable->Active())
        return;
    // A change the database refused is still pending: it is not left behind unseen.
    const bool recusada = !editando(*MainTable) && pendente();
    if (!editando(*MainTable) && !recusada)
        return;
    // Id and status are read before the question, so that "No" reverts the very change the user
    // was asked about.
    const qint64 linha = MainTable->CurrentRowId();
    const kt::UpdateStatus status = MainTable->CurrentUpdateStatus();
    switch (kt::Mensagens::atual().mostra({QStringLiteral(".:: Confirmação ::."), QStringLiteral("Deseja gravar os dados alterados ?"),
                                           kt::Icone::Pergunta, kt::Botoes::SimNaoCancelar})) {
    case kt::mrYes:
        Post();   // refused again, it raises and the form stays open
        break;
    case kt::mrNo:
        // A refused change has already left edit state, so there is nothing to cancel and the
        // pending change itself is reverted; an open edit is cancelled.
        if (recusada)
            MainTable->RevertChange(linha, status);
        else
            MainTable->Cancel();
        break;
    default:
        // Any answer other than yes or no keeps the form open with its data untouched.
        acao = caNone;
        break;
    }
}
