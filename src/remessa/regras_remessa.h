#pragma once
// The remittance list's rules, apart from its window, so that tests drive them on the
// database: the list's statements and its file identifiers, the numbering of a new
// remittance, the account lookups by number, the rules run before a row is saved or
// deleted and the clean-up of today's empty remittances (the conference report's layout is
// remessa/janelas/relatorio_remessa.h).
//
// Every value is bound. The connection is the caller's (the module's single one).

#include "core/db/connection.h"
#include "core/dataset.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace remessa {

// ---------------------------------------------------------------- statements

// Main_QRY of the list: :CODIGO_BANCO, :SEQUENCIAL_CT_CORRENTE, :EMPRESA. The columns the
// grid shows come first, in its order.
QString SqlListaRemessas();
// Q_Empresa: the companies the login may use, "(" code ") " name as RAZAO_SOCIAL.
QString SqlEmpresas();
// Q_Conta: one active account by :SEQUENCIAL_CONTA_CORRENTE with its bank and agency.
QString SqlConta();
// The account lookup of the list (columns "Banco", "Número Conta", "Nome", "ID",
// "Tipo Remessa"): :EMPRESA; restricted also :NUMERO_CONTA.
QString SqlPesquisaConta(bool restritaAoNumero);
// Q_Relatorio: one row per instruction of :SEQUENCIAL_REMESSA.
QString SqlRelatorioRemessa();

// ---------------------------------------------------------------- accounts

// Active accounts of the company whose number is the text: the same text, or the same
// number when both are digits only ("0012345" is 12345).
std::vector<double> ContasAtivasPorNumero(kt::Connection& c, double empresa, const QString& numeroConta);
// Active accounts of the company whose number is exactly the text (the typed account).
int QuantidadeContasAtivas(kt::Connection& c, double empresa, const QString& numeroConta);

// Active accounts of the bank (through its agency), of the company or of a company that
// has it among its branches: by number (as a number when it is one), or by key.
struct ContaRemessa {
    double sequencial = 0;
    QString numero;
    bool numeracaoAnual = false;
};
std::vector<ContaRemessa> ContasDoBancoPorNumero(kt::Connection& c, double banco, double empresa, const QString& numeroConta);
std::optional<ContaRemessa> ContaDoBancoPorChave(kt::Connection& c, double banco, double empresa, double conta);
// The first of ContasDoBancoPorNumero, for the save: its key.
std::optional<double> ContaDoBanco(kt::Connection& c, double banco, double empresa, const QString& numeroConta);

// ---------------------------------------------------------------- numbering

// The number after the account's latest remittance of the company (by DATA, then by
// number): its NUMERO_REMESSA (null as 0) plus 1; 1 when the account has none.
double ProximoNumeroRemessa(kt::Connection& c, double empresa, double conta);
// Annual numbering: the highest NUMERO_REMESSA of the company, bank and account in the
// calendar year of the date, plus 1; 1 when there is none.
double ProximoNumeroRemessaAnual(kt::Connection& c, double empresa, double banco, double conta, const QDate& data);
// The account's NUMERACAO_REMESSA_ANUAL is 1.
bool NumeracaoAnual(kt::Connection& c, double conta);
// The number a new remittance takes when it is written, inside the insert's transaction:
// under a lock of the account that lasts until that transaction ends, so that two
// remittances saved at the same moment never get the same number. The rule is the
// account's (annual or the list's).
double NumeroRemessaSobTrava(kt::Connection& c, double empresa, double banco, double conta, const QDateTime& data);

// ---------------------------------------------------------------- identifiers

// The identifier written into a row before it is saved (never stored): bank 748, the
// month letter and the day; any other bank, "DDMMYYYY" (329) or "DDMM" and "1" (707) or
// "001" when no remittance of the bank has exactly that DATA, nothing when one has.
QString IdentificadorAntesDeGravar(kt::Connection& c, const QDateTime& data, double banco);
// The month as the identifiers write it: "1" to "9", "O", "N", "D".
QString LetraDoMes(int mes);

// ---------------------------------------------------------------- saving and deleting

// BANCO_PADRAO of the company's parameters.
void GravaBancoPadrao(kt::Connection& c, double empresa, double banco);
// Whether any instruction is attached to the remittance.
bool RemessaTemInstrucoes(kt::Connection& c, double remessa);

// ---------------------------------------------------------------- empty remittances

// Remittances a window is filling: the list that created one keeps it reserved until its
// detail window closes. A reservation is a session lock of the database as well, so that
// another user's clean-up leaves the remittance alone too.
class RemessasEmUso {
public:
    // The database half alone: the session lock that other sessions' clean-up respects.
    static void Trava(kt::Connection& c, double remessa);
    static void Destrava(kt::Connection& c, double remessa);

    static void Reserva(kt::Connection& c, double remessa);
    static void Libera(kt::Connection* c, double remessa);
    static bool Reservada(double remessa);
    static std::vector<double> Reservadas();
};

// The rows of the list that count as today's empty remittances: no instruction, no
// collection parameter, DATA on the given day.
std::vector<double> RemessasZeradas(const kt::DataSet& lista, const QDate& hoje);
// Deletes the remittances listed under CLAUSULA_IN key 22 that are still empty at this
// moment and that no window of this module or of another session is filling; the number
// deleted.
qint64 ExcluiRemessasZeradas(kt::Connection& c);

} // namespace remessa
