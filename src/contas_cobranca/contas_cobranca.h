#pragma once
// The collection accounts (KEVRA_FIN.CONTA_CORRENTE) as both the remittance and the return
// side read them: the account's remittance type, which says whether its titles go through
// a bank file or the boleto service, its fixed remittance directory, and the account
// lookups of the detail windows. Every value is a bound parameter; the look-ups run on the
// connection they are given.

#include <QString>

namespace kt {
class Connection;
}

// TIPO_REMESSA of the account ("MM", "PM", "PA"); empty when the account is not there.
QString TipoRemessaConta(kt::Connection& conexao, double sequencialContaCorrente);
// Whether the type is the boleto service's ("PM" manual, "PA" automatic): its remittances
// go to the service instead of a writer, and the service's wizard makes them.
bool TipoServicoBoleto(const QString& tipoRemessa);
// DIRETORIO_REMESSA_CONTA of the account: its fixed remittance directory, or empty.
QString DiretorioRemessaConta(kt::Connection& conexao, double sequencialContaCorrente);

// Q_ContaCorrente of the remittance detail: LAYOUT_REMESSA of :SEQUENCIAL_CONTA.
QString SqlLayoutConta();
// The account lookup of the detail windows (columns "Conta", "Nome", "ID"): the active
// accounts of :CODIGO_BANCO of :CODIGO_EMPRESA or its branches.
QString SqlPesquisaContaDetalhe();
