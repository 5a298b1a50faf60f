#include "layouts/contexto_retorno.h"

#include "core/rotinas.h"

int TContextoRetorno::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    return ::ExibeMensagem(Msg, tipoMensagem);
}

double TContextoRetorno::ProximoSequencial(const QString& nome)
{
    return ::ProximoSequencial(nome);
}
