#pragma once
// Fields and records that many remittance writers share, whatever their bank: the cut-then-
// clean text fields, the guarantor and acceptance fields, the opening of a CNAB 400 header
// and the standard CNAB 400 trailer. A bank's own rules stay in its file.

#include "layouts/registro.h"

namespace kt::layouts {

// The text with every character other than 0-9, A-Z and a-z replaced by one blank; the
// length is kept.
QString SomenteAlfanumericos(const QString& texto);

// Cleaning of a Recorte field, applied to the column's first w characters.
enum Limpeza : unsigned {
    Maiusculas = 1,      // letters a to z upper-cased
    SemAcentos = 2,      // RetiraAcentos
    Alfanumericos = 4,   // SomenteAlfanumericos
};
constexpr unsigned kNome = Maiusculas | SemAcentos;
constexpr unsigned kEndereco = Maiusculas | SemAcentos | Alfanumericos;

// "The column's first w characters, the cleaning, then the rule": the value is cut before
// anything else, nothing trimmed, and fitted by regra (S or K). RetiraAcentos and
// SomenteAlfanumericos leave blanks and zeros alone, so running them before the padding
// gives the same characters as running them over the padded value.
Campo Recorte(int inicio, int largura, Regra regra, const QString& coluna, unsigned limpeza = 0);
// The same over a computed value (nome names the field in messages).
Campo Recorte(int inicio, int largura, Regra regra, const QString& nome, Gancho valor, unsigned limpeza);
// The cut and the cleaning of Recorte, for a hook that builds a value of its own.
QString Recorta(QString valor, int largura, unsigned limpeza);
// A layout's "first w characters" of a field's value, by its content (Conteudo): an amount,
// a date, a document or a nosso número whole (its rule refuses it when longer); anything
// else cut to w, as the layout asks.
QString PrimeirosDoCampo(QString valor, int largura, Conteudo conteudo);

// Header 77-94 by the title's bank: DESC_BANCO_CORRESPONDENTE when it is not empty, else
// DESC_BANCO; padrao when both are empty.
Campo BancoDaLinha(Regra regra, const QString& padrao);

// Whether the row's IMPRIME_SACADOR_AVALISTA, read as an integer, is 1.
bool ImprimeAvalista(Linha& linha);
// SACADOR_AVALISTA when the row prints a guarantor, else empty.
QString NomeAvalista(Linha& linha);
// Acceptance: "A" when ACEITE_COBRANCA is "S", else "N".
QString Aceite(Linha& linha);

// The opening of every CNAB 400 header, 001-011: "0", "1", "REMESSA", "01"; a header is
// these fields followed by its own from 012 on.
std::vector<Campo> AberturaCabecalho(std::vector<Campo> resto);

// The payer of a CNAB 400 detail, 219-351: TIPO_INSCRICAO_CLIENTE and CPF_CNPJ_CLIENTE (K),
// then name (40), address and neighbourhood, CEP at 327, city (15) and state (2), the texts
// cut, upper-cased and without accents (S). The address starts at 275 and the neighbourhood
// after it, in the bank's widths; blanks fill what they leave before the CEP.
std::vector<Campo> Pagador400(int larguraEndereco, int larguraBairro);
// The fields of the lists in one, in their order: a table's own fields around a shared block.
std::vector<Campo> Juntos(std::vector<Campo> antes, std::vector<Campo> bloco, std::vector<Campo> depois);

// The standard CNAB 400 trailer: "9", 393 blanks, the record's sequence number.
const Tabela& Trailer400();
// The same numbered by the first row's TOTAL_LINHAS under the rule (000002 without rows),
// for writers of one line per row.
Tabela TrailerTotalLinhas(Regra regra);

// An amount read as a number of cents, as its plain decimal text (whole numbers without a
// separator), for the fill of an N or K field.
QString TextoDoValor(double valor);

} // namespace kt::layouts
