#pragma once
// What every test stand-in of the remittance detail form has: its datasets as members,
// each named as the form names it, and the layout item as a plain member. Conjunto is the
// type of the row datasets, Registro7 that of the guarantor's query. Their look-ups of the
// host run on the module's connection.

#include "core/global_library.h"
#include "layouts/contexto_remessa.h"

#include <QString>

namespace kt::teste {

template <class Conjunto, class Registro7>
class ContextoTeste : public TContextoRemessa {
public:
    FormatoRemessa Formato() const override { return FormatoDoCodigo(itemLayout); }
    DataSet& qryRemessaCNAB400() override { return linhas; }
    DataSet& Q_ArquivoItau() override { return arquivoItau; }
    DataSet& Q_ArquivoReal() override { return arquivoReal; }
    Query& Q_BradescoRegistro7() override { return registro7; }
    DataSet& Q_Banco() override { return banco; }
    DataSet& Q_Parametros() override { return parametros; }
    // The module's connection, as the host gave it (none in the tests without a database).
    Connection& ConexaoDoHost() override { return ::Conexao(); }

    int itemLayout = 1;
    Conjunto linhas, arquivoItau, arquivoReal;
    Registro7 registro7;
    Conjunto banco, parametros;

protected:
    // antes: what the members' constructors take before the name (nothing, or a connection).
    template <class... Antes>
    explicit ContextoTeste(Antes... antes)
        : linhas(antes..., QStringLiteral("qryRemessaCNAB400")),
          arquivoItau(antes..., QStringLiteral("Q_ArquivoItau")),
          arquivoReal(antes..., QStringLiteral("Q_ArquivoReal")),
          registro7(antes..., QStringLiteral("Q_BradescoRegistro7")),
          banco(antes..., QStringLiteral("Q_Banco")),
          parametros(antes..., QStringLiteral("Q_Parametros"))
    {
    }
};

} // namespace kt::teste
