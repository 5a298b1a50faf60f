#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "host/inicializacao.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

using namespace kt;

namespace {

QString trilha()
{
    Query q(&Conexao());
    q.SetSQL(QStringLiteral("SELECT current_setting('kevra.trilha_conexao') AS t"));
    q.Open();
    return q.Fields(0).AsString();
}

TEST(Conexao, AfterConnectRunsRoleNlsCompanyInOrder)
{
    teste::ConectaTeste(QStringLiteral("12"));
    EXPECT_EQ(trilha(), QStringLiteral("nls:kevra_user;empresa:12"));
}

} // namespace
