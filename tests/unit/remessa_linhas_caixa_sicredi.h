#pragma once
// The rows of the Caixa and Sicredi writers' tests and the host's template and lookups
// that their message records read, answered in memory.

#include "layouts/remessa/mensagem_boleto.h"
#include "support/contexto_memoria.h"

#include <QMap>
#include <QStringList>

namespace kt::teste {

struct ConsultasMemoria : kt::layouts::ConsultasBoleto {
    // The template of Caixa's and Sicredi's rows (104, 748) with invoice 1234 and customer
    // 77, agent 9 for title 101.
    ConsultasMemoria();

    QMap<int, QString> modelos;
    QMap<double, QStringList> notas, pedidos, clientes;
    bool falhaModelo = false, falhaNota = false;
    QString calculoMora;

    QString Modelo(int banco) override;
    QStringList Valores(Busca b, double titulo) override;
    QVariant Configuracao(const QString&) override { return calculoMora; }
};

// Two titles: the first printed by the bank, not registered, with guarantor, discount,
// rebate and protest; the second printed by the company, registered, with neither.
void AdicionaLinhasCaixaSicredi(DataSet& linhas);

// Sicredi's species code has one character: "A" on every row.
void EspecieSicredi(ContextoMemoria& c);

} // namespace kt::teste
