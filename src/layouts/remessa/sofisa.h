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

namespace kt::layouts::sofisa {

// The family's records, as Sofisa writes them (header with its bank literal); the family's
// trailer is the standard one (Trailer400). Its writers are LayoutCnab400 over these tables.
const Tabela& Cabecalho();
const Tabela& Detalhe();
// Record 5 with the guarantor's registered address (working values of PreparaAvalista).
const Tabela& Registro5();
// Record 4: the title's invoice in the first of three slots.
const Tabela& Registro4();
// Record 5 with the company's own registration and address (rendimento.cpp).
const Tabela& Registro5Empresa();
// Detail 148-149 by ESPECIE_BOLETO: "01" for "DM", "02" for "NP", else "99" (rendimento.cpp).
QString EspecieDmNp(Linha& linha);
// Detail 90-105: "2", the fine's 13-digit percentage and "01"; 16 zeros without a fine.
QString Multa(Linha& linha);

// Reads the guarantor's registered address once (Q_BradescoRegistro7 by the first row's
// CPF_CNPJ_AVALISTA) into the working values of Registro5.
void PreparaAvalista(Linha& linha);
// Record 5 goes out for a row that prints a guarantor whose address was found.
bool TemRegistro5(Linha& linha);

} // namespace kt::layouts::sofisa
