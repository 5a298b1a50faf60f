#pragma once
// The Banco Fibra family of CNAB 400 remittance writers: Fibra in its first versions,
// Voiter, C6, Banco do Nordeste, INTERCAP and Indusval on the Fibra records (fibra.cpp),
// and Pine with Fibra versions 4 and 5, which add the fine and the invoice record 4
// (pine.cpp). The ABC Brasil and Industrial do Brasil writers (abc_brasil.cpp) build on
// the same records. All of them take the header and the record shapes of the Sofisa
// family (sofisa.h).

#include "layouts/remessa/sofisa.h"

// Entry routines, one per export.
void GeraRemessaCobrancaFibra(TContextoRemessa*& form);
void GeraRemessaCobrancaFibraV3(TContextoRemessa*& form);
void GeraRemessaCobrancaVoiter(TContextoRemessa*& form);
void GeraRemessaCobrancaC6Bank(TContextoRemessa*& form);
void GeraRemessaCobrancaBancoNordeste(TContextoRemessa*& form);
void GeraRemessaCobrancaINTERCAP(TContextoRemessa*& form);
void GeraRemessaCobrancaIndusval(TContextoRemessa*& form);
void GeraRemessaCobrancaPine(TContextoRemessa*& form);      // pine.cpp
void GeraRemessaCobrancaFibraV4(TContextoRemessa*& form);
void GeraRemessaCobrancaFibraV5(TContextoRemessa*& form);

namespace kt::layouts::fibra {

// "text, w" of names and addresses: the column's first w characters, upper case, blanks
// on the right to w, accents removed.
Campo Texto(int inicio, int largura, const QString& coluna);
// The guarantor's name under "text, w" when the row prints it, else blanks.
Campo Avalista(int inicio, int largura);

// A column read as a number where the rows give digits: an empty text counts as 0.
double NumeroOuZero(Linha& linha, const Coluna& coluna);
// The wallet blank-filled to one position ("6", "D"...), as the conditions compare it.
QString Carteira(Linha& linha);
// Acceptance from ACEITE_COBRANCA's first character upper-cased: "A" for "S", else "N".
QString AceiteMaiusculo(Linha& linha);

// Fibra's records. The header is Sofisa's with the company's 12-digit code and the bank
// literal "224BANCO FIBRA S/A"; the detail numbers itself from SEQUENCIAL_LINHA; the
// trailer from the first row's TOTAL_LINHAS.
const Tabela& Cabecalho();
const Tabela& Detalhe();
const Tabela& Trailer();

// Detail 87-107 of Pine, Fibra V4/V5 and Industrial do Brasil: "2" and "01" around the
// fine's 13-digit percentage when there is a fine, "0" and "00" around it otherwise.
std::vector<Campo> MultaPine();

} // namespace kt::layouts::fibra
