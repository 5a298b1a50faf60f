#pragma once
// Field rules of the record toolkit (registro.h): how a rule fits a value into its field's
// positions, and what a field's value stands for, told by its name.

#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/geometria.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace kt::layouts {

// Field rules of the bank files. Trimming removes characters of code 32 or less at both
// ends; upper case changes only the letters a to z (accented letters keep their case).
enum class Regra {
    N,      // FormataCampo "N" with cutting: trimmed, zeros on the left, first w characters
    A,      // FormataCampo "A" with cutting: trimmed, blanks on the right, first w characters
    UA,     // upper case, then A
    UAR,    // upper case, then A, then RetiraAcentos over the w characters
    URA,    // upper case, then RetiraAcentos, then A
    Z,      // w zeros
    B,      // w blanks
    K,      // RetZero: the value whole, zeros on the left; a longer value stops the file
    S,      // RetSpace: the value whole, blanks on the right; a longer value stops the file
    Texto,  // the value as it is; it must have exactly w characters
};

// What a field's value stands for, told by its name (the column, or the name a hook's
// field is given), whatever the rule that fits it; MontaRegistro checks it accordingly.
enum class Conteudo {
    Comum,         // what its rule writes: under N and K digits only, never longer than its field
                   // (refused, not cut); text under the other rules
    Titulo,        // NUMERO_TITULO: text, also where the rule fills it with zeros
    Valor,         // an amount in cents: digits only, never negative, never cut; read so by hooks too
    Data,          // DDMMYY or DDMMYYYY, a real date; empty or zeros where none is given
    Vencimento,    // the due date: a real date, never empty, not before DATA_EMISSAO
    Inscricao,     // a CPF or CNPJ: written as its digits, 11 or 14 of them
    Cep,           // digits only
    NossoNumero,   // the bank's number: digits only, but for a last check digit that the layout
                   // lets be a letter (Linha::DefineLetrasDoDigito); never cut
    Conta,         // an agency or an account: digits whatever its rule; an agreement or the
                   // company's code at the bank: digits where its rule writes digits; never cut
                   // by its rule, or the bank reads another account
    Codigo,        // a check digit: letters kept (digit "X" or "P"), a control character refused;
                   // never cut by its rule
    Alfanumerico,  // a code of letters and digits whatever its rule (a species "DM", a PIX
                   // location): letters kept, a control character refused, cut as its rule cuts
    Sequencia,     // the remittance's number, a line's or the lines' count (NUMERO_REMESSA,
                   // SEQUENCIAL_LINHA, TOTAL_LINHAS): digits, never cut, or the bank reads another
};

// The kind of content a rule writes: N, Z and K write digits, the others text.
inline Natureza NaturezaDaRegra(Regra regra)
{
    return regra == Regra::N || regra == Regra::Z || regra == Regra::K ? Natureza::Numero : Natureza::Texto;
}

Conteudo ConteudoDoNome(QStringView nome);
// Whether a value of this content is refused, not cut, when it is longer than its field.
inline bool NaoSeCorta(Conteudo conteudo)
{
    return conteudo != Conteudo::Comum && conteudo != Conteudo::Titulo && conteudo != Conteudo::Alfanumerico;
}
// For a hook that fits a value it must not cut (a nosso número, an account) itself: the value cut to
// largura characters when only blanks or control characters lie past them; a longer one
// stops the file with the message of the field the hook fills, as a value too long for
// its rule does.
QString SemCorte(QString valor, int largura);

// The text without the characters of code 32 or less at both ends (what the rules trim), as
// SemControlesNasPontas, but always inline: the record builder trims every field it writes.
[[gnu::always_inline]] inline QStringView Aparado(QStringView t)
{
    qsizetype i = 0, f = t.size();
    while (i < f && t[i].unicode() <= 32)
        ++i;
    while (f > i && t[f - 1].unicode() <= 32)
        --f;
    return QStringView(t.utf16() + i, f - i);
}

// Appends valor fitted by the rule; false when the value does not fit (K, S or Texto).
bool AplicaRegra(QString& destino, Regra regra, QStringView valor, int largura);
// The value fitted by the rule; raises Erro when it does not fit.
QString Formata(Regra regra, const QString& valor, int largura);

// ---- what the record builder (MontaRegistro) shares with the rules

// "tem 12 caracteres, mais que as 10 posições do layout" (a check digit: "a 1 posição").
QString MaisQueOCampo(qsizetype tamanho, int largura);

// Raised by SemCorte inside a hook, and by Formata; MontaRegistro names the field. Anywhere
// else its own text reaches the caller.
class ValorLongo : public Erro {
public:
    ValorLongo(const QString& valor, qsizetype tamanho, int largura);
    QString valor;
    qsizetype tamanho;
    int largura;
};

// RetiraAcentos of every UTF-16 unit, by its code; the same after the upper case of a to z
// (UAR and URA): one look-up a character.
const std::vector<char16_t>& TabelaAcentos();
const char16_t* TabelaMaiusculasSemAcento();

// The rule over w positions at d: exactly what AplicaRegra appends when the value fits
// (semAcento: TabelaMaiusculasSemAcento). False, with nothing promised about d, when it does
// not fit (K, S, Texto).
bool EscreveRegra(char16_t* d, Regra regra, QStringView valor, int w, const char16_t* semAcento);

} // namespace kt::layouts
