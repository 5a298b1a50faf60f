#pragma once
// What the tests of the Safra, Daycoval, AutBank and Banco Paulista writers share: a
// context over a fixed set of rows, a column changed on one row or all of them, a stretch
// of one record, and the table-driven checks every family runs (golden files, refusals,
// the empty remittance, one field of one record).

#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace kt::teste {

// A column of row `linha` (1-based; 0 for every row) set to valor.
void AlteraColuna(ContextoMemoria& c, const char* coluna, const QVariant& valor, int linha = 1);
void AlteraColuna(DataSet& linhas, const char* coluna, const QVariant& valor, int linha = 1);

// Characters inicio to fim (1-based, inclusive) of record `registro` (1-based), without CR LF.
QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim);
// The records of a written file without their CR.
QList<QByteArray> RegistrosSemCr(const ResultadoRemessa& r);

using PreparaLinhas = std::function<void(ContextoMemoria&)>;

// A column changed before the call, and what one record must then hold.
struct CasoCampo {
    const char* escritor;   // the writer's export
    const char* coluna;
    QVariant valor;
    int linha;              // the row changed (0 every row)
    int registro, inicio, fim;
    QString esperado;
};

// A value that the bank would refuse or misread, put in a column of one row, and the one
// message that stops the file for it.
struct CasoRecusa {
    const char* coluna;
    QString valor;
    QString mensagem;
    int linha = 1;
};

// Whether the writer's one message holds the refusal esperada (in its form alone: "O campo
// ... . O arquivo não foi gerado."): as the whole message when it is the only one, or as a
// line of the list of several.
::testing::AssertionResult TemRecusa(const QString& mensagem, const QString& esperada);

// "O campo <nome> (posições i a f) do título <titulo> <problema>. O arquivo não foi gerado."
QString RecusaDoCampo(const char* nome, int inicio, int largura, const QString& titulo, const QString& problema);

// Where a detail writes the fields that the refusals of RecusasDeCampo name.
struct CamposRecusados {
    QString titulo;   // NUMERO_TITULO of the first row
    int valor = 127;
    int valorLargura = 13;
    const char* vencimento = "DATA_VENCIMENTO";   // DDMMYY, or DDMMYYYY when 8 wide
    int vencimentoInicio = 121;
    int vencimentoLargura = 6;
    const char* inscricao = "CPF_CNPJ_CLIENTE";
    int inscricaoInicio = 221;
    int inscricaoLargura = 14;
    const char* nosso = nullptr;   // the nosso número's column and field, when the rows give one
    int nossoInicio = 0;
    int nossoLargura = 0;
    int nossoLimite = 0;   // what the layout takes of the nosso número's field, when less
};

// On the first row, whose DATA_EMISSAO is 150125: a minus sign, a letter and two digits
// too many in VALOR; a due date that is no date, an empty one and one before the issue
// date; a punctuated CNPJ of 12 digits; a nosso número of 30 characters.
std::vector<CasoRecusa> RecusasDeCampo(const CamposRecusados& f);

// Each case over a fresh context from contexto, changed in the rows the writer reads
// (qryRemessaCNAB400 unless linhas names others): the writer stops before the file is
// written, with the case's message alone, and leaves neither the file nor a temporary one.
void ConfereRecusasDeCampo(RotinaRemessa rotina, const std::function<std::unique_ptr<ContextoMemoria>()>& contexto,
                           const std::vector<CasoRecusa>& casos, DataSet& (*linhas)(ContextoMemoria&) = nullptr);

// The agency, the account, their check digits, the agreement, the company's codes at the
// bank and the carteira, each in turn 21 digits long on every row: where the writer
// refuses it, one error message (in the field form: positions, title or header record
// and length) and no file is left (a layout that takes the column's first characters writes).
void ConfereContaQueNaoCabe(RotinaRemessa rotina, const std::function<std::unique_ptr<ContextoMemoria>()>& contexto,
                            const QString& titulo, DataSet& (*linhas)(ContextoMemoria&) = nullptr);

class RemessaFamilia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    // A context with the family's rows on the given layout item.
    std::unique_ptr<ContextoMemoria> Contexto(int item, const QString& arquivo = QStringLiteral("REMESSA.REM"));

    // Every writer refuses each of its refused items with its message, through its export
    // (which keeps the form it was given), leaving an earlier file as it was and without
    // looking the guarantor up.
    void ConfereRecusas(const std::vector<EscritorRemessa>& escritores);
    // With no rows each writer refuses the remittance with one message and leaves an earlier
    // file as it was.
    void ConfereSemLinhas(const std::vector<EscritorRemessa>& escritores);
    void ConfereCampos(const std::vector<EscritorRemessa>& escritores, const std::vector<CasoCampo>& casos);

    PreparaLinhas linhas;   // set by each family's fixture
    QTemporaryDir pasta;
};

} // namespace kt::teste
