/*
 * Fills and reads the test table through the module's connection, sets the login's rights, and
 * opens a competing session. PreparaCadastro comes first: it connects the module and loads the
 * table that AmarraFilho and LinhasDoCadastro use. The rights row is separate from it and stays
 * until RemoveDireitos or the next DefineDireitos.
 */
#include "support/cadastro_teste.h"

#include "core/global_library.h"
#include "support/banco_teste.h"



namespace kt::teste {

namespace {

// Without a value the QVariant is invalid, which stands for NULL in the bound parameters.
QVariant opcional(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant opcional(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

void PreparaCadastro(const std::vector<LinhaCadastro>& linhas)
{
    ConectaTeste();
    CarregaFixtureSql(QStringLiteral("sql/cadastro.sql"));
    Connection& c = Conexao();
    // Children go first, since a row that still has one cannot be deleted.
    c.exec(QStringLiteral("DELETE FROM kevra_fin.kt_cadastro_filho"));
    c.exec(QStringLiteral("DELETE FROM kevra_fin.kt_cadastro"));
    for (const LinhaCadastro& l : linhas)
        c.exec(QStringLiteral("INSERT INTO kevra_fin.kt_cadastro (id, nome, valor, codigo) VALUES (:id, :nome, :valor, :codigo)"),
               {{QStringLiteral("id"), l.id},
                {QStringLiteral("nome"), l.nome},
                {QStringLiteral("valor"), opcional(l.valor)},
                {QStringLiteral("codigo"), opcional(l.codigo)}});
    // Comes last, so that entries made by the deletes and inserts above go too.
    c.exec(QStringLiteral("DELETE FROM kevra_fin.kt_cadastro_trilha"));
}

QStringList LinhasDoCadastro()
{
    Result r = Conexao().exec(QStringLiteral(
        "SELECT id::text || '|' || nome || '|' || COALESCE(valor::text, '') || '|' || COALESCE(codigo::text, '')"
        "  FROM kevra_fin.kt_cadastro ORDER BY id"));
    QStringList l;
    for (int i = 0; i < r.rows(); ++i)
        l << QString::fromUtf8(r.text(i, 0));
    return l;
}

void AmarraFilho(int id)
{
    Conexao().exec(QStringLiteral("INSERT INTO kevra_fin.kt_cadastro_filho (id_cadastro) VALUES (:id)"), {{QStringLiteral("id"), id}});
}

void DefineDireitos(const DireitosTeste& d)
{
    // Removes the old row first, so repeated calls leave one row for the login.
    RemoveDireitos();
    Conexao().exec(QStringLiteral("INSERT INTO kevra.direito_usuario (usuario, no_insert, no_update, no_delete)"
                                  " VALUES (session_user, :i, :u, :d)"),
                   {{QStringLiteral("i"), opcional(d.insert)},
                    {QStringLiteral("u"), opcional(d.update)},
                    {QStringLiteral("d"), opcional(d.delete_)}});
}

void RemoveDireitos() { Conexao().exec(QStringLiteral("DELETE FROM kevra.direito_usuario WHERE usuario = session_user")); }

std::unique_ptr<Connection> OutraConexao()
{
    auto c = std::make_unique<Connection>(QStringLiteral("outra"));
    c->Database = ServidorTeste();
    c->UserName = QStringLiteral("kevra");
    c->Password = SenhaTeste();
    c->Open();
    // SET ROLE changes current_user but not session_user, so this session still matches the row
    // written by DefineDireitos.
    c->exec(QStringLiteral("SET ROLE kevra_user"));
    return c;
}

} // namespace kt::teste
