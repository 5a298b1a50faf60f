#pragma once
// The remittance rows that the bank writers read (qryRemessaCNAB400, and the older rows of
// Itaú and Real), the guarantor's address, the bank row with the account's overrides and
// the company's remittance parameters: their statements on the host's database and the
// preparation of a query with them. The generation closes its session's query, prepares it
// here and opens it; every value is a bound parameter.
//
// Rows come ordered by SEQUENCIAL_LINHA: title by title, and a title's instructions in the
// order they were made. Column names are the host's in lower case (fields are found by
// name without regard to case).

#include "core/db/query.h"

#include <QString>
#include <QVariant>

// qryRemessaCNAB400: :SEQUENCIAL_REMESSA, :CODIGO_BANCO (the remittance's bank).
QString SqlRemessaCNAB400();
// Q_ArquivoItau and Q_ArquivoReal: :SEQUENCIAL_REMESSA.
QString SqlArquivoItau();
QString SqlArquivoReal();
// Q_BradescoRegistro7: :CNPJ, the guarantor's CPF/CNPJ digits.
QString SqlBradescoRegistro7();
// Q_Banco: :CODIGO_BANCO, :SEQUENCIAL_CONTA (0 or empty: every account of the bank).
QString SqlBanco();
// Q_Parametros: :EMPRESA.
QString SqlParametros();

// Each sets the statement and its parameters on a closed or open query (an open one is
// closed); the query is named after its member of the writers' context when it has no name.
void PreparaRemessaCNAB400(kt::Query& q, double sequencialRemessa, double codigoBanco);
void PreparaArquivoItau(kt::Query& q, double sequencialRemessa);
void PreparaArquivoReal(kt::Query& q, double sequencialRemessa);
void PreparaBradescoRegistro7(kt::Query& q, const QString& cnpj);
void PreparaBanco(kt::Query& q, double codigoBanco, const QVariant& sequencialConta);
void PreparaParametros(kt::Query& q, double empresa);

// After qryRemessaCNAB400 opens: the display format of PORCENTAGEM_MULTA.
void FormataRemessaCNAB400(kt::Query& q);
