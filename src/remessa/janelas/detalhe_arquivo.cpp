/*
 * Lets the user confirm or change the name of the remittance file, while its directory is only
 * shown. The caller fills fDiretorioArquivo and fNomeArquivo before showing the dialog, and
 * FormShow copies them into the controls. After an accepted OK, fNomeArquivo holds the new name;
 * otherwise it keeps the old one.
 */
#include "remessa/janelas/detalhe_arquivo.h"

#include "core/mensagens.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The constructor does not set this pointer, so code that relies on it must assign it.
TF_ArquivoRemessaDetalheArquivo* F_ArquivoRemessaDetalheArquivo = nullptr;

TF_ArquivoRemessaDetalheArquivo::TF_ArquivoRemessaDetalheArquivo(QWidget* parent) : TCF_Dialog_Form7(parent)
{
    setObjectName(QStringLiteral("F_ArquivoRemessaDetalheArquivo"));
    setWindowTitle(QStringLiteral("Remessa Detalhe Salvar Arquivo"));

    auto* campos = new QFormLayout();
    lblDiretorio = new QLabel(Client);
    lblDiretorio->setObjectName(QStringLiteral("lblDiretorio"));
    lblDiretorio->setTextInteractionFlags(Qt::TextSelectableByMouse);
    campos->addRow(QStringLiteral("Diretório:"), lblDiretorio);
    edtArquivo = new QLineEdit(Client);
    edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
    campos->addRow(QStringLiteral("Arquivo:"), edtArquivo);
    // addLayout belongs to box layouts, not to QLayout, so Client must keep a QVBoxLayout here.
    auto* layout = static_cast<QVBoxLayout*>(Client->layout());
    layout->addLayout(campos);

    lblAviso = new QLabel(QStringLiteral("ATENÇÃO: O caminho destino só poderá ser alterado na parametrização da conta "
                                         "corrente por motivos de segurança e consistência na geração do arquivo"),
                          Client);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    lblAviso->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(lblAviso);
    resize(520, 170);
}

// Clears the global only if it points to this instance; destroying another one leaves it alone.
TF_ArquivoRemessaDetalheArquivo::~TF_ArquivoRemessaDetalheArquivo()
{
    if (F_ArquivoRemessaDetalheArquivo == this)
        F_ArquivoRemessaDetalheArquivo = nullptr;
}

void TF_ArquivoRemessaDetalheArquivo::FormShow()
{
    TCF_Dialog_Form7::FormShow();
    lblDiretorio->setText(fDiretorioArquivo);
    edtArquivo->setText(fNomeArquivo);
}

// A refused name returns before the base handler, leaving the text in place to correct.
void TF_ArquivoRemessaDetalheArquivo::B_OKClick()
{
    const QString nome = edtArquivo->text();
    if (nome.isEmpty()) {
        ExibeMensagem(QStringLiteral("Nome de Arquivo não pode ser vazio! Por favor Verifique."), alerta);
        return;
    }
    // The directory is the account's: a name with a path in it would write elsewhere.
    if (!NomeArquivoSimples(nome)) {
        ExibeMensagem(QStringLiteral("Nome de Arquivo inválido! Informe apenas o nome do arquivo, sem \"/\", \"\\\" "
                                     "nem \"..\". Por favor Verifique."),
                      alerta);
        return;
    }
    fNomeArquivo = nome;
    TCF_Dialog_Form7::B_OKClick();
}
