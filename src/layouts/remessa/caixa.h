#pragma once
// The Caixa Econômica Federal writers (bank 104, CNAB 400) in three versions, each the
// template's tables with the fields it changes. A title whose boleto the bank prints
// gets a message record (type 2) after its detail, from the boleto message template.
// The tests of the row flags and the message record's making are shared with Sicredi.

#include "layouts/escrita_remessa.h"

// Entry routines, one per export.
void GeraRemessaCobrancaCaixa(TContextoRemessa*& form);
void GeraRemessaCobrancaCaixaV2(TContextoRemessa*& form);
void GeraRemessaCobrancaCaixaV3(TContextoRemessa*& form);

namespace kt::layouts::caixa {

// The column read as a number; an empty text reads 0.
double NumeroDe(Linha& linha, const Coluna& coluna);

// The row's flags, read as numbers; any value other than 1 is "no".
bool ImprimeBoleto(Linha& linha);   // IMPRIME_BOLETO: the company prints the boleto
bool Registrada(Linha& linha);      // COBRANCA_REGISTRADA
bool Protestar(Linha& linha);       // PROTESTAR
// IMPRIME_BOLETO is 0: the bank prints the boleto, and the title gets its message record.
bool BancoImprimeBoleto(Linha& linha);

// sim when the condition holds, else nao (both of the field's width).
Campo Escolha(int inicio, int largura, const QString& nome, Condicao condicao, const QString& sim, const QString& nao);
// A name or address: the column's first largura characters, upper case, blanks on the
// right, accents removed.
Campo TextoDe(int inicio, int largura, const QString& coluna);
// TIPO_INSCRICAO_CLIENTE read as a number, as a whole number with zeros on the left.
Campo InscricaoCliente(int inicio, int largura);

// The working value that holds the row's boleto message while its record is written.
extern const QString kMensagem;
// The condition of a message record: when quando holds, builds the row's message from
// the template of bank row banco (title CHAVE, rebate VALOR_ABATIMENTO in cents) into
// kMensagem. An empty quando always writes the record.
Condicao ComMensagem(int banco, Condicao quando);
// Characters desde+1 .. desde+largura of the row's message (its line breaks made
// blanks), blanks on the right, accents removed.
Campo TrechoDaMensagem(int inicio, int largura, int desde);

} // namespace kt::layouts::caixa
