#pragma once
// The FEBRABAN CNAB 240 family: the generic writer, one batch of titles (file header,
// batch header, segments P, Q and R per row, batch trailer, file trailer) for the bank
// the rows name, with the rules of Banco do Brasil, Banestes, Cresol, Itaú and Sicoob;
// and the Sicoob writer, whose CNAB 240 file is the generic one of bank 756 with its own
// fixed values and whose CNAB 400 file is the bank's own (sicoob.cpp).
//
// Every record has 240 characters. Records are counted by their ordinal in the file: the
// file header is 1 and the batch header 2, so a segment's number within the batch is its
// ordinal less 2, the batch trailer's record count its ordinal less 1 and the file
// trailer's count its own ordinal.

#include "layouts/escrita_remessa.h"

void GeraRemessaCobrancaCNAB240(TContextoRemessa*& form);
void GeraRemessaCobrancaSicoob(TContextoRemessa*& form);

namespace kt::layouts::cnab240 {

// The banks with rules of their own; every other code is Outros.
enum class Banco { Outros, Brasil, Banestes, Cresol, Itau, Sicoob };
Banco BancoDoCodigo(int codigo);

// The six records of one bank under one layout item (0 agency and account, 1 the
// company's collection identification in their place).
struct Registros {
    Tabela arquivo;
    Tabela lote;
    Tabela p;
    Tabela q;
    Tabela r;
    Tabela trailerLote;
    Tabela trailerArquivo;
};
const Registros& RegistrosDoBanco(Banco banco, int item);

// The agency and account of the headers and segment P under item 0 (19 characters).
std::vector<Campo> BlocoConta(int inicio, Banco banco);

// A row value read as a number; 0 when it is empty.
double NumeroOuZero(Linha& linha, const Coluna& coluna);
// A row value read as a number, greater than 0 (an empty value is not).
bool MaiorQueZero(Linha& linha, const Coluna& coluna);
// The same, equal to valor (an empty value never is).
bool Igual(Linha& linha, const Coluna& coluna, double valor);

// The registration type's second character ("02" gives "2"), zero-filled to 1.
Campo SegundoCaractere(int inicio, const QString& coluna);

// The refusal of every layout item but 0 and 1.
QString Recusa();

// The layout of a writer with these records: header records, P, Q, R per row, trailers.
LayoutRemessa Layout(const Registros& registros, const QString& recusa);

} // namespace kt::layouts::cnab240
