#pragma once
// The Sofisa template family of remittance writers: Sofisa in its five versions, and the
// banks whose CNAB 400 files take the same record structure (Rendimento, Bocom BBM 107).
// The family shares the header, detail, trailer, guarantor record 5 and invoice record 4
// below; each writer is these tables with the fields it changes.

#include "layouts/escrita_remessa.h"

// Entry routines, one per export.
void GeraRemessaCobrancaSofisa(TContextoRemessa*& form);
void GeraRemessaCobrancaSofisaV2(TContextoRemessa*& form);
void GeraRemessaCobrancaSofisaV2sacador(TContextoRemessa*& form);
void GeraRemessaCobrancaSofisaV3sacador(TContextoRemessa*& form);
void GeraRemessaCobrancaSofisaV4sacador(TContextoRemessa*& form);
void GeraRemessaCobrancaRendimento(TContextoRemessa*& form);     // rendimento.cpp
void GeraRemessaCobrancaRendimentoV2(TContextoRemessa*& form);
void GeraRemessaCobrancaBocomBBM107(TContextoRemessa*& form);    // bocombbm107.cpp

// The text with every character other than 0-9, A-Z and a-z replaced by one blank; the
// length is kept (the family cleans addresses, districts and cities with it).
QString SomenteAlfanumericos(const QString& texto);

namespace kt::layouts::sofisa {

// Steps of the family's text fields, applied to the column's first w characters.
enum Passo : unsigned {
    Maiusculas = 1,      // letters a to z upper-cased
    SemAcentos = 2,      // RetiraAcentos
    Alfanumericos = 4,   // SomenteAlfanumericos
};
constexpr unsigned kNome = Maiusculas | SemAcentos;
constexpr unsigned kEndereco = Maiusculas | SemAcentos | Alfanumericos;

// "The column's first w characters, the steps, then the rule": the value is cut before
// anything else, nothing trimmed, and fitted by regra (S or K). RetiraAcentos and
// SomenteAlfanumericos leave blanks and zeros alone, so running them before the padding
// gives the same characters as running them over the padded value.
Campo Recorte(int inicio, int largura, Regra regra, const QString& coluna, unsigned passos = 0);
// The same over a computed value (nome names the field in messages).
Campo Recorte(int inicio, int largura, Regra regra, const QString& nome, Gancho valor, unsigned passos);

// Header 77-94 by the title's bank: DESC_BANCO_CORRESPONDENTE when it is not empty, else
// DESC_BANCO; padrao when both are empty.
Campo BancoDaLinha(Regra regra, const QString& padrao);

// Whether the row's IMPRIME_SACADOR_AVALISTA, read as an integer, is 1.
bool ImprimeAvalista(Linha& linha);
// SACADOR_AVALISTA when the row prints a guarantor, else empty (detail 352-381).
QString NomeAvalista(Linha& linha);
// Acceptance (detail 150): "A" when ACEITE_COBRANCA is "S", else "N".
QString Aceite(Linha& linha);

// The family's records, as Sofisa writes them (header with its bank literal).
const Tabela& Cabecalho();
const Tabela& Detalhe();
// Record 5 with the guarantor's registered address (working values of PreparaAvalista).
const Tabela& Registro5();
// Record 4: the title's invoice in the first of three slots.
const Tabela& Registro4();
const Tabela& Trailer();
// Record 5 with the company's own registration and address (rendimento.cpp).
const Tabela& Registro5Empresa();
// The trailer numbered by the first row's TOTAL_LINHAS under the rule (000002 without rows).
Tabela TrailerTotalLinhas(Regra regra);
// Detail 148-149 by ESPECIE_BOLETO: "01" for "DM", "02" for "NP", else "99" (rendimento.cpp).
QString EspecieDmNp(Linha& linha);
// Detail 90-105: "2", the fine's 13-digit percentage and "01"; 16 zeros without a fine.
QString Multa(Linha& linha);

// Reads the guarantor's registered address once (Q_BradescoRegistro7 by the first row's
// CPF_CNPJ_AVALISTA) into the working values of Registro5.
void PreparaAvalista(Linha& linha);
// Record 5 goes out for a row that prints a guarantor whose address was found.
bool TemRegistro5(Linha& linha);

// A writer of the family. Its refusals name the bank: "Layout "CNAB240" não disponível
// para <banco>." for item 0 and "Layout não disponível para <banco>." for any other item
// it does not accept.
LayoutRemessa Layout(const QString& banco, std::vector<int> itens, Tabela cabecalho,
                     std::vector<RegistroRemessa> porLinha, Tabela trailer = Trailer());

} // namespace kt::layouts::sofisa
