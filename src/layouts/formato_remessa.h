#pragma once
// The bank file's format as the detail windows choose it for an account (their layout radio
// group rgLayout, stored on the account as its layout code): what writers and readers ask
// instead of the radio group's position. The values are the stored codes.

enum class FormatoRemessa {
    Nenhum = -1,          // no choice
    Cnab240Febraban = 0,  // "CNAB240 Febraban"
    Cnab400 = 1,          // "CNAB 400"
    Cnab444 = 2,          // "CNAB 444"
    Cnab240Autbank = 3,   // "CNAB240 Autbank"
};

// The format of a stored code (or the radio group's position); any other number is none.
constexpr FormatoRemessa FormatoDoCodigo(int codigo)
{
    return codigo >= 0 && codigo <= 3 ? static_cast<FormatoRemessa>(codigo) : FormatoRemessa::Nenhum;
}

// The stored code of the format (-1 for none).
constexpr int CodigoDoFormato(FormatoRemessa formato) { return static_cast<int>(formato); }
