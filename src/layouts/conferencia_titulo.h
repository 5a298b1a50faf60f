#pragma once
// The checks of a title by what its values mean, the same for every writer, over what the
// writer's records read of the row (a layout that writes no city is not asked for one):
//
// - the amount (VALOR, VALOR_ABERTO) greater than zero, and not above the bank's limit
//   where its table states one;
// - discount and abatement (VALOR_DESCONTO or DESCONTO, VALOR_ABATIMENTO, ABATIMENTO)
//   together less than the amount;
// - the payer's CPF/CNPJ (CPF_CNPJ_CLIENTE, CNPJ) given, not zeros nor one digit repeated,
//   with its check digits, and of the kind its inscription type says (TIPO_INSCRICAO_CLIENTE,
//   TIPO_INSCRICAO);
// - the guarantor's CPF/CNPJ (CPF_CNPJ_AVALISTA, INSCRICAO_EMPRESA_SACADOR), when given, as
//   the payer's;
// - the payer's name, address, city, state and CEP given, the name with a letter or a digit
//   in it; the state one of the 27 units, the CEP of 8 digits.
//
// Each refusal quotes the bank's own motive where the layout's table has one
// (LayoutRemessa::motivos). The field checks of the record toolkit (a sign, a letter, a
// value too long) come first: a column they refused is not checked again.

#include "layouts/recusas_remessa.h"

#include <QString>
#include <QStringView>

namespace kt::layouts {

class Linha;

// Runs the checks on the current row, once its records are built, and gathers what fails
// (Linha::AnotaRecusa).
void ConfereTitulo(Linha& linha);

// Whether the digits are a CPF (11) or a CNPJ (14) whose check digits are right, and not
// one digit repeated.
bool CpfValido(QStringView digitos);
bool CnpjValido(QStringView digitos);
// Whether the text, trimmed and in upper case, is the abbreviation of one of the 27
// Brazilian federative units.
bool UfValida(QStringView uf);

// The motives of the banks' return tables that the refusals quote.
const MotivosBanco& RecusasBradesco();
const MotivosBanco& RecusasBMP();
const MotivosBanco& RecusasBocomBBM107();
const MotivosBanco& RecusasRendimento();
const MotivosBanco& RecusasCreditPartners();
const MotivosBanco& RecusasFactoringNa();
const MotivosBanco& RecusasTrendBank();
// Itaú's, with its limit: no title above 10,000,000.00.
const MotivosBanco& RecusasItau();
// C6 Bank answers with Itaú's motives (its return is read with Itaú's table); no limit stated.
const MotivosBanco& RecusasC6();

} // namespace kt::layouts
