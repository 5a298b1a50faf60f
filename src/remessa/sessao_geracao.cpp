#include "remessa/sessao_geracao.h"

#include "core/global_library.h"

namespace remessa {

SessaoGeracao::SessaoGeracao(FormatoRemessa formato)
    : formato(formato),
      qryRemessaCNAB400_(&Conexao(), QStringLiteral("qryRemessaCNAB400")),
      Q_ArquivoItau_(&Conexao(), QStringLiteral("Q_ArquivoItau")),
      Q_ArquivoReal_(&Conexao(), QStringLiteral("Q_ArquivoReal")),
      Q_BradescoRegistro7_(&Conexao(), QStringLiteral("Q_BradescoRegistro7")),
      Q_Banco_(&Conexao(), QStringLiteral("Q_Banco")),
      Q_Parametros_(&Conexao(), QStringLiteral("Q_Parametros")),
      Q_Remessa_(&Conexao(), QStringLiteral("Q_Remessa"))
{
}

TConsultasGeracao SessaoGeracao::Consultas()
{
    TConsultasGeracao q;
    q.Q_Parametros = &Q_Parametros_;
    q.Q_Banco = &Q_Banco_;
    q.qryRemessaCNAB400 = &qryRemessaCNAB400_;
    q.Q_ArquivoItau = &Q_ArquivoItau_;
    q.Q_ArquivoReal = &Q_ArquivoReal_;
    q.Q_BradescoRegistro7 = &Q_BradescoRegistro7_;
    q.Q_Remessa = &Q_Remessa_;
    return q;
}

} // namespace remessa
