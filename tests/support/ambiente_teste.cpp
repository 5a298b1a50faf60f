/*
 * Keeps whether the variable was set apart from its old value, so one that was set but empty comes
 * back empty, not unset.
 */
#include "support/ambiente_teste.h"

#include <QtGlobal>

namespace kt::teste {

Ambiente::Ambiente(const char* nome, const QByteArray& valor) : nome_(nome), antes_(qgetenv(nome)), tinha_(qEnvironmentVariableIsSet(nome))
{
    if (valor.isNull())
        qunsetenv(nome);
    else
        qputenv(nome, valor);
}

Ambiente::~Ambiente()
{
    if (tinha_)
        qputenv(nome_.constData(), antes_);
    else
        qunsetenv(nome_.constData());
}

} // namespace kt::teste
