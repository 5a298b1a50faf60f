#pragma once
// Bank numbers: per bank and layout, where a title's key and its bank number ("nosso
// número") sit, in the remittance the module writes and in the return the bank sends back,
// and what the bank number's own form is, as the banks' descriptions give them
// (descricao_banco.h: each family's beside its readers).
//
// A bank writes its number in each layout its own way: Bradesco's CNAB 400 return gives the
// eleven digits alone (71-81, the check digit at 82), its CNAB 240 segment T gives the
// portfolio, five zeros, the eleven digits and the check digit (38-57). The readers read
// the number where this place says and give it (NOSSO_NUMERO of the return row) in the one
// form the bank's readers share, whatever the layout; NumeroCanonico turns that text into
// the number as the bank defines it, which the matching compares with the title's and the
// ledger of posted payments keys a payment on, so that one payment read through any layout
// of its bank has one identity.
//
//   NumeroCanonico(237, u"00000079001")            // "79001"
//   NumeroCanonico(237, u"00900000000000790013")   // "79001": a CNAB 240 field as it stands
//   NumeroCanonico(33, u"0000000001406")           // "140": Santander's check digit goes
//   NumerosConcordam(237, u"00000079001", u"79001")  // true
//
// LugaresDosTitulos lists, for every layout with both a writer and a reader of its bank,
// where the keys and the number sit, gathered from the descriptions; the writer-meets-reader
// test is made from it.

#include "layouts/formato_remessa.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace kt::layouts {

// What a text carries besides the bank's number, and how the number is taken from it: the
// text is upper-cased and kept to its letters and digits (separators go); then `esquerda`
// keeps its first characters (0: all), `digito` drops its last one (the check digit),
// letters go unless `letras`, and `direita` keeps the last characters (0: all; what is on
// their left is a portfolio or zeros the layout adds).
struct FormaNumero {
    int esquerda = 0;
    bool digito = false;
    bool letras = true;
    int direita = 0;
};

// The bank's number in a text of that form, without its leading zeros; empty when nothing
// but zeros is left.
QString NumeroCanonico(const FormaNumero& forma, QStringView texto);

// The same number zero-filled on its left to the width `direita` (the text a reader
// stores, as the bank's other layouts give it); empty when the text has no number.
QString NumeroNaLargura(const FormaNumero& forma, QStringView texto);

// The bank number of a return row (NOSSO_NUMERO, as the bank's readers give it, now or as
// an earlier version of a reader stored it) as the bank defines it: separators, leading
// zeros, a check digit and a portfolio prefix that a layout adds gone. Every bank of the
// places (LugaresDosTitulos) declares its form beside them; banks this place does not name
// keep their letters and digits without leading zeros.
QString NumeroCanonico(int banco, QStringView nossoNumero);

// Whether the bank's canonical form is declared here.
bool FormaDeclarada(int banco);

// Whether a return line's bank number and a title's stored one name the same title, in the
// bank's own form: equal once canonical, or one the other with a prefix a layout adds (an
// agreement, a portfolio) or with a check digit on one side only. True when either has no
// number (nothing to compare).
bool NumerosConcordam(int banco, QStringView daLinha, QStringView doTitulo);

// The module's own control field, as its writers write it (the remittance rows' SEU_NUMERO)
// and the banks give it back: the key of the bank account (SEQUENCIAL_CONTA_CORRENTE) in
// `conta` digits, then the key of the title (SEQUENCIAL_TITULO_RECEBER) in `titulo` digits,
// both zero-filled. A layout that keeps less of it says how much (Paulista: the last 8 and
// 13 digits; BMP: the title key alone, `conta` 0).
struct ControleDoModulo {
    int conta = 10;
    int titulo = 15;
    constexpr int Largura() const { return conta + titulo; }
};
inline constexpr ControleDoModulo kControleDoModulo{};

// What a control field names. The field is the module's only in its form: `Largura()`
// digits and nothing else, the account key not 0 where the form has one. Anything else
// there (another system's number, left-aligned or zero-filled to its own width, an order
// reference such as "PED6000-1/1", blanks, a field cut by the end of the line) is another
// system's, and names no account and no title: both keys are 0.
struct ChavesDoControle {
    bool doModulo = false;
    double conta = 0;
    double titulo = 0;
};
ChavesDoControle LeChavesDoControle(const ControleDoModulo& forma, QStringView campo);

// A stretch of a record: start (1-based, as the layout tables give it) and width; 0 for none.
struct Posicao {
    int inicio = 0;
    int largura = 0;
    constexpr int Fim() const { return inicio + largura - 1; }
    constexpr explicit operator bool() const { return largura > 0; }
};

// The two record lengths of a bank file.
enum class LeiauteArquivo { Cnab400, Cnab240 };

// Where one layout of a bank puts a title's key and number, in the remittance and in the
// return. The company's control field is the module's own: the account key (chaveConta)
// and the title key (chaveTitulo) inside it.
struct LugarDoTitulo {
    const char* nome = "";                   // the layout's name, for messages and tests
    int banco = 0;                           // the bank its titles are looked up under
    LeiauteArquivo leiaute = LeiauteArquivo::Cnab400;
    FormatoRemessa formato = FormatoRemessa::Cnab400;   // the account's layout item of both
    std::vector<const char*> escritores;     // the writers' exports that write it
    std::vector<const char*> leitores;       // the readers' exports that read it
    char detalhe = '1';                      // the detail record type (CNAB 240: segment P, back as T)
    // The remittance: the control field, and the bank number the writer registers (none:
    // no number, or one the return does not give back).
    Posicao controleRemessa;
    Posicao numeroRemessa;
    // The return: the control field (none: the reader reads no key), the keys inside it,
    // the bank number the reader reads and its form there (NumeroNaLargura gives the text
    // the reader stores).
    Posicao controleRetorno;
    Posicao chaveConta;
    Posicao chaveTitulo;
    Posicao numeroRetorno;
    FormaNumero forma;
    // What the bank says of the title on the return's detail: the occurrence (and the one
    // of a title paid), its date (DDMMYY; CNAB 240: DDMMAAAA, in segment U) and the amount
    // paid (cents, zero-filled; CNAB 240: in segment U).
    Posicao ocorrenciaRetorno{109, 2};
    const char* ocorrenciaPaga = "06";       // the occurrence of a title paid
    Posicao dataRetorno{111, 6};
    Posicao valorPagoRetorno{254, 13};
    // The bank's code in the return's header (CNAB 400, 77-79); 0: the code the remittance's
    // header has there, where the bank answers under the code it was sent.
    int bancoDoCabecalho = 0;
    // The company's identification at the bank, where the writer puts it on the detail and
    // where the return gives it back, for a layout whose reader finds the account by it
    // alone; none for the others.
    Posicao identificacaoRemessa;
    Posicao identificacaoRetorno;
    // The company's document number, where the writer puts it and where the return gives it
    // back, for a layout whose reader keeps it (SEU_NUMERO) or takes the title from it;
    // none for the others.
    Posicao documentoRemessa;
    Posicao documentoRetorno;
};

// A stretch of a CNAB 400 layout written at `escrito` of the remittance and given back at
// `lido` of the return.
struct Eco {
    int escrito = 0;
    int largura = 0;
    int lido = 0;
};
// The module's control field at 38-62 of both.
inline constexpr Eco kControle{38, 25, 38};
// No key: the reader reads none (the layout gives the company's number back, not ours).
inline constexpr Eco kSemChave{};
// The check digit after the number, which the reader leaves out.
inline constexpr FormaNumero kComDigito{0, true, true, 0};

// A CNAB 400 layout: the control field (the account key in its first 10 positions, the
// title key in the 15 after them) and the bank number echoed where its return gives them.
LugarDoTitulo Lugar400(const char* nome, int banco, std::vector<const char*> escritores, std::vector<const char*> leitores,
                       Eco controle, Eco numero, FormaNumero forma = {}, char detalhe = '1');
// A CNAB 240 layout of the generic writer and reader: the control field written at segment
// P 196-220 and given back in segment T at `controle`, the number read at `numero`.
LugarDoTitulo Lugar240(const char* nome, int banco, Posicao controle, Posicao numero, FormaNumero forma,
                       Posicao numeroRemessa = {});

// How a bank's return rows hold its number: texts up to `ate` letters and digits in the
// form the bank's readers give now, longer ones in the form of the bank's CNAB 240 field
// as an earlier reader stored it whole (38-57, or Itaú's 41-49). `exata`: the forms are the
// bank's own definition of its number, and a line's number and a title's are compared
// exactly; otherwise they are compared with what a layout may add (see NumerosConcordam).
struct FormaDoBanco {
    int banco = 0;
    int ate = 0;
    FormaNumero curta;
    FormaNumero longa;
    bool exata = false;
};

// The number as every layout of the bank gives it: its letters and digits, without zeros in
// front (a check digit on one side only, a prefix a layout adds, tolerated when compared):
// one field of the number in every layout of the bank, zero-filled to its width, or layouts
// of one bank that number it alike.
constexpr FormaDoBanco FormaComoDada(int banco) { return {banco, 0, FormaNumero{}, FormaNumero{}, false}; }

// Every layout with a writer and a reader of its bank, as the families describe them
// (descricao_banco.h).
const std::vector<LugarDoTitulo>& LugaresDosTitulos();

// The layout a reader reads (for a reader of several banks, the one of `banco`); null when
// this place does not name it.
const LugarDoTitulo* LugarDoLeitor(const char* leitor, int banco = 0);

// The CNAB 240 segment T of a bank: its own place when this place names the bank, else the
// FEBRABAN one (control field 106-130, number 38-57 as it stands).
const LugarDoTitulo& LugarCnab240(int banco);

} // namespace kt::layouts
