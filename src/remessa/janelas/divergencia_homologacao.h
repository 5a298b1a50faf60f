#pragma once
// TF_Rel_DivergenciaHomologacaoRemessa: the report of the differences the last seal check
// (remessa/homologacao.h) recorded in the connection's divergence table.

#include "forms/lado_janelas.h"

#include "core/db/query.h"
#include "forms/base_forms.h"
#include "forms/relatorio.h"

#include <QDateTime>
#include <QString>

// The divergence report: the divergence rows with their account, title, company, species,
// agency and bank, by changed field. Never shown itself: it previews its report.
class TF_Rel_DivergenciaHomologacaoRemessa : public TFilter {
    Q_OBJECT
public:
    explicit TF_Rel_DivergenciaHomologacaoRemessa(QWidget* parent = nullptr);

    kt::Query qryRelatorio;
    kt::Relatorio Relatorio;

    // Opens the rows, lays the report out (user, title, logo) and shows it in a preview
    // (TCF_Preview7); the query is closed again afterwards, also on error.
    void Pr_ImprimeDivergenciaHomologacao();
    // The report over the open rows, as the preview shows it.
    void MontaRelatorio(const QString& usuario, const QDateTime& emissao);
};
