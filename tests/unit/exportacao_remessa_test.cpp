// Every remittance writer of the export list is reached by its name, as the detail window
// finds it, and its export hands the form on to the entry routine.
#include "layouts/exportacoes.h"
#include "linhas_bradesco.h"
#include "core/erros.h"
#include "support/contexto_memoria.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

TEST(ExportacaoRemessa, CadaLayoutPeloNome)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_FALSE(NomesLayoutRemessa().isEmpty());
    for (const QString& nome : NomesLayoutRemessa()) {
        SCOPED_TRACE(nome.toStdString());
        const TLayoutRemessa layout = BuscaLayoutRemessa(nome);
        ASSERT_NE(layout, nullptr);
        ContextoMemoria ctx;
        ctx.DefineNomeArquivo(pasta.filePath(nome + ".REM"));
        LinhasBradesco(ctx, 1);
        // The bank and company rows as the window opens them, for the writers that read them.
        DefineColunas(ctx.Q_Banco(), {{"CODIGO_BANCO", kt::FieldType::Int32}});
        DefineColunas(ctx.Q_Parametros(), {{"RAZAO_SOCIAL", kt::FieldType::String}});
        TContextoRemessa* form = &ctx;
        try {
            layout(&form);
            EXPECT_TRUE(QFile::exists(ctx.nome_arquivo()));
        } catch (const EAbort&) {
            // Writers whose rows come from elsewhere refuse these rows: the routine was
            // reached and said why.
            EXPECT_FALSE(ctx.mensagens.empty());
            EXPECT_FALSE(QFile::exists(ctx.nome_arquivo()));
        } catch (const Erro& e) {
            // A writer that reads other rows (Real: Q_ArquivoReal, left without columns) or
            // converts a value these rows do not hold as its bank gives it (Santander's
            // bank number ".") ends with the dataset's error, and Kobold, which asks the host's
            // database for its check digit, with the closed connection's: the routine was reached.
            EXPECT_TRUE(nome == u"ex_gera_remessa_cobranca_real" || nome.startsWith(u"ex_gera_remessa_cobranca_santander") ||
                        nome == u"ex_gera_remessa_cobranca_kobold")
                << e.what();
            EXPECT_FALSE(QFile::exists(ctx.nome_arquivo()));
        }
        EXPECT_EQ(form, &ctx);
    }
}

} // namespace
