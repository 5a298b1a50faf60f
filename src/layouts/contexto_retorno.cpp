/*
 * Default behaviour of a return's context, for holders that supply little beyond a connection:
 * messages go to the module's service, sequence values and correspondent banks come from
 * ConexaoDoHost.
 */
#include "layouts/contexto_retorno.h"

#include "core/rotinas.h"
#include "core/db/query.h"

int TContextoRetorno::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    // The leading :: is needed: the bare name finds this member, which would call itself without
    // end.
    return ::ExibeMensagem(Msg, tipoMensagem);
}

double TContextoRetorno::ProximoSequencial(const QString& nome)
{
    return ::ProximoSequencial(ConexaoDoHost(), nome);
}

std::vector<int> TContextoRetorno::BancosCorrespondentes(double codigoBanco)
{
    kt::Query q(&ConexaoDoHost());
    q.SetSQL(QStringLiteral("SELECT DISTINCT banco_correspondente\n"
                            "  FROM kevra_fin.titulo_receber\n"
                            " WHERE codigo_banco = CAST(:BANCO AS numeric)\n"
                            "   AND banco_correspondente IS NOT NULL\n"
                            "   AND (CAST(:CONTA AS numeric) = 0\n"
                            "        OR sequencial_conta_corrente = CAST(:CONTA AS numeric)\n"
                            "        OR seq_conta_correspondente = CAST(:CONTA AS numeric))"));
    q.ParamByName(QStringLiteral("BANCO")).SetAsFloat(codigoBanco);
    // With key 0 the account test holds for every row, so all of the bank's titles count.
    q.ParamByName(QStringLiteral("CONTA")).SetAsFloat(SeqConta());
    q.Open();
    std::vector<int> codigos;
    for (; !q.Eof(); q.Next())
        codigos.push_back(q.Fields(0).AsInteger());
    return codigos;
}
