/*
 * Shows the values a bank would refuse in a remittance file, one grid row per refusal, with a
 * summary above and buttons to print or save the list. Mostra fills the window through Preenche
 * and then runs it modally. Preenche keeps two forms of the same refusals: the dataset rows behind
 * the grid, and the copy in recusas_ from which Salva writes its text.
 */
#include "remessa/janelas/recusas_remessa.h"

#include "core/arquivo_ao_lado.h"
#include "core/global_library.h"
#include "core/mensagens.h"
#include "forms/impressao_grade.h"
#include "forms/servicos_janela.h"

#include <QHeaderView>
#include <QLabel>
#include <QLayout>

TF_RecusasRemessa::TF_RecusasRemessa(QWidget* parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_RecusasRemessa"));
    setWindowTitle(QStringLiteral("Recusas da Remessa"));
    B_Imprimir = CriaBotao(QStringLiteral("B_Imprimir"), QStringLiteral("&Imprimir"), QStringLiteral("Imprimir a lista"),
                           QStyle::SP_FileDialogDetailedView);
    B_Salvar = CriaBotao(QStringLiteral("B_Salvar"), QStringLiteral("Sa&lvar"), QStringLiteral("Salvar a lista num arquivo"),
                         QStyle::SP_DialogSaveButton);
    B_Imprimir->OnClick = [this] { ImprimeGrade(*cxGrid1, this); };
    B_Salvar->OnClick = [this] { Salva(); };

    // The fields have to exist before CreateDataSet builds the dataset. Preenche finds them by
    // these names, so a renamed field must change in both places.
    for (const auto& [nome, titulo] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("TITULO"), QStringLiteral("Título")},
             {QStringLiteral("CAMPO"), QStringLiteral("Campo")},
             {QStringLiteral("POSICOES"), QStringLiteral("Posições")},
             {QStringLiteral("VALOR"), QStringLiteral("Valor")},
             {QStringLiteral("MOTIVO"), QStringLiteral("Motivo")},
             {QStringLiteral("MOTIVO_BANCO"), QStringLiteral("Motivo do banco")},
         })
        CDS_Recusas.AddField(nome, kt::FieldType::String).DisplayLabel = titulo;
    CDS_Recusas.CreateDataSet();

    LBL_Resumo = new QLabel(Client);
    LBL_Resumo->setObjectName(QStringLiteral("LBL_Resumo"));
    LBL_Resumo->setWordWrap(true);
    Client->layout()->addWidget(LBL_Resumo);
    DTS_Recusas = new kt::DataSetModel(&CDS_Recusas, this);
    DTS_Recusas->setObjectName(QStringLiteral("DTS_Recusas"));
    // The list is a result to read, so the grid cannot edit it; only Preenche changes the rows.
    DTS_Recusas->ReadOnly = true;
    cxGrid1 = new kt::DBGrid(Client);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSource(DTS_Recusas);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setWordWrap(true);
    if (Global_Library)
        kt::AplicaEstilo(*cxGrid1, Global_Library->Default);
    Client->layout()->addWidget(cxGrid1);
    resize(900, 420);
}

void TF_RecusasRemessa::Preenche(const std::vector<kt::layouts::RecusaRemessa>& recusas)
{
    // Salva writes from this copy, not from the grid, so it must be replaced together with the
    // rows.
    recusas_ = recusas;
    // Rows of an earlier call are dropped first, so the window can be filled again without mixing
    // two lists.
    CDS_Recusas.EmptyDataSet();
    for (const kt::layouts::RecusaRemessa& r : recusas) {
        CDS_Recusas.Append();
        // A refusal without a title is named by its record type, as "(registro tipo 1)" for type
        // 1, and one with neither counts against the whole remittance.
        CDS_Recusas.FieldByName(QStringLiteral("TITULO"))
            .SetAsString(r.titulo.isEmpty() ? (r.registro.isEmpty() ? QStringLiteral("(remessa)")
                                                                    : QStringLiteral("(registro tipo %1)").arg(r.registro))
                                            : r.titulo);
        // When the refusal is marked as a phrase, the field and its positions stay blank.
        CDS_Recusas.FieldByName(QStringLiteral("CAMPO")).SetAsString(r.frase ? QString() : r.campo);
        // Positions are shown only from 1 upwards: a start of 45 and an end of 58 give "45 a 58",
        // while a start of 0 gives an empty cell.
        CDS_Recusas.FieldByName(QStringLiteral("POSICOES"))
            .SetAsString(r.inicio > 0 && !r.frase ? QStringLiteral("%1 a %2").arg(r.inicio).arg(r.fim) : QString());
        CDS_Recusas.FieldByName(QStringLiteral("VALOR")).SetAsString(r.valor);
        CDS_Recusas.FieldByName(QStringLiteral("MOTIVO")).SetAsString(r.problema);
        CDS_Recusas.FieldByName(QStringLiteral("MOTIVO_BANCO")).SetAsString(r.motivoBanco);
        CDS_Recusas.Post();
    }
    CDS_Recusas.First();
    // Exactly one refusal takes the singular text; three give "estes 3 valores".
    LBL_Resumo->setText(recusas.size() == 1
                            ? QStringLiteral("O arquivo não foi gerado: o banco recusaria este valor. Corrija-o e gere a "
                                             "remessa de novo.")
                            : QStringLiteral("O arquivo não foi gerado: o banco recusaria estes %1 valores. Corrija-os e gere "
                                             "a remessa de novo.")
                                  .arg(recusas.size()));
    // Runs after the rows are in, since the widths come from their contents.
    cxGrid1->ColunasPeloConteudo();
}

void TF_RecusasRemessa::Mostra(const std::vector<kt::layouts::RecusaRemessa>& recusas)
{
    Preenche(recusas);
    kt::ExibeModalmente(*this);
}

bool TF_RecusasRemessa::Salva()
{
    kt::DialogoSalvar d;
    d.titulo = QStringLiteral("Salvar Recusas da Remessa");
    d.filtro = QStringLiteral("Texto|*.txt");
    d.extensaoPadrao = QStringLiteral("txt");
    d.diretorio = QStringLiteral("recusas_remessa.txt");
    const QString caminho = kt::DialogoArquivo::atual().salvar(d);
    // An empty path means no file was chosen: nothing is written and the caller gets false.
    if (caminho.isEmpty())
        return false;
    // Written beside the chosen name and renamed over it: a link planted there is replaced,
    // never written through.
    kt::GravaArquivoAoLado(caminho, (kt::layouts::MensagemDasRecusas(recusas_) + u'\n').toUtf8());
    return true;
}
