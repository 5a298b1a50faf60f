#pragma once
// The refusals of one remittance: every value of its titles that its bank would refuse or
// read as another, gathered over the whole remittance before the file is kept, so that the
// clerk sees them all at once and nothing is written while one stands.
//
// A writer (escrita_remessa.h) gathers them as it builds the records: the field checks of
// the record toolkit (registro.h) and the checks of each title by meaning
// (conferencia_titulo.h). When it ends with refusals it keeps no file and shows them in one
// message (MensagemDasRecusas), or hands them to the RecusasRetidas alive on its thread,
// which the generation then shows in its list window; either way it ends with the silent
// abort.

#include <QString>

#include <vector>

namespace kt::layouts {

// The checks of a title by meaning, as a bank's motive table names what it refuses.
enum class Conferencia {
    Valor,          // an amount of zero, empty or not a number
    LimiteValor,    // an amount above what the bank registers
    Desconto,       // discount and abatement not less than the amount
    Inscricao,      // the payer's CPF/CNPJ: zeros, wrong check digits, not of its type
    Nome,           // the payer's name missing
    Endereco,       // the payer's address missing
    Cidade,         // the payer's city missing
    Uf,             // the payer's state missing or not one of the 27
    Cep,            // the payer's postal code missing or not of 8 digits
    NossoNumero,    // the bank's number of the title not a number
};

// A motive of a bank's return table: the occurrence and motive codes ("03/20") and its text.
struct MotivoBanco {
    Conferencia conferencia;
    QString codigo;
    QString texto;
};

// What a bank answers, by its return motive table, to the titles it refuses; and the
// highest amount it registers where its table states one.
struct MotivosBanco {
    QString banco;                      // "Bradesco", as the list names it
    std::vector<MotivoBanco> motivos;
    qint64 limiteCentavos = 0;          // 0: none stated

    // "Bradesco: motivo 03/20 "Valor do Título inválido""; empty without one for the check.
    QString Descreve(Conferencia conferencia) const;
};

struct RecusaRemessa {
    QString titulo;        // the title as messages name it; empty for a record of the file itself
    QString registro;      // the type of that record ("0" the header), when no title
    QString campo;         // the column or the field's name; empty when no field
    int inicio = 0;        // the field's positions in its record; 0 when the refusal has none
    int fim = 0;
    QString valor;         // the value as the rows give it
    QString problema;      // what is wrong with it ("está vazio"), or the whole sentence (frase)
    QString motivoBanco;   // what the bank would answer (MotivosBanco::Descreve)
    bool frase = false;    // problema says it all (a limit of the file, a rule of the layout)
    bool literal = false;  // of a frase: the layout's own message, shown as it stands when alone
    bool unica = false;    // a value of the account or of the call, the same for every title: listed once

    // "O campo VALOR (posições 127 a 139) do título NF1 está zerado (Bradesco: ...)", without
    // the final stop.
    QString Texto() const;
};

// The one message of a writer's refusals: a single one as "<Texto>. O arquivo não foi
// gerado."; more as one line each under a heading that counts them.
QString MensagemDasRecusas(const std::vector<RecusaRemessa>& recusas);

// While one is alive on this thread, a writer that ends with refusals hands them here
// instead of showing its message, and ends with the silent abort: the caller shows them.
class RecusasRetidas {
public:
    RecusasRetidas();
    RecusasRetidas(const RecusasRetidas&) = delete;
    RecusasRetidas& operator=(const RecusasRetidas&) = delete;
    ~RecusasRetidas();

    const std::vector<RecusaRemessa>& Recusas() const { return recusas_; }
    void Retem(std::vector<RecusaRemessa> recusas);

    // The one alive on this thread, or nullptr.
    static RecusasRetidas* atual();

private:
    std::vector<RecusaRemessa> recusas_;
    RecusasRetidas* anterior_;
};

} // namespace kt::layouts
