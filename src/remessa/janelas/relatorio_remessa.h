#pragma once
// The conference report of one remittance (the list's "Relatório"), laid out over the rows
// of its statement (SqlRelatorioRemessa of remessa/regras_remessa.h).

#include "forms/lado_janelas.h"

#include "core/dataset.h"

#include <QDateTime>
#include <QImage>
#include <QString>

namespace kt {
class Relatorio;
}

namespace remessa {

struct CabecalhoRelatorio {
    QString empresa;   // code and name
    QString banco;     // code and name
    QString remessa;   // the key
    QString numero;
    QString data;
};

// The conference report of one remittance over the rows of Q_Relatorio.
void MontaRelatorioRemessa(kt::Relatorio& r, kt::DataSet& linhas, const CabecalhoRelatorio& cabecalho,
                           const QImage& logotipo, const QDateTime& emissao, const QString& usuario);

} // namespace remessa
