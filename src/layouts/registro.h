#pragma once
// Record toolkit of the bank remittance writers.
//
// A record is a Tabela: fields placed by start position (1-based) and width, exactly as
// a layout's field table gives them (their geometry and its checks are geometria.h's), each filled by one fitting rule from one source
// (a constant, a column of the current row, a working value of the call, the record's
// ordinal in the file, or a hook for what a table cannot express). The table checks, when
// it is built, that its fields are contiguous from position 1 and end at its length
// (400, 444, 240...). A variant is its base table plus the fields it changes (Altera).
//
//   const Tabela trailer(400, {
//       Literal(1, 1, "9"),
//       Brancos(2, 393),
//       NumeroDoRegistro(395, 6),
//   });
//   const Tabela detalhe = base.Altera({
//       DaColuna(275, 40, Regra::UAR, "ENDERECO_CLIENTE"),   // replaces 275-299, 300-312, 313-314
//       Calculado(66, 5, Regra::Texto, "multa", [](Linha& l) { return ...; }),
//   });
//
// A hook's value goes through its field's rule like any other; under Regra::Texto it must
// already have the field's width. Hooks read the row through Linha (Texto, Vista, Numero,
// Inteiro, Nulo); those that run on every row name their columns with Coluna constants.
// Hooks and conditions of a row's records only read: they neither move nor change the rows
// (a layout's preparation, which runs before the header, may go through them).
//
// MontaRegistro fills one record for the current row. Every field comes out with exactly
// its width; a value that does not fit its K, S or Texto field, or a number longer than
// its N field, is refused with a message naming the title and the field, so that no record
// of the wrong length is ever written and no number loses digits. A field of digits (N, Z,
// K, or an amount, date, CPF/CNPJ, CEP, agency or account by its name: see Conteudo)
// takes digits only, a nosso número too (but for a check digit the layout lets be a
// letter); a due date must be a real one. An amount is checked as a hook reads it, before
// the hook sums or cuts it; a value a hook cannot read as a number is refused naming the
// field. A control character (code below 32, or 127) or a character that Windows-1252
// cannot hold becomes one blank in a text field; a control character is refused in a field
// of digits; a record number that its field cannot hold is refused too. In the writer
// skeleton refusals are gathered (Linha::ColetaRecusas): the refused field is left blank,
// the records go on, and the writer keeps no file.
//
// Tables and hooks are built once (function-local statics) on the UI thread; none of
// this is meant for use from several threads.
//
// Writers include this header alone. The toolkit's parts: the field rules
// (regras_registro.h), the row cache Linha (linha_registro.h), the texts a record is made
// of, widened from Latin-1, narrowed to Windows-1252 (texto_registro.h), the numbers and
// dates read from them (numeros_registro.h); here the fields and the tables, planned once
// (tabela_registro.cpp), and MontaRegistro, which builds a record (registro.cpp).

#include "layouts/geometria.h"
#include "layouts/linha_registro.h"
#include "layouts/regras_registro.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace kt::layouts {

// Computes a field's value (before its rule) from the current row and the call's state.
using Gancho = std::function<QString(Linha&)>;
using Condicao = std::function<bool(Linha&)>;

// A field of a record: its geometry (nome: the column, working value or description), its
// rule and its source.
struct Campo : Trecho {
    enum class Fonte { Nada, Constante, Coluna, Valor, Calculo, NumeroRegistro };

    Regra regra = Regra::B;
    Conteudo conteudo = Conteudo::Comum;
    Fonte fonte = Fonte::Nada;
    QString texto;     // the constant
    Gancho calculo;
    Coluna coluna;     // the column of a Fonte::Coluna field
    int valor = -1;    // the working value's slot of a Fonte::Valor field
};

// Field builders, in the order of a layout table's columns: from, width, rule, content.
Campo Literal(int inicio, int largura, const QString& texto);   // exact text of that width
Campo Brancos(int inicio, int largura);                          // B
Campo Zeros(int inicio, int largura);                            // Z
Campo Fixo(int inicio, int largura, Regra regra, const QString& valor);   // a constant under a rule
Campo DaColuna(int inicio, int largura, Regra regra, const QString& coluna);
Campo DoValor(int inicio, int largura, Regra regra, const QString& nome);  // Linha::Valor
Campo Calculado(int inicio, int largura, Regra regra, const QString& nome, Gancho calculo);
// The record's ordinal in the file (1 for the first record written).
Campo NumeroDoRegistro(int inicio, int largura, Regra regra = Regra::N);

class Tabela {
public:
    Tabela() = default;
    // Raises Erro when the fields leave a gap, overlap, or do not end at tamanho.
    Tabela(int tamanho, std::vector<Campo> campos);

    // Each change replaces every field of this table that its positions touch; the
    // result is checked like a new table (a change must cover whole fields).
    Tabela Altera(std::vector<Campo> mudancas) const;
    // The same, for a variant of another length (a layout whose CNAB 444 form moves the
    // sequence number to the end of a 444-character record); a shorter variant drops the
    // fields that start past its end.
    Tabela Altera(int tamanho, std::vector<Campo> mudancas) const;
    // Fields appended after the last position (the NF-e key of the CNAB 444 detail).
    Tabela Estende(std::vector<Campo> campos) const;

    int Tamanho() const { return tamanho_; }
    const std::vector<Campo>& Campos() const { return campos_; }
    // The record type: the literal at position 1 ("0", "1", "7"...), at position 8 in a
    // CNAB 240 record, or empty.
    QString Tipo() const;

private:
    void planeja();

    // How MontaRegistro may write a field's usual value without the general path: a
    // column's digits (Digitos; SoDigitos where nothing but their number is asked of them,
    // no date, no CPF/CNPJ) or a working value's (DigitosDoValor) with zeros before them, a
    // column's rule over a text Windows-1252 holds (Texto). Anything else goes the general
    // way.
    enum class Atalho : unsigned char { Nenhum, Digitos, SoDigitos, DigitosDoValor, Texto };
    static Atalho atalhoDe(const Campo& c);

    int tamanho_ = 0;
    std::vector<Campo> campos_;
    std::vector<Campo> plano_;        // the same fields, runs of constant ones joined into one
    std::vector<Atalho> atalhos_;     // of each field of plano_

    friend void MontaRegistro(const Tabela&, Linha&, QString&);
};

// Builds the record of the table for the current row into registro. A value that does
// not fit its field, a control character in a field of digits or a record number past
// its field is refused (Linha::Recusa): gathered, the field left blank, or shown and the
// silent abort.
void MontaRegistro(const Tabela& tabela, Linha& linha, QString& registro);

} // namespace kt::layouts
