#pragma once
// The Itaú family of remittance writers (bank 341): the Jan00 layout in its CNAB 400 form
// and in the family's own CNAB 444 form, and the writers built on it (Evolut, UBS Pactual,
// PIX QR code, new CNAB 400, Cruzeiro do Sul), each the base tables with the fields it
// changes; the legacy writer takes the older Itaú rows instead.
//
// Unlike the common CNAB 444 rule, the family chooses the CNAB 444 form for the whole file
// from the layout item (2), not per row: header, details and trailer all have 444
// characters, the NF-e key sits before the sequence number.

#include "layouts/escrita_remessa.h"

// Entry routines, one per export of the family.
void GeraRemessaCobrancaItau(TContextoRemessa*& form);
void GeraRemessaCobrancaItauVersaoJan00(TContextoRemessa*& form);
void GeraRemessaCobrancaItauVersaoJan00Evolut(TContextoRemessa*& form);
void GeraRemessaCobrancaItauVersaoJan00QRCodePix(TContextoRemessa*& form);
void GeraRemessaCobrancaItauNovoCNAB400(TContextoRemessa*& form);
void GeraRemessaCobrancaUbsPactual(TContextoRemessa*& form);

namespace kt::layouts::itau {

// The records of the Jan00 writer in its CNAB 400 form...
const Tabela& Cabecalho();
const Tabela& Detalhe();
// ...and in its CNAB 444 form.
const Tabela& Cabecalho444();
const Tabela& Detalhe444();
const Tabela& Trailer444();

// The column's first `largura` characters under the rule (K for RetZero, S for RetSpace).
Campo Primeiros(int inicio, int largura, Regra regra, const QString& coluna);
// A name or address of the payer: the first `largura` characters, upper case, blank-filled
// (RetSpace) and cleaned by RetiraAcentos.
Campo TextoCliente(int inicio, int largura, const QString& coluna);
// The amount column read as a number of cents, written as a whole number of 13 digits.
Campo ValorInteiro(int inicio, const QString& coluna);
// The guarantor's name (first `largura` characters, as TextoCliente) when the account
// prints it (IMPRIME_SACADOR_AVALISTA 1), else blanks.
Campo Sacador(int inicio, int largura);
// Position 150: "A" when ACEITE_COBRANCA is exactly "S", else "N".
Campo Aceite();


// Writes the file in the CNAB 444 form when rgLayout is item 2, else in the CNAB 400 form
// (which refuses the items it does not accept).
void GeraPorItem(TContextoRemessa& form, const LayoutRemessa& cnab400, const LayoutRemessa& cnab444);

} // namespace kt::layouts::itau
