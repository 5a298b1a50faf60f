/*
 * Shows the errors of one remittance in a read-only grid, in a modal window. The constructor sets
 * up the query, its model and the grid but leaves the query closed. MostraErros binds the
 * remittance number, opens the query and blocks until the window is dismissed; FormClose then
 * closes the query again.
 */
#include "forms/relacao_falhas.h"

#include "core/global_library.h"
#include "forms/servicos_janela.h"

#include <QHeaderView>
#include <QLayout>

TF_RelacaoFalhas::TF_RelacaoFalhas(QWidget* parent)
    : TCF_Single_Form7(parent), SDS_RelacaoFalhas(&Conexao(), QStringLiteral("SDS_RelacaoFalhas"))
{
    setObjectName(QStringLiteral("F_RelacaoFalhas"));
    setWindowTitle(QStringLiteral("Relação de Falhas - Remessa"));
    SDS_RelacaoFalhas.SetSQL(QStringLiteral("SELECT ERP.ERRO FROM KEVRA_FIN.ERROS_REMESSA_PLUGBOLETO ERP\n"
                                            "WHERE ERP.SEQUENCIAL_REMESSA = :SEQUENCIAL_REMESSA\n"
                                            "ORDER BY ERP.ID_ERROS_REMESSA_PLUGBOLETO"));
    // Runs at each opening, because the caption belongs to a field that is looked up by name in
    // the opened dataset.
    SDS_RelacaoFalhas.AfterOpen = [](kt::DataSet& ds) { ds.FieldByName(QStringLiteral("ERRO")).DisplayLabel = QStringLiteral("Mensagem"); };
    DTS_RelacaoFalhas = new kt::DataSetModel(&SDS_RelacaoFalhas, this);
    DTS_RelacaoFalhas->setObjectName(QStringLiteral("DTS_RelacaoFalhas"));
    DTS_RelacaoFalhas->ReadOnly = true;
    cxGrid1 = new kt::DBGrid(Client);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSource(DTS_RelacaoFalhas);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setWordWrap(true);
    if (Global_Library)
        kt::AplicaEstilo(*cxGrid1, Global_Library->Default);
    Client->layout()->addWidget(cxGrid1);
    resize(640, 360);
}

void TF_RelacaoFalhas::MostraErros(int ASQRemessa)
{
    // Closing first lets the same window be used for another remittance: the number is bound while
    // the query is closed, so Open reads the rows for the new value.
    SDS_RelacaoFalhas.Close();
    SDS_RelacaoFalhas.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(ASQRemessa);
    SDS_RelacaoFalhas.Open();
    kt::ExibeModalmente(*this);
}

void TF_RelacaoFalhas::FormClose(TCloseAction& Action)
{
    TCF_Single_Form7::FormClose(Action);
    SDS_RelacaoFalhas.Close();
}
