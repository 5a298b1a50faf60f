/*
 * Lets the user choose which pending instructions go into a remittance, and attaches them on OK.
 * The radio buttons pick one scope: Escopo turns them into the enum, and EscopoClick enables only
 * that scope's inputs. Pedido then packs the scope, the inputs and the remittance's current row
 * into one request. B_OKClick checks that request, fills in what Pedido leaves out and hands it to
 * AnexaInstrucoes. The detail window must already stand on a remittance when the dialog is shown,
 * because FormShow reads the bank from its row.
 */
#include "remessa/janelas/arquivo_remessa_detalhe_adiciona.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "remessa/geracao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Applies the settings that the three lookups share. Result and Default start at 1, which the
// species lookup replaces with 2 after this call.
TkvPesquisa* pesquisa(const QString& nome, const QString& sql, QLineEdit* retorno, const QString& naoEncontrado, QWidget* pai)
{
    auto* p = new TkvPesquisa(pai);
    p->setObjectName(nome);
    p->MirovantOptions.SetSQL(sql);
    p->MirovantOptions.SetReturn(retorno);
    p->MirovantOptions.Result = 1;
    p->MirovantOptions.Default = 1;
    p->MirovantOptions.Operator = kvPesquisa::Iniciado;
    p->MirovantOptions.PacketRecords = -1;
    p->MirovantOptions.MsgNotFound = naoEncontrado;
    // Starts disabled, because EscopoClick and CheckBox1Click decide when each lookup may be used.
    p->setEnabled(false);
    return p;
}

} // namespace

// Keeps detalhe by reference, so the detail window must outlive this dialog. The button numbers do
// not follow the screen order: cxRadioButton5 (Borderô) sits on row 3, above cxRadioButton4 on row
// 4.
TF_ArquivoRemessaDetalheAdiciona::TF_ArquivoRemessaDetalheAdiciona(QWidget* dono, remessa::DetalheRemessa& detalhe)
    : TCF_Dialog_Form7(dono), detalhe_(detalhe)
{
    setObjectName(QStringLiteral("F_ArquivoRemessaDetalheAdiciona"));
    setWindowTitle(QStringLiteral("Adicionar Instruções na Remessa"));
    auto* area = new QWidget(Client);
    auto* g = new QGridLayout(area);
    // A button group is exclusive by default, so checking one scope clears the previous one.
    auto* escopos = new QButtonGroup(this);
    const auto radio = [&](const char* nome, const QString& texto) {
        auto* r = new QRadioButton(texto, area);
        r->setObjectName(QString::fromLatin1(nome));
        escopos->addButton(r);
        return r;
    };
    const auto edit = [&](const char* nome) {
        auto* e = new QLineEdit(area);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaximumWidth(140);
        return e;
    };
    const auto data = [&](const char* nome) {
        auto* d = new QDateEdit(area);
        d->setObjectName(QString::fromLatin1(nome));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    cxRadioButton1 = radio("cxRadioButton1", QStringLiteral("Todas instruções não enviadas"));
    cxRadioButton2 = radio("cxRadioButton2", QStringLiteral("Instruções geradas em"));
    cxDateEdit1 = data("cxDateEdit1");
    cxDateEdit2 = data("cxDateEdit2");
    cxRadioButton3 = radio("cxRadioButton3", QStringLiteral("Título Avulso"));
    Edit2 = edit("Edit2");
    kvPesquisa1 = pesquisa(QStringLiteral("kvPesquisa1"), remessa::SqlPesquisaTituloAvulso(), Edit2,
                           QStringLiteral("Título Não Encontrado"), area);
    cxRadioButton5 = radio("cxRadioButton5", QStringLiteral("Borderô"));
    Edit3 = edit("Edit3");
    kvPesquisa3 = pesquisa(QStringLiteral("kvPesquisa3"), remessa::SqlPesquisaBordero(), Edit3,
                           QStringLiteral("Borderô Não Encontrado"), area);
    cxRadioButton4 = radio("cxRadioButton4", QStringLiteral("Todos os Títulos de Pastas Fechadas"));
    CheckBox1 = new QCheckBox(QStringLiteral("Espécie"), area);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = edit("Edit1");
    Label1 = new QLabel(area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(180);
    kvPesquisa2 = pesquisa(QStringLiteral("kvPesquisa2"), remessa::SqlPesquisaEspecie(), Edit1,
                           QStringLiteral("Espécie Não Encontrada"), area);
    // Overrides the values set by pesquisa: this lookup also fills Label1 with a description
    // beside the value it returns to Edit1.
    kvPesquisa2->MirovantOptions.Result = 2;
    kvPesquisa2->MirovantOptions.Default = 2;
    kvPesquisa2->MirovantOptions.Description = Label1;
    kvPesquisa2->MirovantOptions.ResultDesc = 1;

    g->addWidget(cxRadioButton1, 0, 0, 1, 4);
    g->addWidget(cxRadioButton2, 1, 0);
    g->addWidget(cxDateEdit1, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("a"), area), 1, 2, Qt::AlignCenter);
    g->addWidget(cxDateEdit2, 1, 3);
    g->addWidget(cxRadioButton3, 2, 0);
    g->addWidget(Edit2, 2, 1);
    g->addWidget(kvPesquisa1, 2, 2);
    g->addWidget(cxRadioButton5, 3, 0);
    g->addWidget(Edit3, 3, 1);
    g->addWidget(kvPesquisa3, 3, 2);
    g->addWidget(cxRadioButton4, 4, 0, 1, 4);
    g->addWidget(CheckBox1, 5, 0);
    g->addWidget(Edit1, 5, 1);
    g->addWidget(kvPesquisa2, 5, 2);
    g->addWidget(Label1, 5, 3);
    g->setColumnStretch(3, 1);
    Client->layout()->addWidget(area);

    // Checked before the handlers are connected, so this raises no EscopoClick; the direct call
    // further down applies the initial state once.
    cxRadioButton1->setChecked(true);
    for (QRadioButton* r : {cxRadioButton1, cxRadioButton2, cxRadioButton3, cxRadioButton4, cxRadioButton5})
        connect(r, &QRadioButton::toggled, this, [this](bool marcado) {
            // A change of scope emits toggled twice, false from the old button and true from the
            // new one. Acting only on true runs EscopoClick once.
            if (marcado)
                kt::ExecutaProtegido([this] { EscopoClick(); });
        });
    // Uses clicked, not toggled, so the setChecked(false) in EscopoClick does not trigger this
    // handler; EscopoClick calls CheckBox1Click itself.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { kt::ExecutaProtegido([this] { CheckBox1Click(); }); });
    EscopoClick();
    resize(560, 260);
}

// Also swaps the background, because the palette is set by hand: white when enabled, the dialog's
// button colour when not.
void TF_ArquivoRemessaDetalheAdiciona::habilita(QWidget* w, bool sim)
{
    w->setEnabled(sim);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, sim ? QColor(Qt::white) : palette().color(QPalette::Button));
    w->setPalette(p);
}

// Tests buttons 2 to 5 and falls back to Todas, which covers cxRadioButton1 and also the case of
// no button checked.
remessa::EscopoAnexacao TF_ArquivoRemessaDetalheAdiciona::Escopo() const
{
    if (cxRadioButton2->isChecked())
        return remessa::EscopoAnexacao::GeradasEm;
    if (cxRadioButton3->isChecked())
        return remessa::EscopoAnexacao::TituloAvulso;
    if (cxRadioButton4->isChecked())
        return remessa::EscopoAnexacao::PastasFechadas;
    if (cxRadioButton5->isChecked())
        return remessa::EscopoAnexacao::Bordero;
    return remessa::EscopoAnexacao::Todas;
}

// Choosing Borderô, for example, turns off the dates, Edit2 and kvPesquisa1, turns on Edit3 and
// kvPesquisa3, then clears and disables CheckBox1, after which CheckBox1Click turns off Edit1,
// kvPesquisa2 and Label1.
void TF_ArquivoRemessaDetalheAdiciona::EscopoClick()
{
    using remessa::EscopoAnexacao;
    const EscopoAnexacao e = Escopo();
    for (QWidget* w : {static_cast<QWidget*>(cxDateEdit1), static_cast<QWidget*>(cxDateEdit2)})
        habilita(w, e == EscopoAnexacao::GeradasEm);
    habilita(Edit2, e == EscopoAnexacao::TituloAvulso);
    kvPesquisa1->setEnabled(e == EscopoAnexacao::TituloAvulso);
    habilita(Edit3, e == EscopoAnexacao::Bordero);
    kvPesquisa3->setEnabled(e == EscopoAnexacao::Bordero);
    // A single title or a bordero is the whole choice: no species filter.
    const bool especie = e != EscopoAnexacao::TituloAvulso && e != EscopoAnexacao::Bordero;
    CheckBox1->setEnabled(especie);
    // Disabling the box is not enough: Pedido looks only at isChecked, so a tick left behind would
    // still send a species.
    if (!especie)
        CheckBox1->setChecked(false);
    CheckBox1Click();
}

// Also runs on each scope change, so with the species box still ticked, moving from one list scope
// to another puts the focus back in Edit1.
void TF_ArquivoRemessaDetalheAdiciona::CheckBox1Click()
{
    const bool marcado = CheckBox1->isChecked();
    habilita(Edit1, marcado);
    kvPesquisa2->setEnabled(marcado);
    Label1->setEnabled(marcado);
    if (marcado)
        Edit1->setFocus();
}

void TF_ArquivoRemessaDetalheAdiciona::FormShow()
{
    TCF_Dialog_Form7::FormShow();
    kt::ClientDataSet& r = detalhe_.Remessa();
    // Each numbered list is cleared before its insert, so a value from an earlier opening does not
    // stay beside the new one. List 1 gets the remittance's bank, list 2 the list's company.
    LimpaClausulaIn(Conexao(), 1);
    InsereClausulaIn(Conexao(), 1, r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
    LimpaClausulaIn(Conexao(), 2);
    InsereClausulaIn(Conexao(), 2, detalhe_.Lista()->EmpresaDaLista());
    // Read once, so both ends of the range get the same day even if midnight passes in between.
    const QDate hoje = kt::Relogio::atual().agora().date();
    cxDateEdit1->setDate(hoje);
    cxDateEdit2->setDate(hoje);
}

// Only gathers values and checks none of them. The dates and the title number are copied whatever
// the scope, while bordero and instrucaoServico are left for B_OKClick to fill.
remessa::PedidoAnexacao TF_ArquivoRemessaDetalheAdiciona::Pedido() const
{
    using remessa::EscopoAnexacao;
    kt::ClientDataSet& r = detalhe_.Remessa();
    remessa::PedidoAnexacao p;
    p.escopo = Escopo();
    p.sequencialRemessa = r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    p.contaCorrente = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
    p.codigoBanco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    // A listed remittance belongs to the list's company.
    p.codigoEmpresa = p.escopo == EscopoAnexacao::GeradasEm || p.escopo == EscopoAnexacao::PastasFechadas
                          ? detalhe_.Lista()->EmpresaDaLista()
                          : r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    p.dataRemessa = r.FieldByName(QStringLiteral("DATA")).AsDateTime().date();
    // An unticked box leaves especie unset, meaning no species to check. A ticked box sets it even
    // when Edit1 is blank, so B_OKClick still looks the text up.
    if (CheckBox1->isChecked())
        p.especie = Edit1->text();
    p.dataInicial = cxDateEdit1->date();
    p.dataFinal = cxDateEdit2->date();
    p.numeroTitulo = Edit2->text();
    return p;
}

// The checks come before AnexaInstrucoes, and each one that fails shows a message and calls Abort.
// The base handler runs last, so it is not reached if the attachment throws.
void TF_ArquivoRemessaDetalheAdiciona::B_OKClick()
{
    using remessa::EscopoAnexacao;
    kt::Connection& c = Conexao();
    remessa::PedidoAnexacao p = Pedido();
    if (p.especie && !remessa::EspecieExiste(c, *p.especie)) {
        ExibeMensagem(QStringLiteral("Espécie inexistente !"), erro);
        Edit1->setFocus();
        Abort();
    }
    if (p.escopo == EscopoAnexacao::Bordero) {
        if (Edit3->text().trimmed().isEmpty()) {
            kt::Mensagens::atual().mostra({QStringLiteral("Atenção"), QStringLiteral("Borderô não informado!"), kt::Icone::Aviso, kt::Botoes::Ok});
            Abort();
        }
        p.bordero = kt::StrToFloat(Edit3->text());
    }
    // A boleto-service remittance carries one instruction code: the one it holds already.
    kt::ClientDataSet& instrucoes = detalhe_.Instrucoes();
    // Active is tested first, so IsEmpty is asked only of an open dataset.
    const bool temInstrucoes = instrucoes.Active() && !instrucoes.IsEmpty();
    if (temInstrucoes && TipoServicoBoleto(detalhe_.Lista()->TipoBoletoDaLista()))
        p.instrucaoServico = instrucoes.FieldByName(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")).AsString();
    // Matters only for a single title joining instructions already there: a count of 1 passes, 2
    // is refused. With no instructions yet, there is no account to differ from and the count is
    // skipped.
    if (p.escopo == EscopoAnexacao::TituloAvulso && temInstrucoes && remessa::ContasDaAnexacaoAvulsa(c, p) > 1) {
        ExibeMensagem(QStringLiteral("A conta da instrução a ser inserida é diferente das que já foram inseridas !"), erro);
        Abort();
    }
    remessa::AnexaInstrucoes(c, p);
    TCF_Dialog_Form7::B_OKClick();
}
