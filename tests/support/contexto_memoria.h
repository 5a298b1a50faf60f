#pragma once
// An in-memory remittance detail form for the writers' tests and benchmarks: rows are
// filled by hand into plain datasets, the guarantor-address query serves the entities
// registered here by its CNPJ parameter, and messages are recorded instead of shown.
//
//   ContextoMemoria ctx;                       // every dataset defined and open, no rows
//   ctx.DefineNomeArquivo(pasta.filePath("remessa.txt"));
//   ctx.itemLayout = 1;
//   AdicionaLinha(ctx.qryRemessaCNAB400(), {{"NOME_EMPRESA", "Comércio Ltda"}, ...});
//   ctx.registro7.Cadastra("11222333000181", {{"endereco", ...}, ...});
//   GeraRemessaCobrancaBradesco(ptr);          // TContextoRemessa* ptr = &ctx;
//
// qryRemessaCNAB400 has every column of the remittance rows (ColunasRemessaCNAB400);
// Q_ArquivoItau, Q_ArquivoReal, Q_Banco and Q_Parametros are open without columns: a
// test that needs them gives them theirs with DefineColunas.

#include "support/contexto_teste.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kt::teste {

struct ColunaTeste {
    QString nome;
    FieldType tipo = FieldType::String;
};

// The columns of each row query with the types the database gives them.
const std::vector<ColunaTeste>& ColunasRemessaCNAB400();
const std::vector<ColunaTeste>& ColunasBradescoRegistro7();

// Defines the columns on an empty dataset and opens it.
void DefineColunas(DataSet& ds, const std::vector<ColunaTeste>& colunas);

using ValoresLinha = std::initializer_list<std::pair<const char*, QVariant>>;

// Appends a row: the named columns get these values (converted to the column's type),
// every other column is null. An unknown column name raises.
void AdicionaLinha(DataSet& ds, ValoresLinha valores);
void AdicionaLinha(DataSet& ds, const std::vector<std::pair<QString, QVariant>>& valores);

// Q_BradescoRegistro7: a query with the parameter CNPJ whose rows are the entities
// registered with that CNPJ.
class Registro7Memoria : public Query {
public:
    explicit Registro7Memoria(QString nome);
    void Cadastra(const QString& cnpj, ValoresLinha valores);
    int aberturas = 0;

protected:
    void Fetch() override;

private:
    std::vector<std::pair<QString, std::vector<std::pair<QString, QVariant>>>> entidades_;
};

class ContextoMemoria : public ContextoTeste<DataSet, Registro7Memoria> {
public:
    ContextoMemoria();

    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;

    // Every message the writer showed, with its kind.
    std::vector<std::pair<QString, TtipoMensagem>> mensagens;
};

using RotinaRemessa = void (*)(TContextoRemessa*& form);

// How a writer call ended, and the file left at nome_arquivo.
struct ResultadoRemessa {
    bool concluiu = false;   // returned normally
    bool abortou = false;    // ended with the silent abort
    QString erro;            // the text of any other error
    bool existe = false;     // a file exists at nome_arquivo afterwards
    QByteArray arquivo;      // its bytes
};

// Calls the entry routine as its export does, through a variable holding the form.
ResultadoRemessa ExecutaRemessa(RotinaRemessa rotina, ContextoMemoria& ctx);

} // namespace kt::teste
