/*
 * Tests the start-up pieces that need no database: parsing of name=value connection text, the
 * tolerated gap between server and local clocks, the library's exported symbols, and the lookup of
 * layouts by name. The first two run on fixed inputs. The export test holds a names file, the list
 * in code and the symbol table of the built library to one another. No state passes between tests.
 */
#include "layouts/exportacoes.h"
#include "support/caminhos.h"
#include "core/data_hora.h"
#include "core/global_library.h"
#include "core/erros.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(TextoConexao, LinesNamesAndValues)
{
    // Names are found in upper case whatever their case here, and only the first equals sign
    // splits, so the password keeps "a=b==c".
    const auto v = LeTextoConexao(QStringLiteral(
        "server name=/tmp/pg/kevra\r\nUSER NAME=kevra\rPassword=a=b==c\nsem igual\n=vazio\nDefault Company=12\r\n"));
    EXPECT_EQ(v.value(QStringLiteral("SERVER NAME")), QStringLiteral("/tmp/pg/kevra"));
    EXPECT_EQ(v.value(QStringLiteral("USER NAME")), QStringLiteral("kevra"));
    EXPECT_EQ(v.value(QStringLiteral("PASSWORD")), QStringLiteral("a=b==c"));
    EXPECT_EQ(v.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("12"));
    EXPECT_FALSE(v.contains(QStringLiteral("SEM IGUAL")));
    EXPECT_EQ(v.value(QStringLiteral("NAO EXISTE")), QString());
}

TEST(Relogios, ExactlyThreeHoursIsAccepted)
{
    const QDateTime servidor(QDate(2026, 12, 15), QTime(10, 0, 0));
    struct Caso {
        qint64 deslocamentoMs;   // local = servidor + deslocamento
        bool diverge;
    };
    // From 10:00 on the server, 13:00 local still agrees and 13:00:01 does not; behind the server,
    // one millisecond past three hours is enough.
    for (const Caso& c : std::vector<Caso>{{0, false},
                                           {3 * 3600 * 1000, false},
                                           {-3 * 3600 * 1000, false},
                                           {3 * 3600 * 1000 + 1000, true},
                                           {-3 * 3600 * 1000 - 1000, true},
                                           {-3 * 3600 * 1000 - 1, true},
                                           {-24LL * 3600 * 1000, true}})
        EXPECT_EQ(RelogiosDivergem(servidor, servidor.addMSecs(c.deslocamentoMs)), c.diverge) << c.deslocamentoMs;
}

TEST(Exportacoes, LibraryExportsExactlyTheList)
{
    QFile lista(::kt::teste::ArquivoNomesExportados());
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly));
    QStringList esperado = QString::fromUtf8(lista.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Compared before the sorts below, so the file must match the list in order too.
    EXPECT_EQ(esperado, NomesExportados());

    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), ::kt::teste::CaminhoBiblioteca()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList exportados;
    for (const QString& linha : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList partes = linha.split(u' ', Qt::SkipEmptyParts);
        if (partes.size() < 3 || partes[1] == QLatin1String("A"))   // the version node itself
            continue;
        // Drops the symbol version that nm appends after the "@".
        exportados << partes[2].section(u'@', 0, 0);
    }
    // nm has its own order; sorting both sides leaves only missing, extra or repeated names to
    // fail.
    exportados.sort();
    esperado.sort();
    EXPECT_EQ(exportados, esperado);
    EXPECT_TRUE(esperado.contains(QStringLiteral("DBSyncXE")));
}

TEST(Exportacoes, LookupOnlyAmongLayoutNames)
{
    // DBSyncXE is exported yet is no layout, so being exported is not enough to be found.
    for (const QString& nome : {QStringLiteral("LibExit"), QStringLiteral("DBSyncXE"), QStringLiteral("ex_gera_remessa_cobranca_nao_existe"),
                                QString(), QStringLiteral("printf")}) {
        try {
            BuscaLayoutRemessa(nome);
            ADD_FAILURE() << nome.toStdString();
        } catch (const ErroCarregandoDll& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("erro tratado"));
        }
        EXPECT_THROW(BuscaLayoutRetorno(nome), ErroCarregandoDll);
    }
    for (const QString& nome : NomesLayoutRemessa())
        EXPECT_NE(BuscaLayoutRemessa(nome), nullptr) << nome.toStdString();
    // Holds only while each name has a lowercase letter; otherwise toUpper returns the same, valid
    // name.
    for (const QString& nome : NomesLayoutRemessa())
        EXPECT_THROW(BuscaLayoutRemessa(nome.toUpper()), ErroCarregandoDll) << "o nome é exato, com maiúsculas";
}

} // namespace
