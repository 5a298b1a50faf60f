#pragma once
// The test table kevra_fin.kt_cadastro (tests/fixtures/sql/cadastro.sql) and the login's
// rights, for the dataset, provider and window tests.

#include "core/db/connection.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kt::teste {

struct LinhaCadastro {
    int id;
    QString nome;
    std::optional<double> valor;
    std::optional<int> codigo;
};

// Connects the module (company 1), creates the table once per program and leaves in it
// exactly these rows, with an empty trail.
void PreparaCadastro(const std::vector<LinhaCadastro>& linhas);

// Gives the row a child, so that the database refuses its delete.
void AmarraFilho(int id);

// The rows as "id|nome|valor|codigo" lines, ordered by id (null is empty).
QStringList LinhasDoCadastro();

// The login's row of kevra.direito_usuario; without a value the column is NULL;
// RemoveDireitos removes the row.
struct DireitosTeste {
    std::optional<int> insert, update, delete_;
};
void DefineDireitos(const DireitosTeste& d);
void RemoveDireitos();

// A second login on the test database, as another user working at the same time.
std::unique_ptr<Connection> OutraConexao();

} // namespace kt::teste
