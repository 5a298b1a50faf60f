#pragma once
// The writer table every remittance writer of it runs through (remessa_escritores_test.cpp,
// remessa_conferencia_test.cpp, and the writer-meets-reader pairs of
// retorno_escritor_leitor_test.cpp): each writer's export and routine (the one the export
// list gives it), its refusal messages and refused items, the rows of its expected file and
// that file, and what the common checks need to know of its detail. The table is made from
// the banks' descriptions: each writer they name has its entry here, or a test of its own.

#include "remessa_casos.h"

#include <QString>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kt::teste {

struct EscritorDaTabela {
    EscritorRemessa escritor;   // export, routine, refusal messages and refused items
    PreparaLinhas linhas;       // the rows of its expected file, on item 1
    const char* esperado;       // the expected file; nullptr when it needs the database (tests/db)
    int cep;                    // where the detail writes CEP_CLIENTE, a field of digits (0: not checked here)
    QString item2 = {};         // the message for item 2 when it is not the one of the other items
    const char* titulo = "nf123-1";   // NUMERO_TITULO of the first row, as a refusal names it
    const char* endereco = "ENDERECO_CLIENTE";   // the column of the payer's address the detail writes
    const char* enderecoEscrito = "RUA A, 1  FUNDOS";   // "RUA A, 1\r\nFUNDOS" as the detail writes it
    PreparaLinhas linhasItem2 = {};   // the rows of its expected file on item 2 ("CNAB 444"), when it has one
    const char* esperadoItem2 = nullptr;
};

// gtest names a case's writer by its export.
void PrintTo(const EscritorDaTabela& e, std::ostream* os);

// Every CNAB 400 writer the descriptions name, in their order, Kobold's expected file left
// to tests/db (esperado null, cep 0).
const std::vector<EscritorDaTabela>& TabelaDeEscritores();

// The described writers with tests of their own instead of an entry, and where.
const std::map<std::string, const char*>& EscritoresAParte();

// What the table lacks or has in excess: a described writer with neither an entry nor a
// test of its own, an entry no description names, two entries of one writer.
const std::vector<std::string>& FaltasDaTabelaDeEscritores();

} // namespace kt::teste
