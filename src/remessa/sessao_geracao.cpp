/*
 * Ties each query of a generation to the caller's connection under its own name and opens none of
 * them. The connection is held by reference, so it must outlive the session.
 */
#include "remessa/sessao_geracao.h"

namespace remessa {

SessaoGeracao::SessaoGeracao(kt::Connection& conexao, FormatoRemessa formato)
    : formato(formato),
      conexao_(conexao),
      qryRemessaCNAB400_(&conexao, QStringLiteral("qryRemessaCNAB400")),
      Q_ArquivoItau_(&conexao, QStringLiteral("Q_ArquivoItau")),
      Q_ArquivoReal_(&conexao, QStringLiteral("Q_ArquivoReal")),
      Q_BradescoRegistro7_(&conexao, QStringLiteral("Q_BradescoRegistro7")),
      Q_Banco_(&conexao, QStringLiteral("Q_Banco")),
      Q_Parametros_(&conexao, QStringLiteral("Q_Parametros")),
      Q_Remessa_(&conexao, QStringLiteral("Q_Remessa"))
{
}

} // namespace remessa
