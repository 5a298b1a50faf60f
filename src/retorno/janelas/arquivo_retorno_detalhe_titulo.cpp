/*
 * Shows one title and its customer as read-only text. The constructor sets up the query, hooks the
 * dataset's after-open event and builds the labels, but reads nothing. Each FormShow binds
 * chave_titulo and opens cdsTitulo, and cdsTituloAfterOpen copies the row into the labels, so the
 * key must be set before the form is shown. The customer comes through an inner join, so a title
 * whose customer row is missing also leaves the fields empty.
 */
#include "retorno/janelas/arquivo_retorno_detalhe_titulo.h"

#include "core/global_library.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The parent passed in owns the label, so the form keeps plain pointers and never deletes them.
// The text can be selected with the mouse for copying but not edited. The name is decoded as
// Latin-1, so keep it to plain ASCII.
QLabel* Valor(const char* nome, QWidget* pai)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(160);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

} // namespace

TF_ArquivoRetornoDetalheTitulo::TF_ArquivoRetornoDetalheTitulo(QWidget* parent)
    : TCF_Single_Form7(parent),
      qryTitulo(&Conexao(), QStringLiteral("qryTitulo")),
      dspTitulo(&qryTitulo),
      cdsTitulo(QStringLiteral("cdsTitulo"), &dspTitulo)
{
    setObjectName(QStringLiteral("F_ArquivoRetornoDetalheTitulo"));
    setWindowTitle(QStringLiteral("Detalhes do Título"));
    // Only the exact key: a row without a title shows no title rather than the first one of the table.
    qryTitulo.SetSQL(QStringLiteral("/*PRG #7922*/\n"
                                    "SELECT t.*, c.razao_social AS razao_social_cliente, c.nome_fantazia AS nome_fantazia_cliente\n"
                                    "  FROM kevra_fin.titulo_receber t\n"
                                    "  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente\n"
                                    " WHERE t.sequencial_titulo_receber = CAST(:CHAVE_TIT AS numeric)"));
    cdsTitulo.AfterOpen = [this](kt::DataSet& ds) { cdsTituloAfterOpen(ds); };

    auto* titulo = new QFormLayout;
    lblNumeroTitulo = Valor("lblNumeroTitulo", Client);
    lblVencimentoOriginal = Valor("lblVencimentoOriginal", Client);
    lblVencimento = Valor("lblVencimento", Client);
    lblValor = Valor("lblValor", Client);
    lblValor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titulo->addRow(QStringLiteral("N° Titulo"), lblNumeroTitulo);
    titulo->addRow(QStringLiteral("Vencimento Original"), lblVencimentoOriginal);
    titulo->addRow(QStringLiteral("Vencimento"), lblVencimento);
    titulo->addRow(QStringLiteral("Valor"), lblValor);
    auto* cliente = new QGroupBox(QStringLiteral("Cliente"), Client);
    cliente->setObjectName(QStringLiteral("gbCliente"));
    auto* dadosCliente = new QFormLayout(cliente);
    lblRazaoSocial = Valor("lblRazaoSocial", cliente);
    lblNomeFantasia = Valor("lblNomeFantasia", cliente);
    dadosCliente->addRow(QStringLiteral("Razão Social"), lblRazaoSocial);
    dadosCliente->addRow(QStringLiteral("Nome Fantasia"), lblNomeFantasia);
    // The cast is unchecked: it relies on the base form having given Client a QVBoxLayout by the
    // time this constructor body runs.
    auto* layout = static_cast<QVBoxLayout*>(Client->layout());
    layout->addLayout(titulo);
    layout->addWidget(cliente);
    layout->addStretch();
    resize(460, 300);
}

TF_ArquivoRetornoDetalheTitulo::~TF_ArquivoRetornoDetalheTitulo() = default;

void TF_ArquivoRetornoDetalheTitulo::FormShow()
{
    TCF_Single_Form7::FormShow();
    // Closed first so that a second showing runs the query again with the current key instead of
    // keeping the earlier title's row.
    cdsTitulo.Close();
    qryTitulo.ParamByName(QStringLiteral("CHAVE_TIT")).SetAsFloat(chave_titulo);
    cdsTitulo.Open();
}

void TF_ArquivoRetornoDetalheTitulo::cdsTituloAfterOpen(kt::DataSet& ds)
{
    // Set before the labels are filled, because DisplayText below is what goes into lblValor.
    ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
    // An empty result clears every label, which also wipes the text left by a title shown earlier.
    const auto mostra = [&ds](QLabel* rotulo, const char* campo) {
        rotulo->setText(ds.IsEmpty() ? QString() : ds.FieldByName(QString::fromLatin1(campo)).DisplayText());
    };
    mostra(lblNumeroTitulo, "NUMERO_TITULO");
    mostra(lblVencimentoOriginal, "DATA_VENCIMENTO_ORIGINAL");
    mostra(lblVencimento, "DATA_VENCIMENTO");
    mostra(lblValor, "VALOR");
    mostra(lblRazaoSocial, "RAZAO_SOCIAL_CLIENTE");
    mostra(lblNomeFantasia, "NOME_FANTAZIA_CLIENTE");
}
