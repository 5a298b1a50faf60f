#pragma once
// The Bradesco CNAB 400 family of remittance writers: Bradesco itself and the banks,
// funds and correspondents that take its layout. Each writer is the Bradesco base table
// with the fields it changes.

#include "layouts/escrita_remessa.h"

// Entry routines, one per export of the family.
void GeraRemessaCobrancaBradesco(TContextoRemessa*& form);
void GeraRemessaCobrancaAthena(TContextoRemessa*& form);
void GeraRemessaCobrancaSulInvest(TContextoRemessa*& form);
void GeraRemessaCobrancaValeCred(TContextoRemessa*& form);
void GeraRemessaCobrancaBradescoFactoring(TContextoRemessa*& form);
void GeraRemessaCobrancaBradescoSacador(TContextoRemessa*& form);
void GeraRemessaCobrancaSifraBradesco(TContextoRemessa*& form);
void GeraRemessaCobrancaOuribank(TContextoRemessa*& form);
void GeraRemessaCobrancaSifraOpiniao(TContextoRemessa*& form);
void GeraRemessaCobrancaBradescoSacadorRegistro7(TContextoRemessa*& form);
void GeraRemessaCobrancaQIQuata(TContextoRemessa*& form);
void GeraRemessaCobrancaQIQuataV2(TContextoRemessa*& form);
void GeraRemessaCobrancaUY3(TContextoRemessa*& form);
void GeraRemessaCobrancaFinaxis(TContextoRemessa*& form);
void GeraRemessaCobrancaBradescoGenerica(TContextoRemessa*& form);
void GeraRemessaCobrancaBMP(TContextoRemessa*& form);
void GeraRemessaCobrancaBocomBBM(TContextoRemessa*& form);
void GeraRemessaCobrancaBocomCorrespBradesco(TContextoRemessa*& form);

namespace kt::layouts::bradesco {

// Columns the family's hooks read on every row.
inline const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");
inline const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
inline const Coluna kValorMulta("VALOR_MULTA");
inline const Coluna kPossueApenasAbatimento("POSSUE_APENAS_INST_ABATIMENTO");
inline const Coluna kTipoCobranca("TIPO_COBRANCA");
inline const Coluna kValor("VALOR");
inline const Coluna kValorDesconto("VALOR_DESCONTO");
inline const Coluna kValorAbatimento("VALOR_ABATIMENTO");
inline const Coluna kImprimeBoleto("IMPRIME_BOLETO");
inline const Coluna kImprimeSacador("IMPRIME_SACADOR_AVALISTA");
inline const Coluna kSacador("SACADOR_AVALISTA");
inline const Coluna kEspecie("ESPECIE_BOLETO");
inline const Coluna kAceite("ACEITE_COBRANCA");
inline const Coluna kSeuNumero("SEU_NUMERO");
inline const Coluna kFone("FONE_CLIENTE");
inline const Coluna kNotaSaida("NOTA_SAIDA");
inline const Coluna kEnderecoCliente("ENDERECO_CLIENTE");
inline const Coluna kCidadeCliente("CIDADE_CLIENTE");
inline const Coluna kUfCliente("UF_CLIENTE");

// The records of the Bradesco CNAB 400 writer; the family's variants alter these.
const Tabela& Cabecalho();
const Tabela& Detalhe();

// Header positions 77-94: the bank's number and name (A 18).
Campo Banco(const QString& literal);

// The first row's CARTEIRA_IMPRESSAO, PREFIXO_AGENCIA, CONTA_CORRENTE and
// DIGITO_CONTA_CORRENTE as working values of those names, for Identificacao.
void PreparaIdentificacao(Linha& linha);
// The company identification from inicio: N larguraCarteira (4 in the detail, 3 in the
// type 7 record) of the carteira, N 5 of the agency, N 7 of the account and N 1 of its
// check digit, as PreparaIdentificacao took them from the first row.
std::vector<Campo> Identificacao(int inicio, int larguraCarteira);

// Nosso número (71-82) from the given column, upper-cased and trimmed: twelve zeros when
// it is empty, "." or "0", else fitted by the rule (A 12, or N 12 in some variants).
Campo NossoNumero(const QString& coluna, Regra regra = Regra::A);

// The discount and abatement rule (180-192 and 206-218): when POSSUE_APENAS_INST_ABATIMENTO
// is 0 and TIPO_COBRANCA is 2 the abatement moves into the discount.
bool AbatimentoNoDesconto(Linha& linha);
// The sum of two amount columns read as numbers, as plain decimal text.
QString SomaValores(Linha& linha, const Coluna& a, const Coluna& b);
// Discount and abatement (180-192, 206-218) read as numbers on every row and written as
// their plain decimal text, under the same rule.
std::vector<Campo> ValoresPorNumeros();

// Positions 275-314 as one field: UAR 40 of ENDERECO_CLIENTE (street and number).
Campo Endereco40();
// Positions 335-394: N 15 of CPF_CNPJ_AVALISTA, two blanks, UAR 43 of SACADOR_AVALISTA_PREENCHIDO.
std::vector<Campo> BlocoAvalista();

// The Bradesco detail with Endereco40 and BlocoAvalista: the guarantor writers' detail.
const Tabela& DetalheAvalista();

// The base with both lists of changes.
Tabela Altera(const Tabela& base, std::vector<Campo> mudancas, std::vector<Campo> mais);

// A writer of the family with the Bradesco trailer. Its refusals name the bank or fund
// ("o Banco Bradesco"): "Layout "CNAB240" não disponível para <paraCnab240>." for CNAB240 Febraban,
// "Layout não disponível para <paraOutros>." for any other format it does not accept.
LayoutRemessa Layout(const QString& paraCnab240, const QString& paraOutros, std::vector<FormatoRemessa> itens,
                     Tabela cabecalho, std::vector<RegistroRemessa> porLinha);

} // namespace kt::layouts::bradesco
